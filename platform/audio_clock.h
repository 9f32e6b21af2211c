// The audio device's clock, fitted to the times of its callbacks, so that
// the mixer can place a start on the sample heard at a given time.
#pragma once

#include <cstdint>

#include "platform/internal.h"

namespace kitimpl {

// Frames per device buffer requested from SDL (about 11.6 ms at 44.1 kHz).
constexpr int kDeviceBufferFrames = 512;

// A sound card plays at its own pace, a few ppm off 44.1 kHz, and asks for
// each buffer when it gets round to it: callbacks come late by anything up
// to a millisecond or two, sometimes in bursts, never early. SDL's dummy
// device, which paces itself by sleeping, runs some 4 % fast and wanders by
// as much as 1 % from one second to the next. To place a start on its
// tick's own sample the mixer needs the device's time, not the times of its
// callbacks, so it fits a straight line through the recent callbacks: the
// slope (the device's rate) by least squares, the offset from the earliest
// callbacks (the line lies on or above every point, as callbacks can only
// be late). One late callback then moves neither. The offset eases towards
// that envelope rather than jumping with it, but never lets the line fall
// behind the newest callback.

// The output sample heard at a steady-clock time, as last fitted.
struct DeviceLine {
  int64_t refNs = 0;       // steady time of the newest callback
  int64_t refSample = 0;   // the sample it showed to be heard then
  double offset = 0;       // the line at refNs is refSample + offset
  double rate = kMixRate;  // samples per second
  int64_t SampleAt(int64_t steadyNs) const;
};

// Fed by the device callback alone; fixed size, no allocation.
class DeviceClock {
 public:
  // Callbacks the line is fitted over: about 6 s of 512-frame buffers. The
  // slope of a shorter window follows the dummy device's wander, which
  // shows as uneven steps; a real card's rate does not change, so the
  // longer the better for it.
  static constexpr int kWindow = 512;
  // Fewer callbacks than this give too short a baseline for a slope: the
  // last rate (at first the nominal one) is kept meanwhile.
  static constexpr int kMinFit = 16;
  // A callback this much later than the one before it (a stall, an
  // underrun), or this far ahead of the line (a device that restarted),
  // starts the fit afresh, keeping the rate. A device that merely wanders
  // (the dummy's pace drifts by 1 %) can also fall behind the line by
  // degrees; that only starts afresh at kMaxAheadFrames, as the step it
  // makes in the output is as large.
  static constexpr int64_t kJumpFrames = 4 * kDeviceBufferFrames;
  static constexpr int64_t kMaxAheadFrames = 8 * kDeviceBufferFrames;
  // The fitted rate stays within this fraction of the nominal one.
  static constexpr double kMaxRateError = 0.15;
  // The line's offset moves towards the fitted one by at most this many
  // frames per callback (about 0.2 % of the rate: a step of 119 ms by a
  // quarter of a millisecond at most). The fitted offset steps when the
  // earliest callback leaves the window or the slope changes, and after a
  // stall too short to start afresh it drops by the stall, but only once
  // the callbacks from before it have left the window; either way the steps
  // stay even, and a start meanwhile only comes a little later than it
  // could.
  static constexpr double kEaseFrames = 1;

  // Forgets every callback; the next first frame asked for is sample 0.
  void Reset();
  // A callback at steady time ns asking for the next `frames` frames, whose
  // first is heard once the buffer ahead of it has played, i.e. `frames`
  // frames after ns. Returns the line fitted so far.
  const DeviceLine& Observe(int64_t ns, int frames);
  const DeviceLine& line() const { return line_; }
  // How often a jump started the fit afresh.
  uint64_t restarts() const { return restarts_; }

 private:
  void Fit(bool fresh);

  int64_t ns_[kWindow] = {};
  int64_t heard_[kWindow] = {};  // the sample heard at ns_
  int head_ = 0;                 // where the next callback goes
  int count_ = 0;
  int64_t nextFrame_ = 0;
  uint64_t restarts_ = 0;
  DeviceLine line_;
};

}  // namespace kitimpl
