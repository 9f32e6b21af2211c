// Image file decoding for the picture code: BMP (through SDL), JPEG (libjpeg)
// and PNG (libpng), each into 0x00RRGGBB words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitimpl {

// Marks a see-through pixel in an image's words (never in the picture).
constexpr uint32_t kSeeThrough = 0x01000000u;

// Files and pictures larger than these are refused.
constexpr long kMaxImageFileBytes = 64L * 1024 * 1024;
constexpr int kMaxImageSide = 4096;

struct DecodedImage {
  int width = 0;
  int height = 0;
  // At least width * height words; kSeeThrough is set where the file itself
  // says a pixel is clear (alpha 0 in a PNG).
  std::vector<uint32_t> pixels;
};

// false for a short, corrupt, oversized or unknown file; never exits.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out);

// A PNG whose every chunk, up to IEND, fits inside the file. libpng
// allocates what a text chunk's length claims before it reads the chunk,
// so without this a few hundred damaged bytes could ask for gigabytes.
// Exposed for the tests.
bool PngChunkSizesFit(const uint8_t* data, size_t size);

}  // namespace kitimpl
