// The battle field: the ship, the boss, the turrets, the bullets and their
// counters, the overload and the effect pools.
#include "field/field.h"
#include "game/flow.h"
#include "game/match.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The game's numbers written out again on purpose, as an independent check
// (see invariants.h).
constexpr int64_t kShipMaxX = 480 - 45, kShipMaxY = 272 - 24;
// Limits the ship's bank counter in both directions, so the range is -24..24.
constexpr int64_t kBankLimit = 24;
constexpr int64_t kLastBlinkCall = 179;
constexpr int64_t kBossTop = 48;
// 224 - 96 + 5 = 133 is the highest BossY allowed.
constexpr int64_t kBossLowest = 224 - 96 + 5;  // its lowest place, then the death blast's shift
constexpr int64_t kMostDamage = 6;             // a shot on box 1 in the endless mode
// 6 * 5 * 2 = 60 bullets per largest pattern, which kMostFired multiplies by kTurretCount.
constexpr int64_t kMaxPatternBullets = 6 * 5 * 2;
// Past 640 an overload starts at the frame's end, after up to four largest
// patterns (or after a trigger's 641).
constexpr int64_t kMostFired = kOverloadBullets + 1 + kTurretCount * kMaxPatternBullets;
constexpr int64_t kLastOverloadTick = 72;

// Every setting must hold at once. The angle lies strictly between -360 and 360, coolDown runs up
// to kTurretFireInterval and shotCount stays within 0..11. rotationMode must be one of the four
// known turns.
bool TurretInRange(const TurretState& t) {
  const bool knownTurn = t.rotationMode == kRotationStill || t.rotationMode == kRotationSpinForward ||
                         t.rotationMode == kRotationSpinBackward || t.rotationMode == kRotationSwing;
  return knownTurn && t.angle > -360 && t.angle < 360 && t.rotationSpeed >= 0 && t.rotationSpeed <= 13 &&
         t.wayMode >= 0 && t.wayMode <= 3 && t.burstMode >= 0 && t.burstMode <= 3 && t.speedMode >= 0 &&
         t.speedMode <= 2 && t.coolDown >= 0 && t.coolDown <= kTurretFireInterval && t.shotCount >= 0 &&
         t.shotCount <= 11 && (t.fireRequest == 0 || t.fireRequest == 1);
}

// The overload that ran at the end of `before` runs on in `now`.
bool OverloadRunsOn(const GameState& before, const GameState& now) {
  // Both frames must be playing with the overload active, and its ticks must advance by exactly
  // one. An overload restarted at 0 in `now` therefore does not count as running on.
  return Playing(before) && Playing(now) && before.field.overloadActive && now.field.overloadActive &&
         now.field.overloadTicks == before.field.overloadTicks + 1;
}

// The three stray rules use the range -1..-1, so any slot found fails and the failure shows that
// slot. BossHitPoints may drop to 1 - 6 = -5: a hit of kMostDamage landing when 1 point is left.
const RangeRule kRanges[] = {
    {"ShipSelector", [](const GameState& s) -> int64_t { return s.field.shipSelector; }, 0, 2},
    {"ShipX", [](const GameState& s) -> int64_t { return s.field.shipX; }, 0, kShipMaxX},
    {"ShipY", [](const GameState& s) -> int64_t { return s.field.shipY; }, 0, kShipMaxY},
    {"ship's bank counter", [](const GameState& s) -> int64_t { return s.field.shipBank; }, -kBankLimit, kBankLimit},
    {"ShipFrame", [](const GameState& s) -> int64_t { return s.field.shipFrame; }, 0, 4},
    {"ship's blink timer", [](const GameState& s) -> int64_t { return s.field.shipBlinkTimer; }, 0, kLastBlinkCall},
    {"ship's blink flag", [](const GameState& s) -> int64_t { return s.field.shipBlinkFlag; }, 0, 1},
    {"ship's blink toggle", [](const GameState& s) -> int64_t { return s.field.shipBlinkToggle; }, 0, 3},
    {"BossSelector", [](const GameState& s) -> int64_t { return s.field.bossSelector; }, 1, 2},
    {"BossY", [](const GameState& s) -> int64_t { return s.field.bossY; }, kBossTop, kBossLowest},
    {"BossHitPoints", [](const GameState& s) -> int64_t { return s.field.bossHitPoints; }, 1 - kMostDamage,
     kBossFullHitPoints},
    {"BossAngle", [](const GameState& s) -> int64_t { return s.field.bossAngle; }, -3, 3},
    {"BossHitFlash", [](const GameState& s) -> int64_t { return s.field.bossHitFlash; }, 0, 1},
    {"BossHitFlashTicks", [](const GameState& s) -> int64_t { return s.field.bossHitFlashTicks; }, 0, 8},
    {"BossDeathStarted", [](const GameState& s) -> int64_t { return s.field.bossDeathStarted; }, 0, 1},
    {"ShakeX", [](const GameState& s) -> int64_t { return s.field.shakeX; }, -9, 9},
    {"ShakeY", [](const GameState& s) -> int64_t { return s.field.shakeY; }, -8, 8},
    {"OverloadActive", [](const GameState& s) -> int64_t { return s.field.overloadActive; }, 0, 1},
    {"OverloadTicks", [](const GameState& s) -> int64_t { return s.field.overloadTicks; }, 0, kLastOverloadTick},
    {"BulletsFired", [](const GameState& s) -> int64_t { return s.field.bulletsFired; }, 0, kMostFired},
    {"BulletsOnScreen", [](const GameState& s) -> int64_t { return s.field.bulletsOnScreen; }, 0, kBulletSlots},
    {"a live bullet off the field or out of its kind's ranges (slot)",
     [](const GameState& s) -> int64_t { return s.field.strayBullet; }, -1, -1},
    {"a live player shot past the field (slot)", [](const GameState& s) -> int64_t { return s.field.strayShot; }, -1,
     -1},
    {"a live effect out of its ranges (slot)", [](const GameState& s) -> int64_t { return s.field.strayEffect; }, -1,
     -1},
};

const StepRule kSteps[] = {
    {"every turret's settings stay in their ranges",
     [](const GameState&, const GameState& now) {
       // Every turret captured in `now` must pass TurretInRange.
       for (const TurretState& t : now.field.turrets) {
         if (!TurretInRange(t)) return false;
       }
       return true;
     }},
    {"no more bullets are counted on screen than are live",
     [](const GameState&, const GameState& now) { return now.field.bulletsOnScreen <= now.field.liveBullets; }},
    {"no ship in the music modes",
     [](const GameState&, const GameState& now) {
       // While playing a mode where ShipIsFlown is false, the ship's slot must be empty.
       return !Playing(now) || ShipIsFlown(now.flow.mode) || now.field.shipInUse == 0;
     }},
    {"music_lp counts no bullets fired and runs no overload",
     [](const GameState&, const GameState& now) {
       // In music_lp while playing, bulletsFired must stay 0 and no overload may be active.
       return !(Playing(now) && now.flow.mode == music_lp) ||
              (now.field.bulletsFired == 0 && now.field.overloadActive == 0);
     }},
    {"an overload counts one frame at a time, or starts afresh",
     [](const GameState& before, const GameState& now) {
       // If an overload was active at the end of `before`, now's ticks either advance by one or
       // restart at 0.
       return !(Playing(before) && Playing(now) && before.field.overloadActive) ||
              now.field.overloadTicks == before.field.overloadTicks + 1 || now.field.overloadTicks == 0;
     }},
    {"an overload places no bullets",
     [](const GameState& before, const GameState& now) {
       // While an overload runs on, bulletsFired must not change and the live bullet count may
       // only stay or fall.
       return !OverloadRunsOn(before, now) ||
              (now.field.bulletsFired == before.field.bulletsFired && now.field.liveBullets <= before.field.liveBullets);
     }},
    {"a life is lost only by a ship that was not exploding, which then explodes",
     [](const GameState& before, const GameState& now) {
       // A drop in ship lives outside a return needs the ship to turn from non-exploding in
       // `before` to kShipExploding in `now`.
       return Returned(before, now) || now.match.shipLives >= before.match.shipLives ||
              (before.field.shipSelector != kShipExploding && now.field.shipSelector == kShipExploding);
     }},
    {"the boss loses a life only when its hit points run out, and then goes down",
     [](const GameState& before, const GameState& now) {
       // When boss lives fall outside a return, `now` must show the boss in kBossShaking with hit
       // points at 0 or below.
       return Returned(before, now) || now.match.bossLives >= before.match.bossLives ||
              (now.field.bossSelector == kBossShaking && now.field.bossHitPoints <= 0);
     }},
    {"the field stands still on the result screen",
     [](const GameState& before, const GameState& now) {
       const FieldState &a = before.field, &b = now.field;
       // Checked only when both frames are on the result screen; bullets, counters, ship and boss
       // positions and overload ticks must all match.
       return !(before.flow.screen == kScreenResult && now.flow.screen == kScreenResult) ||
              (a.liveBullets == b.liveBullets && a.bulletsFired == b.bulletsFired && a.shipX == b.shipX &&
               a.shipY == b.shipY && a.bossY == b.bossY && a.overloadTicks == b.overloadTicks);
     }},
    {"a return to the title rebuilds the field",
     [](const GameState& before, const GameState& now) {
       const FieldState& f = now.field;
       bool turretsAtRest = true;
       for (const TurretState& t : f.turrets) {
         turretsAtRest = turretsAtRest && t.angle == 180 && t.rotationMode == kRotationStill && t.fireRequest == 0;
       }
       // After the return, the ship is flying at (48, 122) and the boss is moving at y 72 with
       // full hit points. Every turret is still at angle 180, every pool and counter is empty, and
       // the shake, flash and death flags are clear.
       return !Returned(before, now) ||
              (turretsAtRest && f.shipInUse == 1 && f.shipSelector == kShipFlying && f.shipX == 48 &&
               f.shipY == 122 && f.bossInUse == 1 && f.bossSelector == kBossMoving && f.bossY == 72 &&
               f.bossHitPoints == kBossFullHitPoints && f.liveBullets == 0 && f.playerShots == 0 &&
               f.hitExplosions == 0 && f.muzzleFlashes == 0 && f.lockMarkers == 0 && f.bulletsFired == 0 &&
               f.bulletsOnScreen == 0 && f.overloadActive == 0 && f.shakeX == 0 && f.shakeY == 0 &&
               f.bossHitFlash == 0 && f.bossDeathStarted == 0);
     }},
};

}  // namespace

AreaRules FieldRules() { return {"field", kRanges, kSteps}; }

}  // namespace soak
