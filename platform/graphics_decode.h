// Image file decoding for the picture code: BMP (through SDL), JPEG (libjpeg)
// and PNG (libpng), each into 0x00RRGGBB words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/load_budget.h"

namespace kitimpl {

// Marks a see-through pixel in an image's words (never in the picture).
constexpr uint32_t kSeeThrough = 0x01000000u;

// Files and pictures larger than these are refused.
constexpr long kMaxImageFileBytes = 64L * 1024 * 1024;
constexpr int kMaxImageSide = 4096;
// A progressive JPEG is decoded scan by scan over the whole picture, and a
// scan can be a few dozen bytes, so a small file could hold thousands of
// them and take minutes. Ordinary encoders write about ten; more than this
// is refused, as the codec's makers advise for files from outside, counted
// by JpegScanCount before any scan is decoded.
constexpr int kMaxJpegScans = 100;

// What a decoded picture holds, 4 bytes a pixel, and so what it takes from
// the pictures' budget. For sides no larger than kMaxImageSide.
constexpr size_t PictureBytes(long width, long height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
}

struct DecodedImage {
  int width = 0;
  int height = 0;
  // At least width * height words; kSeeThrough is set where the file itself
  // says a pixel is clear (alpha 0 in a PNG).
  std::vector<uint32_t> pixels;
};

// Decodes a whole file. A picture whose pixels, at 4 bytes each, would pass
// roomBytes is refused from its header, before any of it is decoded
// (kOverBudget); so is a JPEG of too many scans (kTooManyScans); a short,
// corrupt, oversized or unknown file is kUnusable. Never exits.
LoadRefusal DecodeImage(const uint8_t* data, size_t size, size_t roomBytes, DecodedImage& out);

// A PNG whose every chunk, up to IEND, fits inside the file. libpng
// allocates what a text chunk's length claims before it reads the chunk,
// so without this a few hundred damaged bytes could ask for gigabytes.
// Exposed for the tests.
bool PngChunkSizesFit(const uint8_t* data, size_t size);

// The scans of a JPEG (its start of image already seen), counted from its
// markers alone: each segment is stepped over by its length, and a scan's
// coded data runs to the next marker that is neither a stuffed byte nor a
// restart. The count stops where the layout breaks, as libjpeg warns there
// and the loader refuses the file at any warning. Exposed for the fuzz
// target, which holds it to the scans libjpeg itself reads.
size_t JpegScanCount(const uint8_t* data, size_t size);

}  // namespace kitimpl
