/*
 * Keeps the process-wide totals of decoded picture and sound bytes and tells the player about
 * refused loads. Each budget is a function-local static built on first use and shared by every
 * caller. Take and GiveBack change the total with compare-and-swap loops, so concurrent loads
 * cannot together pass the limit. ReportRefusedLoad prints one stderr line for a structural or
 * budget refusal and nothing for kNone or kUnusable.
 */
#include "platform/load_budget.h"

#include <cstdio>

#include "platform/graphics_decode.h"
#include "platform/ogg_structure.h"

namespace kitimpl {

namespace {

double Mebibytes(size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

// Room is 0, not a wrapped value, when used is over the limit, as after SetLimit lowers it.
size_t LoadBudget::Room() const {
  const size_t limit = limit_.load(), used = used_.load();
  return used < limit ? limit - used : 0;
}

bool LoadBudget::Take(size_t bytes) {
  size_t used = used_.load();
  do {
    const size_t limit = limit_.load();
    // Comparing against limit - used avoids overflowing used + bytes. A failed exchange reloads
    // used, so the check reruns on the latest total. Example: limit 128 MiB, used 120 MiB, 10 MiB
    // asked: 10 > 8, so false.
    if (used > limit || bytes > limit - used) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

void LoadBudget::GiveBack(size_t bytes) {
  size_t used = used_.load();
  // Clamps at zero, so giving back more than was taken leaves 0 instead of wrapping.
  while (!used_.compare_exchange_weak(used, used > bytes ? used - bytes : 0)) {
  }
}

LoadBudget& PictureBudget() {
  static LoadBudget budget("pictures", kPictureBudgetBytes);
  return budget;
}

LoadBudget& SoundBudget() {
  static LoadBudget budget("sounds", kSoundBudgetBytes);
  return budget;
}

void ReportRefusedLoad(const char* path, LoadRefusal why, const LoadBudget& budget) {
  if (why == LoadRefusal::kTooManyScans) {
    std::fprintf(stderr, "Tambrel: %s not loaded: a JPEG of more than %d scans\n", path, kMaxJpegScans);
  } else if (why == LoadRefusal::kTooManyOggStreams) {
    std::fprintf(stderr, "Tambrel: %s not loaded: an Ogg of more than %d streams\n", path, kMaxOggStreams);
  } else if (why == LoadRefusal::kTooManyVorbisComments) {
    std::fprintf(stderr, "Tambrel: %s not loaded: an Ogg Vorbis stream of more than %u comments\n", path,
                 kMaxVorbisComments);
  } else if (why == LoadRefusal::kCodebookTooLarge) {
    std::fprintf(stderr, "Tambrel: %s not loaded: an Ogg Vorbis codebook of more than %u entries\n", path,
                 kMaxCodebookEntries);
  } else if (why == LoadRefusal::kCodebooksTooLarge) {
    std::fprintf(stderr,
                 "Tambrel: %s not loaded: Ogg Vorbis codebooks of more than %llu entries and lookup values "
                 "in all\n",
                 path, static_cast<unsigned long long>(kMaxCodebookWeight));
  } else if (why == LoadRefusal::kOverBudget) {
    std::fprintf(stderr,
                 "Tambrel: %s not loaded: decoded, it needs more than the %.1f MiB left of the %.0f MiB "
                 "that all %s may take\n",
                 path, Mebibytes(budget.Room()), Mebibytes(budget.limit()), budget.what());
  }
}

}  // namespace kitimpl
