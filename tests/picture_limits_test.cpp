// What the picture loader makes of files crafted to ask too much of libpng
// or libjpeg: each is refused with its one line, or loaded within bounds;
// and ordinary PNGs and JPEGs of every form still load pixel for pixel as
// the libraries decode them without the loader's checks.
#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/graphics_decode.h"
#include "platform/kit.h"
#include "platform/load_budget.h"
#include "tests/fixture_files.h"
#include "tests/headless_kit.h"
#include "tools/crafted/crafted_pictures.h"

namespace {

using crafted::Deflated;
using kitimpl::LoadRefusal;

// ------------------------------------------------------- the memory probe

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// What the decoder made of a file, and how far decoding it raised the
// resident memory of a child process above where it stood. In a child, so
// that the peak is the decoder's own: the child first hands the free memory
// it inherited back, and sets its peak to what it holds.
struct ChildDecode {
  LoadRefusal refusal = LoadRefusal::kUnusable;
  long grownKb = -1;
};

ChildDecode DecodeInChild(const std::vector<uint8_t>& file) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    malloc_trim(0);
    ChildDecode told;
    bool peakReset = false;
    {
      std::ofstream clear("/proc/self/clear_refs");
      peakReset = static_cast<bool>(clear << "5" << std::flush);
    }
    const long before = StatusKb("VmRSS:");
    kitimpl::DecodedImage out;
    told.refusal = kitimpl::DecodeImage(file.data(), file.size(), SIZE_MAX, out);
    const long peak = StatusKb("VmHWM:");
    if (peakReset && before > 0 && peak > 0) told.grownKb = peak - before;
    const bool sent = write(channel[1], &told, sizeof told) == static_cast<ssize_t>(sizeof told);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  ChildDecode told;
  if (child < 0 || read(channel[0], &told, sizeof told) != static_cast<ssize_t>(sizeof told)) told = {};
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return told;
}

// libpng's and libjpeg's own state for a small picture: a few hundred KB
// (under 1 MB with the sanitizers). Each crafted file below would have the
// library take twice this or more if it did what the file asks.
constexpr long kDecodeGrowthKb = 4096;

// ------------------------------------------------------- crafted JPEGs

// The offset of the next marker at or after `at` that ends a scan's coded
// data (neither a stuffed byte nor a restart), or the file's size.
size_t ScanDataEnd(const std::vector<uint8_t>& jpeg, size_t at) {
  for (; at + 1 < jpeg.size(); ++at) {
    const uint8_t next = jpeg[at + 1];
    if (jpeg[at] == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
  }
  return jpeg.size();
}

// The JPEG with its first scan's coded data taken out: decoded, the scan
// would end at once at the next marker, which libjpeg warns of.
std::vector<uint8_t> WithoutFirstScanData(std::vector<uint8_t> jpeg) {
  const uint8_t sos[] = {0xFF, 0xDA};
  const auto found = std::search(jpeg.begin(), jpeg.end(), std::begin(sos), std::end(sos));
  const size_t header = static_cast<size_t>(found - jpeg.begin());
  const size_t data = header + 2 + (static_cast<size_t>(jpeg[header + 2]) << 8 | jpeg[header + 3]);
  jpeg.erase(jpeg.begin() + static_cast<long>(data), jpeg.begin() + static_cast<long>(ScanDataEnd(jpeg, data)));
  return jpeg;
}

// The JPEG in a layout libjpeg reads without a warning, though no encoder
// writes it: an empty comment whose length (0) leaves out its own two
// bytes first, and a fill byte (a spare 0xFF) before every start of scan.
std::vector<uint8_t> InOddLayout(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x00};
  for (size_t i = 2; i < jpeg.size(); ++i) {
    if (i + 1 < jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) out.push_back(0xFF);
    out.push_back(jpeg[i]);
  }
  return out;
}

// ------------------------------------------------------- the crafted files

class PictureLimits : public HeadlessKitTest {
 protected:
  fixture::ScratchFolder folder_;
};

TEST_F(PictureLimits, EachCraftedFileIsRefusedWithItsLineOrLoadedWithinItsBounds) {
  constexpr int kTooMany = kitimpl::kMaxJpegScans + 1;
  const std::vector<uint8_t> tooManyWithRestarts =
      crafted::Jpeg({.scans = kTooMany, .restartInterval = 1});
  struct Row {
    const char* name;  // also the file's name
    std::vector<uint8_t> file;
    LoadRefusal expected;
  };
  const Row rows[] = {
      // libpng would inflate and keep every text chunk and colour profile,
      // up to 8 MB each; the budget counts only pixels.
      {"text-inflating.png", crafted::DotPngWithDeflated(Deflated::kZtxt, 4, 4000000), LoadRefusal::kNone},
      {"international-text-inflating.png", crafted::DotPngWithDeflated(Deflated::kItxt, 4, 4000000),
       LoadRefusal::kNone},
      {"profile-inflating.png", crafted::DotPngWithDeflated(Deflated::kIccp, 1, 7999000), LoadRefusal::kNone},
      // Its picture is whole after the first few bytes of image data; the
      // rest, 64 MB of zeros deflated, is not inflated (which only a
      // benchmark can see) and does not stop the picture loading.
      {"image-data-going-on.png", crafted::DotPngWithTrailingZeros(65536), LoadRefusal::kNone},
      // The reader that stops after the last row must also know it came.
      {"image-data-a-row-short.png", crafted::PngEndingAfterRows(4, 4, 3), LoadRefusal::kUnusable},
      {"too-many-scans-arithmetic.jpg", crafted::Jpeg({.scans = kTooMany, .arithmetic = true}),
       LoadRefusal::kTooManyScans},
      // Decoded, the first scan would refuse these as damaged: the count
      // comes before any decoding.
      {"too-many-scans-first-damaged.jpg", WithoutFirstScanData(crafted::Jpeg({.scans = kTooMany})),
       LoadRefusal::kTooManyScans},
      {"too-many-scans-odd-layout.jpg", InOddLayout(WithoutFirstScanData(tooManyWithRestarts)),
       LoadRefusal::kTooManyScans},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ChildDecode child = DecodeInChild(row.file);
    EXPECT_EQ(child.refusal, row.expected);
    EXPECT_GE(child.grownKb, 0) << "the child's peak memory could not be read";
    EXPECT_LT(child.grownKb, kDecodeGrowthKb);

    fixture::WriteBytes(row.name, row.file);
    ::testing::internal::CaptureStderr();
    const int image = LoadGraphFile(row.name);
    const std::string told = ::testing::internal::GetCapturedStderr();
    if (row.expected == LoadRefusal::kNone) {
      kitimpl::DecodedImage decoded;
      kitimpl::DecodeImage(row.file.data(), row.file.size(), SIZE_MAX, decoded);
      EXPECT_GT(image, 0);
      EXPECT_EQ(decoded.pixels, std::vector<uint32_t>{crafted::kDotColour});
    } else {
      EXPECT_EQ(image, -1);
    }
    const std::string line = row.expected != LoadRefusal::kTooManyScans
                                 ? ""
                                 : "Tambrel: " + std::string(row.name) + " not loaded: a JPEG of more than " +
                                       std::to_string(kitimpl::kMaxJpegScans) + " scans\n";
    EXPECT_EQ(told, line);
  }
}

// ------------------------------------------------------- ordinary PNGs

struct PngForm {
  int colourType;
  int depth;
  bool transparency;  // a tRNS chunk, for the types without alpha
};

std::vector<uint8_t>* gWritten = nullptr;
void WritePng(png_structp, png_bytep data, size_t n) { gWritten->insert(gWritten->end(), data, data + n); }
void FlushPng(png_structp) {}

uint8_t Noise(uint32_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 24); }

// A w x h PNG of that form written by libpng, its samples noise, with text
// of a few KB (plain, deflated and international) before and after the
// image data, 100 KB of metadata after it, and the other chunks encoders
// write: gamma, chromaticities, significant bits, background, pixel size
// and time.
std::vector<uint8_t> OrdinaryPng(const PngForm& form, int w, int h, bool interlaced) {
  std::vector<uint8_t> bytes;
  gWritten = &bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the PNG";
    return {};
  }
  png_set_write_fn(png, nullptr, WritePng, FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), form.depth, form.colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int top = (1 << std::min(form.depth, 8)) - 1;
  std::vector<png_color> palette;
  std::vector<uint8_t> alphas;
  if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i <= top; ++i) palette.push_back({Noise(3 * i), Noise(3 * i + 1), Noise(3 * i + 2)});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    alphas = {0, 128, 255};  // the first entries clear, half and whole
  }
  png_color_16 clear{};
  clear.gray = static_cast<png_uint_16>(Noise(1) & top);
  clear.red = Noise(2), clear.green = Noise(3), clear.blue = Noise(4);
  if (form.transparency) {
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), &clear);
  }
  png_set_gAMA(png, info, 0.45455);
  png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
  png_color_8 significant{7, 7, 7, 7, 7};
  if (form.colourType != PNG_COLOR_TYPE_PALETTE && form.depth >= 8) png_set_sBIT(png, info, &significant);
  png_color_16 background{};
  png_set_bKGD(png, info, &background);
  png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
  png_time when{2024, 5, 6, 7, 8, 9};
  png_set_tIME(png, info, &when);
  std::string plain(3000, 'p'), deflated(3000, 'd'), international(3000, 'i');
  png_text before[] = {
      {PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("Title"), plain.data(), plain.size(), 0, nullptr, nullptr},
      {PNG_TEXT_COMPRESSION_zTXt, const_cast<char*>("Description"), deflated.data(), deflated.size(), 0, nullptr,
       nullptr},
      {PNG_ITXT_COMPRESSION_zTXt, const_cast<char*>("Comment"), international.data(), 0, international.size(),
       const_cast<char*>("en"), const_cast<char*>("Comment")},
  };
  png_set_text(png, info, before, 3);
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> image(rowBytes * h);
  for (size_t i = 0; i < image.size(); ++i) image[i] = Noise(static_cast<uint32_t>(i + 7));
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) rows.push_back(image.data() + y * rowBytes);
  png_write_image(png, rows.data());
  // Metadata as photo editors write it, past the most the loader lets
  // libpng allocate for one chunk: skipped all the same, not refused.
  std::string metadata(100000, 'm');
  png_text after[] = {
      {PNG_TEXT_COMPRESSION_zTXt, const_cast<char*>("Comment"), deflated.data(), deflated.size(), 0, nullptr,
       nullptr},
      {PNG_TEXT_COMPRESSION_NONE, const_cast<char*>("XML:com.adobe.xmp"), metadata.data(), metadata.size(), 0,
       nullptr, nullptr},
  };
  png_set_text(png, info, after, 2);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

[[noreturn]] void ReferenceError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ReferenceWarning(png_structp, png_const_charp) {}

struct Source {
  const std::vector<uint8_t>* bytes;
  size_t at;
};
void ReadPng(png_structp png, png_bytep out, size_t n) {
  Source& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (n > source.bytes->size() - source.at) png_error(png, "short");
  std::memcpy(out, source.bytes->data() + source.at, n);
  source.at += n;
}

// The pixels libpng gives with the loader's transforms when it reads the
// whole file row by row, every chunk handled as it handles them by default:
// the reading the loader did before it skipped chunks and stopped inflating
// after the last row. 0x00RRGGBB, with kSeeThrough where alpha is 0.
std::vector<uint32_t> ReadRowByRow(const std::vector<uint8_t>& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReferenceError, ReferenceWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rgba;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng could not read the PNG";
    return {};
  }
  Source source{&file, 0};
  png_set_read_fn(png, &source, ReadPng);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  rgba.resize(w * h * 4);
  std::vector<png_bytep> rows;
  for (size_t y = 0; y < h; ++y) rows.push_back(rgba.data() + y * w * 4);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    pixels.push_back(static_cast<uint32_t>(rgba[i]) << 16 | static_cast<uint32_t>(rgba[i + 1]) << 8 |
                     rgba[i + 2] | (rgba[i + 3] == 0 ? kitimpl::kSeeThrough : 0u));
  }
  return pixels;
}

TEST(OrdinaryPictures, PngsOfEveryFormWithTextLoadAsLibpngReadsThemRowByRow) {
  const PngForm forms[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false},       {PNG_COLOR_TYPE_GRAY, 2, true},
      {PNG_COLOR_TYPE_GRAY, 4, false},       {PNG_COLOR_TYPE_GRAY, 8, true},
      {PNG_COLOR_TYPE_GRAY, 16, false},      {PNG_COLOR_TYPE_GRAY, 16, true},
      {PNG_COLOR_TYPE_RGB, 8, false},        {PNG_COLOR_TYPE_RGB, 8, true},
      {PNG_COLOR_TYPE_RGB, 16, true},        {PNG_COLOR_TYPE_PALETTE, 1, false},
      {PNG_COLOR_TYPE_PALETTE, 2, true},     {PNG_COLOR_TYPE_PALETTE, 4, false},
      {PNG_COLOR_TYPE_PALETTE, 8, true},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
  };
  // Sizes with every pass of the interlacing full, and some of them empty.
  const int sizes[][2] = {{1, 1}, {3, 5}, {17, 9}};
  for (const PngForm& form : forms) {
    for (const auto& size : sizes) {
      for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "type " << form.colourType << ", " << form.depth << " bits"
                                          << (form.transparency ? ", tRNS" : "") << ", " << size[0] << "x"
                                          << size[1] << (interlaced ? ", interlaced" : ""));
        const std::vector<uint8_t> file = OrdinaryPng(form, size[0], size[1], interlaced);
        kitimpl::DecodedImage decoded;
        ASSERT_EQ(kitimpl::DecodeImage(file.data(), file.size(), SIZE_MAX, decoded), LoadRefusal::kNone);
        EXPECT_EQ(decoded.width, size[0]);
        EXPECT_EQ(decoded.height, size[1]);
        EXPECT_EQ(decoded.pixels, ReadRowByRow(file));
      }
    }
  }
}

// ------------------------------------------------------- ordinary JPEGs

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
[[noreturn]] void JpegFailed(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// The pixels libjpeg decodes from a file as RGB, nothing checked first.
std::vector<uint32_t> LibjpegPixels(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegFailed;
  std::vector<uint32_t> pixels;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    ADD_FAILURE() << "libjpeg could not decode the JPEG";
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> row(cinfo.output_width * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (size_t x = 0; x < cinfo.output_width; ++x) {
      pixels.push_back(static_cast<uint32_t>(row[3 * x]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 |
                       row[3 * x + 2]);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

TEST(OrdinaryPictures, JpegsWithLibjpegsOwnScriptsLoadAsLibjpegDecodesThem) {
  constexpr int kSide = 45;  // edge blocks only partly inside the picture
  for (const bool colour : {false, true}) {
    for (const bool arithmetic : {false, true}) {
      for (const int scans : {crafted::kBaseline, crafted::kSimpleProgression}) {
        for (const int restartInterval : {0, 3}) {
          SCOPED_TRACE(::testing::Message() << (colour ? "colour" : "grey") << ", "
                                            << (arithmetic ? "arithmetic" : "Huffman") << ", "
                                            << (scans == crafted::kBaseline ? "baseline" : "progressive")
                                            << ", restarts every " << restartInterval);
          const std::vector<uint8_t> file = crafted::Jpeg({.side = kSide,
                                                           .scans = scans,
                                                           .arithmetic = arithmetic,
                                                           .colour = colour,
                                                           .restartInterval = restartInterval});
          kitimpl::DecodedImage decoded;
          ASSERT_EQ(kitimpl::DecodeImage(file.data(), file.size(), SIZE_MAX, decoded), LoadRefusal::kNone);
          EXPECT_EQ(decoded.width, kSide);
          EXPECT_EQ(decoded.pixels, LibjpegPixels(file));
        }
      }
    }
  }
}

}  // namespace
