// The DJ console: its cursor, values and queued changes, and the turrets'
// pair flags.
#include "field/field.h"
#include "game/flow.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check
// (see invariants.h).
constexpr int32_t kPatternRow = 4;
// After a return to the title, every row starts at 0 except the pattern row, which starts at 1.
constexpr int32_t kStartValues[kConsoleRows] = {0, 0, 0, 0, 1, 0};

// Every row's value must lie in 0..3, except the pattern row, which takes 0..13. Every request and
// pair flag must be exactly 0 or 1.
bool ValuesInRange(const ConsoleState& c) {
  for (int r = 0; r < kConsoleRows; ++r) {
    const int32_t last = r == kPatternRow ? 13 : 3;
    if (c.values[r] < 0 || c.values[r] > last || (c.requests[r] != 0 && c.requests[r] != 1)) return false;
  }
  for (int32_t flag : c.pairFlags) {
    if (flag != 0 && flag != 1) return false;
  }
  return true;
}

// Compares every value, request and pair flag, plus the cursor row and the last step, between two
// snapshots.
bool Unchanged(const ConsoleState& a, const ConsoleState& b) {
  for (int r = 0; r < kConsoleRows; ++r) {
    if (a.values[r] != b.values[r] || a.requests[r] != b.requests[r]) return false;
  }
  for (int n = 0; n < kTurretCount; ++n) {
    if (a.pairFlags[n] != b.pairFlags[n]) return false;
  }
  return a.row == b.row && a.lastStep == b.lastStep;
}

const RangeRule kRanges[] = {
    {"ConsoleRow", [](const GameState& s) -> int64_t { return s.console.row; }, 0, kConsoleRows - 1},
    {"LastConsoleStep", [](const GameState& s) -> int64_t { return s.console.lastStep; }, 0, 15},
};

const StepRule kSteps[] = {
    {"every console value, request and pair flag stays in its range",
     [](const GameState&, const GameState& now) { return ValuesInRange(now.console); }},
    {"a step change applies every queued change",
     [](const GameState& before, const GameState& now) {
       // The rule applies only in a frame where lastStep moved; then every request in that frame
       // must be back to 0.
       if (now.console.lastStep == before.console.lastStep) return true;
       for (int32_t request : now.console.requests) {
         if (request != 0) return false;
       }
       return true;
     }},
    {"a queued change waits for a step change",
     [](const GameState& before, const GameState& now) {
       // A return or a step change lets requests clear; otherwise a request set in `before` must
       // still be 1 now.
       if (Returned(before, now) || now.console.lastStep != before.console.lastStep) return true;
       for (int r = 0; r < kConsoleRows; ++r) {
         if (before.console.requests[r] == 1 && now.console.requests[r] != 1) return false;
       }
       return true;
     }},
    {"the console works only in playing frames",
     [](const GameState& before, const GameState& now) {
       // Outside two playing frames in a row, only the return to the title may change the console.
       return (Playing(before) && Playing(now)) || Returned(before, now) || Unchanged(before.console, now.console);
     }},
    {"a return to the title resets the console but for the step last seen",
     [](const GameState& before, const GameState& now) {
       if (!Returned(before, now)) return true;
       const ConsoleState& c = now.console;
       for (int r = 0; r < kConsoleRows; ++r) {
         if (c.values[r] != kStartValues[r] || c.requests[r] != 0) return false;
       }
       for (int32_t flag : c.pairFlags) {
         if (flag != 0) return false;
       }
       // lastStep is carried over from `before` rather than reset, so the step rules keep
       // comparing across the reset.
       return c.row == 0 && c.lastStep == before.console.lastStep;
     }},
};

}  // namespace

AreaRules ConsoleRules() { return {"console", kRanges, kSteps}; }

}  // namespace soak
