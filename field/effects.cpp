// Short-lived effects that take no part in collisions: hit explosions where
// a shot strikes the boss, muzzle flashes at a firing turret, and the lock
// marker that closes in on the turret the DJ has just set up.
#include "field/field.h"

namespace {

constexpr int32_t kExplosionFrameTicks = 3;  // the first image shows a frame less
constexpr int32_t kLastExplosionFrame = 3;
constexpr int32_t kFlashTicks = 4;

// A flash is 32x32 centred on the 16x16 turret; a marker 16x16 around it.
constexpr int32_t kFlashInset = 8;
constexpr int32_t kMarkerInset = 4;

constexpr int32_t kMarkerShrinkCalls = 20;
constexpr int32_t kMarkerHoldCalls = 10;
constexpr int32_t kMarkerTurn = 9;  // degrees per shrinking call
constexpr double kMarkerShrink = 0.2;

template <int32_t kSlots>
SpriteObject* LowestFreeSlot(SpriteObject (&pool)[kSlots]) {
  for (SpriteObject& object : pool) {
    if (object.inUse == 0) return &object;
  }
  return nullptr;
}

void FollowTurret(SpriteObject& marker, int32_t n) {
  const SpriteObject& turret = FieldPool[kFirstTurretSlot + n];
  marker.x = turret.x - kMarkerInset;
  marker.y = turret.y - kMarkerInset;
}

constexpr SpriteTemplate MakeEffectTemplate(int32_t size, const int* images, SpriteBehaviour first,
                                            SpriteBehaviour second, SpriteBehaviour third) {
  SpriteObject o = FieldTemplateBase();
  o.width = size;
  o.height = size;
  o.centreX = size / 2;
  o.centreY = size / 2;
  o.kind = kKindShipOrEffect;
  o.images = images;
  o.behaviours[0] = first;
  o.behaviours[1] = second;
  o.behaviours[2] = third;
  return o;
}

constexpr SpriteTemplate MakeLockMarkerTemplate() {
  SpriteObject o = MakeEffectTemplate(16, LockImage, ShrinkLockMarker, ShrinkLockMarker, HoldLockMarker);
  o.scale = 5.0;
  return o;
}

}  // namespace

const SpriteTemplate HitExplosionTemplate = MakeEffectTemplate(
    32, ExplosionImages, AnimateHitExplosion, AnimateHitExplosion, AnimateHitExplosion);
const SpriteTemplate MuzzleFlashTemplate =
    MakeEffectTemplate(32, FlashImages, AnimateMuzzleFlash, AnimateMuzzleFlash, AnimateMuzzleFlash);
const SpriteTemplate LockMarkerTemplate = MakeLockMarkerTemplate();

void SpawnHitExplosion(int32_t x, int32_t y) {
  SpriteObject* explosion = LowestFreeSlot(HitExplosionPool);
  if (!explosion) return;
  *explosion = HitExplosionTemplate;
  explosion->x = x;
  explosion->y = y;
  explosion->inUse = 1;
}

void SpawnMuzzleFlash(int32_t colour, int32_t x, int32_t y) {
  SpriteObject* flash = LowestFreeSlot(MuzzleFlashPool);
  if (!flash) return;
  *flash = MuzzleFlashTemplate;
  flash->frame = colour;
  flash->x = x - kFlashInset;
  flash->y = y - kFlashInset;
  flash->inUse = 1;
}

void SpawnLockMarker(int32_t n, int32_t x, int32_t y) {
  if (n < 0 || n >= kLockMarkerPoolSize) return;
  SpriteObject& marker = LockMarkerPool[n];
  marker = LockMarkerTemplate;
  marker.x = x - kMarkerInset;
  marker.y = y - kMarkerInset;
  marker.inUse = 1;
}

void AnimateHitExplosion(ScMusic&, int32_t slot, PadState) {
  SpriteObject& explosion = HitExplosionPool[slot];
  if (++explosion.ticks <= kExplosionFrameTicks) return;
  explosion.ticks = 0;
  if (++explosion.frame > kLastExplosionFrame) {
    explosion.frame = 0;
    explosion.inUse = 0;
  }
}

// The colour image never changes.
void AnimateMuzzleFlash(ScMusic&, int32_t slot, PadState) {
  SpriteObject& flash = MuzzleFlashPool[slot];
  if (++flash.ticks <= kFlashTicks) return;
  flash.ticks = 0;
  flash.frame = 0;
  flash.inUse = 0;
}

// Turns from 0 to 180 degrees and shrinks from 5.0 to 1.0 over its 20
// shrinking calls; the call after them only switches to holding.
void ShrinkLockMarker(ScMusic&, int32_t slot, PadState) {
  SpriteObject& marker = LockMarkerPool[slot];
  FollowTurret(marker, slot);
  if (++marker.ticks > kMarkerShrinkCalls) {
    marker.ticks = 0;
    marker.selector = kSelectorThird;
    return;
  }
  marker.angle += kMarkerTurn;
  marker.scale -= kMarkerShrink;
}

void HoldLockMarker(ScMusic&, int32_t slot, PadState) {
  SpriteObject& marker = LockMarkerPool[slot];
  FollowTurret(marker, slot);
  if (++marker.ticks > kMarkerHoldCalls) {
    marker.ticks = 0;
    marker.inUse = 0;
  }
}
