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
#include <string>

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
// the call left errno at 0 (stdio need not set it). Never 0.
int LastWriteError();

// SavePng and WriteWav return false when the file cannot be opened, written
// in full or closed; errno then holds the reason, and a regular file they
// cut short is removed.
bool SavePng(const std::string& path);

// Sound capture, in headless mode and in a real run alike (into a buffer
// allocated here, never in the audio callback): from the call on, mixed
// sound is kept (stereo, 16-bit,
// kMixRate Hz) and WriteWav saves it.
void CaptureAudio(bool on, double maxSeconds = 900.0);
bool WriteWav(const std::string& path);
// Mixed samples captured so far (interleaved L, R).
const int16_t* CapturedSamples(size_t* frames);

}  // namespace headless
