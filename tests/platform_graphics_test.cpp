// The picture: image loading (BMP, JPEG, PNG and their failures), the
// see-through colour, every draw operation's geometry, clipping and
// brightness and the headless frame loop.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics_decode.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

namespace {

// Tiny files made once with ImageMagick:
//  j.jpg   16x16, left half red, right half blue, quality 100
//  a.png   3x2 RGBA: (10,20,30) (200,100,50) (0,255,128) / (1,2,3) clear (4,5,6)
//  ai.png  a.png, Adam7-interlaced
//  g.png   2x2 16-bit RGB, yellow with black bottom-right
//  p.png   2x1 palette: grey 127, black
//  gr.png  2x2 8-bit grey: black, white / white, white
constexpr uint8_t k_j_jpg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43,
    0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03,
    0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
    0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xff, 0xc4, 0x00, 0x14, 0x10,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x16, 0x01, 0x01, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x0b, 0x09, 0x0a, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11,
    0x03, 0x11, 0x00, 0x3f, 0x00, 0x17, 0xd2, 0x9d, 0xbf, 0x81, 0x0e, 0x55,
    0x01, 0xaf, 0x97, 0x81, 0x57, 0x92, 0x80, 0x43, 0x95, 0x40, 0x6b, 0xef,
    0xff, 0xd9
};
constexpr uint8_t k_a_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02,
    0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00,
    0x23, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xe0, 0x12, 0x91, 0xfb,
    0x7f, 0x22, 0xc5, 0xe8, 0x3f, 0xc3, 0xff, 0x86, 0xff, 0x0c, 0x8c, 0x4c,
    0xcc, 0xff, 0x19, 0x18, 0x18, 0x18, 0x58, 0x58, 0xd9, 0xfe, 0x03, 0x00,
    0x79, 0x2f, 0x08, 0x2a, 0xab, 0x62, 0xf2, 0xcd, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};
constexpr uint8_t k_ai_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02,
    0x08, 0x06, 0x00, 0x00, 0x01, 0xea, 0x73, 0x56, 0x8c, 0x00, 0x00, 0x00,
    0x25, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xe0, 0x12, 0x91, 0xfb,
    0xcf, 0xc0, 0xf0, 0xbf, 0xe1, 0x3f, 0xc3, 0x89, 0x14, 0xa3, 0xff, 0x0c,
    0x8c, 0x4c, 0xcc, 0xff, 0x19, 0x18, 0x18, 0x18, 0x58, 0x58, 0xd9, 0xfe,
    0x03, 0x00, 0x7e, 0xa9, 0x08, 0x2a, 0x3b, 0x3b, 0xd0, 0x4a, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};
constexpr uint8_t k_g_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
    0x10, 0x02, 0x00, 0x00, 0x00, 0xad, 0x44, 0x46, 0x30, 0x00, 0x00, 0x00,
    0x12, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xfc, 0xff, 0xff, 0xff,
    0x7f, 0x06, 0x18, 0x40, 0xe6, 0x00, 0x00, 0x87, 0xac, 0x07, 0xfa, 0xaf,
    0xdd, 0x52, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
    0x42, 0x60, 0x82
};
constexpr uint8_t k_p_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
    0x08, 0x03, 0x00, 0x00, 0x00, 0xc3, 0xfc, 0x8f, 0xb8, 0x00, 0x00, 0x00,
    0x06, 0x50, 0x4c, 0x54, 0x45, 0x7f, 0x7f, 0x7f, 0x00, 0x00, 0x00, 0x17,
    0xcd, 0xc1, 0x0f, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xd7, 0x63, 0x60, 0x60, 0x04, 0x00, 0x00, 0x04, 0x00, 0x02, 0x27, 0x02,
    0x91, 0xee, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
    0x60, 0x82
};
constexpr uint8_t k_gr_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
    0x08, 0x00, 0x00, 0x00, 0x00, 0x57, 0xdd, 0x52, 0xf8, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0xf8, 0xcf, 0xf8,
    0x9f, 0x01, 0x00, 0x06, 0x03, 0x02, 0x00, 0xe8, 0x56, 0x78, 0x75, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};

// Copies a fixed byte table into a vector, so a test can patch, cut or extend its own copy.
std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, data + size}; }
// Takes the size with sizeof, so it works only on the arrays themselves; on a pointer it would
// copy just pointer-size bytes.
#define FIXTURE(name) Bytes(name, sizeof name)

// Matches the see-through colour that SetUp installs, so it is the pixel value images are keyed
// against unless a test changes it.
constexpr uint32_t kKey = 0x00FF80;  // (0, 255, 128)
// A background no test image uses, so a skipped see-through pixel shows up as 'g' in Region.
constexpr uint32_t kGrey = 0x404040;

// A bottom-up 24-bit BMP of the pixels, row by row.
std::vector<uint8_t> MakeBmp(int w, int h, const std::vector<uint32_t>& px) {
  // The pixel list runs top row first: px[y * w + x] is the pixel at column x of row y counted
  // from the top, as drawn, so kSix puts A, B, C on the top row.
  return fixture::BmpBytes(w, h, [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; });
}

// The standard bitwise CRC-32 that PNG chunks carry: start from all ones, reflected polynomial
// 0xEDB88320, and invert at the end.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only after shifting out a 1 bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The 3x2 picture used for the geometry: every pixel its own colour.
constexpr uint32_t A = 0xA00000, B = 0x00B000, C = 0x0000C0, D = 0xD0D000, E = 0x00E0E0, F = 0xF000F0;
// Six distinct, non-black colours in a 3 x 2 layout, so any flip, turn or scale shows up as a
// different letter pattern in Region.
const std::vector<uint32_t> kSix = {A, B, C, D, E, F};

// Each test runs against a fresh headless kit with its own temporary folder, the back buffer as
// draw target, a full-screen clip, kKey as the see-through colour and a black screen.
class Picture : public ::testing::Test {
 protected:
  // Headless mode is switched on before KitInit so the kit starts without a window, and the clip,
  // key and clear come after init so they apply to the new session.
  void SetUp() override {
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    // mkdtemp replaces the six X characters in place, so the buffer must be a writable array, not
    // a string literal.
    char tmpl[] = "/tmp/tambrel-gfx-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    SetDrawTarget(kDrawTargetBack);
    SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
    SetTransparentColor(0, 255, 128);
    ClearDrawTarget();
  }
  // The kit is shut down before headless mode is turned off and the folder is removed, reversing
  // SetUp's order.
  void TearDown() override {
    KitEnd();
    headless::Disable();
    std::filesystem::remove_all(dir_);
  }

  // Each name becomes a real file in the test folder, because the loader takes a path, not bytes;
  // reusing a name overwrites the earlier file.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Returns the handle from LoadGraphFile: positive on success, -1 on refusal.
  int Load(const std::string& name, const std::vector<uint8_t>& bytes) {
    return LoadGraphFile(Write(name, bytes).c_str());
  }
  // The 3 x 2 kSix picture as a BMP; most geometry tests draw this handle.
  int LoadSix() { return Load("six.bmp", MakeBmp(3, 2, kSix)); }

  // The headless frame is row-major with a stride of kScreenWidth, and no bounds check is made, so
  // x and y must lie on screen.
  static uint32_t At(int x, int y) { return headless::Pixels()[y * kScreenWidth + x]; }

  // The screen from (x0, y0), w x h, one character a pixel: '.' black,
  // the letter of a known colour, '?' anything else.
  static std::vector<std::string> Region(int x0, int y0, int w, int h) {
    // 'k' marks a pixel left in the key colour, that is drawn without skipping; a colour missing
    // from the table prints as '?'.
    static const std::pair<uint32_t, char> kNames[] = {
        {0, '.'}, {A, 'A'}, {B, 'B'}, {C, 'C'}, {D, 'D'}, {E, 'E'}, {F, 'F'},
        {0xFFFFFF, '#'}, {kGrey, 'g'}, {kKey, 'k'}, {0xFF0000, 'R'}, {0x0000FF, 'U'},
        {0x00FF00, 'G'}, {0xFFFF00, 'Y'}};
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
      std::string row;
      for (int x = x0; x < x0 + w; ++x) {
        char c = '?';
        // The colours are all different, so at most one entry matches and the loop order does not
        // matter.
        for (const auto& [colour, name] : kNames) {
          if (At(x, y) == colour) c = name;
        }
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::string dir_;
};

using Rows = std::vector<std::string>;

// ---------------------------------------------------------------- loading

TEST_F(Picture, LoadsEachFormatWithItsPixels) {
  // A BMP comes first, then every PNG variant, then the lossy JPEG, each checked for size and
  // exact pixels.
  const int bmp = LoadSix();
  ASSERT_GT(bmp, 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphSize(bmp, &w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Flag 0 draws every pixel; the extra column and row in the region prove that nothing lands
  // outside the 3 x 2 box.
  DrawGraph(0, 0, bmp, 0);
  EXPECT_EQ(Region(0, 0, 4, 3), (Rows{"ABC.", "DEF.", "...."}));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int w, h;
    std::vector<uint32_t> pixels;
  };
  // The interlaced copy must decode to the same pixels as the plain one, and the 16-bit, palette
  // and grey files must come out as 8-bit RGB; a.png's key-coloured and clear pixels appear as
  // kKey and black because these draws pass flag 0.
  const Case pngs[] = {
      {"a.png", FIXTURE(k_a_png), 3, 2, {0x0A141E, 0xC86432, kKey, 0x010203, 0x000000, 0x040506}},
      {"ai.png", FIXTURE(k_ai_png), 3, 2, {0x0A141E, 0xC86432, kKey, 0x010203, 0x000000, 0x040506}},
      {"g.png", FIXTURE(k_g_png), 2, 2, {0xFFFF00, 0xFFFF00, 0xFFFF00, 0x000000}},
      {"p.png", FIXTURE(k_p_png), 2, 1, {0x7F7F7F, 0x000000}},
      {"gr.png", FIXTURE(k_gr_png), 2, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const Case& c : pngs) {
    SCOPED_TRACE(c.name);
    ClearDrawTarget();
    const int image = Load(c.name, c.bytes);
    ASSERT_GT(image, 0);
    ASSERT_EQ(GetGraphSize(image, &w, &h), 0);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    DrawGraph(10, 10, image, 0);
    // Pixel i of the case's list sits at column i % w and row i / w from (10, 10); for example, i
    // = 4 in a 3-wide image is (11, 11).
    for (int i = 0; i < c.w * c.h; ++i) EXPECT_EQ(At(10 + i % c.w, 10 + i / c.w), c.pixels[i]) << i;
  }

  // JPEG is lossy: the colours come back close, not exact.
  const int jpeg = Load("j.jpg", FIXTURE(k_j_jpg));
  ASSERT_GT(jpeg, 0);
  ASSERT_EQ(GetGraphSize(jpeg, &w, &h), 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  ClearDrawTarget();
  DrawGraph(0, 0, jpeg, 0);
  // Passes when each of the blue, green and red bytes (shifts 0, 8 and 16) is within 6 of the
  // wanted value.
  auto near = [](uint32_t got, uint32_t want) {
    for (int s = 0; s < 24; s += 8) {
      if (std::abs(static_cast<int>((got >> s) & 255) - static_cast<int>((want >> s) & 255)) > 6) return false;
    }
    return true;
  };
  // Columns 7 and 8 sit on either side of the red/blue seam, where JPEG blurs colour most, and
  // columns 0 and 15 are the outer edges, at top, middle and bottom rows.
  for (int y : {0, 7, 15}) {
    EXPECT_TRUE(near(At(0, y), 0xFF0000)) << std::hex << At(0, y);
    EXPECT_TRUE(near(At(7, y), 0xFF0000)) << std::hex << At(7, y);
    EXPECT_TRUE(near(At(8, y), 0x0000FF)) << std::hex << At(8, y);
    EXPECT_TRUE(near(At(15, y), 0x0000FF)) << std::hex << At(15, y);
  }
}

// Every damaged file is refused with -1, and loading goes on working after.
TEST_F(Picture, RefusesMissingShortCorruptAndOversizedFiles) {
  // A well-formed 4 x 4 BMP that the cases below cut or patch; offsets follow the standard BMP
  // header, with width at 18, height at 22 and bit depth at 28.
  const std::vector<uint8_t> bmp = MakeBmp(4, 4, std::vector<uint32_t>(16, 0x123456));
  const std::vector<uint8_t> jpg = FIXTURE(k_j_jpg), png = FIXTURE(k_a_png);
  // Both helpers take the vector by value, so each case patches its own copy and the originals
  // stay intact.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // at() throws if a patch would run past the end, so a wrong offset fails loudly instead of
  // writing out of bounds.
  auto patched = [](std::vector<uint8_t> b, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  // The PNG's IHDR claims 5000 x 2, with a correct CRC.
  std::vector<uint8_t> widePng = patched(png, 16, {0x00, 0x00, 0x13, 0x88});
  // The CRC covers the chunk type and the 13 data bytes of IHDR (4 + 13 = 17 bytes from offset 12)
  // and sits at offset 29, so the wide file passes the CRC check and must be refused for its size
  // alone.
  const uint32_t crc = Crc32(widePng.data() + 12, 17);
  // The CRC is stored big-endian, high byte first, as PNG requires.
  widePng = patched(widePng, 29, {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  // The JPEG's frame header claims 5000 rows.
  size_t sof = 0;
  // Keeps the last FF C0 pair found; a baseline frame header holds its row count two bytes past
  // the marker's length field, so sof + 5 is the height.
  for (size_t i = 0; i + 1 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) sof = i;
  }
  ASSERT_GT(sof, 0u);
  std::vector<uint8_t> scrambledJpg = jpg;
  // The second half is overwritten up to, but not including, the last two bytes, so the file is
  // still a whole length and still ends as before, but its entropy data is garbage.
  for (size_t i = jpg.size() / 2; i < jpg.size() - 2; ++i) scrambledJpg[i] = static_cast<uint8_t>(i * 37);

  // huge.bmp writes 0x1388 little-endian (5000) into both width and height; bad-crc.png zeroes
  // IHDR's CRC; the cut cases end mid-header or mid-data.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty.bmp", {}},
      {"text.png", {'h', 'e', 'l', 'l', 'o'}},
      {"header-only.bmp", cut(bmp, 30)},
      {"short.bmp", cut(bmp, bmp.size() - 5)},
      {"bad-depth.bmp", patched(bmp, 28, {7})},
      {"huge.bmp", patched(bmp, 18, {0x88, 0x13, 0, 0, 0x88, 0x13, 0, 0})},
      {"zero-width.bmp", patched(bmp, 18, {0, 0, 0, 0})},
      {"short.jpg", cut(jpg, jpg.size() / 2)},
      {"soi-only.jpg", cut(jpg, 4)},
      {"scrambled.jpg", scrambledJpg},
      {"tall.jpg", patched(jpg, sof + 5, {0x13, 0x88})},
      {"short.png", cut(png, png.size() - 20)},
      {"signature-only.png", cut(png, 8)},
      {"bad-crc.png", patched(png, 29, {0, 0, 0, 0})},
      {"wide.png", widePng},
  };
  // Each case reuses the same file path only when names collide; here all names differ, so every
  // refusal is for that file's own bytes.
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(Load(name, bytes), -1) << name;
  }
  // A missing path, a folder and a null path are refused with -1, the same as damaged bytes.
  EXPECT_EQ(LoadGraphFile((dir_ + "/no-such-file.bmp").c_str()), -1);
  EXPECT_EQ(LoadGraphFile(dir_.c_str()), -1);  // a folder
  EXPECT_EQ(LoadGraphFile(nullptr), -1);

  // Loading a good file after all the refusals shows that no failure left the loader in a broken
  // state.
  const int good = LoadSix();
  EXPECT_GT(good, 0);
  EXPECT_EQ(DrawGraph(0, 0, good, 1), 0);
  EXPECT_EQ(At(0, 0), A);
}

// Every PNG chunk must fit inside the file before libpng sees it: it would
// allocate what a damaged text chunk claims (here 2 GB, in a 215-byte file
// a fuzzer made) before finding the file too short.
TEST_F(Picture, RefusesAPngChunkLongerThanTheFile) {
  const std::vector<uint8_t> png = FIXTURE(k_a_png);
  // A stored file from the source tree is used, since its bytes are the case under test; its size
  // is asserted so a changed file is caught.
  const std::vector<uint8_t> claims2Gb =
      fixture::ReadBytes(std::string(TAMBREL_SOURCE_DIR) + "/fuzz/regressions/image/png-text-chunk-claims-2gb.png");
  ASSERT_EQ(claims2Gb.size(), 215u);
  std::vector<uint8_t> trailing = png;
  trailing.insert(trailing.end(), {1, 2, 3});
  std::vector<uint8_t> noEnd = png;
  noEnd.resize(png.size() - 12);  // IEND's whole chunk
  std::vector<uint8_t> oneLonger = png;
  // Adds the file's size to the low byte of IHDR's 13-byte length, so the chunk claims more bytes
  // than remain after it.
  oneLonger[8 + 3] = static_cast<uint8_t>(oneLonger[8 + 3] + png.size());  // IHDR claims more than is left
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool fits;
  } cases[] = {
      {"a whole PNG", png, true},
      {"bytes after IEND", trailing, true},
      {"no IEND", noEnd, false},
      {"IHDR longer than the file", oneLonger, false},
      {"a text chunk claiming 2 GB", claims2Gb, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chunk check and the loader must agree: each file the check rejects is refused, and each
    // one it passes loads, including bytes after IEND, which shows the walk stops at IEND.
    EXPECT_EQ(kitimpl::PngChunkSizesFit(c.bytes.data(), c.bytes.size()), c.fits);
    EXPECT_EQ(Load("f.png", c.bytes) != -1, c.fits);
  }
}

// ----------------------------------------------------------- see-through

TEST_F(Picture, SeeThroughColourIsSkippedOnlyWithTheFlag) {
  struct Case {
    const char* what;
    int transparent;
    Rows want;
  };
  // A grey ground, then (key, A, key-but-for-blue) / (B, key, C).
  const int image = Load("key.bmp", MakeBmp(3, 2, {kKey, A, 0x00FF81, B, kKey, C}));
  const int png = Load("a.png", FIXTURE(k_a_png));
  ASSERT_GT(image, 0);
  ASSERT_GT(png, 0);
  // With flag 1 the key pixels show the grey ground; with flag 0 they stay kKey; the near-key
  // pixel is drawn in both cases.
  for (const Case& c : {Case{"skipped", 1, {"gA?", "BgC"}}, Case{"shown", 0, {"kA?", "BkC"}}}) {
    SCOPED_TRACE(c.what);
    DrawRectangle(0, 0, 8, 8, kGrey, 1);
    EXPECT_EQ(DrawGraph(0, 0, image, c.transparent), 0);
    EXPECT_EQ(Region(0, 0, 3, 2), c.want);
    // A colour one blue step from the key must never be skipped, so keying is an exact match.
    EXPECT_EQ(At(2, 0), 0x00FF81u);
    // The PNG: its clear pixel and its key-coloured pixel are both see-through.
    DrawRectangle(0, 0, 8, 8, kGrey, 1);
    DrawGraph(0, 0, png, c.transparent);
    // With flag 1 the PNG's key-coloured pixel (2, 0) and its clear pixel (1, 1) both leave the
    // grey ground; with flag 0 they draw as kKey and black.
    EXPECT_EQ(At(2, 0), c.transparent ? kGrey : kKey);
    EXPECT_EQ(At(1, 1), c.transparent ? kGrey : 0u);
    EXPECT_EQ(At(0, 0), 0x0A141Eu);
  }
}

TEST_F(Picture, SeeThroughColourIsFixedAtLoadTime) {
  // Loaded while kKey is still the see-through colour.
  const int keyed = Load("one.bmp", MakeBmp(2, 1, {kKey, A}));
  // Sets the key to (0xA0, 0, 0), which equals A, so the second load keys A instead of kKey.
  SetTransparentColor(0xA0, 0, 0);
  const int second = Load("two.bmp", MakeBmp(2, 1, {kKey, A}));
  DrawRectangle(0, 0, 8, 8, kGrey, 1);
  DrawGraph(0, 0, keyed, 1);
  DrawGraph(0, 1, second, 1);
  // Row 0 is the first image, whose kKey pixel is skipped; row 1 is the second, whose A pixel is
  // skipped and whose kKey is drawn; the key in force at load time decides, not the one at draw
  // time.
  EXPECT_EQ(Region(0, 0, 2, 2), (Rows{"gA", "kg"}));
}

// -------------------------------------------------------------- geometry

TEST_F(Picture, RotaGraphCentreQuarterTurnsMirrorAndScale) {
  const int six = LoadSix();
  ASSERT_GT(six, 0);
  const double pi = std::acos(-1.0);
  struct Case {
    const char* what;
    double scale, angle;
    int mirror;
    Rows want;  // x 7..13, y 7..12; the image's centre (1, 1) lands on (10, 10)
  };
  // The angle turns clockwise on screen and mirroring flips left-right before turning; at scale 2
  // the centre (1, 1) maps to (10, 10), so the image spans x 8..13 and y 8..11.
  const Case cases[] = {
      {"plain", 1, 0, 0, {".......", ".......", "..ABC..", "..DEF..", ".......", "......."}},
      {"mirrored", 1, 0, 1, {".......", ".......", "..CBA..", "..FED..", ".......", "......."}},
      {"quarter turn clockwise", 1, pi / 2, 0,
       {".......", ".......", "..DA...", "..EB...", "..FC...", "......."}},
      {"mirrored then turned", 1, pi / 2, 1,
       {".......", ".......", "..FC...", "..EB...", "..DA...", "......."}},
      {"half turn", 1, pi, 0, {".......", ".......", ".FED...", ".CBA...", ".......", "......."}},
      {"three quarters", 1, 3 * pi / 2, 0,
       {".......", "..CF...", "..BE...", "..AD...", ".......", "......."}},
      {"doubled", 2, 0, 0, {".......", ".AABBCC", ".AABBCC", ".DDEEFF", ".DDEEFF", "......."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDrawTarget();
    // Passing 1 for the transparent flag changes nothing here, because kSix has no key-coloured
    // pixel.
    EXPECT_EQ(DrawRotaGraph(10, 10, c.scale, c.angle, six, 1, c.mirror), 0);
    EXPECT_EQ(Region(7, 7, 7, 6), c.want);
  }
  // Nothing is drawn outside the turned box, whatever the angle.
  for (int step = 0; step < 24; ++step) {
    ClearDrawTarget();
    // Odd steps also mirror, so both paths are swept through 24 angles of 15 degrees each.
    DrawRotaGraph(100, 100, 1.5, step * pi / 12, six, 0, step & 1);
    int lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (At(x, y) == 0) continue;
        ++lit;
        // The farthest corner of the 3 x 2 image from its centre (1, 1) is hypot(2, 1) away, times
        // the 1.5 scale; every lit pixel centre must lie within that, with 0.01 allowed for
        // rounding.
        EXPECT_LE(std::hypot(x + 0.5 - 100, y + 0.5 - 100), 1.5 * std::hypot(2.0, 1.0) + 0.01) << x << "," << y;
      }
    }
    // The turned image covers an area of 6 x 1.5 x 1.5 = 13.5 pixels, and the count may differ by
    // up to 6 where edges cut pixels.
    EXPECT_NEAR(lit, 6 * 1.5 * 1.5, 6) << "step " << step;
  }
}

TEST_F(Picture, ModiGraphMapsRectanglesExactlyAndTrapezoidsByRows) {
  const int six = LoadSix();
  struct Case {
    const char* what;
    int corners[8];
    Rows want;  // x 4..11, y 4..9
  };
  const Case cases[] = {
      {"same size", {5, 5, 8, 5, 8, 7, 5, 7},
       {"........", ".ABC....", ".DEF....", "........", "........", "........"}},
      {"doubled", {5, 5, 11, 5, 11, 9, 5, 9},
       {"........", ".AABBCC.", ".AABBCC.", ".DDEEFF.", ".DDEEFF.", "........"}},
      {"left and right swapped", {8, 5, 5, 5, 5, 7, 8, 7},
       {"........", ".CBA....", ".FED....", "........", "........", "........"}},
      {"upside down", {5, 7, 8, 7, 8, 5, 5, 5},
       {"........", ".DEF....", ".ABC....", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDrawTarget();
    const int* k = c.corners;
    // Corners run top-left, top-right, bottom-right, bottom-left, and the far edges are excluded:
    // (5, 5) to (8, 7) covers x 5..7 and y 5..6, exactly the 3 x 2 picture.
    EXPECT_EQ(DrawModiGraph(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], six, 1), 0);
    EXPECT_EQ(Region(4, 4, 8, 6), c.want);
  }

  // A trapezoid narrowing downward: each row spans the edges at its centre,
  // and the picture's left and right halves and rows stay in place.
  const int quad = Load("quad.bmp", MakeBmp(2, 2, {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00}));
  ClearDrawTarget();
  // Each row is filled where its centre lies between the two slanted edges: at y = 1 the centre
  // 1.5 gives edges at 0.75 and 7.25, so pixels 1..6; at y = 3 they are 1.75 and 6.25, so pixels
  // 2..5.
  DrawModiGraph(0, 0, 8, 0, 6, 4, 2, 4, quad, 1);
  // Rows 0..1 take the image's top row (red, blue) and rows 2..3 its bottom row (green, yellow);
  // the left half of each row is the image's left column.
  EXPECT_EQ(Region(0, 0, 9, 5), (Rows{"RRRRUUUU.", ".RRRUUU..", ".GGGYYY..", "..GGYY...", "........."}));

  // Degenerate corners draw nothing and do not fail.
  ClearDrawTarget();
  // All four corners are on one point, so the area is zero; the call still returns 0.
  EXPECT_EQ(DrawModiGraph(5, 5, 5, 5, 5, 5, 5, 5, six, 1), 0);
  // Collinear corners also enclose no area.
  EXPECT_EQ(DrawModiGraph(0, 0, 10, 10, 20, 20, 30, 30, six, 1), 0);
  EXPECT_EQ(Region(4, 4, 3, 3), (Rows{"...", "...", "..."}));
}

TEST_F(Picture, RectangleOutlineCoversColumnsAndRowsUpToTheFarEdgeExcluded) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, fill;
    Rows want;  // x 0..7, y 0..5
  };
  // The far corner is excluded, so (2, 1)..(6, 5) covers x 2..5 and y 1..4; a reversed or
  // zero-width rectangle draws nothing, even filled.
  const Case cases[] = {
      {"outline", 2, 1, 6, 5, 0, {"........", "..####..", "..#..#..", "..#..#..", "..####..", "........"}},
      {"filled", 2, 1, 6, 5, 1, {"........", "..####..", "..####..", "..####..", "..####..", "........"}},
      {"one column", 2, 1, 3, 4, 0, {"........", "..#.....", "..#.....", "..#.....", "........", "........"}},
      {"one row", 2, 1, 6, 2, 0, {"........", "..####..", "........", "........", "........", "........"}},
      {"two by two", 2, 1, 4, 3, 0, {"........", "..##....", "..##....", "........", "........", "........"}},
      {"empty", 2, 1, 2, 4, 0, {"........", "........", "........", "........", "........", "........"}},
      {"reversed", 6, 5, 2, 1, 1, {"........", "........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDrawTarget();
    EXPECT_EQ(DrawRectangle(c.x1, c.y1, c.x2, c.y2, MakeColor(255, 255, 255), c.fill), 0);
    EXPECT_EQ(Region(0, 0, 8, 6), c.want);
  }
}

TEST_F(Picture, EverythingStaysInsideTheClipRectangle) {
  const int six = LoadSix();
  const int big = Load("big.bmp", MakeBmp(40, 40, std::vector<uint32_t>(1600, 0xFFFFFF)));
  // The clip also excludes its far edges: x 2..5, y 2..4, which is the box below.
  SetDrawClip(2, 2, 6, 5);
  DrawRectangle(0, 0, 9, 9, MakeColor(255, 255, 255), 1);
  const Rows box = {"........", "........", "..####..", "..####..", "..####..", "........", "........"};
  EXPECT_EQ(Region(0, 0, 8, 7), box);

  ClearDrawTarget();
  // The outline would sit on x 0 and 8 and y 0 and 8, all outside the clip, so nothing shows.
  DrawRectangle(0, 0, 9, 9, MakeColor(255, 255, 255), 0);  // edges outside the clip
  EXPECT_EQ(Region(0, 0, 8, 7), (Rows{"........", "........", "........", "........", "........", "........", "........"}));
  // Plotting every pixel of 0..8 lights only the clip, the same box as the filled rectangle.
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) DrawPixel(x, y, MakeColor(255, 255, 255));
  }
  EXPECT_EQ(Region(0, 0, 8, 7), box);

  // The unary + turns each capture-less lambda into a plain function pointer, so all three share
  // one type and fit in one initializer list.
  for (auto draw : {+[](int image) { DrawGraph(-10, -10, image, 0); },
                    +[](int image) { DrawRotaGraph(4, 4, 1.0, 0.7, image, 0, 0); },
                    +[](int image) { DrawModiGraph(-20, -20, 30, -20, 30, 30, -20, 30, image, 0); }}) {
    ClearDrawTarget();
    draw(big);
    EXPECT_EQ(Region(0, 0, 8, 7), box);
  }
  ClearDrawTarget();
  // The image covers x 1..3 and y 1..2; the clip keeps x 2..3 at y 2, which are kSix pixels (1, 1)
  // and (2, 1), E and F.
  DrawGraph(1, 1, six, 0);
  EXPECT_EQ(Region(0, 0, 8, 7), (Rows{"........", "........", "..EF....", "........", "........", "........", "........"}));

  // A clip larger than the screen is cut to it; drawing past every edge is safe.
  SetDrawClip(-50, -50, 5000, 5000);
  // Fills the whole screen white; every later call either draws the all-white big image or plots
  // black off screen, so any stray or wrapped write would lower the white count.
  DrawRectangle(-100, -100, 1000, 1000, MakeColor(255, 255, 255), 1);
  DrawGraph(470, 265, big, 0);
  DrawGraph(-30, -30, big, 0);
  DrawRotaGraph(479, 271, 30.0, 0.3, big, 0, 0);
  DrawModiGraph(-1000, -1000, 100000, -5, 300, 100000, -7, 400, big, 0);
  DrawModiGraph(-2000000000, 0, 2000000000, 1, 2000000001, 3, -1999999999, 2, big, 0);  // a sliver
  DrawModiGraph(INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, big, 0);
  for (double scale : {1e-300, 1e-7, -3.0, 1e7, 1e300}) DrawRotaGraph(240, 136, scale, 1.0, big, 0, 1);
  DrawRotaGraph(INT_MAX, INT_MIN, 1e9, 0.0, big, 0, 0);
  for (int at : {INT_MIN, INT_MAX}) DrawGraph(at, at, big, 0);
  for (int fill : {0, 1}) DrawRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, MakeColor(255, 255, 255), fill);
  // Each of these lies one step past an edge; a wrap into the buffer would put black on screen.
  DrawPixel(kScreenWidth, 0, 0);
  DrawPixel(-1, 0, 0);
  DrawPixel(0, kScreenHeight, 0);
  int white = 0;
  // Counts pixels that are exactly white across the whole frame.
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) white += headless::Pixels()[i] == 0xFFFFFF;
  EXPECT_EQ(white, kScreenWidth * kScreenHeight);

  // Clearing ignores the clip.
  SetDrawClip(0, 0, 1, 1);
  // The 1 x 1 clip stays in force, yet the whole screen goes black.
  ClearDrawTarget();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(headless::Pixels()[i], 0u) << i;
}

TEST_F(Picture, BrightnessShadesImageDrawsOnly) {
  const int image = Load("warm.bmp", MakeBmp(1, 1, {0xC86432}));  // (200, 100, 50)
  // Red is scaled by 128/255, green is kept and blue is zeroed; the setting stays in force until
  // it is set again.
  SetDrawBrightness(128, 255, 0);
  DrawGraph(0, 0, image, 1);
  DrawRotaGraph(2, 0, 1.0, 0.0, image, 1, 0);
  DrawModiGraph(3, 0, 4, 0, 4, 1, 3, 1, image, 0);
  DrawPixel(5, 0, 0xC86432);
  DrawRectangle(6, 0, 7, 1, 0xC86432, 1);
  // Integer division truncates: 200 x 128 / 255 = 100.39, so red is 100; green is 100 x 255 / 255
  // = 100 and blue is 0.
  const uint32_t shaded = (200 * 128 / 255) << 16 | 100 << 8 | 0;
  for (int x : {0, 2, 3}) EXPECT_EQ(At(x, 0), shaded) << x;
  EXPECT_EQ(At(5, 0), 0xC86432u);
  EXPECT_EQ(At(6, 0), 0xC86432u);

  SetDrawBrightness(255, 255, 255);
  DrawGraph(0, 1, image, 1);
  EXPECT_EQ(At(0, 1), 0xC86432u);
  SetDrawBrightness(216, 172, 172);
  DrawGraph(0, 2, image, 1);
  // Each channel scales separately and truncates: 200 x 216 / 255 gives 169, 100 x 172 / 255 gives
  // 67 and 50 x 172 / 255 gives 33.
  EXPECT_EQ(At(0, 2), uint32_t((200 * 216 / 255) << 16 | (100 * 172 / 255) << 8 | (50 * 172 / 255)));
}

TEST_F(Picture, InvalidHandlesDrawNothing) {
  const int six = LoadSix();
  // Covers the error value, zero, the handle after the last one loaded and a huge number; each
  // must be refused by every image call.
  for (int handle : {-1, 0, six + 1, 1 << 30}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(DrawGraph(0, 0, handle, 1), -1);
    EXPECT_EQ(DrawRotaGraph(10, 10, 1.0, 0.0, handle, 1, 0), -1);
    EXPECT_EQ(DrawModiGraph(0, 0, 10, 0, 10, 10, 0, 10, handle, 1), -1);
    int w = 7, h = 7;
    EXPECT_EQ(GetGraphSize(handle, &w, &h), -1);
    // On failure GetGraphSize leaves its outputs unchanged, so the 7 written beforehand is still
    // there.
    EXPECT_EQ(w, 7);
  }
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(headless::Pixels()[i], 0u);
  // A zero or non-finite scale or angle draws nothing either.
  for (double scale : {0.0, double(NAN), double(INFINITY)}) DrawRotaGraph(10, 10, scale, 0.0, six, 0, 0);
  DrawRotaGraph(10, 10, 1.0, NAN, six, 0, 0);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(headless::Pixels()[i], 0u);
  // 0 is not an accepted draw target; the back buffer still is, which restores the fixture's
  // state.
  EXPECT_EQ(SetDrawTarget(0), -1);
  EXPECT_EQ(SetDrawTarget(kDrawTargetBack), 0);
}

TEST_F(Picture, ImagesAreReleasedByKitEnd) {
  const int six = LoadSix();
  ASSERT_GT(six, 0);
  // Ends the session and starts a new one, as TearDown and SetUp would; TearDown's later KitEnd
  // then ends the second session.
  KitEnd();
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  // A handle from an ended session must be refused, not draw whatever image the new session keeps
  // under that number.
  EXPECT_EQ(DrawGraph(0, 0, six, 0), -1);
}

TEST(PictureColour, MakeColorPacksAndClamps) {
  EXPECT_EQ(MakeColor(255, 255, 255), 0xFFFFFFu);
  EXPECT_EQ(MakeColor(128, 128, 128), 0x808080u);
  EXPECT_EQ(MakeColor(1, 127, 53), 0x017F35u);
  // Each channel is clamped to 0..255 before packing: 300 becomes 255, -4 becomes 0 and 256
  // becomes 255.
  EXPECT_EQ(MakeColor(300, -4, 256), 0xFF00FFu);
}

// ---------------------------------------------------------- headless loop

struct HookLog {
  // Each entry is 'b' or 'e' for the begin or end hook, with the frame number the hook got.
  std::vector<std::pair<char, long>> calls;
  std::vector<int64_t> endTimes;
};

TEST(HeadlessLoop, FramesCountAndTheClockAdvancesBySixtiethsAtPresent) {
  HookLog log;
  headless::FrameHooks hooks;
  hooks.user = &log;
  // Capture-less lambdas so they convert to the hook's function pointer; the log reaches them
  // through the user pointer.
  hooks.beginFrame = [](long k, void* u) { static_cast<HookLog*>(u)->calls.push_back({'b', k}); };
  hooks.endFrame = [](long k, void* u) {
    auto* l = static_cast<HookLog*>(u);
    l->calls.push_back({'e', k});
    l->endTimes.push_back(headless::NowNs());
  };
  // Two runs show that Disable and a new Enable reset the frame number and clock to zero.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Clears the log between runs; the hooks keep pointing at the same object.
    log = {};
    headless::Enable(hooks);
    ASSERT_EQ(KitInit(), 0);
    EXPECT_EQ(headless::FrameNumber(), 0);
    EXPECT_EQ(headless::NowNs(), 0);
    // PumpWindowMessages starts frame k and calls the begin hook, and PresentFrame ends it, calls
    // the end hook and moves the clock on.
    for (int k = 1; k <= 3; ++k) {
      ASSERT_EQ(PumpWindowMessages(), 0);
      EXPECT_EQ(headless::FrameNumber(), k);
      EXPECT_EQ(kitimpl::NowNs(), headless::NowNs());
      ASSERT_EQ(PresentFrame(), 0);
    }
    // The hooks alternate strictly, one begin and one end per frame, numbered from 1.
    EXPECT_EQ(log.calls, (std::vector<std::pair<char, long>>{{'b', 1}, {'e', 1}, {'b', 2}, {'e', 2}, {'b', 3}, {'e', 3}}));
    // Each time is k x 10^9 / 60 rounded on its own, 16666666.67 to 16666667 and 33333333.33 to
    // 33333333; adding a rounded step each frame would give 33333334 instead.
    EXPECT_EQ(log.endTimes, (std::vector<int64_t>{16666667, 33333333, 50000000}));
    headless::RequestClose();
    // After a close request every pump returns -1, not just the first.
    EXPECT_EQ(PumpWindowMessages(), -1);
    EXPECT_EQ(PumpWindowMessages(), -1);
    EXPECT_EQ(KitEnd(), 0);
    headless::Disable();
  }
  // Ten minutes on: still the nearest nanosecond, no drift.
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  // 36000 frames at 60 a second is 600 seconds.
  for (int k = 0; k < 36000; ++k) {
    PumpWindowMessages();
    PresentFrame();
  }
  // Exactly 6 x 10^11 ns, so the clock does not drift over many frames.
  EXPECT_EQ(headless::NowNs(), 600LL * 1000000000);
  KitEnd();
  headless::Disable();
}

TEST(HeadlessLoop, SavedPictureLoadsBackPixelForPixel) {
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
  // MakeColor clamps red and blue past 255, and green never drops below 6 (255 - 499 / 2), so no
  // pixel is (1, 2, 3).
  for (int i = 0; i < 500; ++i) DrawPixel((i * 97) % kScreenWidth, (i * 31) % kScreenHeight, MakeColor(i, 255 - i / 2, i * 7));
  DrawRectangle(100, 100, 200, 150, MakeColor(10, 20, 30), 1);
  std::vector<uint32_t> before(headless::Pixels(), headless::Pixels() + kScreenWidth * kScreenHeight);
  char tmpl[] = "/tmp/tambrel-png-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/shot.png";
  // The saved file must load back; a path in a folder that does not exist must make SavePng return
  // false.
  ASSERT_TRUE(headless::SavePng(path));
  EXPECT_FALSE(headless::SavePng(std::string(tmpl) + "/missing/folder/shot.png"));
  // The key is set to a colour absent from the frame, so drawing with flag 1 skips nothing.
  SetTransparentColor(1, 2, 3);  // a colour the picture does not use
  // Loads the PNG that SavePng just wrote, through the same path as any image file.
  const int image = LoadGraphFile(path.c_str());
  ASSERT_GT(image, 0);
  ClearDrawTarget();
  DrawGraph(0, 0, image, 1);
  // Every pixel must match the frame saved, so SavePng writes the frame without loss and the
  // loader reads it back exactly.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), headless::Pixels()));
  std::filesystem::remove_all(tmpl);
  KitEnd();
  headless::Disable();
}

}  // namespace
