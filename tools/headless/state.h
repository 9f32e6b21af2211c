// One JSON object per frame, written by the headless driver after the
// frame's work. Each area of the game adds its own fields.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/headless.h"

// One line, ended when it goes out of scope. error, when given, receives the
// errno of the first write that fails and keeps it across lines, so that the
// writer can tell a lost line and stop there.
class JsonLine {
 public:
  explicit JsonLine(FILE* out, int* error = nullptr) : out_(out), error_(error) { Print("{"); }
  ~JsonLine() { Print("}\n"); }
  void Int(const char* name, long long value) {
    Name(name);
    Print("%lld", value);
  }
  void IntArray(const char* name, const int32_t* values, int count) {
    Name(name);
    Print("[");
    for (int i = 0; i < count; ++i) Print(i ? ",%d" : "%d", values[i]);
    Print("]");
  }

 private:
  void Name(const char* name) {
    Print(first_ ? "\"%s\":" : ",\"%s\":", name);
    first_ = false;
  }
  // fprintf returns a negative number exactly when it fails; errno is
  // cleared first, so that the reason kept is this call's.
  template <typename... Values>
  void Print(const char* format, Values... values) {
    errno = 0;
    if (std::fprintf(out_, format, values...) < 0 && error_ && *error_ == 0) *error_ = headless::LastWriteError();
  }
  FILE* out_;
  int* error_;
  bool first_ = true;
};

// Every area's fields, in this order: the headless driver's state line, and
// what the soak prints of the game when an invariant breaks.
void WriteGameState(JsonLine& line);

// frame, screens, fades, pads, replay cursor
void WriteFlowState(JsonLine& line);
// the match state and the best scores
void WriteMatchState(JsonLine& line);
// the sequencer
void WriteMusicState(JsonLine& line);
// the battle field: ship, boss, turrets, bullets, overload, effect pools
void WriteFieldState(JsonLine& line);
// the DJ console and the turrets' pair flags and rotation speeds
void WriteConsoleState(JsonLine& line);
// the stage panels' offsets (dj_player, dj_set, game_player) and the gauge
// bars lit
void WriteHudState(JsonLine& line);
