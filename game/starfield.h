// Single-pixel stars drifting right to left behind every screen.
#pragma once

#include <cstdint>

struct Star {
  int32_t inUse;
  int32_t x;
  int32_t y;
  int32_t colour;
  int32_t speed;
};

constexpr int kStarPoolSize = 480 * 272;

// The star pool: a fixed array of slots, indexed and walked like a plain
// array. Live stars gather in the lowest slots (a new star takes the lowest
// free one), so the pool also keeps liveEnd, a bound from which on every
// slot is free: moving, drawing and the search for a free slot stop there
// instead of walking all 130,560 slots (2.6 MB) twice a frame. The star
// field's own code keeps the bound as stars come and go. A writable slot
// handed out here (to a test that sets stars by hand) moves the bound past
// it, since a star may be put there; such a reference must not be kept
// across a call of the star field's operations.
struct StarSlots {
  Star& operator[](int32_t slot) {
    Reach(slot + 1);
    return stars[slot];
  }
  const Star& operator[](int32_t slot) const { return stars[slot]; }
  Star* begin() {
    Reach(kStarPoolSize);
    return stars;
  }
  Star* end() { return stars + kStarPoolSize; }
  const Star* begin() const { return stars; }
  const Star* end() const { return stars + kStarPoolSize; }

  void Reach(int32_t end) {
    if (end > liveEnd) liveEnd = end < kStarPoolSize ? end : kStarPoolSize;
  }

  Star stars[kStarPoolSize];
  int32_t liveEnd;  // every slot from here to the end is free
};
extern StarSlots StarPool;

void InitStarField();
void UpdateStarField();
void DrawStarField();
