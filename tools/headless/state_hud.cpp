// The HUD's part of the headless driver's state line: the stage panels'
// pulse and the overload gauge.
#include <cstdint>

#include "game/hud.h"
#include "tools/headless/state.h"

void WriteHudState(JsonLine& line) {
  int32_t offsets[kStagePanels];
  for (int i = 0; i < kStagePanels; ++i) offsets[i] = PanelAnimation[i].offset;
  line.IntArray("PanelOffsets", offsets, kStagePanels);
  int32_t lit = 0;
  for (const SpriteObject& bar : GaugeBarSprites) lit += bar.inUse == 1;
  line.Int("GaugeBars", lit);
}
