// Sound capture: the mixed output kept in a buffer allocated here, never in
// the audio callback, and saved as a WAV file. The buffer belongs to the
// mixer's lock.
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

int16_t ToPcm16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lrint(v * 32767.0f));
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
  int error = 0;
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) error = LastWriteError();
  // Samples are little-endian in the file, as on the machines we build for.
  if (error == 0 && dataBytes > 0 && std::fwrite(data, 1, dataBytes, f) != dataBytes) {
    error = LastWriteError();
  }
  return kitimpl::FinishOutputFile(f, path.c_str(), error);
}

}  // namespace headless
