// A write the system refuses must come back as a failed write, so that the
// game's saves and the driver's outputs can tell it and keep what they had.
// By default a write past `ulimit -f` raises SIGXFSZ and a write into a pipe
// nobody reads raises SIGPIPE, and either ends the program mid-save.
#include <csignal>

#include "platform/kit.h"

int IgnoreWriteSignals() {
  const bool ok = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  return ok ? 0 : -1;
}
