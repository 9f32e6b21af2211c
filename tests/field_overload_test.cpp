// The bullet overload: the count that starts it, its 73 silent frames, the
// four triggers that restart it and mute the drums again, the endless music
// mode that never counts, and the on-screen count that never goes below 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/field_fixture.h"

namespace {

constexpr PadState kBomb = kPadB;

class Overload : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    SilenceDrums();
  }

  // Turret n fires in the next field pass unless an overload stops it.
  void ReadyToFire(int n) {
    Turret(n).fireRequest = 1;
    Turret(n).coolDown = 0;
  }

  enum class Trigger { kBomb, kShipTouchesBoss, kBulletHitsShip, kBossFalls };
  // Sets up the trigger, which fires in the next frame.
  void Arm(Trigger trigger) {
    switch (trigger) {
      case Trigger::kBomb:
        Pilot(kBomb);
        break;
      case Trigger::kShipTouchesBoss:
        Ship().preciseX = 360.0;
        Ship().preciseY = Boss().y + 20.0;
        Ship().x = 360;
        Ship().y = TruncateToInt(Ship().preciseY);
        break;
      case Trigger::kBulletHitsShip:
        BulletOnShip();
        break;
      case Trigger::kBossFalls:
        Boss().hitPoints = 1;
        ShotAtBoss();
        break;
    }
  }

  enum class Exit { kOffField, kShrunk, kOffFieldAndShrunk, kHitsShip };
  // One bullet placed by hand (never counted) that a bullet behaviour frees
  // in the next frame.
  void PlaceLeaving(Exit exit) {
    switch (exit) {
      case Exit::kOffField:
        PlaceBullet(200, -11.5, 100.0, -1.0, 0.0, 2.0);
        break;
      case Exit::kShrunk:
        PlaceBullet(200, 200.0, 100.0).scale = 0.01;
        FieldPool[200].selector = kBulletVanishing;
        break;
      case Exit::kOffFieldAndShrunk:
        PlaceBullet(200, -11.5, 100.0, -1.0, 0.0, 5.0).scale = 0.01;
        FieldPool[200].selector = kBulletVanishing;
        break;
      case Exit::kHitsShip:
        BulletOnShip();
        break;
    }
  }
};

TEST_F(Overload, MoreThanSixHundredFortyFiredStartsItInTheFrameOfTheFiring) {
  struct Case {
    int32_t firedBefore;
    int32_t wayMode, burstMode;  // 1 bullet, or 6 ways of 5
    int32_t firedAfter;
    bool starts;
  };
  const Case cases[] = {
      {639, 0, 0, 640, false},
      {640, 0, 0, 641, true},
      {611, 3, 3, 641, true},
      {610, 3, 3, 640, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firedBefore);
    NewMatch();
    Music().drumMuteSteps = 0;
    BulletsFired = c.firedBefore;
    Turret(0).wayMode = c.wayMode;
    Turret(0).burstMode = c.burstMode;
    ReadyToFire(0);
    Frame();
    EXPECT_EQ(BulletsFired, c.firedAfter);
    EXPECT_EQ(OverloadActive, c.starts ? 1 : 0);
    EXPECT_EQ(OverloadTicks, 0);
    EXPECT_EQ(Music().drumMuteSteps, c.starts ? 8 : 0);
  }
}

TEST_F(Overload, NoBulletPlacedForSeventyThreeFrames) {
  BulletsFired = 641;
  Frame();  // frame N starts it
  ASSERT_EQ(OverloadActive, 1);
  for (int k = 1; k <= 74; ++k) {
    SCOPED_TRACE(k);
    ReadyToFire(1);
    const long live = LiveBullets();
    Frame();
    EXPECT_EQ(LiveBullets() - live, k <= 73 ? 0 : 1);
    if (k < 73) {
      // The gauge stays full until the end.
      EXPECT_EQ(OverloadActive, 1);
      EXPECT_EQ(OverloadTicks, k);
      EXPECT_EQ(BulletsFired, 641);
    } else {
      EXPECT_EQ(OverloadActive, 0);
      EXPECT_EQ(OverloadTicks, 0);
      EXPECT_EQ(BulletsFired, k == 73 ? 0 : 1);  // counting again from 0
    }
  }
}

// Every trigger starts a fresh overload of 73 frames over a running one and
// mutes the drums again. A trigger from the ship, which runs before the
// turrets, lets a pending turret fire in that frame; one from a bullet or a
// shot, which run after them, does not.
TEST_F(Overload, EveryTriggerRestartsARunningOverload) {
  struct Case {
    const char* name;
    Trigger trigger;
    int32_t firedInTheFrame;
  };
  const Case cases[] = {
      {"bomb", Trigger::kBomb, 1},
      {"ship touches the boss", Trigger::kShipTouchesBoss, 1},
      {"bullet hits the ship", Trigger::kBulletHitsShip, 0},
      {"boss falls", Trigger::kBossFalls, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMatch();
    BulletsFired = 641;
    Frames(31);
    ASSERT_EQ(OverloadTicks, 30);
    Music().drumMuteSteps = 0;  // the first mute played out

    ReadyToFire(0);
    Arm(c.trigger);
    Frame();
    Pilot(0);
    EXPECT_EQ(BulletsFired, 641 + c.firedInTheFrame);
    EXPECT_EQ(OverloadActive, 1);
    EXPECT_EQ(OverloadTicks, 0);
    EXPECT_EQ(Music().drumMuteSteps, 8);
    int frames = 0;
    while (OverloadActive == 1 && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, 73);
  }
}

TEST_F(Overload, ResetClearsTheOverloadAndBothCounts) {
  BulletsFired = 641;
  BulletsOnScreen = 300;
  Frames(5);
  ASSERT_EQ(OverloadActive, 1);
  ResetGameState(false);
  EXPECT_EQ(OverloadActive, 0);
  EXPECT_EQ(OverloadTicks, 0);
  EXPECT_EQ(BulletsFired, 0);
  EXPECT_EQ(BulletsOnScreen, 0);
}

// Bullets freed by every way a bullet behaviour frees one; those placed by
// hand were never counted, so the count has nothing to give.
TEST_F(Overload, BulletsOnScreenNeverGoesBelowZero) {
  struct Case {
    const char* name;
    Exit exit;
    int32_t before, after;
  };
  // Leaving the field and shrinking away in one call counts two off.
  const Case cases[] = {
      {"off the field", Exit::kOffField, 0, 0},       {"off the field", Exit::kOffField, 3, 2},
      {"shrunk away", Exit::kShrunk, 0, 0},           {"shrunk away", Exit::kShrunk, 3, 2},
      {"both at once", Exit::kOffFieldAndShrunk, 0, 0}, {"both at once", Exit::kOffFieldAndShrunk, 1, 0},
      {"both at once", Exit::kOffFieldAndShrunk, 3, 1}, {"hit the ship", Exit::kHitsShip, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.before));
    NewMatch();
    PlaceLeaving(c.exit);
    BulletsOnScreen = c.before;
    Frame();
    EXPECT_EQ(LiveBullets(), 0);
    EXPECT_EQ(BulletsOnScreen, c.after);
  }
}

class OverloadInMusicLp : public Overload {
 protected:
  GameMode Mode() const override { return music_lp; }
  void SetUp() override {
    Overload::SetUp();
    Ship().inUse = 0;  // as the match start does in this mode
  }
};

TEST_F(OverloadInMusicLp, NeverCountsNeverStarts) {
  for (int n = 0; n < kTurretCount; ++n) {
    Turret(n).wayMode = 3;
    Turret(n).burstMode = 3;
    TurretPairFlags[n] = 1;  // 60 bullets a firing
  }
  for (int frame = 0; frame < 30; ++frame) {
    for (int n = 0; n < kTurretCount; ++n) ReadyToFire(n);
    Frame();
    ASSERT_EQ(BulletsFired, 0);
    ASSERT_LE(BulletsOnScreen, 640);
    ASSERT_EQ(OverloadActive, 0);
  }
  EXPECT_GT(LiveBullets(), 640);
  EXPECT_EQ(BulletsOnScreen, 640);  // held there while bullets pile up
  EXPECT_EQ(Music().drumMuteSteps, 0);
}

}  // namespace
