// The game's data files (hiscore.dat, replay.dat, battle.dat) are raw arrays
// of little-endian 32-bit words without a header.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to maxWords words from the start of the file into words. Words
// the file does not hold are left untouched; bytes past maxWords words and
// a trailing partial word are ignored. Returns the number of whole words
// read, or -1 when the file cannot be opened.
long ReadWordFile(const char* path, uint32_t* words, size_t maxWords);

// Replaces the file with count words: they go to a temporary file beside it,
// which is flushed and renamed over the old one, so that a crash or a full
// disk leaves either the old file or the new one, never a truncated mix.
// Returns false (and leaves the old file) when anything fails.
bool WriteWordFileAtomically(const char* path, const uint32_t* words, size_t count);
