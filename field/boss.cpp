// The boss, slot 1 of the field pool: its slow drift carrying the turrets,
// the hit flash, the shake of the whole field while it is down, its
// recovery and its death blast.
#include "field/field.h"
#include "game/match.h"
#include "platform/kit.h"

int BossImages[6] = {-1, -1, -1, -1, -1, -1};
int ExplosionImages[4] = {-1, -1, -1, -1};
int FlashImages[4] = {-1, -1, -1, -1};
int LockImage[1] = {-1};

int32_t BossHitFlash = 0;
int32_t BossHitFlashTicks = 0;
int32_t BossDeathStarted = 0;
int32_t ShakeX = 0;
int32_t ShakeY = 0;
int32_t ShakeXPositive = 1;
int32_t ShakeYUp = 1;

namespace {

constexpr int32_t kVerticalUp = 0, kVerticalDown = 1;
constexpr int32_t kTopLimit = 48;      // the boss's top edge turns down here
constexpr int32_t kBottomLimit = 224;  // and its bottom edge turns up here

constexpr int32_t kHitFlashFrames = 8;  // after the frame of the hit

// The death blast: 86x86, about the centre the boss had.
constexpr int32_t kBlastShiftX = 29, kBlastShiftY = 5;
constexpr int32_t kBlastSize = 86;
constexpr int32_t kBlastFrameTicks = 8;  // each frame shows for one tick more
constexpr int32_t kLastBlastFrame = 5;

// While down the boss rocks between -3 and 3 degrees.
constexpr int32_t kSwingRising = 0, kSwingFalling = 1;
constexpr int32_t kSwingLimit = 3;
constexpr int32_t kShakeYStep = 4;
constexpr int32_t kShakeYLimit = 8;
constexpr int kShakeXMax = 9;

void MoveVertically(SpriteObject& boss) {
  if (boss.verticalDir == kVerticalUp) {
    boss.preciseY -= boss.speed1;
    boss.y = TruncateToInt(boss.preciseY);
    if (boss.y <= kTopLimit) {
      boss.y = kTopLimit;
      boss.preciseY = kTopLimit;
      boss.verticalDir = kVerticalDown;
    }
  } else if (boss.verticalDir == kVerticalDown) {
    boss.preciseY += boss.speed1;
    boss.y = TruncateToInt(boss.preciseY);
    if (boss.y + boss.height >= kBottomLimit) {
      boss.y = kBottomLimit - boss.height;
      boss.preciseY = boss.y;
      boss.verticalDir = kVerticalUp;
    }
  }
}

void AnimateDeath(SpriteObject& boss) {
  if (BossDeathStarted == 0) {
    BossDeathStarted = 1;
    boss.ticks = 0;
    boss.frame = 1;
    boss.x += kBlastShiftX;
    boss.y += kBlastShiftY;
    boss.width = kBlastSize;
    boss.height = kBlastSize;
    boss.centreX = kBlastSize / 2;
    boss.centreY = kBlastSize / 2;
    return;
  }
  if (++boss.ticks <= kBlastFrameTicks) return;
  boss.ticks = 0;
  if (++boss.frame > kLastBlastFrame) {
    boss.frame = 0;
    boss.inUse = 0;
  }
}

void Recover(SpriteObject& boss) {
  boss.angle = 0;
  boss.selector = kBossMoving;
  boss.hitPoints = kBossFullHitPoints;
  ResetFieldShake();  // the swing direction carries over to the next fall
}

void Shake(SpriteObject& boss) {
  if (boss.rotationMode == kSwingRising) {
    if (++boss.angle > kSwingLimit) {
      boss.angle = kSwingLimit;
      boss.rotationMode = kSwingFalling;
    }
  } else if (boss.rotationMode == kSwingFalling) {
    if (--boss.angle < -kSwingLimit) {
      boss.angle = -kSwingLimit;
      boss.rotationMode = kSwingRising;
    }
  }
  BossHitFlash = 0;
  BossHitFlashTicks = 0;
  if (ShakeYUp == 1) {
    ShakeY -= kShakeYStep;
    if (ShakeY <= -kShakeYLimit) {
      ShakeY = -kShakeYLimit;
      ShakeYUp = 0;
    }
  } else {
    ShakeY += kShakeYStep;
    if (ShakeY >= kShakeYLimit) {
      ShakeY = kShakeYLimit;
      ShakeYUp = 1;
    }
  }
  ShakeX = GetRandomInt(kShakeXMax);
  if (ShakeXPositive == 1) {
    ShakeXPositive = 0;
  } else {
    ShakeX = -ShakeX;
    ShakeXPositive = 1;
  }
}

constexpr SpriteTemplate MakeBossTemplate() {
  SpriteObject o = FieldTemplateBase();
  o.x = 320;
  o.y = 72;
  o.preciseX = 320.0;
  o.preciseY = 72.0;
  o.width = 144;
  o.height = 96;
  o.hitBoxes[0] = {48, 8, 72, 80};
  o.hitBoxes[1] = {32, 32, 100, 32};
  o.hitBoxes[2] = {120, 32, 16, 32};
  o.centreX = 72;
  o.centreY = 48;
  o.kind = kKindBoss;
  o.images = BossImages;
  o.selector = kBossMoving;
  o.hitPoints = kBossFullHitPoints;
  o.speed1 = 0.18;
  o.verticalDir = kVerticalUp;
  o.rotationMode = kSwingRising;
  o.behaviours[0] = MoveBoss;
  o.behaviours[1] = MoveBoss;
  o.behaviours[2] = ShakeBoss;
  return o;
}

}  // namespace

const SpriteTemplate BossTemplate = MakeBossTemplate();

void MoveBoss(ScMusic&, int32_t slot, PadState) {
  MoveVertically(FieldPool[slot]);
  PlaceTurrets();
  // The tint lasts the frame of the hit and the 8 after it.
  if (BossHitFlash == 1 && ++BossHitFlashTicks > kHitFlashFrames) {
    BossHitFlash = 0;
    BossHitFlashTicks = 0;
  }
}

// The boss stands still and the turrets stay where they were while it is
// down or dying.
void ShakeBoss(ScMusic&, int32_t slot, PadState) {
  SpriteObject& boss = FieldPool[slot];
  if (BossLives <= 0) {
    AnimateDeath(boss);
  } else if (OverloadActive == 0) {
    Recover(boss);
  } else {
    Shake(boss);
  }
}

void ResetBossState() {
  BossHitFlash = 0;
  BossHitFlashTicks = 0;
  BossDeathStarted = 0;
}

void ResetFieldShake() {
  ShakeYUp = 1;
  ShakeY = 0;
  ShakeXPositive = 1;
  ShakeX = 0;
}

void LoadBossImages() {
  BossImages[0] = LoadGraphFile("image/bigcore.bmp");
  LoadImageSeries(BossImages + 1, 5, "image/b_blast%02d.bmp");
  LoadImageSeries(ExplosionImages, 4, "image/explosion%02d.bmp");
  FlashImages[0] = LoadGraphFile("image/flashs.bmp");
  FlashImages[1] = LoadGraphFile("image/flash.bmp");
  FlashImages[2] = LoadGraphFile("image/flash2.bmp");
  FlashImages[3] = LoadGraphFile("image/flash3.bmp");
  LockImage[0] = LoadGraphFile("image/lock.bmp");
}
