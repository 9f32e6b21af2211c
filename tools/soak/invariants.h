// What must hold after every frame of the soak, as tables by area:
//
// - RangeRule: a value and the range it must stay in;
// - StepRule: a rule over two frames in a row of one run of the game
//   (`before` is the state the previous frame left).
//
// Each area keeps its tables in a file of its own (invariants_flow.cpp,
// invariants_pads.cpp, ...) and lists them in AllAreas (invariants.cpp).
// An area that lands (the field's pool counts and bullet counters, the
// console's values, the HUD) adds its part to GameState (game_state.h) and
// its tables beside the others. Rules that need to remember more than one
// frame, or look at the files, are in saves.h.
//
// The numbers the ranges and rules hold the game to are written out again
// in each area's file, on purpose, rather than taken from the game's
// headers: a number changed in the game shows as a broken rule instead of
// moving the rule along with it. What kind a mode is (a ship flown, a DJ
// recording replayed, a clock) is the game's own word (ShipIsFlown,
// DjIsRecording, HasClock in match.h): the rules ask it rather than list
// the modes again.
#pragma once

#include <cstdint>
#include <span>

#include "game/flow.h"
#include "game/match.h"
#include "tools/soak/game_state.h"

namespace soak {

struct RangeRule {
  const char* name;
  int64_t (*value)(const GameState& state);
  int64_t min;
  int64_t max;
};

struct StepRule {
  const char* name;
  bool (*holds)(const GameState& before, const GameState& now);
};

struct AreaRules {
  const char* area;
  std::span<const RangeRule> ranges;
  std::span<const StepRule> steps;
};

std::span<const AreaRules> AllAreas();

// Each area's tables.
AreaRules FlowRules();
AreaRules PadsRules();
AreaRules MatchRules();
AreaRules MusicRules();
AreaRules FieldRules();
AreaRules ConsoleRules();
AreaRules HudRules();

// Shorthands for the tables.
inline bool Playing(const GameState& s) { return s.flow.screen == kScreenPlaying; }
// The frame that left the result screen for the title (and reset the game).
inline bool Returned(const GameState& before, const GameState& now) {
  return before.flow.screen == kScreenResult && now.flow.screen == kScreenTitle;
}

}  // namespace soak
