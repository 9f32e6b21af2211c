// Hit explosions, muzzle flashes and lock markers: their timings through
// the real frame, full pools and the lowest free slot, the marker's restart
// and its following the turret.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/field_fixture.h"
#include "tests/field_images.h"

namespace {

class FieldEffects : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    SilenceDrums();
  }
};

TEST_F(FieldEffects, HitExplosionShowsFourImagesOverFifteenFrames) {
  ShotAtBoss();
  const int32_t shotX = PlayerShotPool[0].x, shotY = PlayerShotPool[0].y;
  std::vector<int32_t> frames;
  for (int i = 0; i < 20; ++i) {
    Frame();
    if (i == 0) {
      // At the shot's corner as it hit.
      EXPECT_EQ(HitExplosionPool[0].x, shotX + 10);
      EXPECT_EQ(HitExplosionPool[0].y, shotY);
    }
    if (HitExplosionPool[0].inUse == 1) frames.push_back(HitExplosionPool[0].frame);
  }
  // Made in the shots' pass and first counted in the same frame: the first
  // image a frame short.
  std::vector<int32_t> expected;
  for (int32_t image = 0; image < 4; ++image) expected.insert(expected.end(), image == 0 ? 3 : 4, image);
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(HitExplosionPool[0].frame, 0);
  EXPECT_EQ(Live(HitExplosionPool), 0);
}

TEST_F(FieldEffects, MuzzleFlashKeepsItsTurretsColourForFourFrames) {
  // Kick, snare, bass and hi-hat fire colours 2, 1, 3 and 0.
  const int32_t colours[kTurretCount] = {2, 1, 3, 0};
  for (int n = 0; n < kTurretCount; ++n) Turret(n).fireRequest = 1;
  int drawn = 0;
  for (int i = 0; i < 8; ++i) {
    Frame();
    if (Live(MuzzleFlashPool) == 0) continue;
    ++drawn;
    ASSERT_EQ(Live(MuzzleFlashPool), kTurretCount);
    for (int n = 0; n < kTurretCount; ++n) {
      SCOPED_TRACE(n);
      const SpriteObject& flash = MuzzleFlashPool[n];
      EXPECT_EQ(flash.frame, colours[n]);
      // Centred on the turret, which has not moved since it fired.
      if (drawn == 1) {
        EXPECT_EQ(flash.x, Turret(n).x - 8);
        EXPECT_EQ(flash.y, Turret(n).y - 8);
      }
    }
  }
  EXPECT_EQ(drawn, 4);
}

// Both effect pools take the lowest free slot and make nothing when full.
struct SpawnCase {
  const char* name;
  SpriteObject* pool;
  int32_t slots;
  void (*spawn)(int32_t x, int32_t y);
  int32_t inset;  // the spawned corner is (x, y) less this
};
const SpawnCase kSpawns[] = {
    {"explosions", HitExplosionPool, kHitExplosionPoolSize, SpawnHitExplosion, 0},
    {"flashes", MuzzleFlashPool, kMuzzleFlashPoolSize, [](int32_t x, int32_t y) { SpawnMuzzleFlash(1, x, y); }, 8},
};

TEST_F(FieldEffects, FullPoolsMakeNothingAndFreedSlotsAreReusedLowestFirst) {
  for (const SpawnCase& c : kSpawns) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < c.slots; ++i) c.spawn(i, 100);
    for (int32_t i = 0; i < c.slots; ++i) ASSERT_EQ(c.pool[i].x, i - c.inset) << i;

    std::vector<unsigned char> before(sizeof(SpriteObject) * c.slots);
    std::memcpy(before.data(), c.pool, before.size());
    c.spawn(500, 500);
    EXPECT_EQ(std::memcmp(before.data(), c.pool, before.size()), 0);

    c.pool[40].inUse = 0;
    c.pool[5].inUse = 0;
    c.pool[5].ticks = 3;  // left over: the copy of the template replaces it
    c.spawn(200, 210);
    EXPECT_EQ(c.pool[5].inUse, 1);
    EXPECT_EQ(c.pool[5].x, 200 - c.inset);
    EXPECT_EQ(c.pool[5].y, 210 - c.inset);
    EXPECT_EQ(c.pool[5].ticks, 0);
    EXPECT_EQ(c.pool[40].inUse, 0);
    c.spawn(300, 310);
    EXPECT_EQ(c.pool[40].x, 300 - c.inset);
  }
}

TEST_F(FieldEffects, FullExplosionPoolLeavesTheHitItself) {
  for (int32_t i = 0; i < kHitExplosionPoolSize; ++i) SpawnHitExplosion(0, 0);
  for (SpriteObject& explosion : HitExplosionPool) explosion.ticks = -1000;  // none ends in this test
  ShotAtBoss();
  Frame();
  EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints - 1);
  EXPECT_EQ(BossHitFlash, 1);
  for (const SpriteObject& explosion : HitExplosionPool) EXPECT_EQ(explosion.x, 0);
}

class LockMarkers : public FieldEffects {};

TEST_F(LockMarkers, ShrinksHoldsAndGoesOverThirtyTwoFramesFollowingItsTurret) {
  const int n = 2;
  // Placed by the console after the update loops: drawn first at scale 5
  // and angle 0 where it was placed.
  SpawnLockMarker(n, Turret(n).x, Turret(n).y);
  const SpriteObject& marker = LockMarkerPool[n];
  EXPECT_EQ(marker.x, Turret(n).x - 4);
  EXPECT_EQ(marker.y, Turret(n).y - 4);
  EXPECT_EQ(marker.scale, 5.0);
  EXPECT_EQ(marker.angle, 0);
  EXPECT_EQ(marker.centreX, 8);
  int drawn = 1;
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE(i);
    Frame();
    if (marker.inUse != 1) break;
    ++drawn;
    // The boss moves up and carries the turret; the marker keeps to it.
    EXPECT_EQ(marker.x, Turret(n).x - 4);
    EXPECT_EQ(marker.y, Turret(n).y - 4);
    if (i <= 20) {
      EXPECT_EQ(marker.selector, kSelectorSecond);
      EXPECT_EQ(marker.angle, 9 * i);
      EXPECT_NEAR(marker.scale, 5.0 - 0.2 * i, 1e-9);
    } else {
      // The 21st call only switches; the angle and scale stay.
      EXPECT_EQ(marker.selector, kSelectorThird);
      EXPECT_EQ(marker.angle, 180);
      EXPECT_NEAR(marker.scale, 1.0, 1e-9);
      EXPECT_EQ(marker.ticks, i - 21);
    }
  }
  EXPECT_EQ(drawn, 32);
  EXPECT_EQ(marker.inUse, 0);
  EXPECT_LT(LockMarkerPool[n].scale, 1.0);  // twenty steps of 0.2 in doubles land a hair below
}

TEST_F(LockMarkers, PlacedByTheConsoleAfterTheLoopsOfItsFrame) {
  Dj(kPadB);  // the DJ applies row 0: turret 0
  Frame();
  const SpriteObject& marker = LockMarkerPool[0];
  ASSERT_EQ(marker.inUse, 1);
  EXPECT_EQ(marker.scale, 5.0);  // not yet shrunk in its own frame
  EXPECT_EQ(marker.angle, 0);
  EXPECT_EQ(marker.x, Turret(0).x - 4);
  Dj(0);
  Frame();
  EXPECT_EQ(marker.angle, 9);
}

TEST_F(LockMarkers, PlacingAgainRestartsOnlyThatTurretsMarker) {
  for (int n = 0; n < kTurretCount; ++n) SpawnLockMarker(n, Turret(n).x, Turret(n).y);
  Frames(25);
  ASSERT_EQ(LockMarkerPool[2].selector, kSelectorThird);
  SpriteObject others[kTurretCount];
  std::memcpy(others, LockMarkerPool, sizeof others);

  SpawnLockMarker(2, Turret(2).x, Turret(2).y);
  EXPECT_EQ(LockMarkerPool[2].selector, kSelectorSecond);
  EXPECT_EQ(LockMarkerPool[2].scale, 5.0);
  EXPECT_EQ(LockMarkerPool[2].angle, 0);
  EXPECT_EQ(LockMarkerPool[2].ticks, 0);
  for (int n : {0, 1, 3}) EXPECT_EQ(std::memcmp(&others[n], &LockMarkerPool[n], sizeof others[n]), 0) << n;

  Frames(7);  // the others end with their 32nd frame, the restarted one goes on
  EXPECT_EQ(Live(LockMarkerPool), 1);
  EXPECT_EQ(LockMarkerPool[2].inUse, 1);
}

TEST_F(LockMarkers, TurretsOutOfRangeHaveNoMarker) {
  SpriteObject before[kTurretCount];
  std::memcpy(before, LockMarkerPool, sizeof before);
  for (int32_t n : {-1, kTurretCount, 1000, INT32_MIN}) SpawnLockMarker(n, 100, 100);
  EXPECT_EQ(std::memcmp(before, LockMarkerPool, sizeof before), 0);
}

TEST_F(LockMarkers, DrawnUnshakenWhileTheTurretShakes) {
  FieldImages images;
  images.Put(LockImage, 0, images.Solid(16, 16, 0x00FF00));
  images.Put(CoreImage, 0, images.Solid(4, 4, 0xFF0000));
  SpawnLockMarker(0, Turret(0).x, Turret(0).y);
  LockMarkerPool[0].scale = 1.0;
  ShakeX = -5;
  ShakeY = 8;
  ClearDrawTarget();
  DrawBattleField();
  const FieldImages::Bounds marker = FieldImages::BoundsOf(0x00FF00);
  EXPECT_EQ(marker.left, Turret(0).x - 4);
  EXPECT_EQ(marker.top, Turret(0).y - 4);
  EXPECT_EQ(FieldImages::At(Turret(0).x + 8 - 5, Turret(0).y + 8 + 8), 0xFF0000u);
}

}  // namespace
