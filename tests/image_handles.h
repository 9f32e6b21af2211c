// Every image handle of the game back to "none", as in a program that has
// not loaded anything yet: tests that load their own images leave no handle
// behind for the next test.
#pragma once

#include "game/assets.h"

inline void ClearImageHandles() {
  TitleImage = -1;
  for (int& h : StagePanelImages) h = -1;
  for (int& h : NoiseImages) h = -1;
  for (int& h : MessageImages) h = -1;
  for (int& h : LabelImages) h = -1;
  for (int& h : ConsoleRowImages) h = -1;
  for (int& h : DigitImages) h = -1;
  for (int& h : ClockDigitImages) h = -1;
  for (int& h : MenuImages) h = -1;
}
