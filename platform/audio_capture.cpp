// Sound capture: the mixed output kept in a buffer allocated here, never in
// the audio callback, or written to a WAV file as the headless mixer makes
// it. The buffer and the stream belong to the mixer's lock.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/audio_local.h"
#include "platform/headless.h"
#include "platform/internal.h"

namespace {

using kitimpl::kMixRate;

// Capture buffer, allocated outside the lock by CaptureAudio.
int16_t* gCapture = nullptr;
size_t gCaptureCapacity = 0;  // frames
size_t gCaptureFrames = 0;
bool gCapturing = false;

// The WAV file of StartWav. Its first failure is kept and nothing more is
// written after it, so that EndWav reports the reason.
struct WavStream {
  FILE* file = nullptr;
  std::string path;
  uint64_t frames = 0;
  int error = 0;
};
WavStream gWav;

int16_t ToPcm16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lrint(v * 32767.0f));
}

constexpr int kWavHeaderBytes = 44;
// The sizes of a stream whose length is not known yet, and stays unknown
// when the output cannot seek back to the header.
constexpr uint32_t kUnknownBytes = 0xffffffffu;

// The header of a stereo 16-bit PCM file of dataBytes sample bytes (the
// RIFF size saturating, as for a stream of unknown length).
void WavHeader(uint8_t (&header)[kWavHeaderBytes], uint32_t dataBytes) {
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](int at, uint32_t v) {
    header[at] = static_cast<uint8_t>(v);
    header[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(header, "RIFF", 4);
  put32(4, dataBytes > kUnknownBytes - 36 ? kUnknownBytes : 36 + dataBytes);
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
}

// errno of a failed write of the header at the file's current place, or 0.
int WriteWavHeader(FILE* f, uint32_t dataBytes) {
  uint8_t header[kWavHeaderBytes];
  WavHeader(header, dataBytes);
  errno = 0;
  return std::fwrite(header, 1, sizeof header, f) == sizeof header ? 0 : headless::LastWriteError();
}

}  // namespace

namespace kitimpl {

void CaptureFrames(const float* mixed, int64_t frames) {
  if (!gCapturing || gCapture == nullptr) return;
  const size_t room = gCaptureCapacity - gCaptureFrames;
  const size_t n = std::min(room, static_cast<size_t>(frames));
  int16_t* dst = gCapture + 2 * gCaptureFrames;
  for (size_t i = 0; i < 2 * n; ++i) dst[i] = ToPcm16(mixed[i]);
  gCaptureFrames += n;
}

void CaptureRestart() { gCaptureFrames = 0; }

void StreamFrames(const float* mixed, int64_t frames) {
  constexpr int64_t kPiece = 1024;
  static int16_t pcm[2 * kPiece];
  while (gWav.file != nullptr && gWav.error == 0 && frames > 0) {
    const int64_t n = std::min(frames, kPiece);
    if (gWav.frames + static_cast<uint64_t>(n) > headless::kWavMaxFrames) {
      gWav.error = EFBIG;
      return;
    }
    for (int64_t i = 0; i < 2 * n; ++i) pcm[i] = ToPcm16(mixed[i]);
    // Samples are little-endian in the file, as on the machines we build for.
    errno = 0;
    if (std::fwrite(pcm, 4, static_cast<size_t>(n), gWav.file) != static_cast<size_t>(n)) {
      gWav.error = headless::LastWriteError();
    }
    gWav.frames += static_cast<uint64_t>(n);
    mixed += 2 * n;
    frames -= n;
  }
}

}  // namespace kitimpl

namespace headless {

void CaptureAudio(bool on, double maxSeconds) {
  if (!on) {
    std::lock_guard<std::mutex> lock(kitimpl::MixerMutex());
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
    std::lock_guard<std::mutex> lock(kitimpl::MixerMutex());
    old = gCapture;
    gCapture = buffer;
    gCaptureCapacity = buffer ? frames : 0;
    gCaptureFrames = 0;
    gCapturing = buffer != nullptr;
  }
  std::free(old);
}

const int16_t* CapturedSamples(size_t* frames) {
  std::lock_guard<std::mutex> lock(kitimpl::MixerMutex());
  if (frames) *frames = gCaptureFrames;
  return gCapture;
}

OutputStatus StartWav(const std::string& path) {
  // Ended before the file is opened, as it may be the same file.
  EndWav();
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return {LastWriteError(), nullptr};
  return StartWav(f, path);
}

OutputStatus StartWav(FILE* f, const std::string& path) {
  EndWav();
  const int error = WriteWavHeader(f, kUnknownBytes);
  std::lock_guard<std::mutex> lock(kitimpl::MixerMutex());
  gWav = WavStream{f, path, 0, error};
  return {};
}

OutputStatus EndWav() {
  WavStream wav;
  {
    std::lock_guard<std::mutex> lock(kitimpl::MixerMutex());
    std::swap(wav, gWav);
  }
  if (wav.file == nullptr) return {};
  int error = wav.error;
  if (error == 0) {
    errno = 0;
    if (std::fseek(wav.file, 0, SEEK_SET) == 0) {
      error = WriteWavHeader(wav.file, static_cast<uint32_t>(wav.frames * 4));
    } else if (errno != ESPIPE) {
      error = LastWriteError();
    }
  }
  return kitimpl::FinishOutputFile(wav.file, wav.path.c_str(), error);
}

}  // namespace headless
