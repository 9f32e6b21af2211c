// What the soak does with a match where the ship is flown, chosen as the match
// begins: how the pilot flies, and what the soak sets in the match state
// between two frames, as a test fixture does, where flying alone would
// take too long to reach an end: lives given back, the clock cut short,
// the kill and survival counts put near their caps. The choice goes first
// to the ends not reached yet, so that a run as long as CI's reaches all.
//
// The state is set after a frame's invariants are checked, and the next
// frame is checked against the state as set (main.cpp): every rule over two
// frames then judges the game's own frame, from where the soak put it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/soak/dice.h"
#include "tools/soak/ends.h"

namespace soak {

enum class PlanKind {
  kClumsy,       // random pad input, the pilot unsteered: it soon loses
  kSteered,      // steered; nothing set
  kLivesKept,    // steered; every life lost is given back
  kShortClock,   // lives kept, and the clock set to a few counts as play starts
  kEndlessLoop,  // shooting_lp: lives kept until the replay has looped, then clumsy
  kCaps,         // shooting_lp: the kills and the survival set near their caps as
                 // play starts; lives kept until both are held there, then clumsy
};

class MatchPlan {
 public:
  // A match of `mode` begins.
  void Choose(int32_t mode, const Ends& ends, Dice& dice);

  PlanKind kind() const { return kind_; }
  // Whether the pilot is steered in this frame (a plan done turns clumsy).
  bool Steered(const Ends& ends) const;
  bool fires() const { return fires_; }
  bool tapFire() const { return tapFire_; }
  int32_t holdX() const { return holdX_; }

  // Between two frames: sets what the plan sets in the match state (and,
  // back at the title, in the best scores), and says what it set ("" for
  // nothing).
  std::string SetMatchState(const Ends& ends);

 private:
  bool Done(const Ends& ends) const;
  bool KeepsLives(const Ends& ends) const;

  PlanKind kind_ = PlanKind::kClumsy;
  bool shipFlown_ = false;
  int32_t bestBefore_ = 0;  // shooting_lp's best as the match began
  bool fires_ = true;
  bool tapFire_ = true;
  int32_t holdX_ = 0;
  bool playStarted_ = false;  // the settings made as play starts
  int32_t clock_ = 0;
  int32_t kills_ = 0;
  int32_t survival_ = 0;
};

}  // namespace soak
