// The title picture, the menu cursor with its sound, the menu's sprites and
// the best-score display, drawn on the headless picture from small images
// made for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/match.h"
#include "game/pads.h"
#include "game/starfield.h"
#include "game/title_menu.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"
#include "tests/image_handles.h"

namespace {

namespace fs = std::filesystem;

// Pixels of this colour are skipped when an image is drawn with transparency; each menu image
// carries one at 1,1 so the tests can find the gap it leaves.
constexpr uint32_t kSeeThrough = 0x00ff80;  // red 0, green 255, blue 128

// A short 16-bit mono tone, long enough to be still playing in the frame
// in which it was started.
void WriteWav(const fs::path& path) {
  fixture::WriteBytes(path, fixture::WavBytes(22050, fixture::SquareWave(22050 / 2, 25, 8000)));
}

// The red channel steps by 0x10 per digit, so a drawn pixel's colour names its digit: d 3 gives
// 0x4040c0.
uint32_t DigitColour(int d) { return 0x100000u * static_cast<uint32_t>(d + 1) + 0x0040c0u; }
// Distinct, non-black colours per menu image, none equal to the see-through one: entry 6, the
// arrows, gives 0xe0e0e7.
uint32_t MenuColour(int i) { return 0x202020u * static_cast<uint32_t>(i + 1) + 0x000007u; }
constexpr uint32_t kLabelColour = 0xc0c000;
// Indexed like kMenuNames; the widths set where each right-aligned entry starts and, with the
// heights, the lit-pixel counts below.
constexpr int kMenuWidths[7] = {204, 204, 180, 180, 124, 128, 100};
constexpr int kMenuHeights[7] = {32, 32, 32, 32, 32, 32, 16};
const char* const kMenuNames[7] = {"shooting_pl", "shooting_lp", "music_rc", "music_lp",
                                   "taisen",      "gameend",     "sayuu"};

// Handles go back to -1, so a test starts with nothing loaded and a sound that failed to load
// shows as -1.
void ResetHandles() {
  ClearImageHandles();
  EffectSounds = {-1, -1, -1, -1};
}

// A headless kit in a scratch working folder holding the menu's images
// (each a flat colour with one see-through pixel at 1,1), the ten digits,
// the hiscore label and the cursor sound; no title picture.
class TitleMenu : public ::testing::Test {
 protected:
  // Every file must be in the scratch folder before LoadAllImages and LoadEffectSounds read them,
  // and the menu sprites are set up only once the images are loaded.
  void SetUp() override {
    for (int i = 0; i < 7; ++i) {
      fixture::WriteBmp(fs::path("image/font") / (std::string(kMenuNames[i]) + ".bmp"), kMenuWidths[i],
               kMenuHeights[i], [i](int x, int y) { return x == 1 && y == 1 ? kSeeThrough : MenuColour(i); });
    }
    for (int d = 0; d < 10; ++d) {
      fixture::WriteBmp(fs::path("image/font") / (std::to_string(d) + ".bmp"), 12, 12,
               [d](int, int) { return DigitColour(d); });
    }
    fixture::WriteBmp("image/font/hiscore.bmp", 30, 10, [](int, int) { return kLabelColour; });
    WriteWav("sound/1b.wav");

    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    ResetHandles();
    LoadAllImages();
    LoadEffectSounds();
    ASSERT_NE(EffectSounds.cursor, -1);
    InitMenuSprites();
    MenuCursor = 0;
    Input = {0, 0, 0, 0};
  }

  // The cursor, input and best scores are globals that outlive the fixture, so each is put back
  // here for the next test.
  void TearDown() override {
    KitEnd();
    headless::Disable();
    ResetHandles();
    BestScores[0] = BestScores[1] = 0;
    MenuCursor = 0;
    Input = {0, 0, 0, 0};
  }

  // Only the low 24 bits are compared, so the top byte of a pixel never affects a check.
  static uint32_t At(int x, int y) { return headless::Pixels()[y * kScreenWidth + x] & 0xffffffu; }

  static int LitPixels() {
    int lit = 0;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) lit += (headless::Pixels()[i] & 0xffffffu) != 0;
    return lit;
  }

  fixture::ScratchFolder folder_;
};

struct CursorCase {
  int32_t from;
  PadState previous;
  PadState now;
  int32_t to;
  bool sounds;
};

// When both directions are newly pressed, right is applied and then left, and the sound plays for
// either press: from 2 the cursor goes to 3 and back to 2; from 5 right is blocked and left gives
// 4. A direction already held in the previous frame is ignored.
TEST_F(TitleMenu, CursorMovesOnPressesWithinItsEnds) {
  const CursorCase cases[] = {
      {0, 0, kPadRight, 1, true},            {4, 0, kPadRight, 5, true},            {5, 0, kPadRight, 5, false},
      {3, 0, kPadLeft, 2, true},             {1, 0, kPadLeft, 0, true},             {0, 0, kPadLeft, 0, false},
      {2, 0, kPadLeft | kPadRight, 2, true}, {5, 0, kPadLeft | kPadRight, 4, true},
      {0, 0, kPadLeft | kPadRight, 0, true},
      {2, kPadRight, kPadRight, 2, false},   {2, kPadLeft, kPadLeft, 2, false},
      {2, kPadLeft, kPadLeft | kPadRight, 3, true},
      {2, 0, kPadDown | kPadUp | kPadA | kPadB | kPadC | kPadBack | kPadStart, 2, false},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << std::hex << " pad " << c.previous << "->" << c.now);
    // Stopping the cursor sound first means a sound left playing by the previous case cannot count
    // for this one.
    StopSoundHandle(EffectSounds.cursor);
    ASSERT_EQ(IsSoundPlaying(EffectSounds.cursor), 0);
    MenuCursor = c.from;
    Input.Pad1Previous = c.previous;
    Input.Pad1Now = c.now;
    UpdateMenuCursor();
    EXPECT_EQ(MenuCursor, c.to);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.cursor), c.sounds ? 1 : 0);
  }
}

// Only the frame in which right goes from up to down moves the cursor, so 30 held frames move it
// once and a release and fresh press move it again.
TEST_F(TitleMenu, HeldDirectionMovesOnce) {
  MenuCursor = 1;
  for (int frame = 0; frame < 30; ++frame) {
    Input.Pad1Previous = Input.Pad1Now;
    Input.Pad1Now = kPadRight;
    UpdateMenuCursor();
  }
  EXPECT_EQ(MenuCursor, 2);
  Input.Pad1Previous = Input.Pad1Now;
  Input.Pad1Now = 0;
  UpdateMenuCursor();
  Input.Pad1Previous = Input.Pad1Now;
  Input.Pad1Now = kPadRight;
  UpdateMenuCursor();
  EXPECT_EQ(MenuCursor, 3);
}

// Only the entry under the cursor, right-aligned at y 208, and the arrows
// below it; the see-through pixel of each is skipped.
TEST_F(TitleMenu, MenuShowsTheEntryUnderTheCursorAndTheArrows) {
  // Each start is 480 minus the entry's width: 480 - 204 = 276, 480 - 128 = 352.
  const int itemX[6] = {276, 276, 300, 300, 356, 352};
  for (int cursor = 0; cursor < 6; ++cursor) {
    SCOPED_TRACE(cursor);
    MenuCursor = cursor;
    ClearDrawTarget();
    DrawMenu();
    const int x = itemX[cursor];
    EXPECT_EQ(At(x, 208), MenuColour(cursor));
    EXPECT_EQ(At(479, 239), MenuColour(cursor)) << "ends at the right edge";
    EXPECT_EQ(At(x - 1, 208), 0u);
    EXPECT_EQ(At(x, 207), 0u);
    EXPECT_EQ(At(x + 1, 209), 0u) << "see-through pixel";
    // The 100 x 16 arrows sit at 338,240, so their last pixel is 437,255.
    EXPECT_EQ(At(338, 240), MenuColour(6));
    EXPECT_EQ(At(437, 255), MenuColour(6));
    EXPECT_EQ(At(339, 241), 0u) << "see-through pixel";
    // The entry's area and the arrows' area, each less its one see-through pixel: for cursor 0,
    // 204 x 32 - 1 + 1600 - 1 = 8126.
    EXPECT_EQ(LitPixels(), kMenuWidths[cursor] * 32 - 1 + 100 * 16 - 1);
  }
}

struct HiscoreCase {
  int32_t cursor;
  int32_t best[2];
  const char* shown;
};

// The score shown belongs to the entry under the cursor, clamped to 0..99999 and padded to five
// digits: 278950 shows 99999, -1 shows 00000.
TEST_F(TitleMenu, BestScoreDigits) {
  const HiscoreCase cases[] = {
      {0, {0, 55555}, "00000"},
      {0, {37950, 0}, "37950"},
      {0, {7, 0}, "00007"},
      {0, {99999, 0}, "99999"},
      {1, {11111, 22222}, "22222"},
      {1, {0, 278950}, "99999"},
      {1, {0, 100000}, "99999"},
      {1, {0, INT32_MAX}, "99999"},
      {0, {-1, 0}, "00000"},
      {0, {INT32_MIN, 0}, "00000"},
  };
  for (const HiscoreCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " best " << c.best[c.cursor]);
    MenuCursor = c.cursor;
    BestScores[0] = c.best[0];
    BestScores[1] = c.best[1];
    ClearDrawTarget();
    DrawMenuHiscore();
    EXPECT_EQ(At(385, 176), kLabelColour);
    std::string shown;
    for (int i = 0; i < 5; ++i) {
      // A digit cell's top-left and bottom-right pixels must match, so each 12 x 12 cell holds one
      // digit; a colour no digit uses leaves '?'.
      const uint32_t colour = At(420 + 12 * i, 188);
      EXPECT_EQ(At(420 + 12 * i + 11, 199), colour);
      char digit = '?';
      for (int d = 0; d < 10; ++d) {
        if (DigitColour(d) == colour) digit = static_cast<char>('0' + d);
      }
      shown += digit;
    }
    EXPECT_EQ(shown, c.shown);
    // The 30 x 10 label is 300 pixels and the five digits 720, 1020 in all.
    EXPECT_EQ(LitPixels(), 30 * 10 + 5 * 12 * 12) << "the label and five digits, nothing else";
  }
}

TEST_F(TitleMenu, NoBestScoreOffThePilotModes) {
  BestScores[0] = BestScores[1] = 12345;
  // Off the first two entries nothing is drawn, the label included.
  for (int32_t cursor : {2, 3, 4, 5}) {
    MenuCursor = cursor;
    ClearDrawTarget();
    DrawMenuHiscore();
    EXPECT_EQ(LitPixels(), 0) << cursor;
  }
}

// The title is drawn whole, its see-through colour included.
TEST_F(TitleMenu, TitleIsDrawnWithoutTransparency) {
  // The see-through colour is set to kSeeThrough, so the left half of the title would vanish if
  // the title were drawn with transparency.
  SetTransparentColor(0, 255, 128);
  fixture::WriteBmp("title.bmp", 480, 272, [](int x, int) { return x < 240 ? kSeeThrough : 0x102030u; });
  TitleImage = LoadGraphFile("title.bmp");
  ASSERT_NE(TitleImage, -1);
  ClearDrawTarget();
  DrawTitleBackground();
  EXPECT_EQ(At(0, 0), kSeeThrough);
  EXPECT_EQ(At(239, 271), kSeeThrough);
  EXPECT_EQ(At(479, 271), 0x102030u);
}

// Without its picture the title shows the stars on black, and nothing else
// changes: the stars move and draw as ever.
TEST_F(TitleMenu, MissingTitleShowsOnlyStarsOnBlack) {
  // SetUp writes no title picture, so loading leaves the handle at -1.
  ASSERT_EQ(TitleImage, -1);
  headless::SeedRandom(3);
  InitStarField();
  // The frames run in the order the title screen uses; the expected picture is built from the pool
  // after the last update, and stars at x 480 or beyond are left out as off-screen.
  for (int frame = 0; frame < 5; ++frame) {
    ClearDrawTarget();
    UpdateStarField();
    DrawTitleBackground();
    DrawStarField();
  }
  std::vector<uint32_t> expected(kScreenWidth * kScreenHeight, 0);
  int live = 0;
  for (const Star& star : StarPool) {
    if (!star.inUse) continue;
    ++live;
    if (star.x < kScreenWidth) expected[star.y * kScreenWidth + star.x] = static_cast<uint32_t>(star.colour);
  }
  // With more than 50 live stars, the pixel-by-pixel match cannot pass on an empty screen alone.
  ASSERT_GT(live, 50);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    ASSERT_EQ(headless::Pixels()[i] & 0xffffffu, expected[i]) << "pixel " << i;
  }
}

}  // namespace
