// The game kit: window, picture, sound, input, chance and the music timer.
//
// This is the only header through which the game reaches the machine. The
// operations keep the names and argument orders the game code is written
// against; everything behind them is SDL2, libjpeg, libpng and vorbisfile.
//
// Unless said otherwise an operation returns 0 on success and -1 on failure,
// and an image or sound handle of -1 is refused without effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------- start, stop
// The folders of the game's pictures and sounds, in its folder; a folder
// that holds both is the game's.
constexpr const char* kAssetFolders[] = {"image", "sound"};
// Makes the game's folder the working folder, before any of its files is
// read or written: the current folder when it holds the game's files
// (image/ and sound/), else the folder game beside the running program
// (through any link to it). -1 when neither holds them, with one line on
// stderr naming the folders tried; the working folder is then left as it was.
int EnterGameFolder();
// Sets SIGXFSZ and SIGPIPE to ignored, so that a write past the file-size
// limit or into a closed pipe fails as that write (EFBIG, EPIPE) instead of
// ending the program. Called first thing in main.
int IgnoreWriteSignals();
int ChangeWindowMode(int windowed);
int SetScreenMode(int width, int height, int bitsPerPixel, int refreshRate);
int SetWindowTitle(const char* title);
int SetLogFileEnabled(int enabled);
// Opens the window (or, in headless mode, the offscreen picture), the audio
// device and the pads. -1 on failure, with the reason printed on stderr.
int KitInit();
// Releases every image, sound, pad, the audio device and the window.
int KitEnd();
// Handles pending window events. -1 once the window has been closed. While
// the window is inactive (minimised or hidden) it waits inside.
int PumpWindowMessages();
// Fills the draw target with black.
int ClearDrawTarget();
// Shows the picture and paces the loop: never faster than 60 frames a second.
int PresentFrame();

// ----------------------------------------------------------------------- files
// Every file the game and the kit read (pictures, sounds, the data files) is
// read through ReadPlainFile, the one place that decides which paths may be
// read: a plain file, or a link to one. Anything else by that name (a pipe,
// a socket, a device, a folder, or a link to one of these) is unreadable,
// and opening it never waits, so a pipe with no writer cannot stall the game
// and a link to /dev/zero is never read.
constexpr long kFileMissing = -1;     // nothing by that name
constexpr long kFileUnreadable = -2;  // not a plain file, no permission, an I/O error, too long
enum class LongerFile {
  kRefuse,     // a file longer than maxBytes is unreadable, and refused by its
               // size before any of it is read (a picture, a sound)
  kTakeStart,  // its first maxBytes are read (a data file of fixed length)
};
// Reads the file at path into bytes, at most maxBytes of it. Returns the
// number of bytes read (0 for an empty file), or kFileMissing or
// kFileUnreadable with bytes empty. Any thread.
long ReadPlainFile(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes, LongerFile longer);

// --------------------------------------------------------------------- picture
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 272;
constexpr int kDrawTargetBack = -2;

int SetDrawTarget(int target);
// Clip rectangle; right and bottom edges excluded.
int SetDrawClip(int x1, int y1, int x2, int y2);
// The see-through colour of every image loaded from now on.
int SetTransparentColor(int red, int green, int blue);
// BMP, JPEG or PNG. Returns a new image handle, or -1 for a missing, short
// or corrupt file.
int LoadGraphFile(const char* path);
int GetGraphSize(int image, int* width, int* height);
// transparent 1 skips the see-through colour, 0 shows it.
int DrawGraph(int x, int y, int image, int transparent);
// Scaled and turned (radians, clockwise on screen) about the image's centre
// (half its width and height, rounded down), placed at (x, y).
int DrawRotaGraph(int x, int y, double scale, double angle, int image, int transparent, int mirror);
// The image stretched onto four corners: top-left, top-right, bottom-right,
// bottom-left.
int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent);
// fill 0: one-pixel outline covering columns x1..x2-1 and rows y1..y2-1.
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int fill);
int DrawPixel(int x, int y, uint32_t colour);
// Per-channel multipliers 0..255 applied to every later image draw.
int SetDrawBrightness(int red, int green, int blue);
// 0x00RRGGBB.
uint32_t MakeColor(int red, int green, int blue);

// ----------------------------------------------------------------------- sound
// WAV or Ogg Vorbis, decoded whole. Returns a new sound handle or -1.
int LoadSoundFile(const char* path);
int DeleteSoundHandle(int sound, int unused);
constexpr int kPlayBackground = 1;
// Starts the sound from its beginning, restarting it when it plays. Called
// from the music timer's thread during a tick, the start falls on the tick's
// scheduled time (see timeSetEvent) rather than on the next audio buffer.
int PlaySoundHandle(int sound, int playType, int fromStart);
int StopSoundHandle(int sound);
// 1 while the sound plays (or is scheduled to start), else 0.
int IsSoundPlaying(int sound);
// -10000..10000 hundredths of a dB taken off the other channel.
int SetSoundPan(int pan, int sound);
// 0..10000, v meaning v-10000 hundredths of a dB; clamped.
int SetSoundVolume(int volume, int sound);
// Playback rate in Hz.
int SetSoundFrequency(int rate, int sound);

// ------------------------------------------------------------ input and chance
constexpr int kKeyEscape = 1;
// 1 while the key is held.
int CheckKeyDown(int key);
// GetPadInputBits' sources: the keyboard's flag, and a joypad's number (1
// or 2) in the bits below it.
constexpr int kPadKeyboard = 0x1000;
constexpr int kPadKeyboardAndFirst = kPadKeyboard | 1;
constexpr int kPadSecond = 2;
// A pad word, as GetPadInputBits makes it. Joypad button n is bit 0x10 << n;
// on pad 1 the keyboard gives the same bits. Comments: a game controller's
// button, then the key. The keyboard's Escape never reaches the game as
// kPadBack: held, it ends the program before the pads are read.
using PadState = uint32_t;
constexpr PadState PadButton(int n) { return PadState{0x10} << n; }
constexpr PadState kPadDown = 0x1;              // stick down; down arrow, keypad 2
constexpr PadState kPadLeft = 0x2;              // stick left; left arrow, keypad 4
constexpr PadState kPadRight = 0x4;             // stick right; right arrow, keypad 6
constexpr PadState kPadUp = 0x8;                // stick up; up arrow, keypad 8
constexpr PadState kPadA = PadButton(0);        // A; Z
constexpr PadState kPadB = PadButton(1);        // B; X
constexpr PadState kPadC = PadButton(2);        // X; C
constexpr PadState kPadButton3 = PadButton(3);  // Y; A
constexpr PadState kPadButton4 = PadButton(4);  // left shoulder; S
constexpr PadState kPadButton5 = PadButton(5);  // right shoulder; D
constexpr PadState kPadButton6 = PadButton(6);  // left trigger; Q
constexpr PadState kPadButton7 = PadButton(7);  // right trigger; W
constexpr PadState kPadBack = PadButton(8);     // back; Escape
constexpr PadState kPadStart = PadButton(9);    // start; Space
constexpr PadState kPadDirections = kPadDown | kPadLeft | kPadRight | kPadUp;
// The pad word of the source's pads and keys held in this frame (or
// pressed since the last). source: kPadKeyboardAndFirst or kPadSecond.
int GetPadInputBits(int source);
// 0..max inclusive, uniformly.
int GetRandomInt(int max);
// The seed for the C library's srand: the calendar time in seconds, or the
// headless run's seed.
unsigned ClockSeed();

// ----------------------------------------------------------- the music timer
// A periodic callback on a thread of its own, scheduled on absolute times so
// that it does not drift. In headless mode it runs on virtual time instead.
using TimerCallback = void (*)(unsigned timerId, uintptr_t user);
constexpr unsigned kTimePeriodic = 1;
// Returns the timer's id (never 0), or 0 on failure.
unsigned timeSetEvent(unsigned delayMs, unsigned resolutionMs, TimerCallback callback,
                      uintptr_t user, unsigned flags);
// Returns only when no callback runs and none will follow. Safe to call with
// an id that is not running.
int timeKillEvent(unsigned timerId);
