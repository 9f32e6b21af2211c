// The sound mixer: decoded sounds in a fixed table of slots, one voice per
// sound, mixed in float to 44.1 kHz stereo either by SDL's audio callback or,
// in headless mode, offline up to the virtual clock. Decoding the files
// (audio_decode.cpp), the device's clock (audio_clock.cpp) and the capture of
// the output (audio_capture.cpp) live beside it.
//
// One short mutex guards the table, the voices and the pending scheduled
// operations. Everything done under it is bounded and small (no file access,
// no allocation, no freeing): the audio callback holds it while it mixes one
// buffer, the callers only while they change a few fields. Sound memory is
// freed after the slot has been unlinked under the lock, so the callback can
// never read a freed buffer.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/audio_local.h"
#include "platform/audio_mixer.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

using kitimpl::kMaxSoundSlots;
using kitimpl::kMixRate;

constexpr int kSlotBits = 9;
static_assert((1 << kSlotBits) == kMaxSoundSlots, "handle layout");
constexpr uint32_t kMaxGeneration = (1u << (31 - kSlotBits)) - 1;
constexpr int kMaxEvents = 1024;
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
  kitimpl::CaptureFrames(out, frames);
}

}  // namespace

// ------------------------------------------------------------ the kit's ops

int LoadSoundFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  std::vector<uint8_t> bytes;
  if (!kitimpl::ReadSoundFile(path, bytes)) return -1;
  return kitimpl::LoadSoundBytes(bytes.data(), bytes.size(), path);
}

int kitimpl::LoadSoundBytes(const uint8_t* data, size_t size, const char* name) {
  kitimpl::LoadBudget& budget = kitimpl::SoundBudget();
  kitimpl::DecodedSound d;
  kitimpl::LoadRefusal refusal = kitimpl::DecodeSound(data, size, budget.Room(), d);
  if (refusal == kitimpl::LoadRefusal::kNone && !budget.Take(kitimpl::SoundBytes(d.frames, d.channels))) {
    std::free(d.samples);
    refusal = kitimpl::LoadRefusal::kOverBudget;
  }
  if (refusal != kitimpl::LoadRefusal::kNone) {
    kitimpl::ReportRefusedLoad(name, refusal, budget);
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
    s.naturalRate = std::min(d.rate, kitimpl::kMaxSoundRate);
    s.rate = s.naturalRate;
    s.volumeGain = 1.0f;
    s.panLeft = s.panRight = 1.0f;
    s.active = false;
    s.position = 0;
    return static_cast<int>((s.generation << kSlotBits) | static_cast<uint32_t>(i));
  }
  lock.unlock();
  budget.GiveBack(kitimpl::SoundBytes(d.frames, d.channels));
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
    kitimpl::SoundBudget().GiveBack(kitimpl::SoundBytes(s->frames, s->channels));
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
  Submit(*s, kEvRate, std::min(rate, kitimpl::kMaxSoundRate));
  return 0;
}

// ------------------------------------------------------------ platform seams

namespace kitimpl {

std::mutex& MixerMutex() { return gMutex; }

bool AudioInit(bool headless) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gEventCount = 0;
    gLateSchedules = 0;
    gHaveLine = false;
    gLine = kitimpl::DeviceLine();
    gClockRestarts = 0;
    kitimpl::CaptureRestart();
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
      SoundBudget().GiveBack(SoundBytes(s.frames, s.channels));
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
    kitimpl::CaptureFrames(gScratch, n);
    kitimpl::StreamFrames(gScratch, n);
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

}  // namespace kitimpl
