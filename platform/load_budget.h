// What the pictures and sounds loaded from files may hold once decoded.
//
// Each file is held to its own limits (a side of 4096, 64 MiB of sound),
// but a small file can decode to all of that: a 2 KB PNG to 64 MiB of
// pixels, 12 KB of Ogg silence to three minutes of samples. A folder of
// such files would take gigabytes before the title shows, so all pictures
// together, and all sounds together, share a budget, and a load that would
// pass it fails as a missing file does. The game's own pictures decode to
// 3.3 MB and its sounds to 2.5 MB; the budgets leave room for a whole set of
// replacements many times larger, and together with what one load needs
// while it decodes they keep the game far below half a gigabyte.
#pragma once

#include <atomic>
#include <cstddef>

namespace kitimpl {

constexpr size_t kPictureBudgetBytes = size_t{128} << 20;
constexpr size_t kSoundBudgetBytes = size_t{128} << 20;

// Why a picture or sound file was not loaded.
enum class LoadRefusal {
  kNone,          // it was loaded
  kUnusable,      // missing, unreadable, short, corrupt, over its own limits
  kTooManyScans,  // a JPEG with more scans than any ordinary encoder writes
  kOverBudget,    // its decoded size would pass what its budget has left
  // Ogg Vorbis headers that ask libvorbis for more than any encoder's do.
  kTooManyOggStreams,
  kTooManyVorbisComments,
  kCodebookTooLarge,   // one codebook's entries
  kCodebooksTooLarge,  // all the file's codebooks: entries and lookup values
};

// A running total of decoded bytes against a limit. Any thread.
class LoadBudget {
 public:
  LoadBudget(const char* what, size_t limit) : what_(what), limit_(limit) {}
  // Bytes that may still be taken.
  size_t Room() const;
  // Takes bytes; false, taking nothing, when they are more than Room().
  bool Take(size_t bytes);
  // Gives back bytes taken for something now released.
  void GiveBack(size_t bytes);
  size_t limit() const { return limit_.load(); }
  // For the tests: a smaller (or the usual) limit.
  void SetLimit(size_t bytes) { limit_.store(bytes); }
  // "pictures" or "sounds", for the player's message.
  const char* what() const { return what_; }

 private:
  const char* what_;
  std::atomic<size_t> limit_;
  std::atomic<size_t> used_{0};
};

LoadBudget& PictureBudget();
LoadBudget& SoundBudget();

// Tells the player, in one line on stderr, that the file at path was not
// loaded for its budget or for a bound on its structure, and which limit
// it met. Loads happen once, at start-up, so each refused file is told
// once. Other refusals say nothing: a missing or damaged file simply
// leaves its handle at -1.
void ReportRefusedLoad(const char* path, LoadRefusal why, const LoadBudget& budget);

}  // namespace kitimpl
