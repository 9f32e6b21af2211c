// The soak's one source of chance, seeded from --seed, so that a run is
// repeated exactly by its seed.
#pragma once

#include <cstdint>
#include <random>

namespace soak {

class Dice {
 public:
  explicit Dice(uint32_t seed) : rng_(seed) {}
  // 0 to n - 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }

 private:
  std::mt19937 rng_;
};

}  // namespace soak
