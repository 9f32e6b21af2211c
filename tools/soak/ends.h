// The ends of a match the soak counts: the end flags each mode can raise,
// the boss's last life, shooting_lp's replay looping, and the kill and
// survival counts held at their caps. A run as long as CI's must reach each
// of them (main.cpp); the player steers for those not yet reached.
#pragma once

#include <cstdint>
#include <string>

#include "tools/soak/game_state.h"

namespace soak {

enum class End {
  kBossLastLife,  // the boss's last life taken (shooting_pl, taisen)
  kWinPl,         // the pilot's win flag raised, by the boss's last life or the clock
  kWinDj,         // the DJ's win flag raised, by the ship's last life or the clock
  kTimeUp,        // the clock ran out with equal lives
  kGameOver,      // shooting_lp's ship out of lives
  kRecordEnd,     // music_rc's clock ran out
  kMusicLpLeft,   // music_lp left by a press (its game-over flag)
  kLoopRewind,    // shooting_lp's replay back from word 11,190 to word 300
  kKillCap,       // the boss brought down with the kill count held at 99
  kSurvivalCap,   // a shooting_lp match played on with survival held at 59:59
  kCount
};
constexpr int kEnds = static_cast<int>(End::kCount);

// The name in the summary line.
const char* EndName(End end);
// Whether a match of `mode` can reach `end`.
bool ModeReaches(int32_t mode, End end);

class Ends {
 public:
  // After every frame of a run but its first, with the state the frame
  // before left.
  void AfterFrame(const GameState& before, const GameState& now);

  long count(End end) const { return counts_[static_cast<int>(end)]; }
  bool Reached(End end) const { return count(end) > 0; }
  // In the match being played (or the last one).
  bool ReachedThisMatch(End end) const { return thisMatch_[static_cast<int>(end)]; }
  // "boss_last_life=3 win_pl=2 ...".
  std::string Summary() const;
  // The names of the ends never reached, comma-separated; empty when none.
  std::string Missing() const;

 private:
  void Add(End end);

  long counts_[kEnds] = {};
  bool thisMatch_[kEnds] = {};
};

}  // namespace soak
