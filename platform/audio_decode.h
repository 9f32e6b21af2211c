// Sound file decoding for the mixer: WAV (through SDL) and Ogg Vorbis
// (vorbisfile), each into 32-bit float samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitimpl {

// Highest playback rate, in Hz, the mixer takes; Ogg files faster than it
// are refused.
constexpr int kMaxSoundRate = 1000000;

struct DecodedSound {
  float* samples = nullptr;  // malloc'd, interleaved, `channels` per frame
  int64_t frames = 0;
  int channels = 0;  // 1 or 2
  int rate = 0;
};

// The whole file, when it is no larger than kMaxSoundFileBytes.
bool ReadSoundFile(const char* path, std::vector<uint8_t>& bytes);

// WAV or Ogg Vorbis, told apart by content. false for a short, corrupt,
// oversized or unknown file (out is then left empty); never exits.
bool DecodeSound(const uint8_t* data, size_t size, DecodedSound& out);

// A RIFF WAVE file whose every chunk fits inside its RIFF size, and that
// inside the file. Exposed for the tests.
bool WavChunkSizesFit(const uint8_t* data, size_t size);

}  // namespace kitimpl
