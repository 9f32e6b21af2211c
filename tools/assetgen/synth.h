// Small sound-synthesis toolkit: band-limited oscillators, a state-variable
// filter and envelopes, all on doubles at a given sample rate.
#pragma once

#include <cmath>
#include <vector>

#include "tools/assetgen/canvas.h"  // Random

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;

// Correction for the step of a saw or square at phase t (0..1), dt per sample.
inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Oscillator {
 public:
  explicit Oscillator(double phase = 0.0) : phase_(phase) {}
  // Advances by freq/rate and returns the wave at the old phase.
  double Sine(double freq, double rate) { return std::sin(2 * kPi * Step(freq, rate)); }
  double Saw(double freq, double rate) {
    double dt = freq / rate, t = Step(freq, rate);
    return 2.0 * t - 1.0 - PolyBlep(t, dt);
  }
  double Pulse(double freq, double rate, double duty) {
    double dt = freq / rate, t = Step(freq, rate);
    double v = t < duty ? 1.0 : -1.0;
    v += PolyBlep(t, dt);
    double t2 = t - duty;
    if (t2 < 0) t2 += 1.0;
    v -= PolyBlep(t2, dt);
    return v;
  }
  double Triangle(double freq, double rate) {
    double t = Step(freq, rate);
    return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
  }
  double Square(double freq, double rate) { return Pulse(freq, rate, 0.5); }
  double Phase() const { return phase_; }

 private:
  double Step(double freq, double rate) {
    double t = phase_;
    phase_ += freq / rate;
    phase_ -= std::floor(phase_);
    return t;
  }
  double phase_;
};

// Topology-preserving state-variable filter: stable for any cutoff below
// half the rate. q 0.5 is gentle; 5 or more rings.
class Svf {
 public:
  void Set(double cutoff, double q, double rate) {
    cutoff = std::fmin(cutoff, rate * 0.45);
    g_ = std::tan(kPi * cutoff / rate);
    k_ = 1.0 / q;
  }
  void Run(double x) {
    double hp = (x - (g_ + k_) * s1_ - s2_) / (1.0 + g_ * (g_ + k_));
    double bp = g_ * hp + s1_;
    double lp = g_ * bp + s2_;
    s1_ = g_ * hp + bp;
    s2_ = g_ * bp + lp;
    lp_ = lp;
    bp_ = bp;
    hp_ = hp;
  }
  double Low(double x) { return Run(x), lp_; }
  double Band(double x) { return Run(x), bp_; }
  double High(double x) { return Run(x), hp_; }

 private:
  double g_ = 0.1, k_ = 1.4;
  double s1_ = 0, s2_ = 0, lp_ = 0, bp_ = 0, hp_ = 0;
};

// exp(-t / tau): a decay that has fallen to 1/e after tau seconds.
inline double Decay(double t, double tau) { return std::exp(-t / tau); }
// Linear attack over a seconds, then 1.
inline double Attack(double t, double a) { return a <= 0 ? 1.0 : std::fmin(1.0, t / a); }
// Fades the last seconds of a buffer to zero, so nothing ends with a click.
void FadeTail(std::vector<double>& s, double seconds, int rate);
// Frequency of the equal-tempered note n, with 60 as middle C.
inline double NoteHz(double n) { return 261.6255653 * std::pow(2.0, (n - 60.0) / 12.0); }

}  // namespace assetgen
