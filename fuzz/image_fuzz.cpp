// The image loader (BMP, JPEG, PNG, told apart by content) on arbitrary
// bytes, PNG checksums mended first, then every kind of draw of whatever it
// accepted. A JPEG's scans, as the loader counts them from its markers, are
// held to the scans libjpeg itself reads.
#include <zlib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/graphics_decode.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

// The side of the square each draw is clipped to.
constexpr int kClipSide = 48;

// Every PNG chunk that fits in the input gets its right CRC, so that a
// mutation reaches what the chunk holds instead of failing its check.
void MendPngChecksums(std::vector<uint8_t>& png) {
  constexpr size_t kSignature = 8, kFrame = 12;  // length, type and CRC
  auto be32 = [&png](size_t at) {
    return static_cast<uint32_t>(png[at]) << 24 | static_cast<uint32_t>(png[at + 1]) << 16 |
           static_cast<uint32_t>(png[at + 2]) << 8 | png[at + 3];
  };
  for (size_t at = kSignature; png.size() - at >= kFrame;) {
    const size_t length = be32(at);
    if (length > png.size() - at - kFrame) return;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += kFrame + length;
  }
}

struct JpegStop {
  jpeg_error_mgr mgr;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  int most;
};
[[noreturn]] void JpegEnd(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegStop*>(cinfo->err)->jump, 1); }
void JpegWarned(j_common_ptr cinfo, int level) {
  if (level < 0) JpegEnd(cinfo);
}
void JpegPastMost(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > reinterpret_cast<JpegStop*>(cinfo->err)->most) {
    JpegEnd(cinfo);
  }
}

// The scans libjpeg itself starts reading in a JPEG, read as the loader
// reads it (a warning ends it), stopping once they pass `most`: not the
// loader's count from the markers, which this checks. -1 for a picture
// the loader refuses from its stated size before it counts any scan.
int LibjpegScans(const uint8_t* data, size_t size, int most) {
  jpeg_decompress_struct cinfo;
  JpegStop stop;
  cinfo.err = jpeg_std_error(&stop.mgr);
  stop.mgr.error_exit = JpegEnd;
  stop.mgr.emit_message = JpegWarned;
  stop.progress.progress_monitor = JpegPastMost;
  stop.most = most;
  jpeg_create_decompress(&cinfo);
  if (setjmp(stop.jump) == 0) {
    cinfo.progress = &stop.progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kitimpl::kMaxImageSide || cinfo.image_height > kitimpl::kMaxImageSide) {
      jpeg_destroy_decompress(&cinfo);
      return -1;
    }
    jpeg_read_coefficients(&cinfo);
    jpeg_finish_decompress(&cinfo);
  }
  const int scans = cinfo.input_scan_number;
  jpeg_destroy_decompress(&cinfo);
  return scans;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::TakePathsFromStartingFolder(argc, argv);
  fuzz::StartHeadlessKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  fuzz::EnterScratchFolder();
  std::vector<uint8_t> bytes(input, input + size);
  constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= sizeof kPngSignature && std::memcmp(input, kPngSignature, sizeof kPngSignature) == 0) {
    MendPngChecksums(bytes);
  }
  const uint8_t* const data = bytes.data();
  fuzz::WriteFile("image", data, size);
  SetTransparentColor(0, 255, 128);
  const int image = LoadGraphFile("image");
  if (image >= 0) {
    int width = 0, height = 0;
    if (GetGraphSize(image, &width, &height) != 0 || width < 1 || height < 1 ||
        width > kitimpl::kMaxImageSide || height > kitimpl::kMaxImageSide) {
      fuzz::Violated("an accepted image has an impossible size");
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
  // A JPEG the walk finds past the limit is refused from that alone. Within
  // the limit, libjpeg must find no scan the walk missed: a file the walk
  // counts short would cost the decoding of every scan up to the limit
  // before libjpeg's own count stopped it.
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    const size_t walked = kitimpl::JpegScanCount(data, size);
    if (walked <= static_cast<size_t>(kitimpl::kMaxJpegScans) &&
        LibjpegScans(data, size, static_cast<int>(walked)) > static_cast<int>(walked)) {
      fuzz::Violated("libjpeg read a scan that the loader's walk over the markers missed");
    }
  }
  // Frees every image and puts the drawing state back.
  kitimpl::GraphicsReset();
  return 0;
}
