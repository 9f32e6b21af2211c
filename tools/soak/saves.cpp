/*
 * Checks the game's save files against the frames the soak watches, adding one Violation for each
 * broken rule under the area "saves". ReadWords turns a file into little-endian 32-bit words, and
 * RunStarting, AfterFrame and CheckHiscoreFile compare those words with the best scores and pad
 * input held in GameState. replayOnDisk_ carries what replay.dat must hold from a music_rc match's
 * return to the next run's start. bestSoFar_ carries the best scores across runs until StateSet
 * replaces them. AfterFrame needs a null before in each run's first frame and both states after
 * it.
 */
#include "tools/soak/saves.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "tools/soak/invariants.h"

namespace soak {

namespace {

constexpr const char* kArea = "saves";
constexpr size_t kHiscoreWords = 2;

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is written into a fixed 256-byte buffer, so vsnprintf cuts off anything longer.
std::string Text(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace

SaveChecks::SaveChecks(std::string folder) : folder_(std::move(folder)) {}

std::vector<uint32_t> SaveChecks::ReadWords(const char* name, bool* exists) const {
  std::ifstream in(folder_ + "/" + name, std::ios::binary);
  // A file that cannot be opened reads as no words, and exists, when asked for, is false.
  if (exists) *exists = static_cast<bool>(in);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i) {
    // Bytes are joined little-endian, so the bytes 01 02 00 00 make the word 0x201, which is 513.
    words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
               static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  }
  if (bytes.size() % 4) words.push_back(0xDEADBEEF);  // a torn file never matches
  return words;
}

void SaveChecks::RunStarting(std::vector<Violation>& found) {
  // This runs before a run's first frame, so it compares replay.dat with what the last music_rc
  // return left or, on the first run, only takes it as the starting point.
  const std::vector<uint32_t> replay = ReadWords("replay.dat");
  // Only a music_rc match that returns to the title writes replay.dat; one
  // cut short by an exit leaves it as it was.
  if (replayKnown_ && replay != replayOnDisk_) {
    found.push_back({kArea, "replay.dat changes only when a music_rc match returns to the title",
                     "it changed between two runs"});
  }
  replayOnDisk_ = replay;
  replayKnown_ = true;
}

void SaveChecks::CheckHiscoreFile(const GameState& before, const GameState& now, std::vector<Violation>& found) {
  bool exists = false;
  const std::vector<uint32_t> words = ReadWords("hiscore.dat", &exists);
  // The file holds only when it is exactly two words equal to both best scores, index by index.
  const bool holds = words.size() == kHiscoreWords && static_cast<int32_t>(words[0]) == now.match.bestScores[0] &&
                     static_cast<int32_t>(words[1]) == now.match.bestScores[1];
  if (!holds) {
    const std::string seen =
        !exists ? Text("no file")
        : words.size() == kHiscoreWords
            ? Text("[%d,%d]", static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]))
            : Text("%zu bytes", words.size() * 4);
    found.push_back({kArea, "a new best score is in hiscore.dat at once, 8 bytes",
                     Text("the game holds [%d,%d], hiscore.dat %s", now.match.bestScores[0], now.match.bestScores[1],
                          seen.c_str())});
  }
  for (int i = 0; i < 2; ++i) {
    // A best counts as saved only when the file matched and that index changed in this frame, so
    // both indexes can count at once.
    if (holds && now.match.bestScores[i] != before.match.bestScores[i]) ++bestsSaved_[i];
  }
}

void SaveChecks::AfterFrame(const GameState* before, const GameState& now, std::vector<Violation>& found) {
  const MatchState& m = now.match;
  if (!before) {
    // hiscore.dat is read at start-up (the soak's folder always has one).
    bool exists = false;
    const std::vector<uint32_t> words = ReadWords("hiscore.dat", &exists);
    // Words missing from a short or absent file read as 0.
    const int32_t onDisk[2] = {words.size() > 0 ? static_cast<int32_t>(words[0]) : 0,
                               words.size() > 1 ? static_cast<int32_t>(words[1]) : 0};
    if (m.bestScores[0] != onDisk[0] || m.bestScores[1] != onDisk[1]) {
      found.push_back({kArea, "a run starts with the best scores of hiscore.dat",
                       Text("the game holds [%d,%d], hiscore.dat [%d,%d]", m.bestScores[0], m.bestScores[1],
                            onDisk[0], onDisk[1])});
    }
  } else if (m.bestScores[0] != before->match.bestScores[0] || m.bestScores[1] != before->match.bestScores[1]) {
    CheckHiscoreFile(*before, now, found);
  }
  for (int i = 0; i < 2; ++i) {
    // The comparison is with the highest scores seen across all runs, so a run that starts below
    // an earlier run's best is reported.
    if (m.bestScores[i] < bestSoFar_[i]) {
      found.push_back({kArea, "best scores never fall, from one run to the next either",
                       Text("best score %d was %d", i, bestSoFar_[i])});
    }
    bestSoFar_[i] = std::max(bestSoFar_[i], m.bestScores[i]);
  }
  // Everything below compares two frames.
  if (!before) return;

  // A match begins: what shooting_pl and shooting_lp replay is their file as
  // it stands.
  if (!Playing(*before) && Playing(now)) {
    recording_.clear();
    replayed_.clear();
    // Each file is read once as play starts, so the whole match is checked against the file as it
    // stood then.
    if (now.flow.mode == shooting_pl) replayed_ = ReadWords("replay.dat");
    if (now.flow.mode == shooting_lp) replayed_ = ReadWords("battle.dat");
  }
  if (Playing(*before)) {
    const GameMode mode = before->flow.mode;
    // One word is added for each frame that began in play, taken from the state after that frame.
    if (mode == music_rc) recording_.push_back(now.pads.input.DjNow);
    if (DjIsRecording(mode)) {
      const size_t word = static_cast<size_t>(before->pads.replayCursor);
      // The cursor comes from before the frame, and past the file's end the expected word is 0.
      const uint32_t expected = word < replayed_.size() ? replayed_[word] : 0;
      if (now.pads.input.DjNow != expected) {
        found.push_back({kArea, "shooting_pl and shooting_lp replay their file word by word",
                         Text("word %zu of the file is %u", word, expected)});
      }
    }
  }
  if (Returned(*before, now) && before->flow.mode == music_rc) {
    std::vector<uint32_t> expected = recording_;
    // A recording shorter than kReplayWords is padded with zeros, and a longer one is cut down to
    // kReplayWords.
    expected.resize(kReplayWords, 0);
    // The next RunStarting checks that replay.dat still matches what is kept here.
    replayOnDisk_ = ReadWords("replay.dat");
    if (replayOnDisk_ != expected) {
      found.push_back({kArea, "a music_rc match returning to the title leaves its recording in replay.dat",
                       Text("replay.dat holds %zu words, the match recorded %zu", replayOnDisk_.size(),
                            recording_.size())});
    }
  }
}

void SaveChecks::StateSet(const GameState& set) {
  // The scores are replaced rather than raised, so a best the caps plan lowers back at the title
  // is not reported as a fall.
  for (int i = 0; i < 2; ++i) bestSoFar_[i] = set.match.bestScores[i];
}

}  // namespace soak
