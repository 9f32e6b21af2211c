// Which file an output will write into, so that two outputs that would
// write one file (and tear it, each overwriting the other) can be told
// apart from two that merely look alike before anything is written.
#pragma once

#include <sys/types.h>

#include <string>

struct OutputFile {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty when the file exists
  bool operator==(const OutputFile&) const = default;
};

// path is absolute. A file that exists is its device and inode, whatever
// name reaches it: a link, a hard link, `..` through any folder, or
// /dev/stdout, which is whatever the driver's output is. A file still to
// be made is the folder it would be made in and its name there, once links
// are followed to the name that writing would create.
OutputFile IdentifyOutput(const std::string& path);
