// A DJ performance is the DJ's pad state for every playing frame. DjScript
// turns readable console moves ("set the snare turret to four ways, apply
// on the drum-kit row") into the presses a DJ would make, keeping a model
// of the console so each move takes the shortest way from where the
// console stands.
//
// The console, as the game runs it: left and right move the cursor over six
// rows (wrapping), up and down change the row's value (rows 0-3 and 5 in
// 0..3, row 4 in 0..13, wrapping), and button B applies the row: its music
// change waits for the next step of the loop; on rows 0-4 the turret that
// row 0 names takes rows 1-4 at once (turning, ways, bullets per way,
// turning speed); on row 5 it takes the speed mode of row 5's value, value
// 3 also toggling its mirrored pair. A press is a bit set in one frame and
// clear in the frame before.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

enum Turret { kKickTurret = 0, kSnareTurret = 1, kBassTurret = 2, kHiHatTurret = 3 };
enum Turning { kStill = 0, kSpinForward = 1, kSpinBackward = 2, kSwing = 3 };
// The console rows, named by what B on them does to the music.
enum ConsoleRow {
  kInstrumentRow = 0,  // melody instrument := the turret number
  kFilterRow = 1,      // melody filter := the turning value
  kMelodyFxRow = 2,    // runs a melody generator (by the ways value)
  kKitRow = 3,         // drum kit := the bullets-per-way value
  kPatternRow = 4,     // drum pattern := the turning-speed value
  kFillRow = 5,        // a drum fill; the turret's speed mode
};
enum SpeedMode { kFixed = 0, kRising = 1, kFalling = 2 };

// What B on rows 0-4 gives a turret: rows 1-4 of the console.
struct Rig {
  int turning;  // Turning
  int speed;    // 0..13 degrees per frame; also the drum pattern of row 4
  int ways;     // 0..3: 1, 2, 4 or 6 ways
  int burst;    // 0..3: 1, 2, 3 or 5 bullets per way
  bool operator==(const Rig&) const = default;
  int BulletsPerFiring() const;
};

// Everything a performance can leave behind in the game.
struct ConsoleState {
  int row = 0;
  int values[6] = {0, 0, 0, 0, 1, 0};
  Rig rigs[4] = {{kStill, 1, 0, 0}, {kStill, 1, 0, 0}, {kStill, 1, 0, 0}, {kStill, 1, 0, 0}};
  int speedModes[4] = {0, 0, 0, 0};
  bool pairs[4] = {false, false, false, false};
  int instrument = 0, filter = 0, kit = 0, pattern = 1;
  bool operator==(const ConsoleState&) const = default;
};

class DjScript {
 public:
  explicit DjScript(int words);

  // Time, in frames of play from the first frame of the ready message.
  void At(int frame);
  void Wait(int frames) { At(now_ + frames); }
  int Now() const { return now_; }

  // One turret's set-up, applied with B on `row` (0-4), which also makes
  // that row's music change.
  void Set(Turret turret, const Rig& rig, ConsoleRow row);
  void SpeedModeOf(Turret turret, SpeedMode mode);  // B on row 5, with a fill
  void TogglePair(Turret turret);                   // B on row 5 at value 3, with a fill
  // Brings every turret, pair flag, speed mode and music setting to `goal`
  // (its cursor row and values included), from wherever the console stands.
  void Restore(const ConsoleState& goal);

  const ConsoleState& State() const { return state_; }
  bool Overran() const { return overran_; }
  std::vector<uint32_t> Words() const { return words_; }

 private:
  void Press(uint32_t bit);
  void MoveTo(int row);
  void Value(int value);
  void Select(Turret turret);
  void Apply();
  std::vector<uint32_t> words_;
  ConsoleState state_;
  int now_ = 0;
  bool overran_ = false;
};

}  // namespace assetgen
