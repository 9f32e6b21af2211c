// The HUD: the stage panels' pulse, the overload gauge and mute label, and
// every digit sprite showing a digit.
#include <algorithm>

#include "game/flow.h"
#include "game/hud.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check
// (see invariants.h).
constexpr int64_t kMaxPanelOffset = 8;
constexpr int32_t kBulletsPerBar = 32;

const RangeRule kRanges[] = {
    {"PanelOffsets[0]", [](const GameState& s) -> int64_t { return s.hud.panelOffsets[0]; }, 0, kMaxPanelOffset},
    {"PanelOffsets[1]", [](const GameState& s) -> int64_t { return s.hud.panelOffsets[1]; }, 0, kMaxPanelOffset},
    {"PanelOffsets[2]", [](const GameState& s) -> int64_t { return s.hud.panelOffsets[2]; }, 0, kMaxPanelOffset},
    {"GaugeBars", [](const GameState& s) -> int64_t { return s.hud.gaugeBars; }, 0, kGaugeBars},
    {"a digit sprite's frame outside 0..9 (its index)", [](const GameState& s) -> int64_t { return s.hud.strayDigit; },
     -1, -1},
};

// The HUD is refreshed at the top of a playing frame, before the field:
// it shows what the previous frame left.
const StepRule kSteps[] = {
    {"the gauge shows a bar per 32 bullets fired, at most 20",
     [](const GameState& before, const GameState& now) {
       return !(Playing(before) && Playing(now)) ||
              now.hud.gaugeBars == std::min<int32_t>(kGaugeBars, before.field.bulletsFired / kBulletsPerBar);
     }},
    {"the mute label shows a running overload",
     [](const GameState& before, const GameState& now) {
       return !(Playing(before) && Playing(now)) || now.hud.mute == (before.field.overloadActive ? 1 : 0);
     }},
};

}  // namespace

AreaRules HudRules() { return {"hud", kRanges, kSteps}; }

}  // namespace soak
