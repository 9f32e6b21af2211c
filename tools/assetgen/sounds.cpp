// The game's sounds: four drum kits, four melody instruments at four filter
// levels, and the effect sounds. To add a sound, add a line to
// SoundCatalog with its path, rate, peak level and synthesis function.
//
// Pitch contract with the sequencer: a drum sample played at 22,050 Hz
// (note 48) sounds as made, so drums are written at 22,050 Hz; the bass
// track plays at note 36, half that rate, an octave below what is written.
// A melody sample played at 44,100 Hz (note 60) sounds its base note, so
// melody samples are written at 44,100 Hz at middle C (261.63 Hz): note n
// of the sequencer then sounds close to note n of the usual numbering.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

namespace {

constexpr int kDrumRate = 22050;
constexpr int kMelodyRate = 44100;
constexpr int kEffectRate = 44100;

// Peak levels, as shares of full scale. The game mixes the loop's five
// voices (and any effect) by plain addition, so each voice keeps its share
// of the headroom: a kick, a bass note, a snare, a hat and a melody note
// starting together stay just clear of full scale, and the loudest
// voices are the kick and the bass, as in a dance mix.
constexpr double kKickPeak = 0.5;
constexpr double kBassPeak = 0.42;
constexpr double kSnarePeak = 0.4;
constexpr double kHatPeak = 0.26;
constexpr double kMelodyPeak = 0.3;
constexpr double kEffectPeak = 0.6;

std::vector<double> Buffer(double seconds, int rate) {
  return std::vector<double>(static_cast<size_t>(seconds * rate), 0.0);
}

// Reduces to `bits` of resolution and holds every `hold` samples: the sound
// of a cheap sampler.
void Crush(std::vector<double>& s, int bits, int hold) {
  double steps = std::pow(2.0, bits - 1);
  double held = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i % hold == 0) held = std::round(s[i] * steps) / steps;
    s[i] = held;
  }
}

void Drive(std::vector<double>& s, double amount) {
  for (double& v : s) v = std::tanh(v * amount) / std::tanh(amount);
}

// ------------------------------------------------------------------ drums

struct KickVoice {
  double fStart, fEnd, sweep, decay, click, drive, seconds;
};

std::vector<double> Kick(const KickVoice& k, int rate, uint32_t seed) {
  std::vector<double> s = Buffer(k.seconds, rate);
  Oscillator osc;
  Random rng(seed);
  Svf clickFilter;
  clickFilter.Set(3000, 0.8, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double f = k.fEnd + (k.fStart - k.fEnd) * Decay(t, k.sweep);
    double body = osc.Sine(f, rate) * Decay(t, k.decay) * Attack(t, 0.001);
    double click = clickFilter.High(rng.Signed()) * Decay(t, 0.004) * k.click;
    s[i] = body + click;
  }
  Drive(s, k.drive);
  FadeTail(s, 0.02, rate);
  return s;
}

struct SnareVoice {
  double tone1, tone2, toneDecay, noiseDecay, noiseHigh, noiseLow, toneMix, seconds;
};

std::vector<double> Snare(const SnareVoice& v, int rate, uint32_t seed) {
  std::vector<double> s = Buffer(v.seconds, rate);
  Oscillator a, b;
  Random rng(seed);
  Svf hp, lp;
  hp.Set(v.noiseHigh, 0.7, rate);
  lp.Set(v.noiseLow, 0.7, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double bend = 1.0 + 0.3 * Decay(t, 0.01);
    double tone = (a.Sine(v.tone1 * bend, rate) + 0.6 * b.Sine(v.tone2 * bend, rate)) * Decay(t, v.toneDecay);
    double noise = lp.Low(hp.High(rng.Signed())) * Decay(t, v.noiseDecay);
    s[i] = (tone * v.toneMix + noise * (1.0 - v.toneMix)) * Attack(t, 0.0008);
  }
  FadeTail(s, 0.02, rate);
  return s;
}

std::vector<double> Clap(int rate, uint32_t seed) {
  std::vector<double> s = Buffer(0.35, rate);
  Random rng(seed);
  Svf band;
  band.Set(1300, 1.6, rate);
  const double bursts[] = {0.0, 0.011, 0.023};
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double env = 0;
    for (double b : bursts)
      if (t >= b) env = std::fmax(env, Decay(t - b, 0.006));
    if (t >= 0.034) env = std::fmax(env, 0.8 * Decay(t - 0.034, 0.09));
    s[i] = band.Band(rng.Signed()) * env;
  }
  FadeTail(s, 0.03, rate);
  return s;
}

// Open and closed use one sample: a bright first hit that falls fast, then a
// quieter shimmer. A closed hat is cut off by the next hit before the tail
// speaks; an open one lets it ring.
struct HatVoice {
  double metal, noise, highPass, fastDecay, tailDecay, tailLevel, seconds;
};

std::vector<double> HiHat(const HatVoice& v, int rate, uint32_t seed) {
  std::vector<double> s = Buffer(v.seconds, rate);
  const double ratios[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Oscillator osc[6];
  Random rng(seed);
  Svf hp1, hp2, band;
  hp1.Set(v.highPass, 0.7, rate);
  hp2.Set(v.highPass, 0.7, rate);
  band.Set(8500, 0.9, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double metal = 0;
    for (int k = 0; k < 6; ++k) metal += osc[k].Square(ratios[k] * 1.7, rate);
    double src = v.metal * band.Band(metal / 6.0) + v.noise * rng.Signed();
    double env = Decay(t, v.fastDecay) + v.tailLevel * Decay(t, v.tailDecay);
    s[i] = hp2.High(hp1.High(src)) * env * Attack(t, 0.0005);
  }
  FadeTail(s, 0.03, rate);
  return s;
}

enum class BassKind { kSub, kAcid, kBoom, kLoFi };

// Written at A2 (110 Hz): the sequencer plays it at half rate, as A1.
std::vector<double> Bass(BassKind kind, int rate) {
  const double f = 110.0;
  double seconds = kind == BassKind::kBoom ? 0.55 : 0.32;
  std::vector<double> s = Buffer(seconds, rate);
  Oscillator a, b;
  Svf lp;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0;
    switch (kind) {
      case BassKind::kSub: {
        double bend = f * (1.0 + 0.5 * Decay(t, 0.008));
        v = (a.Sine(bend, rate) + 0.25 * b.Sine(2 * bend, rate)) * Decay(t, 0.16);
        break;
      }
      case BassKind::kAcid:
        lp.Set(180 + 2600 * Decay(t, 0.05), 4.0, rate);
        v = lp.Low(a.Saw(f, rate)) * Decay(t, 0.14);
        break;
      case BassKind::kBoom:
        v = a.Sine(f * (1.0 + 0.15 * Decay(t, 0.03)), rate) * Decay(t, 0.3);
        break;
      case BassKind::kLoFi:
        lp.Set(900, 0.9, rate);
        v = lp.Low(a.Square(f, rate) + 0.5 * b.Saw(f * 1.003, rate)) * Decay(t, 0.15);
        break;
    }
    s[i] = v * Attack(t, 0.002);
  }
  if (kind == BassKind::kBoom) Drive(s, 1.8);
  if (kind == BassKind::kLoFi) Crush(s, 6, 2);
  FadeTail(s, 0.03, rate);
  return s;
}

// ----------------------------------------------------------------- melody

// Four filter levels from dull to bright: cutoff and resonance rise, and the
// brighter levels open the filter further at the start of each note.
constexpr double kCutoff[4] = {500, 1300, 3200, 8000};
constexpr double kResonance[4] = {0.7, 1.0, 1.6, 2.4};

std::vector<double> Melody(int instrument, int level, int rate) {
  const double f = NoteHz(60);
  std::vector<double> s = Buffer(0.5, rate);
  Oscillator o[4] = {Oscillator(0.0), Oscillator(0.31), Oscillator(0.67), Oscillator(0.13)};
  Oscillator mod;
  Svf lp;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double amp = Attack(t, 0.003) * (0.7 + 0.3 * Decay(t, 0.08));
    double v = 0;
    switch (instrument) {
      case 0:  // a thick saw lead
        v = o[0].Saw(f, rate) + 0.6 * o[1].Saw(f * 1.0046, rate) + 0.6 * o[2].Saw(f * 0.9954, rate);
        break;
      case 1:  // a hollow pulse with a thinner one an octave up
        v = o[0].Pulse(f, rate, 0.25) + 0.3 * o[1].Pulse(f * 2, rate, 0.125);
        break;
      case 2: {  // an FM tine: the index grows with the level and fades
        double index = (0.4 + 1.3 * level) * (0.35 + 0.65 * Decay(t, 0.12));
        v = std::sin(2 * kPi * o[0].Phase() + index * mod.Sine(2 * f, rate));
        o[0].Sine(f, rate);
        amp *= 0.55 + 0.45 * Decay(t, 0.3);
        break;
      }
      default:  // a chord of the root, its octave and the twelfth above
        v = o[0].Saw(f, rate) + 0.7 * o[1].Saw(2 * f, rate) + 0.5 * o[2].Saw(3 * f, rate) +
            0.35 * o[3].Square(f, rate);
        break;
    }
    double sweep = 1.0 + (level * 0.6) * Decay(t, 0.06);
    lp.Set(kCutoff[level] * sweep, kResonance[level], rate);
    s[i] = lp.Low(v) * amp;
  }
  FadeTail(s, 0.06, rate);
  return s;
}

// ---------------------------------------------------------------- effects

// A rising arpeggio of bell tones: a menu choice, or a bomb going off.
std::vector<double> ConfirmChime(int rate) {
  std::vector<double> s = Buffer(0.9, rate);
  const double notes[4] = {84, 88, 91, 96};  // C6 E6 G6 C7
  Random rng(0xbe17u);
  Svf air;
  air.Set(6000, 0.7, rate);
  for (int n = 0; n < 4; ++n) {
    Oscillator a, b;
    size_t start = static_cast<size_t>(n * 0.055 * rate);
    for (size_t i = start; i < s.size(); ++i) {
      double t = static_cast<double>(i - start) / rate;
      double f = NoteHz(notes[n]);
      s[i] += (a.Sine(f, rate) + 0.3 * b.Sine(f * 2.76, rate) * Decay(t, 0.05)) * Decay(t, 0.25) *
              Attack(t, 0.002) * (0.8 + 0.1 * n);
    }
  }
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    s[i] += 0.25 * air.High(rng.Signed()) * Attack(t, 0.05) * Decay(t, 0.12);
  }
  FadeTail(s, 0.1, rate);
  return s;
}

// The boss goes down: a deep blast, a falling siren and a crackle.
std::vector<double> BossDown(int rate) {
  std::vector<double> s = Buffer(1.6, rate);
  Random rng(0xb055u);
  Svf lp, crack;
  crack.Set(2500, 0.8, rate);
  Oscillator siren, sub;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    lp.Set(150 + 3500 * Decay(t, 0.25), 0.9, rate);
    double blast = lp.Low(rng.Signed()) * Decay(t, 0.5) * 1.6;
    double boom = sub.Sine(40 + 80 * Decay(t, 0.1), rate) * Decay(t, 0.4);
    double fall = siren.Square(900 * std::pow(0.08, t / 1.6) + 50, rate) * 0.22 * Decay(t, 0.7) * Attack(t, 0.02);
    double pop = (rng.Unit() < 0.002 * Decay(t, 0.5)) ? rng.Signed() * 4.0 : 0.0;
    s[i] = blast + boom + fall + crack.Band(pop);
  }
  Drive(s, 1.5);
  FadeTail(s, 0.2, rate);
  return s;
}

// The ship is hit: a harsh falling buzz over a crunch of noise.
std::vector<double> ShipHit(int rate) {
  std::vector<double> s = Buffer(0.55, rate);
  Random rng(0x0c4u);
  Oscillator buzz;
  Svf lp;
  lp.Set(4000, 0.8, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double f = 70 + 1100 * Decay(t, 0.08);
    double tone = buzz.Square(f, rate) * Decay(t, 0.18);
    double noise = lp.Low(rng.Signed()) * Decay(t, 0.09);
    s[i] = (0.7 * tone + 0.8 * noise) * Attack(t, 0.001);
  }
  Drive(s, 2.5);
  Crush(s, 7, 3);
  FadeTail(s, 0.05, rate);
  return s;
}

}  // namespace

std::vector<SoundJob> SoundCatalog() {
  std::vector<SoundJob> jobs;
  auto add = [&](std::string name, int rate, double peak, std::function<std::vector<double>(int)> synth) {
    jobs.push_back({"sound/" + name + ".wav", rate, peak, std::move(synth)});
  };

  // Kit 0, a clean analogue-style machine.
  add("909b", kDrumRate, kKickPeak, [](int r) { return Kick({210, 52, 0.03, 0.2, 0.5, 1.6, 0.45}, r, 1); });
  add("909s", kDrumRate, kSnarePeak, [](int r) { return Snare({190, 330, 0.05, 0.13, 1500, 9000, 0.45, 0.3}, r, 2); });
  add("909h", kDrumRate, kHatPeak, [](int r) { return HiHat({0.5, 0.7, 6000, 0.025, 0.16, 0.25, 0.4}, r, 3); });
  add("bb1", kDrumRate, kBassPeak, [](int r) { return Bass(BassKind::kSub, r); });
  // Kit 1: a tight, clicky kick (also the menu cursor), a clap, a thin hat.
  add("1b", kDrumRate, kKickPeak, [](int r) { return Kick({360, 90, 0.012, 0.07, 0.8, 2.5, 0.2}, r, 4); });
  add("1s", kDrumRate, kSnarePeak, [](int r) { return Clap(r, 5); });
  add("1h", kDrumRate, kHatPeak, [](int r) { return HiHat({0.0, 1.0, 7500, 0.018, 0.1, 0.2, 0.3}, r, 6); });
  add("bb2", kDrumRate, kBassPeak, [](int r) { return Bass(BassKind::kAcid, r); });
  // Kit 2: a long boom, a snappy tonal snare, metallic hats.
  add("808b", kDrumRate, kKickPeak, [](int r) { return Kick({125, 47, 0.05, 0.45, 0.15, 1.1, 0.9}, r, 7); });
  add("808s", kDrumRate, kSnarePeak, [](int r) { return Snare({238, 476, 0.08, 0.07, 2500, 10000, 0.6, 0.3}, r, 8); });
  add("808h", kDrumRate, kHatPeak, [](int r) { return HiHat({1.0, 0.15, 5500, 0.03, 0.2, 0.3, 0.45}, r, 9); });
  add("bb3", kDrumRate, kBassPeak, [](int r) { return Bass(BassKind::kBoom, r); });
  // Kit 3: the same ideas through a cheap, crunchy sampler.
  add("404b", kDrumRate, kKickPeak, [](int r) {
    std::vector<double> s = Kick({170, 55, 0.02, 0.17, 0.4, 3.0, 0.4}, r, 10);
    Crush(s, 6, 2);
    return s;
  });
  add("404s", kDrumRate, kSnarePeak, [](int r) {
    std::vector<double> s = Snare({210, 350, 0.04, 0.1, 1200, 7000, 0.4, 0.25}, r, 11);
    Drive(s, 2.5);
    Crush(s, 6, 2);
    return s;
  });
  add("404h", kDrumRate, kHatPeak, [](int r) {
    std::vector<double> s = HiHat({0.3, 0.8, 5000, 0.022, 0.12, 0.3, 0.35}, r, 12);
    Crush(s, 5, 2);
    return s;
  });
  add("bb4", kDrumRate, kBassPeak, [](int r) { return Bass(BassKind::kLoFi, r); });

  const char* instruments[4] = {"s", "d", "t", "cd"};
  for (int i = 0; i < 4; ++i)
    for (int level = 0; level < 4; ++level)
      add(instruments[i] + std::to_string(level + 1), kMelodyRate, kMelodyPeak,
          [i, level](int r) { return Melody(i, level, r); });

  add("beauty", kEffectRate, kEffectPeak, [](int r) { return ConfirmChime(r); });
  add("wonder", kEffectRate, kEffectPeak, [](int r) { return BossDown(r); });
  add("ouch", kEffectRate, kEffectPeak, [](int r) { return ShipHit(r); });
  return jobs;
}

}  // namespace assetgen
