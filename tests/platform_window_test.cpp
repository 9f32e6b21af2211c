// The window: the whole multiple it opens at on a given display, and where
// the picture goes in it at any size.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit_local.h"

namespace {

TEST(WindowStartSize, LargestWholeMultipleUpToTwoThatFitsTheUsableArea) {
  struct Case {
    int usableW, usableH;
    int want;
  };
  const Case cases[] = {
      {640, 480, 1},
      {1280, 800, 2},
      {1920, 1080, 2},   // never more than 2x, however large the display
      {3840, 2160, 2},
      {960, 544, 2},     // exactly 2x
      {959, 544, 1},     // a pixel short either way
      {960, 543, 1},
      {1280, 520, 1},    // wide enough but a panel takes the height
      {800, 1280, 1},    // a display turned on its side
      {480, 272, 1},
      {320, 240, 1},     // nothing fits: the smallest window all the same
      {0, 0, 1},         // the size could not be read
      {-1, 2000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    EXPECT_EQ(kitimpl::StartScale(c.usableW, c.usableH), c.want);
  }
}

TEST(WindowScaling, LargestWholeMultipleCentredOrShrunkToFit) {
  struct Case {
    int outW, outH;
    kitimpl::PictureRect want;
  };
  const Case cases[] = {
      {960, 544, {0, 0, 960, 544}},       // a window opened at 2x
      {480, 272, {0, 0, 480, 272}},
      {1280, 800, {160, 128, 960, 544}},  // 2x, letterboxed both ways
      {1920, 1080, {240, 132, 1440, 816}},  // 4x is too tall: 3x
      {1000, 1000, {20, 228, 960, 544}},
      {959, 544, {239, 136, 480, 272}},   // one pixel short of 2x falls back to 1x
      {2000, 600, {520, 28, 960, 544}},   // the height decides
      {240, 272, {0, 68, 240, 136}},      // smaller than the picture: shrunk, shape kept
      {480, 100, {152, 0, 176, 100}},
  };
  for (const Case& c : cases) {
    const kitimpl::PictureRect r = kitimpl::FitPicture(c.outW, c.outH);
    SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH));
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

}  // namespace
