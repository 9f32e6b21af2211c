// The pools, their update and draw loops, the field's starting population
// and the clears.
#include <cstdio>
#include <functional>

#include "field/field.h"
#include "field/sprite.h"
#include "game/assets.h"
#include "game/match.h"
#include "platform/kit.h"

SpriteObject FieldPool[kFieldPoolSize];
SpriteObject PlayerShotPool[kPlayerShotPoolSize];
SpriteObject HitExplosionPool[kHitExplosionPoolSize];
SpriteObject MuzzleFlashPool[kMuzzleFlashPoolSize];
SpriteObject LockMarkerPool[kLockMarkerPoolSize];

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The boss's tint while its hit flash is on.
constexpr int kHitFlashRed = 216, kHitFlashGreen = 172, kHitFlashBlue = 172;
constexpr int kFullBrightness = 255;

// The turrets' places until the boss's first move puts them on it.
struct Offset {
  int32_t x, y;
};
constexpr Offset kProvisionalTurretOffsets[kTurretCount] = {{48, 0}, {8, 24}, {8, 88}, {48, 112}};

// Turret set-up at every game reset.
constexpr int32_t kTurretStartAngle = 180;  // pointing left, at the pilot's side
constexpr double kTurretSlowestBullet = 2.0;
constexpr double kTurretFastestBullet = 4.0;
constexpr int32_t kSwingLowerBound = 150;
constexpr int32_t kSwingUpperBound = 210;
constexpr double kTurretStartRotationSpeed = 1.0;
constexpr int32_t kTurretStartFireInterval = 6;
constexpr int32_t kTurretShotsPerCycle = 12;

// Every image table an object can point into, bullets first: they are the
// most drawn by far.
struct ImageTable {
  const int* begin;
  int32_t size;
};
const ImageTable kImageTables[] = {
    {BulletImages, 4},     {FlashImages, 4},      {PlayerShotImage, 1}, {ExplosionImages, 4},
    {CoreImage, 1},        {ShipImages, 5},       {ShipBlastImages, 5}, {BossImages, 6},
    {LockImage, 1},        {MessageImages, 16},   {LabelImages, 7},     {ConsoleRowImages, 12},
    {DigitImages, 10},     {ClockDigitImages, 10}, {MenuImages, kMenuImageCount},
};

SpriteBehaviour SelectedBehaviour(const SpriteObject& object) {
  const int32_t selector = object.selector;
  const int index = selector == kSelectorFirst ? 0 : selector == kSelectorThird ? 2 : 1;
  return object.behaviours[index];
}

// The loop reads inUse and selector of a slot only when it reaches it, so
// an object placed into a later slot during the pass runs in the same pass.
template <int32_t kSlots>
void UpdatePool(SpriteObject (&pool)[kSlots], ScMusic& music, PadState pad) {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    SpriteObject& object = pool[slot];
    if (object.inUse != 1) continue;
    if (const SpriteBehaviour behaviour = SelectedBehaviour(object)) behaviour(music, slot, pad);
    object.lastPad = pad;
  }
}

template <int32_t kSlots>
void ClearPool(SpriteObject (&pool)[kSlots]) {
  for (SpriteObject& object : pool) object = EmptyTemplate;
}

// Unturned, unscaled, at the top-left corner.
template <int32_t kSlots>
void DrawPoolFlat(const SpriteObject (&pool)[kSlots]) {
  for (const SpriteObject& object : pool) {
    if (object.inUse == 1) DrawGraph(object.x, object.y, SpriteImage(object), 1);
  }
}

}  // namespace

int SpriteImage(const SpriteObject& object) {
  const std::less<const int*> before;
  for (const ImageTable& table : kImageTables) {
    if (before(object.images, table.begin) || !before(object.images, table.begin + table.size)) continue;
    const int32_t left = static_cast<int32_t>(table.begin + table.size - object.images);
    return object.frame >= 0 && object.frame < left ? object.images[object.frame] : -1;
  }
  return -1;
}

double DegreesToRadians(int32_t degrees) { return degrees * kRadiansPerDegree; }

void LoadImageSeries(int* handles, int count, const char* format) {
  for (int i = 0; i < count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, format, i + 1);
    handles[i] = LoadGraphFile(path);
  }
}

void UpdateFieldObjects(ScMusic& music, PadState pad) { UpdatePool(FieldPool, music, pad); }
void UpdatePlayerShots(ScMusic& music, PadState pad) { UpdatePool(PlayerShotPool, music, pad); }
void UpdateHitExplosions(ScMusic& music, PadState pad) { UpdatePool(HitExplosionPool, music, pad); }
void UpdateMuzzleFlashes(ScMusic& music, PadState pad) { UpdatePool(MuzzleFlashPool, music, pad); }
void UpdateLockMarkers(ScMusic& music, PadState pad) { UpdatePool(LockMarkerPool, music, pad); }

void DrawFieldObjects() {
  for (int32_t slot = 0; slot < kFieldPoolSize; ++slot) {
    const SpriteObject& object = FieldPool[slot];
    if (object.inUse != 1) continue;
    if (slot == kShipSlot && !ShipSlotDrawn(object)) continue;
    // Set before every object, so the turrets after the boss, and everything
    // drawn after the field, are at full brightness.
    if (slot == kBossSlot && BossHitFlash == 1 && BossLives > 0) {
      SetDrawBrightness(kHitFlashRed, kHitFlashGreen, kHitFlashBlue);
    } else {
      SetDrawBrightness(kFullBrightness, kFullBrightness, kFullBrightness);
    }
    DrawRotaGraph(object.x + object.centreX + ShakeX, object.y + object.centreY + ShakeY, object.scale,
                  DegreesToRadians(object.angle), SpriteImage(object), 1, object.notMirrored == 1 ? 0 : 1);
  }
}

void DrawPlayerShots() { DrawPoolFlat(PlayerShotPool); }
void DrawHitExplosions() { DrawPoolFlat(HitExplosionPool); }
void DrawMuzzleFlashes() { DrawPoolFlat(MuzzleFlashPool); }

void DrawLockMarkers() {
  for (const SpriteObject& marker : LockMarkerPool) {
    if (marker.inUse != 1) continue;
    DrawRotaGraph(marker.x + marker.centreX, marker.y + marker.centreY, marker.scale,
                  DegreesToRadians(marker.angle), SpriteImage(marker), 1, 0);
  }
}

void InitFieldObjects() {
  ClearPool(FieldPool);
  FieldPool[kShipSlot] = ShipTemplate;
  FieldPool[kShipSlot].inUse = 1;
  SpriteObject& boss = FieldPool[kBossSlot];
  boss = BossTemplate;
  boss.inUse = 1;
  for (int32_t n = 0; n < kTurretCount; ++n) {
    SpriteObject& turret = FieldPool[kFirstTurretSlot + n];
    turret = TurretTemplate;
    turret.x = boss.x + kProvisionalTurretOffsets[n].x;
    turret.y = boss.y + kProvisionalTurretOffsets[n].y;
    turret.preciseX = turret.x;
    turret.preciseY = turret.y;
    turret.angle = kTurretStartAngle;
    turret.speed1 = kTurretSlowestBullet;
    turret.speed2 = kTurretFastestBullet;
    turret.speedMode = 0;
    turret.aux2 = kSwingLowerBound;
    turret.aux3 = kSwingUpperBound;
    turret.rotationMode = kRotationStill;
    turret.rotationSpeed = kTurretStartRotationSpeed;
    turret.wayMode = 0;
    turret.burstMode = 0;
    turret.fireInterval = kTurretStartFireInterval;
    turret.shotsPerCycle = kTurretShotsPerCycle;
    turret.fireRequest = 0;
    turret.inUse = 1;
  }
}

void ClearPlayerShots() { ClearPool(PlayerShotPool); }
void ClearHitExplosions() { ClearPool(HitExplosionPool); }
void ClearMuzzleFlashes() { ClearPool(MuzzleFlashPool); }
void ClearLockMarkers() { ClearPool(LockMarkerPool); }
