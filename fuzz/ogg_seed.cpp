// Makes Ogg Vorbis seeds for the sound fuzzer from the game's own WAV
// files (the game ships none in Ogg): the first frames of a sound, encoded
// at the lowest quality so that the seed stays small.
//
//   tambrel-ogg-seed IN.wav OUT.ogg
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"

namespace {

// Caps the seed at the sound's first 2048 frames; a 10000-frame sound is cut to 2048, while a
// 500-frame one is encoded whole by the min below.
constexpr int64_t kSeedFrames = 2048;
constexpr float kLowestQuality = -0.1f;
constexpr int kSerial = 2024;

// True only when both the header and the body were written in full; callers fold this into ok, so
// the first failed write stops all further page output.
bool WritePage(FILE* out, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) ==
             static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) == static_cast<size_t>(page.body_len);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tambrel-ogg-seed IN.wav OUT.ogg\n", stderr);
    return 2;
  }
  std::vector<uint8_t> bytes;
  kitimpl::DecodedSound sound;
  // A sound the decoder refuses, including one past kMaxDecodedBytes once decoded, makes no seed.
  if (!kitimpl::ReadSoundFile(argv[1], bytes) ||
      kitimpl::DecodeSound(bytes.data(), bytes.size(), kitimpl::kMaxDecodedBytes, sound) !=
          kitimpl::LoadRefusal::kNone) {
    std::fprintf(stderr, "tambrel-ogg-seed: cannot read %s\n", argv[1]);
    return 1;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::free(sound.samples);
    return 1;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  // From here each setup step runs only if every earlier one succeeded, since && stops at the
  // first failure.
  bool ok = vorbis_encode_init_vbr(&info, sound.channels, sound.rate, kLowestQuality) == 0;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  ok = ok && vorbis_analysis_init(&dsp, &info) == 0 && vorbis_block_init(&dsp, &block) == 0 &&
       ogg_stream_init(&stream, kSerial) == 0;
  if (ok) {
    ogg_packet header, headerComment, headerCode;
    // The three header packets go in first and are flushed before any audio, so they end up on
    // pages of their own.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = WritePage(out, page);

    const int64_t frames = std::min(sound.frames, kSeedFrames);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
    for (int64_t i = 0; i < frames; ++i) {
      // The decoder's samples are interleaved by channel, while libvorbis takes one buffer per
      // channel.
      for (int c = 0; c < sound.channels; ++c) buffer[c][i] = sound.samples[i * sound.channels + c];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
    // Writing zero frames marks the end of the input, so blockout below drains the last blocks and
    // the stream gets its end.
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ok && ogg_stream_pageout(&stream, &page) != 0) ok = WritePage(out, page);
      }
    }
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = WritePage(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  std::free(sound.samples);
  // fclose is called first, so it runs even when encoding failed, and its failure fails the run.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "tambrel-ogg-seed: cannot write %s\n", argv[2]);
  return ok ? 0 : 1;
}
