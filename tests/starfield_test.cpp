// The star field: seeding, movement, the spawn rule and drawing, checked
// against the kit's own random sequence replayed by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/starfield.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/headless_kit.h"

namespace {

constexpr uint32_t kColours[7][3] = {
    {164, 193, 255}, {193, 0, 0}, {0, 0, 152}, {53, 138, 179},
    {152, 84, 1},    {193, 114, 114}, {1, 127, 53},
};

// What one draw of a new star's properties takes from the kit, replayed.
struct ReferenceDraw {
  int32_t row;
  int32_t speed;
  int32_t colour;
  bool made;
};

ReferenceDraw DrawReference() {
  ReferenceDraw d;
  d.row = GetRandomInt(271);
  d.speed = GetRandomInt(2) + 1;
  const uint32_t* c = kColours[GetRandomInt(6)];
  d.colour = static_cast<int32_t>(MakeColor(c[0], c[1], c[2]));
  d.made = GetRandomInt(3) == 0;
  return d;
}

// A few more draws after the code under test, which must match the same
// draws made after the reference: the two made the same number of calls.
std::vector<int> Tail() {
  std::vector<int> tail;
  for (int i = 0; i < 8; ++i) tail.push_back(GetRandomInt(1000000));
  return tail;
}

class StarField : public HeadlessKitTest {
 protected:

  static void FreeAll() {
    for (Star& star : StarPool) star = Star{0, 0, 0, 0, 0};
  }

  static int LiveCount() {
    int count = 0;
    for (const Star& star : StarPool) count += star.inUse ? 1 : 0;
    return count;
  }

  // A seed whose next property draw does (or does not) make a star.
  static uint32_t SeedWhereChanceIs(bool made) {
    for (uint32_t seed = 1;; ++seed) {
      headless::SeedRandom(seed);
      if (DrawReference().made == made) return seed;
    }
  }
};

TEST_F(StarField, SeedingFollowsTheRandomSequence) {
  for (uint32_t seed : {1u, 2u, 77u, 123456u}) {
    SCOPED_TRACE(seed);
    headless::SeedRandom(seed);
    std::vector<Star> expected;
    for (int32_t column = 0; column < 480; ++column) {
      const ReferenceDraw d = DrawReference();
      if (d.made) expected.push_back(Star{1, column, d.row, d.colour, d.speed});
    }
    const std::vector<int> expectedTail = Tail();

    // Stale stars anywhere must not survive the seeding.
    for (Star& star : StarPool) star = Star{1, 300, 10, 0, 1};
    headless::SeedRandom(seed);
    InitStarField();
    EXPECT_EQ(Tail(), expectedTail) << "seeding must make exactly 1,920 draws";

    ASSERT_EQ(LiveCount(), static_cast<int>(expected.size()));
    // About one column in four.
    EXPECT_GT(expected.size(), 80u);
    EXPECT_LT(expected.size(), 160u);
    for (size_t i = 0; i < expected.size(); ++i) {
      const Star& s = StarPool[i];
      SCOPED_TRACE(i);
      ASSERT_EQ(s.inUse, 1);
      ASSERT_EQ(s.x, expected[i].x);
      ASSERT_EQ(s.y, expected[i].y);
      ASSERT_EQ(s.colour, expected[i].colour);
      ASSERT_EQ(s.speed, expected[i].speed);
      ASSERT_LT(s.x, 480);
      ASSERT_GE(s.speed, 1);
      ASSERT_LE(s.speed, 3);
    }
  }
}

// Every update moves the live stars, frees those past the left edge and
// makes at most one new star, at x 480 in the lowest free slot.
TEST_F(StarField, UpdateMovesFreesAndSpawnsInTheLowestFreeSlot) {
  for (bool made : {true, false}) {
    SCOPED_TRACE(made ? "a star is made" : "no star is made");
    const uint32_t seed = SeedWhereChanceIs(made);
    headless::SeedRandom(seed);
    const ReferenceDraw d = DrawReference();
    const std::vector<int> expectedTail = Tail();

    FreeAll();
    StarPool[0] = Star{1, 5, 1, 11, 1};
    StarPool[1] = Star{1, 2, 2, 22, 3};  // to -1: freed at once
    StarPool[2] = Star{1, 0, 3, 33, 1};  // drawn at 0 last frame, freed now
    StarPool[3] = Star{0, 50, 4, 44, 2}; // a free slot keeps its values
    StarPool[4] = Star{1, 480, 5, 55, 2};
    StarPool[5] = Star{1, 3, 6, 66, 3};  // reaches 0: still on screen

    headless::SeedRandom(seed);
    UpdateStarField();
    EXPECT_EQ(Tail(), expectedTail) << "four draws in every update";

    EXPECT_EQ(StarPool[0].x, 4);
    EXPECT_EQ(StarPool[2].inUse, 0);
    EXPECT_EQ(StarPool[3].x, 50);
    EXPECT_EQ(StarPool[4].x, 478);
    EXPECT_EQ(StarPool[4].inUse, 1);
    EXPECT_EQ(StarPool[5].x, 0);
    EXPECT_EQ(StarPool[5].inUse, 1);
    if (made) {
      const Star& fresh = StarPool[1];
      EXPECT_EQ(fresh.inUse, 1);
      EXPECT_EQ(fresh.x, 480);
      EXPECT_EQ(fresh.y, d.row);
      EXPECT_EQ(fresh.colour, d.colour);
      EXPECT_EQ(fresh.speed, d.speed);
      EXPECT_EQ(LiveCount(), 4);
    } else {
      EXPECT_EQ(StarPool[1].inUse, 0);
      EXPECT_EQ(LiveCount(), 3);
    }
  }
}

TEST_F(StarField, FullPoolMakesNoStarAndStillDraws) {
  const uint32_t seed = SeedWhereChanceIs(true);
  headless::SeedRandom(seed);
  DrawReference();
  const std::vector<int> expectedTail = Tail();

  for (Star& star : StarPool) star = Star{1, 400, 7, 1, 2};
  headless::SeedRandom(seed);
  UpdateStarField();
  EXPECT_EQ(Tail(), expectedTail);
  EXPECT_EQ(LiveCount(), kStarPoolSize);
  for (const Star& star : StarPool) {
    ASSERT_EQ(star.x, 398);
  }
}

// Left on its own the field stays sparse (a star in four frames, living
// some 300 frames on average) and, as freed slots are reused lowest first,
// it stays within the pool's first few hundred slots.
TEST_F(StarField, LongRunStaysInTheLowSlots) {
  headless::SeedRandom(9);
  InitStarField();
  int highest = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    UpdateStarField();
    for (int i = 0; i < 600; ++i) {
      if (StarPool[i].inUse) {
        ASSERT_GE(StarPool[i].x, 0);
        ASSERT_LE(StarPool[i].x, 480);
        if (i > highest) highest = i;
      }
    }
  }
  EXPECT_LT(highest, 400);
  for (int i = 600; i < kStarPoolSize; ++i) ASSERT_EQ(StarPool[i].inUse, 0) << i;
}

TEST_F(StarField, DrawsEveryLiveStarAsOnePixel) {
  FreeAll();
  const uint32_t red = MakeColor(193, 0, 0);
  const uint32_t blue = MakeColor(0, 0, 152);
  const uint32_t green = MakeColor(1, 127, 53);
  StarPool[0] = Star{1, 0, 0, static_cast<int32_t>(red), 1};
  StarPool[1] = Star{1, 479, 271, static_cast<int32_t>(blue), 1};
  StarPool[2] = Star{1, 480, 100, static_cast<int32_t>(green), 1};  // right of the screen
  StarPool[3] = Star{0, 200, 100, static_cast<int32_t>(green), 1};  // a free slot
  StarPool[kStarPoolSize - 1] = Star{1, 240, 136, static_cast<int32_t>(green), 3};

  ClearDrawTarget();
  DrawStarField();
  const uint32_t* pixels = headless::Pixels();
  auto at = [pixels](int x, int y) { return pixels[y * 480 + x] & 0xffffffu; };
  EXPECT_EQ(at(0, 0), red);
  EXPECT_EQ(at(479, 271), blue);
  EXPECT_EQ(at(240, 136), green);
  int lit = 0;
  for (int i = 0; i < 480 * 272; ++i) lit += (pixels[i] & 0xffffffu) != 0 ? 1 : 0;
  EXPECT_EQ(lit, 3);
}

}  // namespace
