// Seams between the sound files of the platform layer: the mixer
// (kit_audio.cpp) and the capture of its output (audio_capture.cpp). Not
// for the game.
#pragma once

#include <cstdint>
#include <mutex>

namespace kitimpl {

// The one lock of the mixer: its table of sounds, its voices, its pending
// operations, the capture buffer and the WAV stream.
std::mutex& MixerMutex();

// Keeps mixed frames (interleaved stereo, -1..1) when a capture is on.
// Mixer lock held; no allocation.
void CaptureFrames(const float* mixed, int64_t frames);
// Empties the capture, keeping its buffer. Mixer lock held.
void CaptureRestart();
// Appends mixed frames to the WAV file of StartWav, if any. Headless mixing
// only, never the audio device's callback, as it writes to the file. Mixer
// lock held.
void StreamFrames(const float* mixed, int64_t frames);

}  // namespace kitimpl
