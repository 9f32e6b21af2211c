// The screens, the noise transition and the menu cursor.
#include "game/flow.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check
// (see invariants.h).
constexpr int64_t kFadeRest = 255;
// A running transition's ticks must differ from 255 by a multiple of 10.
constexpr int64_t kFadeStep = 10;
// NoiseTicks must stay within 0..4.
constexpr int64_t kLastNoiseTick = 4;
// NoiseFrame must stay within 0..3.
constexpr int64_t kLastNoiseImage = 3;
// The menu cursor may reach gameend, one entry past the mode range, which stops at taisen.
constexpr int64_t kLastMenuEntry = gameend;

bool KnownScreen(int32_t s) {
  return s == kScreenTitle || s == kScreenMenu || s == kScreenPlaying || s == kScreenResult;
}

// The screens only go round: title, menu, playing, result, title.
bool NextScreen(int32_t from, int32_t to) {
  // to == from lets any screen stay put. Any skip, such as title to playing or playing to title,
  // fails.
  return to == from || (from == kScreenTitle && to == kScreenMenu) || (from == kScreenMenu && to == kScreenPlaying) ||
         (from == kScreenPlaying && to == kScreenResult) || (from == kScreenResult && to == kScreenTitle);
}

const RangeRule kRanges[] = {
    {"CurrentScreen", [](const GameState& s) -> int64_t { return s.flow.screen; }, kScreenTitle, kScreenResult},
    // gameend only lasts within a frame: confirmed, the program ends; after a
    // lost match, the return to the title resets it in the same frame.
    {"CurrentMode", [](const GameState& s) -> int64_t { return s.flow.mode; }, shooting_pl, taisen},
    {"FadeActive", [](const GameState& s) -> int64_t { return s.flow.fadeActive; }, 0, 1},
    {"FadeTicks", [](const GameState& s) -> int64_t { return s.flow.fadeTicks; }, 0, kFadeRest},
    {"NoiseTicks", [](const GameState& s) -> int64_t { return s.flow.noiseTicks; }, 0, kLastNoiseTick},
    {"NoiseFrame", [](const GameState& s) -> int64_t { return s.flow.noiseFrame; }, 0, kLastNoiseImage},
    {"MenuCursor", [](const GameState& s) -> int64_t { return s.flow.menuCursor; }, shooting_pl, kLastMenuEntry},
};

const StepRule kSteps[] = {
    {"the screen is title, menu, playing or result",
     [](const GameState&, const GameState& now) { return KnownScreen(now.flow.screen); }},
    {"screens go title, menu, playing, result, title",
     [](const GameState& before, const GameState& now) { return NextScreen(before.flow.screen, now.flow.screen); }},
    {"the transition rests at 255 and steps by 10",
     [](const GameState&, const GameState& now) {
       // While fading, ticks must be 255 less a multiple of 10, for example 245 or 235; at rest
       // they must be exactly 255.
       return now.flow.fadeActive ? (kFadeRest - now.flow.fadeTicks) % kFadeStep == 0
                                  : now.flow.fadeTicks == kFadeRest;
     }},
    {"the transition runs only over the title and the menu",
     [](const GameState&, const GameState& now) {
       return !now.flow.fadeActive || now.flow.screen == kScreenTitle || now.flow.screen == kScreenMenu;
     }},
    {"a match starts only at the end of the menu's transition",
     [](const GameState& before, const GameState& now) {
       // A frame that enters playing from anything else needs `before` on the menu with its
       // transition running.
       return Playing(before) || !Playing(now) || (before.flow.screen == kScreenMenu && before.flow.fadeActive);
     }},
    {"the menu cursor stands still while the chosen entry fades out",
     [](const GameState& before, const GameState& now) {
       // This applies while the menu's transition ran in `before` and the menu is still shown; the
       // cursor must not move.
       return !(before.flow.screen == kScreenMenu && before.flow.fadeActive && now.flow.screen == kScreenMenu) ||
              now.flow.menuCursor == before.flow.menuCursor;
     }},
    {"the mode is the entry confirmed on the menu",
     [](const GameState& before, const GameState& now) {
       // The frame where the menu's transition starts must set the mode to the cursor held in
       // `before`.
       return !(before.flow.screen == kScreenMenu && !before.flow.fadeActive && now.flow.fadeActive) ||
              now.flow.mode == before.flow.menuCursor;
     }},
    {"a return to the title puts the cursor and the mode on shooting_pl and starts the noise",
     [](const GameState& before, const GameState& now) {
       // After the return, the cursor and mode must both be on shooting_pl and the transition must
       // be running.
       return !Returned(before, now) ||
              (now.flow.menuCursor == shooting_pl && now.flow.mode == shooting_pl && now.flow.fadeActive == 1);
     }},
};

}  // namespace

AreaRules FlowRules() { return {"flow", kRanges, kSteps}; }

}  // namespace soak
