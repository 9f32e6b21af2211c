// Every image the game draws and the four effect sounds, loaded once at
// start-up.
#pragma once

#include "game/flow.h"

// The menu's images: an entry for each mode, in the modes' order, then the
// arrows.
constexpr int kMenuArrowsImage = kGameModeCount;
constexpr int kMenuImageCount = kMenuArrowsImage + 1;

extern int TitleImage;
extern int StagePanelImages[3];
extern int NoiseImages[4];
extern int MessageImages[16];
extern int LabelImages[7];
extern int ConsoleRowImages[12];
extern int DigitImages[10];
extern int ClockDigitImages[10];
extern int MenuImages[kMenuImageCount];

struct EffectSoundSet {
  int confirm;
  int bossDown;
  int shipHit;
  int cursor;
};
extern EffectSoundSet EffectSounds;

void LoadAllImages();
void LoadBackgroundImages();
void LoadHudImages();
void LoadMenuImages();
void LoadEffectSounds();
void PlayConfirmSound();
void PlayBossDownSound();
void PlayShipHitSound();
void PlayCursorSound();
