// The sequencer's sample bank made of short tones, and the step onsets found
// in mixed sound: for the tests that listen to the loop's timing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "music/sc_music.h"
#include "tests/fixture_files.h"

namespace tones {

// A mono 16-bit WAV at 22,050 Hz: a square wave that starts at full strength
// on its first sample (a sharp onset) and lasts `ms`, then nothing.
inline std::vector<uint8_t> ToneWav(double hz, int ms) {
  const int rate = 22050;
  std::vector<int16_t> samples(static_cast<size_t>(rate * ms / 1000));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double phase = std::fmod(static_cast<double>(i) * hz / rate, 1.0);
    samples[i] = phase < 0.5 ? 16000 : -16000;  // every sample far from zero: the onset is exact
  }
  return fixture::WavBytes(rate, samples);
}

// The bank's file name of entry e under sound/ ("909b.wav").
inline std::string BankFileName(int e) {
  const std::string p = SampleBank[e].path;
  return p.substr(p.find_last_of('\\') + 1);
}

// A working folder with a sound/ holding every sample of the bank (each its
// own tone), entered for the object's life and left afterwards.
class SampleFolder {
 public:
  explicit SampleFolder(int toneMs = 10, int skipEntry = -1) {
    for (int e = 0; e < kSampleCount; ++e) {
      if (e == skipEntry) continue;
      fixture::WriteBytes(Dir() / "sound" / BankFileName(e), ToneWav(200.0 + 50.0 * e, toneMs));
    }
  }
  const std::filesystem::path& Dir() const { return folder_.path(); }

 private:
  fixture::ScratchFolder folder_;
};

// Frames where interleaved stereo sound rises above `threshold` out of at
// least `quiet` frames of silence.
inline std::vector<size_t> Onsets(const int16_t* lr, size_t frames, int threshold, size_t quiet) {
  std::vector<size_t> onsets;
  size_t silent = quiet;
  for (size_t i = 0; i < frames; ++i) {
    const int level = std::max(std::abs(lr[2 * i]), std::abs(lr[2 * i + 1]));
    if (level > threshold) {
      if (silent >= quiet) onsets.push_back(i);
      silent = 0;
    } else {
      ++silent;
    }
  }
  return onsets;
}

// The interleaved samples of a 16-bit stereo WAV as the headless driver
// writes it (a 44-byte header).
inline std::vector<int16_t> ReadDriverWav(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = fixture::ReadBytes(path);
  std::vector<int16_t> lr;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    lr.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return lr;
}

}  // namespace tones
