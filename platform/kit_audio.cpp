// The sound mixer: decoded sounds in a fixed table of slots, one voice per
// sound, mixed in float to 44.1 kHz stereo either by SDL's audio callback or,
// in headless mode, offline up to the virtual clock.
//
// One short mutex guards the table, the voices and the pending scheduled
// operations. Everything done under it is bounded and small (no file access,
// no allocation, no freeing): the audio callback holds it while it mixes one
// buffer, the callers only while they change a few fields. Sound memory is
// freed after the slot has been unlinked under the lock, so the callback can
// never read a freed buffer.

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

using kitimpl::kMaxSoundSlots;
using kitimpl::kMixRate;

constexpr int kSlotBits = 9;
static_assert((1 << kSlotBits) == kMaxSoundSlots, "handle layout");
constexpr uint32_t kMaxGeneration = (1u << (31 - kSlotBits)) - 1;
constexpr int kMaxEvents = 1024;
constexpr int kMaxRate = 1000000;
constexpr int kChunkFrames = 1024;
constexpr int64_t kNsPerSecond = 1000000000;

enum class Mode { kNone, kSilent, kDevice, kHeadless };
enum EventType { kEvPlay, kEvStop, kEvRate, kEvVolume };

struct Slot {
  bool used = false;
  uint32_t generation = 1;
  float* samples = nullptr;  // interleaved, `channels` per frame
  int64_t frames = 0;
  int channels = 1;
  int naturalRate = kMixRate;
  // Parameters as the mixer applies them.
  int rate = kMixRate;
  float volumeGain = 1.0f;
  float panLeft = 1.0f;
  float panRight = 1.0f;
  // The voice. Position and step in 1/2^32 source frames.
  bool active = false;
  uint64_t position = 0;
};

struct Event {
  int64_t at;     // output sample
  uint64_t order; // issue order, for events that fall on one sample
  int slot;
  int type;
  int value;
};

std::mutex gMutex;
Mode gMode = Mode::kNone;
Slot gSlots[kMaxSoundSlots];
Event gEvents[kMaxEvents];
int gEventCount = 0;
uint64_t gEventOrder = 0;
uint64_t gLateSchedules = 0;
int64_t gMixPos = 0;  // next output sample to be mixed
SDL_AudioDeviceID gDevice = 0;
// Device mode: the steady-clock time of each output sample, fitted to the
// device's callbacks. gClock belongs to the audio thread (AudioInit resets it
// before the device's thread exists); each callback hands its line over to
// gLine under the lock. The audio thread reads the steady clock itself
// rather than the kit's clock, which is only safe to read once the kit has
// started.
kitimpl::DeviceClock gClock;
bool gHaveLine = false;
kitimpl::DeviceLine gLine;
uint64_t gClockRestarts = 0;
float gScratch[kChunkFrames * 2];

// Capture buffer, allocated outside the lock by CaptureAudio.
int16_t* gCapture = nullptr;
size_t gCaptureCapacity = 0;  // frames
size_t gCaptureFrames = 0;
bool gCapturing = false;

float VolumeGain(int volume) {
  if (volume <= 0) return 0.0f;
  return static_cast<float>(std::pow(10.0, (volume - 10000) / 2000.0));
}

// Hundredths of a decibel taken off; -10000 or below is silence.
float AttenuationGain(int hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

void SetPanGains(Slot& s, int pan) {
  s.panLeft = pan > 0 ? AttenuationGain(-pan) : 1.0f;
  s.panRight = pan < 0 ? AttenuationGain(pan) : 1.0f;
}

uint64_t StepFor(int rate) {
  return (static_cast<uint64_t>(rate) << 32) / static_cast<uint64_t>(kMixRate);
}

int64_t NsToFrames(int64_t ns) {
  int64_t sec = ns / kNsPerSecond;
  int64_t rem = ns % kNsPerSecond;
  if (rem < 0) {
    rem += kNsPerSecond;
    sec -= 1;
  }
  return sec * kMixRate + rem * kMixRate / kNsPerSecond;
}

Slot* Lookup(int handle) {
  if (handle < 0) return nullptr;
  int index = handle & (kMaxSoundSlots - 1);
  uint32_t generation = static_cast<uint32_t>(handle) >> kSlotBits;
  Slot& s = gSlots[index];
  if (!s.used || s.generation != generation) return nullptr;
  return &s;
}

int IndexOf(const Slot* s) { return static_cast<int>(s - gSlots); }

void ApplyEvent(Slot& s, int type, int value) {
  switch (type) {
    case kEvPlay:
      s.active = s.frames > 0;
      s.position = 0;
      break;
    case kEvStop:
      s.active = false;
      break;
    case kEvRate:
      s.rate = value;
      break;
    case kEvVolume:
      s.volumeGain = VolumeGain(value);
      break;
  }
}

void DropEventsOf(int slot) {
  int kept = 0;
  for (int i = 0; i < gEventCount; ++i) {
    if (gEvents[i].slot != slot) gEvents[kept++] = gEvents[i];
  }
  gEventCount = kept;
}

int EarliestEvent() {
  int best = -1;
  for (int i = 0; i < gEventCount; ++i) {
    if (best < 0 || gEvents[i].at < gEvents[best].at ||
        (gEvents[i].at == gEvents[best].at && gEvents[i].order < gEvents[best].order)) {
      best = i;
    }
  }
  return best;
}

// Adds `frames` frames of every active voice into out (interleaved stereo);
// with out == nullptr the voices only move on.
void MixSegment(float* out, int64_t frames) {
  for (Slot& s : gSlots) {
    if (!s.active) continue;
    const uint64_t step = StepFor(s.rate);
    const uint64_t end = static_cast<uint64_t>(s.frames) << 32;
    if (out == nullptr) {
      s.position += step * static_cast<uint64_t>(frames);
      if (s.position >= end) s.active = false;
      continue;
    }
    const float gl = s.volumeGain * s.panLeft;
    const float gr = s.volumeGain * s.panRight;
    const float* src = s.samples;
    const int64_t last = s.frames - 1;
    for (int64_t i = 0; i < frames; ++i) {
      if (s.position >= end) {
        s.active = false;
        break;
      }
      const int64_t f = static_cast<int64_t>(s.position >> 32);
      const float frac = static_cast<float>(s.position & 0xffffffffu) * (1.0f / 4294967296.0f);
      const int64_t g = f < last ? f + 1 : f;
      if (s.channels == 1) {
        const float v = src[f] + (src[g] - src[f]) * frac;
        out[2 * i] += v * gl;
        out[2 * i + 1] += v * gr;
      } else {
        const float l = src[2 * f] + (src[2 * g] - src[2 * f]) * frac;
        const float r = src[2 * f + 1] + (src[2 * g + 1] - src[2 * f + 1]) * frac;
        out[2 * i] += l * gl;
        out[2 * i + 1] += r * gr;
      }
      s.position += step;
    }
    if (s.position >= end) s.active = false;
  }
}

// Mixes (or, with out == nullptr, skips) the next `frames` output samples,
// applying every pending operation at its own sample. Lock held.
void Render(float* out, int64_t frames) {
  const int64_t end = gMixPos + frames;
  while (gMixPos < end) {
    int e = EarliestEvent();
    if (e >= 0 && gEvents[e].at <= gMixPos) {
      const Event ev = gEvents[e];
      gEvents[e] = gEvents[--gEventCount];
      ApplyEvent(gSlots[ev.slot], ev.type, ev.value);
      continue;
    }
    int64_t segmentEnd = end;
    if (e >= 0 && gEvents[e].at < end) segmentEnd = gEvents[e].at;
    MixSegment(out ? out + 2 * (frames - (end - gMixPos)) : nullptr, segmentEnd - gMixPos);
    gMixPos = segmentEnd;
  }
}

int16_t ToPcm16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lrint(v * 32767.0f));
}

void CaptureFrames(const float* mixed, int64_t frames) {
  if (!gCapturing || gCapture == nullptr) return;
  const size_t room = gCaptureCapacity - gCaptureFrames;
  const size_t n = std::min(room, static_cast<size_t>(frames));
  int16_t* dst = gCapture + 2 * gCaptureFrames;
  for (size_t i = 0; i < 2 * n; ++i) dst[i] = ToPcm16(mixed[i]);
  gCaptureFrames += n;
}

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The output sample heard at kit time ns.
int64_t SampleOfNs(int64_t ns) {
  if (gMode == Mode::kDevice) return gLine.SampleAt(ns + (SteadyNs() - kitimpl::NowNs()));
  return NsToFrames(ns);
}

// With no device mixing, the voices move on with the kit's clock so that
// a sound still ends; nothing is heard. Lock held.
void CatchUpSilently() {
  if (gMode != Mode::kSilent) return;
  const int64_t target = SampleOfNs(kitimpl::NowNs());
  if (target > gMixPos) Render(nullptr, target - gMixPos);
}

// The output sample at which an operation made now takes effect, or -1 for
// "at once" (the next sample mixed). Inside a music tick it is the tick's own
// sample plus the fixed latency. Lock held.
int64_t ScheduleTarget() {
  const int64_t tick = kitimpl::CurrentTickTimeNs();
  if (tick < 0 || gMode == Mode::kNone) return -1;
  if (gMode == Mode::kDevice && !gHaveLine) return -1;
  const int64_t target = SampleOfNs(tick) + kitimpl::kScheduleLatencyFrames;
  if (target < gMixPos) {
    ++gLateSchedules;
    return gMixPos;
  }
  return target;
}

// Applies an operation now or queues it for its sample. Lock held.
void Submit(Slot& s, int type, int value) {
  const int64_t at = ScheduleTarget();
  const int index = IndexOf(&s);
  if (at < 0 || at <= gMixPos || gEventCount == kMaxEvents) {
    if (type == kEvPlay || type == kEvStop) DropEventsOf(index);
    ApplyEvent(s, type, value);
    return;
  }
  gEvents[gEventCount++] = Event{at, gEventOrder++, index, type, value};
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int len) {
  float* out = reinterpret_cast<float*>(stream);
  const int64_t frames = len / static_cast<int>(2 * sizeof(float));
  const int64_t now = SteadyNs();
  std::memset(stream, 0, static_cast<size_t>(len));
  // Fitted before taking the lock: the clock is this thread's alone, and it
  // counts the frames handed out just as gMixPos does in device mode.
  const kitimpl::DeviceLine line = gClock.Observe(now, static_cast<int>(frames));
  const uint64_t restarts = gClock.restarts();
  std::lock_guard<std::mutex> lock(gMutex);
  gLine = line;
  gHaveLine = true;
  gClockRestarts = restarts;
  Render(out, frames);
  for (int64_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  CaptureFrames(out, frames);
}

// ------------------------------------------------------------------ loading

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size > 0 && static_cast<size_t>(size) <= kitimpl::kMaxSoundFileBytes &&
       std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  return ok;
}

struct Decoded {
  float* samples = nullptr;
  int64_t frames = 0;
  int channels = 0;
  int rate = 0;
};

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kChunkHeaderBytes = 8;  // id, size

// SDL's reader allocates whatever a chunk's header claims before it finds
// out that the file is shorter, so a few hundred damaged bytes could ask for
// gigabytes. Every chunk must fit inside the file, and inside the RIFF size,
// which itself must fit; this also refuses a cut-off data chunk, which is a
// damaged file rather than a shorter sound.
bool WavSizesHold(const std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  if (size < kRiffHeaderBytes) return false;
  const uint32_t riffSize = Le32(bytes.data() + 4);
  if (riffSize < kRiffHeaderBytes - kChunkHeaderBytes || riffSize > size - kChunkHeaderBytes) return false;
  const size_t end = kChunkHeaderBytes + riffSize;
  size_t at = kRiffHeaderBytes;
  while (end - at >= kChunkHeaderBytes) {
    const uint32_t length = Le32(bytes.data() + at + 4);
    if (length > end - at - kChunkHeaderBytes) return false;
    // Chunks are padded to an even length; the pad of the last may be missing.
    at += kChunkHeaderBytes + length + (length & 1);
    if (at >= end) break;
  }
  return true;
}

bool DecodeWav(const std::vector<uint8_t>& bytes, Decoded& out) {
  // No SDL hint is set here: SDL's audio thread reads the hint table, which
  // has no lock of its own, and sounds are loaded while it runs.
  if (!WavSizesHold(bytes)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return false;
  SDL_AudioSpec spec;
  Uint8* raw = nullptr;
  Uint32 rawLen = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLen) == nullptr) return false;
  const int inChannels = spec.channels;
  const int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * inChannels;
  bool ok = spec.freq > 0 && inChannels > 0 && bytesPerFrame > 0 && rawLen >= static_cast<Uint32>(bytesPerFrame);
  const int outChannels = inChannels == 1 ? 1 : 2;
  const int64_t frames = ok ? static_cast<int64_t>(rawLen / static_cast<Uint32>(bytesPerFrame)) : 0;
  ok = ok && static_cast<size_t>(frames) * outChannels * sizeof(float) <= kitimpl::kMaxDecodedBytes;
  SDL_AudioCVT cvt;
  ok = ok && SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                               static_cast<Uint8>(outChannels), spec.freq) >= 0;
  Uint8* work = nullptr;
  if (ok) {
    const Uint32 used = static_cast<Uint32>(frames * bytesPerFrame);
    const size_t workBytes = static_cast<size_t>(used) * static_cast<size_t>(std::max(cvt.len_mult, 1));
    const size_t needBytes = static_cast<size_t>(frames) * outChannels * sizeof(float);
    work = static_cast<Uint8*>(std::malloc(std::max(workBytes, needBytes)));
    ok = work != nullptr;
    if (ok) {
      std::memcpy(work, raw, used);
      if (cvt.needed) {
        cvt.buf = work;
        cvt.len = static_cast<int>(used);
        ok = SDL_ConvertAudio(&cvt) == 0 && static_cast<size_t>(cvt.len_cvt) >= needBytes;
      }
    }
  }
  SDL_FreeWAV(raw);
  if (!ok) {
    std::free(work);
    return false;
  }
  out.samples = reinterpret_cast<float*>(work);
  out.frames = frames;
  out.channels = outChannels;
  out.rate = spec.freq;
  return true;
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

bool DecodeOgg(const std::vector<uint8_t>& bytes, Decoded& out) {
  MemorySource src{bytes.data(), bytes.size(), 0};
  ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, callbacks) != 0) return false;
  const vorbis_info* info = ov_info(&vf, -1);
  const int channels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  bool ok = (channels == 1 || channels == 2) && rate > 0 && rate <= kMaxRate;
  std::vector<float> pcm;
  const size_t limit = kitimpl::kMaxDecodedBytes / sizeof(float);
  while (ok) {
    float** block = nullptr;
    int link = 0;
    const long got = ov_read_float(&vf, &block, 4096, &link);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    const vorbis_info* li = ov_info(&vf, link);
    if (li == nullptr || li->channels != channels || li->rate != rate ||
        pcm.size() + static_cast<size_t>(got) * channels > limit) {
      ok = false;
      break;
    }
    for (long i = 0; i < got; ++i) {
      for (int c = 0; c < channels; ++c) pcm.push_back(block[c][i]);
    }
  }
  ov_clear(&vf);
  if (!ok || pcm.empty()) return false;
  float* samples = static_cast<float*>(std::malloc(pcm.size() * sizeof(float)));
  if (samples == nullptr) return false;
  std::memcpy(samples, pcm.data(), pcm.size() * sizeof(float));
  out.samples = samples;
  out.frames = static_cast<int64_t>(pcm.size() / channels);
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  return true;
}

}  // namespace

// ------------------------------------------------------------ the kit's ops

int LoadSoundFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return -1;
  Decoded d;
  bool ok = false;
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    ok = DecodeWav(bytes, d);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    ok = DecodeOgg(bytes, d);
  }
  if (!ok || d.frames <= 0) {
    std::free(d.samples);
    return -1;
  }
  std::unique_lock<std::mutex> lock(gMutex);
  for (int i = 0; i < kMaxSoundSlots; ++i) {
    Slot& s = gSlots[i];
    if (s.used) continue;
    s.used = true;
    s.samples = d.samples;
    s.frames = d.frames;
    s.channels = d.channels;
    s.naturalRate = std::min(d.rate, kMaxRate);
    s.rate = s.naturalRate;
    s.volumeGain = 1.0f;
    s.panLeft = s.panRight = 1.0f;
    s.active = false;
    s.position = 0;
    return static_cast<int>((s.generation << kSlotBits) | static_cast<uint32_t>(i));
  }
  lock.unlock();
  std::free(d.samples);
  return -1;
}

int DeleteSoundHandle(int sound, int) {
  float* samples = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Slot* s = Lookup(sound);
    if (s == nullptr) return -1;
    DropEventsOf(IndexOf(s));
    samples = s->samples;
    s->samples = nullptr;
    s->frames = 0;
    s->active = false;
    s->used = false;
    s->generation = s->generation >= kMaxGeneration ? 1 : s->generation + 1;
  }
  // The slot is unlinked under the lock the mixer holds while it reads, so
  // no mixing can still be using the buffer.
  std::free(samples);
  return 0;
}

int PlaySoundHandle(int sound, int, int) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr) return -1;
  CatchUpSilently();
  Submit(*s, kEvPlay, 0);
  return 0;
}

int StopSoundHandle(int sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr) return -1;
  CatchUpSilently();
  Submit(*s, kEvStop, 0);
  return 0;
}

int IsSoundPlaying(int sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr) return -1;
  CatchUpSilently();
  // The voice as it will be once every pending start and stop has happened.
  const int index = IndexOf(s);
  bool playing = s->active;
  int64_t lastAt = -1;
  uint64_t lastOrder = 0;
  for (int i = 0; i < gEventCount; ++i) {
    const Event& e = gEvents[i];
    if (e.slot != index || (e.type != kEvPlay && e.type != kEvStop)) continue;
    if (e.at > lastAt || (e.at == lastAt && e.order > lastOrder)) {
      lastAt = e.at;
      lastOrder = e.order;
      playing = e.type == kEvPlay;
    }
  }
  return playing ? 1 : 0;
}

int SetSoundPan(int pan, int sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr) return -1;
  SetPanGains(*s, std::clamp(pan, -10000, 10000));
  return 0;
}

int SetSoundVolume(int volume, int sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr) return -1;
  CatchUpSilently();
  Submit(*s, kEvVolume, std::clamp(volume, 0, 10000));
  return 0;
}

int SetSoundFrequency(int rate, int sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  Slot* s = Lookup(sound);
  if (s == nullptr || rate <= 0) return -1;
  CatchUpSilently();
  Submit(*s, kEvRate, std::min(rate, kMaxRate));
  return 0;
}

// ------------------------------------------------------------ platform seams

namespace kitimpl {

bool AudioInit(bool headless) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gEventCount = 0;
    gLateSchedules = 0;
    gHaveLine = false;
    gLine = kitimpl::DeviceLine();
    gClockRestarts = 0;
    gCaptureFrames = 0;
    for (Slot& s : gSlots) s.active = false;
    gMixPos = 0;
    if (headless) {
      gMode = Mode::kHeadless;
      return true;
    }
    gMode = Mode::kSilent;
    gMixPos = SampleOfNs(NowNs());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "Tambrel: no sound device (%s), running silent\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceBufferFrames;
  want.callback = DeviceCallback;
  SDL_AudioSpec have;
  // No callback can run yet: the device's thread starts below.
  gClock.Reset();
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    std::fprintf(stderr, "Tambrel: no sound device (%s), running silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gDevice = device;
    gMode = Mode::kDevice;
    gMixPos = 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioShutdown() {
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    device = gDevice;
    gDevice = 0;
  }
  if (device != 0) {
    // Returns once the callback has finished for good.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  float* toFree[kMaxSoundSlots];
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gMode = Mode::kNone;
    gEventCount = 0;
    for (Slot& s : gSlots) {
      if (!s.used) continue;
      toFree[count++] = s.samples;
      s.samples = nullptr;
      s.frames = 0;
      s.active = false;
      s.used = false;
      s.generation = s.generation >= kMaxGeneration ? 1 : s.generation + 1;
    }
  }
  for (int i = 0; i < count; ++i) std::free(toFree[i]);
}

void AudioMixTo(int64_t ns) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gMode != Mode::kHeadless) return;
  const int64_t target = SampleOfNs(ns);
  while (gMixPos < target) {
    const int64_t n = std::min<int64_t>(kChunkFrames, target - gMixPos);
    std::fill(gScratch, gScratch + 2 * n, 0.0f);
    Render(gScratch, n);
    CaptureFrames(gScratch, n);
  }
}

uint64_t AudioLateScheduleCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLateSchedules;
}

AudioClockState AudioDeviceClock() {
  std::lock_guard<std::mutex> lock(gMutex);
  AudioClockState state;
  state.ready = gMode == Mode::kDevice && gHaveLine;
  state.rate = state.ready ? gLine.rate : 0;
  state.restarts = gClockRestarts;
  return state;
}

int64_t DeviceLine::SampleAt(int64_t steadyNs) const {
  const double ahead = offset + rate * (static_cast<double>(steadyNs - refNs) * 1e-9);
  return refSample + static_cast<int64_t>(std::floor(ahead));
}

void DeviceClock::Reset() {
  head_ = 0;
  count_ = 0;
  nextFrame_ = 0;
  restarts_ = 0;
  line_ = DeviceLine();
}

const DeviceLine& DeviceClock::Observe(int64_t ns, int frames) {
  const int64_t heard = nextFrame_ - frames;
  nextFrame_ += frames;
  if (count_ > 0) {
    // How far the line runs ahead of this callback, and of the one before.
    const int64_t ahead = line_.SampleAt(ns) - heard;
    const int64_t aheadBefore = line_.SampleAt(line_.refNs) - line_.refSample;
    if (ahead - aheadBefore > kJumpFrames || ahead < -kJumpFrames || ahead > kMaxAheadFrames) {
      count_ = 0;
      ++restarts_;
    }
  }
  ns_[head_] = ns;
  heard_[head_] = heard;
  head_ = (head_ + 1) % kWindow;
  const bool fresh = count_ == 0;
  count_ = std::min(count_ + 1, kWindow);
  Fit(fresh);
  return line_;
}

void DeviceClock::Fit(bool fresh) {
  // Relative to the newest callback, in seconds and samples, so that the
  // sums stay small whatever the run's length.
  const int newest = (head_ + kWindow - 1) % kWindow;
  const int64_t ns0 = ns_[newest];
  const int64_t heard0 = heard_[newest];
  auto x = [&](int i) { return static_cast<double>(ns_[i] - ns0) * 1e-9; };
  auto y = [&](int i) { return static_cast<double>(heard_[i] - heard0); };
  double rate = line_.rate;
  if (count_ >= kMinFit) {
    double mx = 0, my = 0;
    for (int k = 0; k < count_; ++k) {
      const int i = (newest + kWindow - k) % kWindow;
      mx += x(i);
      my += y(i);
    }
    mx /= count_;
    my /= count_;
    double sxx = 0, sxy = 0;
    for (int k = 0; k < count_; ++k) {
      const int i = (newest + kWindow - k) % kWindow;
      sxx += (x(i) - mx) * (x(i) - mx);
      sxy += (x(i) - mx) * (y(i) - my);
    }
    if (sxx > 0) {
      rate = std::clamp(sxy / sxx, kMixRate * (1 - kMaxRateError), kMixRate * (1 + kMaxRateError));
    }
  }
  // Every callback is on time or late, so the device's line is the one
  // through the earliest of them: no point lies above it.
  double envelope = 0;
  for (int k = 1; k < count_; ++k) {
    const int i = (newest + kWindow - k) % kWindow;
    envelope = std::max(envelope, y(i) - rate * x(i));
  }
  double offset = envelope;
  if (!fresh) {
    // The line goes on from where it was at this callback, at the new
    // rate, and eases towards the envelope; but it never lies below the
    // newest callback, so that a start scheduled now is never already mixed.
    const double was = line_.offset + line_.rate * (static_cast<double>(ns0 - line_.refNs) * 1e-9) +
                       static_cast<double>(line_.refSample - heard0);
    offset = std::max(0.0, was + std::clamp(envelope - was, -kEaseFrames, kEaseFrames));
  }
  line_.refNs = ns0;
  line_.refSample = heard0;
  line_.offset = offset;
  line_.rate = rate;
}

}  // namespace kitimpl

// ------------------------------------------------------------ sound capture

namespace headless {

void CaptureAudio(bool on, double maxSeconds) {
  if (!on) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCapturing = false;
    return;
  }
  const double seconds = std::clamp(maxSeconds, 0.0, 6.0 * 3600.0);
  const size_t frames = static_cast<size_t>(seconds * kMixRate);
  // Pages are only touched as the capture grows, so a long limit costs
  // nothing up front.
  int16_t* buffer = frames ? static_cast<int16_t*>(std::malloc(frames * 2 * sizeof(int16_t))) : nullptr;
  int16_t* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    old = gCapture;
    gCapture = buffer;
    gCaptureCapacity = buffer ? frames : 0;
    gCaptureFrames = 0;
    gCapturing = buffer != nullptr;
  }
  std::free(old);
}

const int16_t* CapturedSamples(size_t* frames) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (frames) *frames = gCaptureFrames;
  return gCapture;
}

bool WriteWav(const std::string& path) {
  size_t frames = 0;
  const int16_t* data = CapturedSamples(&frames);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(std::min<size_t>(frames * 4, 0xffffffffu - 36));
  uint8_t header[44];
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](int at, uint32_t v) {
    header[at] = static_cast<uint8_t>(v);
    header[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(header, "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 2);
  put32(24, kMixRate);
  put32(28, kMixRate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(header + 36, "data", 4);
  put32(40, dataBytes);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  // Samples are little-endian in the file, as on the machines we build for.
  if (ok && dataBytes > 0) ok = std::fwrite(data, 1, dataBytes, f) == dataBytes;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace headless
