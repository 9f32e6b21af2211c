// Pad input, the DJ's routing, and the replay buffer and its files.
#pragma once

#include <cstdint>

using PadState = uint32_t;

// What each bit of a PadState holds. Joypad button n is bit 0x10 << n; on
// pad 1 the keyboard gives the same bits. Comments: a game controller's
// button, then the key. The keyboard's Escape never reaches the game as
// kPadBack: held, it ends the program before the pads are read.
constexpr PadState PadButton(int n) { return PadState{0x10} << n; }
constexpr PadState kPadDown = 0x1;              // stick down; down arrow, keypad 2
constexpr PadState kPadLeft = 0x2;              // stick left; left arrow, keypad 4
constexpr PadState kPadRight = 0x4;             // stick right; right arrow, keypad 6
constexpr PadState kPadUp = 0x8;                // stick up; up arrow, keypad 8
constexpr PadState kPadA = PadButton(0);        // A; Z
constexpr PadState kPadB = PadButton(1);        // B; X
constexpr PadState kPadC = PadButton(2);        // X; C
constexpr PadState kPadButton3 = PadButton(3);  // Y; A
constexpr PadState kPadButton4 = PadButton(4);  // left shoulder; S
constexpr PadState kPadButton5 = PadButton(5);  // right shoulder; D
constexpr PadState kPadButton6 = PadButton(6);  // left trigger; Q
constexpr PadState kPadButton7 = PadButton(7);  // right trigger; W
constexpr PadState kPadBack = PadButton(8);     // back; Escape
constexpr PadState kPadStart = PadButton(9);    // start; Space
constexpr PadState kPadDirections = kPadDown | kPadLeft | kPadRight | kPadUp;

struct InputLatch {
  PadState Pad1Now;
  PadState Pad1Previous;
  PadState DjNow;
  PadState DjPrevious;
};
extern InputLatch Input;

constexpr int kReplayWords = 11590;
extern PadState ReplayWords[kReplayWords];
extern int32_t ReplayCursor;

// Press: set now, clear in the previous frame. Hold: set now.
bool Pad1Pressed(PadState bits);
bool Pad1Held(PadState bits);
bool DjPressed(PadState bits);
bool DjHeld(PadState bits);

void ReadPads();
void RewindReplay();
void ReadReplayFile();
void WriteReplayFile();
void ClearReplayBuffer();
