// The four turrets the boss carries, slots 2 to 5 of the field pool: their
// places on the boss, their turning, and the fire requests the drums raise.
#include <cstdint>

#include "field/field.h"
#include "game/match.h"
#include "music/sc_music.h"
#include "platform/kit.h"

int CoreImage[1] = {-1};

namespace {

constexpr int32_t kFullTurn = 360;
constexpr int32_t kSwingUp = 0;  // aux1: turning toward larger angles

struct Offset {
  int32_t x, y;
};
// Turret n's top-left corner from the boss's: kick, snare, bass, hi-hat.
constexpr Offset kTurretOffsets[kTurretCount] = {{28, 4}, {0, 24}, {0, 56}, {28, 76}};

// Degrees turned per frame. In 64 bits, so that no setting, however wild,
// can overflow the sum before the remainder brings it back.
int64_t Step(const SpriteObject& turret) { return TruncateToInt(turret.rotationSpeed); }

// A remainder that keeps the dividend's sign, as the angles do.
int32_t Wrap(int64_t angle) { return static_cast<int32_t>(angle % kFullTurn); }

void Turn(int32_t slot) {
  switch (FieldPool[slot].rotationMode) {
    case kRotationSpinForward:
      SpinTurretForward(slot);
      break;
    case kRotationSpinBackward:
      SpinTurretBackward(slot);
      break;
    case kRotationSwing:
      SwingTurret(slot);
      break;
    default:  // still
      break;
  }
}

// The cool-down counts only in frames with a request pending: a request held
// in every frame fires every fifth frame. During an overload the firing
// places nothing, but the request is used up all the same.
void ServeRequest(SpriteObject& turret, int32_t slot) {
  if (turret.fireRequest != 1) return;
  if (turret.coolDown == 0) {
    FireTurretPattern(slot);
    turret.fireRequest = 0;
    if (++turret.shotCount == turret.shotsPerCycle) turret.shotCount = 0;
  }
  if (++turret.coolDown > turret.fireInterval) turret.coolDown = 0;
}

constexpr SpriteTemplate MakeTurretTemplate() {
  SpriteObject o = FieldTemplateBase();
  o.width = 16;
  o.height = 16;
  o.centreX = 8;
  o.centreY = 8;
  o.kind = kKindTurret;
  o.images = CoreImage;
  o.behaviours[0] = RunTurret;
  o.behaviours[1] = RunTurret;
  o.behaviours[2] = RunTurret;
  return o;
}

}  // namespace

const SpriteTemplate TurretTemplate = MakeTurretTemplate();

void RunTurret(ScMusic&, int32_t slot, PadState) {
  Turn(slot);
  ServeRequest(FieldPool[slot], slot);
}

void SpinTurretForward(int32_t slot) {
  SpriteObject& turret = FieldPool[slot];
  turret.angle = Wrap(int64_t{turret.angle} + Step(turret));
}

void SpinTurretBackward(int32_t slot) {
  SpriteObject& turret = FieldPool[slot];
  turret.angle = Wrap(int64_t{turret.angle} - Step(turret));
}

// A bound is tested only in the direction of travel and only after the
// step, so a turret entering the swing from outside its bounds turns back
// into them from wherever it stands.
void SwingTurret(int32_t slot) {
  SpriteObject& turret = FieldPool[slot];
  int64_t angle = turret.angle;
  if (turret.aux1 == kSwingUp) {
    angle += Step(turret);
    if (angle > turret.aux3) {
      angle = turret.aux3;
      turret.aux1 = 1;
    }
  } else {
    angle -= Step(turret);
    if (angle < turret.aux2) {
      angle = turret.aux2;
      turret.aux1 = kSwingUp;
    }
  }
  turret.angle = Wrap(angle);
}

void PlaceTurrets() {
  const SpriteObject& boss = FieldPool[kBossSlot];
  for (int32_t n = 0; n < kTurretCount; ++n) {
    SpriteObject& turret = FieldPool[kFirstTurretSlot + n];
    turret.x = boss.x + kTurretOffsets[n].x;
    turret.y = boss.y + kTurretOffsets[n].y;
    turret.preciseX = turret.x;
    turret.preciseY = turret.y;
  }
}

// The queries name the step the sequencer plays next, so a drum's turret is
// asked to fire in the frames before its sound; a request already pending
// is the same request.
void ArmTurretsFromMusic(ScMusic& music) {
  if (InputFrozen == 1) return;
  if (music.IsKickStep()) FieldPool[kFirstTurretSlot + 0].fireRequest = 1;
  if (music.IsSnareStep()) FieldPool[kFirstTurretSlot + 1].fireRequest = 1;
  if (music.IsBassStep()) FieldPool[kFirstTurretSlot + 2].fireRequest = 1;
  if (music.IsHiHatStep()) FieldPool[kFirstTurretSlot + 3].fireRequest = 1;
}

void LoadTurretImage() { CoreImage[0] = LoadGraphFile("image/core.bmp"); }
