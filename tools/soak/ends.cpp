/*
 * Tallies how soak matches end. AfterFrame compares the game state before and after one frame, and
 * only counts a change when both frames are in play. Each change it finds raises that end's total
 * and marks it reached in this match; the marks clear when play begins. kEndInfo is indexed by
 * End's value, so its rows must keep End's order. Summary prints every total, and Missing names
 * those still at zero.
 */
#include "tools/soak/ends.h"

#include "field/field.h"
#include "game/flow.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

struct EndInfo {
  const char* name;
  // ModeReaches tests a mode against both entries; -1 fills the second when only one mode reaches
  // the end.
  int32_t modes[2];  // the modes that reach it; -1 for none
};

constexpr EndInfo kEndInfo[kEnds] = {
    {"boss_last_life", {shooting_pl, taisen}},
    {"win_pl", {shooting_pl, taisen}},
    {"win_dj", {shooting_pl, taisen}},
    {"time_up", {shooting_pl, taisen}},
    {"game_over", {shooting_lp, -1}},
    {"record_end", {music_rc, -1}},
    {"music_lp_left", {music_lp, -1}},
    {"loop_rewinds", {shooting_lp, -1}},
    {"kill_cap", {shooting_lp, -1}},
    {"survival_cap", {shooting_lp, -1}},
};

// Counts only the frame a flag is set: 0 to 1 does, 1 to 2 does not.
bool Raised(int32_t before, int32_t now) { return before == 0 && now != 0; }

}  // namespace

const char* EndName(End end) { return kEndInfo[static_cast<int>(end)].name; }

bool ModeReaches(int32_t mode, End end) {
  const EndInfo& info = kEndInfo[static_cast<int>(end)];
  return mode == info.modes[0] || mode == info.modes[1];
}

void Ends::Add(End end) {
  ++counts_[static_cast<int>(end)];
  thisMatch_[static_cast<int>(end)] = true;
}

void Ends::AfterFrame(const GameState& before, const GameState& now) {
  // The marks clear on the frame play starts, before that frame's changes are counted.
  if (!Playing(before) && Playing(now)) {
    for (bool& reached : thisMatch_) reached = false;
  }
  if (!Playing(before) || !Playing(now)) return;
  const MatchState &a = before.match, &b = now.match;
  const int32_t mode = now.flow.mode;
  if (a.bossLives > 0 && b.bossLives == 0) Add(End::kBossLastLife);
  if (Raised(a.player1WinFlag, b.player1WinFlag)) Add(End::kWinPl);
  if (Raised(a.player2WinFlag, b.player2WinFlag)) Add(End::kWinDj);
  if (Raised(a.timeUpFlag, b.timeUpFlag)) Add(End::kTimeUp);
  if (Raised(a.recordEndFlag, b.recordEndFlag)) Add(End::kRecordEnd);
  // Game over in music_lp counts as leaving it, not as a lost game.
  if (Raised(a.gameOverFlag, b.gameOverFlag)) Add(mode == music_lp ? End::kMusicLpLeft : End::kGameOver);
  // The rewind, the kill cap and the survival cap are looked for only in shooting_lp.
  if (mode != shooting_lp) return;
  if (now.pads.replayCursor < before.pads.replayCursor) Add(End::kLoopRewind);
  const bool bossWentDown = before.field.bossSelector == kBossMoving && now.field.bossSelector == kBossShaking;
  if (bossWentDown && a.bossKills == kBossKillCap) Add(End::kKillCap);
  // Once a match: a frame of play that found the count at its cap.
  const bool playedOn = b.playFrames != a.playFrames;
  if (playedOn && a.survivalFrames == kSurvivalCap && !ReachedThisMatch(End::kSurvivalCap)) {
    Add(End::kSurvivalCap);
  }
}

std::string Ends::Summary() const {
  std::string text;
  for (int e = 0; e < kEnds; ++e) {
    if (e > 0) text += ' ';
    text += kEndInfo[e].name;
    text += '=';
    text += std::to_string(counts_[e]);
  }
  return text;
}

// Empty when every end was reached at least once.
std::string Ends::Missing() const {
  std::string text;
  for (int e = 0; e < kEnds; ++e) {
    if (counts_[e] > 0) continue;
    if (!text.empty()) text += ", ";
    text += kEndInfo[e].name;
  }
  return text;
}

}  // namespace soak
