// Headless mode: the kit's controls for tests, benchmarks and the headless
// driver. The frame loop itself (virtual clock, hooks) lives with the
// message pump and the present in kit_core.cpp.
#include "platform/headless.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_local.h"

namespace kitimpl {

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

}  // namespace kitimpl

namespace headless {

using kitimpl::Headless;

void Enable(const FrameHooks& hooks) {
  Headless() = kitimpl::HeadlessState{};
  Headless().enabled = true;
  Headless().hooks = hooks;
  kitimpl::RandomSeed(Headless().seed);
}

bool Enabled() { return Headless().enabled; }

void Disable() { Headless() = kitimpl::HeadlessState{}; }

void SeedRandom(uint32_t seed) {
  Headless().seed = seed;
  kitimpl::RandomSeed(seed);
}

void SetPad(int source, uint32_t bits) {
  if (source == 1 || source == 2) Headless().pads[source] = bits;
}

void SetKeyboardBits(uint32_t bits) { Headless().keyboard = bits; }
void SetEscapeHeld(bool held) { Headless().escape = held; }
void RequestClose() { Headless().closeRequested = true; }
long FrameNumber() { return Headless().frame; }
int64_t NowNs() { return Headless().nowNs; }

const uint32_t* Pixels() { return kitimpl::ScreenPixels(); }

namespace {

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool SavePng(const std::string& path) {
  static std::vector<uint8_t> row(kScreenWidth * 3);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const uint32_t* pixels = kitimpl::ScreenPixels();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint32_t p = pixels[y * kScreenWidth + x];
      row[3 * x] = static_cast<uint8_t>(p >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace headless
