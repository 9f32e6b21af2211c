/*
 * Loads every image the game draws and the four effect sounds into global handles, and plays those
 * sounds. Each handle starts at -1 and stays there until its loader runs. LoadAllImages sets the
 * transparent colour and then runs the group loaders in turn. Every image path is built as folder,
 * name and suffix, and each handle gets whatever LoadGraphFile returns. The sounds are loaded
 * separately by LoadEffectSounds, which ResetGameState calls only at start-up, so the play
 * functions need that call to have happened first.
 */
#include "game/assets.h"

#include <cstdio>
#include <iterator>

#include "field/field.h"
#include "platform/kit.h"

int TitleImage = -1;
int StagePanelImages[3] = {-1, -1, -1};
int NoiseImages[4] = {-1, -1, -1, -1};
int MessageImages[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int LabelImages[7] = {-1, -1, -1, -1, -1, -1, -1};
int ConsoleRowImages[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int DigitImages[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int ClockDigitImages[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Listed by hand: a -1 for each image, as one left out would start at 0.
int MenuImages[kMenuImageCount] = {-1, -1, -1, -1, -1, -1, -1};
static_assert(kMenuImageCount == 7, "a -1 above for each of the menu's images");
EffectSoundSet EffectSounds = {-1, -1, -1, -1};

namespace {

// Index i here is index i of StagePanelImages.
constexpr const char* kStagePanelNames[3] = {"dj_player", "dj_set", "game_player"};
constexpr const char* kMessageNames[16] = {
    "ready",  "go",     "time_up", "player1_win", "player2_win", "game_over",
    "reco_end", "bonus", "bomb_r", "player",     "defeat",      "score",
    "result", "x",      "equal",   "hiscore"};
constexpr const char* kLabelNames[7] = {"time", "min", "mute", "mute_y", "mute_bar", "hp", "bomb"};
// Six names give twelve images: row r's plain image goes to ConsoleRowImages[2r] and its "_b"
// image to [2r+1].
constexpr const char* kConsoleRowNames[6] = {"mldsnd", "mldflt", "mldeft",
                                             "drmsnd", "drmptn", "drmeft"};
// The order is the modes' order and then the arrows, so "gameend" is entry 5 and "sayuu" is
// kMenuArrowsImage.
constexpr const char* kMenuNames[] = {"shooting_pl", "shooting_lp", "music_rc", "music_lp",
                                      "taisen",      "gameend",     "sayuu"};
static_assert(std::size(kMenuNames) == kMenuImageCount, "a name for each of the menu's images");

// Builds the path with snprintf, which cuts off anything past 95 characters, so an overlong path
// loads a truncated name. For example, "image/font/" + "7" + "_time.bmp" gives
// "image/font/7_time.bmp".
void LoadImage(int& handle, const char* folder, const char* name, const char* suffix) {
  char path[96];
  std::snprintf(path, sizeof path, "%s%s%s", folder, name, suffix);
  handle = LoadGraphFile(path);
}

void LoadSound(int& handle, const char* path) { handle = LoadSoundFile(path); }

// Every name is looked up in image/font/ with ".bmp". Count must not be more than the length of
// either array.
void LoadNamedImages(int* handles, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) LoadImage(handles[i], "image/font/", names[i], ".bmp");
}

}  // namespace

void LoadAllImages() {
  SetTransparentColor(0, 255, 128);
  LoadBackgroundImages();
  LoadShipImages();
  LoadBossImages();  // with the hit explosions, muzzle flashes and lock marker
  LoadTurretImage();
  LoadBulletImages();
  LoadPlayerShotImage();
  LoadHudImages();
  LoadMenuImages();
}

void LoadBackgroundImages() {
  LoadImage(TitleImage, "image/bg/", "tb_title", ".jpg");
  for (int i = 0; i < 3; ++i) LoadImage(StagePanelImages[i], "image/bg/", kStagePanelNames[i], ".bmp");
  for (int i = 0; i < 4; ++i) {
    char name[16];
    // With i+1, the file names run noise01 to noise04, so NoiseImages[0] is noise01.jpg.
    std::snprintf(name, sizeof name, "noise%02d", i + 1);
    LoadImage(NoiseImages[i], "image/bg/", name, ".jpg");
  }
}

void LoadHudImages() {
  LoadNamedImages(MessageImages, kMessageNames, 16);
  LoadNamedImages(LabelImages, kLabelNames, 7);
  for (int row = 0; row < 6; ++row) {
    LoadImage(ConsoleRowImages[2 * row], "image/font/", kConsoleRowNames[row], ".bmp");
    LoadImage(ConsoleRowImages[2 * row + 1], "image/font/", kConsoleRowNames[row], "_b.bmp");
  }
  for (int d = 0; d < 10; ++d) {
    // A one-character name from '0' to '9'; the rest of the array is zero, so the string ends
    // after the digit.
    char name[4] = {static_cast<char>('0' + d), '\0'};
    LoadImage(DigitImages[d], "image/font/", name, ".bmp");
    LoadImage(ClockDigitImages[d], "image/font/", name, "_time.bmp");
  }
}

void LoadMenuImages() {
  LoadNamedImages(MenuImages, kMenuNames, kMenuImageCount);
}

void LoadEffectSounds() {
  // The sound files are read from sound/, one for each EffectSoundSet field.
  LoadSound(EffectSounds.confirm, "sound/beauty.wav");
  LoadSound(EffectSounds.bossDown, "sound/wonder.wav");
  LoadSound(EffectSounds.shipHit, "sound/ouch.wav");
  LoadSound(EffectSounds.cursor, "sound/1b.wav");
}

// All four play functions pass the same mode and flag and differ only in the handle.
void PlayConfirmSound() { PlaySoundHandle(EffectSounds.confirm, kPlayBackground, 1); }
void PlayBossDownSound() { PlaySoundHandle(EffectSounds.bossDown, kPlayBackground, 1); }
void PlayShipHitSound() { PlaySoundHandle(EffectSounds.shipHit, kPlayBackground, 1); }
void PlayCursorSound() { PlaySoundHandle(EffectSounds.cursor, kPlayBackground, 1); }
