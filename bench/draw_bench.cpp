// The picture's hot path: a full field of bullets (4,090 turned 12x12
// images) per frame, in headless mode, plus the stage panels' stretched
// images. Reports the time per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

namespace {

// Every field frame draws this many bullets, and the per-second rate counter in BM_BulletFrame is
// scaled by it.
constexpr int kBullets = 4090;

// A bottom-up 24-bit BMP of a w x h disc in the see-through colour's frame.
std::string WriteDisc(int w, int h) {
  const std::vector<uint8_t> b = fixture::BmpBytes(w, h, [w, h](int x, int y) -> uint32_t {
    const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
    // A pixel counts as inside when its centre lies within the ellipse test; for 12x12 that is
    // dx²+dy² < 36, a circle of radius 6.
    const bool in = dx * dx + dy * dy < (w / 2.0) * (h / 2.0);
    // The inside pixels' middle byte varies with x (20*x kept to 8 bits), so the disc is not one
    // flat colour.
    return in ? 0xFA0028u | static_cast<uint32_t>(static_cast<uint8_t>(20 * x)) << 8 : 0x00FF80u;
  });
  char name[] = "/tmp/tambrel-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return name;
}

struct Bullet {
  int x, y;
  double angle;
};

class Session {
 public:
  Session() {
    headless::Enable();
    KitInit();
    SetDrawTarget(kDrawTargetBack);
    SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
    SetTransparentColor(0, 255, 128);
    // Each image is loaded from its temporary file and the file is removed at once, so only the
    // kit's handle is kept.
    for (auto [w, h, slot] : {std::tuple{12, 12, &bullet_}, std::tuple{216, 162, &panel_}}) {
      const std::string path = WriteDisc(w, h);
      *slot = LoadGraphFile(path.c_str());
      std::remove(path.c_str());
    }
    // A fixed-seed linear congruential generator makes every run place the same field.
    uint32_t s = 12345;
    for (Bullet& b : bullets_) {
      s = s * 1664525u + 1013904223u;
      // Shifting by 8 leaves 24 bits, so the int cast stays non-negative; x then spans -10 to
      // kScreenWidth+9, letting some bullets hang off the edges.
      b.x = static_cast<int>(s >> 8) % (kScreenWidth + 20) - 10;
      s = s * 1664525u + 1013904223u;
      b.y = static_cast<int>(s >> 8) % (kScreenHeight + 20) - 10;
      s = s * 1664525u + 1013904223u;
      // A whole degree 0..359 is turned into radians by multiplying by pi/180.
      b.angle = (s >> 8) % 360 * 0.017453292519943295;
    }
  }
  ~Session() {
    KitEnd();
    headless::Disable();
  }
  int bullet_ = -1, panel_ = -1;
  Bullet bullets_[kBullets];
};

void BM_BulletFrame(benchmark::State& state) {
  Session s;
  if (s.bullet_ < 0) state.SkipWithError("image did not load");
  const bool shaded = state.range(0) != 0;
  // The shaded run lowers only the green factor to 200, keeping red and blue at 255.
  SetDrawBrightness(255, shaded ? 200 : 255, 255);
  for (auto _ : state) {
    PumpWindowMessages();
    ClearDrawTarget();
    for (const Bullet& b : s.bullets_) DrawRotaGraph(b.x, b.y, 1.0, b.angle, s.bullet_, 1, 0);
    PresentFrame();
    // Reading one output pixel keeps the frame's drawing from being optimised away.
    benchmark::DoNotOptimize(headless::Pixels()[1000]);
  }
  // kIsRate divides iterations times 4,090 by the elapsed time, giving bullets drawn per second.
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBullets,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BulletFrame)->Arg(0)->Arg(1)->ArgName("shaded")->Unit(benchmark::kMillisecond);

// The frame's fixed cost without drawing, to subtract from the bullet figures.
void BM_EmptyFrame(benchmark::State& state) {
  Session s;
  for (auto _ : state) {
    PumpWindowMessages();
    ClearDrawTarget();
    PresentFrame();
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// The three stage panels stretched onto their rectangles, as on every
// playing frame.
void BM_StagePanels(benchmark::State& state) {
  Session s;
  if (s.panel_ < 0) state.SkipWithError("image did not load");
  int o = 0;
  for (auto _ : state) {
    // o cycles 0..8, so each iteration stretches the panels to a slightly different size.
    o = (o + 1) % 9;
    DrawModiGraph(220 - o, 130 - o, 360 + 2 * o, 130 - o, 360 + 2 * o, 256 + 2 * o, 220 - o, 256 + 2 * o, s.panel_, 1);
    DrawModiGraph(260 - o, 20 - o, 476 + 2 * o, 20 - o, 476 + 2 * o, 182 + 2 * o, 260 - o, 182 + 2 * o, s.panel_, 1);
    DrawModiGraph(0, 152 - o, 140 + o, 152 - o, 140 + o, 272, 0, 272, s.panel_, 1);
    benchmark::DoNotOptimize(headless::Pixels()[1000]);
  }
}
BENCHMARK(BM_StagePanels)->Unit(benchmark::kMicrosecond);

}  // namespace
