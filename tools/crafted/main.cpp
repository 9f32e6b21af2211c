// Writes the crafted files of tools/crafted/ for measuring what they cost:
//   tambrel-crafted --list          name, kind and what each file is
//   tambrel-crafted NAME FILE       writes the file of that name
#include <cstdio>
#include <cstring>

#include "tools/crafted/crafted.h"

namespace {

int Usage() {
  std::fputs("usage: tambrel-crafted --list | NAME FILE\n", stderr);
  return 2;
}

const crafted::Recipe* Find(const char* name) {
  for (const auto recipes : {crafted::SoundRecipes(), crafted::PictureRecipes()}) {
    for (const crafted::Recipe& recipe : recipes) {
      if (std::strcmp(recipe.name, name) == 0) return &recipe;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto recipes : {crafted::SoundRecipes(), crafted::PictureRecipes()}) {
      for (const crafted::Recipe& recipe : recipes) {
        std::printf("%s\t%s\t%s\n", recipe.name, recipe.kind == crafted::Kind::kSound ? "sound" : "picture",
                    recipe.what);
      }
    }
    return 0;
  }
  if (argc != 3) return Usage();
  const crafted::Recipe* recipe = Find(argv[1]);
  if (recipe == nullptr) {
    std::fprintf(stderr, "tambrel-crafted: no file named %s (see --list)\n", argv[1]);
    return 2;
  }
  const std::vector<uint8_t> bytes = recipe->make();
  std::FILE* out = std::fopen(argv[2], "wb");
  const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "tambrel-crafted: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
