// The battle field's and the DJ console's part of the headless driver's
// state line.
#include <cstdint>

#include "field/field.h"
#include "game/flow.h"
#include "tools/headless/state.h"

namespace {

// One field of the four turrets, in turret order.
template <typename Field>
void TurretArray(JsonLine& line, const char* name, Field field) {
  // The turrets sit in consecutive FieldPool slots from kFirstTurretSlot, so element n is turret
  // n; each value the callable returns is stored as int32_t.
  int32_t values[kTurretCount];
  for (int32_t n = 0; n < kTurretCount; ++n) values[n] = field(FieldPool[kFirstTurretSlot + n]);
  line.IntArray(name, values, kTurretCount);
}

}  // namespace

// Keys appear in the line in call order: ship, boss, shake, turret arrays, then bullet and effect
// counts.
void WriteFieldState(JsonLine& line) {
  const SpriteObject& ship = FieldPool[kShipSlot];
  // Every ship field is written as stored, even when the slot is not in use, so a reader checks
  // ShipInUse first.
  line.Int("ShipInUse", ship.inUse);
  line.Int("ShipX", ship.x);
  line.Int("ShipY", ship.y);
  line.Int("ShipSelector", ship.selector);
  line.Int("ShipFrame", ship.frame);
  // What the frame shows: the ship as the field draws it, in a frame that
  // drew the field.
  line.Int("ShipVisible", FieldDrawn() && ShipShows(ship) ? 1 : 0);
  // The boss is read from its own fixed FieldPool slot, like the ship.
  const SpriteObject& boss = FieldPool[kBossSlot];
  line.Int("BossInUse", boss.inUse);
  line.Int("BossX", boss.x);
  line.Int("BossY", boss.y);
  line.Int("BossSelector", boss.selector);
  line.Int("BossHitPoints", boss.hitPoints);
  line.Int("BossAngle", boss.angle);
  line.Int("BossFrame", boss.frame);
  // The hit flash, death start and shake are globals kept outside the boss's slot.
  line.Int("BossHitFlash", BossHitFlash);
  line.Int("BossDeathStarted", BossDeathStarted);
  line.Int("ShakeX", ShakeX);
  line.Int("ShakeY", ShakeY);
  // Each TurretArray call gives one array of kTurretCount values, for example
  // TurretX:[x0,x1,x2,x3] with four turrets.
  TurretArray(line, "TurretX", [](const SpriteObject& t) { return t.x; });
  TurretArray(line, "TurretY", [](const SpriteObject& t) { return t.y; });
  TurretArray(line, "TurretAngle", [](const SpriteObject& t) { return t.angle; });
  TurretArray(line, "TurretRotationMode", [](const SpriteObject& t) { return t.rotationMode; });
  TurretArray(line, "TurretWayMode", [](const SpriteObject& t) { return t.wayMode; });
  TurretArray(line, "TurretBurstMode", [](const SpriteObject& t) { return t.burstMode; });
  TurretArray(line, "TurretSpeedMode", [](const SpriteObject& t) { return t.speedMode; });
  TurretArray(line, "TurretCoolDown", [](const SpriteObject& t) { return t.coolDown; });
  TurretArray(line, "TurretShotCount", [](const SpriteObject& t) { return t.shotCount; });
  TurretArray(line, "TurretFireRequest", [](const SpriteObject& t) { return t.fireRequest; });
  // Counted here from the pool's slots from kFirstBulletSlot on, unlike BulletsOnScreen and
  // BulletsFired, which are the game's stored counters.
  line.Int("LiveBullets", LiveSlots(FieldPool, kFirstBulletSlot));
  line.Int("BulletsOnScreen", BulletsOnScreen);
  line.Int("BulletsFired", BulletsFired);
  line.Int("OverloadActive", OverloadActive);
  line.Int("OverloadTicks", OverloadTicks);
  // Each effect pool is counted whole: the number of its live slots.
  line.Int("PlayerShots", LiveSlots(PlayerShotPool));
  line.Int("HitExplosions", LiveSlots(HitExplosionPool));
  line.Int("MuzzleFlashes", LiveSlots(MuzzleFlashPool));
  line.Int("LockMarkers", LiveSlots(LockMarkerPool));
}

// The console rows are written as whole arrays, kConsoleRows values each.
void WriteConsoleState(JsonLine& line) {
  line.Int("ConsoleRow", ConsoleRow);
  line.IntArray("ConsoleValues", ConsoleValues, kConsoleRows);
  line.IntArray("ConsoleRequests", ConsoleRequests, kConsoleRows);
  line.Int("LastConsoleStep", LastConsoleStep);
  // One flag per turret, kTurretCount values, in turret order.
  line.IntArray("TurretPairFlags", TurretPairFlags, kTurretCount);
  // Whole degrees, truncated as the turrets apply it.
  TurretArray(line, "TurretRotationSpeed", [](const SpriteObject& t) { return TruncateToInt(t.rotationSpeed); });
}
