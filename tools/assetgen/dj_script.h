// A DJ performance is the DJ's pad state for every playing frame. DjScript
// turns readable console moves ("set the snare turret to four ways, apply
// on the drum-kit row") into the presses a DJ would make.
//
// It keeps no model of the console of its own: every word it writes is
// played, frame by frame, through the game's own console and turrets
// (UpdateDjConsole, ApplyConsoleToTurret, RunTurret) on the game's field
// pool and a sequencer that is never started, whose step index moves as the
// music timer would move it (a step every 7 ticks of 17 ms, against frames
// of 1/60 s). Each move is planned from where that console then stands, and
// checked against what the game made of it.
//
// The game's state is global: one DjScript at a time. It resets the
// console, the turrets and the DJ's latch when made, and leaves them as the
// performance left them.
#pragma once

#include <cstdint>
#include <vector>

#include "music/sc_music.h"

namespace assetgen {

enum Turret { kKickTurret = 0, kSnareTurret = 1, kBassTurret = 2, kHiHatTurret = 3 };
enum Turning { kStill = 0, kSpinForward = 1, kSpinBackward = 2, kSwing = 3 };
// The console rows, named by what B on them does to the music.
enum Row {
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
};

// Everything a performance can leave behind in the game: the console, the
// turrets' set-ups and the sequencer's settings. The defaults are a fresh
// program's.
struct ConsoleState {
  int row = 0;
  int values[6] = {0, 0, 0, 0, 1, 0};
  Rig rigs[4] = {{kStill, 1, 0, 0}, {kStill, 1, 0, 0}, {kStill, 1, 0, 0}, {kStill, 1, 0, 0}};
  int speedModes[4] = {0, 0, 0, 0};
  bool pairs[4] = {false, false, false, false};
  int instrument = 0, filter = 0, kit = 0, pattern = 1;
  bool operator==(const ConsoleState&) const = default;
};

// Where the game stood once the words before `word` were played.
struct DjCheckpoint {
  int word;
  ConsoleState state;
  int angles[4];  // the turrets', whole degrees
};

// The game's console, turret set-ups and `music`'s settings as they stand.
ConsoleState ReadConsoleState(ScMusic& music);
void ReadTurretAngles(int (&angles)[4]);

class DjScript {
 public:
  // checkpoints, when given, receives the game's state before every move.
  explicit DjScript(int words, std::vector<DjCheckpoint>* checkpoints = nullptr);

  // Time, in frames of play from the first frame of the ready message.
  void At(int frame);
  void Wait(int frames) { At(now_ + frames); }
  int Now() const { return now_; }

  // One turret's set-up, applied with B on `row` (0-4), which also makes
  // that row's music change.
  void Set(Turret turret, const Rig& rig, Row row);
  void SpeedModeOf(Turret turret, SpeedMode mode);  // B on row 5, with a fill
  void TogglePair(Turret turret);                   // B on row 5 at value 3, with a fill
  // Brings every turret, pair flag, speed mode and music setting to `goal`
  // (its cursor row and values included), from wherever the console stands;
  // a turret left still is stilled pointing at the pilot's side.
  void Restore(const ConsoleState& goal);

  // The game as it stands after every word before Now().
  ConsoleState State();
  int Angle(Turret turret);
  // A move that ran past the last word, or that the game did not make as
  // planned.
  bool Overran() const { return overran_; }
  std::vector<uint32_t> Words() const { return words_; }

 private:
  void PlayTo(int word);
  void Press(uint32_t bit);
  void MoveTo(int row);
  void Value(int value);
  void Select(Turret turret);
  // Every row B on `row` copies brought to the rig, the cursor on `row`.
  void Prepare(Turret turret, const Rig& rig, Row row);
  void Apply();
  // Waits for the frame whose turn leaves the turret at `angle`.
  void WaitForAngle(Turret turret, int angle);
  void Check(bool made);
  void Mark();  // a checkpoint, when they are kept

  std::vector<uint32_t> words_;
  std::vector<DjCheckpoint>* checkpoints_;
  ScMusic music_;  // never started: no timer, no samples
  int now_ = 0;
  int played_ = 0;  // words played through the game
  bool overran_ = false;
};

}  // namespace assetgen
