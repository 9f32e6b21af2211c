// The input step: pad 1, the DJ's routing by screen and mode, the replay
// cursor. The input step reads the screen and mode as the previous frame
// left them, so `before` says where the DJ's word came from.
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

// The endless mode loops back to this word after reading the one before
// kLoopEnd. Written out again on purpose, as an independent check of the
// game's loop (match.h, pads.h).
constexpr int32_t kLoopStart = 300;
constexpr int32_t kLoopEnd = 11191;

bool ReadsTheReplay(const GameState& before) { return Playing(before) && DjIsRecording(before.flow.mode); }

// The music modes, where no ship is flown: the DJ works pad 1.
bool ReadsPad1(const GameState& before) { return Playing(before) && !ShipIsFlown(before.flow.mode); }

bool MovesTheCursor(const GameState& before) {
  return Playing(before) && (DjIsRecording(before.flow.mode) || before.flow.mode == music_rc);
}

const RangeRule kRanges[] = {
    {"ReplayCursor", [](const GameState& s) -> int64_t { return s.pads.replayCursor; }, 0, kReplayWords},
};

const StepRule kSteps[] = {
    {"pad 1 is the first joypad and the keyboard together",
     [](const GameState&, const GameState& now) {
       return now.pads.input.Pad1Now == (now.held.pad1 | now.held.keyboard);
     }},
    {"the previous states are the last frame's",
     [](const GameState& before, const GameState& now) {
       return now.pads.input.Pad1Previous == before.pads.input.Pad1Now &&
              now.pads.input.DjPrevious == before.pads.input.DjNow;
     }},
    {"the DJ plays on the second joypad off the playing screen and in taisen",
     [](const GameState& before, const GameState& now) {
       return ReadsTheReplay(before) || ReadsPad1(before) || now.pads.input.DjNow == now.held.pad2;
     }},
    {"the DJ plays on pad 1 in the music modes",
     [](const GameState& before, const GameState& now) {
       return !ReadsPad1(before) || now.pads.input.DjNow == now.pads.input.Pad1Now;
     }},
    {"music_rc keeps every frame's word behind the cursor",
     [](const GameState& before, const GameState& now) {
       return !(Playing(before) && before.flow.mode == music_rc) || now.pads.wordBehindCursor == now.pads.input.DjNow;
     }},
    {"the replay cursor moves one word a frame in the replayed and recorded modes",
     [](const GameState& before, const GameState& now) {
       if (!MovesTheCursor(before)) return true;
       const int32_t next = before.pads.replayCursor + 1;
       // shooting_lp's loop, in the frame that read the word before kLoopEnd.
       const bool looped = before.flow.mode == shooting_lp && next == kLoopEnd && now.pads.replayCursor == kLoopStart;
       return now.pads.replayCursor == next || looped;
     }},
    {"the replay cursor stands still elsewhere, back on word 0 after a return",
     [](const GameState& before, const GameState& now) {
       if (MovesTheCursor(before)) return true;
       return now.pads.replayCursor == before.pads.replayCursor || (Returned(before, now) && now.pads.replayCursor == 0);
     }},
};

}  // namespace

AreaRules PadsRules() { return {"pads", kRanges, kSteps}; }

}  // namespace soak
