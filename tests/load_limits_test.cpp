// What one picture or sound may cost to load, and all of them together: the
// scan limit of progressive JPEGs, and the budgets of decoded pictures and
// sounds, refused from what a file states before it is decoded where it
// states it, given back when the kit lets a picture or sound go, and told
// to the player once.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/graphics_decode.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/load_budget.h"
#include "tests/fixture_files.h"
#include "tests/tone_ogg.h"
#include "tools/crafted/crafted_pictures.h"

namespace {

using kitimpl::LoadRefusal;

// ------------------------------------------------------------ the fixtures

// The grey test picture of the crafted files, small: baseline, libjpeg's
// own progressive script, or a progressive one of exactly `scans` scans.
constexpr int kSide = 32;
using crafted::GreyAt;
using crafted::kBaseline;
using crafted::kSimpleProgression;
std::vector<uint8_t> GreyJpeg(int scans) { return crafted::Jpeg({.side = kSide, .scans = scans}); }

size_t Find(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> marker, bool last) {
  const auto at = last ? std::find_end(b.begin(), b.end(), marker.begin(), marker.end())
                       : std::search(b.begin(), b.end(), marker.begin(), marker.end());
  return at == b.end() ? std::string::npos : static_cast<size_t>(at - b.begin());
}

// A progressive JPEG with its last scan (and the Huffman table before it)
// repeated: each copy a few dozen bytes that would cost a whole pass over
// the picture.
std::vector<uint8_t> RepeatLastScan(std::vector<uint8_t> jpeg, int copies) {
  const size_t table = Find(jpeg, {0xFF, 0xC4}, true), end = Find(jpeg, {0xFF, 0xD9}, true);
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<long>(table), jpeg.begin() + static_cast<long>(end));
  for (int i = 0; i < copies; ++i) jpeg.insert(jpeg.begin() + static_cast<long>(end), scan.begin(), scan.end());
  return jpeg;
}

// A w x h RGB PNG of one colour, written by libpng.
std::vector<uint8_t> PlainPng(int w, int h, uint32_t colour) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) {
    pixels.insert(pixels.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> bytes(size);
  EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr), 0);
  bytes.resize(size);
  return bytes;
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Damaged files that state a size before anything else: the size stands
// first, then nothing a decoder could use. Refused for the budget they are
// refused before any decoding; given room they are refused as damaged.
std::vector<uint8_t> PngStating(int w, int h) {
  std::vector<uint8_t> png = PlainPng(2, 2, 0x808080);
  PutBe32(png, 16, static_cast<uint32_t>(w));
  PutBe32(png, 20, static_cast<uint32_t>(h));
  PutBe32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));  // IHDR's type and data
  const size_t data = Find(png, {'I', 'D', 'A', 'T'}, false);
  for (size_t i = data + 4; i < png.size() - 16; ++i) png[i] ^= 0x5A;
  return png;
}
std::vector<uint8_t> JpegStating(int w, int h) {
  std::vector<uint8_t> jpeg = GreyJpeg(kBaseline);
  const size_t frame = Find(jpeg, {0xFF, 0xC0}, false);
  jpeg[frame + 5] = static_cast<uint8_t>(h >> 8);
  jpeg[frame + 6] = static_cast<uint8_t>(h);
  jpeg[frame + 7] = static_cast<uint8_t>(w >> 8);
  jpeg[frame + 8] = static_cast<uint8_t>(w);
  jpeg.resize(Find(jpeg, {0xFF, 0xDA}, false) + 20);  // cut inside its scan
  return jpeg;
}
std::vector<uint8_t> BmpStating(int w, int h) {
  std::vector<uint8_t> bmp = fixture::BmpBytes(2, 2, [](int, int) { return 0x808080u; });
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<uint8_t>(w >> (8 * i));
    bmp[22 + i] = static_cast<uint8_t>(h >> (8 * i));
  }
  return bmp;
}

// Ogg's page checksum: CRC-32 with the generator 0x04C11DB7, unreflected,
// over the page with its checksum field zeroed.
uint32_t OggCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint32_t>(p[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Rewrites every page of an Ogg stream through edit (the page, its length)
// and then its checksum.
std::vector<uint8_t> EditPages(std::vector<uint8_t> ogg, const std::function<void(uint8_t*, size_t)>& edit) {
  for (size_t page = 0; page + 27 <= ogg.size();) {
    const size_t segments = ogg[page + 26];
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += ogg[page + 27 + i];
    edit(ogg.data() + page, size);
    std::fill(ogg.begin() + static_cast<long>(page) + 22, ogg.begin() + static_cast<long>(page) + 26, 0);
    const uint32_t crc = OggCrc(ogg.data() + page, size);
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    page += size;
  }
  return ogg;
}

// The tone twice, chained, the second link at another rate, which the
// loader refuses only when it reaches that link. Its length, both links
// together, is known before anything is decoded.
std::vector<uint8_t> ChainedTonesOfTwoRates() {
  std::vector<uint8_t> chain = fixture::ToneOgg();
  const std::vector<uint8_t> second = EditPages(fixture::ToneOgg(), [](uint8_t* page, size_t) {
    page[14] ^= 0x01;  // a serial number of its own
    if (page[5] & 0x02) {  // the first page holds the identification header
      uint8_t* rate = page + 27 + page[26] + 12;
      rate[0] = 0x22, rate[1] = 0x56, rate[2] = 0, rate[3] = 0;  // 22,050 Hz
    }
  });
  chain.insert(chain.end(), second.begin(), second.end());
  return chain;
}

constexpr int64_t kToneFrames = 2756;  // 0.25 s at 11,025 Hz
constexpr size_t kToneBytes = kitimpl::SoundBytes(kToneFrames, 1);

kitimpl::DecodedImage Decoded(const std::vector<uint8_t>& file, LoadRefusal expected,
                              size_t room = SIZE_MAX) {
  kitimpl::DecodedImage out;
  EXPECT_EQ(kitimpl::DecodeImage(file.data(), file.size(), room, out), expected);
  return out;
}

LoadRefusal SoundRefusal(const std::vector<uint8_t>& file, size_t room, int64_t* frames = nullptr) {
  kitimpl::DecodedSound out;
  const LoadRefusal refusal = kitimpl::DecodeSound(file.data(), file.size(), room, out);
  if (frames) *frames = out.frames;
  std::free(out.samples);
  return refusal;
}

// ------------------------------------------------------------ the scan limit

TEST(JpegScans, OrdinaryFilesLoadWithTheirPixelsAndTooManyScansAreRefused) {
  const kitimpl::DecodedImage reference = Decoded(GreyJpeg(kBaseline), LoadRefusal::kNone);
  ASSERT_EQ(reference.width, kSide);
  for (int y = 0; y < kSide; y += 7) {
    for (int x = 0; x < kSide; x += 5) {
      EXPECT_NEAR(static_cast<int>(reference.pixels[y * kSide + x] & 0xFF), GreyAt(x, y), 12) << x << "," << y;
    }
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    LoadRefusal expected;
  };
  const Case cases[] = {
      {"libjpeg's own progression", GreyJpeg(kSimpleProgression), LoadRefusal::kNone},
      {"exactly the most scans", GreyJpeg(kitimpl::kMaxJpegScans), LoadRefusal::kNone},
      {"one scan more", GreyJpeg(kitimpl::kMaxJpegScans + 1), LoadRefusal::kTooManyScans},
      // Each copy breaks the progression: the first copy refuses the file.
      // (Copies past the limit are refused from their count before that.)
      {"the last scan repeated", RepeatLastScan(GreyJpeg(kSimpleProgression), 50), LoadRefusal::kUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kitimpl::DecodedImage decoded = Decoded(c.file, c.expected);
    if (c.expected == LoadRefusal::kNone) {
      // Every scan refines to the same coefficients as the baseline file.
      EXPECT_EQ(decoded.pixels, reference.pixels);
    } else {
      EXPECT_EQ(decoded.width, 0);
      EXPECT_TRUE(decoded.pixels.empty());
    }
  }
}

// ------------------------------------------------------------ the budgets

// Two loads at once may both have seen the same room: taking is what
// decides, and never passes the limit.
TEST(LoadBudget, TakesOnlyWhatFitsAndTakesBackWhatIsGiven) {
  kitimpl::LoadBudget budget("things", 10);
  EXPECT_TRUE(budget.Take(6));
  EXPECT_FALSE(budget.Take(5));
  EXPECT_EQ(budget.Room(), 4u);
  EXPECT_TRUE(budget.Take(4));
  EXPECT_FALSE(budget.Take(1));
  budget.GiveBack(6);
  EXPECT_EQ(budget.Room(), 6u);
  EXPECT_FALSE(budget.Take(SIZE_MAX));
  EXPECT_TRUE(budget.Take(6));
  EXPECT_EQ(budget.Room(), 0u);
}

// The headless kit, with the budgets put back to their own limits after
// each test.
class LoadBudgets : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    SetDrawTarget(kDrawTargetBack);
    SetTransparentColor(0, 255, 128);
  }
  void TearDown() override {
    KitEnd();
    headless::Disable();
    kitimpl::PictureBudget().SetLimit(kitimpl::kPictureBudgetBytes);
    kitimpl::SoundBudget().SetLimit(kitimpl::kSoundBudgetBytes);
  }
  static int LoadPicture(const std::string& name, const std::vector<uint8_t>& bytes) {
    fixture::WriteBytes(name, bytes);
    return LoadGraphFile(name.c_str());
  }
  static int LoadSound(const std::string& name, const std::vector<uint8_t>& bytes) {
    fixture::WriteBytes(name, bytes);
    return LoadSoundFile(name.c_str());
  }
  static uint32_t ScreenAt(int x, int y) { return headless::Pixels()[y * kScreenWidth + x]; }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PumpWindowMessages();
      PresentFrame();
    }
  }

  fixture::ScratchFolder folder_;
};

TEST_F(LoadBudgets, APictureIsRefusedFromItsHeaderWhenItsPixelsWouldPassTheRoom) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    long width, height;
    LoadRefusal withRoom;  // what the file is, the budget aside
  };
  const Case cases[] = {
      {"a BMP", fixture::BmpBytes(3, 5, [](int x, int y) { return static_cast<uint32_t>(x * 40 + y); }), 3, 5,
       LoadRefusal::kNone},
      {"a JPEG", GreyJpeg(kBaseline), kSide, kSide, LoadRefusal::kNone},
      {"a progressive JPEG", GreyJpeg(kSimpleProgression), kSide, kSide, LoadRefusal::kNone},
      {"a PNG", PlainPng(7, 3, 0x123456), 7, 3, LoadRefusal::kNone},
      {"a damaged BMP stating 1024x768", BmpStating(1024, 768), 1024, 768, LoadRefusal::kUnusable},
      {"a damaged JPEG stating 1024x768", JpegStating(1024, 768), 1024, 768, LoadRefusal::kUnusable},
      {"a damaged PNG stating 1024x768", PngStating(1024, 768), 1024, 768, LoadRefusal::kUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t bytes = kitimpl::PictureBytes(c.width, c.height);
    const kitimpl::DecodedImage fitted = Decoded(c.file, c.withRoom, bytes);
    if (c.withRoom == LoadRefusal::kNone) {
      EXPECT_EQ(fitted.width, c.width);
      EXPECT_EQ(fitted.height, c.height);
    }
    Decoded(c.file, LoadRefusal::kOverBudget, bytes - 1);
  }
}

TEST_F(LoadBudgets, PicturesPastTheBudgetAreRefusedAndThoseBeforeThemStayDrawable) {
  const std::vector<uint8_t> red = PlainPng(16, 16, 0xFF0000), blue = PlainPng(16, 16, 0x0000FF);
  const std::vector<uint8_t> dot = fixture::BmpBytes(2, 2, [](int, int) { return 0x00FF00u; });
  // Room for two 16x16 pictures and a little more.
  kitimpl::PictureBudget().SetLimit(2 * kitimpl::PictureBytes(16, 16) + kitimpl::PictureBytes(2, 2));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "after the kit released every picture");
    const int first = LoadPicture("red.png", red);
    const int second = LoadPicture("blue.png", blue);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(LoadPicture("third.png", red), -1);
    // What is left still takes a picture that fits in it.
    EXPECT_GT(LoadPicture("dot.bmp", dot), 0);
    EXPECT_EQ(LoadPicture("dot2.bmp", dot), -1);
    ClearDrawTarget();
    EXPECT_EQ(DrawGraph(0, 0, first, 0), 0);
    EXPECT_EQ(DrawGraph(20, 0, second, 0), 0);
    EXPECT_EQ(ScreenAt(15, 15), 0xFF0000u);
    EXPECT_EQ(ScreenAt(35, 15), 0x0000FFu);
    KitEnd();
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
  }
}

TEST_F(LoadBudgets, ASoundIsRefusedFromItsStatedLengthWhenItWouldPassTheRoom) {
  const std::vector<uint8_t> wav = fixture::WavBytes(22050, fixture::SquareWave(1000, 50, 8000));
  const size_t wavBytes = kitimpl::SoundBytes(1000, 1);
  const std::vector<uint8_t> chain = ChainedTonesOfTwoRates();
  struct Case {
    const char* name;
    const std::vector<uint8_t>& file;
    size_t room;
    LoadRefusal expected;
    int64_t frames;
  };
  const std::vector<uint8_t> tone = fixture::ToneOgg();
  const Case cases[] = {
      {"a WAV with exactly its room", wav, wavBytes, LoadRefusal::kNone, 1000},
      {"a WAV with a sample less", wav, wavBytes - 1, LoadRefusal::kOverBudget, 0},
      {"an Ogg with exactly its room", tone, kToneBytes, LoadRefusal::kNone, kToneFrames},
      {"an Ogg with a sample less", tone, kToneBytes - 1, LoadRefusal::kOverBudget, 0},
      // Decoded, the chain is refused at its second link; with room for its
      // first link alone it is refused before that, from its stated length.
      {"a chain with room for both links", chain, 2 * kToneBytes, LoadRefusal::kUnusable, 0},
      {"a chain with room for one link", chain, 2 * kToneBytes - 1, LoadRefusal::kOverBudget, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t frames = -1;
    EXPECT_EQ(SoundRefusal(c.file, c.room, &frames), c.expected);
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(LoadBudgets, SoundsPastTheBudgetAreRefusedAndReleasingOneGivesItsRoomBack) {
  const std::vector<uint8_t> tone = fixture::ToneOgg();
  kitimpl::SoundBudget().SetLimit(2 * kToneBytes + kToneBytes / 2);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "after the kit released every sound");
    const int first = LoadSound("a.ogg", tone);
    const int second = LoadSound("b.ogg", tone);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(LoadSound("c.ogg", tone), -1);
    PlaySoundHandle(first, kPlayBackground, 1);
    PlaySoundHandle(second, kPlayBackground, 1);
    Frames(2);
    EXPECT_EQ(IsSoundPlaying(first), 1);
    EXPECT_EQ(IsSoundPlaying(second), 1);
    ASSERT_EQ(DeleteSoundHandle(first, 0), 0);
    EXPECT_GE(LoadSound("c.ogg", tone), 0);
    KitEnd();
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
  }
}

TEST_F(LoadBudgets, ThePlayerIsToldOnceOfEachFileRefusedForALimit) {
  kitimpl::PictureBudget().SetLimit(kitimpl::PictureBytes(kSide, kSide));
  kitimpl::SoundBudget().SetLimit(kToneBytes);
  ::testing::internal::CaptureStderr();
  // Files the game cannot use for other reasons say nothing, as before.
  EXPECT_EQ(LoadPicture("damaged.png", PngStating(8, 8)), -1);
  EXPECT_EQ(LoadPicture("empty.png", {}), -1);
  EXPECT_EQ(LoadSound("damaged.wav", {'R', 'I', 'F', 'F'}), -1);
  EXPECT_EQ(LoadPicture("many-scans.jpg", GreyJpeg(kitimpl::kMaxJpegScans + 1)), -1);
  ASSERT_GT(LoadPicture("fits.png", PlainPng(kSide, kSide, 0xFF0000)), 0);
  EXPECT_EQ(LoadPicture("past-the-budget.png", PlainPng(1, 1, 0xFF0000)), -1);
  ASSERT_GE(LoadSound("fits.ogg", fixture::ToneOgg()), 0);
  EXPECT_EQ(LoadSound("past-the-budget.wav", fixture::WavBytes(22050, fixture::SquareWave(10, 5, 8000))), -1);
  Frames(3);
  std::vector<std::string> lines;
  std::string told = ::testing::internal::GetCapturedStderr();
  for (size_t end; (end = told.find('\n')) != std::string::npos; told.erase(0, end + 1)) {
    lines.push_back(told.substr(0, end));
  }
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "Tambrel: many-scans.jpg not loaded: a JPEG of more than 100 scans");
  EXPECT_NE(lines[1].find("Tambrel: past-the-budget.png not loaded:"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("that all pictures may take"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Tambrel: past-the-budget.wav not loaded:"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("that all sounds may take"), std::string::npos) << lines[2];
}

}  // namespace
