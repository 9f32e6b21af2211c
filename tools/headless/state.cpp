/*
 * Writes every area's fields into one line, in a fixed order.
 */
#include "tools/headless/state.h"

void WriteGameState(JsonLine& line) {
  WriteFlowState(line);
  WriteMatchState(line);
  WriteMusicState(line);
  WriteFieldState(line);
  WriteConsoleState(line);
  WriteHudState(line);
}
