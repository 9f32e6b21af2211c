#include "tools/crafted/crafted.h"

namespace crafted {

std::span<const Recipe> SoundRecipes() { return {}; }

}  // namespace crafted
