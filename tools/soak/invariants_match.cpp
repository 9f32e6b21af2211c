// The match rules: lives, clock, messages, end flags, scores and the best
// scores.
#include "game/flow.h"
#include "game/match.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check:
// a number changed in match.h shows here as a broken range instead of
// moving the range along with it. Named only in a namespace of their own,
// so that one deleted here fails to build instead of falling back to the
// game's number of the same name.
namespace own {
// Ship and boss lives both start at 3 and may only range over 0..3.
constexpr int64_t kStartLives = 3;
constexpr int64_t kStartBombs = 3;
constexpr int64_t kClockStart = 99;
// ClockTicks runs 0..110, 111 frames per clock count, which gives kMaxPlayFrames = 99 * 111 =
// 10,989.
constexpr int64_t kLastClockTick = 110;
// Play frames up to the clock's end (99 counts of 111 frames); the endless
// mode's loop starts them again before.
constexpr int64_t kMaxPlayFrames = 99 * 111;
constexpr int64_t kReadyFrames = 300;
constexpr int64_t kGoFrames = 60;
constexpr int64_t kEndMessageFrames = 300;
constexpr int64_t kResultFrames = 1800;
// 3599 * 50 + 99 * 1000 = 179,950 + 99,000 = 278,950 caps the score and both best scores.
constexpr int64_t kMaxScore = 3599 * 50 + 99 * 1000;
}  // namespace own

// BossKills and SurvivalFrames take their caps from the game's own kBossKillCap and kSurvivalCap,
// unlike the `own` numbers above.
const RangeRule kRanges[] = {
    {"ShipLives", [](const GameState& s) -> int64_t { return s.match.shipLives; }, 0, own::kStartLives},
    {"BossLives", [](const GameState& s) -> int64_t { return s.match.bossLives; }, 0, own::kStartLives},
    {"Bombs", [](const GameState& s) -> int64_t { return s.match.bombs; }, 0, own::kStartBombs},
    {"BossKills", [](const GameState& s) -> int64_t { return s.match.bossKills; }, 0, kBossKillCap},
    {"Clock", [](const GameState& s) -> int64_t { return s.match.clock; }, 0, own::kClockStart},
    {"ClockTicks", [](const GameState& s) -> int64_t { return s.match.clockTicks; }, 0, own::kLastClockTick},
    {"PlayFrames", [](const GameState& s) -> int64_t { return s.match.playFrames; }, 0, own::kMaxPlayFrames},
    {"SurvivalFrames", [](const GameState& s) -> int64_t { return s.match.survivalFrames; }, 0, kSurvivalCap},
    {"InputFrozen", [](const GameState& s) -> int64_t { return s.match.inputFrozen; }, 0, 1},
    {"ReadyFlag", [](const GameState& s) -> int64_t { return s.match.readyFlag; }, 0, 1},
    {"ReadyTicks", [](const GameState& s) -> int64_t { return s.match.readyTicks; }, 0, own::kReadyFrames},
    {"GoFlag", [](const GameState& s) -> int64_t { return s.match.goFlag; }, 0, 1},
    {"GoTicks", [](const GameState& s) -> int64_t { return s.match.goTicks; }, 0, own::kGoFrames},
    {"TimeUpFlag", [](const GameState& s) -> int64_t { return s.match.timeUpFlag; }, 0, 1},
    {"Player1WinFlag", [](const GameState& s) -> int64_t { return s.match.player1WinFlag; }, 0, 1},
    {"Player2WinFlag", [](const GameState& s) -> int64_t { return s.match.player2WinFlag; }, 0, 1},
    {"GameOverFlag", [](const GameState& s) -> int64_t { return s.match.gameOverFlag; }, 0, 1},
    {"RecordEndFlag", [](const GameState& s) -> int64_t { return s.match.recordEndFlag; }, 0, 1},
    {"EndTicks", [](const GameState& s) -> int64_t { return s.match.endTicks; }, 0, own::kEndMessageFrames},
    {"SkipResult", [](const GameState& s) -> int64_t { return s.match.skipResult; }, 0, 1},
    {"ResultTicks", [](const GameState& s) -> int64_t { return s.match.resultTicks; }, 0, own::kResultFrames},
    {"Score", [](const GameState& s) -> int64_t { return s.match.score; }, 0, own::kMaxScore},
    {"BestScores[0]", [](const GameState& s) -> int64_t { return s.match.bestScores[0]; }, 0, own::kMaxScore},
    {"BestScores[1]", [](const GameState& s) -> int64_t { return s.match.bestScores[1]; }, 0, own::kMaxScore},
};

const StepRule kSteps[] = {
    {"the ready and go messages never show together",
     [](const GameState&, const GameState& now) { return !(now.match.readyFlag && now.match.goFlag); }},
    {"input is frozen during the ready message",
     [](const GameState&, const GameState& now) { return !now.match.readyFlag || now.match.inputFrozen; }},
    {"end flags and the end message only while playing",
     [](const GameState&, const GameState& now) {
       // Outside playing frames, no end flag may be raised and endTicks must be 0.
       return Playing(now) || (!now.match.anyEndFlag && now.match.endTicks == 0);
     }},
    {"the end message counts only under an end flag",
     [](const GameState&, const GameState& now) { return now.match.endTicks == 0 || now.match.anyEndFlag; }},
    {"the clock never goes back within a match",
     [](const GameState& before, const GameState& now) {
       // The clock may only stay or fall; a return is exempt because it puts the clock back at 99.
       return Returned(before, now) || now.match.clock <= before.match.clock;
     }},
    {"the clock stands at 99 in shooting_lp and music_lp",
     [](const GameState&, const GameState& now) {
       // When HasClock is false for the mode, the clock must stay at 99.
       return HasClock(now.flow.mode) || now.match.clock == own::kClockStart;
     }},
    {"survival grows only in shooting_lp, by a frame at most",
     [](const GameState& before, const GameState& now) {
       // A return must leave survival at 0. Otherwise, in shooting_lp it may grow by 0 or 1 per
       // frame, so it can never fall, and every other mode keeps it at 0.
       if (Returned(before, now)) return now.match.survivalFrames == 0;
       const int32_t grown = now.match.survivalFrames - before.match.survivalFrames;
       // For example, 120 followed by 121 passes in shooting_lp, but 120 followed by 122, or 120
       // followed by 119, fails.
       return now.flow.mode == shooting_lp ? grown == 0 || grown == 1 : now.match.survivalFrames == 0;
     }},
    {"only shooting_pl and shooting_lp score",
     [](const GameState&, const GameState& now) { return DjIsRecording(now.flow.mode) || now.match.score == 0; }},
    {"best scores never fall",
     [](const GameState& before, const GameState& now) {
       // Both best scores are checked in every frame, returns included, so a reset must keep them.
       return now.match.bestScores[0] >= before.match.bestScores[0] &&
              now.match.bestScores[1] >= before.match.bestScores[1];
     }},
    // The score is made in the frame that opens the result screen; the best
    // follows in the next, the result screen's first.
    {"on the result screen the mode's best is at least the score",
     [](const GameState& before, const GameState& now) {
       // Checked only on the second and later result frames of a scoring mode. Slot 0 is
       // shooting_pl's best and slot 1 is the other scoring mode's.
       return !(before.flow.screen == kScreenResult && now.flow.screen == kScreenResult && DjIsRecording(now.flow.mode)) ||
              now.match.bestScores[now.flow.mode == shooting_pl ? 0 : 1] >= now.match.score;
     }},
    {"a best score changes only on the result screen of shooting_pl or shooting_lp",
     [](const GameState& before, const GameState& now) {
       const bool same = now.match.bestScores[0] == before.match.bestScores[0] &&
                         now.match.bestScores[1] == before.match.bestScores[1];
       // The check uses `before`'s screen and mode, so the change must happen in a frame that
       // began on a scoring result screen.
       return same || (before.flow.screen == kScreenResult && DjIsRecording(before.flow.mode));
     }},
    {"a return to the title starts the next match afresh",
     [](const GameState& before, const GameState& now) {
       const MatchState& m = now.match;
       // After the return, lives, bombs and clock are back at their start values and the ready
       // message shows with input frozen. Score, play frames, boss kills and result ticks must be
       // 0, with no end flag raised.
       return !Returned(before, now) ||
              (m.shipLives == own::kStartLives && m.bossLives == own::kStartLives &&
               m.bombs == own::kStartBombs && m.bossKills == 0 && m.clock == own::kClockStart &&
               m.readyFlag == 1 && m.inputFrozen == 1 && m.score == 0 && m.playFrames == 0 && !m.anyEndFlag && m.resultTicks == 0);
     }},
    {"the result screen lasts one frame outside shooting_pl and shooting_lp",
     [](const GameState& before, const GameState& now) {
       // Two result frames in a row are allowed only in modes where DjIsRecording is true.
       return !(before.flow.screen == kScreenResult && now.flow.screen == kScreenResult) || DjIsRecording(now.flow.mode);
     }},
};

}  // namespace

AreaRules MatchRules() { return {"match", kRanges, kSteps}; }

}  // namespace soak
