// The sequencer as the frame loop drives it: when it plays, where its loop
// stands, and its settings.
#include "game/flow.h"
#include "music/sc_music.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check
// (see invariants.h).
constexpr int64_t kTicksPerStep = 7;
// A whole loop in ticks, used as the modulus when the loop wraps from its last step back to step
// 0.
constexpr int64_t kLoopTicks = kStepCount * kTicksPerStep;
constexpr int64_t kMaxMuteSteps = 8;
constexpr int64_t kCycle = 4;  // instruments, filter levels, kits

// Folds step and tickCount into one position in the loop; for example, step 3 with tickCount 2
// gives 3 * 7 + 2 = 23.
int64_t LoopTick(const GameState& s) { return s.music.step * kTicksPerStep + s.music.tickCount; }

// Each rule reads one field and bounds it inclusively; tickCount stays below kTicksPerStep, so
// 0..6.
const RangeRule kRanges[] = {
    {"step", [](const GameState& s) -> int64_t { return s.music.step; }, 0, kStepCount - 1},
    {"tickCount", [](const GameState& s) -> int64_t { return s.music.tickCount; }, 0, kTicksPerStep - 1},
    {"playing", [](const GameState& s) -> int64_t { return s.music.playing; }, 0, 1},
    {"melodyInstrument", [](const GameState& s) -> int64_t { return s.music.melodyInstrument; }, 0, kCycle - 1},
    {"melodyFilter", [](const GameState& s) -> int64_t { return s.music.melodyFilter; }, 0, kCycle - 1},
    {"drumPattern", [](const GameState& s) -> int64_t { return s.music.drumPattern; }, 0, kPatternCount - 1},
    {"drumKit", [](const GameState& s) -> int64_t { return s.music.drumKit; }, 0, kCycle - 1},
    {"drumMuteSteps", [](const GameState& s) -> int64_t { return s.music.drumMuteSteps; }, 0, kMaxMuteSteps},
};

const StepRule kSteps[] = {
    {"no music on the title and the menu",
     [](const GameState&, const GameState& now) {
       // Holds trivially on any other screen; on the title or the menu it demands playing == 0.
       return !(now.flow.screen == kScreenTitle || now.flow.screen == kScreenMenu) || now.music.playing == 0;
     }},
    {"the music plays through a match and pauses for its end message",
     [](const GameState&, const GameState& now) {
       // During play, playing must be exactly 1 while endTicks is 0, and 0 once it is not.
       return !Playing(now) || now.music.playing == (now.match.endTicks == 0 ? 1 : 0);
     }},
    {"paused, the loop stands still",
     [](const GameState& before, const GameState& now) {
       // This only binds when the music was paused both before and after the frame.
       return before.music.playing || now.music.playing ||
              (now.music.step == before.music.step && now.music.tickCount == before.music.tickCount);
     }},
    // A frame (1/60 s) is shorter than a tick (17 ms).
    {"the loop moves at most one tick a frame",
     [](const GameState& before, const GameState& now) {
       // Adding kLoopTicks before the % keeps the difference non-negative across the wrap: from
       // tick kLoopTicks - 1 to tick 0 gives (0 - (kLoopTicks - 1) + kLoopTicks) % kLoopTicks = 1.
       const int64_t moved = (LoopTick(now) - LoopTick(before) + kLoopTicks) % kLoopTicks;
       return moved == 0 || moved == 1;
     }},
    {"a return to the title steps the sound settings back to 0",
     [](const GameState& before, const GameState& now) {
       const MusicState& m = now.music;
       // The loop position and drumMuteSteps are not checked here.
       return !Returned(before, now) || (m.playing == 0 && m.melodyInstrument == 0 && m.melodyFilter == 0 &&
                                         m.drumKit == 0 && m.drumPattern == 0);
     }},
};

}  // namespace

AreaRules MusicRules() { return {"music", kRanges, kSteps}; }

}  // namespace soak
