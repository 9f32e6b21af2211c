// The picture: a 480x272 buffer of 0x00RRGGBB words drawn by our own
// rasteriser, the same in a window and in headless mode, so that every
// frame's picture is exact and can be read back. Image files are decoded
// once, at load time, into the same word format with the see-through pixels
// marked.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics_decode.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

namespace {

using kitimpl::kSeeThrough;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, kSeeThrough set on see-through pixels
};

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

// The game turns its images by whole degrees only, passing degrees times
// kRadiansPerDegree. Such an angle takes its cosine and sine from a table
// filled by the very calls a draw would make on that same double, so the
// picture is the same bit for bit; every other angle is computed.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kTableDegrees = 360;  // -360..360: every angle the game's sprites take

struct Turn {
  double c, s;
};

bool gTurnTableOn = true;

const Turn* TurnTable() {
  static const auto table = [] {
    struct {
      Turn turns[2 * kTableDegrees + 1];
    } t;
    for (int n = -kTableDegrees; n <= kTableDegrees; ++n) {
      const double angle = n * kRadiansPerDegree;
      t.turns[n + kTableDegrees] = {std::cos(angle), std::sin(angle)};
    }
    return t;
  }();
  return table.turns;
}

// The table's entry when `angle` is, bit for bit, n * kRadiansPerDegree for
// a whole n in the table's range, else nullptr. The nearest whole degree
// is the only candidate; multiplying it back decides.
const Turn* TabledTurn(double angle) {
  if (!gTurnTableOn) return nullptr;
  const double degrees = angle * kDegreesPerRadian;
  if (!(std::fabs(degrees) < kTableDegrees + 0.5)) return nullptr;
  const int n = static_cast<int>(degrees < 0 ? degrees - 0.5 : degrees + 0.5);
  if (std::bit_cast<uint64_t>(n * kRadiansPerDegree) != std::bit_cast<uint64_t>(angle)) return nullptr;
  return &TurnTable()[n + kTableDegrees];
}

// 16.16 fixed point from a double already known to be small, rounded.
int64_t Fixed(double v) {
  v *= 65536.0;
  return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// A screen box [x0, x1) x [y0, y1) filled through an affine inverse map:
// image column u and row v (in image pixels) at the box's first pixel
// centre, their steps per pixel to the right and per row down. Pixels whose
// (u, v) falls outside the image are left alone. Returns false, drawing
// nothing, when the map leaves the range the fixed-point steps can hold
// (only absurd corners or scales get there).
struct AffineMap {
  double u, v, du, dv, rowDu, rowDv;
};

struct FixedMap {
  int64_t u, v, du, dv, rowDu, rowDv;
};

// The map in 16.16 fixed point for a box of boxW x boxH pixels; false when
// it leaves the range the steps can hold.
bool ToFixed(const AffineMap& a, int boxW, int boxH, FixedMap& m) {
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

// ------------------------------------------------------ turned sprites kept
// A field of bullets draws a few images at a few angles and scales
// thousands of times a frame. When a turned draw's box lies wholly inside
// the clip rectangle, its pixels depend only on the image, the angle, the
// scale, the mirror and see-through switches and where the box starts
// relative to (x, y), not on (x, y) itself: the box's first pixel centre is
// box offset + 0.5 from (x, y) exactly. So the first such draw keeps the
// pixels it draws, as runs along the rows, and later draws with the same
// key copy the runs. A clipped draw starts its box elsewhere and is mapped
// pixel by pixel. The sprites live in fixed arrays, four ways to a set.
constexpr int kTurnedSets = 512;
constexpr int kTurnedWays = 4;
constexpr int kTurnedBoxPixels = 1024;  // larger boxes are always mapped
constexpr int kTurnedPixels = 320;      // drawn pixels a kept sprite holds
constexpr int kTurnedRuns = 48;

struct TurnedKey {
  int image;  // 0: the way is empty
  int transparent, mirror;
  int boxX, boxY, boxW, boxH;  // the box from (x, y)
  uint64_t angle, scale;       // the doubles' bits
  bool operator==(const TurnedKey&) const = default;
};

struct TurnedRun {
  int16_t x, y;  // in the box
  uint16_t count, first;  // pixels[first, first + count)
};

struct TurnedSprite {
  int runCount;
  TurnedRun runs[kTurnedRuns];
  uint32_t pixels[kTurnedPixels];  // as drawn at full brightness
};

bool gTurnedOn = true;
TurnedKey gTurnedKeys[kTurnedSets][kTurnedWays];
uint8_t gTurnedNextWay[kTurnedSets];
TurnedSprite gTurned[kTurnedSets][kTurnedWays];

void ForgetTurnedSprites() {
  std::memset(gTurnedKeys, 0, sizeof gTurnedKeys);
  std::memset(gTurnedNextWay, 0, sizeof gTurnedNextWay);
}

// One word of the key stirred into the hash: every input bit reaches the
// high bits that pick the set.
uint64_t MixIn(uint64_t h, uint64_t word) {
  h = (h ^ word) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

uint64_t Pack16(int a, int b, int c, int d) {
  return static_cast<uint64_t>(static_cast<uint16_t>(a)) | static_cast<uint64_t>(static_cast<uint16_t>(b)) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(c)) << 32 | static_cast<uint64_t>(static_cast<uint16_t>(d)) << 48;
}

int TurnedSet(const TurnedKey& k) {
  uint64_t h = MixIn(k.angle, k.scale);
  h = MixIn(h, Pack16(k.image, k.image >> 16, k.transparent, k.mirror));
  h = MixIn(h, Pack16(k.boxX, k.boxY, k.boxW, k.boxH));
  return static_cast<int>((MixIn(h, 0) >> 40) % kTurnedSets);
}

// Maps the box once into scratch and keeps the pixels a draw would set.
// False when the sprite does not fit a kept one.
bool KeepTurnedSprite(const Image& im, const TurnedKey& key, const FixedMap& m, TurnedSprite& sprite) {
  static uint32_t box[kTurnedBoxPixels];
  static bool covered[kTurnedBoxPixels];
  const int size = key.boxW * key.boxH;
  std::fill(covered, covered + size, false);
  WalkAffine(im, key.boxW, key.boxH, m, box, key.boxW, [](uint32_t* dst, uint32_t p) {
    *dst = p;
    covered[dst - box] = true;
  });
  int runs = 0, pixels = 0;
  for (int y = 0; y < key.boxH; ++y) {
    for (int x = 0; x < key.boxW;) {
      auto drawn = [&](int i) {
        const uint32_t p = box[y * key.boxW + i];
        return covered[y * key.boxW + i] && !(key.transparent && (p & kSeeThrough));
      };
      if (!drawn(x)) {
        ++x;
        continue;
      }
      if (runs == kTurnedRuns) return false;
      TurnedRun& run = sprite.runs[runs++];
      run.x = static_cast<int16_t>(x);
      run.y = static_cast<int16_t>(y);
      run.first = static_cast<uint16_t>(pixels);
      for (; x < key.boxW && drawn(x); ++x) {
        if (pixels == kTurnedPixels) return false;
        sprite.pixels[pixels++] = box[y * key.boxW + x] & 0x00FFFFFFu;
      }
      run.count = static_cast<uint16_t>(pixels - run.first);
    }
  }
  sprite.runCount = runs;
  return true;
}

// The kept sprite for the key, made now if need be; nullptr when it cannot
// be kept.
const TurnedSprite* FindTurnedSprite(const Image& im, const TurnedKey& key, const AffineMap& a) {
  const int set = TurnedSet(key);
  for (int way = 0; way < kTurnedWays; ++way) {
    if (gTurnedKeys[set][way] == key) return &gTurned[set][way];
  }
  FixedMap m;
  if (!ToFixed(a, key.boxW, key.boxH, m)) return nullptr;
  const int way = gTurnedNextWay[set];
  gTurnedNextWay[set] = static_cast<uint8_t>((way + 1) % kTurnedWays);
  TurnedSprite& sprite = gTurned[set][way];
  if (!KeepTurnedSprite(im, key, m, sprite)) {
    gTurnedKeys[set][way] = TurnedKey{};
    return nullptr;
  }
  gTurnedKeys[set][way] = key;
  return &sprite;
}

// The runs copied with their box's first pixel at (x0, y0), shaded by the
// brightness as every image draw is.
void DrawTurnedSprite(const TurnedSprite& sprite, int x0, int y0) {
  uint32_t* origin = gScreen + y0 * kScreenWidth + x0;
  const Tint tint = CurrentTint();
  for (int i = 0; i < sprite.runCount; ++i) {
    const TurnedRun& run = sprite.runs[i];
    uint32_t* dst = origin + run.y * kScreenWidth + run.x;
    const uint32_t* src = sprite.pixels + run.first;
    if (gBrightFull) {
      std::memcpy(dst, src, run.count * sizeof(uint32_t));
    } else {
      for (int n = 0; n < run.count; ++n) dst[n] = Shade(src[n], tint);
    }
  }
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0 && size <= kitimpl::kMaxImageFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
      out.resize(static_cast<size_t>(size));
      ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

namespace kitimpl {

uint32_t* ScreenPixels() { return gScreen; }

void UseTurnTable(bool on) { gTurnTableOn = on; }

void KeepTurnedSprites(bool on) {
  gTurnedOn = on;
  ForgetTurnedSprites();
}

void GraphicsReset() {
  ForgetTurnedSprites();  // the handles will name other images
  // Written through now, at the kit's start, so that the page faults of
  // the kept sprites' memory (some 800 pages, milliseconds in all) do not
  // land in the frame in which a full field first appears.
  std::memset(gTurned, 0, sizeof gTurned);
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
  std::vector<uint8_t> bytes;
  kitimpl::DecodedImage decoded;
  if (!ReadWholeFile(path, bytes) || !kitimpl::DecodeImage(bytes.data(), bytes.size(), decoded)) return -1;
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
  if (const Turn* turn = TabledTurn(angle)) {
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
  if (gTurnedOn && unclipped && (x1 - x0) * (y1 - y0) <= kTurnedBoxPixels) {
    const TurnedKey key{image, transparent != 0, mirror != 0, x0 - x, y0 - y, x1 - x0, y1 - y0,
                        std::bit_cast<uint64_t>(angle), std::bit_cast<uint64_t>(scale)};
    if (const TurnedSprite* sprite = FindTurnedSprite(*im, key, m)) {
      DrawTurnedSprite(*sprite, x0, y0);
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
