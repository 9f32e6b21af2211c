/*
 * Implements the colour helpers and the Canvas drawing operations declared in canvas.h, and turns
 * a finished canvas into a whole 24-bit BMP or JPEG file in memory. Drawing goes through Set,
 * which drops points outside the picture and nudges the key colour off by one, so painted pixels
 * never become see-through. Blend and Glow treat a key pixel underneath as black. Outline and Blit
 * tell empty from painted pixels by the key, so Outline rims only what has been painted before it
 * is called.
 */
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace assetgen {

namespace {
// Rounds to the nearest integer, then clamps to 0..255, so Glow's sums and Scale factors above 1
// saturate instead of wrapping.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Rgb Mix(Rgb a, Rgb b, double t) {
  return {Clamp8(a.r + (b.r - a.r) * t), Clamp8(a.g + (b.g - a.g) * t), Clamp8(a.b + (b.b - a.b) * t)};
}
Rgb Scale(Rgb c, double f) { return {Clamp8(c.r * f), Clamp8(c.g * f), Clamp8(c.b * f)}; }
// Takes the low 24 bits as 0xRRGGBB; each cast keeps one byte, so 0x336699 gives r 0x33, g 0x66, b
// 0x99.
Rgb Hex(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Canvas::Canvas(int width, int height, Rgb fill) : width_(width), height_(height), px_(width * height, fill) {}

// Coverage above 1 is capped at 1. For example, white at 0.25 over a key pixel mixes from black,
// and lround(63.75) gives 64 in each channel.
void Canvas::Blend(int x, int y, Rgb c, double a) {
  if (!Inside(x, y) || a <= 0.0) return;
  Rgb under = IsKey(x, y) ? Rgb{0, 0, 0} : Get(x, y);
  Set(x, y, Mix(under, c, std::min(a, 1.0)));
}

void Canvas::Fill(Rgb c) { std::fill(px_.begin(), px_.end(), c); }

void Canvas::FillRect(int x, int y, int w, int h, Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Set(i, j, c);
}

// The corners are set twice; a width or height of 1 draws a single line.
void Canvas::FrameRect(int x, int y, int w, int h, Rgb c) {
  for (int i = x; i < x + w; ++i) {
    Set(i, y, c);
    Set(i, y + h - 1, c);
  }
  for (int j = y; j < y + h; ++j) {
    Set(x, j, c);
    Set(x + w - 1, j, c);
  }
}

// Integer Bresenham line: err tracks the drawn path's offset from the true line, each step moves
// x, y or both, and both endpoints are drawn.
void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Adds light instead of mixing, so overlapping glows brighten. The falloff is (1-d)^2, so halfway
// out with strength 1 a quarter of c is added.
void Canvas::Glow(double cx, double cy, double radius, Rgb c, double strength) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (d >= 1.0) continue;
      double a = strength * (1.0 - d) * (1.0 - d);
      Rgb under = IsKey(x, y) ? Rgb{0, 0, 0} : Get(x, y);
      Set(x, y, {Clamp8(under.r + c.r * a), Clamp8(under.g + c.g * a), Clamp8(under.b + c.b * a)});
    }
  }
}

void Canvas::Outline(Rgb c) {
  // Reads from a snapshot, so rim pixels set in this pass don't count as opaque for their
  // neighbours and the rim stays one pixel wide. Only the four side neighbours count, and outside
  // the picture never triggers a rim.
  std::vector<Rgb> copy = px_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!(copy[y * width_ + x] == kKey)) continue;
      bool touches = false;
      for (int d = 0; d < 4 && !touches; ++d) {
        int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
        if (nx >= 0 && ny >= 0 && nx < width_ && ny < height_ && !(copy[ny * width_ + nx] == kKey)) touches = true;
      }
      if (touches) px_[y * width_ + x] = Safe(c);
    }
  }
}

void Canvas::Blit(const Canvas& src, int x, int y) {
  for (int j = 0; j < src.Height(); ++j)
    for (int i = 0; i < src.Width(); ++i)
      if (!src.IsKey(i, j)) Set(x + i, y + j, src.Get(i, j));
}

std::vector<uint8_t> EncodeBmp(const Canvas& c) {
  const int w = c.Width(), h = c.Height();
  // Rows are padded to a multiple of 4 bytes: width 45 needs 135 bytes and gets 136.
  const int stride = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(stride * h);
  // 54 is the 14-byte file header plus the 40-byte info header; the compression field stays zero,
  // meaning uncompressed.
  std::vector<uint8_t> out(54 + dataSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = v & 0xff;
    out[at + 1] = (v >> 8) & 0xff;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));  // positive: rows bottom-up
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  for (int y = 0; y < h; ++y) {
    // Canvas row y goes to file row h-1-y, and each pixel is written in BGR order.
    uint8_t* row = &out[54 + static_cast<size_t>(h - 1 - y) * stride];
    for (int x = 0; x < w; ++x) {
      Rgb p = c.Get(x, y);
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
    }
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Canvas& c, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // libjpeg's standard error manager exits the program on a fatal error, so this function has no
  // failure return.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(c.Width());
  cinfo.image_height = static_cast<JDIMENSION>(c.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Full-resolution colour keeps the thin coloured lines of the title crisp.
  for (int i = 0; i < cinfo.num_components; ++i) {
    // This must come after jpeg_set_defaults, which sets these factors itself.
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(c.Width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < c.Width(); ++x) {
      Rgb p = c.Get(x, y);
      row[3 * x] = p.r;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the compressor is destroyed and the buffer that jpeg_mem_dest
  // allocated is freed.
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

}  // namespace assetgen
