#include "tools/crafted/crafted.h"

namespace crafted {

std::span<const Recipe> PictureRecipes() { return {}; }

}  // namespace crafted
