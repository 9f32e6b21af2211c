// The game's state after a frame, as the soak's invariants read it: one part
// per area, each taken by its own capture function (game_state.cpp).
//
// An area that lands (the battle field, the DJ console, the HUD) adds its
// part here, its capture in game_state.cpp and its invariants in a file of
// its own (see invariants.h).
#pragma once

#include <cstdint>

#include "game/pads.h"

namespace soak {

// What the soak held on the pads in the frame (it sets them at the frame's
// top, before the game reads them).
struct HeldState {
  uint32_t pad1 = 0;      // the first joypad
  uint32_t pad2 = 0;      // the second joypad
  uint32_t keyboard = 0;  // the keyboard's part of pad 1, as PadState bits
};

struct FlowState {
  int32_t screen;
  int32_t mode;
  int32_t fadeActive;
  int32_t fadeTicks;
  int32_t noiseTicks;
  int32_t noiseFrame;
  int32_t menuCursor;
};

struct PadsState {
  InputLatch input;
  int32_t replayCursor;
  uint32_t wordBehindCursor;  // ReplayWords[cursor - 1], 0 on word 0
};

struct MatchState {
  int32_t shipLives;
  int32_t bossLives;
  int32_t bombs;
  int32_t bossKills;
  int32_t clock;
  int32_t clockTicks;
  int32_t playFrames;
  int32_t survivalFrames;
  int32_t inputFrozen;
  int32_t readyFlag;
  int32_t readyTicks;
  int32_t goFlag;
  int32_t goTicks;
  int32_t timeUpFlag;
  int32_t player1WinFlag;
  int32_t player2WinFlag;
  int32_t gameOverFlag;
  int32_t recordEndFlag;
  int32_t endTicks;
  int32_t skipResult;
  int32_t resultTicks;
  int32_t score;
  int32_t bestScores[2];
  bool anyEndFlag;  // the game's AnyEndFlag() over the flags above
};

struct MusicState {
  int32_t step;
  int32_t tickCount;
  int32_t playing;
  int32_t melodyInstrument;
  int32_t melodyFilter;
  int32_t drumPattern;
  int32_t drumKit;
  int32_t drumMuteSteps;
};

// The battle field: the ship, the boss, the turrets, the overload, and
// what every live slot of the pools holds.
struct TurretState {
  int32_t angle;
  int32_t rotationMode;
  int32_t rotationSpeed;  // truncated
  int32_t wayMode;
  int32_t burstMode;
  int32_t speedMode;
  int32_t coolDown;
  int32_t shotCount;
  int32_t fireRequest;
};

struct FieldState {
  int32_t shipInUse;
  int32_t shipSelector;
  int32_t shipX, shipY;
  int32_t shipBank;  // the bank counter, or the blast's ticks
  int32_t shipFrame;
  int32_t shipBlinkTimer, shipBlinkFlag, shipBlinkToggle;
  int32_t bossInUse;
  int32_t bossSelector;
  int32_t bossY;
  int32_t bossHitPoints;
  int32_t bossAngle;
  int32_t bossHitFlash, bossHitFlashTicks, bossDeathStarted;
  int32_t shakeX, shakeY;
  TurretState turrets[4];
  int32_t overloadActive, overloadTicks;
  int32_t bulletsFired, bulletsOnScreen;
  int32_t liveBullets, playerShots, hitExplosions, muzzleFlashes, lockMarkers;
  // Live slots whose fields break their kind's ranges (the slot of the
  // first, or -1), found when the state is taken.
  int32_t strayBullet, strayShot, strayEffect;
};

struct ConsoleState {
  int32_t row;
  int32_t values[6];
  int32_t requests[6];
  int32_t lastStep;
  int32_t pairFlags[4];
};

struct HudState {
  int32_t panelOffsets[3];
  int32_t gaugeBars;
  int32_t mute;         // the mute label's frame
  int32_t strayDigit;   // a HUD digit sprite whose frame is not 0..9 (its index in the capture order), or -1
};

struct GameState {
  long frame = 0;  // of the run of the game, from 1
  HeldState held;
  FlowState flow{};
  PadsState pads{};
  MatchState match{};
  MusicState music{};
  FieldState field{};
  ConsoleState console{};
  HudState hud{};
};

// The state as the frame left it (called at the frame's end).
GameState CaptureGameState(long frame, const HeldState& held);

}  // namespace soak
