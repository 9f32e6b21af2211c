#include "tools/soak/game_state.h"

#include "game/flow.h"
#include "game/match.h"
#include "game/title_menu.h"
#include "music/sc_music.h"

namespace soak {

namespace {

FlowState CaptureFlow() {
  return {CurrentScreen, CurrentMode, FadeActive, FadeTicks, NoiseTicks, NoiseFrame, MenuCursor};
}

PadsState CapturePads() {
  PadsState p{};
  p.input = Input;
  p.replayCursor = ReplayCursor;
  p.wordBehindCursor = ReplayCursor > 0 && ReplayCursor <= kReplayWords ? ReplayWords[ReplayCursor - 1] : 0;
  return p;
}

MatchState CaptureMatch() {
  return {ShipLives,      BossLives,    Bombs,          BossKills,      Clock,          ClockTicks,
          PlayFrames,     SurvivalFrames, InputFrozen,  ReadyFlag,      ReadyTicks,     GoFlag,
          GoTicks,        TimeUpFlag,   Player1WinFlag, Player2WinFlag, GameOverFlag,   RecordEndFlag,
          EndTicks,       SkipResult,   ResultTicks,    Score,          {BestScores[0], BestScores[1]}};
}

MusicState CaptureMusic() {
  ScMusic* music = RunningMusic();
  if (!music) return {};
  const ScMusic::Snapshot s = music->ReadSnapshot();
  return {s.step, s.tickCount, s.playing, s.melodyInstrument, s.melodyFilter, s.drumPattern, s.drumKit,
          s.drumMuteSteps};
}

}  // namespace

GameState CaptureGameState(long frame, const HeldState& held) {
  GameState state;
  state.frame = frame;
  state.held = held;
  state.flow = CaptureFlow();
  state.pads = CapturePads();
  state.match = CaptureMatch();
  state.music = CaptureMusic();
  return state;
}

}  // namespace soak
