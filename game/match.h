// Match rules, end conditions, scores and the best scores.
#pragma once

#include <cstdint>

class ScMusic;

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

extern int32_t BestScores[2];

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
