#include "game/match.h"
#include "tools/headless/state.h"

// Writes the match's part of the state line: lives, bombs, kills, the clock and frame counts, the
// phase flags from ready to record end, and the scores, each read straight from the match's
// globals.
void WriteMatchState(JsonLine& line) {
  line.Int("ShipLives", ShipLives);
  line.Int("BossLives", BossLives);
  line.Int("Bombs", Bombs);
  line.Int("BossKills", BossKills);
  line.Int("Clock", Clock);
  line.Int("ClockTicks", ClockTicks);
  line.Int("PlayFrames", PlayFrames);
  line.Int("SurvivalFrames", SurvivalFrames);
  line.Int("InputFrozen", InputFrozen);
  line.Int("ReadyFlag", ReadyFlag);
  line.Int("GoFlag", GoFlag);
  line.Int("TimeUpFlag", TimeUpFlag);
  line.Int("Player1WinFlag", Player1WinFlag);
  line.Int("Player2WinFlag", Player2WinFlag);
  line.Int("GameOverFlag", GameOverFlag);
  line.Int("RecordEndFlag", RecordEndFlag);
  line.Int("EndTicks", EndTicks);
  line.Int("ResultTicks", ResultTicks);
  line.Int("Score", Score);
  // Two entries, in array order.
  line.IntArray("BestScores", BestScores, 2);
  line.Int("SkipResult", SkipResult);
  line.Int("ReadyTicks", ReadyTicks);
  line.Int("GoTicks", GoTicks);
}
