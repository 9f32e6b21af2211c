// Decoding of BMP, JPEG and PNG files held in memory. Both codec libraries
// report fatal errors by longjmp back here, so a damaged file costs a -1
// from LoadGraphFile and never the process.
#include "platform/graphics_decode.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace kitimpl {
namespace {

// Scratch space reused by every load (loading happens on the main thread).
std::vector<uint8_t> gScratch;
std::vector<uint8_t*> gRows;

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool SizeOk(long w, long h) { return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide; }

// ------------------------------------------------------------------- BMP
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out) {
  // Check the claimed size ourselves before SDL allocates anything for it.
  if (size < 26) return false;
  long w = 0, h = 0;
  const uint32_t headerSize = Le32(data + 14);
  if (headerSize == 12) {
    w = static_cast<int16_t>(Le16(data + 18));
    h = static_cast<int16_t>(Le16(data + 20));
  } else if (headerSize >= 40 && size >= 30) {
    w = static_cast<int32_t>(Le32(data + 18));
    h = static_cast<int32_t>(Le32(data + 22));
  } else {
    return false;
  }
  if (h < 0) h = -h;
  if (!SizeOk(w, h) || size > static_cast<size_t>(INT32_MAX)) return false;

  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return false;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!surface) return false;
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
  return ok;
}

// ------------------------------------------------------------------ JPEG
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int corruptWarnings;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
// Level -1 is libjpeg's "corrupt data" warning (a truncated file among
// them): it would otherwise hand back a picture padded with grey.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++reinterpret_cast<JpegErrors*>(cinfo->err)->corruptWarnings;
}
void JpegOutputMessage(j_common_ptr) {}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegErrorExit;
  errors.mgr.emit_message = JpegEmitMessage;
  errors.mgr.output_message = JpegOutputMessage;
  errors.corruptWarnings = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeOk(static_cast<long>(cinfo.image_width), static_cast<long>(cinfo.image_height))) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  if (cinfo.output_components != 3 || !SizeOk(w, h)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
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
  return errors.corruptWarnings == 0;
}

// ------------------------------------------------------------------- PNG
constexpr size_t kPngSignatureBytes = 8;
constexpr size_t kPngChunkFrame = 12;  // length, type and CRC around the data

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep dst, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "file too short");
  std::memcpy(dst, src->data + src->pos, count);
  src->pos += count;
}
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out) {
  if (!PngChunkSizesFit(data, size)) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource source{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeOk(static_cast<long>(w), static_cast<long>(h))) png_error(png, "bad size");
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected layout");
  gScratch.resize(static_cast<size_t>(w) * h * 4);
  gRows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) gRows[y] = gScratch.data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, gRows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels.resize(static_cast<size_t>(w) * h);
  const uint8_t* p = gScratch.data();
  for (size_t i = 0; i < out.pixels.size(); ++i, p += 4) {
    out.pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2] |
                    (p[3] == 0 ? kSeeThrough : 0u);
  }
  return true;
}

}  // namespace

bool PngChunkSizesFit(const uint8_t* data, size_t size) {
  size_t at = kPngSignatureBytes;
  while (size >= at && size - at >= kPngChunkFrame) {
    const uint32_t length = Be32(data + at);
    if (length > size - at - kPngChunkFrame) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += kPngChunkFrame + length;
  }
  return false;
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out) {
  out.width = out.height = 0;
  bool ok = false;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    ok = DecodeBmp(data, size, out);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    ok = DecodeJpeg(data, size, out);
  } else if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
    ok = DecodePng(data, size, out);
  }
  if (!ok) out.width = out.height = 0;
  // Do not keep a big picture's scratch space for the rest of the run.
  if (gScratch.capacity() > (size_t{4} << 20)) {
    gScratch = {};
    gRows = {};
  }
  return ok;
}

}  // namespace kitimpl
