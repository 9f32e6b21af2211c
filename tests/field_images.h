// Small images of known colours for the field's drawing tests. The draw
// loops only accept the game's own image tables, so a test image is put into
// one of those tables for the test's life and the table's old handle is put
// back afterwards. Needs the kit started (the FieldTest fixture does it).
//
//   FieldImages images;
//   images.Put(LockImage, 0, images.Solid(4, 4, 0xFF0000));
//   DrawLockMarkers();
//   EXPECT_EQ(FieldImages::At(10, 12), 0xFF0000u);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

class FieldImages {
 public:
  // A colour no test image uses, so every pixel a test draws shows.
  static constexpr int kSeeThroughRed = 0, kSeeThroughGreen = 255, kSeeThroughBlue = 128;

  FieldImages() { SetTransparentColor(kSeeThroughRed, kSeeThroughGreen, kSeeThroughBlue); }
  ~FieldImages() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) *it->entry = it->handle;
  }
  FieldImages(const FieldImages&) = delete;
  FieldImages& operator=(const FieldImages&) = delete;

  int Load(int width, int height, const std::function<uint32_t(int x, int y)>& colourAt) {
    const std::string path = "image" + std::to_string(count_++) + ".bmp";
    fixture::WriteBmp(folder_.path() / path, width, height, colourAt);
    return LoadGraphFile((folder_.path() / path).c_str());
  }
  int Solid(int width, int height, uint32_t colour) {
    return Load(width, height, [colour](int, int) { return colour; });
  }
  // Left half one colour, right half the other: shows mirroring.
  int Halves(int width, int height, uint32_t left, uint32_t right) {
    return Load(width, height, [=](int x, int) { return x < width / 2 ? left : right; });
  }

  // table[index] holds handle until this object goes.
  void Put(int* table, int index, int handle) {
    saved_.push_back({&table[index], table[index]});
    table[index] = handle;
  }

  static uint32_t At(int x, int y) { return headless::Pixels()[y * kScreenWidth + x] & 0xFFFFFFu; }

  // The smallest rectangle holding every pixel of the colour; empty (width
  // 0) when there is none.
  struct Bounds {
    int left, top, width, height;
  };
  static Bounds BoundsOf(uint32_t colour) {
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (At(x, y) != colour) continue;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
  }
  static long NonBlackPixels() {
    long count = 0;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) count += (headless::Pixels()[i] & 0xFFFFFFu) != 0;
    return count;
  }

 private:
  struct Saved {
    int* entry;
    int handle;
  };
  fixture::ScratchFolder folder_;
  int count_ = 0;
  std::vector<Saved> saved_;
};
