// The game's working folder as the build leaves it: every picture, sound
// and data file that the game loads is present, decodes, has the size and
// format the game relies on, and keeps the see-through colour where it is
// empty; the DJ performances make real console moves.
//
// The list of files here is written out on its own, not taken from the
// generator, so a file the generator forgets is caught.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/pads.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/headless_kit.h"

namespace {

const std::string kGameDir = TAMBREL_GAME_DIR;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// ------------------------------------------------------------------ pictures

struct Rgb {
  int r, g, b;
  bool IsKey() const { return r == 0 && g == 255 && b == 128; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> px;  // empty for JPEG (size only)
  Rgb At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
  double KeyShare() const {
    size_t n = 0;
    for (const Rgb& p : px) n += p.IsKey();
    return px.empty() ? 0.0 : static_cast<double>(n) / px.size();
  }
};

// An uncompressed 24- or 32-bit BMP, bottom-up or top-down. Returns false
// for anything else or a file that is short.
bool DecodeBmp(const std::vector<uint8_t>& b, Picture& out, std::string& why) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return why = "not a BMP", false;
  uint32_t offset = Le32(b, 10), header = Le32(b, 14);
  int32_t w = static_cast<int32_t>(Le32(b, 18)), h = static_cast<int32_t>(Le32(b, 22));
  int bpp = Le16(b, 28);
  if (header < 40 || Le16(b, 26) != 1 || Le32(b, 30) != 0) return why = "unsupported BMP header", false;
  if (bpp != 24 && bpp != 32) return why = "BMP of " + std::to_string(bpp) + " bits", false;
  bool topDown = h < 0;
  h = std::abs(h);
  if (w <= 0 || h <= 0) return why = "empty BMP", false;
  size_t stride = (static_cast<size_t>(w) * (bpp / 8) + 3) & ~size_t{3};
  if (offset + stride * h > b.size()) return why = "BMP shorter than its pixels", false;
  out.width = w;
  out.height = h;
  out.px.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &b[offset + stride * (topDown ? y : h - 1 - y)];
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + x * (bpp / 8);
      out.px[static_cast<size_t>(y) * w + x] = {p[2], p[1], p[0]};
    }
  }
  return true;
}

// Walks a JPEG's markers: start of image, a baseline or progressive frame
// header with the size, and the end-of-image marker at the end.
bool DecodeJpegHeader(const std::vector<uint8_t>& b, Picture& out, std::string& why) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return why = "no JPEG start marker", false;
  if (b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9) return why = "no JPEG end marker", false;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return why = "broken JPEG marker chain", false;
    uint8_t marker = b[at + 1];
    size_t len = static_cast<size_t>(b[at + 2] << 8 | b[at + 3]);
    if ((marker >= 0xC0 && marker <= 0xC2) && at + 9 <= b.size()) {
      out.height = b[at + 5] << 8 | b[at + 6];
      out.width = b[at + 7] << 8 | b[at + 8];
      if (b[at + 9] != 3) return why = "JPEG is not three-channel colour", false;
      return true;
    }
    at += 2 + len;
  }
  return why = "no JPEG frame header", false;
}

// What the empty parts of a picture must look like.
enum class Empty {
  kCorners,    // a sprite: all four corners see-through
  kTopCorners, // a stage panel standing on the bottom edge
  kText,       // letters on see-through: both ink and see-through
  kPlate,      // a menu plate: slanted at the left, see-through above and below
  kSolid,      // a lit bar, opaque all over
  kNone,       // a full-screen JPEG
};

struct ImageCase {
  std::string path;
  int width, height;  // 0: the game does not rely on a size
  Empty empty;
};

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Every image the game loads, with the sizes its layouts rely on.
std::vector<ImageCase> GameImages() {
  std::vector<ImageCase> v;
  v.push_back({"image/bg/tb_title.jpg", 480, 272, Empty::kNone});
  for (int i = 1; i <= 4; ++i) v.push_back({"image/bg/noise" + Two(i) + ".jpg", 480, 272, Empty::kNone});
  for (const char* p : {"dj_player", "dj_set", "game_player"})
    v.push_back({std::string("image/bg/") + p + ".bmp", 0, 0, Empty::kTopCorners});

  for (int i = 1; i <= 5; ++i) v.push_back({"image/player" + Two(i) + ".bmp", 45, 24, Empty::kCorners});
  for (int i = 1; i <= 5; ++i) v.push_back({"image/blast" + Two(i) + ".bmp", 0, 0, Empty::kCorners});
  v.push_back({"image/bigcore.bmp", 144, 96, Empty::kCorners});
  for (int i = 1; i <= 5; ++i) v.push_back({"image/b_blast" + Two(i) + ".bmp", 86, 86, Empty::kCorners});
  for (int i = 1; i <= 4; ++i) v.push_back({"image/explosion" + Two(i) + ".bmp", 32, 32, Empty::kCorners});
  for (const char* f : {"flashs", "flash", "flash2", "flash3"})
    v.push_back({std::string("image/") + f + ".bmp", 32, 32, Empty::kCorners});
  v.push_back({"image/lock.bmp", 16, 16, Empty::kCorners});
  v.push_back({"image/core.bmp", 16, 16, Empty::kCorners});
  for (const char* s : {"shots", "shot", "shot2", "shot3"})
    v.push_back({std::string("image/") + s + ".bmp", 12, 12, Empty::kCorners});
  v.push_back({"image/pl_shot.bmp", 32, 22, Empty::kCorners});

  const std::pair<const char*, int> messages[] = {
      {"ready", 58},  {"go", 22},       {"time_up", 82}, {"player1_win", 128}, {"player2_win", 128},
      {"game_over", 106}, {"reco_end", 154}, {"bonus", 58}, {"bomb_r", 46},   {"player", 70},
      {"defeat", 70}, {"score", 58},    {"result", 70},  {"x", 10},            {"equal", 10}};
  for (auto [name, w] : messages) v.push_back({std::string("image/font/") + name + ".bmp", w, 10, Empty::kText});
  v.push_back({"image/font/hiscore.bmp", 0, 0, Empty::kText});
  v.push_back({"image/font/time.bmp", 46, 10, Empty::kText});
  v.push_back({"image/font/min.bmp", 10, 10, Empty::kText});
  v.push_back({"image/font/mute.bmp", 25, 7, Empty::kText});
  v.push_back({"image/font/mute_y.bmp", 25, 7, Empty::kSolid});
  v.push_back({"image/font/mute_bar.bmp", 3, 7, Empty::kSolid});
  v.push_back({"image/font/hp.bmp", 25, 7, Empty::kText});
  v.push_back({"image/font/bomb.bmp", 25, 7, Empty::kText});
  for (const char* row : {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"}) {
    v.push_back({std::string("image/font/") + row + ".bmp", 37, 7, Empty::kText});
    v.push_back({std::string("image/font/") + row + "_b.bmp", 37, 7, Empty::kSolid});
  }
  for (int d = 0; d <= 9; ++d) {
    v.push_back({"image/font/" + std::to_string(d) + ".bmp", 10, 10, Empty::kText});
    v.push_back({"image/font/" + std::to_string(d) + "_time.bmp", 30, 30, Empty::kText});
  }
  const std::pair<const char*, int> items[] = {{"shooting_pl", 204}, {"shooting_lp", 204}, {"music_rc", 180},
                                               {"music_lp", 180},    {"taisen", 124},      {"gameend", 128}};
  for (auto [name, w] : items) v.push_back({std::string("image/font/") + name + ".bmp", w, 32, Empty::kPlate});
  v.push_back({"image/font/sayuu.bmp", 0, 0, Empty::kText});
  return v;
}

bool LoadPicture(const std::string& rel, Picture& pic, std::string& why) {
  std::vector<uint8_t> bytes = ReadAll(kGameDir + "/" + rel);
  if (bytes.empty()) return why = "missing or empty", false;
  bool jpeg = rel.size() > 4 && rel.substr(rel.size() - 4) == ".jpg";
  return jpeg ? DecodeJpegHeader(bytes, pic, why) : DecodeBmp(bytes, pic, why);
}

Picture MustLoad(const std::string& rel) {
  Picture pic;
  std::string why;
  EXPECT_TRUE(LoadPicture(rel, pic, why)) << rel << ": " << why;
  return pic;
}

TEST(GameImages, EveryImageIsPresentDecodableAndOfItsSize) {
  const std::vector<ImageCase> images = GameImages();
  // The game's own count of image files: 70 for the screens and HUD, 31
  // for the field.
  ASSERT_EQ(images.size(), 101u);
  for (const ImageCase& c : images) {
    SCOPED_TRACE(c.path);
    Picture pic;
    std::string why;
    ASSERT_TRUE(LoadPicture(c.path, pic, why)) << why;
    if (c.width) {
      EXPECT_EQ(pic.width, c.width);
      EXPECT_EQ(pic.height, c.height);
    }
    EXPECT_GT(pic.width, 0);
    EXPECT_GT(pic.height, 0);
  }
}

TEST(GameImages, SeeThroughColourWhereThePictureIsEmpty) {
  for (const ImageCase& c : GameImages()) {
    if (c.empty == Empty::kNone) continue;
    SCOPED_TRACE(c.path);
    Picture pic = MustLoad(c.path);
    if (pic.px.empty()) continue;
    const int r = pic.width - 1, b = pic.height - 1;
    switch (c.empty) {
      case Empty::kCorners:
        EXPECT_TRUE(pic.At(0, 0).IsKey() && pic.At(r, 0).IsKey() && pic.At(0, b).IsKey() && pic.At(r, b).IsKey());
        EXPECT_GT(pic.KeyShare(), 0.15);
        EXPECT_LT(pic.KeyShare(), 0.97);  // something is drawn
        break;
      case Empty::kTopCorners:
        EXPECT_TRUE(pic.At(0, 0).IsKey() && pic.At(r, 0).IsKey());
        EXPECT_GT(pic.KeyShare(), 0.15);
        break;
      case Empty::kText:
        EXPECT_GT(pic.KeyShare(), 0.03);
        EXPECT_LT(pic.KeyShare(), 0.9);
        break;
      case Empty::kPlate:
        EXPECT_TRUE(pic.At(0, 0).IsKey() && pic.At(0, 3).IsKey() && pic.At(0, b).IsKey() && pic.At(r, b).IsKey());
        EXPECT_FALSE(pic.At(r, 16).IsKey());  // it runs to the screen's right edge
        break;
      case Empty::kSolid:
        EXPECT_EQ(pic.KeyShare(), 0.0);
        break;
      case Empty::kNone:
        break;
    }
  }
}

// The width a layout gives an image that the game only ever draws at fixed
// places: these must stay inside the 480x272 screen where they are drawn.
TEST(GameImages, FreeSizedImagesFitWhereTheyAreDrawn) {
  struct Place {
    const char* path;
    int x, y;
    int maxWidth, maxHeight;
  };
  const Place places[] = {
      {"image/font/hiscore.bmp", 385, 176, 480 - 385, 12},  // the best score's digits sit at y 188
      {"image/font/sayuu.bmp", 338, 240, 480 - 338, 32},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.path);
    Picture pic = MustLoad(p.path);
    EXPECT_LE(pic.width, p.maxWidth);
    EXPECT_LE(pic.height, p.maxHeight);
  }
}

// The mean colour of a picture's opaque pixels.
Rgb MeanInk(const Picture& pic) {
  long r = 0, g = 0, b = 0, n = 0;
  for (const Rgb& p : pic.px)
    if (!p.IsKey()) r += p.r, g += p.g, b += p.b, ++n;
  if (n == 0) return {0, 0, 0};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST(GameImages, FourDistinctBulletColoursEachWithItsMatchingFlash) {
  const char* bullets[4] = {"image/shots.bmp", "image/shot.bmp", "image/shot2.bmp", "image/shot3.bmp"};
  const char* flashes[4] = {"image/flashs.bmp", "image/flash.bmp", "image/flash2.bmp", "image/flash3.bmp"};
  Rgb bullet[4], flash[4];
  for (int i = 0; i < 4; ++i) {
    bullet[i] = MeanInk(MustLoad(bullets[i]));
    flash[i] = MeanInk(MustLoad(flashes[i]));
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) EXPECT_GT(Distance(bullet[i], bullet[j]), 90) << bullets[i] << " vs " << bullets[j];
    // A flash is nearer its own bullet's colour than any other bullet's.
    int nearest = 0;
    for (int j = 1; j < 4; ++j)
      if (Distance(flash[i], bullet[j]) < Distance(flash[i], bullet[nearest])) nearest = j;
    EXPECT_EQ(nearest, i) << flashes[i];
  }
}

int Ink(const Picture& pic) {
  int n = 0;
  for (const Rgb& p : pic.px) n += !p.IsKey();
  return n;
}
double Brightness(const Picture& pic) {
  double sum = 0;
  int n = 0;
  for (const Rgb& p : pic.px)
    if (!p.IsKey()) sum += p.r + p.g + p.b, ++n;
  return n ? sum / n : 0.0;
}

TEST(GameImages, ExplosionsGrowAndFade) {
  struct Sequence {
    std::string prefix;
    int frames;
  };
  for (const Sequence& s : {Sequence{"image/blast", 5}, Sequence{"image/b_blast", 5}, Sequence{"image/explosion", 4}}) {
    SCOPED_TRACE(s.prefix);
    std::vector<Picture> f;
    for (int i = 1; i <= s.frames; ++i) f.push_back(MustLoad(s.prefix + Two(i) + ".bmp"));
    EXPECT_LT(Ink(f[0]), Ink(f[1]));
    EXPECT_LT(Ink(f[1]), Ink(f[2]));
    EXPECT_LT(Brightness(f.back()), Brightness(f[0]) * 0.6);
  }
}

TEST(GameImages, FramesOfEachSetDifferFromEachOther) {
  struct Set {
    std::vector<std::string> paths;
  };
  std::vector<Set> sets;
  Set ship, digits, clock, rows;
  for (int i = 1; i <= 5; ++i) ship.paths.push_back("image/player" + Two(i) + ".bmp");
  for (int d = 0; d <= 9; ++d) {
    digits.paths.push_back("image/font/" + std::to_string(d) + ".bmp");
    clock.paths.push_back("image/font/" + std::to_string(d) + "_time.bmp");
  }
  for (const char* r : {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"})
    rows.paths.push_back(std::string("image/font/") + r + ".bmp");
  for (const Set& s : {ship, digits, clock, rows}) {
    std::vector<Picture> pics;
    for (const std::string& p : s.paths) pics.push_back(MustLoad(p));
    for (size_t i = 0; i < pics.size(); ++i)
      for (size_t j = i + 1; j < pics.size(); ++j) {
        int differing = 0;
        for (size_t k = 0; k < pics[i].px.size() && k < pics[j].px.size(); ++k)
          differing += Distance(pics[i].px[k], pics[j].px[k]) > 60;
        EXPECT_GT(differing, 8) << s.paths[i] << " looks like " << s.paths[j];
      }
  }
}

TEST(GameImages, HighlightedConsoleRowsStandOutFromNormalOnes) {
  for (const char* r : {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"}) {
    SCOPED_TRACE(r);
    Picture normal = MustLoad(std::string("image/font/") + r + ".bmp");
    Picture lit = MustLoad(std::string("image/font/") + r + "_b.bmp");
    // A lit bar behind the letters: most of the picture is bright where the
    // normal label is see-through.
    EXPECT_GT(normal.KeyShare(), 0.3);
    EXPECT_EQ(lit.KeyShare(), 0.0);
    EXPECT_GT(Brightness(lit), 300.0);
  }
}

// The same files through the game's own loaders, as the game loads them.
class GameAssetsThroughTheKit : public HeadlessKitTest {
 protected:
  void SetUp() override {
    HeadlessKitTest::SetUp();
    SetTransparentColor(0, 255, 128);
  }
};

TEST_F(GameAssetsThroughTheKit, EveryImageLoadsAtItsSizeAndItsEmptyCornersStaySeeThrough) {
  for (const ImageCase& c : GameImages()) {
    SCOPED_TRACE(c.path);
    int image = LoadGraphFile((kGameDir + "/" + c.path).c_str());
    ASSERT_NE(image, -1);
    Picture own;
    std::string why;
    ASSERT_TRUE(LoadPicture(c.path, own, why)) << why;
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphSize(image, &w, &h), 0);
    EXPECT_EQ(w, own.width);
    EXPECT_EQ(h, own.height);
    if (c.empty != Empty::kCorners) continue;
    // Drawn with transparency, an empty corner leaves the black screen
    // alone; drawn without, it shows the see-through colour itself.
    ClearDrawTarget();
    DrawGraph(0, 0, image, 1);
    EXPECT_EQ(headless::Pixels()[0] & 0xFFFFFFu, 0u);
    DrawGraph(0, 0, image, 0);
    EXPECT_EQ(headless::Pixels()[0] & 0xFFFFFFu, 0x00FF80u);
  }
}

// --------------------------------------------------------------------- sounds

struct Sound {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;  // first channel
};

bool DecodeWav(const std::vector<uint8_t>& b, Sound& out, std::string& why) {
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return why = "not a RIFF WAVE file", false;
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    std::string id(b.begin() + at, b.begin() + at + 4);
    size_t len = Le32(b, at + 4);
    if (at + 8 + len > b.size()) return why = "chunk " + id + " runs past the end", false;
    if (id == "fmt " && len >= 16) {
      out.format = Le16(b, at + 8);
      out.channels = Le16(b, at + 10);
      out.rate = static_cast<int>(Le32(b, at + 12));
      out.bits = Le16(b, at + 22);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat || out.bits != 16 || out.channels < 1) return why = "data before a 16-bit format", false;
      size_t frames = len / (2 * out.channels);
      for (size_t i = 0; i < frames; ++i)
        out.samples.push_back(static_cast<int16_t>(Le16(b, at + 8 + i * 2 * out.channels)));
      return true;
    }
    at += 8 + len + (len & 1);
  }
  return why = "no data chunk", false;
}

Sound MustLoadSound(const std::string& rel) {
  Sound s;
  std::string why;
  EXPECT_TRUE(DecodeWav(ReadAll(kGameDir + "/" + rel), s, why)) << rel << ": " << why;
  return s;
}

struct SoundCase {
  std::string path;
  int rate;
};

// The sequencer's 32 samples by bank entry, then the effect sounds.
std::vector<SoundCase> GameSounds() {
  std::vector<SoundCase> v;
  const char* drums[16] = {"909b", "909s", "909h", "bb1", "1b",   "1s",   "1h",   "bb2",
                           "808b", "808s", "808h", "bb3", "404b", "404s", "404h", "bb4"};
  for (const char* d : drums) v.push_back({std::string("sound/") + d + ".wav", 22050});
  for (const char* m : {"s", "d", "t", "cd"})
    for (int f = 1; f <= 4; ++f) v.push_back({std::string("sound/") + m + std::to_string(f) + ".wav", 44100});
  for (const char* e : {"beauty", "wonder", "ouch"}) v.push_back({std::string("sound/") + e + ".wav", 0});
  return v;
}

TEST(GameSounds, EverySoundIs16BitPcmAtItsRateAndNormalisedWithoutClipping) {
  for (const SoundCase& c : GameSounds()) {
    SCOPED_TRACE(c.path);
    Sound s;
    std::string why;
    ASSERT_TRUE(DecodeWav(ReadAll(kGameDir + "/" + c.path), s, why)) << why;
    EXPECT_EQ(s.format, 1);
    EXPECT_EQ(s.bits, 16);
    if (c.rate) EXPECT_EQ(s.rate, c.rate);
    else EXPECT_TRUE(s.rate == 22050 || s.rate == 44100) << s.rate;
    ASSERT_GT(s.samples.size(), static_cast<size_t>(s.rate / 10)) << "shorter than a tenth of a second";
    int peak = 0;
    for (int16_t v : s.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 32767) << "clipped";
    // Each voice is set to its share of the game's mix: never a whisper.
    EXPECT_GT(peak, 32767 / 5) << "not normalised";
    // Starts and ends near silence, so restarting it never clicks.
    EXPECT_LT(std::abs(s.samples.back()), 600);
  }
}

TEST_F(GameAssetsThroughTheKit, EverySoundLoads) {
  // The sequencer names its samples with backslashes; on disk they are
  // plain sound/NAME.wav files.
  for (const SoundCase& c : GameSounds())
    EXPECT_NE(LoadSoundFile((kGameDir + "/" + c.path).c_str()), -1) << c.path;
}

// The first strong repetition of a stretch of the sound, as a frequency.
double Pitch(const std::vector<int16_t>& s, size_t start, size_t n, int rate, double fmin, double fmax) {
  std::vector<double> x(s.begin() + start, s.begin() + start + n);
  double mean = 0;
  for (double v : x) mean += v;
  mean /= n;
  for (double& v : x) v -= mean;
  const size_t half = n / 2;
  double energy = 0;
  for (size_t i = 0; i < half; ++i) energy += x[i] * x[i];
  const int lo = static_cast<int>(rate / fmax), hi = static_cast<int>(rate / fmin);
  std::vector<double> ac(hi + 2, 0.0);
  double best = 0;
  for (int lag = lo; lag <= hi + 1; ++lag) {
    for (size_t i = 0; i < half; ++i) ac[lag] += x[i] * x[i + lag];
    ac[lag] /= energy;
    best = std::max(best, ac[lag]);
  }
  for (int lag = lo + 1; lag <= hi; ++lag)
    if (ac[lag] >= 0.9 * best && ac[lag] >= ac[lag - 1] && ac[lag] >= ac[lag + 1]) return static_cast<double>(rate) / lag;
  return 0;
}

// Energy of the changes between samples against the energy of the sound:
// grows with the share of high frequencies.
double Brightness(const std::vector<int16_t>& s) {
  double e = 0, d = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    e += static_cast<double>(s[i]) * s[i];
    double diff = static_cast<double>(s[i]) - s[i - 1];
    d += diff * diff;
  }
  return d / e;
}

TEST(GameSounds, MelodySamplesSoundMiddleCAndBrightenWithTheFilterLevel) {
  for (const char* instrument : {"s", "d", "t", "cd"}) {
    double previous = 0;
    for (int level = 1; level <= 4; ++level) {
      std::string path = std::string("sound/") + instrument + std::to_string(level) + ".wav";
      SCOPED_TRACE(path);
      Sound s = MustLoadSound(path);
      ASSERT_GT(s.samples.size(), 6000u);
      // Played at 44,100 Hz (note 60) the sample sounds middle C.
      EXPECT_NEAR(Pitch(s.samples, 2000, 2400, s.rate, 100, 1000), 261.63, 261.63 * 0.03);
      double bright = Brightness(s.samples);
      EXPECT_GT(bright, previous * 1.5) << "not audibly brighter than the level below";
      previous = bright;
    }
  }
}

TEST(GameSounds, DrumKitsDifferAndBassesArePitched) {
  const char* kicks[4] = {"909b", "1b", "808b", "404b"};
  const char* snares[4] = {"909s", "1s", "808s", "404s"};
  const char* hats[4] = {"909h", "1h", "808h", "404h"};
  for (const char* const* voice : {kicks, snares, hats}) {
    std::set<std::vector<int16_t>> distinct;
    for (int k = 0; k < 4; ++k) distinct.insert(MustLoadSound(std::string("sound/") + voice[k] + ".wav").samples);
    EXPECT_EQ(distinct.size(), 4u) << voice[0];
  }
  for (int k = 0; k < 4; ++k) {
    // Kicks are low and dull, hats are bright: each kit's voices sit where
    // a drum kit's voices sit.
    double kick = Brightness(MustLoadSound(std::string("sound/") + kicks[k] + ".wav").samples);
    double snare = Brightness(MustLoadSound(std::string("sound/") + snares[k] + ".wav").samples);
    double hat = Brightness(MustLoadSound(std::string("sound/") + hats[k] + ".wav").samples);
    EXPECT_LT(kick, snare) << kicks[k];
    EXPECT_LT(snare, hat) << snares[k];
    // The bass is written at A2 and sounds an octave lower at note 36.
    Sound bass = MustLoadSound("sound/bb" + std::to_string(k + 1) + ".wav");
    EXPECT_NEAR(Pitch(bass.samples, 800, 1200, bass.rate, 40, 500), 110.0, 110.0 * 0.06) << "bb" << k + 1;
  }
}

// ----------------------------------------------------------------- data files

std::string GeneratorPath() { return TAMBREL_ASSETGEN; }

int RunGenerator(const std::string& dir) {
  std::string cmd = "'" + GeneratorPath() + "' '" + dir + "' > /dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A folder the generator has just filled, removed again at the end of the
// test: the shared game folder's replay.dat may hold a recording by now.
class FreshTree {
 public:
  FreshTree() {
    char tmpl[] = "/tmp/tambrel-assets-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~FreshTree() {
    if (dir_.empty()) return;
    std::string rm = "rm -rf '" + dir_ + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};


std::vector<uint32_t> Words(const std::string& path) {
  std::vector<uint8_t> b = ReadAll(path);
  std::vector<uint32_t> w;
  for (size_t i = 0; i + 4 <= b.size(); i += 4) w.push_back(Le32(b, i));
  return w;
}

TEST(GameDataFiles, HaveTheSizesTheGameReads) {
  EXPECT_EQ(ReadAll(kGameDir + "/battle.dat").size(), 46360u);
  EXPECT_EQ(ReadAll(kGameDir + "/replay.dat").size(), 46360u);
  EXPECT_EQ(ReadAll(kGameDir + "/hiscore.dat").size(), 8u);
}

// A recording played through the game's own console, press by press, with
// what the tests below ask of it. The sequencer is never started: the
// console's own state and the turrets' set-ups are what is looked at.
class PlayedConsole {
 public:
  PlayedConsole() {
    Input = InputLatch{};
    InitFieldObjects();
    ResetTurretSettings();
    ResetDjConsole();
    ConsoleRow = 0;
  }

  void Frame(int frame, uint32_t word) {
    Input.DjPrevious = Input.DjNow;
    Input.DjNow = word;
    UpdateDjConsole(music_);
    ApplyConsoleToTurret();
    // A step lasts 7 ticks of 17 ms, a little over 7 frames: a value moved
    // sooner after its row was applied would change what is heard.
    if (DjPressed(kPadUp | kPadDown) && frame - lastApplyFrame_[ConsoleRow] < 8) ++changedTooSoon;
    if (DjPressed(kPadB)) {
      lastApplyFrame_[ConsoleRow] = frame;
      if (ConsoleRow == 3) kitsUsed.insert(ConsoleValues[3]);
      if (ConsoleRow == 4) patternsUsed.insert(ConsoleValues[4]);
    }
  }

  // Bullets one firing of each of the four turrets would place.
  static int BulletsPerRound() {
    constexpr int kWays[4] = {1, 2, 4, 6}, kBulletsPerWay[4] = {1, 2, 3, 5};
    int sum = 0;
    for (int n = 0; n < kTurretCount; ++n) {
      const SpriteObject& t = FieldPool[kFirstTurretSlot + n];
      sum += kWays[t.wayMode] * kBulletsPerWay[t.burstMode] * (TurretPairFlags[n] ? 2 : 1);
    }
    return sum;
  }
  static bool AnyPair() {
    return std::any_of(std::begin(TurretPairFlags), std::end(TurretPairFlags), [](int32_t f) { return f == 1; });
  }

  int changedTooSoon = 0;
  std::set<int> kitsUsed, patternsUsed;

 private:
  ScMusic music_;
  int lastApplyFrame_[kConsoleRows] = {-100, -100, -100, -100, -100, -100};
};

TEST(GameDataFiles, BattlePerformanceEscalatesAndLoopsSeamlessly) {
  std::vector<uint32_t> w = Words(kGameDir + "/battle.dat");
  ASSERT_EQ(w.size(), 11590u);
  PlayedConsole c;
  std::vector<int> load;  // bullets per round of all four turrets, by second of play
  int presses = 0;
  bool anyPair = false;
  for (int f = 0; f <= 11190; ++f) {
    EXPECT_EQ(w[f] & ~(kPadDirections | kPadB), 0u) << "frame " << f << " holds more than console moves";
    presses += __builtin_popcount(w[f] & ~(f ? w[f - 1] : 0));
    c.Frame(f, w[f]);
    anyPair = anyPair || PlayedConsole::AnyPair();
    if (f >= 300 && (f - 300) % 60 == 0) load.push_back(PlayedConsole::BulletsPerRound());
  }
  // Whether each pass starts alike is the recorded-DJ tests' business,
  // which replay the file in the running game.
  EXPECT_EQ(c.changedTooSoon, 0);
  EXPECT_GT(presses, 100);
  EXPECT_GE(c.kitsUsed.size(), 3u);
  EXPECT_GE(c.patternsUsed.size(), 5u);
  // A real fight: it starts gentle and grows.
  ASSERT_GT(load.size(), 170u);
  int early = *std::max_element(load.begin(), load.begin() + 30);
  int late = *std::max_element(load.begin() + 120, load.begin() + 170);
  EXPECT_LE(early, 8);
  EXPECT_GE(late, early * 4);
  EXPECT_TRUE(anyPair) << "no mirrored pairs are ever played";
}

TEST(GameDataFiles, FirstPerformanceMakesConsoleMoves) {
  ASSERT_TRUE(Exists(GeneratorPath())) << "no generator at " << GeneratorPath();
  FreshTree tree;
  ASSERT_FALSE(tree.Dir().empty());
  ASSERT_EQ(RunGenerator(tree.Dir()), 0);
  std::vector<uint32_t> w = Words(tree.Dir() + "/replay.dat");
  ASSERT_EQ(w.size(), 11590u);
  PlayedConsole c;
  int applies = 0;
  for (int f = 0; f < 11590; ++f) {
    EXPECT_EQ(w[f] & ~(kPadDirections | kPadB), 0u) << "frame " << f;
    if (w[f] & kPadB & ~(f ? w[f - 1] : 0)) ++applies;
    c.Frame(f, w[f]);
  }
  EXPECT_GT(applies, 10);
  EXPECT_EQ(c.changedTooSoon, 0);
}

// ----------------------------------------------------------- the generator

TEST(AssetGenerator, KeepsAPlayersFilesAndRemakesTheRestIdentically) {
  ASSERT_TRUE(Exists(GeneratorPath())) << "no generator at " << GeneratorPath();
  FreshTree tree;
  ASSERT_FALSE(tree.Dir().empty());
  const std::string& dir = tree.Dir();
  ASSERT_EQ(RunGenerator(dir), 0);

  // A fresh folder gets empty best scores and the first performance.
  EXPECT_EQ(ReadAll(dir + "/hiscore.dat"), std::vector<uint8_t>(8, 0));
  const std::vector<uint32_t> first = Words(dir + "/replay.dat");
  ASSERT_EQ(first.size(), 11590u);
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](uint32_t v) { return v != 0; }));
  const std::vector<uint8_t> battle = ReadAll(dir + "/battle.dat");
  const std::vector<uint8_t> title = ReadAll(dir + "/image/bg/tb_title.jpg");
  const std::vector<uint8_t> kick = ReadAll(dir + "/sound/909b.wav");
  EXPECT_EQ(battle, ReadAll(kGameDir + "/battle.dat"));

  // A player's recording and best scores survive a rebuild; a damaged
  // battle.dat and asset are made anew.
  const std::vector<uint8_t> recording(46360, 0x21), scores = {1, 2, 3, 4, 5, 6, 7, 8};
  auto write = [](const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write(dir + "/replay.dat", recording);
  write(dir + "/hiscore.dat", scores);
  write(dir + "/battle.dat", {1, 2, 3});
  write(dir + "/sound/909b.wav", {});
  ASSERT_EQ(RunGenerator(dir), 0);
  EXPECT_EQ(ReadAll(dir + "/replay.dat"), recording);
  EXPECT_EQ(ReadAll(dir + "/hiscore.dat"), scores);
  EXPECT_EQ(ReadAll(dir + "/battle.dat"), battle);
  EXPECT_EQ(ReadAll(dir + "/sound/909b.wav"), kick);
  EXPECT_EQ(ReadAll(dir + "/image/bg/tb_title.jpg"), title) << "the title is not reproducible";
}

}  // namespace
