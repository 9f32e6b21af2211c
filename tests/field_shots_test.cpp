// The ship's shots: the pool and its lowest free slot, the right edge, the
// damage by boss box (doubled in the endless mode), the boss's fall, the
// boss kills and lives, and the shaking boss that takes no damage.
#include <gtest/gtest.h>

#include "tests/field_fixture.h"

namespace {

constexpr PadState kFire = kPadC;

// The boss where it starts, (320, 72): its boxes on the field are
//   0: x 368..440, y 80..160   1: x 352..452, y 104..136   2: x 440..456, y 104..136
// and a shot's box is (x + 4, y + 4, 24, 16).
struct ShotPlace {
  const char* name;
  int32_t x, y;  // where the shot stands after its move
  int32_t box;   // the first boss box it meets, -1 for none
};
const ShotPlace kOnBox0 = {"box 0 alone", 400, 61, 0};
const ShotPlace kOnBox1 = {"box 1 alone", 330, 101, 1};
const ShotPlace kOnBox2 = {"box 2 alone", 449, 101, 2};
const ShotPlace kOnBoxes0And1 = {"boxes 0 and 1", 370, 101, 0};
const ShotPlace kOnBoxes1And2 = {"boxes 1 and 2", 445, 101, 1};
// Box 0's left edge is no overlap, so box 1 behind it decides.
const ShotPlace kOnBox0sLeftEdge = {"on box 0's left edge, inside box 1", 364, 110, 1};

class ShotRules : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    SilenceDrums();
    ListenToEffects();
  }

  // A shot that will stand at (x, y) after its next move.
  SpriteObject& PlaceShot(int32_t slot, double x, int32_t y) {
    SpriteObject& shot = PlayerShotPool[slot];
    shot = PlayerShotTemplate;
    shot.preciseX = x - shot.speed1;
    shot.x = TruncateToInt(shot.preciseX);
    shot.y = y;
    shot.preciseY = y;
    shot.inUse = 1;
    return shot;
  }
  // One call of the shot's behaviour, as UpdatePlayerShots makes it, with
  // the boss standing where it starts.
  void MoveShot(int32_t slot) { MovePlayerShot(Music(), slot, 0); }
};

TEST_F(ShotRules, AFullPoolSwallowsTheShotAndTheNextTakesTheLowestFreeSlot) {
  for (int32_t slot = 0; slot < kPlayerShotPoolSize; ++slot) PlaceShot(slot, -400, 0);
  Ship().preciseY = Ship().y = 0;
  Pads(kFire);
  Frame();
  EXPECT_EQ(Live(PlayerShotPool), kPlayerShotPoolSize);
  EXPECT_EQ(Ship().coolDown, 1) << "the gun's count runs on";
  // Two slots free up; the gun's next turn (frame 8) fills the lower one.
  PlayerShotPool[50].inUse = 0;
  PlayerShotPool[37].inUse = 0;
  for (int frame = 2; frame <= 7; ++frame) {
    Pads(kFire);
    Frame();
  }
  EXPECT_EQ(Live(PlayerShotPool), kPlayerShotPoolSize - 2);
  Pads(kFire);
  Frame();
  EXPECT_EQ(PlayerShotPool[37].inUse, 1);
  EXPECT_EQ(PlayerShotPool[37].x, 48 + 39);
  EXPECT_EQ(PlayerShotPool[50].inUse, 0);
}

TEST_F(ShotRules, AShotIsFreedOnlyOncePastX480) {
  struct Case {
    double x;  // after the move
    bool alive;
  };
  for (const Case c : {Case{479.0, true}, Case{480.0, true}, Case{480.9, true}, Case{481.0, false},
                       Case{495.0, false}}) {
    SCOPED_TRACE(c.x);
    PlaceShot(0, c.x, 0);
    MoveShot(0);
    EXPECT_EQ(PlayerShotPool[0].x, TruncateToInt(c.x));
    EXPECT_EQ(PlayerShotPool[0].inUse, c.alive ? 1 : 0);
  }
}

// The damage is that of the first box met, tried 0, 1, 2; doubled in the
// endless mode. Each hit frees the shot, explodes where the shot stands and
// starts the hit flash afresh.
TEST_F(ShotRules, AHitTakesTheDamageOfTheFirstBoxMetDoubledInTheEndlessMode) {
  struct Case {
    ShotPlace place;
    int32_t damage;
  };
  const Case cases[] = {{kOnBox0, 1},       {kOnBox1, 3},       {kOnBox2, 1},
                        {kOnBoxes0And1, 1}, {kOnBoxes1And2, 3}, {kOnBox0sLeftEdge, 3}};
  for (const GameMode mode : {shooting_pl, shooting_lp, taisen}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.place.name << " in mode " << mode);
      NewMatch();
      CurrentMode = mode;
      BossHitFlash = 1;
      BossHitFlashTicks = 5;
      PlaceShot(3, c.place.x, c.place.y);
      MoveShot(3);
      EXPECT_EQ(PlayerShotPool[3].inUse, 0);
      EXPECT_EQ(Boss().hitPoints, 500 - c.damage * (mode == shooting_lp ? 2 : 1));
      ASSERT_EQ(Live(HitExplosionPool), 1);
      EXPECT_EQ(HitExplosionPool[0].x, c.place.x);
      EXPECT_EQ(HitExplosionPool[0].y, c.place.y);
      EXPECT_EQ(BossHitFlash, 1);
      EXPECT_EQ(BossHitFlashTicks, 0);
      EXPECT_EQ(Boss().selector, kBossMoving);
    }
  }
}

TEST_F(ShotRules, AShotBesideTheBossFliesOn) {
  for (const ShotPlace place : {ShotPlace{"above box 0", 400, 60, -1}, ShotPlace{"left of box 1", 324, 110, -1},
                                ShotPlace{"on box 0's top edge", 400, 76, -1}}) {
    SCOPED_TRACE(place.name);
    NewMatch();
    PlaceShot(0, place.x, place.y);
    MoveShot(0);
    EXPECT_EQ(PlayerShotPool[0].inUse, 1);
    EXPECT_EQ(Boss().hitPoints, 500);
    EXPECT_EQ(Live(HitExplosionPool), 0);
  }
}

// A boss that is down (or dying) swallows the shot and nothing else.
TEST_F(ShotRules, TheShakingBossSwallowsShotsWithoutDamageExplosionOrFlash) {
  Boss().selector = kBossShaking;
  Boss().hitPoints = -1;
  PlaceShot(0, kOnBox1.x, kOnBox1.y);
  MoveShot(0);
  EXPECT_EQ(PlayerShotPool[0].inUse, 0);
  EXPECT_EQ(Boss().hitPoints, -1);
  EXPECT_EQ(Live(HitExplosionPool), 0);
  EXPECT_EQ(BossHitFlash, 0);
  EXPECT_EQ(BossKills, 0);
  EXPECT_EQ(BossLives, 3);
  EXPECT_EQ(IsSoundPlaying(EffectSounds.bossDown), 0);
}

// The hit that runs the hit points out counts one kill even when it
// overshoots; outside the endless mode it takes a boss life. The boss goes
// down, the overload is triggered, every bullet turns to vanish (from the
// next frame's pass on) and the boss-down sound plays.
TEST_F(ShotRules, TheHitThatEmptiesTheBossBringsItDown) {
  for (const GameMode mode : {shooting_pl, shooting_lp}) {
    SCOPED_TRACE(mode);
    NewMatch();
    CurrentMode = mode;
    StopSoundHandle(EffectSounds.bossDown);
    Boss().hitPoints = 2;
    PlaceBullet(kFirstBulletSlot, 100, 20);
    PlaceBullet(kFieldPoolSize - 1, 200, 20);
    PlaceShot(0, kOnBox1.x, kOnBox1.y);
    MoveShot(0);
    EXPECT_EQ(Boss().hitPoints, 2 - 3 * (mode == shooting_lp ? 2 : 1));
    EXPECT_EQ(BossKills, 1);
    EXPECT_EQ(BossLives, mode == shooting_lp ? 3 : 2);
    EXPECT_EQ(Boss().selector, kBossShaking);
    EXPECT_EQ(BulletsFired, 641);
    EXPECT_EQ(OverloadActive, 0) << "started by the frame's overload step";
    EXPECT_EQ(FieldPool[kFirstBulletSlot].selector, kBulletVanishing);
    EXPECT_EQ(FieldPool[kFieldPoolSize - 1].selector, kBulletVanishing);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.bossDown), 1);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.confirm), 0);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.shipHit), 0);
  }
}

// Through the frame: the shots run after the field, so the bullets turned
// by the boss's fall start vanishing in the next frame, and the overload
// starts in the frame of the fall.
TEST_F(ShotRules, TheFallTurnsTheBulletsForTheNextFrameAndStartsTheOverloadAtOnce) {
  Boss().hitPoints = 1;
  PlaceBullet(kFirstBulletSlot, 100, 20);
  // The boss rises to y 71 in this frame's field pass: box 0 begins at 79.
  PlaceShot(0, 400, 60);
  Pads(0);
  Frame();
  ASSERT_EQ(Boss().selector, kBossShaking);
  EXPECT_EQ(OverloadActive, 1);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].selector, kBulletVanishing);
  EXPECT_DOUBLE_EQ(FieldPool[kFirstBulletSlot].scale, 1.0);
  Frame();
  EXPECT_DOUBLE_EQ(FieldPool[kFirstBulletSlot].scale, 0.98);
}

TEST_F(ShotRules, BossKillsStopAt99AndBossLivesAt0AndTheEndlessBossNeverLosesALife) {
  struct Case {
    GameMode mode;
    int32_t kills, lives, killsAfter, livesAfter;
  };
  const Case cases[] = {
      {shooting_pl, 98, 3, 99, 2}, {shooting_pl, 99, 2, 99, 1}, {shooting_pl, 5, 0, 6, 0},
      {taisen, 0, 1, 1, 0},        {shooting_lp, 98, 3, 99, 3}, {shooting_lp, 99, 3, 99, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kills " << c.kills << " lives " << c.lives);
    NewMatch();
    CurrentMode = c.mode;
    BossKills = c.kills;
    BossLives = c.lives;
    Boss().hitPoints = 1;
    PlaceShot(0, kOnBox0.x, kOnBox0.y);
    MoveShot(0);
    EXPECT_EQ(BossKills, c.killsAfter);
    EXPECT_EQ(BossLives, c.livesAfter);
  }
}

// Shots in flight go on under the end message and can still bring the boss
// down.
TEST_F(ShotRules, ShotsInFlightStillHurtTheBossUnderTheEndMessage) {
  InputFrozen = 1;
  Boss().hitPoints = 1;
  PlaceShot(0, 400, 60);  // meets box 0 once the boss has risen to y 71
  Pads(0);
  Frame();
  EXPECT_EQ(BossKills, 1);
  EXPECT_EQ(BossLives, 2);
}

}  // namespace
