// The makers behind the crafted pictures, with their sizes as parameters: the
// recipes call them at the sizes that show a file's cost, the tests at sizes
// small enough to build in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace crafted {

// ------------------------------------------------------------------ JPEG

// How a JPEG's picture is split into scans: one baseline scan, libjpeg's own
// progressive script, or (any other number, 3 to 127) a progressive script
// of exactly that many scans, each of them needed.
constexpr int kBaseline = 0;
constexpr int kSimpleProgression = -1;

struct JpegForm {
  int side = 32;  // width and height
  int scans = kBaseline;
  bool arithmetic = false;  // arithmetic coding in place of Huffman's
  bool colour = false;      // three components; exact scripts are for grey only
  int restartInterval = 0;  // MCUs between restart markers, 0 for none
};

// The test picture: grey with edges in every 8x8 block, so that each block
// has AC coefficients for the refining scans to refine. The colour form
// holds it, turned, in each channel.
uint8_t GreyAt(int x, int y);
uint32_t ColourAt(int x, int y);

// The test picture as a JPEG of that form, written by libjpeg at quality 90.
std::vector<uint8_t> Jpeg(const JpegForm& form);

// ------------------------------------------------------------------- PNG

// The one pixel of the 1x1 PNGs below, an RGB one at 8 bits a sample.
constexpr uint32_t kDotColour = 0x336699;

// A 1x1 PNG with `extra` (whole chunks, as PngChunk writes them) between its
// header and its image data.
std::vector<uint8_t> DotPng(std::span<const uint8_t> extra = {});

// Appends one chunk to a PNG's bytes: length, type (four letters), data, CRC.
void PngChunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data);

// The ancillary chunks that hold deflated data: text, either kind, and the
// colour profile.
enum class Deflated { kZtxt, kItxt, kIccp };

// A 1x1 PNG with `chunks` chunks of that kind, each inflating to `bytes`
// bytes of printable text, or of a profile (a valid header, then filler;
// libpng wants its size a multiple of 4). libpng's own default keeps up to
// 8,000,000 bytes of one chunk.
std::vector<uint8_t> DotPngWithDeflated(Deflated kind, int chunks, size_t bytes);

// A 1x1 PNG of exactly fileBytes bytes, whose image data goes on after its
// row with deflated zeros (about 1,000 times their size) to a correct end.
std::vector<uint8_t> DotPngWithTrailingZeros(size_t fileBytes);

// A w x h RGB PNG whose image data ends, correctly, after `rows` rows.
std::vector<uint8_t> PngEndingAfterRows(int w, int h, int rows);

}  // namespace crafted
