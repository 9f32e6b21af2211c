// A fixture for the battle field's rules, frame by frame, without the frame
// loop: the kit in headless mode (so the field draws into the offscreen
// picture and GetRandomInt is seeded), the whole game state reset as at a
// return to the title, then put into a match in play: the playing screen,
// `mode`, ready message over, input not frozen. A sequencer object is made
// but not started, so no timer runs; tests move its step by hand.
//
//   class ShipRules : public FieldTest {};
//   TEST_F(ShipRules, ...) {
//     Pilot(kPadC);               // pad 1 holds C from this frame on
//     Frame();                    // one playing frame of field work
//     EXPECT_EQ(Ship().x, ...);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "field/field.h"
#include "game/assets.h"
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

class FieldTest : public ::testing::Test {
 protected:
  // Override to start in another mode.
  virtual GameMode Mode() const { return shooting_pl; }

  void SetUp() override {
    headless::Enable();
    headless::SeedRandom(1);
    ASSERT_EQ(KitInit(), 0);
    NewMatch();
    music_ = new ScMusic();
  }

  // The game state reset, then a match of Mode() in play.
  void NewMatch() {
    Input = InputLatch{};
    ResetGameState(false);
    CurrentScreen = kScreenPlaying;
    CurrentMode = Mode();
    ReadyFlag = 0;
    InputFrozen = 0;
  }

  void TearDown() override {
    if (effectsFolder_) {
      EffectSounds = savedEffects_;
      effectsFolder_.reset();
    }
    delete music_;
    music_ = nullptr;
    KitEnd();
    headless::Disable();
  }

  ScMusic& Music() { return *music_; }

  // Gives each of the four effects a sound of its own (one short WAV loaded
  // four times), so that IsSoundPlaying tells which effect a rule started.
  // The working folder is a scratch one until the test ends.
  void ListenToEffects() {
    effectsFolder_ = std::make_unique<fixture::ScratchFolder>();
    fixture::WriteBytes("effect.wav", fixture::WavBytes(22050, fixture::SquareWave(11025, 50, 8000)));
    savedEffects_ = EffectSounds;
    for (int* handle : {&EffectSounds.confirm, &EffectSounds.bossDown, &EffectSounds.shipHit, &EffectSounds.cursor}) {
      *handle = LoadSoundFile("effect.wav");
      ASSERT_NE(*handle, -1);
    }
  }

  // This frame's pad states; the previous frame's become Previous, as the
  // input step does.
  void Pilot(PadState bits) {
    Input.Pad1Previous = Input.Pad1Now;
    Input.Pad1Now = bits;
  }
  void Dj(PadState bits) {
    Input.DjPrevious = Input.DjNow;
    Input.DjNow = bits;
  }
  // Both pads for one frame: the usual way to step a test frame.
  void Pads(PadState pilot, PadState dj = 0) {
    Pilot(pilot);
    Dj(dj);
  }

  // One playing frame's field work, in the frame loop's order.
  void Frame() { UpdateBattleField(Music()); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // The same with the pads held for every frame.
  void FramesHolding(int count, PadState pilot, PadState dj = 0) {
    for (int i = 0; i < count; ++i) {
      Pads(pilot, dj);
      Frame();
    }
  }

  // The sequencer's next step, as the timer would leave it.
  void SetStep(int16_t step) { Music().step = step; }

  SpriteObject& Ship() { return FieldPool[kShipSlot]; }
  SpriteObject& Boss() { return FieldPool[kBossSlot]; }
  SpriteObject& Turret(int n) { return FieldPool[kFirstTurretSlot + n]; }

  long LiveBullets() const { return LiveSlots(FieldPool, kFirstBulletSlot); }
  template <int32_t kSlots>
  static long Live(const SpriteObject (&pool)[kSlots]) {
    return LiveSlots(pool);
  }

  // A flying bullet placed by hand (not fired, not counted), for the
  // collision and flight rules.
  SpriteObject& PlaceBullet(int32_t slot, double x, double y, double dirX = 0.0, double dirY = 0.0,
                            double speed = 0.0) {
    SpriteObject& bullet = FieldPool[slot];
    bullet = BulletTemplate;
    bullet.preciseX = x;
    bullet.preciseY = y;
    bullet.x = TruncateToInt(x);
    bullet.y = TruncateToInt(y);
    bullet.dirX = dirX;
    bullet.dirY = dirY;
    bullet.speed1 = speed;
    bullet.inUse = 1;
    return bullet;
  }

  // A player shot placed by hand that meets the boss's first box (1 damage)
  // in the next frame's shot pass.
  SpriteObject& ShotAtBoss(int32_t slot = 0) {
    SpriteObject& shot = PlayerShotPool[slot];
    shot = PlayerShotTemplate;
    shot.preciseX = Boss().x + 40.0;
    shot.preciseY = Boss().y + 20.0;
    shot.x = TruncateToInt(shot.preciseX);
    shot.y = TruncateToInt(shot.preciseY);
    shot.inUse = 1;
    return shot;
  }

  // A still bullet over the flying ship's box: it hits in the next field
  // pass, after the boss and the turrets have run.
  SpriteObject& BulletOnShip(int32_t slot = 100) { return PlaceBullet(slot, Ship().x + 14.0, Ship().y + 5.0); }

  // The four drum tracks emptied, so no turret is armed unless a test asks.
  void SilenceDrums() {
    for (int track = 0; track < kTrackCount - 1; ++track) {
      for (ScStep& step : Music().tracks[track]) step.on = 0;
    }
  }

 private:
  ScMusic* music_ = nullptr;
  std::unique_ptr<fixture::ScratchFolder> effectsFolder_;
  EffectSoundSet savedEffects_{};
};
