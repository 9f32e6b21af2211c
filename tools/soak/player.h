// The soak's two players: random pads, held for a few frames at a time as
// hands do, steered just enough to go round every screen and every mode.
// They never confirm the menu's gameend entry; they end a run of the game
// with Escape or by closing the window, after a while in the endless mode
// (which nothing else ends until the battle field can cost lives), or now
// and then anywhere.
#pragma once

#include <cstdint>
#include <random>

#include "tools/soak/game_state.h"

namespace soak {

enum class Exit { kNone, kEscape, kClose };

class Player {
 public:
  explicit Player(uint32_t seed);

  // A run of the game begins.
  void RunStarting();
  // The top of a frame, with the game as the last frame left it: what to
  // hold in this frame, and whether to leave.
  HeldState Next(Exit* exit);

  long matchesBegun(int mode) const { return begun_[mode]; }

 private:
  uint32_t Noise(bool keyboard);
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }
  void ScreenChanged();
  int PickMode();

  std::mt19937 rng_;
  int32_t screen_ = -1;
  int32_t mode_ = -1;
  long framesOnScreen_ = 0;
  int target_ = 0;       // the mode steered for on the menu
  long leaveAfter_ = 0;  // frames on music_lp's field or a result screen before leaving it
  long exitAfter_ = -1;  // frames of a shooting_lp match before leaving the game
  HeldState noise_;
  long noiseLeft_ = 0;
  long begun_[5] = {};
};

}  // namespace soak
