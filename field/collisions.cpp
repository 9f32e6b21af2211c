// The three contact tests of the field. They read integer positions and hit
// boxes and change nothing; what a contact costs is the caller's business.
#include <cstdint>

#include "field/field.h"

namespace {

// Strict on both sides: boxes that start at the same coordinate, or only
// touch, do not overlap on that axis. In 64 bits, so no box can overflow.
bool AxisOverlaps(int64_t a, int64_t aSize, int64_t b, int64_t bSize) {
  return (a < b && b < a + aSize) || (b < a && a < b + bSize);
}

bool Overlaps(const SpriteObject& a, const HitBox& aBox, const SpriteObject& b, const HitBox& bBox) {
  return BoxesOverlap(a.x + aBox.offsetX, a.y + aBox.offsetY, aBox.width, aBox.height,
                      b.x + bBox.offsetX, b.y + bBox.offsetY, bBox.width, bBox.height);
}

// The first of the boss's three boxes that the object's first box meets,
// or -1. The boss's behaviour is not looked at.
int32_t FirstBossBoxMet(const SpriteObject& object) {
  const SpriteObject& boss = FieldPool[kBossSlot];
  for (int32_t box = 0; box < 3; ++box) {
    if (Overlaps(object, object.hitBoxes[0], boss, boss.hitBoxes[box])) return box;
  }
  return -1;
}

}  // namespace

bool BoxesOverlap(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight, int32_t bLeft,
                  int32_t bTop, int32_t bWidth, int32_t bHeight) {
  return AxisOverlaps(aLeft, aWidth, bLeft, bWidth) && AxisOverlaps(aTop, aHeight, bTop, bHeight);
}

int32_t BulletHitsShip(int32_t slot) {
  const SpriteObject& ship = FieldPool[kShipSlot];
  if (ship.selector != kShipFlying) return 0;
  const SpriteObject& bullet = FieldPool[slot];
  return Overlaps(bullet, bullet.hitBoxes[0], ship, ship.hitBoxes[0]) ? -1 : 0;
}

int32_t ShotHitsBoss(int32_t slot, int32_t* box) {
  *box = FirstBossBoxMet(PlayerShotPool[slot]);
  return *box >= 0 ? -1 : 0;
}

int32_t ObjectHitsBoss(int32_t slot) { return FirstBossBoxMet(FieldPool[slot]) >= 0 ? -1 : 0; }
