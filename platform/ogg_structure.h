// What an Ogg Vorbis file asks of libvorbis before libvorbis sees it: a walk
// over its pages and the headers of each stream in it, without decoding.
//
// libvorbisfile and libvorbis do what a file's headers ask: a chained
// stream is followed by recursion, one stack frame after another; every
// comment is a small allocation of its own; every codebook is set up in
// full, on the stack for the sorting of its codewords and on the heap for
// its code and its lookup table, whether anything uses it or not. A few
// bytes can ask for all of that, so the file is refused past bounds that
// no ordinary encoder comes near.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/load_budget.h"

namespace kitimpl {

// libvorbisenc writes one stream; a chained file joins whole recordings.
// 16 leaves room for a sound pieced together from several, and keeps
// libvorbisfile's recursion and the headers it holds for each stream small.
constexpr int kMaxOggStreams = 16;
// libvorbisenc writes none; taggers a few dozen.
constexpr uint32_t kMaxVorbisComments = 4096;
// libvorbisenc's largest codebook has 6,561 entries (at every quality from
// -0.1 to 1.0, mono and stereo, 8 to 48 kHz). Setting one up sorts its
// codewords on the stack, 12 bytes an entry: 65,536 entries take 768 KB.
constexpr uint32_t kMaxCodebookEntries = 65536;
// The same streams' codebooks hold at most 11,813 entries and unpack to at
// most 9,350 lookup values (each counted as the float set up and the value
// it came from), 16,567 together. Set up, an entry costs about 25 bytes and
// a lookup value 12; this bound, on all of a file's streams together,
// keeps their set-up within about 13 MB and a few tens of milliseconds.
constexpr uint64_t kMaxCodebookWeight = uint64_t{1} << 19;
// Capture patterns ("OggS") that start no page of the walk: in a sound as
// an encoder writes it, none where the walk looks for pages, and inside
// pages only a chance one in compressed data, once in 4 GB. Each costs a
// checksum over the page it claims (up to 64 KB), in the walk and again in
// libogg, and a file can hold millions: past this many it is refused.
constexpr int kMaxStrayCaptures = 16;

// The most comments the walk found in one stream, the largest codebook,
// the codebooks of all streams together, and the streams.
struct OggFigures {
  int streams = 0;                // streams begun: chained links, and any others
  uint32_t comments = 0;          // in one comment header
  uint32_t largestCodebook = 0;   // entries in one codebook
  uint64_t codebookEntries = 0;   // entries in all codebooks
  uint64_t lookupValues = 0;      // their lookup tables' values, as set up
};

// What each thing may be; the defaults are the loader's.
struct OggBounds {
  int streams = kMaxOggStreams;
  uint32_t comments = kMaxVorbisComments;
  uint32_t codebookEntries = kMaxCodebookEntries;
  uint64_t codebookWeight = kMaxCodebookWeight;  // entries plus lookup values
};

// Walks the pages of an Ogg file as libogg finds them, and the identification,
// comment and setup headers of every stream that begins as Vorbis. kNone
// when everything is within bounds (or what is not is damage libvorbis
// refuses on its own), else the bound passed first: kTooManyOggStreams,
// kTooManyVorbisComments, kCodebookTooLarge, kCodebooksTooLarge; kUnusable
// for a valid page hidden inside another, which a reader starting
// elsewhere than at the file's first byte would take for a page of its
// own, and for more than a few capture patterns that start no page.
// figures, when given, gets what was found up to where the walk stopped.
LoadRefusal CheckOggStructure(const uint8_t* data, size_t size, const OggBounds& bounds = {},
                              OggFigures* figures = nullptr);

}  // namespace kitimpl
