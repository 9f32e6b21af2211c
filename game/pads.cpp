#include "game/pads.h"

#include <cstring>

#include "game/datafile.h"
#include "game/flow.h"
#include "game/match.h"
#include "platform/kit.h"

InputLatch Input = {0, 0, 0, 0};
PadState ReplayWords[kReplayWords];
int32_t ReplayCursor = 0;

namespace {

// The frame counts of every mode keep the cursor inside the buffer; should a
// fault ever carry it further, the DJ goes quiet instead of reading or
// writing past the end.
PadState NextReplayWord() {
  if (ReplayCursor < 0 || ReplayCursor >= kReplayWords) return 0;
  return ReplayWords[ReplayCursor++];
}

void RecordReplayWord(PadState bits) {
  if (ReplayCursor < 0 || ReplayCursor >= kReplayWords) return;
  ReplayWords[ReplayCursor++] = bits;
}

PadState ReadPad(int source) { return static_cast<PadState>(GetPadInputBits(source)); }

PadState ReadDjPad() {
  if (CurrentScreen != kScreenPlaying) return ReadPad(kPadSecond);
  if (DjIsRecording(CurrentMode)) return NextReplayWord();
  switch (CurrentMode) {
    case music_rc: {
      // The DJ plays on pad 1 here, and every frame of the match is kept.
      const PadState bits = ReadPad(kPadKeyboardAndFirst);
      RecordReplayWord(bits);
      return bits;
    }
    case music_lp:
      return ReadPad(kPadKeyboardAndFirst);
    default:
      return ReadPad(kPadSecond);
  }
}

}  // namespace

bool Pad1Pressed(PadState bits) { return (Input.Pad1Now & ~Input.Pad1Previous & bits) != 0; }
bool Pad1Held(PadState bits) { return (Input.Pad1Now & bits) != 0; }
bool DjPressed(PadState bits) { return (Input.DjNow & ~Input.DjPrevious & bits) != 0; }
bool DjHeld(PadState bits) { return (Input.DjNow & bits) != 0; }

void ReadPads() {
  Input.Pad1Previous = Input.Pad1Now;
  Input.DjPrevious = Input.DjNow;
  Input.Pad1Now = ReadPad(kPadKeyboardAndFirst);
  Input.DjNow = ReadDjPad();
}

void RewindReplay() { ReplayCursor = kReplayLoopStart; }

void ReadReplayFile() {
  // A missing or unreadable file leaves the buffer empty (a DJ who presses
  // nothing); a short one fills only its leading words.
  ReadWordFile(CurrentMode == shooting_lp ? kBattleFile : kReplayFile, ReplayWords, kReplayWords);
}

void WriteReplayFile() {
  // Replaced whole through a temporary file, so a crash or a full disk
  // keeps the previous recording rather than a truncated one. A recording
  // that cannot be written is lost for good, as nobody could act on it.
  SaveWordFile(kReplayFile, ReplayWords, kReplayWords);
}

void ClearReplayBuffer() {
  std::memset(ReplayWords, 0, sizeof ReplayWords);
  ReplayCursor = 0;
}
