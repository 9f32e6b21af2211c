// Times the frames the game shows in its real window (not headless), for
// checking that a full battle field still keeps 60 frames a second. Run it
// under a display (Xvfb will do: scripts/frametimes.sh starts one, drives
// the menu into shooting_lp and ends the run). Once a shooting_lp match is
// playing, every bullet slot is kept live between frames (tools/full_field.h)
// and the time at which each frame is shown is recorded, for the given
// number of seconds; the figures are printed when the game exits.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "platform/headless.h"
#include "tools/full_field.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kLateSlackMs = 2.0;  // a frame longer than 1/60 s + this is late

const char kUsage[] =
    "usage: tambrel-frametimes [options]\n"
    "  --workdir DIR          run in DIR (the game's folder)\n"
    "  --seconds N            time this many seconds of the full field (default 25)\n"
    "  --intervals FILE       also write each frame interval in ms, one a line\n"
    "  --no-fill              leave the field as the match makes it\n";

struct Run {
  double seconds = 25;
  bool fill = true;
  std::string intervalsPath;
  fullfield::Filler filler;
  bool started = false;
  Clock::time_point begin{};  // of the frame being run
  Clock::time_point firstShown{};
  std::vector<double> shownMs;  // since firstShown
  std::vector<double> workMs;   // from the top of the frame to its showing
  long fewestLive = kBulletSlots;
};

bool Playing() { return CurrentScreen == kScreenPlaying && CurrentMode == shooting_lp; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BeginFrame(long, void* user) { static_cast<Run*>(user)->begin = Clock::now(); }

void EndFrame(long, void* user) {
  Run& run = *static_cast<Run*>(user);
  const Clock::time_point shown = Clock::now();
  if (!Playing()) return;
  if (!run.started) {
    run.started = true;
    run.firstShown = shown;
    if (run.fill) {
      fullfield::Filler::SetLargestPatterns();
      run.filler.Refill();
    }
    return;  // the first full frame is the next one
  }
  const double at = Ms(shown - run.firstShown);
  if (at > run.seconds * 1000.0) return;
  long live = 0;
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) live += FieldPool[slot].inUse == 1;
  run.fewestLive = std::min(run.fewestLive, live);
  run.shownMs.push_back(at);
  run.workMs.push_back(Ms(shown - run.begin));
  if (run.fill) run.filler.Refill();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(values.size() * p));
  return values[index];
}

int Report(const Run& run) {
  std::vector<double> intervals;
  for (size_t i = 1; i < run.shownMs.size(); ++i) intervals.push_back(run.shownMs[i] - run.shownMs[i - 1]);
  if (intervals.empty()) {
    std::fprintf(stderr, "tambrel-frametimes: no shooting_lp frames were shown\n");
    return 1;
  }
  double sum = 0;
  long late = 0;
  for (double ms : intervals) {
    sum += ms;
    late += ms > kFrameMs + kLateSlackMs;
  }
  std::printf("frames %zu over %.1f s, %s field (fewest live bullets shown %ld)\n", intervals.size(),
              run.shownMs.back() / 1000.0, run.fill ? "full" : "unfilled", run.fewestLive);
  std::printf("interval mean %.3f ms, p99 %.3f ms, worst %.3f ms, longer than %.1f ms: %ld\n",
              sum / intervals.size(), Percentile(intervals, 0.99),
              *std::max_element(intervals.begin(), intervals.end()), kFrameMs + kLateSlackMs, late);
  // The kit shows a frame as soon as its work is done and then waits for
  // the next tick, so the intervals carry the work's jitter; a frame whose
  // work overran the tick is the one that really missed its slot.
  double work = 0;
  long overran = 0;
  for (double ms : run.workMs) {
    work += ms;
    overran += ms > kFrameMs;
  }
  std::printf("frame work (top of frame to shown) mean %.3f ms, p99 %.3f ms, longer than %.1f ms: %ld\n",
              work / run.workMs.size(), Percentile(run.workMs, 0.99), kFrameMs, overran);
  if (!run.intervalsPath.empty()) {
    FILE* f = std::fopen(run.intervalsPath.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "tambrel-frametimes: cannot write %s\n", run.intervalsPath.c_str());
      return 1;
    }
    for (double ms : intervals) std::fprintf(f, "%.4f\n", ms);
    std::fclose(f);
  }
  return 0;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tambrel-frametimes: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  std::string workdir;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--no-fill") {
      run.fill = false;
      continue;
    }
    if (i + 1 >= argc) Fail("missing value after " + option);
    const char* value = argv[++i];
    if (option == "--workdir") {
      workdir = value;
    } else if (option == "--seconds") {
      char* end = nullptr;
      run.seconds = std::strtod(value, &end);
      if (*end != '\0' || !(run.seconds > 0)) Fail(std::string("--seconds needs a positive number, not ") + value);
    } else if (option == "--intervals") {
      run.intervalsPath = value;
    } else {
      Fail("unknown option " + option);
    }
  }
  if (!workdir.empty() && chdir(workdir.c_str()) != 0) Fail("cannot enter " + workdir + ": " + std::strerror(errno));

  headless::FrameHooks hooks;
  hooks.beginFrame = BeginFrame;
  hooks.endFrame = EndFrame;
  hooks.user = &run;
  headless::SetWindowFrameHooks(hooks);
  const int result = GameMain();
  headless::SetWindowFrameHooks({});
  if (result != 0) {
    std::fprintf(stderr, "tambrel-frametimes: the game returned %d\n", result);
    return 1;
  }
  return Report(run);
}
