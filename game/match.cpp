/*
 * Holds the match state that the HUD, the pads and the drawing code read, and moves it on once per
 * call of UpdateMatchRules, each call counted as a frame. A match runs from the ready message
 * through the go message and play until an end flag is raised. Then it freezes input, pauses the
 * music and, after the end message, computes the score and turns to the result screen.
 * UpdateResultScreen then goes back to the title, keeping a new best score in hiscore.dat as two
 * words.
 */
#include "game/match.h"

#include "game/datafile.h"
#include "game/flow.h"
#include "game/pads.h"
#include "music/sc_music.h"

int32_t ShipLives;
int32_t BossLives;
int32_t Bombs;
int32_t BossKills;
int32_t Clock;
int32_t ClockTicks;
int32_t PlayFrames;
int32_t SurvivalFrames;
int32_t InputFrozen;
int32_t ReadyFlag;
int32_t ReadyTicks;
int32_t GoFlag;
int32_t GoTicks;
int32_t TimeUpFlag;
int32_t Player1WinFlag;
int32_t Player2WinFlag;
int32_t GameOverFlag;
int32_t RecordEndFlag;
int32_t EndTicks;
int32_t SkipResult;
int32_t ResultTicks;
int32_t Score;

int32_t BestScores[2];

namespace {

// An existing hiscore.dat that cannot be read may hold the other mode's
// best score, so it is never written over: a new best then holds for this
// run only.
bool HiscoreFileUnreadable = false;

// Ticks must pass 60, so the go message shows for 61 frames.
constexpr int32_t kGoFrames = 60;
constexpr int32_t kResultFrames = 1800;

// Either bit alone leaves, because Pad1Pressed tests for any set bit.
constexpr PadState kLeaveBits = kPadBack | kPadStart;

void ClearEndFlags() {
  TimeUpFlag = 0;
  Player1WinFlag = 0;
  Player2WinFlag = 0;
  GameOverFlag = 0;
  RecordEndFlag = 0;
}

// Example for shooting_pl: a clock of 40, 2 bombs and 1 life give 2000 + 2000 + 10000 = 14000.
// Other modes leave Score as it stands.
void ComputeScore() {
  if (CurrentMode == shooting_pl) {
    Score = Clock * kClockBonus + Bombs * kBombBonus + ShipLives * kLifeBonus;
  } else if (CurrentMode == shooting_lp) {
    Score = (SurvivalFrames / kFramesPerSecond) * kSurvivalSecondBonus + BossKills * kBossKillBonus;
  }
}

}  // namespace

bool AnyEndFlag() {
  return TimeUpFlag || Player1WinFlag || Player2WinFlag || GameOverFlag || RecordEndFlag;
}

// Input starts frozen under the ready message; UpdateMatchRules frees it when the ready ticks run
// out.
void ResetMatchState() {
  ShipLives = kStartLives;
  BossLives = kStartLives;
  Bombs = kStartBombs;
  BossKills = 0;
  Clock = kClockStart;
  ClockTicks = 0;
  PlayFrames = 0;
  SurvivalFrames = 0;
  InputFrozen = 1;
  ReadyFlag = 1;
  ReadyTicks = 0;
  GoFlag = 0;
  GoTicks = 0;
  ClearEndFlags();
  EndTicks = 0;
  SkipResult = 0;
  ResultTicks = 0;
  Score = 0;
}

void UpdateMatchRules(ScMusic& music) {
  if (ReadyFlag == 1) {
    if (++ReadyTicks > kReadyFrames) {
      ReadyFlag = 0;
      ReadyTicks = 0;
      GoFlag = 1;
      GoTicks = 0;
      InputFrozen = 0;
    }
  }

  if (GoFlag == 1) {
    if (++GoTicks > kGoFrames) {
      GoFlag = 0;
      GoTicks = 0;
    }
  }

  // Runs every frame an end flag stands, so input stays frozen and the music paused. On the 301st
  // frame a boss win in shooting_pl sets SkipResult, and the score is computed before the screen
  // turns.
  if (AnyEndFlag()) {
    InputFrozen = 1;
    music.Pause();
    if (++EndTicks > kEndMessageFrames) {
      if (CurrentMode == shooting_pl && Player2WinFlag) SkipResult = 1;
      ClearEndFlags();
      EndTicks = 0;
      ComputeScore();
      if (DjIsRecording(CurrentMode) && !SkipResult) music.Play();
      CurrentScreen = kScreenResult;
    }
  }

  // Play frames count only between the ready message and an end flag.
  if (CurrentScreen == kScreenPlaying && ReadyFlag == 0 && !AnyEndFlag()) {
    ++PlayFrames;
    if (CurrentMode == shooting_lp) {
      // In the endless mode the DJ's recording rewinds its cursor instead of running out.
      if (PlayFrames > kReplayLoopFrames) {
        RewindReplay();
        PlayFrames = 0;
      }
      if (SurvivalFrames < kSurvivalCap) ++SurvivalFrames;
    }
    if (CurrentMode == shooting_pl || CurrentMode == taisen) {
      if (ShipLives <= 0) Player2WinFlag = 1;
      if (BossLives <= 0) Player1WinFlag = 1;
    } else if (CurrentMode == shooting_lp) {
      if (ShipLives <= 0) GameOverFlag = 1;
    }
  }

  if (CurrentMode == music_lp && Pad1Pressed(kLeaveBits)) GameOverFlag = 1;

  // ClockTicks runs 0..110, so the clock drops every 111 frames. At zero music_rc ends its
  // recording; otherwise the side with more lives wins, and equal lives mean time up.
  if (HasClock(CurrentMode) && CurrentScreen == kScreenPlaying && ReadyFlag == 0 &&
      !AnyEndFlag()) {
    if (++ClockTicks > kLastClockTick) {
      ClockTicks = 0;
      --Clock;
      if (Clock <= 0) {
        Clock = 0;
        if (CurrentMode == music_rc) {
          RecordEndFlag = 1;
        } else if (ShipLives > BossLives) {
          Player1WinFlag = 1;
        } else if (ShipLives < BossLives) {
          Player2WinFlag = 1;
        } else {
          TimeUpFlag = 1;
        }
      }
    }
  }
}

void UpdateResultScreen() {
  if (SkipResult) {
    SkipResult = 0;
    CurrentMode = gameend;
    Score = 0;
    CurrentScreen = kScreenTitle;
  }

  if (DjIsRecording(CurrentMode)) {
    // Either 1801 frames or a back or start press ends the screen. The best score is checked every
    // frame, indexed by mode.
    if (++ResultTicks > kResultFrames || Pad1Pressed(kLeaveBits)) {
      ResultTicks = 0;
      CurrentScreen = kScreenTitle;
    }
    int32_t& best = BestScores[CurrentMode];
    if (best < Score) {
      best = Score;
      WriteHiscoreFile();
    }
  } else {
    CurrentScreen = kScreenTitle;
  }
}

void ReadHiscoreFile() {
  // Entries the file does not hold keep their values; a partial word is
  // ignored rather than half-filled.
  uint32_t words[2] = {static_cast<uint32_t>(BestScores[0]), static_cast<uint32_t>(BestScores[1])};
  const long read = ReadWordFile(kHiscoreFile, words, 2);
  // An unreadable file blocks later writes; a read of zero words or fewer keeps both scores.
  HiscoreFileUnreadable = read == kFileUnreadable;
  if (read <= 0) return;
  BestScores[0] = static_cast<int32_t>(words[0]);
  BestScores[1] = static_cast<int32_t>(words[1]);
}

void WriteHiscoreFile() {
  // Written beside the old file and renamed over it, so a crash or a full
  // disk mid-write never costs the best scores already kept. A failure
  // leaves the new best for this run only.
  if (HiscoreFileUnreadable) return;
  const uint32_t words[2] = {static_cast<uint32_t>(BestScores[0]),
                             static_cast<uint32_t>(BestScores[1])};
  SaveWordFile(kHiscoreFile, words, 2);
}
