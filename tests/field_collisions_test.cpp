// The three contact tests: strict on both axes (boxes that start at the
// same coordinate, or only touch, do not meet), the boss's boxes tried in
// the order 0, 1, 2, the out-value, the ship met only while it flies, and
// nothing on the field changed by asking.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/field_fixture.h"

namespace {

struct Box {
  int32_t left, top, width, height;
};

class Collisions : public FieldTest {
 protected:
  // The ship at (100, 100): its box is (116, 108, 12, 8).
  void SetUp() override {
    FieldTest::SetUp();
    Ship().x = 100;
    Ship().y = 100;
  }
  // A bullet in the first bullet slot whose first box is `box` on the field.
  int32_t BulletWithBox(const Box& box) {
    SpriteObject& bullet = PlaceBullet(kFirstBulletSlot, box.left, box.top);
    bullet.hitBoxes[0] = {0, 0, box.width, box.height};
    return kFirstBulletSlot;
  }
};

// Boxes larger than a bullet's show the two one-sided cases of each axis:
// equal left (or top) edges never overlap, however much the boxes cover.
// (A real bullet's edges against the ship are in the bullet tests.)
TEST_F(Collisions, EqualLeftOrTopEdgesNeverOverlapHoweverLargeTheBoxes) {
  struct Case {
    const char* name;
    Box bullet;
    int32_t result;
  };
  const Case cases[] = {
      {"the same box", {116, 108, 12, 8}, 0},
      {"same left and top, larger", {116, 108, 40, 40}, 0},
      {"same left, across the ship", {116, 100, 4, 20}, 0},
      {"a pixel left of that, across it", {115, 100, 4, 20}, -1},
      {"a pixel right of that, across it", {117, 100, 4, 20}, -1},
      {"same top, across the ship", {110, 108, 20, 4}, 0},
      {"a pixel above that, across it", {110, 107, 20, 4}, -1},
      {"a pixel below that, across it", {110, 109, 20, 4}, -1},
      {"around it", {100, 100, 50, 50}, -1},
      {"inside it", {118, 110, 2, 2}, -1},
      {"ending where it begins, across it", {104, 100, 12, 20}, 0},
      {"beginning where it ends, across it", {128, 100, 12, 20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BulletHitsShip(BulletWithBox(c.bullet)), c.result);
  }
}

// Only the flying ship (selector 1) is tested at all.
TEST_F(Collisions, TheShipIsMetOnlyWhileItFlies) {
  const int32_t slot = BulletWithBox({118, 110, 2, 2});
  for (const int32_t selector : {kShipBlinking, kShipFlying, kShipExploding, 3, -1}) {
    Ship().selector = selector;
    EXPECT_EQ(BulletHitsShip(slot), selector == kShipFlying ? -1 : 0) << "selector " << selector;
  }
}

// The boss at (0, 0): its boxes are 0: (48, 8, 72, 80), 1: (32, 32, 100, 32)
// and 2: (120, 32, 16, 32); a shot's box is (x + 4, y + 4, 24, 16).
TEST_F(Collisions, AShotReportsTheFirstBossBoxItMeetsInOrder0And1And2) {
  struct Case {
    const char* name;
    int32_t x, y;
    int32_t result, box;
  };
  const Case cases[] = {
      {"box 0 alone", 60, -2, -1, 0},       {"box 1 alone", 16, 36, -1, 1},
      {"box 2 alone", 129, 36, -1, 2},      {"boxes 0 and 1", 60, 36, -1, 0},
      {"boxes 1 and 2", 120, 36, -1, 1},    {"none", 200, 36, 0, -1},
      {"on box 0's top edge", 60, 4, 0, -1}, {"touching box 2's right side", 132, 36, 0, -1},
  };
  Boss().x = 0;
  Boss().y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteObject& shot = PlayerShotPool[5];
    shot = PlayerShotTemplate;
    shot.x = c.x;
    shot.y = c.y;
    shot.inUse = 1;
    int32_t box = 7;
    EXPECT_EQ(ShotHitsBoss(5, &box), c.result);
    EXPECT_EQ(box, c.box);
  }
}

// The boss's behaviour is not looked at: a boss that is down, or one whose
// slot was freed, still meets the ship where its boxes are.
TEST_F(Collisions, TheShipMeetsTheBossWhateverTheBossIsDoing) {
  Boss().x = 0;
  Boss().y = 0;
  struct Case {
    const char* name;
    int32_t shipX, shipY, result;
  };
  // The ship's box is (x + 16, y + 8, 12, 8).
  const Case cases[] = {
      {"over box 0", 50, 40, -1},
      {"over box 2 alone", 117, 30, -1},
      {"on box 0's left edge, above box 1", 32, 0, 0},
      {"touching box 0 from above", 50, -8, 0},
      {"beside the boss", 200, 40, 0},
  };
  for (const int32_t selector : {kBossMoving, kBossShaking}) {
    for (const int32_t inUse : {1, 0}) {
      Boss().selector = selector;
      Boss().inUse = inUse;
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", boss selector " << selector << " inUse " << inUse);
        Ship().x = c.shipX;
        Ship().y = c.shipY;
        EXPECT_EQ(ObjectHitsBoss(kShipSlot), c.result);
      }
    }
  }
}

TEST_F(Collisions, AskingChangesNothingOnTheField) {
  const int32_t slot = BulletWithBox({118, 110, 2, 2});
  PlayerShotPool[0] = PlayerShotTemplate;
  PlayerShotPool[0].x = 360;
  PlayerShotPool[0].y = 100;
  PlayerShotPool[0].inUse = 1;
  Ship().x = 370;
  std::vector<unsigned char> field(sizeof FieldPool), shots(sizeof PlayerShotPool);
  std::memcpy(field.data(), FieldPool, sizeof FieldPool);
  std::memcpy(shots.data(), PlayerShotPool, sizeof PlayerShotPool);
  int32_t box = -1;
  BulletHitsShip(slot);
  ShotHitsBoss(0, &box);
  ObjectHitsBoss(kShipSlot);
  EXPECT_EQ(std::memcmp(field.data(), FieldPool, sizeof FieldPool), 0);
  EXPECT_EQ(std::memcmp(shots.data(), PlayerShotPool, sizeof PlayerShotPool), 0);
  EXPECT_EQ(box, 0) << "the out-value is all that is written";
}

}  // namespace
