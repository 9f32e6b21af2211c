// Constants of the sound mixer that the tests and benchmarks need to see.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio_clock.h"
#include "platform/internal.h"

namespace kitimpl {

// Starts, stops, rate and volume changes made on the music timer's thread
// land this many output frames after the tick's scheduled time. A call made
// right after a device callback can first reach the buffer of the callback
// after next, which is heard about two buffers later, so two buffers are
// the least that keeps every tick on its own sample; a further quarter
// buffer absorbs a timer thread that wakes a few milliseconds late. About
// 29 ms, the same in headless mode so that both runs sound alike.
constexpr int64_t kScheduleLatencyFrames = 2 * kDeviceBufferFrames + kDeviceBufferFrames / 4;

// Fixed table of sound handles.
constexpr int kMaxSoundSlots = 512;

// Larger sound files, and larger decoded sounds (as 32-bit float samples),
// are refused.
constexpr size_t kMaxSoundFileBytes = size_t{64} << 20;
constexpr size_t kMaxDecodedBytes = size_t{64} << 20;

// LoadSoundFile for a file already in memory; name stands for its path in
// the message that tells why it was refused.
int LoadSoundBytes(const uint8_t* data, size_t size, const char* name);

// Scheduled operations whose sample had already been mixed when they were
// issued, so that they fell on the earliest sample still to come. Counted
// since AudioInit; the benchmarks read it.
uint64_t AudioLateScheduleCount();

// The real-time mixer's clock as it stands, for the benchmarks.
struct AudioClockState {
  bool ready = false;
  double rate = 0;  // samples per second of the device, as fitted
  uint64_t restarts = 0;
};
AudioClockState AudioDeviceClock();

}  // namespace kitimpl
