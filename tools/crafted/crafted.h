// Files made to ask a loader for more than any ordinary encoder would: the
// tests load them and check the refusal, and tambrel-crafted writes them so
// that scripts/crafted-starts.sh can measure what each costs the game's
// start in place of its pictures or sounds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace crafted {

enum class Kind { kSound, kPicture };

// One crafted file at the size that shows its cost, as a command line names
// it.
struct Recipe {
  const char* name;  // a file name without a folder, e.g. "ogg-codebooks.ogg"
  Kind kind;
  const char* what;  // one line for the measurement's table
  std::vector<uint8_t> (*make)();
};

std::span<const Recipe> SoundRecipes();
std::span<const Recipe> PictureRecipes();

}  // namespace crafted
