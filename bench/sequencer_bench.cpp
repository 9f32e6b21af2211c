// The loop's timing on the real music timer thread and the real-time mixer
// (SDL's dummy audio driver): how evenly the ticks come, how evenly the steps
// fall in the mixed sound, and how long a tick takes to reach the output.
//
//   tambrel_bench --benchmark_filter=Sequencer
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "music/sc_music.h"
#include "platform/audio_mixer.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kTicks = 2000;
constexpr double kTickMs = 17.0;
constexpr double kStepMs = 7 * kTickMs;

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// 8 ms of a full-scale square wave at 22,050 Hz: a sharp onset.
std::string ClickWav() {
  const int rate = 22050, frames = rate * 8 / 1000;
  std::string data;
  for (int i = 0; i < frames; ++i) PutLe(data, static_cast<uint16_t>(i / 20 % 2 ? -16000 : 16000), 2);
  std::string wav = "RIFF";
  PutLe(wav, 36 + static_cast<uint32_t>(data.size()), 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);
  PutLe(wav, 1, 2);
  PutLe(wav, rate, 4);
  PutLe(wav, rate * 2, 4);
  PutLe(wav, 2, 2);
  PutLe(wav, 16, 2);
  wav += "data";
  PutLe(wav, static_cast<uint32_t>(data.size()), 4);
  return wav + data;
}

// A working folder whose sound/ holds the click under every bank name.
fs::path MakeSampleFolder() {
  char name[] = "/tmp/tambrel-seqbench-XXXXXX";
  fs::path dir = mkdtemp(name);
  fs::create_directories(dir / "sound");
  const std::string wav = ClickWav();
  for (const SampleBankEntry& e : SampleBank) {
    std::string p = e.path;
    std::FILE* f = std::fopen((dir / "sound" / p.substr(p.find_last_of('\\') + 1)).c_str(), "wb");
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
  }
  return dir;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1);
  return v[i];
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

// What the timer thread records: the steady clock at each tick, and for the
// ticks that play a step, the time the step's samples were started.
struct TickLog {
  ScMusic* music = nullptr;
  std::vector<SteadyClock::time_point> ticks;
  std::vector<SteadyClock::time_point> steps;
  std::atomic<int> count{0};
};
TickLog* gLog = nullptr;

void BenchTick(unsigned, uintptr_t) {
  TickLog& log = *gLog;
  const int n = log.count.load(std::memory_order_relaxed);
  if (n < static_cast<int>(log.ticks.size())) log.ticks[n] = SteadyClock::now();
  const int16_t before = log.music->step;  // this thread alone moves it
  log.music->Tick();
  if (log.music->step != before && log.steps.size() < log.steps.capacity()) {
    log.steps.push_back(SteadyClock::now());
  }
  log.count.store(n + 1, std::memory_order_release);
}

// The mixer's progress seen from outside: how many frames had been captured
// at which moment, so that an onset's frame can be given a time.
struct CapturePoint {
  SteadyClock::time_point at;
  size_t frames;
};

void SequencerLoopTiming(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  headless::Disable();
  const fs::path folder = MakeSampleFolder();
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  if (KitInit() != 0) {
    fs::current_path(old);
    state.SkipWithError("the kit did not start");
    return;
  }

  for (auto _ : state) {
    ScMusic music;
    // The bank's samples, then our own 17 ms timer in place of the music
    // timer so that each tick can be timed; it calls the same Tick.
    for (int e = 0; e < kSampleCount; ++e) music.sounds[e].Load(SampleBank[e].path);
    for (int i = 0; i < kStepCount; ++i) music.tracks[4][i].note = 60;  // short melody
    TickLog log;
    log.music = &music;
    log.ticks.resize(kTicks + 8);
    log.steps.reserve(kTicks / 7 + 8);
    gLog = &log;
    headless::CaptureAudio(true, (kTicks + 200) * kTickMs / 1000.0);

    std::vector<CapturePoint> progress;
    progress.reserve(200000);
    music.Play();
    const unsigned id = timeSetEvent(17, 17, BenchTick, 0, kTimePeriodic);
    while (log.count.load(std::memory_order_acquire) < kTicks) {
      size_t frames = 0;
      headless::CapturedSamples(&frames);
      if (progress.empty() || progress.back().frames != frames) {
        if (progress.size() < progress.capacity()) progress.push_back({SteadyClock::now(), frames});
      }
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    timeKillEvent(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last step reaches the output
    headless::CaptureAudio(false);

    // Tick period against 17 ms.
    std::vector<double> periodDev;
    double periodSum = 0;
    for (int i = 1; i < kTicks; ++i) {
      const double ms = std::chrono::duration<double, std::milli>(log.ticks[i] - log.ticks[i - 1]).count();
      periodSum += ms;
      periodDev.push_back(std::abs(ms - kTickMs));
    }
    // Lateness of each tick against its absolute deadline (first tick + n
    // periods), which is what the sample-accurate start hides.
    std::vector<double> lateness;
    for (int i = 1; i < kTicks; ++i) {
      const double ms = std::chrono::duration<double, std::milli>(log.ticks[i] - log.ticks[0]).count();
      lateness.push_back(ms - i * kTickMs);
    }
    const double lateBase = *std::min_element(lateness.begin(), lateness.end());
    for (double& l : lateness) l -= lateBase;

    // Step onsets in the mixed output: a rise out of 40 ms of silence.
    size_t frames = 0;
    const int16_t* lr = headless::CapturedSamples(&frames);
    std::vector<size_t> onsets;
    size_t silent = 1u << 30;
    const size_t quiet = static_cast<size_t>(0.040 * kitimpl::kMixRate);
    for (size_t i = 0; i < frames; ++i) {
      const int level = std::max(std::abs(lr[2 * i]), std::abs(lr[2 * i + 1]));
      if (level > 500) {
        if (silent >= quiet) onsets.push_back(i);
        silent = 0;
      } else {
        ++silent;
      }
    }
    // The device's own rate, from how fast the capture grew against the
    // steady clock. A real card runs within a few ppm of 44.1 kHz; SDL's
    // dummy driver sleeps whole milliseconds per buffer and runs some 4 %
    // fast, so the gaps are also given in the device's time.
    double deviceRate = kitimpl::kMixRate;
    if (progress.size() > 2) {
      const CapturePoint& a = progress[1];
      const CapturePoint& b = progress.back();
      const double secs = std::chrono::duration<double>(b.at - a.at).count();
      if (secs > 1.0) deviceRate = (b.frames - a.frames) / secs;
    }
    std::vector<double> gapDev, gapDevDevice;
    double gapSum = 0;
    for (size_t i = 1; i < onsets.size(); ++i) {
      const double frames = static_cast<double>(onsets[i] - onsets[i - 1]);
      gapSum += frames * 1000.0 / kitimpl::kMixRate;
      gapDev.push_back(std::abs(frames * 1000.0 / kitimpl::kMixRate - kStepMs));
      gapDevDevice.push_back(std::abs(frames * 1000.0 / deviceRate - kStepMs));
    }

    // The dummy device's pace is not steady either: it drifts by as much as
    // 1 % from one second to the next (its sleeps overrun by varying
    // amounts), so against the whole run's rate a perfectly even output
    // still shows uneven gaps. Its own time around each gap is the rate it
    // kept over the 4 s about it.
    std::vector<double> gapDevLocal;
    {
      size_t p = 0;
      for (size_t i = 1; i < onsets.size() && progress.size() > 2; ++i) {
        while (p < progress.size() && progress[p].frames <= onsets[i]) ++p;
        if (p == progress.size()) break;
        const auto span = std::chrono::seconds(2);
        size_t a = p, b = p;
        while (a > 1 && progress[p].at - progress[a].at < span) --a;
        while (b + 1 < progress.size() && progress[b].at - progress[p].at < span) ++b;
        const double secs = std::chrono::duration<double>(progress[b].at - progress[a].at).count();
        if (secs < 1.0) continue;
        const double rate = (progress[b].frames - progress[a].frames) / secs;
        gapDevLocal.push_back(std::abs((onsets[i] - onsets[i - 1]) * 1000.0 / rate - kStepMs));
      }
    }

    // From a step's tick to the moment the mixer had rendered its onset
    // (the first capture poll that saw the onset's frame).
    std::vector<double> tickToSound;
    const size_t pairs = std::min(onsets.size(), log.steps.size());
    size_t p = 0;
    for (size_t k = 0; k < pairs; ++k) {
      while (p < progress.size() && progress[p].frames <= onsets[k]) ++p;
      if (p == progress.size()) break;
      tickToSound.push_back(std::chrono::duration<double, std::milli>(progress[p].at - log.steps[k]).count());
    }

    state.counters["tick_mean_ms"] = periodSum / (kTicks - 1);
    state.counters["tick_dev_mean_ms"] = Mean(periodDev);
    state.counters["tick_dev_p99_ms"] = Percentile(periodDev, 0.99);
    state.counters["tick_late_p99_ms"] = Percentile(lateness, 0.99);
    state.counters["steps_heard"] = static_cast<double>(onsets.size());
    state.counters["steps_played"] = static_cast<double>(log.steps.size());
    state.counters["device_rate_hz"] = deviceRate;
    state.counters["onset_gap_mean_ms"] = gapDev.empty() ? 0 : gapSum / gapDev.size();
    state.counters["onset_gap_dev_p99_ms"] = Percentile(gapDev, 0.99);
    state.counters["onset_gap_dev_device_mean_ms"] = Mean(gapDevDevice);
    state.counters["onset_gap_dev_device_p99_ms"] = Percentile(gapDevDevice, 0.99);
    state.counters["onset_gap_dev_device_max_ms"] =
        gapDevDevice.empty() ? 0 : *std::max_element(gapDevDevice.begin(), gapDevDevice.end());
    state.counters["onset_gap_dev_local_p99_ms"] = Percentile(gapDevLocal, 0.99);
    state.counters["onset_gap_dev_local_max_ms"] =
        gapDevLocal.empty() ? 0 : *std::max_element(gapDevLocal.begin(), gapDevLocal.end());
    state.counters["schedule_latency_ms"] = kitimpl::kScheduleLatencyFrames * 1000.0 / kitimpl::kMixRate;
    state.counters["tick_to_render_mean_ms"] = Mean(tickToSound);
    state.counters["tick_to_render_p99_ms"] = Percentile(tickToSound, 0.99);
    state.counters["late_schedules"] = static_cast<double>(kitimpl::AudioLateScheduleCount());
    const kitimpl::AudioClockState clock = kitimpl::AudioDeviceClock();
    state.counters["clock_rate_hz"] = clock.rate;
    state.counters["clock_restarts"] = static_cast<double>(clock.restarts);
    gLog = nullptr;
  }

  KitEnd();
  fs::current_path(old);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(SequencerLoopTiming)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost of one tick that plays a step (five starts and a stop), on the
// headless mixer.
void SequencerStepTick(benchmark::State& state) {
  headless::Enable();
  const fs::path folder = MakeSampleFolder();
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  KitInit();
  {
    ScMusic music;
    for (int e = 0; e < kSampleCount; ++e) music.sounds[e].Load(SampleBank[e].path);
    for (int i = 0; i < 12; ++i) music.NextDrumPattern();  // 13: the busiest
    music.Play();
    for (auto _ : state) {
      for (int i = 0; i < 7; ++i) music.Tick();
    }
  }
  KitEnd();
  headless::Disable();
  fs::current_path(old);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(SequencerStepTick);

}  // namespace
