// Bullet patterns and bullets: the shape of a firing and the slots it
// takes, its flashes and counts, the speed cycle, flight and the field's
// bounds, hits on the ship, and vanishing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/field_fixture.h"

namespace {

// Converts the expected degrees to radians so ExpectDirection can compare a bullet's stored
// direction with their cosine and sine.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int32_t kColours[kTurretCount] = {2, 1, 3, 0};  // kick, snare, bass, hi-hat
// A muzzle flash is placed this many pixels left of and above the turret that fired, as
// ColourAndFlashFollowTheFiringTurret checks.
constexpr int32_t kFlashInset = 8;

// Field tests with the turrets placed first, so that a firing has turret positions to copy into
// its bullets; the helpers drive single firings and single bullet steps without running whole
// frames.
class Bullets : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    PlaceTurrets();
  }

  // Sets every field a firing reads from the turret. A false pair clears the flag, so twins from
  // an earlier case do not carry over into the next one.
  void Aim(int n, int32_t angle, int32_t wayMode, int32_t burstMode, bool pair = false) {
    Turret(n).angle = angle;
    Turret(n).wayMode = wayMode;
    Turret(n).burstMode = burstMode;
    TurretPairFlags[n] = pair ? 1 : 0;
  }
  // Turret n lives in pool slot kFirstTurretSlot + n, and the firing call takes the pool slot, not
  // the turret index.
  void Fire(int n) { FireTurretPattern(kFirstTurretSlot + n); }

  // For whole frames: the pilot gone, as after the last death, so that no
  // bullet ends in a hit and an overload.
  void RemoveShip() {
    Ship().inUse = 0;
    Ship().selector = kShipExploding;
  }

  // Every bullet slot free again and nothing counted, between cases.
  void ClearBullets() {
    // Only inUse is cleared, so the rest of each slot stays stale; a firing has to overwrite
    // whatever a slot last held.
    for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) FieldPool[slot].inUse = 0;
    ClearMuzzleFlashes();
    BulletsOnScreen = 0;
    BulletsFired = 0;
  }

  // Scans upward from the first bullet slot, so the slots come back in ascending order, which is
  // the order the shape cases list their directions in.
  static std::vector<int32_t> LiveSlots() {
    std::vector<int32_t> slots;
    for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
      if (FieldPool[slot].inUse == 1) slots.push_back(slot);
    }
    return slots;
  }

  // Compares through cosine and sine, so a direction of 420 checks the same as 60 and -30 the same
  // as 330; the cases list the unwrapped values.
  static void ExpectDirection(const SpriteObject& bullet, int32_t degrees) {
    EXPECT_NEAR(bullet.dirX, std::cos(degrees * kRadiansPerDegree), 1e-12) << degrees;
    EXPECT_NEAR(bullet.dirY, std::sin(degrees * kRadiansPerDegree), 1e-12) << degrees;
  }

  // Each helper runs one step of one bullet outside the frame loop, so a test sees only that
  // slot's effect and not the rest of the field.
  void Move(int32_t slot) { MoveBullet(Music(), slot, 0); }
  void Vanish(int32_t slot) { VanishBullet(Music(), slot, 0); }
};

// In this mode the tests below show bullets counted only on screen, capped, with nothing added to
// BulletsFired and no hits on the ship.
class BulletsInMusicLoop : public Bullets {
 protected:
  GameMode Mode() const override { return music_lp; }
};

// ----------------------------------------------------------- pattern shapes

struct ShapeCase {
  const char* name;
  int32_t angle;
  int32_t wayMode;
  int32_t burstMode;
  bool pair;
  // Worked example: "two ways of two" at 180 puts the ways 180 degrees apart (180 and 360), each
  // fanned to its own direction and +60, giving 180, 240, 360, 420.
  std::vector<int32_t> directions;  // in slot order
};

TEST_F(Bullets, APatternIsWaysTimesFanTimesTwinsInSlotOrder) {
  // A twin's direction is 360 minus its first bullet's, so 150 gives 210, 180 gives 180 on top of
  // itself, and -90 gives 450.
  const ShapeCase cases[] = {
      {"one bullet", 180, 0, 0, false, {180}},
      // The fan of two holds the way's own direction and +60.
      {"two ways of two", 180, 1, 1, false, {180, 240, 360, 420}},
      {"four ways of three", 0, 2, 2, false, {-30, 0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300}},
      {"six ways of five",
       90,
       3,
       3,
       false,
       {60,  75,  90,  105, 120, 120, 135, 150, 165, 180, 180, 195, 210, 225, 240,
        240, 255, 270, 285, 300, 300, 315, 330, 345, 360, 360, 375, 390, 405, 420}},
      {"twin on top at 180", 180, 0, 0, true, {180, 180}},
      {"twin mirrored at 150", 150, 0, 0, true, {150, 210}},
      {"twins follow their first bullet", 180, 1, 2, true,
       {150, 210, 180, 180, 210, 150, 330, 30, 360, 0, 390, -30}},
      {"a negative turret angle", -90, 0, 1, true, {-90, 450, -30, 390}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing before each case puts the first bullet in kFirstBulletSlot and starts the counts
    // from zero, which the slot and count checks below rely on.
    ClearBullets();
    Aim(0, c.angle, c.wayMode, c.burstMode, c.pair);
    Fire(0);
    const int32_t count = static_cast<int32_t>(c.directions.size());
    const std::vector<int32_t> slots = LiveSlots();
    ASSERT_EQ(static_cast<int32_t>(slots.size()), count);
    for (int32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "bullet " << i);
      // With a cleared pool the bullets fill consecutive slots, so bullet i is expected in
      // kFirstBulletSlot + i.
      const SpriteObject& bullet = FieldPool[kFirstBulletSlot + i];
      ASSERT_EQ(bullet.inUse, 1);
      ExpectDirection(bullet, c.directions[i]);
      EXPECT_EQ(bullet.x, Turret(0).x);
      EXPECT_EQ(bullet.y, Turret(0).y);
      EXPECT_EQ(bullet.preciseX, Turret(0).x);
      EXPECT_EQ(bullet.preciseY, Turret(0).y);
      EXPECT_EQ(bullet.speed1, 2.0);
      EXPECT_EQ(bullet.angle, 0) << "the spin starts at 0 whatever the direction";
      EXPECT_EQ(bullet.kind, kKindBullet);
      EXPECT_EQ(bullet.selector, kBulletFlying);
      EXPECT_EQ(bullet.frame, kColours[0]);
    }
    // With twins on, only the first bullet of each pair makes a flash, so a twinned pattern of
    // count bullets makes count / 2 flashes.
    EXPECT_EQ(Live(MuzzleFlashPool), c.pair ? count / 2 : count) << "one flash per first bullet";
    EXPECT_EQ(BulletsFired, count);
    EXPECT_EQ(BulletsOnScreen, count);
  }
}

TEST_F(Bullets, ColourAndFlashFollowTheFiringTurret) {
  for (int n = 0; n < kTurretCount; ++n) {
    SCOPED_TRACE(n);
    ClearBullets();
    // With the aim PlaceTurrets leaves, each turret fires one bullet, so exactly one bullet and
    // one flash are checked per turret.
    Fire(n);
    ASSERT_EQ(LiveBullets(), 1);
    EXPECT_EQ(FieldPool[kFirstBulletSlot].frame, kColours[n]);
    ASSERT_EQ(Live(MuzzleFlashPool), 1);
    EXPECT_EQ(MuzzleFlashPool[0].frame, kColours[n]);
    EXPECT_EQ(MuzzleFlashPool[0].x, Turret(n).x - kFlashInset);
    EXPECT_EQ(MuzzleFlashPool[0].y, Turret(n).y - kFlashInset);
  }
}

TEST_F(Bullets, OnlyTheTurretWhoseFlagIsSetFiresTwins) {
  TurretPairFlags[2] = 1;
  // Only turret 2 has its pair flag set, so it alone fires a bullet and its twin.
  const long expected[kTurretCount] = {1, 1, 2, 1};
  for (int n = 0; n < kTurretCount; ++n) {
    ClearBullets();
    Fire(n);
    EXPECT_EQ(LiveBullets(), expected[n]) << n;
  }
}

TEST_F(Bullets, AFreedSlotIsRebuiltWholeFromTheTemplate) {
  // The slot is filled with values no firing sets and then freed; firing must replace the
  // selector, scale, angle and speed, not just mark the slot live.
  SpriteObject& stale = PlaceBullet(kFirstBulletSlot, 3.5, 7.5, 1.0, 0.0, 9.0);
  stale.selector = kBulletVanishing;
  stale.scale = 0.3;
  stale.angle = 77;
  stale.inUse = 0;
  Fire(0);
  const SpriteObject& bullet = FieldPool[kFirstBulletSlot];
  EXPECT_EQ(bullet.inUse, 1);
  EXPECT_EQ(bullet.selector, kBulletFlying);
  EXPECT_EQ(bullet.scale, 1.0);
  EXPECT_EQ(bullet.angle, 0);
  EXPECT_EQ(bullet.speed1, 2.0);
}

TEST_F(Bullets, StraySettingsStayInsideThePatternTables) {
  // No press gives these; a firing must still read only inside its tables.
  const int32_t strays[] = {-1, 4, 99, INT32_MIN, INT32_MAX};
  for (int32_t stray : strays) {
    SCOPED_TRACE(stray);
    ClearBullets();
    Aim(0, 180, stray, stray, true);
    Turret(0).speedMode = stray;
    // Zero shots per cycle together with a stray speed mode must still give a finite bullet speed.
    Turret(0).shotsPerCycle = 0;
    Fire(0);
    EXPECT_GE(LiveBullets(), 2);
    EXPECT_LE(LiveBullets(), 60);
    EXPECT_TRUE(std::isfinite(FieldPool[kFirstBulletSlot].speed1));
  }
}

// ------------------------------------------------------------ the speed cycle

TEST_F(Bullets, TheSpeedModeSetsEachFiringsSpeedOverTheCycle) {
  // Mode 1 rises by a sixth per firing from 2.0 and starts again at the 13th firing; mode 2 falls
  // from 4.0 by the same step. Worked: mode 1's fourth firing is 2.0 + 3/6 = 2.5.
  struct SpeedCase {
    int32_t mode;
    double speeds[13];  // firings 1 to 13 from a fresh cycle
  };
  const SpeedCase cases[] = {
      {0, {2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0}},
      {1, {2.0, 2.1667, 2.3333, 2.5, 2.6667, 2.8333, 3.0, 3.1667, 3.3333, 3.5, 3.6667, 3.8333, 2.0}},
      {2, {4.0, 3.8333, 3.6667, 3.5, 3.3333, 3.1667, 3.0, 2.8333, 2.6667, 2.5, 2.3333, 2.1667, 4.0}},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed mode " << c.mode);
    ClearBullets();
    SpriteObject& turret = Turret(1);
    turret.speedMode = c.mode;
    turret.shotCount = 0;
    turret.fireInterval = kTurretFireInterval;
    for (int firing = 0; firing < 13; ++firing) {
      // RunTurret is called until the request clears, so each firing takes as many calls as the
      // turret's interval needs and gives exactly one bullet.
      turret.fireRequest = 1;
      while (turret.fireRequest == 1) RunTurret(Music(), kFirstTurretSlot + 1, 0);
      // Nothing moves the bullets here, so firing k sits in slot 6 + k.
      EXPECT_NEAR(FieldPool[kFirstBulletSlot + firing].speed1, c.speeds[firing], 5e-5) << "firing " << firing + 1;
    }
  }
}

// ------------------------------------------------------------ free slots

TEST_F(Bullets, ACrowdedPoolGivesTheLowestFreeSlotsFromSixUp) {
  // Fragmented: most of the low slots taken, in runs and singles, plus a
  // stretch of free ones further up.
  bool taken[kFieldPoolSize] = {};
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
    // Below 2500, slots are taken unless the product test or the modulo-97 test frees them; 2500
    // to 2600 are free; above 2600 all are taken. Each taken slot gets its own x of -1000 - slot,
    // checked after the firing.
    taken[slot] = slot < 2500 ? (slot * 7919) % 11 != 0 && slot % 97 != 5 : slot > 2600;
    if (taken[slot]) PlaceBullet(slot, -1000.0 - slot, 5.0);
  }
  Aim(0, 180, 3, 3, true);  // the largest pattern: 60 bullets
  std::vector<int32_t> expected;
  {
    // A fresh search from 6 for every bullet.
    bool busy[kFieldPoolSize];
    std::copy(std::begin(taken), std::end(taken), busy);
    for (int i = 0; i < 60; ++i) {
      int32_t slot = kFirstBulletSlot;
      while (busy[slot]) ++slot;
      busy[slot] = true;
      expected.push_back(slot);
    }
  }
  Fire(0);
  std::vector<int32_t> fired;
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
    // Slots live now that were not taken before are the firing's bullets, collected in ascending
    // order to match the expected search order.
    if (FieldPool[slot].inUse == 1 && !taken[slot]) fired.push_back(slot);
  }
  ASSERT_EQ(fired, expected);
  // In way, bullet, copy order: the first bullet of way 0's fan, then its twin.
  ExpectDirection(FieldPool[expected[0]], 150);
  ExpectDirection(FieldPool[expected[1]], 210);
  // ...and last, the twin of way 5's last bullet: 360 - (180 + 5 * 60 + 30).
  ExpectDirection(FieldPool[expected[59]], -150);
  // The live bullets in the way were left alone.
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) {
    if (!taken[slot]) continue;
    ASSERT_EQ(FieldPool[slot].preciseX, -1000.0 - slot) << slot;
  }

  // The next firing searches from 6 again: a slot freed below the last
  // firing's bullets is the first one taken.
  const int32_t freed = expected[3];
  FieldPool[freed].inUse = 0;
  Aim(1, 180, 0, 0);
  Fire(1);
  EXPECT_EQ(FieldPool[freed].inUse, 1);
  EXPECT_EQ(FieldPool[freed].frame, kColours[1]);
}

TEST_F(Bullets, AFullPoolMakesNoBulletNoFlashAndNoCount) {
  // Every bullet slot taken; the counts are set to non-zero values so the test can tell that a
  // firing with no free slot leaves them untouched.
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) PlaceBullet(slot, 100.0, 100.0);
  BulletsOnScreen = 17;
  BulletsFired = 5;
  Aim(0, 180, 3, 3, true);
  Fire(0);
  EXPECT_EQ(LiveBullets(), kBulletSlots);
  EXPECT_EQ(Live(MuzzleFlashPool), 0);
  EXPECT_EQ(BulletsOnScreen, 17);
  EXPECT_EQ(BulletsFired, 5);

  // Three slots left: the first bullet and its twin, then the second
  // bullet; its twin finds no slot. Two flashes, three counted.
  const int32_t holes[] = {9, 2000, 4095};
  for (int32_t slot : holes) FieldPool[slot].inUse = 0;
  Fire(0);
  EXPECT_EQ(LiveBullets(), kBulletSlots);
  ExpectDirection(FieldPool[holes[0]], 150);
  ExpectDirection(FieldPool[holes[1]], 210);
  // The second bullet of way 0's fan lies 15 degrees past the first: 150 + 15 = 165.
  ExpectDirection(FieldPool[holes[2]], 165);
  EXPECT_EQ(Live(MuzzleFlashPool), 2);
  // Only the three bullets that found a slot are counted: 17 + 3 and 5 + 3.
  EXPECT_EQ(BulletsOnScreen, 20);
  EXPECT_EQ(BulletsFired, 8);
}

TEST_F(Bullets, FlashesStopAtSixtyFourButBulletsDoNot) {
  // Three turrets each fire the six ways of five without twins, 30 bullets each, so 90 bullets
  // would want 90 flashes, more than the flash pool holds.
  for (int n = 0; n < 3; ++n) {
    Aim(n, 180, 3, 3);
    Fire(n);
  }
  EXPECT_EQ(LiveBullets(), 90);
  EXPECT_EQ(Live(MuzzleFlashPool), kMuzzleFlashPoolSize);
  EXPECT_EQ(BulletsFired, 90);
}

TEST_F(Bullets, NothingIsFiredWhileAnOverloadRuns) {
  OverloadActive = 1;
  Aim(0, 180, 3, 3, true);
  Fire(0);
  EXPECT_EQ(LiveBullets(), 0);
  EXPECT_EQ(Live(MuzzleFlashPool), 0);
  EXPECT_EQ(BulletsFired, 0);
  EXPECT_EQ(BulletsOnScreen, 0);
}

// ----------------------------------------------------------------- counting

TEST_F(Bullets, TheBulletPastSixHundredAndFortyStartsAnOverloadInItsFrame) {
  RemoveShip();
  // At 639 the new bullet makes 640, not past the limit; at 640 it makes 641 and the overload
  // starts in that same frame.
  for (int32_t before : {639, 640}) {
    SCOPED_TRACE(before);
    ResetOverload();
    BulletsFired = before;
    // Only turret 0 is asked to fire, so the frame adds exactly one bullet to the count.
    for (int n = 1; n < kTurretCount; ++n) Turret(n).fireRequest = 0;
    Turret(0).fireRequest = 1;
    Turret(0).coolDown = 0;
    Frame();
    EXPECT_EQ(BulletsFired, before + 1);
    EXPECT_EQ(OverloadActive, before + 1 > 640 ? 1 : 0);
  }
}

TEST_F(BulletsInMusicLoop, CountsOnlyOnScreenCappedAtSixHundredAndForty) {
  Aim(0, 180, 3, 3, true);
  // Eleven firings of 60 bullets give 660 live bullets, while the on-screen count stops at 640.
  for (int firing = 0; firing < 11; ++firing) Fire(0);
  ASSERT_EQ(LiveBullets(), 660);
  EXPECT_EQ(BulletsOnScreen, 640);
  EXPECT_EQ(BulletsFired, 0);
  // Every bullet leaves in one frame: the count runs out before the
  // bullets do, and stays at 0.
  for (int32_t slot : LiveSlots()) FieldPool[slot].preciseX = -100.0;
  Frame();
  EXPECT_EQ(LiveBullets(), 0);
  EXPECT_EQ(BulletsOnScreen, 0);
  EXPECT_EQ(OverloadActive, 0);
}

// ------------------------------------------------------------------- flight

TEST_F(Bullets, AFiredBulletMovesOnceInTheFrameItIsFired) {
  RemoveShip();
  Turret(0).fireRequest = 1;
  Frame();
  ASSERT_EQ(LiveBullets(), 1);
  const SpriteObject& bullet = FieldPool[kFirstBulletSlot];
  // The turret was placed by this frame's boss move before it fired.
  EXPECT_EQ(bullet.preciseX, Turret(0).x - 2.0);
  EXPECT_EQ(bullet.x, Turret(0).x - 2);
  EXPECT_EQ(bullet.y, Turret(0).y);
  EXPECT_EQ(bullet.angle, 4);
}

TEST_F(Bullets, FlightTruncatesTowardZeroAndSpins) {
  // Left at 1.0 a frame from x 0.5: -0.5 is still column 0.
  SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, 0.5, 30.0, -1.0, 0.0, 1.0);
  bullet.angle = 352;
  Move(kFirstBulletSlot);
  EXPECT_EQ(bullet.preciseX, -0.5);
  EXPECT_EQ(bullet.x, 0);
  EXPECT_EQ(bullet.angle, 356);
  Move(kFirstBulletSlot);
  EXPECT_EQ(bullet.x, -1);
  EXPECT_EQ(bullet.angle, 0);
  // Down at 2.5 a frame.
  SpriteObject& falling = PlaceBullet(kFirstBulletSlot + 1, 200.0, 10.0, 0.0, 1.0, 2.5);
  Move(kFirstBulletSlot + 1);
  Move(kFirstBulletSlot + 1);
  EXPECT_EQ(falling.preciseY, 15.0);
  EXPECT_EQ(falling.y, 15);
  EXPECT_EQ(falling.x, 200);
}

TEST_F(Bullets, LeaveTheFieldOnlyPastItsBounds) {
  struct BoundCase {
    double x, y;
    bool stays;
    int32_t xAfter, yAfter;
  };
  // Each expected position is the placed one truncated, so -12.9 becomes -12 and stays, while
  // -13.0 leaves. A bullet stays while x lies in -12 to 480 and y in -12 to 272.
  const BoundCase cases[] = {
      {-12.0, 100.0, true, -12, 100},  {-12.9, 100.0, true, -12, 100}, {-13.0, 100.0, false, -13, 100},
      {480.0, 100.0, true, 480, 100},  {480.9, 100.0, true, 480, 100}, {481.0, 100.0, false, 481, 100},
      {100.0, -12.0, true, 100, -12},  {100.0, -12.9, true, 100, -12}, {100.0, -13.0, false, 100, -13},
      {100.0, 272.0, true, 100, 272},  {100.0, 272.9, true, 100, 272}, {100.0, 273.0, false, 100, 273},
      {-12.0, -12.0, true, -12, -12},  {480.0, 272.0, true, 480, 272},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    ClearBullets();
    BulletsOnScreen = 5;
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, c.x, c.y);
    Move(kFirstBulletSlot);
    EXPECT_EQ(bullet.x, c.xAfter);
    EXPECT_EQ(bullet.y, c.yAfter);
    EXPECT_EQ(bullet.inUse, c.stays ? 1 : 0);
    EXPECT_EQ(BulletsOnScreen, c.stays ? 5 : 4);
    // A bullet that leaves keeps angle 0, while one that stays spins by 4 in the same move.
    EXPECT_EQ(bullet.angle, c.stays ? 4 : 0) << "a bullet that leaves does not spin";
  }
}

TEST_F(Bullets, ALeavingBulletNeverTakesTheCountBelowZero) {
  // The bullet leaves while nothing is counted on screen; the count must be held at 0, not
  // decremented past it.
  PlaceBullet(kFirstBulletSlot, -12.5, 50.0, -1.0, 0.0, 1.0);
  Move(kFirstBulletSlot);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 0);
  EXPECT_EQ(BulletsOnScreen, 0);
}

// ---------------------------------------------------------- hitting the ship

TEST_F(Bullets, AHitNeedsStrictOverlapWithTheFlyingShip) {
  // The ship's box: left 64, top 130, 12 x 8; a bullet's: (x + 4, y + 4), 4 x 4.
  ASSERT_EQ(Ship().x, 48);
  ASSERT_EQ(Ship().y, 122);
  struct HitCase {
    const char* name;
    int32_t x, y;
    bool hit;
  };
  // Worked: at x 56 the bullet's box spans 60 to 64 and only touches the ship's left edge at 64,
  // no hit; at 57 it spans 61 to 65 and overlaps by one, a hit.
  const HitCase cases[] = {
      {"well inside", 62, 128, true},
      {"same left edge", 60, 128, false},
      {"one pixel right of the left edge", 61, 128, true},
      {"one pixel left of the left edge", 59, 128, true},
      {"touching from the left", 56, 128, false},
      {"overlapping the left edge by one", 57, 128, true},
      {"touching from the right", 72, 128, false},
      {"overlapping the right edge by one", 71, 128, true},
      {"same top edge", 62, 126, false},
      {"one pixel below the top edge", 62, 127, true},
      {"one pixel above the top edge", 62, 125, true},
      {"touching from above", 62, 122, false},
      {"touching from below", 62, 134, false},
      {"overlapping the bottom edge by one", 62, 133, true},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShipLives = 3;
    Ship().selector = kShipFlying;
    ResetOverload();
    BulletsFired = 0;
    BulletsOnScreen = 1;
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, c.x, c.y);
    // The hit check gives -1 for a hit and 0 for a miss without changing anything; the move that
    // follows applies the hit.
    EXPECT_EQ(BulletHitsShip(kFirstBulletSlot), c.hit ? -1 : 0);
    Move(kFirstBulletSlot);
    EXPECT_EQ(bullet.inUse, c.hit ? 0 : 1);
    EXPECT_EQ(ShipLives, c.hit ? 2 : 3);
    EXPECT_EQ(BulletsOnScreen, c.hit ? 0 : 1);
  }
}

TEST_F(Bullets, AHitCostsALifeAndTriggersTheOverload) {
  Bombs = 1;
  BulletsOnScreen = 2;
  PlaceBullet(kFirstBulletSlot, 62.0, 128.0);
  // Two bullets on the ship in one update: the first hit turns the ship to exploding, so the
  // second finds no flying ship to hit and stays live.
  PlaceBullet(kFirstBulletSlot + 1, 62.0, 128.0);
  UpdateFieldObjects(Music(), 0);
  EXPECT_EQ(ShipLives, 2);
  EXPECT_EQ(Bombs, 3) << "refilled while lives remain";
  EXPECT_EQ(Ship().selector, kShipExploding);
  // A hit sets the fired count one past the overload threshold, and the next overload step starts
  // the overload from that count.
  EXPECT_EQ(BulletsFired, kOverloadBullets + 1);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 0);
  EXPECT_EQ(FieldPool[kFirstBulletSlot + 1].inUse, 1) << "an exploding ship is not hit again";
  EXPECT_EQ(BulletsOnScreen, 1);
  UpdateOverload(Music());
  EXPECT_EQ(OverloadActive, 1);
}

TEST_F(Bullets, TheLastLifeLostKeepsTheBombsAsTheyWere) {
  // With one life left the hit takes the last one, and the bombs keep the value set here instead
  // of being refilled.
  ShipLives = 1;
  Bombs = 1;
  PlaceBullet(kFirstBulletSlot, 62.0, 128.0);
  Move(kFirstBulletSlot);
  EXPECT_EQ(ShipLives, 0);
  EXPECT_EQ(Bombs, 1);
}

TEST_F(Bullets, NoHitOnABlinkingOrExplodingShipOrWithoutAPilot) {
  struct NoHitCase {
    const char* name;
    int32_t shipSelector;
    GameMode mode;
  };
  const NoHitCase cases[] = {
      {"blinking", kShipBlinking, shooting_pl},
      {"exploding", kShipExploding, shooting_pl},
      {"music_rc", kShipFlying, music_rc},
      {"music_lp", kShipFlying, music_lp},
  };
  for (const NoHitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ship().selector = c.shipSelector;
    // Setting the mode here shows that the music modes, which have no pilot, give no hits even to
    // a flying ship.
    CurrentMode = c.mode;
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, 62.0, 128.0);
    Move(kFirstBulletSlot);
    EXPECT_EQ(bullet.inUse, 1);
    EXPECT_EQ(ShipLives, 3);
    EXPECT_EQ(Ship().selector, c.shipSelector);
  }
}

TEST_F(Bullets, FrozenInputDoesNotStopAHit) {
  InputFrozen = 1;
  PlaceBullet(kFirstBulletSlot, 62.0, 128.0);
  Move(kFirstBulletSlot);
  EXPECT_EQ(ShipLives, 2);
}

// ---------------------------------------------------------------- vanishing

TEST_F(Bullets, OnlyLiveBulletsTurnToVanishing) {
  PlaceBullet(kFirstBulletSlot, 10.0, 10.0);
  // Marking the second bullet free keeps it flying: only live bullets are switched to vanishing.
  PlaceBullet(kFirstBulletSlot + 1, 10.0, 10.0).inUse = 0;
  VanishAllBullets();
  EXPECT_EQ(FieldPool[kFirstBulletSlot].selector, kBulletVanishing);
  EXPECT_EQ(FieldPool[kFirstBulletSlot + 1].selector, kBulletFlying);
  // Vanishing all bullets also sets every turret's selector to 1.
  for (int n = 0; n < kTurretCount; ++n) EXPECT_EQ(Turret(n).selector, 1) << n;
}

TEST_F(Bullets, AVanishingBulletDriftsSlowerTheMoreBulletsThereAre) {
  const struct {
    int32_t onScreen;
    double factor;
  } cases[] = {{0, 1.0}, {1, 0.9953125}, {64, 0.7}, {127, 0.4046875}, {128, 0.4}, {4000, 0.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onScreen);
    BulletsOnScreen = c.onScreen;
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, 100.0, 50.0, 1.0, 0.0, 2.0);
    bullet.selector = kBulletVanishing;
    Vanish(kFirstBulletSlot);
    EXPECT_NEAR(bullet.preciseX, 100.0 + 2.0 * c.factor, 1e-12);
    EXPECT_EQ(bullet.preciseY, 50.0);
  }
}

TEST_F(Bullets, LaterBulletsOfAPassDriftFasterAsEarlierOnesGo) {
  BulletsOnScreen = 100;
  // The first bullet's scale of 0.01 makes it finish in this call, taking the count from 100 to
  // 99, so the second bullet drifts with the factor for 99.
  PlaceBullet(kFirstBulletSlot, 100.0, 50.0, 1.0, 0.0, 2.0).scale = 0.01;
  PlaceBullet(kFirstBulletSlot + 1, 100.0, 80.0, 1.0, 0.0, 2.0);
  Vanish(kFirstBulletSlot);
  Vanish(kFirstBulletSlot + 1);
  EXPECT_NEAR(FieldPool[kFirstBulletSlot].preciseX, 100.0 + 2.0 * (1.0 - 100 * 0.0046875), 1e-12);
  EXPECT_NEAR(FieldPool[kFirstBulletSlot + 1].preciseX, 100.0 + 2.0 * (1.0 - 99 * 0.0046875), 1e-12);
}

TEST_F(Bullets, AVanishingBulletSpinsShrinksAndGoesInItsFiftiethCall) {
  SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, 100.0, 50.0);
  bullet.selector = kBulletVanishing;
  BulletsOnScreen = 3;
  for (int call = 1; call <= 49; ++call) {
    Vanish(kFirstBulletSlot);
    ASSERT_EQ(bullet.inUse, 1) << "call " << call;
    // Each call shrinks the scale by 0.02 and adds 20 to the angle modulo 360; the 49 calls before
    // the last leave the count alone.
    ASSERT_NEAR(bullet.scale, 1.0 - 0.02 * call, 1e-9) << "call " << call;
    ASSERT_EQ(bullet.angle, 20 * call % 360) << "call " << call;
  }
  EXPECT_EQ(BulletsOnScreen, 3);
  Vanish(kFirstBulletSlot);
  EXPECT_EQ(bullet.inUse, 0);
  EXPECT_LT(bullet.scale, 0.0);
  EXPECT_EQ(BulletsOnScreen, 2);
}

TEST_F(Bullets, AVanishingBulletLeavingTheFieldStillSpinsAndShrinks) {
  SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, -12.5, 50.0, -1.0, 0.0, 1.0);
  bullet.selector = kBulletVanishing;
  // Leaving the field does not skip this call's spin and shrink: scale 0.5 becomes 0.48 and the
  // angle becomes 20.
  bullet.scale = 0.5;
  BulletsOnScreen = 4;
  Vanish(kFirstBulletSlot);
  EXPECT_EQ(bullet.inUse, 0);
  EXPECT_EQ(bullet.angle, 20);
  EXPECT_NEAR(bullet.scale, 0.48, 1e-12);
  EXPECT_EQ(BulletsOnScreen, 3);
}

TEST_F(Bullets, LeavingAndShrinkingAwayInOneCallCountsTwoOff) {
  for (int32_t before : {5, 1}) {
    SCOPED_TRACE(before);
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, -12.5, 50.0, -1.0, 0.0, 1.0);
    bullet.selector = kBulletVanishing;
    bullet.scale = 0.01;
    BulletsOnScreen = before;
    Vanish(kFirstBulletSlot);
    EXPECT_EQ(bullet.inUse, 0);
    // Leaving and shrinking away in the same call each take one off the count, so 5 becomes 3,
    // while 1 is held at 0.
    EXPECT_EQ(BulletsOnScreen, before > 2 ? before - 2 : 0);
  }
}

TEST_F(Bullets, AVanishingBulletNeverHitsTheShip) {
  // A vanishing bullet sits in the middle of the ship's box through a whole field update and still
  // does not hit the ship.
  PlaceBullet(kFirstBulletSlot, 62.0, 128.0).selector = kBulletVanishing;
  UpdateFieldObjects(Music(), 0);
  EXPECT_EQ(ShipLives, 3);
  EXPECT_EQ(Ship().selector, kShipFlying);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 1);
}

}  // namespace
