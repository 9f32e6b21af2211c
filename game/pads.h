// Pad input, the DJ's routing, and the replay buffer and its files.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// PadState and the names of its bits come from the kit, which makes the pad
// words.

struct InputLatch {
  PadState Pad1Now;
  PadState Pad1Previous;
  PadState DjNow;
  PadState DjPrevious;
};
extern InputLatch Input;

constexpr int kReplayWords = 11590;
// In the endless mode the recording loops back to this word, the first
// after its ready message.
constexpr int32_t kReplayLoopStart = 300;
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
