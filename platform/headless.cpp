// Headless mode: the kit's controls for tests, benchmarks and the headless
// driver. The frame loop itself (virtual clock, hooks) lives with the
// message pump and the present in kit_core.cpp.
#include "platform/headless.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

namespace kitimpl {

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

headless::OutputStatus FinishOutputFile(FILE* f, const char* path, int error) {
  struct stat opened;
  const bool known = fstat(fileno(f), &opened) == 0;
  // Bytes still buffered meet a full disk only here.
  errno = 0;
  if (std::fclose(f) != 0 && error == 0) error = headless::LastWriteError();
  if (error == 0) return {};
  return {error, headless::DropOutputFile(path, known ? &opened : nullptr)};
}

}  // namespace kitimpl

namespace headless {

int LastWriteError() { return errno ? errno : EIO; }

// The name is taken as it stands now, without following a link, so that a
// failed write to /dev/stdout never unlinks it.
const char* DropOutputFile(const char* path, const struct stat* opened) {
  struct stat named;
  if (lstat(path, &named) != 0) return "no file by that name is left";
  if (S_ISLNK(named.st_mode)) return "a link: neither it nor the file it names was removed";
  if (!S_ISREG(named.st_mode)) return "not a regular file, left as it is";
  if (opened == nullptr || named.st_dev != opened->st_dev || named.st_ino != opened->st_ino) {
    return "the name now holds another file, left as it is";
  }
  if (unlink(path) != 0) return "the part written could not be removed";
  return "the part written was removed";
}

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

// Where libpng writes. The errno of a failed write is kept here, as libpng
// only says that it failed; volatile, as it is read after the longjmp.
struct PngSink {
  FILE* file;
  volatile int error;
};

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t size) {
  PngSink& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, size, sink.file) != size) {
    sink.error = headless::LastWriteError();
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp png) {
  PngSink& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fflush(sink.file) != 0) {
    sink.error = headless::LastWriteError();
    png_error(png, "flush failed");
  }
}

}  // namespace

OutputStatus SavePng(const std::string& path) {
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {LastWriteError(), nullptr};
  return SavePng(f, path);
}

OutputStatus SavePng(FILE* f, const std::string& path) {
  static std::vector<uint8_t> row(kScreenWidth * 3);
  PngSink sink{f, 0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return kitimpl::FinishOutputFile(f, path.c_str(), ENOMEM);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // libpng's own failures carry no errno.
    return kitimpl::FinishOutputFile(f, path.c_str(), sink.error ? sink.error : EIO);
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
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
  return kitimpl::FinishOutputFile(f, path.c_str(), 0);
}

}  // namespace headless
