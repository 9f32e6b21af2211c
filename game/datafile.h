// The game's data files (hiscore.dat, replay.dat, battle.dat) are raw arrays
// of little-endian 32-bit words without a header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit.h"

// The game's data files, in its working folder: the best scores, the DJ's
// recording that music_rc makes and shooting_pl plays, and the recording
// shooting_lp plays.
constexpr const char* kHiscoreFile = "hiscore.dat";
constexpr const char* kReplayFile = "replay.dat";
constexpr const char* kBattleFile = "battle.dat";
constexpr const char* kDataFiles[] = {kHiscoreFile, kReplayFile, kBattleFile};

// Reads up to maxWords words from the start of the file into words. Words
// the file does not hold are left untouched; bytes past maxWords words and
// a trailing partial word are ignored. Returns the number of whole words
// read, or, when it read nothing, the kit's kFileMissing (no file by that
// name: the only answer that means the file is missing) or kFileUnreadable
// (no permission, an I/O error, or not a plain file), and then words is
// left wholly untouched.
long ReadWordFile(const char* path, uint32_t* words, size_t maxWords);

// Replaces the file with count words, following the file's own permissions:
// - a file that exists but may not be written (or is not a plain file) is
//   left as it is;
// - otherwise the words go to a temporary file beside it, which is flushed
//   to the disk and renamed over the old one, and then the folder is
//   flushed, so that a crash or a power cut leaves either the old file or
//   the new one, never a truncated mix; the new file keeps the old one's
//   permissions;
// - each save's temporary file is its own, <file>.<24 hex digits>.tmp, so
//   that several games may save the same file at once; one a killed save
//   left is removed by a later save, never one that another game is still
//   writing;
// - only when no temporary file can be made there (a folder the game may
//   not write to) is the file written in place, as long as it may be.
// Returns false when nothing was written, or when writing failed.
bool SaveWordFile(const char* path, const uint32_t* words, size_t count);
