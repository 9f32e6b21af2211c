// How well the music keeps time: the real timer thread's tick jitter, the
// spread of scheduled starts in the real-time mixer's output, and what
// mixing costs.
//
// Tick counts default to the full runs; set TAMBREL_TIMER_BENCH_TICKS (timer,
// default 2000 ticks of 17 ms, 34 s) or TAMBREL_ONSET_BENCH_TICKS (mixer,
// default 300 ticks, 5 s) for shorter or longer runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int TicksFromEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : 0;
  return n > 1 ? n : fallback;
}

struct Stats {
  double mean = 0, stddev = 0, p99 = 0, maxAbs = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  for (double x : v) {
    s.stddev += (x - s.mean) * (x - s.mean);
    s.maxAbs = std::max(s.maxAbs, std::abs(x));
  }
  s.stddev = std::sqrt(s.stddev / static_cast<double>(v.size()));
  std::vector<double> a;
  for (double x : v) a.push_back(std::abs(x));
  std::sort(a.begin(), a.end());
  s.p99 = a[std::min(a.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(a.size())))];
  return s;
}

// Sets the dummy SDL drivers for the length of a run, restoring the old values.
class DummyDrivers {
 public:
  DummyDrivers() { Set("SDL_AUDIODRIVER", audio_); Set("SDL_VIDEODRIVER", video_); }
  ~DummyDrivers() { Restore("SDL_AUDIODRIVER", audio_); Restore("SDL_VIDEODRIVER", video_); }

 private:
  struct Saved {
    bool had = false;
    std::string value;
  };
  static void Set(const char* name, Saved& saved) {
    const char* v = std::getenv(name);
    saved.had = v != nullptr;
    if (v) saved.value = v;
    setenv(name, "dummy", 1);
  }
  static void Restore(const char* name, const Saved& saved) {
    if (saved.had) setenv(name, saved.value.c_str(), 1); else unsetenv(name);
  }
  Saved audio_, video_;
};

// ------------------------------------------------------------ timer jitter

struct TickRecord {
  std::vector<int64_t> wokeNs;       // steady clock at the tick
  std::vector<int64_t> scheduledNs;  // the tick's own time, kit clock
  std::atomic<int> count{0};
};

void RecordTick(unsigned, uintptr_t user) {
  auto* r = reinterpret_cast<TickRecord*>(user);
  const int64_t now = SteadyNs();
  const int i = r->count.load(std::memory_order_relaxed);
  if (i < static_cast<int>(r->wokeNs.size())) {
    r->wokeNs[i] = now;
    r->scheduledNs[i] = kitimpl::CurrentTickTimeNs();
  }
  r->count.store(i + 1, std::memory_order_release);
}

// The real timer thread at the game's 17 ms: how far each tick lands from
// its scheduled time, and the mean period.
void BM_MusicTimerJitter(benchmark::State& state) {
  const int ticks = TicksFromEnv("TAMBREL_TIMER_BENCH_TICKS", static_cast<int>(state.range(0)));
  headless::Disable();
  for (auto _ : state) {
    TickRecord r;
    r.wokeNs.assign(ticks, 0);
    r.scheduledNs.assign(ticks, 0);
    const int64_t kitBase = kitimpl::NowNs();
    const int64_t steadyBase = SteadyNs();
    const unsigned id = timeSetEvent(17, 17, RecordTick, reinterpret_cast<uintptr_t>(&r), kTimePeriodic);
    if (id == 0) {
      state.SkipWithError("timeSetEvent failed");
      return;
    }
    while (r.count.load(std::memory_order_acquire) < ticks) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timeKillEvent(id);
    std::vector<double> deviationUs;
    int64_t skipped = 0;
    for (int i = 0; i < ticks; ++i) {
      const int64_t scheduled = steadyBase + (r.scheduledNs[i] - kitBase);
      deviationUs.push_back(static_cast<double>(r.wokeNs[i] - scheduled) / 1000.0);
      if (i > 0) skipped += (r.scheduledNs[i] - r.scheduledNs[i - 1]) / 17000000 - 1;
    }
    const Stats s = Summarise(deviationUs);
    state.counters["ticks"] = ticks;
    state.counters["mean_period_ms"] =
        static_cast<double>(r.wokeNs[ticks - 1] - r.wokeNs[0]) / (ticks - 1) / 1e6;
    state.counters["late_mean_us"] = s.mean;
    state.counters["late_stddev_us"] = s.stddev;
    state.counters["late_p99_us"] = s.p99;
    state.counters["late_max_us"] = s.maxAbs;
    state.counters["skipped_ticks"] = static_cast<double>(skipped);
  }
}
BENCHMARK(BM_MusicTimerJitter)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ------------------------------------------------ scheduled starts, real mixer

struct OnsetRun {
  int sound = -1;
};

void PlayOnTick(unsigned, uintptr_t user) {
  PlaySoundHandle(reinterpret_cast<OnsetRun*>(user)->sound, 1, 1);
}

// The same starts made by a plain thread on the same 17 ms deadlines: they
// are not ticks, so they land on the next buffer the mixer fills. The
// baseline that scheduling improves on.
void PlayOnPlainThread(const OnsetRun& run, int ticks) {
  const auto start = Clock::now();
  for (int n = 1; n <= ticks; ++n) {
    std::this_thread::sleep_until(start + n * std::chrono::milliseconds(17));
    PlaySoundHandle(run.sound, 1, 1);
  }
}

// A click started on every 17 ms tick by the real timer thread, mixed by the
// real-time mixer on SDL's dummy device and captured. The gaps between
// onsets should all be equal; how far they stray is the unevenness a
// listener would hear. The dummy device paces itself by sleeping, so on a
// busy machine its own pace wobbles and the figures are an upper bound.
// from_timer:0 is the baseline without scheduling: each start lands on the
// next buffer, which scatters onsets over a whole buffer (512 samples).
void BM_ScheduledStartsRealMixer(benchmark::State& state) {
  const int ticks = TicksFromEnv("TAMBREL_ONSET_BENCH_TICKS", static_cast<int>(state.range(0)));
  const bool fromTimer = state.range(1) != 0;
  DummyDrivers drivers;
  headless::Disable();
  for (auto _ : state) {
    if (KitInit() != 0) {
      state.SkipWithError("KitInit failed with the dummy drivers");
      return;
    }
    const std::string path = "/tmp/tambrel_onset_bench.wav";
    {
      // 40 frames of half scale at 44.1 kHz, 16-bit mono.
      std::vector<uint8_t> b;
      auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
      };
      b.insert(b.end(), {'R', 'I', 'F', 'F'});
      put(36 + 80, 4);
      b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
      put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
      b.insert(b.end(), {'d', 'a', 't', 'a'});
      put(80, 4);
      for (int i = 0; i < 40; ++i) put(16384, 2);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
      }
    }
    OnsetRun run;
    run.sound = LoadSoundFile(path.c_str());
    std::remove(path.c_str());
    headless::CaptureAudio(true, ticks * 0.017 + 5.0);
    if (fromTimer) {
      const unsigned id = timeSetEvent(17, 17, PlayOnTick, reinterpret_cast<uintptr_t>(&run), kTimePeriodic);
      std::this_thread::sleep_for(std::chrono::milliseconds(17 * ticks + 17 / 2));
      timeKillEvent(id);
    } else {
      std::thread plain(PlayOnPlainThread, std::cref(run), ticks);
      plain.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t late = kitimpl::AudioLateScheduleCount();
    const kitimpl::AudioClockState clock = kitimpl::AudioDeviceClock();
    size_t frames = 0;
    const int16_t* s = headless::CapturedSamples(&frames);
    std::vector<double> onsets;
    for (size_t i = 1; i < frames; ++i) {
      if (s[2 * i] != 0 && s[2 * (i - 1)] == 0) onsets.push_back(static_cast<double>(i));
    }
    KitEnd();
    if (run.sound < 0 || onsets.size() < 3) {
      state.SkipWithError("no onsets captured");
      return;
    }
    // The first few ticks fall before the mixer has learnt the device's
    // timing; measure from the tenth on. Each gap between two onsets should
    // be the same number of samples (the median: the dummy device's pace
    // may differ a little from the steady clock).
    const size_t first = std::min<size_t>(10, onsets.size() / 2);
    std::vector<double> gaps;
    for (size_t k = first + 1; k < onsets.size(); ++k) gaps.push_back(onsets[k] - onsets[k - 1]);
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> residual;
    for (double g : gaps) residual.push_back(g - median);
    const Stats r = Summarise(residual);
    state.counters["onsets"] = static_cast<double>(onsets.size());
    state.counters["gap_median_samples"] = median;
    state.counters["gap_dev_stddev_samples"] = r.stddev;
    state.counters["gap_dev_p99_samples"] = r.p99;
    state.counters["gap_dev_max_samples"] = r.maxAbs;
    state.counters["late_schedules"] = static_cast<double>(late);
    state.counters["clock_restarts"] = static_cast<double>(clock.restarts);
  }
}
BENCHMARK(BM_ScheduledStartsRealMixer)
    ->ArgNames({"ticks", "from_timer"})
    ->Args({300, 1})
    ->Args({300, 0})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ------------------------------------------------------------ mixing cost

// One second of the game's worst case, offline: every sample of the bank
// and the effects sounding at once, at shifted rates.
void BM_MixOneSecond(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  headless::Enable();
  KitInit();
  const std::string path = "/tmp/tambrel_mix_bench.wav";
  {
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t frames = 44100 * 2;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + frames * 4, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(176400, 4), put(4, 2), put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(frames * 4, 4);
    for (uint32_t i = 0; i < frames * 2; ++i) put(static_cast<uint32_t>(static_cast<int16_t>((i * 37) % 2000 - 1000)), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  }
  std::vector<int> handles;
  for (int v = 0; v < voices; ++v) {
    const int h = LoadSoundFile(path.c_str());
    SetSoundFrequency(11025 + v * 2500, h);
    SetSoundPan((v % 5 - 2) * 1000, h);
    handles.push_back(h);
  }
  std::remove(path.c_str());
  for (auto _ : state) {
    for (int h : handles) PlaySoundHandle(h, 1, 1);
    for (int frame = 0; frame < 60; ++frame) {
      PumpWindowMessages();
      PresentFrame();
    }
  }
  state.counters["voices"] = voices;
  KitEnd();
  headless::Disable();
}
BENCHMARK(BM_MixOneSecond)->Arg(5)->Arg(36)->Unit(benchmark::kMillisecond);

}  // namespace
