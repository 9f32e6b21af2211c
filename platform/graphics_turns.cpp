// Turned draws made cheap without changing a pixel: the whole-degree table
// and the kept turned sprites.
#include "platform/graphics_turns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/kit_local.h"

namespace kitimpl {

namespace {

// The game turns its images by whole degrees only, passing degrees times
// kRadiansPerDegree. Such an angle takes its cosine and sine from a table
// filled by the very calls a draw would make on that same double, so the
// picture is the same bit for bit; every other angle is computed.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kTableDegrees = 360;  // -360..360: every angle the game's sprites take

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

// The runs copied with their box's first pixel at `origin`, shaded by the
// brightness as every image draw is.
void DrawTurnedSprite(const TurnedSprite& sprite, uint32_t* origin, int stride, const Tint& tint,
                      bool fullBrightness) {
  for (int i = 0; i < sprite.runCount; ++i) {
    const TurnedRun& run = sprite.runs[i];
    uint32_t* dst = origin + run.y * stride + run.x;
    const uint32_t* src = sprite.pixels + run.first;
    if (fullBrightness) {
      std::memcpy(dst, src, run.count * sizeof(uint32_t));
    } else {
      for (int n = 0; n < run.count; ++n) dst[n] = Shade(src[n], tint);
    }
  }
}

}  // namespace

// The nearest whole degree is the only candidate; multiplying it back
// decides.
const Turn* TabledTurn(double angle) {
  if (!gTurnTableOn) return nullptr;
  const double degrees = angle * kDegreesPerRadian;
  if (!(std::fabs(degrees) < kTableDegrees + 0.5)) return nullptr;
  const int n = static_cast<int>(degrees < 0 ? degrees - 0.5 : degrees + 0.5);
  if (std::bit_cast<uint64_t>(n * kRadiansPerDegree) != std::bit_cast<uint64_t>(angle)) return nullptr;
  return &TurnTable()[n + kTableDegrees];
}

bool DrawKeptTurn(const TurnedDraw& draw, const AffineMap& map, uint32_t* origin, int stride, const Tint& tint,
                  bool fullBrightness) {
  if (!gTurnedOn || draw.boxW * draw.boxH > kTurnedBoxPixels) return false;
  const TurnedKey key{draw.handle, draw.transparent, draw.mirror, draw.boxX, draw.boxY, draw.boxW, draw.boxH,
                      std::bit_cast<uint64_t>(draw.angle), std::bit_cast<uint64_t>(draw.scale)};
  const TurnedSprite* sprite = FindTurnedSprite(*draw.image, key, map);
  if (!sprite) return false;
  DrawTurnedSprite(*sprite, origin, stride, tint, fullBrightness);
  return true;
}

void ResetTurnedSprites() {
  ForgetTurnedSprites();
  std::memset(gTurned, 0, sizeof gTurned);
}

void UseTurnTable(bool on) { gTurnTableOn = on; }

void KeepTurnedSprites(bool on) {
  gTurnedOn = on;
  ForgetTurnedSprites();
}

}  // namespace kitimpl
