/*
 * Writes the flow's part of the state line, which WriteGameState writes first, so each line starts
 * with the platform's frame number, then screen, fades, menu cursor, pads and replay cursor.
 */
#include "game/flow.h"
#include "game/pads.h"
#include "game/title_menu.h"
#include "platform/headless.h"
#include "tools/headless/state.h"

void WriteFlowState(JsonLine& line) {
  line.Int("frame", headless::FrameNumber());
  line.Int("CurrentScreen", CurrentScreen);
  line.Int("CurrentMode", CurrentMode);
  line.Int("FadeActive", FadeActive);
  line.Int("FadeTicks", FadeTicks);
  line.Int("NoiseTicks", NoiseTicks);
  line.Int("NoiseFrame", NoiseFrame);
  line.Int("MenuCursor", MenuCursor);
  line.Int("Pad1Now", Input.Pad1Now);
  line.Int("DjNow", Input.DjNow);
  line.Int("ReplayCursor", ReplayCursor);
}
