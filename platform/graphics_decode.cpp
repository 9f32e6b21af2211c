// Decoding of BMP, JPEG and PNG files held in memory. Both codec libraries
// report fatal errors by longjmp back here, so a damaged file costs a -1
// from LoadGraphFile and never the process. Each decoder knows the
// picture's size from its header before it decodes anything, and refuses
// there a picture that its budget has no room for.
#include "platform/graphics_decode.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace kitimpl {
namespace {

// Scratch space for one JPEG row, reused by every load (loading happens on
// the main thread).
std::vector<uint8_t> gScratch;

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool SizeOk(long w, long h) { return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide; }
// What a picture's stated size makes of it, before anything is decoded.
LoadRefusal SizeRefusal(long w, long h, size_t roomBytes) {
  if (!SizeOk(w, h)) return LoadRefusal::kUnusable;
  return PictureBytes(w, h) <= roomBytes ? LoadRefusal::kNone : LoadRefusal::kOverBudget;
}

// ------------------------------------------------------------------- BMP
LoadRefusal DecodeBmp(const uint8_t* data, size_t size, size_t roomBytes, DecodedImage& out) {
  // Check the claimed size ourselves before SDL allocates anything for it.
  constexpr LoadRefusal kUnusable = LoadRefusal::kUnusable;
  if (size < 26) return kUnusable;
  long w = 0, h = 0;
  const uint32_t headerSize = Le32(data + 14);
  if (headerSize == 12) {
    w = static_cast<int16_t>(Le16(data + 18));
    h = static_cast<int16_t>(Le16(data + 20));
  } else if (headerSize >= 40 && size >= 30) {
    w = static_cast<int32_t>(Le32(data + 18));
    h = static_cast<int32_t>(Le32(data + 22));
  } else {
    return kUnusable;
  }
  if (h < 0) h = -h;
  if (size > static_cast<size_t>(INT32_MAX)) return kUnusable;
  if (const LoadRefusal refusal = SizeRefusal(w, h, roomBytes); refusal != LoadRefusal::kNone) return refusal;

  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return kUnusable;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return kUnusable;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!surface) return kUnusable;
  bool ok = surface->w == w && surface->h == h && SDL_LockSurface(surface) == 0;
  if (ok) {
    out.width = surface->w;
    out.height = surface->h;
    out.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < surface->h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                              static_cast<size_t>(y) * surface->pitch);
      for (int x = 0; x < surface->w; ++x) out.pixels[static_cast<size_t>(y) * w + x] = row[x] & 0x00FFFFFFu;
    }
    SDL_UnlockSurface(surface);
  }
  SDL_FreeSurface(surface);
  return ok ? LoadRefusal::kNone : kUnusable;
}

// ------------------------------------------------------------------ JPEG
struct JpegErrors {
  jpeg_error_mgr mgr;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  // Set just before a longjmp and read after it, hence volatile.
  volatile bool tooManyScans;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
// Called between the rows of every scan while a multi-scan file is read,
// and so before the first row of each new scan. The scans were counted from
// the markers before decoding began; libjpeg reads the markers on its own,
// so this holds the limit even where the two readings could part.
void JpegCountScans(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    errors->tooManyScans = true;
    std::longjmp(errors->jump, 1);
  }
}
// Level -1 is libjpeg's "corrupt data" warning (a truncated file among
// them): it would otherwise hand back a picture padded with grey. It ends
// the decoding at once, as the codec's makers advise for files from
// outside: a scan that breaks the progression would otherwise still be
// decoded, and a large file could repeat such scans for seconds.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
void JpegOutputMessage(j_common_ptr) {}

LoadRefusal DecodeJpeg(const uint8_t* data, size_t size, size_t roomBytes, DecodedImage& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegErrorExit;
  errors.mgr.emit_message = JpegEmitMessage;
  errors.mgr.output_message = JpegOutputMessage;
  errors.progress.progress_monitor = JpegCountScans;
  errors.tooManyScans = false;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return errors.tooManyScans ? LoadRefusal::kTooManyScans : LoadRefusal::kUnusable;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &errors.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  LoadRefusal refusal = SizeRefusal(cinfo.image_width, cinfo.image_height, roomBytes);
  if (refusal == LoadRefusal::kNone && JpegScanCount(data, size) > static_cast<size_t>(kMaxJpegScans)) {
    refusal = LoadRefusal::kTooManyScans;
  }
  if (refusal != LoadRefusal::kNone) {
    jpeg_destroy_decompress(&cinfo);
    return refusal;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  if (cinfo.output_components != 3 || !SizeOk(w, h)) {
    jpeg_destroy_decompress(&cinfo);
    return LoadRefusal::kUnusable;
  }
  gScratch.resize(static_cast<size_t>(w) * 3);
  out.pixels.resize(static_cast<size_t>(w) * h);
  while (cinfo.output_scanline < cinfo.output_height) {
    const size_t y = cinfo.output_scanline;
    JSAMPROW row = gScratch.data();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    uint32_t* dst = out.pixels.data() + y * w;
    for (int x = 0; x < w; ++x) {
      dst[x] = (static_cast<uint32_t>(row[3 * x]) << 16) | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
               row[3 * x + 2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.width = w;
  out.height = h;
  return LoadRefusal::kNone;
}

// ------------------------------------------------------------------- PNG
constexpr size_t kPngSignatureBytes = 8;
constexpr size_t kPngChunkFrame = 12;  // length, type and CRC around the data
// libpng holds no chunk in memory for this loader but the palette (768
// bytes) and the transparency (256); this bounds what it may allocate for
// any other, should one ever reach it.
constexpr png_alloc_size_t kPngChunkMallocMax = 64 * 1024;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// Where a PNG's IEND chunk ends, if every chunk up to it fits inside the
// file; 0 if not.
size_t PngEnd(const uint8_t* data, size_t size) {
  size_t at = kPngSignatureBytes;
  while (size >= at && size - at >= kPngChunkFrame) {
    const uint32_t length = Be32(data + at);
    if (length > size - at - kPngChunkFrame) return 0;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return at + kPngChunkFrame + length;
    at += kPngChunkFrame + length;
  }
  return 0;
}

// One PNG load, as libpng's callbacks see it.
struct PngLoad {
  size_t roomBytes;
  DecodedImage* out;
  png_uint_32 width = 0, height = 0;
  bool interlaced = false;
  // Rows still to come, every pass's counted; libpng ends the image data
  // without a word when it runs out early.
  size_t rowsToCome = 0;
  bool ended = false;  // IEND was read
  // What a longjmp back refuses the file as: damaged, unless set otherwise
  // just before it (volatile, as it is read after the longjmp).
  volatile LoadRefusal refusal = LoadRefusal::kUnusable;
};

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The chunks before the image data are read: the picture's size is known.
void PngHeaderRead(png_structp png, png_infop info) {
  PngLoad& load = *static_cast<PngLoad*>(png_get_progressive_ptr(png));
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (const LoadRefusal sized = SizeRefusal(static_cast<long>(w), static_cast<long>(h), load.roomBytes);
      sized != LoadRefusal::kNone) {
    load.refusal = sized;
    png_error(png, "bad size");
  }
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected layout");
  load.width = w;
  load.height = h;
  load.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  load.rowsToCome = load.interlaced ? 0 : h;
  for (int pass = 0; load.interlaced && pass < 7; ++pass) {
    if (PNG_PASS_COLS(w, pass) > 0) load.rowsToCome += PNG_PASS_ROWS(h, pass);
  }
  load.out->pixels.resize(static_cast<size_t>(w) * h);
}

// One row of RGBA bytes (of one pass, for an interlaced picture), put
// straight into the picture's own words at its pixels' places; the words
// are made 0x00RRGGBB once all rows are in, and no second copy of a big
// picture is made.
void PngRowRead(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  PngLoad& load = *static_cast<PngLoad*>(png_get_progressive_ptr(png));
  const size_t w = load.width;
  const size_t y = load.interlaced ? PNG_ROW_FROM_PASS_ROW(number, pass) : number;
  if (row == nullptr || load.rowsToCome == 0 || y >= load.height) png_error(png, "unexpected row");
  --load.rowsToCome;
  uint8_t* const line = reinterpret_cast<uint8_t*>(load.out->pixels.data()) + y * w * 4;
  if (!load.interlaced) {
    std::memcpy(line, row, w * 4);
    return;
  }
  const size_t columns = PNG_PASS_COLS(w, pass);
  for (size_t i = 0; i < columns; ++i) std::memcpy(line + PNG_COL_FROM_PASS_COL(i, pass) * 4, row + i * 4, 4);
}

void PngEndRead(png_structp png, png_infop) { static_cast<PngLoad*>(png_get_progressive_ptr(png))->ended = true; }

// Read by libpng's progressive reader, which stops inflating the image data
// once the last row is in. Its reader that is asked for rows inflates the
// rest of the stream after the last row to find its end, and a small file
// can hold gigabytes of deflated zeros there. What comes after the last row
// is only checked against its chunks' CRCs, and the file is taken: its
// picture is whole, as libpng itself judges it.
LoadRefusal DecodePng(const uint8_t* data, size_t size, size_t roomBytes, DecodedImage& out) {
  const size_t end = PngEnd(data, size);
  if (end == 0) return LoadRefusal::kUnusable;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return LoadRefusal::kUnusable;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return LoadRefusal::kUnusable;
  }
  PngLoad load{roomBytes, &out};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return load.refusal;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  // Only the header, the palette, the transparency and the image data make
  // the pixels; libpng would inflate and keep every text chunk and colour
  // profile (up to 8 MB each, and a thousand of them), so every other chunk
  // is skipped unread but for its CRC. And should one still reach a chunk
  // handler, none is kept and none may take more than a palette would.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(png, 1);
  png_set_chunk_malloc_max(png, kPngChunkMallocMax);
  png_set_progressive_read_fn(png, &load, PngHeaderRead, PngRowRead, PngEndRead);
  png_process_data(png, info, const_cast<png_bytep>(data), end);  // only read from
  png_destroy_read_struct(&png, &info, nullptr);
  if (!load.ended || load.height == 0 || load.rowsToCome != 0) return LoadRefusal::kUnusable;

  out.width = static_cast<int>(load.width);
  out.height = static_cast<int>(load.height);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(out.pixels.data());
  for (size_t i = 0; i < out.pixels.size(); ++i, p += 4) {
    out.pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2] |
                    (p[3] == 0 ? kSeeThrough : 0u);
  }
  return LoadRefusal::kNone;
}

}  // namespace

bool PngChunkSizesFit(const uint8_t* data, size_t size) { return PngEnd(data, size) != 0; }

size_t JpegScanCount(const uint8_t* data, size_t size) {
  constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01, kStuffed = 0x00;
  auto restart = [](uint8_t code) { return code >= 0xD0 && code <= 0xD7; };
  size_t scans = 0;
  size_t at = 2;  // past the start of image
  for (;;) {
    // A marker: 0xFF, any number of 0xFF fill bytes, then its code. Stray
    // bytes here, a stuffed byte or a second start are damage, which libjpeg
    // warns of and the loader refuses: the count stops there.
    if (at >= size || data[at] != 0xFF) return scans;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) return scans;
    const uint8_t code = data[at++];
    if (code == kEoi || code == kSoi || code == kStuffed) return scans;
    if (restart(code) || code == kTem) continue;  // markers without a segment
    // A segment: its length, which counts itself, and what it holds. libjpeg
    // takes a length below 2 in the segments it steps over (a comment, an
    // application's) as no more than the length's own two bytes, and reads
    // on; so does the walk.
    if (size - at < 2) return scans;
    const size_t length = std::max<size_t>(static_cast<size_t>(data[at]) << 8 | data[at + 1], 2);
    if (length > size - at) return scans;
    at += length;
    if (code != kSos) continue;
    ++scans;
    // The scan's coded data runs to the next marker that is neither a
    // stuffed 0xFF (0xFF00) nor a restart, past any fill bytes.
    for (;;) {
      const void* ff = std::memchr(data + at, 0xFF, size - at);
      if (ff == nullptr) return scans;
      at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - data);
      size_t next = at + 1;
      while (next < size && data[next] == 0xFF) ++next;
      if (next >= size) return scans;
      if (data[next] != kStuffed && !restart(data[next])) {
        at = next - 1;
        break;
      }
      at = next + 1;
    }
  }
}

LoadRefusal DecodeImage(const uint8_t* data, size_t size, size_t roomBytes, DecodedImage& out) {
  out.width = out.height = 0;
  LoadRefusal refusal = LoadRefusal::kUnusable;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    refusal = DecodeBmp(data, size, roomBytes, out);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    refusal = DecodeJpeg(data, size, roomBytes, out);
  } else if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
    refusal = DecodePng(data, size, roomBytes, out);
  }
  if (refusal != LoadRefusal::kNone) {
    out.width = out.height = 0;
    out.pixels = {};
  }
  return refusal;
}

}  // namespace kitimpl
