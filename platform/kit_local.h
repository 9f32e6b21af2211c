// Seams between the window, picture, input and headless files of the
// platform layer, and the handles the platform tests use to reach the input
// code without a real device. Not for the game.
#pragma once

#include <cstdint>

#include "platform/headless.h"

union SDL_Event;

namespace kitimpl {

// ------------------------------------------------------------------ picture
// The picture as 0x00RRGGBB words, kScreenWidth x kScreenHeight, row-major.
uint32_t* ScreenPixels();
// Frees every image and puts the drawing state (clip, brightness,
// see-through colour, target) back to its start values.
void GraphicsReset();
// Whether DrawRotaGraph takes the cosine and sine of whole-degree angles
// from its table (the default) or computes them, so that tests can compare
// the two pictures.
void UseTurnTable(bool on);
// Whether DrawRotaGraph keeps the pixels of unclipped turned draws and
// copies them for the same image, angle and scale elsewhere (the default),
// or maps every draw afresh; either call forgets what was kept.
void KeepTurnedSprites(bool on);

// -------------------------------------------------------------------- input
// Forgets every key and pad (closing the pads SDL opened).
void InputReset();
// Feeds one SDL event: keys, pad buttons, sticks, hats and pad hot-plug.
// Events of other kinds are ignored.
void InputHandleEvent(const SDL_Event& event);
// Registers an opened pad under its SDL instance id. `controller` pads are
// read through SDL's controller events, the others as raw joysticks.
// Returns false when the pad table is full.
bool InputPadAttached(int32_t instanceId, bool controller);
void InputPadDetached(int32_t instanceId);
// Closes the frame's input: the state the game reads until the next call is
// what is held now plus whatever was pressed since the last call.
void InputLatchFrame();
// The latched state of the real devices (GetPadInputBits and CheckKeyDown
// outside headless mode).
uint32_t InputPadBits(int source);
bool InputEscapeDown();

// Seeds GetRandomInt's generator.
void RandomSeed(uint64_t seed);

// ----------------------------------------------------------------- headless
struct HeadlessState {
  bool enabled = false;
  headless::FrameHooks hooks;
  long frame = 0;
  int64_t nowNs = 0;
  uint32_t pads[3] = {0, 0, 0};  // [1] first joypad, [2] second
  uint32_t keyboard = 0;
  bool escape = false;
  bool closeRequested = false;
  uint32_t seed = 1;
};
HeadlessState& Headless();

}  // namespace kitimpl

namespace kitimpl {

// Where the 480x272 picture goes in a window's drawable area of outW x outH:
// the largest whole multiple that fits, centred (the rest is black); scaled
// down, keeping its shape, only when the area is smaller than the picture.
struct PictureRect {
  int x, y, w, h;
};
PictureRect FitPicture(int outW, int outH);

// The whole multiple the window opens at on a display whose usable area
// (the screen less its panels) is usableW x usableH: the largest, at most
// 2, whose window fits; 1 when none does or the size is unknown (0 or less).
int StartScale(int usableW, int usableH);

}  // namespace kitimpl
