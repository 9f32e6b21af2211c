#include "tools/soak/player.h"

#include <algorithm>

#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "game/title_menu.h"

namespace soak {

namespace {

constexpr uint32_t kDirections = 4;  // down, left, right, up: bits 0..3
constexpr uint32_t kUnusedButtons = 5;  // buttons 3 to 7
constexpr uint32_t kLeaveBits = kPadBack | kPadStart;
constexpr uint32_t kConfirmBits = kPadA | kPadB | kPadC | kLeaveBits;

constexpr long kLongestHold = 20;
constexpr long kTitleWait = 40;  // frames between the steered presses on the title
// Leaving music_lp: a quarter of the matches already in the ready message.
constexpr long kLongestMusicLp = 3000;
// A result screen left by a press within this many frames, or (past 1,800)
// by its own time.
constexpr long kLongestResult = 2100;
// The endless mode is left just after its replay first loops (in the frame
// after the ready message and the loop's play), or anywhere up to about two
// loops, when its pilot lasts.
constexpr long kEndlessFirstLoop = kReadyFrames + kReplayLoopFrames + 1;
constexpr long kEndlessLoopMargin = 600;
constexpr long kLongestEndless = 25000;
// A steered pilot still flies on random input one hold in this many.
constexpr uint32_t kWildOneIn = 16;
// Now and then a run ends anywhere: in the middle of a recording, on a
// result screen.
constexpr uint32_t kRandomExitOneIn = 50000;

}  // namespace

Player::Player(uint32_t seed, const Ends& ends) : dice_(seed), ends_(ends) {}

void Player::RunStarting() {
  screen_ = -1;
  mode_ = -1;
  noiseLeft_ = 0;
  plan_ = MatchPlan{};
}

uint32_t Player::Noise(bool keyboard) {
  if (Chance(3)) return 0;
  uint32_t bits = 0;
  if (!Chance(3)) bits |= 1u << Below(kDirections);
  if (Chance(4)) bits |= 1u << Below(kDirections);
  for (uint32_t button : {kPadA, kPadB, kPadC}) {
    if (Chance(3)) bits |= button;
  }
  if (Chance(8)) bits |= kPadButton3 << Below(kUnusedButtons);
  // The keyboard's kPadBack is Escape, which ends the program before the
  // pads are read; only Space reaches the game.
  if (Chance(10)) bits |= keyboard || Chance(2) ? kPadStart : kPadBack;
  return bits;
}

int Player::PickMode() {
  // While some end is not reached yet, the least played of the modes that
  // reach one; then mostly the mode played least so far, so that every
  // mode comes round.
  int pick = -1;
  for (int mode = 0; mode < gameend; ++mode) {
    bool reachesMissing = false;
    for (int e = 0; e < kEnds; ++e) {
      reachesMissing = reachesMissing || (!ends_.Reached(End(e)) && ModeReaches(mode, End(e)));
    }
    if (reachesMissing && (pick < 0 || begun_[mode] < begun_[pick])) pick = mode;
  }
  if (pick >= 0) return pick;
  if (Chance(4)) return static_cast<int>(Below(gameend));
  return static_cast<int>(std::min_element(begun_, begun_ + gameend) - begun_);
}

// The frame of a shooting_lp match at which the game is left, or -1 to let
// the match end by itself. A plan that keeps the pilot alive for its ends
// is not cut short before them.
long Player::EndlessExit() {
  switch (plan_.kind()) {
    case PlanKind::kEndlessLoop:
      return Chance(2) ? kEndlessFirstLoop + Below(kEndlessLoopMargin) : -1;
    case PlanKind::kCaps:
      return -1;
    default:
      return Chance(2) ? kEndlessFirstLoop + Below(kEndlessLoopMargin) : kReadyFrames + Below(kLongestEndless);
  }
}

void Player::ScreenChanged() {
  framesOnScreen_ = 0;
  if (screen_ == kScreenMenu) target_ = PickMode();
  if (screen_ == kScreenPlaying) {
    ++begun_[mode_];
    leaveAfter_ = Chance(4) ? Below(kReadyFrames) : kReadyFrames + Below(kLongestMusicLp);
    plan_.Choose(mode_, ends_, dice_);
    pilot_.MatchStarting(plan_.holdX(), plan_.tapFire());
    exitAfter_ = mode_ == shooting_lp ? EndlessExit() : -1;
  }
  if (screen_ == kScreenResult) leaveAfter_ = Below(kLongestResult);
}

HeldState Player::Next(Exit* exit) {
  *exit = Exit::kNone;
  if (CurrentScreen != screen_) {
    screen_ = CurrentScreen;
    mode_ = CurrentMode;
    ScreenChanged();
  } else {
    ++framesOnScreen_;
  }
  if (noiseLeft_-- <= 0) {
    noise_ = {Noise(false), Noise(false), Noise(true)};
    noiseLeft_ = 1 + Below(kLongestHold);
    wild_ = Chance(kWildOneIn);
  }
  HeldState held = noise_;
  // Pad 1 is the first joypad and the keyboard: a press steered on it
  // goes on the joypad, a bit kept off it goes off both.
  auto keepOff = [&held](uint32_t bits) {
    held.pad1 &= ~bits;
    held.keyboard &= ~bits;
  };
  const bool pressFrame = framesOnScreen_ % 2 == 0;  // a press, then a frame without it

  if (CurrentScreen == kScreenTitle && !FadeActive) {
    if (framesOnScreen_ > 0 && framesOnScreen_ % kTitleWait == 0) held.pad1 |= kPadStart;
  } else if (CurrentScreen == kScreenMenu && !FadeActive) {
    // gameend is never the target, and nothing is confirmed off the target.
    if (MenuCursor != target_) {
      keepOff(kConfirmBits | kPadLeft | kPadRight);
      if (pressFrame) held.pad1 |= MenuCursor < target_ ? kPadRight : kPadLeft;
    } else {
      keepOff(kConfirmBits);
      if (pressFrame) held.pad1 |= kPadA;
    }
  } else if (CurrentScreen == kScreenPlaying && plan_.Steered(ends_) && !wild_) {
    // The rest of the noise (A, the unused buttons, Start) still goes in.
    keepOff(kPadDirections | kPadB | kPadC);
    held.pad1 |= pilot_.Steer(plan_.fires());
  } else if (CurrentScreen == kScreenPlaying && CurrentMode == music_lp) {
    keepOff(kLeaveBits);
    if (framesOnScreen_ >= leaveAfter_ && pressFrame) held.pad1 |= kPadStart;
  } else if (CurrentScreen == kScreenResult) {
    keepOff(kLeaveBits);
    if (framesOnScreen_ >= leaveAfter_ && pressFrame) held.pad1 |= kPadStart;
  }

  const bool endlessDone = CurrentScreen == kScreenPlaying && CurrentMode == shooting_lp && exitAfter_ >= 0 &&
                           framesOnScreen_ >= exitAfter_;
  if (endlessDone || Chance(kRandomExitOneIn)) *exit = Chance(2) ? Exit::kEscape : Exit::kClose;
  return held;
}

}  // namespace soak
