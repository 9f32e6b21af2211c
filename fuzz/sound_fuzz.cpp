// The sound loader (WAV or Ogg Vorbis, told apart by content) on arbitrary
// bytes, then whatever it accepted played, as effects and as the
// sequencer's samples are: from the main thread and from music-timer ticks,
// at odd rates, volumes and pans, and mixed.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "platform/audio_mixer.h"
#include "platform/kit.h"

namespace {

// Enough virtual frames for a few ticks, and for a short sound played fast
// to run out.
constexpr int kFramesMixed = 6;
constexpr unsigned kTickMs = 17;
const int kRates[] = {1, 100, 8000, 22050, 44100, 99035, 1000000};

struct Voice {
  int sound;
  uint32_t hash;
  int ticks;
};

void OnTick(unsigned, uintptr_t user) {
  Voice& v = *reinterpret_cast<Voice*>(user);
  ++v.ticks;
  // As the sequencer starts a sample on a step.
  if (IsSoundPlaying(v.sound) == 1) StopSoundHandle(v.sound);
  SetSoundFrequency(kRates[(v.hash >> (v.ticks % 32)) % std::size(kRates)], v.sound);
  SetSoundVolume(v.ticks % 2 ? 10000 : 9500, v.sound);
  PlaySoundHandle(v.sound, kPlayBackground, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::TakePathsFromStartingFolder(argc, argv);
  fuzz::StartHeadlessKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchFolder();
  const int sound = kitimpl::LoadSoundBytes(data, size, "the input");
  if (sound < 0) return 0;
  Voice voice{sound, fuzz::Hash(data, size), 0};
  SetSoundFrequency(kRates[voice.hash % std::size(kRates)], sound);
  SetSoundVolume(static_cast<int>(voice.hash >> 4 & 0x3fff) - 2000, sound);
  SetSoundPan(static_cast<int>(voice.hash >> 12 & 0x7fff) - 16384, sound);
  PlaySoundHandle(sound, kPlayBackground, 1);
  const unsigned timer = timeSetEvent(kTickMs, kTickMs, OnTick, reinterpret_cast<uintptr_t>(&voice), kTimePeriodic);
  for (int frame = 0; frame < kFramesMixed; ++frame) {
    PumpWindowMessages();
    PresentFrame();
  }
  timeKillEvent(timer);
  if (IsSoundPlaying(sound) < 0) fuzz::Violated("a loaded sound's handle was refused");
  StopSoundHandle(sound);
  if (DeleteSoundHandle(sound, 0) != 0) fuzz::Violated("a loaded sound could not be deleted");
  return 0;
}
