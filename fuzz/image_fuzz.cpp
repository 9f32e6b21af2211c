// The image loader (BMP, JPEG, PNG, told apart by content) on arbitrary
// bytes, then every kind of draw of whatever it accepted.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/graphics_decode.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

namespace {

// The side of the square each draw is clipped to.
constexpr int kClipSide = 48;

// The scans of a JPEG, counted from its markers alone, not by the decoder
// whose limit it checks. A JPEG the loader took has a clean marker layout
// (any stray byte is a warning, and a warning refuses it), so the count is
// exact for those.
int JpegScans(const uint8_t* d, size_t n) {
  constexpr uint8_t kSos = 0xDA, kEoi = 0xD9;
  auto standalone = [](uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); };  // TEM, RSTn
  int scans = 0;
  size_t i = 2;  // past SOI
  while (i + 1 < n && d[i] == 0xFF) {
    const uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == kEoi) break;
    if (standalone(marker)) {
      i += 2;
      continue;
    }
    if (i + 3 >= n) break;
    i += 2 + (static_cast<size_t>(d[i + 2]) << 8 | d[i + 3]);
    if (marker != kSos) continue;
    ++scans;
    // The scan's coded data runs to the next marker that is not a stuffed
    // 0xFF or a restart.
    while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0 && !standalone(d[i + 1]))) ++i;
  }
  return scans;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::TakePathsFromStartingFolder(argc, argv);
  fuzz::StartHeadlessKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchFolder();
  fuzz::WriteFile("image", data, size);
  SetTransparentColor(0, 255, 128);
  const int image = LoadGraphFile("image");
  if (image >= 0) {
    int width = 0, height = 0;
    if (GetGraphSize(image, &width, &height) != 0 || width < 1 || height < 1 ||
        width > kitimpl::kMaxImageSide || height > kitimpl::kMaxImageSide) {
      fuzz::Violated("an accepted image has an impossible size");
    }
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8 && JpegScans(data, size) > kitimpl::kMaxJpegScans) {
      fuzz::Violated("an accepted JPEG has more scans than the limit");
    }
    const uint32_t h = fuzz::Hash(data, size);
    // Partly off the picture, turned, mirrored, shaded and stretched, as the
    // field draws its sprites; each inside a small clip, as only the edges
    // and the sampling of an odd image can go wrong, not its area.
    SetDrawClip(0, 0, kClipSide, kClipSide);
    DrawGraph(kClipSide / 2 - width, kClipSide / 2 - height, image, static_cast<int>(h & 1));
    SetDrawClip(kScreenWidth - kClipSide, kScreenHeight - kClipSide, kScreenWidth, kScreenHeight);
    SetDrawBrightness(255, static_cast<int>(h >> 8 & 255), 128);
    DrawRotaGraph(kScreenWidth, kScreenHeight, 0.25 + (h >> 16 & 7) * 0.5, (h >> 20 & 63) * 0.1, image, 1,
                  static_cast<int>(h >> 26 & 1));
    SetDrawClip(kScreenWidth / 2, 0, kScreenWidth / 2 + kClipSide, kClipSide);
    DrawModiGraph(kScreenWidth / 2 - 10, -20, kScreenWidth / 2 + 90, 5, kScreenWidth / 2 + 40, 70,
                  kScreenWidth / 2 - 30, 40, image, 0);
  }
  // Frees every image and puts the drawing state back.
  kitimpl::GraphicsReset();
  return 0;
}
