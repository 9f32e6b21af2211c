// The star pool's bookkeeping: the walks stop at a bound past which no star
// is live, and the new star's slot comes out of the same walk. Checked
// against a plain model that walks every slot as the rule is written, frame
// by frame on the same random draws, through the edits that bookkeeping can
// get wrong: a star freed far below the bound, a star set by hand far past
// it, a full pool that then empties, a reseeding over stale stars.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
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

bool operator==(const Star& a, const Star& b) {
  return a.inUse == b.inUse && a.x == b.x && a.y == b.y && a.colour == b.colour && a.speed == b.speed;
}

// The rule as written: every walk covers the whole pool.
struct ModelField {
  std::vector<Star> slots = std::vector<Star>(kStarPoolSize, Star{0, 0, 0, 0, 0});

  void MakeStar(int32_t x) {
    const int32_t row = GetRandomInt(271);
    const int32_t speed = GetRandomInt(2) + 1;
    const uint32_t* c = kColours[GetRandomInt(6)];
    const int32_t colour = static_cast<int32_t>(MakeColor(c[0], c[1], c[2]));
    if (GetRandomInt(3) != 0) return;
    for (Star& star : slots) {
      if (!star.inUse) {
        star = Star{1, x, row, colour, speed};
        return;
      }
    }
  }
  void Init() {
    for (Star& star : slots) star.inUse = 0;
    for (int32_t column = 0; column < 480; ++column) MakeStar(column);
  }
  void Update() {
    for (Star& star : slots) {
      if (star.inUse && (star.x -= star.speed) < 0) star.inUse = 0;
    }
    MakeStar(480);
  }
};

class StarSlotsTest : public HeadlessKitTest {
 protected:
  // The same edit made by hand on the real pool and on the model.
  void Edit(const std::function<void(int32_t slot, Star& star)>& edit, int32_t first, int32_t last) {
    for (int32_t slot = first; slot <= last; ++slot) {
      edit(slot, StarPool[slot]);
      edit(slot, model_.slots[slot]);
    }
  }

  void ExpectSamePool(int frame) {
    for (int32_t slot = 0; slot < kStarPoolSize; ++slot) {
      ASSERT_TRUE(static_cast<const StarSlots&>(StarPool)[slot] == model_.slots[slot])
          << "frame " << frame << ", slot " << slot;
    }
  }

  void ExpectSamePicture(int frame) {
    ClearDrawTarget();
    DrawStarField();
    std::vector<uint32_t> expected(kScreenWidth * kScreenHeight, 0);
    for (const Star& star : model_.slots) {
      if (star.inUse && star.x < kScreenWidth) {
        expected[star.y * kScreenWidth + star.x] = static_cast<uint32_t>(star.colour);
      }
    }
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
      ASSERT_EQ(headless::Pixels()[i] & 0xffffffu, expected[i]) << "frame " << frame << ", pixel " << i;
    }
  }

  ModelField model_;
};

TEST_F(StarSlotsTest, WalksUpToTheBoundMatchTheWholePoolRule) {
  // Stale stars everywhere, the last slot among them, before the seeding.
  for (Star& star : StarPool) star = Star{1, 300, 10, 5, 1};
  for (Star& star : model_.slots) star = Star{1, 300, 10, 5, 1};
  headless::SeedRandom(41);
  InitStarField();
  headless::SeedRandom(41);
  model_.Init();
  ExpectSamePool(0);

  std::map<int, std::function<void()>> edits = {
      // A live star well below the bound freed by hand: the next star goes
      // there, not to the bound.
      {60, [this] { Edit([](int32_t, Star& s) { s.inUse = 0; }, 3, 3); }},
      {61, [this] { Edit([](int32_t, Star& s) { s.inUse = 0; }, 10, 12); }},
      // A star far past the bound: it moves, is drawn and leaves.
      {100, [this] { Edit([](int32_t, Star& s) { s = Star{1, 30, 200, 0xC10000, 1}; }, 70000, 70000); }},
      // The last slot: the pool's end itself.
      {101, [this] { Edit([](int32_t, Star& s) { s = Star{1, 6, 201, 0x000098, 3}; }, kStarPoolSize - 1, kStarPoolSize - 1); }},
      // Every slot live: no star can be made until some leave, then the
      // lowest freed slots fill again and the bound falls back.
      {150, [this] {
         Edit([](int32_t slot, Star& s) { s = Star{1, 4 + slot % 9, slot % 272, 0x358AB3, 1 + slot % 3}; }, 0,
              kStarPoolSize - 1);
       }},
      // Free slots only at the top of a full pool.
      {170, [this] {
         Edit([](int32_t slot, Star& s) { s = Star{1, 200, slot % 272, 0x986401, 1}; }, 0, kStarPoolSize - 1);
         Edit([](int32_t, Star& s) { s.inUse = 0; }, kStarPoolSize - 2, kStarPoolSize - 1);
       }},
      {175, [this] { Edit([](int32_t slot, Star& s) { s.x = slot % 3; }, 0, kStarPoolSize - 1); }},
  };

  for (int frame = 1; frame <= 400; ++frame) {
    SCOPED_TRACE(frame);
    if (const auto edit = edits.find(frame); edit != edits.end()) edit->second();
    const uint32_t seed = 7000 + static_cast<uint32_t>(frame);
    headless::SeedRandom(seed);
    UpdateStarField();
    headless::SeedRandom(seed);
    model_.Update();
    ASSERT_NO_FATAL_FAILURE(ExpectSamePool(frame));
    if (frame % 25 == 0 || edits.count(frame) || edits.count(frame - 1)) {
      ASSERT_NO_FATAL_FAILURE(ExpectSamePicture(frame));
    }
  }
}

// The bound's own promises: it never stops short of a live star, and after
// the stars past it have gone it comes back down to the highest live one.
TEST_F(StarSlotsTest, BoundCoversEveryLiveStarAndFallsBack) {
  for (Star& star : StarPool) star = Star{0, 0, 0, 0, 0};
  StarPool[0] = Star{1, 400, 1, 1, 1};
  StarPool[9000] = Star{1, 2, 2, 2, 3};  // leaves in the next update
  EXPECT_GE(StarPool.liveEnd, 9001);
  headless::SeedRandom(5);
  UpdateStarField();
  const StarSlots& pool = StarPool;
  EXPECT_EQ(pool[9000].inUse, 0);
  EXPECT_LE(pool.liveEnd, 2) << "only slot 0 and perhaps a new star in slot 1 are live";
  for (int32_t slot = pool.liveEnd; slot < kStarPoolSize; ++slot) ASSERT_EQ(pool[slot].inUse, 0) << slot;
}

}  // namespace
