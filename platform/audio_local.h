// Seams between the sound files of the platform layer: the mixer
// (kit_audio.cpp) and the capture of its output (audio_capture.cpp). Not
// for the game.
#pragma once

#include <cstdint>
#include <mutex>

namespace kitimpl {

// The one lock of the mixer: its table of sounds, its voices, its pending
// operations and the capture buffer.
std::mutex& MixerMutex();

// Keeps mixed frames (interleaved stereo, -1..1) when a capture is on.
// Mixer lock held; no allocation.
void CaptureFrames(const float* mixed, int64_t frames);
// Empties the capture, keeping its buffer. Mixer lock held.
void CaptureRestart();

}  // namespace kitimpl
