// The battle field at its fullest: one playing frame's field work
// (UpdateBattleField) and drawing (DrawBattleField) with every bullet slot
// live, on the headless kit with the game's own images.
//
// All 4,090 bullet slots hold flying bullets (tools/full_field.h keeps
// them so, between frames, outside the timed part); the four turrets hold
// their largest pattern (six ways of five bullets, mirrored twins) with a
// fire request pending in every frame, so every fifth frame all four fire
// into the full pool; the ship flies in shooting_pl, so every bullet is
// tested against it.
//
// Reports the mean, the 99th percentile and the worst frame in ms of wall
// time, and the same of the thread's CPU time (cpu_*): on a shared, busy
// machine the wall time includes the frames' waits for a core, the CPU
// time does not.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tools/full_field.h"

namespace {

// 40 s of play; TAMBREL_FIELD_FRAMES sets another count (at least 1,000
// for the figures; fewer for a run under a profiler).
int FramesToRun() {
  const char* text = std::getenv("TAMBREL_FIELD_FRAMES");
  const int frames = text ? std::atoi(text) : 0;
  return frames > 0 ? frames : 2400;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct FrameStats {
  double mean, p99, worst;
};

FrameStats Summarise(std::vector<double> ms) {
  if (ms.empty()) return {0, 0, 0};
  double sum = 0;
  for (double m : ms) sum += m;
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  return {sum / n, ms[std::min(n - 1, n * 99 / 100)], ms.back()};
}

class FieldSession {
 public:
  FieldSession() : previous_(std::filesystem::current_path()) {
    headless::Enable();
    headless::SeedRandom(1);
    KitInit();
    std::filesystem::current_path(TAMBREL_GAME_DIR);
    ResetGame(true);  // the game's images, from its folder
    Input = InputLatch{};
    CurrentScreen = kScreenPlaying;
    CurrentMode = shooting_pl;
    ReadyFlag = 0;
    InputFrozen = 0;
    fullfield::Filler::SetLargestPatterns();
  }
  ~FieldSession() {
    std::filesystem::current_path(previous_);
    KitEnd();
    headless::Disable();
  }

  bool ImagesLoaded() const {
    return std::all_of(std::begin(BulletImages), std::end(BulletImages), [](int h) { return h >= 0; });
  }

  // Every bullet slot full again, every turret's request pending.
  int Refill() {
    const int placed = filler_.Refill();
    for (int32_t n = 0; n < kTurretCount; ++n) FieldPool[kFirstTurretSlot + n].fireRequest = 1;
    return placed;
  }

  ScMusic music;

 private:
  std::filesystem::path previous_;
  fullfield::Filler filler_;
};

void BM_FieldFrameFull(benchmark::State& state) {
  FieldSession s;
  if (!s.ImagesLoaded()) {
    state.SkipWithError("the game's bullet images did not load from " TAMBREL_GAME_DIR);
    return;
  }
  std::vector<double> wallMs, cpuMs;
  wallMs.reserve(state.max_iterations);
  cpuMs.reserve(state.max_iterations);
  long replaced = 0;
  s.Refill();
  for (auto _ : state) {
    ClearDrawTarget();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    UpdateBattleField(s.music);
    DrawBattleField();
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = ThreadCpuSeconds();
    benchmark::DoNotOptimize(headless::Pixels()[1000]);
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    wallMs.push_back(seconds * 1e3);
    cpuMs.push_back((cpuEnd - cpuStart) * 1e3);
    if (FieldPool[kShipSlot].selector != kShipFlying) {
      state.SkipWithError("the ship was hit: the frames after it are not full");
      return;
    }
    replaced += s.Refill();
  }
  const FrameStats wall = Summarise(wallMs), cpu = Summarise(cpuMs);
  state.counters["mean_ms"] = wall.mean;
  state.counters["p99_ms"] = wall.p99;
  state.counters["worst_ms"] = wall.worst;
  state.counters["cpu_mean_ms"] = cpu.mean;
  state.counters["cpu_p99_ms"] = cpu.p99;
  state.counters["cpu_worst_ms"] = cpu.worst;
  state.counters["replaced/frame"] = wallMs.empty() ? 0.0 : static_cast<double>(replaced) / wallMs.size();
}
BENCHMARK(BM_FieldFrameFull)->Iterations(FramesToRun())->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
