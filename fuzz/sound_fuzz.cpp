// The sound loader (WAV or Ogg Vorbis, told apart by content) on arbitrary
// bytes, then whatever it accepted played, as effects and as the
// sequencer's samples are: from the main thread and from music-timer ticks,
// at odd rates, volumes and pans, and mixed. An Ogg input has its pages'
// checksums made right first, so that a mutation reaches the Vorbis
// headers instead of failing the checksum.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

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

// Gives every whole page that starts with a capture pattern the checksum
// libogg expects of it.
void MendPageChecksums(std::vector<uint8_t>& ogg) {
  constexpr size_t kHeader = 27;
  for (size_t at = 0; ogg.size() - at >= kHeader;) {
    const void* found = memmem(ogg.data() + at, ogg.size() - at, "OggS", 4);
    if (found == nullptr) return;
    at = static_cast<size_t>(static_cast<const uint8_t*>(found) - ogg.data());
    if (ogg.size() - at < kHeader) return;
    const size_t header = kHeader + ogg[at + 26];
    size_t body = 0;
    for (size_t i = kHeader; i < header && at + i < ogg.size(); ++i) body += ogg[at + i];
    if (ogg.size() - at < header + body) {
      ++at;
      continue;
    }
    ogg_page page{ogg.data() + at, static_cast<long>(header), ogg.data() + at + header, static_cast<long>(body)};
    ogg_page_checksum_set(&page);
    at += header + body;
  }
}

}  // namespace

// vorbisfile loses the headers of the links it has read when a later link
// of a chained file cannot be opened (its recursion returns the error
// without freeing them): a library fault, a few kilobytes once for each
// such file the game is given. The libraries carry no frame pointers, so
// the stacks end inside libvorbis or libvorbisfile, and both are named.
// Our own use of them is checked for leaks by the tests under
// AddressSanitizer, which suppress nothing.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::TakePathsFromStartingFolder(argc, argv);
  fuzz::StartHeadlessKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchFolder();
  std::vector<uint8_t> input(data, data + size);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) MendPageChecksums(input);
  const int sound = kitimpl::LoadSoundBytes(input.data(), input.size(), "the input");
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
