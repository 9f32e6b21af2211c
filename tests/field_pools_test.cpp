// The sprite pools: the starting population, the update loop's selector and
// ordering rules, and the draw loop's blink, tint, shake and mirroring.
#include <gtest/gtest.h>

#include "tests/field_fixture.h"

namespace {

class FieldPools : public FieldTest {};

TEST_F(FieldPools, ResetLeavesExactlyShipBossAndTurretsLive) {
  for (int32_t slot = 0; slot < kFieldPoolSize; ++slot) {
    ASSERT_EQ(FieldPool[slot].inUse, slot < kFirstBulletSlot ? 1 : 0) << slot;
  }
  for (int n = 0; n < kTurretCount; ++n) {
    EXPECT_EQ(Turret(n).angle, 180);
    EXPECT_EQ(Turret(n).rotationMode, kRotationStill);
  }
  EXPECT_EQ(Live(PlayerShotPool) + Live(HitExplosionPool) + Live(MuzzleFlashPool) + Live(LockMarkerPool), 0);
}

}  // namespace
