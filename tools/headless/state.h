// One JSON object per frame, written by the headless driver after the
// frame's work. Each area of the game adds its own fields.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/headless.h"

// One line, ended when it goes out of scope. error, when given, receives the
// errno of the first write that fails and keeps it across lines, so that the
// writer can tell a lost line and stop there.
class JsonLine {
 public:
  explicit JsonLine(FILE* out, int* error = nullptr) : out_(out), error_(error) {
    Check(std::fputc('{', out_));
  }
  ~JsonLine() { Check(std::fputs("}\n", out_)); }
  void Int(const char* name, long long value) {
    Name(name);
    Check(std::fprintf(out_, "%lld", value));
  }
  void IntArray(const char* name, const int32_t* values, int count) {
    Name(name);
    Check(std::fputc('[', out_));
    for (int i = 0; i < count; ++i) Check(std::fprintf(out_, i ? ",%d" : "%d", values[i]));
    Check(std::fputc(']', out_));
  }

 private:
  void Name(const char* name) {
    Check(std::fprintf(out_, first_ ? "\"%s\":" : ",\"%s\":", name));
    first_ = false;
  }
  // fputc, fputs and fprintf return a negative number exactly when they fail.
  void Check(int result) {
    if (result < 0 && error_ && *error_ == 0) *error_ = headless::LastWriteError();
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
