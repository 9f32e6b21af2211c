// Invariants that remember more than one frame, or look at the game's
// files: the best scores from one run of the game to the next and on disk,
// replay.dat written exactly when a music_rc match returns to the title and
// holding its recording, and shooting_pl and shooting_lp replaying their
// file word by word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/soak/game_state.h"

namespace soak {

struct Violation {
  const char* area;
  std::string rule;
  std::string detail;  // what was seen, when the states alone do not say
};

class SaveChecks {
 public:
  // folder: the game's working folder, where it keeps its files.
  explicit SaveChecks(std::string folder);
  // Before each run of the game.
  void RunStarting(std::vector<Violation>& found);
  // After every frame; `before` is null in a run's first frame.
  void AfterFrame(const GameState* before, const GameState& now, std::vector<Violation>& found);
  // After the soak itself set the state between two frames: the best
  // scores as set are the ones to hold from now on.
  void StateSet(const GameState& set);

  // The new best scores of shooting_pl and shooting_lp the game saved.
  long bestsSaved(int mode) const { return bestsSaved_[mode]; }

 private:
  std::vector<uint32_t> ReadWords(const char* name, bool* exists = nullptr) const;
  void CheckHiscoreFile(const GameState& before, const GameState& now, std::vector<Violation>& found);

  std::string folder_;
  std::vector<uint32_t> replayOnDisk_;  // replay.dat as it must stand
  bool replayKnown_ = false;
  int32_t bestSoFar_[2] = {0, 0};       // the highest best scores seen
  long bestsSaved_[2] = {0, 0};
  std::vector<uint32_t> recording_;     // the music_rc match's words so far
  std::vector<uint32_t> replayed_;      // the file a pilot match replays
};

}  // namespace soak
