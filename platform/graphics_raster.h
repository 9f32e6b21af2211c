// What the picture code's two halves share: the decoded image as drawing
// reads it, the brightness shading, and the affine inverse map that turned
// and scaled draws walk (kit_graphics.cpp draws with it; graphics_turns.cpp
// keeps the pixels of repeated turned draws).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics_decode.h"

namespace kitimpl {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, kSeeThrough set on see-through pixels
};

// Brightness multipliers, copied into each draw so the loops keep them in
// registers rather than re-reading them after every store to the picture.
struct Tint {
  uint32_t r, g, b;
};

inline uint32_t Shade(uint32_t p, const Tint& t) {
  const uint32_t r = ((p >> 16) & 0xFF) * t.r / 255;
  const uint32_t g = ((p >> 8) & 0xFF) * t.g / 255;
  const uint32_t b = (p & 0xFF) * t.b / 255;
  return (r << 16) | (g << 8) | b;
}

// 16.16 fixed point from a double already known to be small, rounded.
inline int64_t Fixed(double v) {
  v *= 65536.0;
  return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// An affine inverse map from a screen box to an image: image column u and
// row v (in image pixels) at the box's first pixel centre, their steps per
// pixel to the right and per row down.
struct AffineMap {
  double u, v, du, dv, rowDu, rowDv;
};

struct FixedMap {
  int64_t u, v, du, dv, rowDu, rowDv;
};

// The map in 16.16 fixed point for a box of boxW x boxH pixels; false when
// it leaves the range the steps can hold.
inline bool ToFixed(const AffineMap& a, int boxW, int boxH, FixedMap& m) {
  // A linear map is largest at the box's corners.
  constexpr double kLimit = 1e9;
  const double lastX = boxW - 1, lastY = boxH - 1;
  for (double cx : {0.0, lastX}) {
    for (double cy : {0.0, lastY}) {
      const double u = a.u + cx * a.du + cy * a.rowDu, v = a.v + cx * a.dv + cy * a.rowDv;
      if (!(std::fabs(u) < kLimit && std::fabs(v) < kLimit)) return false;
    }
  }
  if (!(std::fabs(a.du) < kLimit && std::fabs(a.dv) < kLimit && std::fabs(a.rowDu) < kLimit &&
        std::fabs(a.rowDv) < kLimit)) {
    return false;
  }
  m = {Fixed(a.u), Fixed(a.v), Fixed(a.du), Fixed(a.dv), Fixed(a.rowDu), Fixed(a.rowDv)};
  return true;
}

// Calls put(target pixel, image pixel) for every pixel of a boxW x boxH box
// whose (u, v) falls inside the image; the box's first pixel is `origin`,
// its rows `stride` words apart.
template <typename PutPixel>
inline void WalkAffine(const Image& im, int boxW, int boxH, const FixedMap& m, uint32_t* origin, int stride,
                       PutPixel put) {
  const uint64_t uLimit = static_cast<uint64_t>(im.width) << 16;
  const uint64_t vLimit = static_cast<uint64_t>(im.height) << 16;
  const uint32_t* pix = im.pixels.data();
  const int64_t w = im.width;
  int64_t rowU = m.u, rowV = m.v;
  for (int row = 0; row < boxH; ++row, rowU += m.rowDu, rowV += m.rowDv) {
    int64_t u = rowU, v = rowV;
    uint32_t* dst = origin + static_cast<std::ptrdiff_t>(row) * stride;
    int n = boxW;
    // u and v move linearly along the row, so the pixels inside the image
    // form one run: find its start, draw it, stop at its end.
    for (; n > 0 && !(static_cast<uint64_t>(u) < uLimit && static_cast<uint64_t>(v) < vLimit); --n) {
      ++dst;
      u += m.du;
      v += m.dv;
    }
    for (; n > 0 && static_cast<uint64_t>(u) < uLimit && static_cast<uint64_t>(v) < vLimit; --n) {
      put(dst++, pix[(v >> 16) * w + (u >> 16)]);
      u += m.du;
      v += m.dv;
    }
  }
}

}  // namespace kitimpl
