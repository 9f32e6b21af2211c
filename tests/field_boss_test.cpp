// The boss: its drift carrying the turrets, the hit flash, the fall and the
// field's shake, the recovery, and the death blast, frame by frame through
// the real field update.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/field_fixture.h"

namespace {

constexpr PadState kBomb = kPadB;

class BossRules : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    SilenceDrums();
  }

  // The next frame's shot takes the boss's last hit point: it falls in that
  // frame, and the overload its fall triggers starts at the frame's end.
  void FellThisFrame() {
    Boss().hitPoints = 1;
    ShotAtBoss();
    Frame();
    ASSERT_EQ(Boss().selector, kBossShaking);
    ASSERT_EQ(OverloadActive, 1);
  }
};

TEST_F(BossRules, DriftsBetweenFortyEightAndOneHundredTwentyEightCarryingTheTurrets) {
  const int32_t offsets[kTurretCount][2] = {{28, 4}, {0, 24}, {0, 56}, {28, 76}};
  // Frames to each turn: the first climb from 72, then descents to 128 and
  // climbs back to 48, longer one way than the other by truncation.
  const int expectedTurns[] = {128, 445, 439, 445, 439};
  std::vector<int> turns;
  int32_t lastDir = Boss().verticalDir;
  int since = 0;
  for (int frame = 1; frame <= 2000 && turns.size() < 5; ++frame) {
    Frame();
    ++since;
    ASSERT_GE(Boss().y, 48);
    ASSERT_LE(Boss().y, 128);
    ASSERT_EQ(Boss().x, 320);
    for (int n = 0; n < kTurretCount; ++n) {
      ASSERT_EQ(Turret(n).x, Boss().x + offsets[n][0]) << frame;
      ASSERT_EQ(Turret(n).y, Boss().y + offsets[n][1]) << frame;
    }
    if (Boss().verticalDir != lastDir) {
      // The turn lands exactly on the edge.
      EXPECT_EQ(Boss().y, lastDir == 0 ? 48 : 128) << frame;
      EXPECT_EQ(Boss().preciseY, Boss().y) << frame;
      turns.push_back(since);
      since = 0;
      lastDir = Boss().verticalDir;
    }
  }
  EXPECT_EQ(turns, std::vector<int>(std::begin(expectedTurns), std::end(expectedTurns)));
}

// A hit tints the boss for its own frame and the 8 after; every hit starts
// the count again, also one in the frame the tint would have ended.
TEST_F(BossRules, HitFlashLastsNineFramesFromTheLatestHit) {
  struct Case {
    const char* name;
    std::vector<int> hits;
    int lastTinted;
  };
  const Case cases[] = {
      {"one hit", {1}, 9},
      {"again mid-flash", {1, 5}, 13},
      {"again as it would end", {1, 10}, 18},
      {"again just after", {1, 11}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMatch();
    size_t next = 0;
    for (int frame = 1; frame <= 30; ++frame) {
      const bool hit = next < c.hits.size() && c.hits[next] == frame;
      if (hit) {
        ++next;
        ShotAtBoss();
      }
      Frame();
      const bool gap = c.hits.size() > 1 && frame > 9 && frame < c.hits[1];
      EXPECT_EQ(BossHitFlash, frame <= c.lastTinted && !gap ? 1 : 0) << frame;
      if (hit) {
        EXPECT_EQ(BossHitFlashTicks, 0) << frame;
      }
    }
    EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints - static_cast<int32_t>(c.hits.size()));
  }
}

TEST_F(BossRules, ShakesSeventyThreeFramesAndRecoversInTheSeventyFourth) {
  const int32_t y = Boss().y;
  FellThisFrame();  // MoveBoss still ran in this frame, before the shot
  EXPECT_EQ(BossHitFlash, 1);  // the fatal hit still flashes
  const int32_t fellAtY = Boss().y;
  const double fellAtPreciseY = Boss().preciseY;
  EXPECT_LE(fellAtY, y);
  const int32_t dir = Boss().verticalDir;
  int32_t turretX[kTurretCount], turretY[kTurretCount];
  for (int n = 0; n < kTurretCount; ++n) {
    turretX[n] = Turret(n).x;
    turretY[n] = Turret(n).y;
  }

  // The horizontal offsets are the kit's draws, the sign alternating from
  // positive.
  headless::SeedRandom(77);
  std::vector<int> draws;
  for (int i = 0; i < 73; ++i) draws.push_back(GetRandomInt(9));
  headless::SeedRandom(77);

  const int angles[14] = {1, 2, 3, 3, 2, 1, 0, -1, -2, -3, -3, -2, -1, 0};
  const int shakeY[8] = {-4, -8, -4, 0, 4, 8, 4, 0};
  for (int i = 0; i < 73; ++i) {
    SCOPED_TRACE(i);
    Frame();
    ASSERT_EQ(Boss().selector, kBossShaking);
    EXPECT_EQ(Boss().angle, angles[i % 14]);
    EXPECT_EQ(ShakeY, shakeY[i % 8]);
    EXPECT_EQ(ShakeX, i % 2 == 0 ? draws[i] : -draws[i]);
    EXPECT_EQ(BossHitFlash, 0);
    EXPECT_EQ(BossHitFlashTicks, 0);
    // Neither the boss nor the turrets move.
    EXPECT_EQ(Boss().y, fellAtY);
    for (int n = 0; n < kTurretCount; ++n) {
      EXPECT_EQ(Turret(n).x, turretX[n]);
      EXPECT_EQ(Turret(n).y, turretY[n]);
    }
  }
  EXPECT_EQ(OverloadActive, 0);  // ended in the 73rd frame's overload step

  Frame();
  EXPECT_EQ(Boss().selector, kBossMoving);
  EXPECT_EQ(Boss().angle, 0);
  EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints);
  EXPECT_EQ(Boss().y, fellAtY);
  EXPECT_EQ(ShakeX, 0);
  EXPECT_EQ(ShakeY, 0);
  EXPECT_EQ(ShakeXPositive, 1);
  EXPECT_EQ(ShakeYUp, 1);

  Frame();  // moving again, in the direction it had, from where it fell
  EXPECT_DOUBLE_EQ(Boss().preciseY, fellAtPreciseY + (dir == 0 ? -0.18 : 0.18));
  EXPECT_EQ(Boss().verticalDir, dir);
}

TEST_F(BossRules, RecoversWithExactlyFullHitPointsWhateverTheLastShotLeft) {
  for (int32_t left : {0, -1, -2, -499}) {
    SCOPED_TRACE(left);
    Boss().selector = kBossShaking;
    Boss().hitPoints = left;
    Boss().angle = -2;
    ASSERT_EQ(OverloadActive, 0);
    Frame();
    EXPECT_EQ(Boss().selector, kBossMoving);
    EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints);
    EXPECT_EQ(Boss().angle, 0);
  }
}

// An overload trigger turns the running overload off until the overload
// step: the ship's bomb runs before the boss, so the boss comes back at
// once; a bullet hitting the ship runs after it, so the shake goes on for
// 73 frames from the hit.
TEST_F(BossRules, TriggerDuringTheShakeRestartsTheOverload) {
  struct Case {
    const char* name;
    bool bomb;
    int recoversAfter;  // frames from the trigger's frame
  };
  for (const Case c : {Case{"bomb", true, 0}, Case{"bullet on the ship", false, 74}}) {
    SCOPED_TRACE(c.name);
    NewMatch();
    FellThisFrame();
    Frames(10);
    ASSERT_EQ(OverloadTicks, 10);
    Music().drumMuteSteps = 0;  // as if the mute had been played out
    if (c.bomb) {
      Pilot(kBomb);
    } else {
      BulletOnShip();
    }
    Frame();
    Pilot(0);
    EXPECT_EQ(OverloadActive, 1);
    EXPECT_EQ(OverloadTicks, 0);
    EXPECT_EQ(Music().drumMuteSteps, 8);
    int frames = 0;
    while (Boss().selector == kBossShaking && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.recoversAfter);
    EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints);
    EXPECT_EQ(ShakeX, 0);
    EXPECT_EQ(ShakeY, 0);
  }
}

TEST_F(BossRules, SwingDirectionCarriesOverToTheNextFall) {
  FellThisFrame();
  Frames(5);  // 1, 2, 3, 3 (now falling), 2
  ASSERT_EQ(Boss().angle, 2);
  ASSERT_EQ(Boss().rotationMode, 1);
  Pilot(kBomb);
  Frame();
  Pilot(0);
  ASSERT_EQ(Boss().selector, kBossMoving);
  EXPECT_EQ(Boss().angle, 0);
  EXPECT_EQ(Boss().rotationMode, 1);

  FellThisFrame();  // during the bomb's overload
  std::vector<int32_t> angles;
  for (int i = 0; i < 5; ++i) {
    Frame();
    angles.push_back(Boss().angle);
  }
  EXPECT_EQ(angles, (std::vector<int32_t>{-1, -2, -3, -3, -2}));
}

TEST_F(BossRules, LastLifeBurstsInFortyFiveFramesAndFreesTheSlot) {
  BossLives = 1;
  const int32_t centreX = Boss().x + Boss().centreX;
  FellThisFrame();
  ASSERT_EQ(BossLives, 0);
  const int32_t centreY = Boss().y + Boss().centreY;
  std::vector<int32_t> frames;
  for (int i = 0; i < 60 && Boss().inUse == 1; ++i) {
    Frame();
    if (Boss().inUse != 1) break;
    frames.push_back(Boss().frame);
    if (i == 0) {
      EXPECT_EQ(BossDeathStarted, 1);
      EXPECT_EQ(Boss().width, 86);
      EXPECT_EQ(Boss().height, 86);
      // The blast about the centre the boss had.
      EXPECT_EQ(Boss().x + Boss().centreX, centreX);
      EXPECT_EQ(Boss().y + Boss().centreY, centreY);
      // Dying, the boss keeps its flash, which is not drawn without lives.
      EXPECT_EQ(BossHitFlash, 1);
    }
  }
  std::vector<int32_t> expected;
  for (int32_t image = 1; image <= 5; ++image) expected.insert(expected.end(), 9, image);
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(Boss().inUse, 0);
  EXPECT_EQ(Boss().frame, 0);
  EXPECT_EQ(ShakeX, 0);  // the dying boss does not shake the field
  EXPECT_EQ(BossDeathStarted, 1);

  // Gone for good: nothing runs in its slot any more.
  Frames(100);
  EXPECT_EQ(Boss().inUse, 0);
  EXPECT_EQ(BossDeathStarted, 1);
}

TEST_F(BossRules, GameStateResetStillsTheFieldAndTheBoss) {
  BossLives = 1;
  FellThisFrame();
  Frames(3);
  ShakeX = 5;
  ShakeY = -8;
  ShakeXPositive = 0;
  ShakeYUp = 0;
  BossHitFlash = 1;
  BossHitFlashTicks = 4;
  ASSERT_EQ(BossDeathStarted, 1);
  ResetGameState(false);
  EXPECT_EQ(ShakeX, 0);
  EXPECT_EQ(ShakeY, 0);
  EXPECT_EQ(ShakeXPositive, 1);
  EXPECT_EQ(ShakeYUp, 1);
  EXPECT_EQ(BossHitFlash, 0);
  EXPECT_EQ(BossHitFlashTicks, 0);
  EXPECT_EQ(BossDeathStarted, 0);
  EXPECT_EQ(Boss().inUse, 1);
  EXPECT_EQ(Boss().selector, kBossMoving);
  EXPECT_EQ(Boss().hitPoints, kBossFullHitPoints);
}

}  // namespace
