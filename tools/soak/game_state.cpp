/*
 * Copies the game's globals after a frame into a GameState of plain structs, one per area, so the
 * soak's rules can compare two frames without touching the game. CaptureGameState calls each
 * area's capture in turn, and each of them only reads the game's globals and pools. The field and
 * HUD captures also scan their pools for the first live slot whose fields leave their kind's
 * ranges. They store that slot or index, or -1 when there is none, so that a range rule of -1..-1
 * reports it.
 */
#include "tools/soak/game_state.h"

#include "field/field.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "game/title_menu.h"
#include "music/sc_music.h"
#include "platform/kit.h"

namespace soak {

namespace {

FlowState CaptureFlow() {
  // Positional init: the order must follow FlowState's fields (screen, mode, fadeActive,
  // fadeTicks, noiseTicks, noiseFrame, menuCursor), or values land in the wrong members.
  return {CurrentScreen, CurrentMode, FadeActive, FadeTicks, NoiseTicks, NoiseFrame, MenuCursor};
}

PadsState CapturePads() {
  PadsState p{};
  p.input = Input;
  p.replayCursor = ReplayCursor;
  // The bounds check keeps cursor 0, and any cursor past kReplayWords, from reading outside
  // ReplayWords; those give 0. For example, a cursor of 300 reads ReplayWords[299].
  p.wordBehindCursor = ReplayCursor > 0 && ReplayCursor <= kReplayWords ? ReplayWords[ReplayCursor - 1] : 0;
  return p;
}

MatchState CaptureMatch() {
  // Positional init again: each value must sit in MatchState's declared order, with anyEndFlag
  // last. A field added to MatchState needs its place here too.
  return {ShipLives,      BossLives,    Bombs,          BossKills,      Clock,          ClockTicks,
          PlayFrames,     SurvivalFrames, InputFrozen,  ReadyFlag,      ReadyTicks,     GoFlag,
          GoTicks,        TimeUpFlag,   Player1WinFlag, Player2WinFlag, GameOverFlag,   RecordEndFlag,
          EndTicks,       SkipResult,   ResultTicks,    Score,          {BestScores[0], BestScores[1]},
          AnyEndFlag()};
}

MusicState CaptureMusic() {
  ScMusic* music = RunningMusic();
  // With no music running, every MusicState field is zero.
  if (!music) return {};
  const ScMusic::Snapshot s = music->ReadSnapshot();
  return {s.step, s.tickCount, s.playing, s.melodyInstrument, s.melodyFilter, s.drumPattern, s.drumKit,
          s.drumMuteSteps};
}

// After a frame every live bullet is on the field (one that left was freed
// by its own move), in its flying or vanishing behaviour, of a known colour
// and not yet shrunk away.
bool StrayBullet(const SpriteObject& b) {
  // True means the slot is reported. A live FieldPool slot whose kind is not a bullet counts as
  // stray too. Writing !(scale >= 0.0) also catches a NaN scale, which scale < 0.0 would let
  // through.
  return b.kind != kKindBullet || (b.selector != kBulletFlying && b.selector != kBulletVanishing) || b.frame < 0 ||
         b.frame > 3 || b.x < -12 || b.x > kScreenWidth || b.y < -12 || b.y > kScreenHeight || !(b.scale >= 0.0) ||
         b.scale > 1.0;
}

// Checks only slots with inUse == 1, from `first` to the pool's end, and returns the first slot
// the predicate flags, or -1. The slot is an index into the whole pool: for FieldPool, starting at
// kFirstBulletSlot skips the ship, boss and turret slots but keeps their numbering.
template <int32_t kSlots, typename Stray>
int32_t FirstStray(const SpriteObject (&pool)[kSlots], int32_t first, Stray stray) {
  for (int32_t slot = first; slot < kSlots; ++slot) {
    if (pool[slot].inUse == 1 && stray(pool[slot])) return slot;
  }
  return -1;
}

int32_t StrayEffect() {
  // An explosion stays in range with frame 0..3 and ticks 0..3.
  const int32_t explosion = FirstStray(HitExplosionPool, 0, [](const SpriteObject& e) {
    return e.frame < 0 || e.frame > 3 || e.ticks < 0 || e.ticks > 3;
  });
  if (explosion >= 0) return explosion;
  const int32_t flash = FirstStray(MuzzleFlashPool, 0, [](const SpriteObject& f) {
    return f.frame < 0 || f.frame > 3 || f.ticks < 0 || f.ticks > 4;
  });
  // The three effect pools share one index space: explosions first, then flashes shifted by
  // kHitExplosionPoolSize, then markers shifted by both pool sizes. For example, flash slot 2 is
  // reported as kHitExplosionPoolSize + 2.
  if (flash >= 0) return kHitExplosionPoolSize + flash;
  // A marker needs the second or third selector, ticks 0..20 and a scale of 0.9..5.0.
  const int32_t marker = FirstStray(LockMarkerPool, 0, [](const SpriteObject& m) {
    return (m.selector != kSelectorSecond && m.selector != kSelectorThird) || m.ticks < 0 || m.ticks > 20 ||
           m.scale < 0.9 || m.scale > 5.0;
  });
  return marker >= 0 ? kHitExplosionPoolSize + kMuzzleFlashPoolSize + marker : -1;
}

FieldState CaptureField() {
  FieldState f{};
  const SpriteObject& ship = FieldPool[kShipSlot];
  f.shipInUse = ship.inUse;
  f.shipSelector = ship.selector;
  f.shipX = ship.x;
  f.shipY = ship.y;
  // The ship's ticks field is read as its bank counter.
  f.shipBank = ship.ticks;
  f.shipFrame = ship.frame;
  f.shipBlinkTimer = ship.aux1;
  f.shipBlinkFlag = ship.aux2;
  f.shipBlinkToggle = ship.aux3;
  const SpriteObject& boss = FieldPool[kBossSlot];
  f.bossInUse = boss.inUse;
  f.bossSelector = boss.selector;
  f.bossY = boss.y;
  f.bossHitPoints = boss.hitPoints;
  f.bossAngle = boss.angle;
  f.bossHitFlash = BossHitFlash;
  f.bossHitFlashTicks = BossHitFlashTicks;
  f.bossDeathStarted = BossDeathStarted;
  f.shakeX = ShakeX;
  f.shakeY = ShakeY;
  for (int n = 0; n < kTurretCount; ++n) {
    const SpriteObject& t = FieldPool[kFirstTurretSlot + n];
    // rotationSpeed is truncated to an int here, so the turret rule checks whole numbers (0..13).
    f.turrets[n] = {t.angle,     t.rotationMode, TruncateToInt(t.rotationSpeed), t.wayMode,   t.burstMode,
                    t.speedMode, t.coolDown,     t.shotCount,                    t.fireRequest};
  }
  f.overloadActive = OverloadActive;
  f.overloadTicks = OverloadTicks;
  f.bulletsFired = BulletsFired;
  f.bulletsOnScreen = BulletsOnScreen;
  // Counting from kFirstBulletSlot counts only FieldPool's bullet slots, not the ship, boss or
  // turrets.
  f.liveBullets = LiveSlots(FieldPool, kFirstBulletSlot);
  f.playerShots = LiveSlots(PlayerShotPool);
  f.hitExplosions = LiveSlots(HitExplosionPool);
  f.muzzleFlashes = LiveSlots(MuzzleFlashPool);
  f.lockMarkers = LiveSlots(LockMarkerPool);
  f.strayBullet = FirstStray(FieldPool, kFirstBulletSlot, StrayBullet);
  f.strayShot = FirstStray(PlayerShotPool, 0, [](const SpriteObject& s) {
    // A shot is stray only for a wrong kind or an x past the right edge; there is no left or
    // vertical bound.
    return s.kind != kKindPlayerShot || s.x > kScreenWidth;
  });
  f.strayEffect = StrayEffect();
  return f;
}

ConsoleState CaptureConsole() {
  ConsoleState c{};
  c.row = ConsoleRow;
  for (int r = 0; r < kConsoleRows; ++r) {
    // ConsoleState holds 6 values, 6 requests and 4 pair flags, so kConsoleRows and kTurretCount
    // must not exceed those sizes.
    c.values[r] = ConsoleValues[r];
    c.requests[r] = ConsoleRequests[r];
  }
  c.lastStep = LastConsoleStep;
  for (int n = 0; n < kTurretCount; ++n) c.pairFlags[n] = TurretPairFlags[n];
  return c;
}

HudState CaptureHud() {
  HudState h{};
  for (int i = 0; i < kStagePanels; ++i) h.panelOffsets[i] = PanelAnimation[i].offset;
  // Each bool adds 0 or 1, so gaugeBars is the count of live bar sprites.
  for (const SpriteObject& bar : GaugeBarSprites) h.gaugeBars += bar.inUse == 1;
  h.mute = MuteSprite.frame;
  h.strayDigit = -1;
  int index = 0;
  // index runs on across the four groups in call order, so the first clock digit is reported as
  // kConsoleDigits. Because strayDigit must still be below 0, only the first bad frame is kept.
  auto check = [&h, &index](const SpriteObject* sprites, int count) {
    for (int i = 0; i < count; ++i, ++index) {
      if (h.strayDigit < 0 && (sprites[i].frame < 0 || sprites[i].frame > 9)) h.strayDigit = index;
    }
  };
  check(ConsoleDigitSprites, kConsoleDigits);
  check(ClockDigitSprites, kClockDigits);
  check(TimeDigitSprites, kTimeDigits);
  check(ResultDigitSprites, kResultDigits);
  return h;
}

}  // namespace

GameState CaptureGameState(long frame, const HeldState& held) {
  // Only frame and held come from the caller; every other part is read from the game.
  GameState state;
  state.frame = frame;
  state.held = held;
  state.flow = CaptureFlow();
  state.pads = CapturePads();
  state.match = CaptureMatch();
  state.music = CaptureMusic();
  state.field = CaptureField();
  state.console = CaptureConsole();
  state.hud = CaptureHud();
  return state;
}

}  // namespace soak
