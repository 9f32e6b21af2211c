// Bullet patterns and bullets, slots 6 to 4095 of the field pool: one
// turret firing becomes ways x bullets per way (x mirrored twins); bullets
// fly and spin, leave the field, hit the ship, or vanish after a bomb or
// the boss's fall.
#include <cmath>

#include "field/field.h"
#include "game/flow.h"
#include "game/match.h"
#include "platform/kit.h"

int BulletImages[4] = {-1, -1, -1, -1};

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int32_t kFullTurn = 360;

// Colour by turret number: kick, snare, bass, hi-hat.
constexpr int32_t kTurretColours[kTurretCount] = {2, 1, 3, 0};

constexpr int32_t kPatternModes = 4;
constexpr int32_t kWays[kPatternModes] = {1, 2, 4, 6};
constexpr int32_t kBulletsPerWay[kPatternModes] = {1, 2, 3, 5};
constexpr int32_t kFanWidth = 60;  // degrees from the first bullet of a fan to its last

constexpr int32_t kSpeedFixed = 0, kSpeedRising = 1, kSpeedFalling = 2;

// A bullet is gone once its corner passes these.
constexpr int32_t kFieldLeft = -12, kFieldTop = -12;
constexpr int32_t kFieldRight = kScreenWidth, kFieldBottom = kScreenHeight;

constexpr int32_t kFlyingSpin = 4;     // degrees per frame
constexpr int32_t kVanishingSpin = 20;
constexpr double kVanishingShrink = 0.02;
// A vanishing bullet drifts slower the more bullets there are, down to 0.4
// of its speed from 128 on.
constexpr int32_t kCrowdedField = 128;
constexpr double kDriftPerBullet = 0.0046875;
constexpr double kCrowdedDrift = 0.4;

int32_t ClampMode(int32_t mode) { return mode < 0 ? 0 : mode >= kPatternModes ? kPatternModes - 1 : mode; }

// The speed of every bullet of this firing, from where the turret stands in
// its 12-firing speed cycle.
double FiringSpeed(const SpriteObject& turret) {
  const double lo = turret.speed1, hi = turret.speed2;
  const int32_t n = turret.shotsPerCycle;
  if (n <= 0) return lo;
  switch (turret.speedMode) {
    case kSpeedRising:
      return lo + (hi - lo) / n * turret.shotCount;
    case kSpeedFalling:
      return hi - (hi - lo) / n * turret.shotCount;
    case kSpeedFixed:
    default:  // any other mode flies at the fixed speed
      return lo;
  }
}

bool OffField(const SpriteObject& bullet) {
  return bullet.x < kFieldLeft || bullet.y < kFieldTop || bullet.x > kFieldRight || bullet.y > kFieldBottom;
}

void Advance(SpriteObject& bullet, double factor) {
  bullet.preciseX += bullet.dirX * bullet.speed1 * factor;
  bullet.preciseY += bullet.dirY * bullet.speed1 * factor;
  bullet.x = TruncateToInt(bullet.preciseX);
  bullet.y = TruncateToInt(bullet.preciseY);
}

void Free(SpriteObject& bullet) {
  bullet.inUse = 0;
  CountBulletGone();
}

constexpr SpriteTemplate MakeBulletTemplate() {
  SpriteObject o = FieldTemplateBase();
  o.width = 12;
  o.height = 12;
  o.hitBoxes[0] = {4, 4, 4, 4};
  o.centreX = 6;
  o.centreY = 6;
  o.kind = kKindBullet;
  o.images = BulletImages;
  o.selector = kBulletFlying;
  o.speed1 = 3.0;  // always replaced at firing
  o.behaviours[0] = MoveBullet;
  o.behaviours[1] = MoveBullet;
  o.behaviours[2] = VanishBullet;
  return o;
}

}  // namespace

const SpriteTemplate BulletTemplate = MakeBulletTemplate();

int32_t TurretColour(int32_t turretSlot) {
  const int32_t n = turretSlot - kFirstTurretSlot;
  return n >= 0 && n < kTurretCount ? kTurretColours[n] : 0;
}

void FireTurretPattern(int32_t turretSlot) {
  if (OverloadActive == 1) return;
  if (turretSlot < kFirstTurretSlot || turretSlot >= kFirstBulletSlot) return;
  const SpriteObject& turret = FieldPool[turretSlot];
  const int32_t ways = kWays[ClampMode(turret.wayMode)];
  const int32_t wayStep = kFullTurn / ways;
  const int32_t fan = kBulletsPerWay[ClampMode(turret.burstMode)];
  const int32_t spread = fan >= 2 ? kFanWidth / (fan - 1) : kFanWidth;
  const int32_t firstOffset = -((fan - 1) / 2) * spread;
  const double speed = FiringSpeed(turret);
  const int32_t copies = TurretPairFlags[turretSlot - kFirstTurretSlot] == 1 ? 2 : 1;
  const int32_t colour = TurretColour(turretSlot);

  // Each bullet takes the lowest free slot at its turn. Nothing frees a
  // bullet during one firing, so every search may go on from the slot the
  // last one took: the same slots as a search from 6 each time, without
  // walking a crowded pool sixty times over.
  int32_t slot = kFirstBulletSlot;
  for (int32_t way = 0; way < ways; ++way) {
    for (int32_t j = 0; j < fan; ++j) {
      const int32_t direction = turret.angle + way * wayStep + firstOffset + j * spread;
      for (int32_t copy = 0; copy < copies; ++copy) {
        while (slot < kFieldPoolSize && FieldPool[slot].inUse != 0) ++slot;
        if (slot == kFieldPoolSize) return;  // full: no bullet, flash or count for the rest
        SpriteObject& bullet = FieldPool[slot];
        bullet = BulletTemplate;
        bullet.x = turret.x;
        bullet.y = turret.y;
        bullet.preciseX = turret.x;
        bullet.preciseY = turret.y;
        bullet.frame = colour;
        if (copy == 0) SpawnMuzzleFlash(colour, turret.x, turret.y);
        // The twin mirrored about the horizontal through the turret.
        SetBulletDirection(copy == 0 ? direction : kFullTurn - direction, slot);
        bullet.speed1 = speed;
        bullet.inUse = 1;
        if (CurrentMode == music_lp) {
          // No pilot, no overload: the count only slows vanishing bullets.
          if (++BulletsOnScreen > kOverloadBullets) BulletsOnScreen = kOverloadBullets;
        } else {
          ++BulletsOnScreen;
          ++BulletsFired;
        }
      }
    }
  }
}

void SetBulletDirection(int32_t degrees, int32_t bulletSlot) {
  const double radians = degrees * kRadiansPerDegree;
  FieldPool[bulletSlot].dirX = std::cos(radians);
  FieldPool[bulletSlot].dirY = std::sin(radians);
}

void MoveBullet(ScMusic&, int32_t slot, PadState) {
  SpriteObject& bullet = FieldPool[slot];
  Advance(bullet, 1.0);
  if (OffField(bullet)) {
    Free(bullet);
  } else {
    bullet.angle = (bullet.angle + kFlyingSpin) % kFullTurn;
  }
  if (!ShipIsFlown(CurrentMode)) return;
  // The test runs also under an end message. A bullet freed just above lies
  // off the field, where it cannot meet the ship.
  if (BulletHitsShip(slot)) {
    Free(bullet);
    ShipLosesLife(false);
  }
}

void VanishBullet(ScMusic&, int32_t slot, PadState) {
  SpriteObject& bullet = FieldPool[slot];
  const int32_t n = BulletsOnScreen;
  const double drift = n < kCrowdedField ? 1.0 - n * kDriftPerBullet : kCrowdedDrift;
  Advance(bullet, drift);
  // Leaving the field and shrinking away in one call counts two off.
  if (OffField(bullet)) Free(bullet);
  bullet.angle = (bullet.angle + kVanishingSpin) % kFullTurn;
  bullet.scale -= kVanishingShrink;
  if (bullet.scale < 0) Free(bullet);
}

void VanishAllBullets() {
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
    SpriteObject& object = FieldPool[slot];
    if (object.inUse == 1 && object.kind == kKindBullet) object.selector = kBulletVanishing;
  }
}

void LoadBulletImages() {
  BulletImages[0] = LoadGraphFile("image/shots.bmp");
  BulletImages[1] = LoadGraphFile("image/shot.bmp");
  BulletImages[2] = LoadGraphFile("image/shot2.bmp");
  BulletImages[3] = LoadGraphFile("image/shot3.bmp");
}
