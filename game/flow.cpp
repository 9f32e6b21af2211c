#include "game/flow.h"

#include "field/field.h"
#include "game/assets.h"
#include "game/hud.h"
#include "game/match.h"
#include "game/pads.h"
#include "game/starfield.h"
#include "game/title_menu.h"
#include "music/sc_music.h"
#include "platform/kit.h"

ScreenState CurrentScreen = kScreenTitle;
GameMode CurrentMode = shooting_pl;
int32_t FadeActive = 0;
int32_t FadeTicks = 255;
int32_t NoiseTicks = 0;
int32_t NoiseFrame = 0;

namespace {

constexpr int32_t kFadeRest = 255;
constexpr int32_t kFadeStep = 10;
// The first noise image shows for this many frames, every later one for one
// frame more (the tick counter starts at 0 but is raised before the test).
constexpr int32_t kNoiseHold = 4;
constexpr int kNoiseImageCount = 4;

constexpr PadState kTitlePressBits = kPadBack | kPadStart;
constexpr PadState kMenuConfirmBits = kPadBack | kPadStart | kPadB | kPadC | kPadA;

// The sequencer steps through its settings one at a time; these are the
// sizes of the cycles stepped back to 0 on a return to the title.
constexpr int kMelodyInstruments = 4;
constexpr int kDrumKits = 4;

ScMusic* Running = nullptr;

enum class FrameEnd { kPresent, kExit };

void EndTransition() {
  FadeTicks = kFadeRest;
  FadeActive = 0;
  NoiseTicks = 0;
  NoiseFrame = 0;
}

void AdvanceNoise() {
  if (++NoiseTicks > kNoiseHold) {
    NoiseTicks = 0;
    if (++NoiseFrame >= kNoiseImageCount) NoiseFrame = 0;
  }
}

void DrawNoise() { DrawGraph(0, 0, NoiseImages[NoiseFrame], 1); }

void TitleFrame() {
  if (FadeActive == 1) {
    FadeTicks -= kFadeStep;
    if (FadeTicks < 0) {
      EndTransition();  // a black frame before the title shows
      return;
    }
    AdvanceNoise();
    DrawNoise();
    return;
  }
  if (Pad1Pressed(kTitlePressBits)) {
    CurrentScreen = kScreenMenu;
    PlayConfirmSound();
  }
  UpdateStarField();
  DrawTitleBackground();
  DrawStarField();
}

void StartMatch(ScMusic& music) {
  EndTransition();
  CurrentScreen = kScreenPlaying;
  if (!ShipIsFlown(CurrentMode)) FieldPool[kShipSlot].inUse = 0;
  if (DjIsRecording(CurrentMode)) ReadReplayFile();
  music.Play();
}

FrameEnd MenuFrame(ScMusic& music) {
  if (FadeActive == 1) {
    FadeTicks -= kFadeStep;
    if (FadeTicks < 0) {
      StartMatch(music);  // presented black; play begins next frame
      return FrameEnd::kPresent;
    }
  } else if (Pad1Pressed(kMenuConfirmBits)) {
    FadeActive = 1;
    CurrentMode = MenuCursor;
    if (CurrentMode == gameend) return FrameEnd::kExit;
    PlayConfirmSound();
  }
  // The cursor is frozen from the confirm frame on, so a cursor press made
  // together with the confirm does not change the entry chosen.
  if (FadeActive == 0) UpdateMenuCursor();
  UpdateStarField();
  DrawTitleBackground();
  DrawMenu();
  DrawStarField();
  if (DjIsRecording(MenuCursor)) DrawMenuHiscore();
  if (FadeActive == 1) {
    AdvanceNoise();
    DrawNoise();
  }
  return FrameEnd::kPresent;
}

void PlayingFrame(ScMusic& music) {
  UpdateMatchRules(music);
  if (CurrentScreen != kScreenPlaying) return;  // the end message ran out: black

  UpdateStarField();
  UpdateHudDigits();
  UpdateBattleField(music);

  DrawStagePanels();
  DrawStarField();
  DrawBattleField();
  DrawHud();
  if (ShipIsFlown(CurrentMode)) {
    DrawBossHealthBar();
    DrawLivesAndBombs();
  }
}

void ResultFrame(ScMusic& music) {
  UpdateResultScreen();
  if (CurrentScreen == kScreenResult) {
    UpdateStarField();
    DrawStagePanels();
    UpdateHudDigits();
    DrawStarField();
    DrawHud();
  } else if (CurrentScreen == kScreenTitle) {
    ReturnToTitle(music);  // presented black; the title's noise follows
  }
}

// Steps a cyclic setting forward until it wraps back to 0.
template <typename Step>
void StepBackToZero(int value, int cycle, Step step) {
  if (value == 0) return;
  for (int i = 0; i < cycle - value; ++i) step();
}

}  // namespace

ScMusic* RunningMusic() { return Running; }

void UpdateBattleField(ScMusic& music) {
  const PadState pilot = Input.Pad1Now;
  UpdateFieldObjects(music, pilot);
  UpdatePlayerShots(music, pilot);
  UpdateHitExplosions(music, pilot);
  UpdateMuzzleFlashes(music, pilot);
  UpdateLockMarkers(music, pilot);
  UpdateDjConsole(music);
  UpdateOverload(music);
  ApplyConsoleToTurret();
  ArmTurretsFromMusic(music);
}

// The frame the menu's fade ends in starts the match and is presented black
// (MenuFrame); the match's first playing frame counts its ready message on
// from 0. A frame whose end message runs out leaves the result screen.
bool FieldDrawn() { return CurrentScreen == kScreenPlaying && !(ReadyFlag == 1 && ReadyTicks == 0); }

void DrawBattleField() {
  DrawPlayerShots();
  DrawFieldObjects();
  DrawHitExplosions();
  DrawMuzzleFlashes();
  DrawLockMarkers();
}

void ResetGameState(bool atStartUp) {
  CurrentScreen = kScreenTitle;
  FadeActive = 0;
  FadeTicks = kFadeRest;
  MenuCursor = shooting_pl;
  CurrentMode = shooting_pl;
  NoiseTicks = 0;
  NoiseFrame = 0;

  ResetMatchState();
  BulletsOnScreen = 0;
  BulletsFired = 0;
  ClearReplayBuffer();
  InitFieldObjects();
  ClearPlayerShots();
  ClearHitExplosions();
  ClearMuzzleFlashes();
  ClearLockMarkers();

  ResetTurretSettings();
  if (atStartUp) LoadEffectSounds();
  ResetDjConsole();
  InitHudSprites();
  ResetOverload();
  InitMenuSprites();
  InitStarField();
  ResetBossState();
  ResetPanelAnimation();
  ResetFieldShake();
}

void ResetGame(bool atStartUp) {
  SetDrawTarget(kDrawTargetBack);
  SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
  if (atStartUp) LoadAllImages();
  ResetGameState(atStartUp);
}

void ReturnToTitle(ScMusic& music) {
  music.Pause();
  if (CurrentMode == music_rc) WriteReplayFile();
  ResetGame(false);

  // The sequencer's settings only step forward, so each is stepped round
  // to 0. The melody filter is the exception: it steps down.
  StepBackToZero(music.GetMelodyInstrument(), kMelodyInstruments,
                 [&music] { music.NextMelodyInstrument(); });
  for (int v = music.GetMelodyFilter(); v > 0; --v) music.LowerMelodyFilter();
  StepBackToZero(music.GetDrumKit(), kDrumKits, [&music] { music.NextDrumKit(); });
  StepBackToZero(music.GetDrumPattern(), kPatternCount, [&music] { music.NextDrumPattern(); });

  FadeActive = 1;
}

int GameMain() {
  ChangeWindowMode(1);
  SetScreenMode(kScreenWidth, kScreenHeight, 16, -1);
  SetWindowTitle("Tambrel");
  SetLogFileEnabled(0);
  if (KitInit() < 0) return -1;

  ResetGame(true);
  ScMusic music;
  Running = &music;
  music.Start();
  BestScores[0] = 0;
  BestScores[1] = 0;
  ReadHiscoreFile();

  for (;;) {
    if (PumpWindowMessages() < 0 || CheckKeyDown(kKeyEscape) == 1) break;
    ReadPads();
    ClearDrawTarget();
    FrameEnd end = FrameEnd::kPresent;
    switch (CurrentScreen) {
      case kScreenTitle:
        TitleFrame();
        break;
      case kScreenMenu:
        end = MenuFrame(music);
        break;
      case kScreenPlaying:
        PlayingFrame(music);
        break;
      case kScreenResult:
        ResultFrame(music);
        break;
      default:
        break;
    }
    if (end == FrameEnd::kExit) break;
    PresentFrame();
  }

  // The sequencer's timer must be gone before the kit it plays through.
  music.Stop();
  KitEnd();
  Running = nullptr;
  return 0;
}
