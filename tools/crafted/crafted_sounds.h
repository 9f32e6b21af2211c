// Sound files for the loader's limits: ordinary ones (libvorbisenc's Oggs,
// ADPCM WAVs as encoders lay them out) and crafted ones, each with its
// sizes as parameters, so that the tests make them small and the recipes
// of crafted.h make them at the size that shows their cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crafted {

// A short chirp encoded by libvorbisenc at a quality from -0.1 to 1.0.
std::vector<uint8_t> EncodedOgg(float quality, int channels, long rate, int frames);

// A codebook of `entries` entries with lengths that make a complete code
// (so libvorbis accepts it), written in the ordered form: a few bytes
// whatever the count. With `dimensions` > 0 it has a lookup table of the
// implicit kind (type 1).
struct Codebook {
  uint32_t entries = 2;
  uint16_t dimensions = 1;
  bool lookup = false;
};

// A minimal Vorbis stream written by hand: mono, 8 kHz, one codebook the
// floor and residue use, then `extra` codebooks nothing uses (libvorbis sets
// them up all the same), `comments` empty comments, and audio packets of
// silence: 128 frames each after the first. A non-empty `tag` is one more
// comment, holding those bytes.
struct HandMadeVorbis {
  std::vector<Codebook> extra = {};
  uint32_t comments = 0;
  int audioPackets = 3;
  std::vector<uint8_t> tag = {};
};
constexpr int kHandMadeFramesPerPacket = 128;
std::vector<uint8_t> HandMadeOgg(const HandMadeVorbis& shape, uint32_t serial = 1);

// `links` hand-made streams chained one after another, each with its own
// serial number.
std::vector<uint8_t> ChainedOgg(int links, const HandMadeVorbis& shape);

// A stream the walk from the file's start never meets: an ordinary stream,
// then a page of it whose body ends with the `hidden` stream whole (of at
// most 4 KB), bytes that are no page, and a last page of the hidden
// stream's serial.
// vorbisfile, seeking for where that serial's stream begins, lands in the
// page's body and takes up the hidden stream as a second link.
std::vector<uint8_t> HiddenStreamOgg(const HandMadeVorbis& hidden);

// ADPCM WAVs laid out as encoders write them (a fact chunk, the samples per
// block stated), of `blocks` whole blocks and `tail` bytes of a cut-off
// last block, the data pseudo-random. blockAlign 0 picks the usual size
// for the rate.
std::vector<uint8_t> ImaAdpcmWav(int channels, uint32_t rate, size_t blocks, size_t tail = 0,
                                 uint16_t blockAlign = 0);
std::vector<uint8_t> MsAdpcmWav(int channels, uint32_t rate, size_t blocks, size_t tail = 0,
                                uint16_t blockAlign = 0);

}  // namespace crafted
