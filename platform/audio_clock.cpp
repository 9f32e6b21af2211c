#include "platform/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace kitimpl {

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
