// The data files on arbitrary bytes: hiscore.dat read and its best scores
// drawn on the menu, and replay.dat and battle.dat read and replayed to the
// DJ frame by frame through the input step and the match rules, as a
// shooting_pl or a shooting_lp match (endless, so run past its first loop).
// Every frame the DJ must get the file's word under the cursor (0 past the
// file's end), and the cursor must stay within the buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "game/title_menu.h"
#include "music/sc_music.h"

namespace {

// The endless mode loops back to this word once it has read the word
// before kEndlessLoopEnd; a few hundred frames past the first loop show it.
constexpr int32_t kEndlessLoopStart = 300;
constexpr int32_t kEndlessLoopEnd = 11191;
constexpr long kEndlessFrames = kEndlessLoopEnd + 400;
// A shooting_pl match ends by its clock within the buffer's length.
constexpr long kPilotFramesMax = kReplayWords + 1;
// Most runs stop after the ready message and some play: the frames that
// follow only repeat them, and whole matches are slow. One run in
// kWholeMatchEvery plays a whole match.
constexpr long kShortReplayFrames = 700;
constexpr uint32_t kWholeMatchEvery = 4;

uint32_t WordOf(const uint8_t* data, size_t size, int32_t index) {
  const size_t at = static_cast<size_t>(index) * 4;
  if (index < 0 || at + 4 > size) return 0;
  return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
         static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

void Replay(GameMode mode, bool whole, const uint8_t* data, size_t size) {
  static ScMusic music;  // never started: the rules only pause and play it
  // What a return to the title resets for a match (the screens' state
  // aside, which the match sets below).
  ResetMatchState();
  ClearReplayBuffer();
  CurrentMode = mode;
  ReadReplayFile();
  CurrentScreen = kScreenPlaying;
  const long frames = !whole ? kShortReplayFrames : mode == shooting_lp ? kEndlessFrames : kPilotFramesMax;
  for (long frame = 1; frame <= frames && CurrentScreen == kScreenPlaying; ++frame) {
    const int32_t cursor = ReplayCursor;
    ReadPads();
    if (Input.DjNow != WordOf(data, size, cursor)) fuzz::Violated("the DJ's word is not the file's");
    UpdateMatchRules(music);
    if (ReplayCursor < 0 || ReplayCursor > kReplayWords) fuzz::Violated("the replay cursor left the buffer");
    if (mode == shooting_lp && ReplayCursor != cursor + 1 &&
        !(cursor + 1 == kEndlessLoopEnd && ReplayCursor == kEndlessLoopStart)) {
      fuzz::Violated("the endless replay did not move one word or loop");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder();
  fuzz::StartHeadlessKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"hiscore.dat", "replay.dat", "battle.dat"}) fuzz::WriteFile(name, data, size);

  BestScores[0] = BestScores[1] = 0;
  ReadHiscoreFile();
  for (int32_t entry : {0, 1}) {
    MenuCursor = entry;
    DrawMenuHiscore();
  }

  // One match a run: which one, and how long, follows from the input.
  const uint32_t h = fuzz::Hash(data, size);
  Replay(h & 1 ? shooting_lp : shooting_pl, (h >> 1) % kWholeMatchEvery == 0, data, size);
  return 0;
}
