// The spine of the program: the entry point, the frame loop, the screens and
// every way out.
#pragma once

#include <cstdint>

class ScMusic;

using GameMode = int32_t;
constexpr GameMode shooting_pl = 0;
constexpr GameMode shooting_lp = 1;
constexpr GameMode music_rc = 2;
constexpr GameMode music_lp = 3;
constexpr GameMode taisen = 4;
constexpr GameMode gameend = 5;  // quit: the menu's last entry, never played
// Every mode the menu offers, gameend included.
constexpr int kGameModeCount = gameend + 1;

using ScreenState = int32_t;
constexpr ScreenState kScreenTitle = 0;
constexpr ScreenState kScreenMenu = 1;
constexpr ScreenState kScreenPlaying = 2;
constexpr ScreenState kScreenResult = 4;

extern ScreenState CurrentScreen;
extern GameMode CurrentMode;
extern int32_t FadeActive;
extern int32_t FadeTicks;
extern int32_t NoiseTicks;
extern int32_t NoiseFrame;

// The whole program: start-up, the frame loop, the exits. Returns 0 after
// an exit, -1 when the kit cannot start.
int GameMain();

// The sequencer of the running GameMain, or nullptr outside it (for the
// headless driver's state lines).
ScMusic* RunningMusic();

// The playing frame's field work, in its order: the five pools' behaviours
// (given pad 1's state), the DJ console, the overload, the turret set-up
// from the console and the turrets armed from the music.
void UpdateBattleField(ScMusic& music);
// The field's drawing, over the stars: player shots, field objects, hit
// explosions, muzzle flashes, lock markers.
void DrawBattleField();
// Whether the frame just run drew the battle field, from the state it left:
// only the playing screen does, and not in a match's first frame, which is
// presented black.
bool FieldDrawn();

void ResetGame(bool atStartUp);
void ResetGameState(bool atStartUp);
void ReturnToTitle(ScMusic& music);
