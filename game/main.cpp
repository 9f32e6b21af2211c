#include "game/flow.h"
#include "platform/kit.h"

// Without its folder the game still runs, blind and silent: the folder is
// looked for once, and any missing file is dealt with where it is read.
int main() {
  IgnoreWriteSignals();
  EnterGameFolder();
  return GameMain();
}
