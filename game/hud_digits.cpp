// The game's numbers into the HUD sprites: the console's highlight and
// values, the overload gauge and mute label, the clock, the survival time,
// and on the result screen the tally that spells the score term by term.
#include <cstdint>

#include "field/field.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "platform/kit.h"

namespace {

constexpr int32_t kBulletsPerGaugeBar = 32;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kHighlighted = 1;    // a console row's second image
constexpr int32_t kOverloadMute = 1;  // mute_y

// `count` digit sprites from `first` show `value`.
void Spell(SpriteObject* first, int64_t value, int count) {
  int32_t digits[kResultDigits];
  SpellNumber(value, digits, count);
  for (int i = 0; i < count; ++i) first[i].frame = digits[i];
}

// The tally's fields: where each starts among the 35 digits and how wide
// it is.
struct Field {
  int first;
  int width;
};

// shooting_pl: each count, its bonus, their product; the score.
constexpr Field kClockCount = {0, 2}, kClockRate = {2, 2}, kClockTerm = {4, 4};
constexpr Field kBombCount = {8, 2}, kBombRate = {10, 4}, kBombTerm = {14, 4};
constexpr Field kLifeCount = {18, 2}, kLifeRate = {20, 5}, kLifeTerm = {25, 5};
constexpr Field kClockScore = {30, 5};

// shooting_lp: minutes and seconds survived, the bonus per second, the
// seconds' term; the kills, their bonus and term; the score.
constexpr Field kMinutes = {0, 2}, kSeconds = {2, 2}, kSecondRate = {4, 2}, kSecondTerm = {6, 6};
constexpr Field kKillCount = {12, 2}, kKillRate = {14, 4}, kKillTerm = {18, 5};
constexpr Field kSurvivalScore = {23, 6};

void Fill(Field field, int64_t value) { Spell(&ResultDigitSprites[field.first], value, field.width); }

// The products in 64 bits: the counters are capped far below anything
// that could overflow, but a tally must never be undefined arithmetic.
void FillClockTally() {
  const int64_t clock = int64_t{Clock} * kClockBonus;
  const int64_t bombs = int64_t{Bombs} * kBombBonus;
  const int64_t lives = int64_t{ShipLives} * kLifeBonus;
  Fill(kClockCount, Clock);
  Fill(kClockRate, kClockBonus);
  Fill(kClockTerm, clock);
  Fill(kBombCount, Bombs);
  Fill(kBombRate, kBombBonus);
  Fill(kBombTerm, bombs);
  Fill(kLifeCount, ShipLives);
  Fill(kLifeRate, kLifeBonus);
  Fill(kLifeTerm, lives);
  Fill(kClockScore, clock + bombs + lives);
}

void FillSurvivalTally() {
  const int32_t seconds = SurvivalFrames / kFramesPerSecond;
  const int64_t time = int64_t{seconds} * kSurvivalSecondBonus;
  const int64_t kills = int64_t{BossKills} * kBossKillBonus;
  Fill(kMinutes, seconds / kSecondsPerMinute);
  Fill(kSeconds, seconds % kSecondsPerMinute);
  Fill(kSecondRate, kSurvivalSecondBonus);
  Fill(kSecondTerm, time);
  Fill(kKillCount, BossKills);
  Fill(kKillRate, kBossKillBonus);
  Fill(kKillTerm, kills);
  Fill(kSurvivalScore, time + kills);
}

// One bar per 32 bullets fired since the last overload.
int32_t LitGaugeBars() {
  const int32_t bars = BulletsFired / kBulletsPerGaugeBar;
  return bars < 0 ? 0 : bars > kGaugeBars ? kGaugeBars : bars;
}

void UpdateResultTally() {
  for (SpriteObject& digit : ResultDigitSprites) digit.frame = 0;
  if (CurrentMode == shooting_pl) FillClockTally();
  if (CurrentMode == shooting_lp) FillSurvivalTally();
}

void UpdatePlayingDigits() {
  for (SpriteObject& row : ConsoleRowSprites) row.frame = 0;
  if (ConsoleRow >= 0 && ConsoleRow < kConsoleRows) ConsoleRowSprites[ConsoleRow].frame = kHighlighted;
  for (int32_t r = 0; r < kConsoleRows; ++r) Spell(&ConsoleDigitSprites[2 * r], ConsoleValues[r], 2);

  const int32_t lit = LitGaugeBars();
  for (int32_t i = 0; i < kGaugeBars; ++i) GaugeBarSprites[i].inUse = i < lit ? 1 : 0;
  MuteSprite.frame = OverloadActive != 0 ? kOverloadMute : 0;

  Spell(ClockDigitSprites, Clock, kClockDigits);

  const int32_t seconds = SurvivalFrames / kFramesPerSecond;
  Spell(&TimeDigitSprites[0], seconds / kSecondsPerMinute, 2);
  Spell(&TimeDigitSprites[2], seconds % kSecondsPerMinute, 2);
}

}  // namespace

void SpellNumber(int64_t value, int32_t* digits, int count) {
  int64_t place = 1;
  for (int i = 1; i < count; ++i) place *= 10;
  const int64_t largest = place * 10 - 1;
  int64_t rest = value < 0 ? 0 : value > largest ? largest : value;
  for (int i = 0; i < count; ++i) {
    digits[i] = static_cast<int32_t>(rest / place);
    rest -= digits[i] * place;
    place /= 10;
  }
}

void UpdateHudDigits() {
  if (CurrentScreen == kScreenResult) {
    UpdateResultTally();
  } else {
    UpdatePlayingDigits();
  }
}
