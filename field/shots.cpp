// The ship's shots: they fly right, hurt the boss by the box they meet and
// bring it down when its hit points run out.
#include "field/field.h"
#include "game/assets.h"
#include "game/flow.h"
#include "game/match.h"
#include "platform/kit.h"

int PlayerShotImage[1] = {-1};

namespace {

constexpr int32_t kMuzzleOffsetX = 29;  // from the ship's corner
constexpr int32_t kLeavesFieldAfter = kScreenWidth;

// Damage by the first boss box a shot meets; doubled in the endless mode.
constexpr int32_t kDamageByBox[3] = {1, 3, 1};
constexpr int32_t kEndlessDamageFactor = 2;

SpriteObject& Boss() { return FieldPool[kBossSlot]; }

void BringBossDown() {
  if (BossKills < kBossKillCap) ++BossKills;
  // The endless mode's boss always comes back.
  if (CurrentMode != shooting_lp && BossLives > 0) --BossLives;
  Boss().selector = kBossShaking;
  TriggerOverload();
  VanishAllBullets();
  PlayBossDownSound();
}

constexpr SpriteTemplate MakePlayerShotTemplate() {
  SpriteObject o = FieldTemplateBase();
  o.width = 32;
  o.height = 22;
  o.hitBoxes[0] = {4, 4, 24, 16};
  o.kind = kKindPlayerShot;
  o.images = PlayerShotImage;
  o.speed1 = 10.0;
  o.behaviours[0] = MovePlayerShot;
  o.behaviours[1] = MovePlayerShot;
  o.behaviours[2] = MovePlayerShot;
  return o;
}

}  // namespace

const SpriteTemplate PlayerShotTemplate = MakePlayerShotTemplate();

void SpawnPlayerShot(int32_t shipSlot) {
  for (SpriteObject& shot : PlayerShotPool) {
    if (shot.inUse != 0) continue;
    const SpriteObject& ship = FieldPool[shipSlot];
    shot = PlayerShotTemplate;
    shot.x = ship.x + kMuzzleOffsetX;
    shot.y = ship.y;
    shot.preciseX = shot.x;
    shot.preciseY = shot.y;
    shot.inUse = 1;
    return;
  }
}

void MovePlayerShot(ScMusic&, int32_t slot, PadState) {
  SpriteObject& shot = PlayerShotPool[slot];
  shot.preciseX += shot.speed1;
  shot.x = TruncateToInt(shot.preciseX);
  // Past the right edge the shot is gone; there it cannot meet the boss.
  if (shot.x > kLeavesFieldAfter) shot.inUse = 0;

  int32_t box = -1;
  if (!ShotHitsBoss(slot, &box)) return;
  shot.inUse = 0;  // whatever the boss is doing
  SpriteObject& boss = Boss();
  if (boss.selector != kBossMoving) return;  // down or dying: no damage, no flash
  SpawnHitExplosion(shot.x, shot.y);
  BossHitFlash = 1;
  BossHitFlashTicks = 0;
  const int32_t damage = kDamageByBox[box] * (CurrentMode == shooting_lp ? kEndlessDamageFactor : 1);
  boss.hitPoints -= damage;
  if (boss.hitPoints <= 0) BringBossDown();
}

void LoadPlayerShotImage() { PlayerShotImage[0] = LoadGraphFile("image/pl_shot.bmp"); }
