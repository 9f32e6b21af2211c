// Headless mode of the kit: the same operations with an offscreen picture,
// scripted pads, sound mixed offline and the music timer on virtual time.
// Used by the headless driver, the tests and the benchmarks; never by the
// game code itself.
//
// Virtual time: frame k (counted from 1) starts at (k-1)/60 s. PresentFrame
// ends the frame: it advances the clock to k/60 s, runs every music-timer
// tick that falls due up to then (tick n at n * period, on the calling
// thread, in order) and mixes the sound up to that time. Nothing sleeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct stat;

namespace headless {

struct FrameHooks {
  // Called at the top of frame k (inside PumpWindowMessages) before the
  // game reads anything: the place to set pads, Escape or a close.
  void (*beginFrame)(long frame, void* user) = nullptr;
  // Called at the end of frame k (inside PresentFrame), after the frame's
  // picture is complete.
  void (*endFrame)(long frame, void* user) = nullptr;
  void* user = nullptr;
};

// Test support for a real window run (without Enable), for measuring it:
// the same hooks, beginFrame at the top of PumpWindowMessages and endFrame
// in PresentFrame right after the picture is shown, before the wait for
// the next frame. Frames are counted from 1 after the call. An empty
// FrameHooks removes them.
void SetWindowFrameHooks(const FrameHooks& hooks);

// Must be called before KitInit. Resets the whole headless state (frame
// counter, virtual clock, pads, captured sound) so that tests can start a
// new run in the same process.
void Enable(const FrameHooks& hooks = {});
bool Enabled();
void Disable();

// Seeds GetRandomInt's generator and what ClockSeed returns.
void SeedRandom(uint32_t seed);

// Pad and key states seen from now on (until changed).
void SetPad(int source, uint32_t bits);  // source 1 = first joypad, 2 = second
void SetKeyboardBits(uint32_t bits);     // keyboard part of pad 1, as PadState bits
void SetEscapeHeld(bool held);
void RequestClose();                     // PumpWindowMessages returns -1 from now on

// The frame being run (1 for the first frame); 0 before the first.
long FrameNumber();
// Virtual time in nanoseconds since KitInit.
int64_t NowNs();

// The 480x272 picture as 0x00RRGGBB words, row-major, valid after KitInit.
const uint32_t* Pixels();

// The reason for an output call that has just failed: errno, or EIO when
// the call left errno at 0 (stdio need not set it). Never 0. errno must be
// cleared before the call, or a stale reason would be given.
int LastWriteError();

// How a file written by SavePng or the WAV stream came out. error is 0 when
// it was written in full, else the first failure's errno; fate then says
// what became of a file that was cut short (nullptr when it was never
// opened). Only a regular file that is still the very one opened under that
// name is removed: a link, a device, a pipe or a name that now holds
// another file is left as it is.
struct OutputStatus {
  int error = 0;
  const char* fate = nullptr;
  explicit operator bool() const { return error == 0; }
};

// Writes the picture as PNG into file, open for writing at its start (the
// headless driver opens its outputs before the run), and closes it; path
// names the file, for the removal of one cut short. The form with a path
// opens it first.
OutputStatus SavePng(FILE* file, const std::string& path);
OutputStatus SavePng(const std::string& path);

// The one rule for removing an output file that will not be whole: path is
// removed only when it names a regular file that is still the very one
// opened (opened is that file's fstat, nullptr when unknown); a link is
// never followed to its target or removed. Says what became of the file.
const char* DropOutputFile(const char* path, const struct stat* opened);

// Sound capture into memory, in headless mode and in a real run alike (into
// a buffer allocated here, never in the audio callback): from the call on,
// mixed sound is kept (stereo, 16-bit), up to maxSeconds.
void CaptureAudio(bool on, double maxSeconds = 900.0);
// Mixed samples captured so far (interleaved L, R).
const int16_t* CapturedSamples(size_t* frames);

// The rate of the mixed sound, in frames (a left and a right sample) a
// second, both on the audio device and offline.
constexpr int kMixRate = 44100;
// The most sound frames (stereo, 16-bit) one WAV file holds, as its size
// fields are 32 bits, and the longest headless run whose sound that is:
// 1,460,873 frames, 6 h 45 min.
constexpr uint64_t kWavMaxFrames = (0xffffffffull - 36) / 4;
constexpr long kWavMaxRunFrames = static_cast<long>(kWavMaxFrames / (kMixRate / 60));
// Headless mode: the mixed sound written to a WAV file as it is mixed, from
// StartWav on, whatever its length up to kWavMaxFrames; past that the file
// fails with EFBIG. EndWav writes the sizes into the header (an output that
// cannot seek, such as a pipe, keeps the header's "length unknown") and
// closes the file. A failure is reported by EndWav, or by StartWav when the
// file cannot be opened. The form with a FILE takes a file already open for
// writing at its start; path names it, as for SavePng.
OutputStatus StartWav(FILE* file, const std::string& path);
OutputStatus StartWav(const std::string& path);
OutputStatus EndWav();

}  // namespace headless
