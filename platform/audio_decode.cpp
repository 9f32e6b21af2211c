#include "platform/audio_decode.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/audio_mixer.h"
#include "platform/kit.h"
#include "platform/ogg_structure.h"

namespace kitimpl {

namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kChunkHeaderBytes = 8;  // id, size
constexpr size_t kOggMagicBytes = 4;     // "OggS"
// Where an Ogg stream cannot tell its length, its samples are gathered in a
// buffer that starts this many floats long and doubles.
constexpr size_t kFirstOggFloats = size_t{1} << 16;

// Whether a sound of this many frames may be decoded: not past a sound's own
// limit, and not past what the budget has left.
LoadRefusal LengthRefusal(int64_t frames, int channels, size_t roomBytes) {
  if (frames < 0 || static_cast<uint64_t>(frames) > kMaxDecodedBytes / SoundBytes(1, channels)) {
    return LoadRefusal::kUnusable;
  }
  return SoundBytes(frames, channels) > roomBytes ? LoadRefusal::kOverBudget : LoadRefusal::kNone;
}

// The channels the mixer keeps of a file's: mono stays mono, more become
// stereo.
int KeptChannels(int channels) { return channels == 1 ? 1 : 2; }

LoadRefusal DecodeWav(const uint8_t* data, size_t size, size_t roomBytes, DecodedSound& out) {
  // No SDL hint is set here: SDL's audio thread reads the hint table, which
  // has no lock of its own, and sounds are loaded while it runs.
  if (!WavChunkSizesFit(data, size)) return LoadRefusal::kUnusable;
  // SDL decodes the whole file before it tells the length, and ADPCM to
  // four times its size: the length is judged from the layout first. What
  // SDL itself makes of a compressed file is held to the sound's limit
  // too: with many channels it is far more than the stereo kept of it.
  WavDecoding stated;
  if (WavDecodedLength(data, size, stated)) {
    if (stated.expanded &&
        static_cast<uint64_t>(stated.frames) > kMaxDecodedBytes / sizeof(int16_t) / stated.channels) {
      return LoadRefusal::kUnusable;
    }
    const LoadRefusal refusal = LengthRefusal(stated.frames, KeptChannels(stated.channels), roomBytes);
    if (refusal != LoadRefusal::kNone) return refusal;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) return LoadRefusal::kUnusable;
  SDL_AudioSpec spec;
  Uint8* raw = nullptr;
  Uint32 rawLen = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLen) == nullptr) return LoadRefusal::kUnusable;
  const int inChannels = spec.channels;
  const int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * inChannels;
  bool ok = spec.freq > 0 && inChannels > 0 && bytesPerFrame > 0 && rawLen >= static_cast<Uint32>(bytesPerFrame);
  const int outChannels = KeptChannels(inChannels);
  const int64_t frames = ok ? static_cast<int64_t>(rawLen / static_cast<Uint32>(bytesPerFrame)) : 0;
  // Its data chunk has told the length: refused here, before any converting.
  const LoadRefusal refusal = ok ? LengthRefusal(frames, outChannels, roomBytes) : LoadRefusal::kUnusable;
  ok = refusal == LoadRefusal::kNone;
  SDL_AudioCVT cvt;
  ok = ok && SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                               static_cast<Uint8>(outChannels), spec.freq) >= 0;
  Uint8* work = nullptr;
  if (ok) {
    const Uint32 used = static_cast<Uint32>(frames * bytesPerFrame);
    const size_t workBytes = static_cast<size_t>(used) * static_cast<size_t>(std::max(cvt.len_mult, 1));
    const size_t needBytes = SoundBytes(frames, outChannels);
    work = static_cast<Uint8*>(std::malloc(std::max(workBytes, needBytes)));
    ok = work != nullptr;
    if (ok) {
      std::memcpy(work, raw, used);
      if (cvt.needed) {
        cvt.buf = work;
        cvt.len = static_cast<int>(used);
        ok = SDL_ConvertAudio(&cvt) == 0 && static_cast<size_t>(cvt.len_cvt) >= needBytes;
      }
      // The converter's working room (several times the sound, from more
      // channels or narrower samples) is not kept: the budget counts what
      // the sound holds.
      if (ok && workBytes > needBytes) {
        if (void* fitted = std::realloc(work, needBytes)) work = static_cast<Uint8*>(fitted);
      }
    }
  }
  SDL_FreeWAV(raw);
  if (!ok) {
    std::free(work);
    return refusal == LoadRefusal::kNone ? LoadRefusal::kUnusable : refusal;
  }
  out.samples = reinterpret_cast<float*>(work);
  out.frames = frames;
  out.channels = outChannels;
  out.rate = spec.freq;
  return LoadRefusal::kNone;
}

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemorySource*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (m->size - m->pos) / size);
  std::memcpy(ptr, m->data + m->pos, items * size);
  m->pos += items * size;
  return items;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemorySource*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                 : static_cast<ogg_int64_t>(m->size);
  ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->pos); }

LoadRefusal DecodeOgg(const uint8_t* data, size_t size, size_t roomBytes, DecodedSound& out) {
  // vorbisfile trusts the headers of every stream in the file: they are
  // walked first.
  const LoadRefusal structure = CheckOggStructure(data, size);
  if (structure != LoadRefusal::kNone) return structure;
  MemorySource src{data, size, 0};
  ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, callbacks) != 0) return LoadRefusal::kUnusable;
  const vorbis_info* info = ov_info(&vf, -1);
  const int channels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  LoadRefusal refusal = (channels == 1 || channels == 2) && rate > 0 && rate <= kMaxSoundRate
                            ? LoadRefusal::kNone
                            : LoadRefusal::kUnusable;
  // The stream's length as its last page states it, where it can tell: a
  // sound too long for its limit or its budget is refused before decoding.
  const ogg_int64_t stated = refusal == LoadRefusal::kNone ? ov_pcm_total(&vf, -1) : 0;
  if (stated > 0) refusal = LengthRefusal(stated, channels, roomBytes);
  // The statement is only a claim: the samples decoded are held to the
  // limits as they come.
  const size_t limitFloats = std::min(kMaxDecodedBytes, roomBytes) / sizeof(float);
  size_t capacity =
      std::min(stated > 0 ? static_cast<size_t>(stated) * static_cast<size_t>(channels) : kFirstOggFloats,
               std::max<size_t>(limitFloats, 1));
  float* pcm = nullptr;
  if (refusal == LoadRefusal::kNone) {
    pcm = static_cast<float*>(std::malloc(capacity * sizeof(float)));
    if (pcm == nullptr) refusal = LoadRefusal::kUnusable;
  }
  size_t count = 0;
  while (refusal == LoadRefusal::kNone) {
    float** block = nullptr;
    int link = 0;
    const long got = ov_read_float(&vf, &block, 4096, &link);
    if (got == 0) break;
    const vorbis_info* li = got > 0 ? ov_info(&vf, link) : nullptr;
    if (li == nullptr || li->channels != channels || li->rate != rate) {
      refusal = LoadRefusal::kUnusable;
      break;
    }
    const size_t need = count + static_cast<size_t>(got) * static_cast<size_t>(channels);
    if (need > limitFloats) {
      refusal = need * sizeof(float) > kMaxDecodedBytes ? LoadRefusal::kUnusable : LoadRefusal::kOverBudget;
      break;
    }
    if (need > capacity) {
      // Large blocks are remapped rather than copied, so growing does not
      // hold the sound twice.
      capacity = std::min(std::max(need, 2 * capacity), limitFloats);
      float* grown = static_cast<float*>(std::realloc(pcm, capacity * sizeof(float)));
      if (grown == nullptr) {
        refusal = LoadRefusal::kUnusable;
        break;
      }
      pcm = grown;
    }
    for (long i = 0; i < got; ++i) {
      for (int c = 0; c < channels; ++c) pcm[count++] = block[c][i];
    }
  }
  ov_clear(&vf);
  if (refusal == LoadRefusal::kNone && count == 0) refusal = LoadRefusal::kUnusable;
  if (refusal != LoadRefusal::kNone) {
    std::free(pcm);
    return refusal;
  }
  if (count < capacity) {
    if (float* fitted = static_cast<float*>(std::realloc(pcm, count * sizeof(float)))) pcm = fitted;
  }
  out.samples = pcm;
  out.frames = static_cast<int64_t>(count / static_cast<size_t>(channels));
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  return LoadRefusal::kNone;
}

}  // namespace

bool ReadSoundFile(const char* path, std::vector<uint8_t>& bytes) {
  return ReadPlainFile(path, bytes, kMaxSoundFileBytes, LongerFile::kRefuse) > 0;
}

// SDL's reader allocates whatever a chunk's header claims before it finds
// out that the file is shorter, so a few hundred damaged bytes could ask for
// gigabytes. Every chunk must fit inside the file, and inside the RIFF size,
// which itself must fit; this also refuses a cut-off data chunk, which is a
// damaged file rather than a shorter sound.
bool WavChunkSizesFit(const uint8_t* data, size_t size) {
  if (size < kRiffHeaderBytes) return false;
  const uint32_t riffSize = Le32(data + 4);
  if (riffSize < kRiffHeaderBytes - kChunkHeaderBytes || riffSize > size - kChunkHeaderBytes) return false;
  const size_t end = kChunkHeaderBytes + riffSize;
  size_t at = kRiffHeaderBytes;
  while (end - at >= kChunkHeaderBytes) {
    const uint32_t length = Le32(data + at + 4);
    if (length > end - at - kChunkHeaderBytes) return false;
    // Chunks are padded to an even length; the pad of the last may be missing.
    at += kChunkHeaderBytes + length + (length & 1);
    if (at >= end) break;
  }
  return true;
}

namespace {

constexpr uint32_t kPcmTag = 0x0001, kMsAdpcmTag = 0x0002, kFloatTag = 0x0003, kALawTag = 0x0006,
                   kMuLawTag = 0x0007, kImaAdpcmTag = 0x0011, kExtensibleTag = 0xFFFE;

// The format an extensible fmt chunk names: its GUID is the format tag
// followed by the common suffix.
uint32_t ExtensibleFormat(const uint8_t* guid) {
  static constexpr uint8_t kSuffix[14] = {0, 0, 0, 0, 16, 0, 128, 0, 0, 170, 0, 56, 155, 113};
  return std::memcmp(guid + 2, kSuffix, sizeof kSuffix) == 0 ? Le16(guid) : 0;
}

}  // namespace

// SDL's WAV reader with no hints set: the first fmt and data chunks count,
// a cut-off last ADPCM block decodes to nothing, and a fact chunk is not
// consulted.
bool WavDecodedLength(const uint8_t* data, size_t size, WavDecoding& out) {
  if (!WavChunkSizesFit(data, size)) return false;
  const uint8_t* fmt = nullptr;
  size_t fmtBytes = 0, dataBytes = 0;
  bool dataFound = false;
  const size_t end = kChunkHeaderBytes + Le32(data + 4);
  for (size_t at = kRiffHeaderBytes; end - at >= kChunkHeaderBytes && !dataFound;) {
    const uint32_t length = Le32(data + at + 4);
    if (std::memcmp(data + at, "fmt ", 4) == 0 && fmt == nullptr) {
      fmt = data + at + kChunkHeaderBytes;
      fmtBytes = length;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      dataBytes = length;
      dataFound = true;
    }
    at += kChunkHeaderBytes + length + (length & 1);
    if (at >= end) break;
  }
  if (fmt == nullptr || !dataFound || fmtBytes < 16) return false;
  uint32_t format = Le16(fmt);
  const int channels = static_cast<int>(Le16(fmt + 2));
  out = WavDecoding();
  out.channels = channels;
  const uint32_t blockAlign = Le16(fmt + 12), bits = Le16(fmt + 14);
  const uint32_t extension = fmtBytes >= 18 ? Le16(fmt + 16) : 0;
  uint32_t perBlock = 0;
  if (format == kExtensibleTag) {
    if (fmtBytes < 40 || extension < 22) return false;
    perBlock = Le16(fmt + 18);  // valid bits, or for ADPCM the samples a block
    format = ExtensibleFormat(fmt + 24);
    if (format == kMsAdpcmTag) return false;
  } else if (format == kMsAdpcmTag) {
    if (fmtBytes < 22) return false;
    perBlock = Le16(fmt + 18);
  } else if (format == kImaAdpcmTag && fmtBytes >= 20 && extension >= 2) {
    perBlock = Le16(fmt + 18);
  }
  if (channels == 0 || blockAlign == 0) return false;
  const uint32_t blocks = static_cast<uint32_t>(dataBytes) / blockAlign;
  // An ADPCM block starts with a header of whole samples a channel, then
  // 4-bit samples; a samples-a-block of 0 asks for a full block.
  auto adpcm = [&](uint32_t headerBytes, uint32_t headerSamples) {
    const uint32_t headers = headerBytes * static_cast<uint32_t>(channels);
    if (bits != 4 || blockAlign < headers) return false;
    const uint32_t dataSamples = (blockAlign - headers) * 8 / (4 * static_cast<uint32_t>(channels));
    if (perBlock == 0) perBlock = dataSamples + headerSamples;
    if (perBlock < headerSamples || dataSamples < perBlock - headerSamples) return false;
    out.frames = static_cast<int64_t>(blocks) * perBlock;
    out.expanded = true;
    return true;
  };
  switch (format) {
    case kALawTag:
    case kMuLawTag:
      out.expanded = true;
      [[fallthrough]];
    case kPcmTag:
    case kFloatTag:
      out.frames = static_cast<int64_t>(dataBytes / blockAlign);
      return true;
    case kMsAdpcmTag:
      return channels <= 2 && adpcm(7, 2);
    case kImaAdpcmTag:
      return blockAlign % 4 == 0 && adpcm(4, 1);
    default:
      return false;
  }
}

LoadRefusal DecodeSound(const uint8_t* data, size_t size, size_t roomBytes, DecodedSound& out) {
  out = DecodedSound();
  if (data == nullptr || size > kMaxSoundFileBytes) return LoadRefusal::kUnusable;
  LoadRefusal refusal = LoadRefusal::kUnusable;
  if (size >= kRiffHeaderBytes && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
    refusal = DecodeWav(data, size, roomBytes, out);
  } else if (size >= kOggMagicBytes && std::memcmp(data, "OggS", kOggMagicBytes) == 0) {
    refusal = DecodeOgg(data, size, roomBytes, out);
  }
  if (refusal == LoadRefusal::kNone && out.frames <= 0) refusal = LoadRefusal::kUnusable;
  if (refusal != LoadRefusal::kNone) {
    std::free(out.samples);
    out = DecodedSound();
  }
  return refusal;
}

}  // namespace kitimpl
