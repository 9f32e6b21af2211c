// tambrel-assetgen GAME_DIR: writes the game's pictures, sounds and data
// files into GAME_DIR. The asset tree and battle.dat are rewritten on every
// run; replay.dat and hiscore.dat are written only where missing, so a
// rebuild never loses a player's recording or best scores.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"

using namespace assetgen;

namespace {

// Packs each word as four bytes, lowest first, so 0x11223344 becomes 44 33 22 11 and the byte
// count is four times the word count.
std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  out.reserve(words.size() * 4);
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// The part of the path before its last '/'; every path built below has one, since each is root +
// "/" + the job's path.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GAME_DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  int failures = 0;
  // Each failure is reported and counted, and the run goes on, so one bad job does not stop the
  // others.
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "tambrel-assetgen: %s\n", what.c_str());
    ++failures;
  };

  for (const ImageJob& job : ImageCatalog()) {
    Canvas c = job.paint();
    // A canvas of the wrong size is reported and not written.
    if (c.Width() != job.width || c.Height() != job.height) {
      fail(job.path + ": painted " + std::to_string(c.Width()) + "x" + std::to_string(c.Height()) +
           ", the game needs " + std::to_string(job.width) + "x" + std::to_string(job.height));
      continue;
    }
    std::string path = root + "/" + job.path;
    std::vector<uint8_t> bytes = job.format == ImageFormat::kJpeg ? EncodeJpeg(c, 92) : EncodeBmp(c);
    if (!MakeDirectories(Folder(path)) || !WriteFileAtomically(path, bytes, false)) fail("cannot write " + path);
  }

  for (const SoundJob& job : SoundCatalog()) {
    std::vector<int16_t> pcm;
    if (!NormaliseTo16(job.synth(job.rate), job.peak, pcm)) {
      fail(job.path + ": silent, not finite or clipping");
      continue;
    }
    std::string path = root + "/" + job.path;
    if (!MakeDirectories(Folder(path)) || !WriteFileAtomically(path, EncodeWav16(pcm, job.rate), false))
      fail("cannot write " + path);
  }

  std::vector<uint32_t> battle = BattlePerformance();
  std::vector<uint32_t> first = FirstPerformance();
  // A wrong length is reported, but both files are still written.
  if (battle.size() != kReplayWords || first.size() != kReplayWords) fail("a performance has the wrong length");
  // Only battle.dat is flushed to disk; images and sounds are written without fsync.
  if (!WriteFileAtomically(root + "/battle.dat", WordsToBytes(battle), true)) fail("cannot write battle.dat");
  if (!WriteFileIfMissing(root + "/replay.dat", WordsToBytes(first))) fail("cannot write replay.dat");
  if (!WriteFileIfMissing(root + "/hiscore.dat", std::vector<uint8_t>(8, 0))) fail("cannot write hiscore.dat");

  // The exit status is 2 for bad usage, 1 after any failure and 0 otherwise.
  return failures == 0 ? 0 : 1;
}
