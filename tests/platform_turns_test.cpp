// DrawRotaGraph's two shortcuts give the very picture of the plain mapping:
// cosines and sines of whole-degree angles from a table, and the pixels of
// an unclipped turned draw kept and copied for the same image, angle and
// scale elsewhere. Every whole degree of a full turn either way, at the
// scales the field draws with, mirrored or not, see-through or not, placed
// inside the screen and across its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_local.h"
#include "tests/fixture_files.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr uint32_t kKey = 0x00FF80;  // the see-through colour
constexpr uint32_t kBackground = 0x404040;

// A bullet-sized disc on the see-through colour, every pixel its own
// colour, and an odd-sized picture with no symmetry at all.
uint32_t DiscPixel(int x, int y) {
  const double dx = x + 0.5 - 6, dy = y + 0.5 - 6;
  return dx * dx + dy * dy < 30 ? 0x100000u * static_cast<uint32_t>(x + 1) + 0x10u * static_cast<uint32_t>(y + 1) : kKey;
}
uint32_t OddPixel(int x, int y) {
  return (x * 7 + y * 3) % 11 == 0 ? kKey : 0x0A0B0Cu * static_cast<uint32_t>(x + 1) + 0x010000u * static_cast<uint32_t>(y);
}

struct Placement {
  int x, y;
};
// Inside (the first draw of a sprite, then a copy of it), and across each
// edge of the screen.
constexpr Placement kPlacements[] = {{120, 100}, {330, 170}, {2, 3}, {476, 268}, {240, 1}};

struct Draw {
  int image;
  double scale;
  double angle;
  int transparent;
  int mirror;
};

class TurnShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
    SetTransparentColor(0, 255, 128);
    disc_ = Load("disc.bmp", 12, 12, DiscPixel);
    odd_ = Load("odd.bmp", 13, 9, OddPixel);
    ASSERT_GT(disc_, 0);
    ASSERT_GT(odd_, 0);
  }
  void TearDown() override {
    kitimpl::UseTurnTable(true);
    kitimpl::KeepTurnedSprites(true);
    KitEnd();
    headless::Disable();
  }

  int Load(const std::string& name, int w, int h, uint32_t (*pixel)(int, int)) {
    fixture::WriteBytes(folder_.path() / name, fixture::BmpBytes(w, h, pixel));
    return LoadGraphFile((folder_.path() / name).c_str());
  }

  // The draw at every placement, each on a grey square of its own: a hash
  // of the squares' pixels in order.
  static uint64_t Picture(const Draw& d) {
    const int reach = static_cast<int>(std::ceil(d.scale * 9.5)) + 2;
    uint64_t hash = 1469598103934665603ull;
    for (const Placement& p : kPlacements) {
      const int x0 = std::max(0, p.x - reach), x1 = std::min(kScreenWidth, p.x + reach);
      const int y0 = std::max(0, p.y - reach), y1 = std::min(kScreenHeight, p.y + reach);
      DrawRectangle(x0, y0, x1, y1, kBackground, 1);
      DrawRotaGraph(p.x, p.y, d.scale, d.angle, d.image, d.transparent, d.mirror);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) hash = (hash ^ headless::Pixels()[y * kScreenWidth + x]) * 1099511628211ull;
      }
    }
    return hash;
  }

  // Every whole degree from -360 to 360 at the field's scales, both ways
  // round, drawn plainly and then with the shortcuts switched as given
  // (twice: the second time a kept sprite is copied).
  void ExpectSamePictures(bool table, bool kept, int transparent) {
    for (int image : {disc_, odd_}) {
      for (double scale : {1.0, 0.98, 0.5, 0.02, 2.0, 5.0}) {
        std::vector<Draw> draws;
        for (int degrees = -360; degrees <= 360; ++degrees) {
          for (int mirror : {0, 1}) draws.push_back({image, scale, degrees * kRadiansPerDegree, transparent, mirror});
        }
        kitimpl::UseTurnTable(false);
        kitimpl::KeepTurnedSprites(false);
        std::vector<uint64_t> plain;
        for (const Draw& d : draws) plain.push_back(Picture(d));
        kitimpl::UseTurnTable(table);
        kitimpl::KeepTurnedSprites(kept);
        for (int round = 0; round < 2; ++round) {
          for (size_t i = 0; i < draws.size(); ++i) {
            const Draw& d = draws[i];
            ASSERT_EQ(Picture(d), plain[i])
                << "image " << image << ", scale " << scale << ", " << std::lround(d.angle / kRadiansPerDegree)
                << " degrees, mirror " << d.mirror << ", round " << round;
          }
        }
      }
    }
  }

  fixture::ScratchFolder folder_;
  int disc_ = -1, odd_ = -1;
};

TEST_F(TurnShortcuts, TabledTurnsDrawAsComputedOnes) { ExpectSamePictures(true, false, 1); }

TEST_F(TurnShortcuts, KeptSpritesDrawAsMappedOnes) {
  ExpectSamePictures(true, true, 1);
  ExpectSamePictures(true, true, 0);
}

// A kept sprite is shaded as it is copied, so a tinted draw after an
// untinted one (the boss's hit flash) is tinted all the same.
TEST_F(TurnShortcuts, KeptSpritesTakeTheBrightnessOfEachDraw) {
  // Untinted, then tinted, then untinted again.
  auto pictures = [this](int degrees) {
    const Draw d{disc_, 1.0, degrees * kRadiansPerDegree, 1, 0};
    std::vector<uint64_t> three;
    for (int tinted : {0, 1, 0}) {
      SetDrawBrightness(255, tinted ? 172 : 255, tinted ? 172 : 255);
      three.push_back(Picture(d));
    }
    SetDrawBrightness(255, 255, 255);
    return three;
  };
  for (int degrees : {0, 36, 180, 300}) {
    kitimpl::KeepTurnedSprites(false);
    const auto plain = pictures(degrees);
    ASSERT_NE(plain[0], plain[1]);
    kitimpl::KeepTurnedSprites(true);
    EXPECT_EQ(pictures(degrees), plain) << degrees;
  }
}

// Angles that are not whole degrees as the game computes them, and whole
// degrees outside the table, are computed, and still drawn the same.
TEST_F(TurnShortcuts, OtherAnglesAreComputed) {
  const double pi = std::acos(-1.0);
  for (double angle : {pi / 7, -0.0, 1e-300, 30 * pi / 180, 720 * kRadiansPerDegree, -1000 * kRadiansPerDegree,
                       361 * kRadiansPerDegree + 1e-15}) {
    const Draw d{odd_, 1.5, angle, 1, 0};
    kitimpl::UseTurnTable(false);
    kitimpl::KeepTurnedSprites(false);
    const uint64_t plain = Picture(d);
    kitimpl::UseTurnTable(true);
    kitimpl::KeepTurnedSprites(true);
    EXPECT_EQ(Picture(d), plain) << angle;
    EXPECT_EQ(Picture(d), plain) << angle;
  }
}

// Handles are numbered afresh after the kit restarts: a sprite kept for
// the old image under a handle must not be drawn for the new one.
TEST_F(TurnShortcuts, KeptSpritesAreForgottenWithTheirImages) {
  const Draw first{disc_, 1.0, 32 * kRadiansPerDegree, 1, 0};
  const uint64_t oldPicture = Picture(first);
  KitEnd();
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  SetTransparentColor(0, 255, 128);
  const int reloaded = Load("other.bmp", 12, 12, OddPixel);
  ASSERT_EQ(reloaded, disc_) << "the test needs the same handle for another image";
  const Draw again{reloaded, 1.0, 32 * kRadiansPerDegree, 1, 0};
  const uint64_t kept = Picture(again);
  kitimpl::KeepTurnedSprites(false);
  EXPECT_EQ(kept, Picture(again));
  EXPECT_NE(kept, oldPicture);
}

}  // namespace
