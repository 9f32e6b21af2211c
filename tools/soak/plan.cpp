#include "tools/soak/plan.h"

#include <cstdio>
#include <iterator>

#include "game/flow.h"
#include "game/match.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The short clock: a few counts of 111 frames.
constexpr uint32_t kShortestClock = 2, kShortClocks = 4;
// The caps: two or three kills short of 99, 10 to 30 seconds short of
// 59:59, so that the steered pilot gets there in a few hundred frames.
constexpr uint32_t kKillsShort = 2;
constexpr uint32_t kLeastSurvivalShort = 600, kSurvivalShorts = 1200;
// Where the pilot holds off the boss (its corner's x).
constexpr uint32_t kNearestHold = 40, kHoldPlaces = 160;
constexpr uint32_t kHeldFireOneIn = 4;

}  // namespace

void MatchPlan::Choose(int32_t mode, const Ends& ends, Dice& dice) {
  shipFlown_ = ShipIsFlown(mode);
  bestBefore_ = BestScores[shooting_lp];
  playStarted_ = false;
  fires_ = true;
  tapFire_ = !dice.Chance(kHeldFireOneIn);
  holdX_ = static_cast<int32_t>(kNearestHold + dice.Below(kHoldPlaces));
  clock_ = static_cast<int32_t>(kShortestClock + dice.Below(kShortClocks));
  kills_ = kBossKillCap - static_cast<int32_t>(1 + dice.Below(kKillsShort));
  survival_ = kSurvivalCap - static_cast<int32_t>(kLeastSurvivalShort + dice.Below(kSurvivalShorts));
  const auto missing = [&ends](End end) { return !ends.Reached(end); };
  if (mode == shooting_pl || mode == taisen) {
    if (missing(End::kBossLastLife) || missing(End::kWinPl)) {
      kind_ = PlanKind::kLivesKept;
    } else if (missing(End::kTimeUp)) {
      kind_ = PlanKind::kShortClock;
      fires_ = false;  // the boss keeps its lives, the ship gets its own back: equal at the end
    } else if (missing(End::kWinDj)) {
      kind_ = PlanKind::kClumsy;
    } else {
      static constexpr PlanKind kAny[] = {PlanKind::kClumsy,    PlanKind::kSteered,    PlanKind::kSteered,
                                          PlanKind::kSteered,   PlanKind::kLivesKept,  PlanKind::kLivesKept,
                                          PlanKind::kShortClock, PlanKind::kShortClock};
      kind_ = kAny[dice.Below(static_cast<uint32_t>(std::size(kAny)))];
      if (kind_ == PlanKind::kShortClock) fires_ = dice.Chance(2);
    }
  } else if (mode == shooting_lp) {
    if (missing(End::kLoopRewind)) {
      kind_ = PlanKind::kEndlessLoop;
    } else if (missing(End::kKillCap) || missing(End::kSurvivalCap)) {
      kind_ = PlanKind::kCaps;
    } else if (missing(End::kGameOver)) {
      kind_ = PlanKind::kClumsy;
    } else {
      static constexpr PlanKind kAny[] = {PlanKind::kClumsy,      PlanKind::kSteered, PlanKind::kSteered,
                                          PlanKind::kEndlessLoop, PlanKind::kCaps};
      kind_ = kAny[dice.Below(static_cast<uint32_t>(std::size(kAny)))];
    }
  } else {
    kind_ = PlanKind::kClumsy;  // no pilot
  }
}

// The endless mode's plans are done once their ends came in this match.
bool MatchPlan::Done(const Ends& ends) const {
  if (kind_ == PlanKind::kEndlessLoop) return ends.ReachedThisMatch(End::kLoopRewind);
  if (kind_ == PlanKind::kCaps) return ends.ReachedThisMatch(End::kKillCap) && ends.ReachedThisMatch(End::kSurvivalCap);
  return false;
}

bool MatchPlan::Steered(const Ends& ends) const { return shipFlown_ && kind_ != PlanKind::kClumsy && !Done(ends); }

bool MatchPlan::KeepsLives(const Ends& ends) const {
  return kind_ != PlanKind::kClumsy && kind_ != PlanKind::kSteered && !Done(ends);
}

std::string MatchPlan::SetMatchState(const Ends& ends) {
  char text[160] = "";
  int length = 0;
  auto note = [&text, &length](const char* name, int32_t value) {
    length += std::snprintf(text + length, sizeof text - length, "%s%s %d", length ? ", " : "", name, value);
  };
  // The caps make the highest score there is. Kept as the best, no later
  // shooting_lp best would ever be saved, so the one the caps' match set is
  // put back once it is back at the title, in hiscore.dat too.
  if (kind_ == PlanKind::kCaps && CurrentScreen == kScreenTitle && BestScores[shooting_lp] > bestBefore_) {
    BestScores[shooting_lp] = bestBefore_;
    WriteHiscoreFile();
    note("BestScores[1] (and hiscore.dat)", bestBefore_);
    return text;
  }
  // Only in play: the end message and the score are the game's own.
  if (!shipFlown_ || CurrentScreen != kScreenPlaying || AnyEndFlag() || EndTicks != 0) return "";
  if (!playStarted_ && ReadyFlag == 0) {
    playStarted_ = true;
    if (kind_ == PlanKind::kShortClock) {
      Clock = clock_;
      note("Clock", Clock);
    }
    if (kind_ == PlanKind::kCaps) {
      BossKills = kills_;
      SurvivalFrames = survival_;
      note("BossKills", BossKills);
      note("SurvivalFrames", SurvivalFrames);
    }
  }
  if (KeepsLives(ends) && ShipLives < kStartLives) {
    ShipLives = kStartLives;
    note("ShipLives", ShipLives);
  }
  return text;
}

}  // namespace soak
