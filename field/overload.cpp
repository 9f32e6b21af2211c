// The brake on the bullet count: past 640 bullets fired, or on a bomb, a
// hit on the ship, a touch of the boss or the boss's fall, the turrets are
// cut off for 73 frames and the drums fall silent for 8 steps.
#include "field/field.h"
#include "music/sc_music.h"

int32_t OverloadActive = 0;
int32_t OverloadTicks = 0;
int32_t BulletsFired = 0;
int32_t BulletsOnScreen = 0;

namespace {

constexpr int32_t kLastOverloadTick = 72;  // ends in the frame its count passes this

}  // namespace

void UpdateOverload(ScMusic& music) {
  if (OverloadActive == 0) {
    if (BulletsFired > kOverloadBullets) {
      music.MuteDrums();
      OverloadActive = 1;
    }
    return;
  }
  // The gauge stays full through the overload and empties at once after it.
  if (++OverloadTicks > kLastOverloadTick) {
    BulletsFired = 0;
    OverloadActive = 0;
    OverloadTicks = 0;
  }
}

// Starts nothing itself: the frame's UpdateOverload finds the count past
// the limit and starts a fresh overload, also over a running one.
void TriggerOverload() {
  OverloadActive = 0;
  OverloadTicks = 0;
  BulletsFired = kOverloadBullets + 1;
}

void ResetOverload() {
  OverloadActive = 0;
  OverloadTicks = 0;
}

void CountBulletGone() {
  if (BulletsOnScreen > 0) --BulletsOnScreen;
}
