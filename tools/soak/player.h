// The soak's two players: random pads, held for a few frames at a time as
// hands do, steered just enough to go round every screen and every mode,
// first to the modes whose ends of a match (ends.h) are not reached yet.
// Where the ship is flown, pad 1 flies it (pilot.h) as the match's plan
// says (plan.h), with stretches of random input. They never confirm the
// menu's gameend entry; they end a run of the game with Escape or by
// closing the window, after a while in the endless mode, or now and then
// anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "game/flow.h"
#include "tools/soak/dice.h"
#include "tools/soak/ends.h"
#include "tools/soak/game_state.h"
#include "tools/soak/pilot.h"
#include "tools/soak/plan.h"

namespace soak {

enum class Exit { kNone, kEscape, kClose };

class Player {
 public:
  // ends: what the soak has reached so far, read to choose modes and plans.
  Player(uint32_t seed, const Ends& ends);

  // A run of the game begins.
  void RunStarting();
  // The top of a frame, with the game as the last frame left it: what to
  // hold in this frame, and whether to leave.
  HeldState Next(Exit* exit);
  // Between two frames, after the checks: what the match's plan sets in
  // the match state, and a note of it ("" for nothing).
  std::string SetMatchState() { return plan_.SetMatchState(ends_); }

  long matchesBegun(int mode) const { return begun_[mode]; }

 private:
  uint32_t Noise(bool keyboard);
  uint32_t Below(uint32_t n) { return dice_.Below(n); }
  bool Chance(uint32_t oneIn) { return dice_.Chance(oneIn); }
  void ScreenChanged();
  int PickMode();
  long EndlessExit();

  Dice dice_;
  const Ends& ends_;
  MatchPlan plan_;
  Pilot pilot_;
  bool wild_ = false;  // the held noise flies the ship too
  int32_t screen_ = -1;
  int32_t mode_ = -1;
  long framesOnScreen_ = 0;
  int target_ = 0;       // the mode steered for on the menu
  long leaveAfter_ = 0;  // frames on music_lp's field or a result screen before leaving it
  long exitAfter_ = -1;  // frames of a shooting_lp match before leaving the game
  HeldState noise_;
  long noiseLeft_ = 0;
  long begun_[gameend] = {};
};

}  // namespace soak
