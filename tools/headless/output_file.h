// Which file an output writes into, told from the file it opened rather
// than from the name it was given: two outputs that open one file would
// tear it, each overwriting the other, however differently they name it (a
// link, a hard link, /dev/fd/N, /proc/self/cwd/...).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tools/headless/options.h"

// An output opened where the run plays, before a byte of it is written.
struct OutputFile {
  NamedOutput output;
  int fd = -1;    // -1 when it could not be opened, and error says why
  int error = 0;  // errno of the failed open
  struct stat opened {};
  std::string made;  // the name the opening created; "" when the file was there
};

// Called before anything opens a file: fds 0, 1 and 2 that the driver was
// started without are opened onto /dev/null, so that no output takes their
// number and receives what is written to stdout or stderr. An output that
// named one of them (/dev/stdout with stdout closed) would then write into
// /dev/null unseen: it is refused, and the driver exits with kBadArguments.
void KeepStandardStreamsOpen(const std::vector<NamedOutput>& outputs);

// Opens output for writing, creating it when it is missing, without
// truncating a file that was there.
OutputFile OpenOutput(const NamedOutput& output);

// Two outputs that opened one file are refused, and so is an output that
// opened one of the game's own files in the working folder (its data files,
// its pictures and sounds), which the run may read or write: the outputs
// and the file are named, every file the opening made is removed, and the
// driver exits with kBadArguments. Nothing has been written or truncated
// yet.
void CheckOutputsApart(std::vector<OutputFile>& files);
