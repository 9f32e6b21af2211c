// One JSON object per frame, written by the headless driver after the
// frame's work. Each area of the game adds its own fields.
#pragma once

#include <cstdint>
#include <cstdio>

class JsonLine {
 public:
  explicit JsonLine(FILE* out) : out_(out) { std::fputc('{', out_); }
  ~JsonLine() { std::fputs("}\n", out_); }
  void Int(const char* name, long long value) {
    Name(name);
    std::fprintf(out_, "%lld", value);
  }
  void IntArray(const char* name, const int32_t* values, int count) {
    Name(name);
    std::fputc('[', out_);
    for (int i = 0; i < count; ++i) std::fprintf(out_, i ? ",%d" : "%d", values[i]);
    std::fputc(']', out_);
  }

 private:
  void Name(const char* name) {
    std::fprintf(out_, first_ ? "\"%s\":" : ",\"%s\":", name);
    first_ = false;
  }
  FILE* out_;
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
