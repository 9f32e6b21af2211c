// Test infrastructure shared by the field benchmark and the window timing
// tool: the battle field kept at its fullest, every bullet slot live.
//
// Bullets that left the field are replaced between frames. Replacements
// start right of the ship's starting place and fly at -88..88 degrees, so
// they never turn back toward it: a hit would end the ship's flight and
// stop the turrets for 73 frames. Spins are multiples of 4 degrees, as a
// flying bullet's always are; speeds are the turrets' 2.0 to 4.0.
#pragma once

#include <cstdint>

#include "field/field.h"
#include "platform/kit.h"

namespace fullfield {

class Filler {
 public:
  // Every free bullet slot gets a flying bullet and BulletsOnScreen counts
  // them all. Returns how many were placed.
  int Refill() {
    int placed = 0;
    for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
      SpriteObject& bullet = FieldPool[slot];
      if (bullet.inUse == 1) continue;
      bullet = BulletTemplate;
      bullet.preciseX = kSafeLeft + Next(kScreenWidth - kSafeLeft);
      bullet.preciseY = static_cast<double>(Next(kScreenHeight + kBulletSize)) - kBulletSize;
      bullet.x = TruncateToInt(bullet.preciseX);
      bullet.y = TruncateToInt(bullet.preciseY);
      bullet.frame = static_cast<int32_t>(Next(4));
      bullet.angle = static_cast<int32_t>(Next(90)) * 4;
      SetBulletDirection(static_cast<int32_t>(Next(2 * kSpreadDegrees + 1)) - kSpreadDegrees, slot);
      bullet.speed1 = 2.0 + Next(13) / 6.0;
      bullet.inUse = 1;
      ++placed;
    }
    BulletsOnScreen = kBulletSlots;
    return placed;
  }

  // The four turrets' largest pattern: six ways of five bullets, with
  // mirrored twins, spinning.
  static void SetLargestPatterns() {
    for (int32_t n = 0; n < kTurretCount; ++n) {
      SpriteObject& turret = FieldPool[kFirstTurretSlot + n];
      turret.wayMode = kLargestMode;
      turret.burstMode = kLargestMode;
      turret.rotationMode = kRotationSpinForward;
      TurretPairFlags[n] = 1;
    }
  }

 private:
  static constexpr int kSafeLeft = 100;
  static constexpr int kSpreadDegrees = 88;
  static constexpr int kBulletSize = 12;
  static constexpr int32_t kLargestMode = 3;

  uint32_t Next(uint32_t below) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) % below;
  }

  uint32_t seed_ = 2024;
};

}  // namespace fullfield
