#include "tools/crafted/crafted_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/crafted/crafted.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace crafted {
namespace {

// ------------------------------------------------------------------ JPEG

jpeg_scan_info Scan(int ss, int se, int ah, int al) {
  jpeg_scan_info s{};
  s.comps_in_scan = 1;
  s.component_index[0] = 0;
  s.Ss = ss;
  s.Se = se;
  s.Ah = ah;
  s.Al = al;
  return s;
}

// A script of exactly n scans (3 to 127), every one of them needed, as an
// encoder could write it: the DC coefficients, then the AC coefficients but
// their last bit in `first` bands, then that bit in the other bands. k bands
// over coefficients 1 to 63: k - 1 single ones, then the rest together.
std::vector<jpeg_scan_info> ExactScript(int n) {
  const int first = std::min(63, n - 2), refine = n - 1 - first;
  std::vector<jpeg_scan_info> script = {Scan(0, 0, 0, 0)};
  auto bands = [&script](int k, int ah, int al) {
    for (int i = 1; i < k; ++i) script.push_back(Scan(i, i, ah, al));
    script.push_back(Scan(k, 63, ah, al));
  };
  bands(first, 0, 1);
  bands(refine, 1, 0);
  return script;
}

// ------------------------------------------------------------------- PNG

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kChunkFrame = 12;  // length, type and CRC
constexpr size_t kIdatBytes = size_t{1} << 20;  // the most image data one chunk holds

// The signature and an 8-bit RGB header.
std::vector<uint8_t> PngStart(int w, int h) {
  std::vector<uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<uint8_t> header;
  PutBe32(header, static_cast<uint32_t>(w));
  PutBe32(header, static_cast<uint32_t>(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // depth, RGB, deflate, no filter, not interlaced
  PngChunk(png, "IHDR", header);
  return png;
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

// The image data, as many IDAT chunks as it takes, then the end.
void PngFinish(std::vector<uint8_t>& png, std::span<const uint8_t> zlib) {
  for (size_t at = 0; at < zlib.size(); at += kIdatBytes) {
    PngChunk(png, "IDAT", zlib.subspan(at, std::min(kIdatBytes, zlib.size() - at)));
  }
  PngChunk(png, "IEND", {});
}

// A colour profile's header (version 2.1, a display's, RGB to XYZ, the D50
// illuminant, no tags) over `bytes` bytes in all.
std::vector<uint8_t> Profile(size_t bytes) {
  std::vector<uint8_t> profile(std::max<size_t>(bytes, 132), 0);
  auto put = [&profile](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  auto tag = [&profile](size_t at, const char* four) { std::memcpy(profile.data() + at, four, 4); };
  put(0, static_cast<uint32_t>(profile.size()));
  put(8, 0x02100000);
  tag(12, "mntr");
  tag(16, "RGB ");
  tag(20, "XYZ ");
  tag(36, "acsp");
  put(68, 0x0000F6D6);
  put(72, 0x00010000);
  put(76, 0x0000D32D);
  return profile;
}

// A raw deflate run of `bytes` through z, ended by `flush`.
std::vector<uint8_t> DeflateRun(z_stream& z, std::span<const uint8_t> bytes, int flush) {
  std::vector<uint8_t> out;
  uint8_t buffer[1 << 14];
  z.next_in = const_cast<uint8_t*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    if (deflate(&z, flush) == Z_STREAM_ERROR) std::abort();
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  } while (z.avail_out == 0);
  return out;
}

}  // namespace

// ------------------------------------------------------------------ JPEG

uint8_t GreyAt(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 5) % 160 + ((x / 3 + y / 2) % 2) * 80); }

uint32_t ColourAt(int x, int y) {
  return static_cast<uint32_t>(GreyAt(x, y)) << 16 | static_cast<uint32_t>(GreyAt(y, x)) << 8 | GreyAt(x + y, y);
}

std::vector<uint8_t> Jpeg(const JpegForm& form) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(form.side);
  c.image_height = static_cast<JDIMENSION>(form.side);
  c.input_components = form.colour ? 3 : 1;
  c.in_color_space = form.colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.arith_code = form.arithmetic ? TRUE : FALSE;
  c.restart_interval = static_cast<unsigned int>(form.restartInterval);
  std::vector<jpeg_scan_info> script;
  if (form.scans == kSimpleProgression) {
    jpeg_simple_progression(&c);
  } else if (form.scans != kBaseline) {
    script = ExactScript(form.scans);
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(form.side) * c.input_components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < form.side; ++x) {
      if (!form.colour) {
        row[x] = GreyAt(x, y);
        continue;
      }
      const uint32_t rgb = ColourAt(x, y);
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(rgb >> (16 - 8 * k));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(mem, mem + size);
  std::free(mem);
  return bytes;
}

// ------------------------------------------------------------------- PNG

void PngChunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
}

std::vector<uint8_t> DotPng(std::span<const uint8_t> extra) {
  std::vector<uint8_t> png = PngStart(1, 1);
  png.insert(png.end(), extra.begin(), extra.end());
  const uint8_t row[] = {0, kDotColour >> 16, kDotColour >> 8 & 0xFF, kDotColour & 0xFF};
  PngFinish(png, Deflate(row));
  return png;
}

std::vector<uint8_t> DotPngWithDeflated(Deflated kind, int chunks, size_t bytes) {
  std::vector<uint8_t> data;
  if (kind == Deflated::kIccp) {
    const std::string name = "Profile";
    data.assign(name.begin(), name.end());
    data.insert(data.end(), {0, 0});  // the name's end, deflate
    const std::vector<uint8_t> deflated = Deflate(Profile(bytes));
    data.insert(data.end(), deflated.begin(), deflated.end());
  } else {
    const std::string keyword = "Comment";
    data.assign(keyword.begin(), keyword.end());
    if (kind == Deflated::kZtxt) {
      data.insert(data.end(), {0, 0});  // the keyword's end, deflate
    } else {
      data.insert(data.end(), {0, 1, 0, 0, 0});  // the keyword's end, deflated, deflate, no language or translation
    }
    const std::vector<uint8_t> deflated = Deflate(std::vector<uint8_t>(bytes, 'a'));
    data.insert(data.end(), deflated.begin(), deflated.end());
  }
  const char* type = kind == Deflated::kZtxt ? "zTXt" : kind == Deflated::kItxt ? "iTXt" : "iCCP";
  std::vector<uint8_t> extra;
  for (int i = 0; i < chunks; ++i) PngChunk(extra, type, data);
  return DotPng(extra);
}

std::vector<uint8_t> DotPngWithTrailingZeros(size_t fileBytes) {
  // A deflate stream made of runs that can be laid end to end: the row, a
  // block of zeros, then copies of a block of zeros made where the window
  // held nothing but zeros, so that each copy decodes alike; then one stored
  // block to make the size exact, the final block and the checksum.
  const uint8_t row[] = {0, kDotColour >> 16, kDotColour >> 8 & 0xFF, kDotColour & 0xFF};
  const std::vector<uint8_t> zeros(size_t{1} << 20, 0);
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  const std::vector<uint8_t> start = DeflateRun(z, row, Z_SYNC_FLUSH);
  const std::vector<uint8_t> first = DeflateRun(z, zeros, Z_SYNC_FLUSH);
  const std::vector<uint8_t> copy = DeflateRun(z, zeros, Z_SYNC_FLUSH);
  deflateEnd(&z);
  const uint8_t header[] = {0x78, 0xDA}, finalBlock[] = {0x03, 0x00};
  constexpr size_t kStoredFrame = 5, kChecksum = 4;

  const size_t fixed = std::size(kPngSignature) + (kChunkFrame + 13) + kChunkFrame;  // IHDR and IEND
  size_t idats = 1;
  while ((fileBytes - fixed - idats * kChunkFrame + kIdatBytes - 1) / kIdatBytes > idats) ++idats;
  const size_t streamBytes = fileBytes - fixed - idats * kChunkFrame;
  const size_t around = sizeof header + start.size() + first.size() + kStoredFrame + sizeof finalBlock + kChecksum;
  if (streamBytes < around || (streamBytes + kIdatBytes - 1) / kIdatBytes != idats) std::abort();
  const size_t copies = (streamBytes - around) / copy.size();
  const size_t padding = streamBytes - around - copies * copy.size();

  std::vector<uint8_t> zlib(std::begin(header), std::end(header));
  zlib.reserve(streamBytes);
  zlib.insert(zlib.end(), start.begin(), start.end());
  zlib.insert(zlib.end(), first.begin(), first.end());
  for (size_t i = 0; i < copies; ++i) zlib.insert(zlib.end(), copy.begin(), copy.end());
  zlib.insert(zlib.end(), {0, static_cast<uint8_t>(padding), static_cast<uint8_t>(padding >> 8),
                           static_cast<uint8_t>(~padding), static_cast<uint8_t>(~padding >> 8)});
  zlib.insert(zlib.end(), padding, 0);
  zlib.insert(zlib.end(), std::begin(finalBlock), std::end(finalBlock));
  const uLong zerosAdler = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
  uLong adler = adler32(1, row, sizeof row);
  for (size_t i = 0; i < copies + 1; ++i) adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
  adler = adler32_combine(adler, adler32(1, zeros.data(), static_cast<uInt>(padding)), static_cast<z_off_t>(padding));
  PutBe32(zlib, static_cast<uint32_t>(adler));

  std::vector<uint8_t> png = PngStart(1, 1);
  PngFinish(png, zlib);
  if (png.size() != fileBytes) std::abort();
  return png;
}

std::vector<uint8_t> PngEndingAfterRows(int w, int h, int rows) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < rows; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = ColourAt(x, y);
      raw.insert(raw.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
  }
  std::vector<uint8_t> png = PngStart(w, h);
  PngFinish(png, Deflate(raw));
  return png;
}

// ----------------------------------------------------------------- recipes

namespace {

// A little under what libpng's own default lets one chunk inflate to
// (8,000,000 bytes, the keyword, the flags and an added end included), so
// that libpng keeps every chunk whole.
constexpr size_t kTextBytes = 8000000 - 16;

}  // namespace

std::span<const Recipe> PictureRecipes() {
  static const Recipe recipes[] = {
      {"png-ztxt.png", Kind::kPicture, "1x1 PNG, 100 zTXt chunks each inflating to 8 MB",
       [] { return DotPngWithDeflated(Deflated::kZtxt, 100, kTextBytes); }},
      {"png-itxt.png", Kind::kPicture, "1x1 PNG, 1,200 iTXt chunks each inflating to 8 MB",
       [] { return DotPngWithDeflated(Deflated::kItxt, 1200, kTextBytes); }},
      {"png-trailing-8mb.png", Kind::kPicture, "1x1 PNG, its image data going on with 8 MB of deflated zeros",
       [] { return DotPngWithTrailingZeros(8000000); }},
      {"png-trailing-64mib.png", Kind::kPicture, "1x1 PNG, its image data going on with deflated zeros to 64 MiB",
       [] { return DotPngWithTrailingZeros(size_t{64} << 20); }},
      {"jpeg-110-scans-arith.jpg", Kind::kPicture, "4096x4096 progressive JPEG, 110 scans, arithmetic-coded",
       [] { return Jpeg({.side = 4096, .scans = 110, .arithmetic = true}); }},
      {"jpeg-110-scans-huff.jpg", Kind::kPicture, "4096x4096 progressive JPEG, 110 scans, Huffman-coded",
       [] { return Jpeg({.side = 4096, .scans = 110}); }},
  };
  return recipes;
}

}  // namespace crafted
