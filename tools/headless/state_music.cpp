// The sequencer's part of the headless driver's state line.
#include "game/flow.h"
#include "music/sc_music.h"
#include "tools/headless/state.h"

void WriteMusicState(JsonLine& line) {
  ScMusic* music = RunningMusic();
  // With no sequencer running, the line has none of these keys rather than zeros.
  if (!music) return;
  // All eight fields come from this one snapshot.
  const ScMusic::Snapshot s = music->ReadSnapshot();
  line.Int("step", s.step);
  line.Int("playing", s.playing);
  line.Int("drumPattern", s.drumPattern);
  line.Int("drumKit", s.drumKit);
  line.Int("melodyFilter", s.melodyFilter);
  line.Int("melodyInstrument", s.melodyInstrument);
  line.Int("drumMuteSteps", s.drumMuteSteps);
  line.Int("tickCount", s.tickCount);
}
