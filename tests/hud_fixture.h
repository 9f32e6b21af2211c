// The HUD's images made for the tests: every message, label, console row,
// digit, clock digit, the two pilot modes' menu items and the three stage
// panels as a flat colour of its own, at the size the layouts rely on, so
// that a pixel of the picture names the image drawn there.
//
//   class Panels : public HudTest {};   // a playing field with these images
//   EXPECT_EQ(At(365, 20), hudimages::Label(kLabelHp));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/assets.h"
#include "game/hud.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/field_fixture.h"
#include "tests/fixture_files.h"
#include "tests/image_handles.h"

namespace hudimages {

// Colours kept clear of black, white, the bars' grey and the see-through
// colour; the high byte names the image set, the middle one the entry.
constexpr uint32_t Entry(uint32_t set, int entry) { return set << 16 | static_cast<uint32_t>(entry + 1) << 8 | 0x11u; }
constexpr uint32_t Message(int i) { return Entry(0x21, i); }
constexpr uint32_t Label(int i) { return Entry(0x42, i); }
constexpr uint32_t RowLabel(int row, bool highlighted) { return Entry(0x63, 2 * row + (highlighted ? 1 : 0)); }
constexpr uint32_t Digit(int d) { return Entry(0x84, d); }
constexpr uint32_t ClockDigit(int d) { return Entry(0xa5, d); }
constexpr uint32_t MenuItem(int i) { return Entry(0xc6, i); }
constexpr uint32_t Panel(int i) { return Entry(0xe7, i); }

constexpr int kMessageWidths[15] = {58, 22, 82, 128, 128, 106, 154, 58, 46, 70, 70, 58, 70, 10, 10};
const char* const kMessageNames[15] = {"ready",  "go",    "time_up", "player1_win", "player2_win",
                                       "game_over", "reco_end", "bonus", "bomb_r", "player",
                                       "defeat", "score", "result", "x", "equal"};
const char* const kLabelNames[7] = {"time", "min", "mute", "mute_y", "mute_bar", "hp", "bomb"};
constexpr int kLabelWidths[7] = {46, 10, 25, 25, 3, 25, 25};
constexpr int kLabelHeights[7] = {10, 10, 7, 7, 7, 7, 7};
const char* const kRowNames[6] = {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"};
const char* const kPanelNames[3] = {"dj_player", "dj_set", "game_player"};

inline void WriteFlat(const std::string& path, int width, int height, uint32_t colour) {
  fixture::WriteBmp(path, width, height, [colour](int, int) { return colour; });
}

// Into the working folder.
inline void WriteAll() {
  const std::string font = "image/font/";
  for (int i = 0; i < 15; ++i) WriteFlat(font + kMessageNames[i] + ".bmp", kMessageWidths[i], 10, Message(i));
  for (int i = 0; i < 7; ++i) WriteFlat(font + kLabelNames[i] + ".bmp", kLabelWidths[i], kLabelHeights[i], Label(i));
  for (int r = 0; r < 6; ++r) {
    WriteFlat(font + kRowNames[r] + ".bmp", 37, 7, RowLabel(r, false));
    WriteFlat(font + kRowNames[r] + "_b.bmp", 37, 7, RowLabel(r, true));
  }
  for (int d = 0; d < 10; ++d) {
    WriteFlat(font + std::to_string(d) + ".bmp", 10, 10, Digit(d));
    WriteFlat(font + std::to_string(d) + "_time.bmp", 30, 30, ClockDigit(d));
  }
  WriteFlat(font + "shooting_pl.bmp", 204, 32, MenuItem(0));
  WriteFlat(font + "shooting_lp.bmp", 204, 32, MenuItem(1));
  for (int i = 0; i < 3; ++i) WriteFlat(std::string("image/bg/") + kPanelNames[i] + ".bmp", 16, 16, Panel(i));
}

// The digit whose image colours a pixel, -1 for none.
inline int DigitOf(uint32_t colour) {
  for (int d = 0; d < 10; ++d) {
    if (colour == Digit(d)) return d;
  }
  return -1;
}

}  // namespace hudimages

// A match in play (the field fixture) whose HUD and panel images are the
// flat colours above; no field image exists, so the field draws nothing.
class HudTest : public FieldTest {
 protected:
  void SetUp() override {
    hudimages::WriteAll();
    FieldTest::SetUp();
    LoadAllImages();
  }
  void TearDown() override {
    ClearImageHandles();
    FieldTest::TearDown();
  }

  static uint32_t At(int x, int y) { return headless::Pixels()[y * kScreenWidth + x] & 0xffffffu; }

  // Pixels in columns x1..x2-1 and rows y1..y2-1 that are not black, or
  // that have the given colour.
  static long LitIn(int x1, int y1, int x2, int y2) { return Count(x1, y1, x2, y2, [](uint32_t c) { return c != 0; }); }
  static long CountOf(uint32_t colour, int x1 = 0, int y1 = 0, int x2 = kScreenWidth, int y2 = kScreenHeight) {
    return Count(x1, y1, x2, y2, [colour](uint32_t c) { return c == colour; });
  }
  static long Lit() { return LitIn(0, 0, kScreenWidth, kScreenHeight); }

 private:
  template <typename Test>
  static long Count(int x1, int y1, int x2, int y2, Test test) {
    long count = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) count += test(At(x, y)) ? 1 : 0;
    }
    return count;
  }

  fixture::ScratchFolder folder_;
};
