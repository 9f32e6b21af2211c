// The DJ console: six rows, each of which changes the music at the next
// step of the loop and, at once, the set-up of the turret that row 0
// chooses.
#include "field/field.h"
#include "game/match.h"
#include "game/pads.h"
#include "music/sc_music.h"

int32_t ConsoleRow = 0;
int32_t ConsoleValues[kConsoleRows] = {0, 0, 0, 0, 1, 0};
int32_t ConsoleRequests[kConsoleRows] = {0, 0, 0, 0, 0, 0};
int16_t LastConsoleStep = 0;
int32_t TurretPairFlags[kTurretCount] = {0, 0, 0, 0};
const int32_t TurretRotationModeTable[4] = {kRotationStill, kRotationSpinForward,
                                            kRotationSpinBackward, kRotationSwing};

namespace {

constexpr PadState kApplyBit = kPadB;

enum Row : int32_t {
  kInstrumentRow = 0,  // melody instrument; chooses the turret
  kFilterRow = 1,      // melody filter; the turret's rotation mode
  kMelodyEffectRow = 2,  // a melody generator; the turret's ways
  kKitRow = 3,         // drum kit; bullets per way
  kPatternRow = 4,     // drum pattern; rotation speed
  kDrumEffectRow = 5,  // a drum fill; speed mode and mirrored pair
};

constexpr int32_t kRowValues = 4;
constexpr int32_t kPatternRowValues = kPatternCount;  // 0..13
constexpr int32_t kStartValues[kConsoleRows] = {0, 0, 0, 0, 1, 0};

// Row 5's values on the turret.
constexpr int32_t kFixedSpeed = 0, kRisingSpeed = 1, kFallingSpeed = 2, kTogglePair = 3;

int32_t ValueCount(int32_t row) { return row == kPatternRow ? kPatternRowValues : kRowValues; }

bool ValidRow(int32_t row) { return row >= 0 && row < kConsoleRows; }

// The turret row 0 chooses, or nullptr for a value no press can reach.
SpriteObject* ChosenTurret() {
  const int32_t n = ConsoleValues[kInstrumentRow];
  return n >= 0 && n < kTurretCount ? &FieldPool[kFirstTurretSlot + n] : nullptr;
}

void MoveCursor() {
  if (DjPressed(kPadRight) && ++ConsoleRow > kConsoleRows - 1) ConsoleRow = 0;
  if (DjPressed(kPadLeft) && --ConsoleRow < 0) ConsoleRow = kConsoleRows - 1;
}

void ChangeValue() {
  if (!ValidRow(ConsoleRow)) return;
  int32_t& value = ConsoleValues[ConsoleRow];
  const int32_t last = ValueCount(ConsoleRow) - 1;
  if (DjPressed(kPadUp) && --value < 0) value = last;
  if (DjPressed(kPadDown) && ++value > last) value = 0;
}

void QueueRequest() {
  if (!DjPressed(kApplyBit) || !ValidRow(ConsoleRow)) return;
  ConsoleRequests[ConsoleRow] = 1;
  // No marker once the boss is out of lives; the request and the set-up
  // are made all the same.
  const SpriteObject* turret = ChosenTurret();
  if (BossLives > 0 && turret) SpawnLockMarker(ConsoleValues[kInstrumentRow], turret->x, turret->y);
}

// The sequencer's settings only step forward (with a wrap), so a value is
// reached by stepping from the current one; a target outside the cycle,
// which no press can give, is not stepped to.
template <typename Next>
void StepForwardTo(int32_t current, int32_t target, int32_t cycle, Next next) {
  if (target < 0 || target >= cycle) return;
  int32_t steps = target - current;
  if (current > target) steps += cycle;
  for (int32_t i = 0; i < steps; ++i) next();
}

void RunMelodyGenerator(ScMusic& music, int32_t value) {
  switch (value) {
    case 0: music.RandomizeNextNote(); break;
    case 1: music.MakeRisingMelody(); break;
    case 2: music.MakeFallingMelody(); break;
    case 3: music.ShuffleMelody(); break;
    default: break;
  }
}

void ApplyMusicChange(ScMusic& music, int32_t row) {
  const int32_t v = ConsoleValues[row];  // as it stands now, not as it was at the press
  switch (row) {
    case kInstrumentRow:
      StepForwardTo(music.GetMelodyInstrument(), v, kRowValues, [&music] { music.NextMelodyInstrument(); });
      break;
    case kFilterRow: {
      // The filter moves one level at a time: down to 0, then up to v.
      if (v < 0 || v >= kRowValues) break;
      for (int16_t level = music.GetMelodyFilter(); level > 0; --level) music.LowerMelodyFilter();
      for (int32_t i = 0; i < v; ++i) music.RaiseMelodyFilter();
      break;
    }
    case kMelodyEffectRow:
      RunMelodyGenerator(music, v);
      break;
    case kKitRow:
      StepForwardTo(music.GetDrumKit(), v, kRowValues, [&music] { music.NextDrumKit(); });
      break;
    case kPatternRow:
      // Every step loads the pattern it reaches; none when already there.
      StepForwardTo(music.GetDrumPattern(), v, kPatternRowValues, [&music] { music.NextDrumPattern(); });
      break;
    case kDrumEffectRow:
      music.AddDrumFill();
      break;
    default:
      break;
  }
}

// Queued changes land in the first frame in which the step index has moved,
// so they are heard from the next played step, in row order.
void ApplyQueuedChanges(ScMusic& music) {
  const int16_t step = music.GetStep();
  if (step == LastConsoleStep) return;
  LastConsoleStep = step;
  for (int32_t row = 0; row < kConsoleRows; ++row) {
    if (ConsoleRequests[row] != 1) continue;
    ApplyMusicChange(music, row);
    ConsoleRequests[row] = 0;
  }
}

void ApplyDrumEffectRow(SpriteObject& turret, int32_t n) {
  switch (ConsoleValues[kDrumEffectRow]) {
    case kFixedSpeed:
      turret.speedMode = kFixedSpeed;
      break;
    case kRisingSpeed:
    case kFallingSpeed:
      turret.speedMode = ConsoleValues[kDrumEffectRow];
      turret.shotCount = 0;  // the speed cycle starts again
      break;
    case kTogglePair:
      turret.speedMode = kFixedSpeed;
      turret.shotCount = 0;
      TurretPairFlags[n] = TurretPairFlags[n] == 0 ? 1 : 0;
      break;
    default:
      break;
  }
}

void ApplyTurretRows(SpriteObject& turret) {
  const int32_t turning = ConsoleValues[kFilterRow];
  if (turning >= 0 && turning < kRowValues) turret.rotationMode = TurretRotationModeTable[turning];
  turret.wayMode = ConsoleValues[kMelodyEffectRow];
  turret.burstMode = ConsoleValues[kKitRow];
  turret.rotationSpeed = ConsoleValues[kPatternRow];
}

}  // namespace

void UpdateDjConsole(ScMusic& music) {
  MoveCursor();
  ChangeValue();
  QueueRequest();
  ApplyQueuedChanges(music);
}

// Runs after UpdateDjConsole, so a row or value changed in the frame of the
// press is the one applied. The field change is not queued and not held
// back by frozen input.
void ApplyConsoleToTurret() {
  if (DjPressed(kApplyBit)) {
    if (SpriteObject* turret = ChosenTurret()) {
      if (ConsoleRow == kDrumEffectRow) {
        ApplyDrumEffectRow(*turret, ConsoleValues[kInstrumentRow]);
      } else {
        ApplyTurretRows(*turret);  // a press on any of rows 0-4 copies all of 1-4
      }
    }
  }
  for (int32_t n = 0; n < kTurretCount; ++n) FieldPool[kFirstTurretSlot + n].fireInterval = kTurretFireInterval;
}

void ResetTurretSettings() {
  for (int32_t& flag : TurretPairFlags) flag = 0;
}

// The cursor row is put back by the HUD's own reset; LastConsoleStep
// carries over from match to match.
void ResetDjConsole() {
  for (int32_t row = 0; row < kConsoleRows; ++row) {
    ConsoleValues[row] = kStartValues[row];
    ConsoleRequests[row] = 0;
  }
}
