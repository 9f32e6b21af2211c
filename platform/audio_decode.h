// Sound file decoding for the mixer: WAV (through SDL) and Ogg Vorbis
// (vorbisfile), each into 32-bit float samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/load_budget.h"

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

// What a decoded sound holds, and so what it takes from the sounds' budget.
constexpr size_t SoundBytes(int64_t frames, int channels) {
  return static_cast<size_t>(frames) * static_cast<size_t>(channels) * sizeof(float);
}

// The whole file, when it is no larger than kMaxSoundFileBytes.
bool ReadSoundFile(const char* path, std::vector<uint8_t>& bytes);

// WAV or Ogg Vorbis, told apart by content. A sound that would decode to
// more than roomBytes is kOverBudget: refused before it is decoded where the
// file states its length (a WAV; an Ogg stream that can tell its length),
// else as soon as it passes the room. A short, corrupt, oversized or unknown
// file is kUnusable. out is left empty unless the sound is loaded (kNone);
// never exits.
LoadRefusal DecodeSound(const uint8_t* data, size_t size, size_t roomBytes, DecodedSound& out);

// A RIFF WAVE file whose every chunk fits inside its RIFF size, and that
// inside the file. Exposed for the tests.
bool WavChunkSizesFit(const uint8_t* data, size_t size);

// What SDL decodes a WAV's samples to (with SDL's default hints), from its
// fmt chunk and the size of its data chunk: for ADPCM the whole blocks
// times the samples each holds.
struct WavDecoding {
  int64_t frames = 0;
  int channels = 0;
  // ADPCM, A-law or mu-law: SDL makes 16-bit samples of 4- or 8-bit ones,
  // for every channel, before any are mixed down.
  bool expanded = false;
};
// false where SDL would refuse the layout, or the file is no WAV whose
// chunks fit. Exposed for the tests.
bool WavDecodedLength(const uint8_t* data, size_t size, WavDecoding& out);

}  // namespace kitimpl
