// The soak's pilot: pad 1's directions, fire and bomb, steered from the
// battle field as the last frame left it. It lines its shots up with the
// boss from a distance, flies round the bullets it sees coming, and bombs
// when a hit can no longer be flown round.
#pragma once

#include <cstdint>

#include "game/pads.h"

namespace soak {

class Pilot {
 public:
  // A match begins: how far from the left edge the pilot holds, and whether
  // it taps fire (a shot every other frame) or holds it down.
  void MatchStarting(int32_t holdX, bool tapFire);
  // This frame's steered bits (directions, kPadC, kPadB), at the top of the
  // frame. fire: whether the pilot shoots at all.
  PadState Steer(bool fire);

 private:
  int32_t holdX_ = 120;
  bool tapFire_ = true;
};

}  // namespace soak
