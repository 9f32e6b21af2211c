// Match rules, end conditions, scores and the best scores.
#pragma once

#include <cstdint>

#include "game/flow.h"

class ScMusic;

// What each mode is: the ship is flown in every mode but the two music
// modes; the DJ is a recording (replay.dat, battle.dat) in the two shooting
// modes, where the pilot plays alone for a score and its result screen.
constexpr bool ShipIsFlown(GameMode mode) { return mode == shooting_pl || mode == shooting_lp || mode == taisen; }
constexpr bool DjIsRecording(GameMode mode) { return mode == shooting_pl || mode == shooting_lp; }
// The clock counts down in these; in the others it stands at kClockStart.
constexpr bool HasClock(GameMode mode) { return mode == shooting_pl || mode == music_rc || mode == taisen; }

extern int32_t ShipLives;
extern int32_t BossLives;
extern int32_t Bombs;
extern int32_t BossKills;
extern int32_t Clock;
extern int32_t ClockTicks;
extern int32_t PlayFrames;
extern int32_t SurvivalFrames;
extern int32_t InputFrozen;
extern int32_t ReadyFlag;
extern int32_t ReadyTicks;
extern int32_t GoFlag;
extern int32_t GoTicks;
extern int32_t TimeUpFlag;
extern int32_t Player1WinFlag;
extern int32_t Player2WinFlag;
extern int32_t GameOverFlag;
extern int32_t RecordEndFlag;
extern int32_t EndTicks;
extern int32_t SkipResult;
extern int32_t ResultTicks;
extern int32_t Score;

// shooting_pl's and shooting_lp's, each at its mode's place.
extern int32_t BestScores[2];
static_assert(shooting_pl == 0 && shooting_lp == 1, "BestScores is indexed by the mode");

constexpr int32_t kStartLives = 3;  // the ship's and the boss's
constexpr int32_t kStartBombs = 3;  // and what a lost life refills them to
constexpr int32_t kClockStart = 99;
// The clock counts one down in the frame its ticks pass this: every 111
// frames of play.
constexpr int32_t kLastClockTick = 110;
// The ready message's frames; play begins in the frame after them.
constexpr int32_t kReadyFrames = 300;
// The end message's frames after the one that raised an end flag; the
// frame after them turns to the result screen.
constexpr int32_t kEndMessageFrames = 300;
// In the endless mode the recording's play (without its last clock counts
// and its end message) loops after this many frames of play, back to
// kReplayLoopStart (pads.h); its ready message is heard only once.
constexpr int32_t kReplayLoopFrames = 10890;

// An end flag is raised: the match has ended and its end message shows.
bool AnyEndFlag();

// What each count left at the end of a match is worth: the clock, bombs and
// lives of shooting_pl; the whole seconds survived and the boss kills of
// shooting_lp.
constexpr int32_t kClockBonus = 50;
constexpr int32_t kBombBonus = 1000;
constexpr int32_t kLifeBonus = 10000;
constexpr int32_t kSurvivalSecondBonus = 50;
constexpr int32_t kBossKillBonus = 1000;
constexpr int32_t kFramesPerSecond = 60;

// The counts stop here, so that they fit their places on the HUD: two
// digits of boss kills, and 59:59 survived.
constexpr int32_t kBossKillCap = 99;
constexpr int32_t kSurvivalCap = 3599 * kFramesPerSecond;

// The match state back to its start values (part of the game-state reset).
void ResetMatchState();
void UpdateMatchRules(ScMusic& music);
void UpdateResultScreen();
void ReadHiscoreFile();
void WriteHiscoreFile();
