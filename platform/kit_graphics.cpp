// The picture: a 480x272 buffer of 0x00RRGGBB words drawn by our own
// rasteriser, the same in a window and in headless mode, so that every
// frame's picture is exact and can be read back. Image files are decoded
// once, at load time, into the same word format with the see-through pixels
// marked.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics_decode.h"
#include "platform/graphics_raster.h"
#include "platform/graphics_turns.h"
#include "platform/kit.h"
#include "platform/kit_local.h"
#include "platform/load_budget.h"

namespace {

using kitimpl::AffineMap;
using kitimpl::FixedMap;
using kitimpl::Image;
using kitimpl::kSeeThrough;
using kitimpl::Shade;
using kitimpl::Tint;
using kitimpl::ToFixed;
using kitimpl::WalkAffine;

// Handles are slot index + 1, so that 0 (a never-set handle) is refused too.
constexpr int kMaxImages = 65536;
std::vector<Image> gImages;

uint32_t gScreen[kScreenWidth * kScreenHeight];

// Clip rectangle, already cut to the screen; right and bottom excluded.
int gClipX1 = 0, gClipY1 = 0, gClipX2 = kScreenWidth, gClipY2 = kScreenHeight;

int gBrightR = 255, gBrightG = 255, gBrightB = 255;
bool gBrightFull = true;

uint32_t gKeyColour = 0x000000;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Doubles become ints only after being clamped well inside int's range.
int FloorToInt(double v) {
  if (!(v > -1e8)) return -100000000;
  if (!(v < 1e8)) return 100000000;
  return static_cast<int>(std::floor(v));
}
int CeilToInt(double v) {
  if (!(v > -1e8)) return -100000000;
  if (!(v < 1e8)) return 100000000;
  return static_cast<int>(std::ceil(v));
}

const Image* Lookup(int handle) {
  if (handle <= 0 || handle > static_cast<int>(gImages.size())) return nullptr;
  const Image& im = gImages[handle - 1];
  return im.width > 0 ? &im : nullptr;
}

// One source pixel onto one screen pixel, by the draw's two switches.
template <bool kSkip, bool kShade>
inline void Put(uint32_t* dst, uint32_t p, const Tint& t) {
  if (kSkip && (p & kSeeThrough)) return;
  *dst = kShade ? Shade(p, t) : (p & 0x00FFFFFFu);
}

// Four words of an unshaded straight row copy at once; a see-through word
// keeps the screen's. Returns how many words were done (a multiple of 4).
using Words4 = uint32_t __attribute__((vector_size(16)));

template <bool kSkip>
inline int CopyRowBlocks(uint32_t* dst, const uint32_t* src, int n) {
  const Words4 colour = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Words4 p, d;
    std::memcpy(&p, src + i, sizeof p);
    if (kSkip) {
      std::memcpy(&d, dst + i, sizeof d);
      const Words4 keep = reinterpret_cast<Words4>((p & kSeeThrough) != 0);
      d = (d & keep) | (p & colour & ~keep);
    } else {
      d = p & colour;
    }
    std::memcpy(dst + i, &d, sizeof d);
  }
  return i;
}

Tint CurrentTint() {
  return {static_cast<uint32_t>(gBrightR), static_cast<uint32_t>(gBrightG), static_cast<uint32_t>(gBrightB)};
}

// Calls body.template operator()<kSkip, kShade>() with the draw's switches
// made compile-time, so the inner loops carry no per-pixel branches on them.
template <typename Body>
void Dispatch(bool skip, Body&& body) {
  if (skip) {
    if (gBrightFull) body.template operator()<true, false>();
    else body.template operator()<true, true>();
  } else {
    if (gBrightFull) body.template operator()<false, false>();
    else body.template operator()<false, true>();
  }
}

// A screen box [x0, x1) x [y0, y1) filled through the map. Pixels whose
// (u, v) falls outside the image are left alone. Returns false, drawing
// nothing, when the map leaves the range the fixed-point steps can hold
// (only absurd corners or scales get there).
bool AffineFill(const Image& im, int x0, int x1, int y0, int y1, const AffineMap& a, bool skip) {
  FixedMap m;
  if (!ToFixed(a, x1 - x0, y1 - y0, m)) return false;
  const Tint tint = CurrentTint();
  Dispatch(skip, [&]<bool kSkip, bool kShade>() {
    WalkAffine(im, x1 - x0, y1 - y0, m, gScreen + y0 * kScreenWidth + x0, kScreenWidth,
               [&tint](uint32_t* dst, uint32_t p) { Put<kSkip, kShade>(dst, p, tint); });
  });
  return true;
}

}  // namespace

namespace kitimpl {

uint32_t* ScreenPixels() { return gScreen; }

void GraphicsReset() {
  ResetTurnedSprites();  // the handles will name other images
  for (const Image& im : gImages) PictureBudget().GiveBack(kitimpl::PictureBytes(im.width, im.height));
  gImages.clear();
  gImages.shrink_to_fit();
  gClipX1 = 0;
  gClipY1 = 0;
  gClipX2 = kScreenWidth;
  gClipY2 = kScreenHeight;
  gBrightR = gBrightG = gBrightB = 255;
  gBrightFull = true;
  gKeyColour = 0x000000;
}

}  // namespace kitimpl

int ClearDrawTarget() {
  std::memset(gScreen, 0, sizeof gScreen);
  return 0;
}

int SetDrawTarget(int target) { return target == kDrawTargetBack ? 0 : -1; }

int SetDrawClip(int x1, int y1, int x2, int y2) {
  gClipX1 = Clamp(x1, 0, kScreenWidth);
  gClipY1 = Clamp(y1, 0, kScreenHeight);
  gClipX2 = Clamp(x2, 0, kScreenWidth);
  gClipY2 = Clamp(y2, 0, kScreenHeight);
  if (gClipX2 < gClipX1) gClipX2 = gClipX1;
  if (gClipY2 < gClipY1) gClipY2 = gClipY1;
  return 0;
}

int SetTransparentColor(int red, int green, int blue) {
  gKeyColour = MakeColor(red, green, blue);
  return 0;
}

uint32_t MakeColor(int red, int green, int blue) {
  return (static_cast<uint32_t>(Clamp(red, 0, 255)) << 16) |
         (static_cast<uint32_t>(Clamp(green, 0, 255)) << 8) |
         static_cast<uint32_t>(Clamp(blue, 0, 255));
}

int SetDrawBrightness(int red, int green, int blue) {
  gBrightR = Clamp(red, 0, 255);
  gBrightG = Clamp(green, 0, 255);
  gBrightB = Clamp(blue, 0, 255);
  gBrightFull = gBrightR == 255 && gBrightG == 255 && gBrightB == 255;
  return 0;
}

int LoadGraphFile(const char* path) {
  if (!path || gImages.size() >= static_cast<size_t>(kMaxImages)) return -1;
  kitimpl::LoadBudget& budget = kitimpl::PictureBudget();
  kitimpl::DecodedImage decoded;
  {
    std::vector<uint8_t> bytes;
    if (ReadPlainFile(path, bytes, kitimpl::kMaxImageFileBytes, LongerFile::kRefuse) <= 0) return -1;
    kitimpl::LoadRefusal refusal = kitimpl::DecodeImage(bytes.data(), bytes.size(), budget.Room(), decoded);
    if (refusal == kitimpl::LoadRefusal::kNone && !budget.Take(kitimpl::PictureBytes(decoded.width, decoded.height))) {
      refusal = kitimpl::LoadRefusal::kOverBudget;
    }
    if (refusal != kitimpl::LoadRefusal::kNone) {
      kitimpl::ReportRefusedLoad(path, refusal, budget);
      return -1;
    }
  }
  Image im;
  im.width = decoded.width;
  im.height = decoded.height;
  im.pixels = std::move(decoded.pixels);
  im.pixels.resize(static_cast<size_t>(im.width) * im.height);
  im.pixels.shrink_to_fit();
  for (uint32_t& p : im.pixels) {
    if ((p & 0x00FFFFFFu) == gKeyColour) p |= kSeeThrough;
  }
  gImages.push_back(std::move(im));
  return static_cast<int>(gImages.size());
}

int GetGraphSize(int image, int* width, int* height) {
  const Image* im = Lookup(image);
  if (!im) return -1;
  if (width) *width = im->width;
  if (height) *height = im->height;
  return 0;
}

int DrawPixel(int x, int y, uint32_t colour) {
  if (x < gClipX1 || x >= gClipX2 || y < gClipY1 || y >= gClipY2) return 0;
  gScreen[y * kScreenWidth + x] = colour & 0x00FFFFFFu;
  return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int fill) {
  if (x2 <= x1 || y2 <= y1) return 0;
  const uint32_t c = colour & 0x00FFFFFFu;
  auto hline = [c](int xa, int xb, int y) {  // columns xa..xb-1 of row y
    if (y < gClipY1 || y >= gClipY2) return;
    xa = std::max(xa, gClipX1);
    xb = std::min(xb, gClipX2);
    for (int x = xa; x < xb; ++x) gScreen[y * kScreenWidth + x] = c;
  };
  auto vline = [c](int x, int ya, int yb) {  // rows ya..yb-1 of column x
    if (x < gClipX1 || x >= gClipX2) return;
    ya = std::max(ya, gClipY1);
    yb = std::min(yb, gClipY2);
    for (int y = ya; y < yb; ++y) gScreen[y * kScreenWidth + x] = c;
  };
  if (fill) {
    for (int y = std::max(y1, gClipY1); y < std::min(y2, gClipY2); ++y) hline(x1, x2, y);
    return 0;
  }
  hline(x1, x2, y1);
  if (y2 - 1 > y1) hline(x1, x2, y2 - 1);
  if (y2 - 1 > y1 + 1) {
    vline(x1, y1 + 1, y2 - 1);
    if (x2 - 1 > x1) vline(x2 - 1, y1 + 1, y2 - 1);
  }
  return 0;
}

int DrawGraph(int x, int y, int image, int transparent) {
  const Image* im = Lookup(image);
  if (!im) return -1;
  // In 64 bits: x + width must not overflow for any x.
  const int64_t left = x, top = y;
  const int x0 = static_cast<int>(std::max<int64_t>(left, gClipX1));
  const int x1 = static_cast<int>(std::min<int64_t>(left + im->width, gClipX2));
  const int y0 = static_cast<int>(std::max<int64_t>(top, gClipY1));
  const int y1 = static_cast<int>(std::min<int64_t>(top + im->height, gClipY2));
  if (x0 >= x1 || y0 >= y1) return 0;
  const Tint tint = CurrentTint();
  Dispatch(transparent != 0, [&]<bool kSkip, bool kShade>() {
    for (int dy = y0; dy < y1; ++dy) {
      const uint32_t* src = im->pixels.data() + static_cast<size_t>(dy - top) * im->width + (x0 - left);
      uint32_t* dst = gScreen + dy * kScreenWidth + x0;
      int n = x1 - x0;
      if constexpr (!kShade) {
        // Full-screen pictures (the title, every frame it shows) go four
        // words at a time.
        const int blocks = CopyRowBlocks<kSkip>(dst, src, n);
        dst += blocks;
        src += blocks;
        n -= blocks;
      }
      for (; n > 0; --n) Put<kSkip, kShade>(dst++, *src++, tint);
    }
  });
  return 0;
}

// Every screen pixel of the turned box is mapped back into the image
// (nearest sample) by fixed-point steps along the row; pixel centres are
// mapped, so quarter turns and unit scale come out exact.
int DrawRotaGraph(int x, int y, double scale, double angle, int image, int transparent,
                  int mirror) {
  const Image* im = Lookup(image);
  if (!im) return -1;
  // Below a millionth the image covers no pixel centre anywhere on screen.
  if (!std::isfinite(scale) || !std::isfinite(angle) || std::fabs(scale) < 1e-6) return 0;
  const int w = im->width, h = im->height;
  const int cx = w / 2, cy = h / 2;
  // Scales, and angles off the table, repeat from draw to draw: keep the
  // last ones.
  static double lastAngle = 0.0, lastScale = 1.0, lastC = 1.0, lastS = 0.0, invS = 1.0;
  double c, s;
  if (const kitimpl::Turn* turn = kitimpl::TabledTurn(angle)) {
    c = turn->c;
    s = turn->s;
  } else {
    if (angle != lastAngle) {
      lastAngle = angle;
      lastC = std::cos(angle);
      lastS = std::sin(angle);
    }
    c = lastC;
    s = lastS;
  }
  if (scale != lastScale) {
    lastScale = scale;
    invS = 1.0 / scale;
  }

  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  const double cornerX[4] = {-static_cast<double>(cx), static_cast<double>(w - cx),
                             static_cast<double>(w - cx), -static_cast<double>(cx)};
  const double cornerY[4] = {-static_cast<double>(cy), -static_cast<double>(cy),
                             static_cast<double>(h - cy), static_cast<double>(h - cy)};
  for (int i = 0; i < 4; ++i) {
    const double px = x + scale * (c * cornerX[i] - s * cornerY[i]);
    const double py = y + scale * (s * cornerX[i] + c * cornerY[i]);
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  const int boxX0 = FloorToInt(minX), boxX1 = CeilToInt(maxX);
  const int boxY0 = FloorToInt(minY), boxY1 = CeilToInt(maxY);
  const int x0 = std::max(boxX0, gClipX1), x1 = std::min(boxX1, gClipX2);
  const int y0 = std::max(boxY0, gClipY1), y1 = std::min(boxY1, gClipY2);
  if (x0 >= x1 || y0 >= y1) return 0;

  // Inverse map: image point = R(-angle) * (screen point - (x, y)) / scale + centre.
  // A mirrored draw reads column w-1-u, that is w - u with the pixel edges
  // kept: a hair less than w, so that u exactly on an edge goes the same way.
  const double rx0 = x0 + 0.5 - x, ry0 = y0 + 0.5 - y;
  AffineMap m{(c * rx0 + s * ry0) * invS + cx, (-s * rx0 + c * ry0) * invS + cy,
              c * invS, -s * invS, s * invS, c * invS};
  if (mirror) {
    m.u = (w - 1.0 / 65536.0) - m.u;
    m.du = -m.du;
    m.rowDu = -m.rowDu;
  }
  const bool unclipped = x0 == boxX0 && x1 == boxX1 && y0 == boxY0 && y1 == boxY1;
  if (unclipped) {
    const kitimpl::TurnedDraw draw{im, image, transparent != 0, mirror != 0, x0 - x, y0 - y, x1 - x0, y1 - y0,
                                   angle, scale};
    if (kitimpl::DrawKeptTurn(draw, m, gScreen + y0 * kScreenWidth + x0, kScreenWidth, CurrentTint(), gBrightFull)) {
      return 0;
    }
  }
  AffineFill(*im, x0, x1, y0, y1, m, transparent != 0);
  return 0;
}

// The image spread over the quadrilateral by the inverse of the bilinear
// map of its corners: exact on axis-aligned rectangles, and a trapezoid's
// rows stay straight and evenly spaced. Parallelograms, the usual case,
// take the affine path.
int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent) {
  const Image* im = Lookup(image);
  if (!im) return -1;
  const int minX = std::max(std::min({x1, x2, x3, x4}), gClipX1);
  const int maxX = std::min(std::max({x1, x2, x3, x4}), gClipX2);
  const int minY = std::max(std::min({y1, y2, y3, y4}), gClipY1);
  const int maxY = std::min(std::max({y1, y2, y3, y4}), gClipY2);
  if (minX >= maxX || minY >= maxY) return 0;

  // p(u, v) = a + u e + v f + u v g, a top-left, u along the top edge, v down the left.
  // Differences of ints are exact in double; the cross products are exact
  // too for corners within the screen's neighbourhood.
  const double ax = x1, ay = y1;
  const double ex = double(x2) - x1, ey = double(y2) - y1;
  const double fx = double(x4) - x1, fy = double(y4) - y1;
  const double gx = double(x1) - x2 + x3 - x4, gy = double(y1) - y2 + y3 - y4;
  const double k2 = gx * fy - gy * fx;
  const double ef = ex * fy - ey * fx;
  const int w = im->width, h = im->height;
  const uint32_t* pix = im->pixels.data();

  if (gx == 0.0 && gy == 0.0) {
    // A parallelogram (rectangles among them): the inverse map is affine,
    // u = (h x f) / (e x f), v = (e x h) / (e x f).
    if (ef == 0.0) return 0;
    const double hx = minX + 0.5 - ax, hy = minY + 0.5 - ay;
    const double su = w / ef, sv = h / ef;
    const AffineMap m{(hx * fy - hy * fx) * su, (ex * hy - ey * hx) * sv, fy * su, -ey * sv, -fx * su, ex * sv};
    if (AffineFill(*im, minX, maxX, minY, maxY, m, transparent != 0)) return 0;
    // Out of the fixed-point range: the per-pixel path below copes.
  }

  auto solveU = [&](double hx, double hy, double v, double& u) {
    const double dx = ex + gx * v, dy = ey + gy * v;
    if (std::fabs(dx) >= std::fabs(dy)) {
      if (dx == 0.0) return false;
      u = (hx - fx * v) / dx;
    } else {
      u = (hy - fy * v) / dy;
    }
    return true;
  };
  auto inside = [](double t) { return t >= 0.0 && t < 1.0; };

  const Tint tint = CurrentTint();
  Dispatch(transparent != 0, [&]<bool kSkip, bool kShade>() {
    for (int py = minY; py < maxY; ++py) {
      const double hy = py + 0.5 - ay;
      uint32_t* dst = gScreen + py * kScreenWidth;
      for (int px = minX; px < maxX; ++px) {
        const double hx = px + 0.5 - ax;
        const double k1 = ef + (hx * gy - hy * gx);
        const double k0 = hx * ey - hy * ex;
        double u = -1.0, v = -1.0;
        if (k2 == 0.0) {
          if (k1 == 0.0) continue;
          v = -k0 / k1;
          if (!inside(v) || !solveU(hx, hy, v, u)) continue;
        } else {
          const double disc = k1 * k1 - 4.0 * k2 * k0;
          if (disc < 0.0) continue;
          const double q = -0.5 * (k1 + std::copysign(std::sqrt(disc), k1));
          double roots[2] = {q / k2, q != 0.0 ? k0 / q : -1.0};
          bool found = false;
          for (double r : roots) {
            double ur;
            if (inside(r) && solveU(hx, hy, r, ur) && inside(ur)) {
              v = r;
              u = ur;
              found = true;
              break;
            }
          }
          if (!found) continue;
        }
        if (!inside(u)) continue;
        const int su = std::min(static_cast<int>(u * w), w - 1);
        const int sv = std::min(static_cast<int>(v * h), h - 1);
        Put<kSkip, kShade>(dst + px, pix[static_cast<size_t>(sv) * w + su], tint);
      }
    }
  });
  return 0;
}
