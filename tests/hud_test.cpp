// The HUD on the headless picture: which pieces each mode draws, the match
// messages of every end condition, the console's highlight and values, the
// overload gauge and mute label, the clock, the survival time and the
// result tally, each image told apart by its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "game/pads.h"
#include "tests/hud_fixture.h"

namespace {

using hudimages::ClockDigit;
using hudimages::RowLabel;
using hudimages::Digit;
using hudimages::DigitOf;
using hudimages::Label;
using hudimages::Message;

// ----------------------------------------------------------- the arithmetic
struct SpellCase {
  // Any 64-bit value, the extremes included, since the cases check how a value outside the field
  // is held.
  int64_t value;
  int count;
  const char* shown;
};

// SpellNumber writes count digits, most significant first: a value that does not fit becomes
// 10^count − 1 (100 in 2 shows "99") and a negative one becomes all zeros.
TEST(HudDigits, ValuesAreSpelledWithLeadingZerosAndHeldInsideTheirField) {
  const SpellCase cases[] = {
      {0, 2, "00"},          {7, 2, "07"},           {13, 2, "13"},          {99, 2, "99"},
      {1850, 4, "1850"},     {10000, 5, "10000"},    {37950, 5, "37950"},    {278950, 6, "278950"},
      {5, 1, "5"},           {0, 6, "000000"},
      // Wider than the field: all nines, never a digit of 10 or more.
      {100, 2, "99"},        {278950, 5, "99999"},   {INT32_MAX, 5, "99999"}, {INT64_MAX, 6, "999999"},
      // Below zero: zeros.
      {-1, 2, "00"},         {INT32_MIN, 5, "00000"}, {INT64_MIN, 3, "000"},
  };
  for (const SpellCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in " << c.count);
    // Eighteen slots, more than the six-digit widest field of these cases; only the first count
    // are read back.
    int32_t digits[18];
    SpellNumber(c.value, digits, c.count);
    std::string shown;
    // Each digit becomes a character by adding '0', so a digit of 10 or more would show as ':' or
    // beyond and fail the comparison.
    for (int i = 0; i < c.count; ++i) shown += static_cast<char>('0' + digits[i]);
    EXPECT_EQ(shown, c.shown);
  }
}

// ------------------------------------------------------------ the playing HUD
class Hud : public HudTest {
 protected:
  // UpdateHudDigits comes first so values the test has just set reach the sprites before the
  // picture is cleared and drawn.
  void Draw() {
    UpdateHudDigits();
    ClearDrawTarget();
    DrawHud();
  }
  // The digits drawn at these corners, "?" where no digit image is.
  static std::string DigitsAt(const std::vector<std::pair<int, int>>& corners) {
    // DigitOf maps each corner's colour back to a digit; a blank or foreign pixel gives -1, shown
    // as '?', so a missing digit fails the string comparison.
    std::string shown;
    for (const auto& [x, y] : corners) {
      const int d = DigitOf(At(x, y));
      shown += d < 0 ? '?' : static_cast<char>('0' + d);
    }
    return shown;
  }
  static std::string ClockShown() {
    std::string shown;
    for (int x : {208, 242}) {
      int digit = -1;
      // The ten clock colours are distinct, so at most one d matches and the last match is the
      // digit.
      for (int d = 0; d < 10; ++d) digit = At(x, 8) == ClockDigit(d) ? d : digit;
      shown += digit < 0 ? '?' : static_cast<char>('0' + digit);
    }
    return shown;
  }
};

// Which pieces a mode draws: the hp and bomb labels, the mute label with its gauge, the clock, and
// the survival time.
struct ModeCase {
  GameMode mode;
  bool labels;  // hp and bomb
  bool gauge;   // mute label and gauge bars
  bool clock;
  bool survivalTime;
};

// Every piece at its corner in its colour, and nothing else lit: the pieces
// do not overlap, so the lit pixels are the sum of their areas.
TEST_F(Hud, EachModeDrawsItsOwnPieces) {
  const ModeCase cases[] = {
      {shooting_pl, true, true, true, false}, {shooting_lp, true, true, false, true},
      {music_rc, false, true, true, false},   {music_lp, false, false, false, false},
      {taisen, true, true, true, false},
  };
  // 64 / 32 gives two bars, the ones at x 469 and 465; the third, at 461, stays black.
  BulletsFired = 64;  // two bars
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    CurrentMode = c.mode;
    Draw();
    long area = 0;
    // The top-left and bottom-right pixels of each piece are checked, and each drawn piece adds
    // its area, for example 25 × 7 = 175 for the hp label.
    auto expect = [&area](bool drawn, int x, int y, int width, int height, uint32_t colour) {
      EXPECT_EQ(At(x, y) == colour, drawn) << "at " << x << "," << y;
      EXPECT_EQ(At(x + width - 1, y + height - 1) == colour, drawn) << "at " << x << "," << y;
      if (drawn) area += width * height;
    };
    expect(c.labels, 365, 20, 25, 7, Label(kLabelHp));
    expect(c.labels, 8, 8, 25, 7, Label(kLabelBomb));
    expect(c.gauge, 365, 8, 25, 7, Label(kLabelMute));
    expect(c.gauge, 469, 8, 3, 7, Label(kLabelMuteBar));
    expect(c.gauge, 465, 8, 3, 7, Label(kLabelMuteBar));
    EXPECT_EQ(At(461, 8), 0u) << "a third bar needs 96 bullets";
    for (int r = 0; r < 6; ++r) {
      // The console draws in every mode: row r's label sits at 235 + 40r, highlighted only for row
      // 0, with its two digits 11 pixels apart below it.
      expect(true, 235 + 40 * r, 248, 37, 7, RowLabel(r, r == 0));
      expect(true, 250 + 40 * r, 256, 10, 10, Digit(0));
      expect(true, 261 + 40 * r, 256, 10, 10, Digit(r == 4 ? 1 : 0));
    }
    expect(c.clock, 208, 8, 30, 30, ClockDigit(9));
    expect(c.clock, 242, 8, 30, 30, ClockDigit(9));
    expect(c.survivalTime, 8, 256, 46, 10, Label(kLabelTime));
    expect(c.survivalTime, 86, 256, 10, 10, Label(kLabelMin));
    // Minutes at 64 and 75, seconds at 97 and 108.
    for (int x : {64, 75, 97, 108}) expect(c.survivalTime, x, 256, 10, 10, Digit(0));
    // This holds only because no two pieces overlap and nothing else is lit.
    EXPECT_EQ(Lit(), area);
  }
}

// arrange is a plain function pointer, so every case's lambda must capture nothing.
struct MessageCase {
  const char* condition;
  GameMode mode;
  void (*arrange)();
  std::vector<int> shown;  // message sprites, in drawing order
};

// The match rules raise the flags and the HUD draws them in the same frame.
TEST_F(Hud, EveryEndConditionShowsItsMessage) {
  // The clock on its last unit, with the ticks the cases rely on for a single UpdateMatchRules
  // pass to end it.
  auto clockRunsOut = [] {
    Clock = 1;
    ClockTicks = 110;
  };
  const MessageCase cases[] = {
      {"pilot out of lives", shooting_pl, [] { ShipLives = 0; }, {kMessagePlayer2Win}},
      {"boss out of lives", shooting_pl, [] { BossLives = 0; }, {kMessagePlayer1Win}},
      {"both out of lives", taisen, [] { ShipLives = 0; BossLives = 0; }, {kMessagePlayer1Win, kMessagePlayer2Win}},
      {"clock out, equal lives", shooting_pl, clockRunsOut, {kMessageTimeUp}},
      {"clock out, pilot ahead", taisen, [] { Clock = 1; ClockTicks = 110; BossLives = 2; }, {kMessagePlayer1Win}},
      {"clock out, DJ ahead", shooting_pl, [] { Clock = 1; ClockTicks = 110; ShipLives = 1; }, {kMessagePlayer2Win}},
      {"survival lost", shooting_lp, [] { ShipLives = 0; }, {kMessageGameOver}},
      {"recording over", music_rc, clockRunsOut, {kMessageRecordEnd}},
      {"free play left", music_lp, [] { Input.Pad1Now = kPadStart; }, {kMessageGameOver}},
      {"free play left during ready", music_lp, [] { ReadyFlag = 1; Input.Pad1Now = kPadBack; },
       {kMessageReady, kMessageGameOver}},
      {"ready runs out", shooting_pl, [] { ReadyFlag = 1; ReadyTicks = 300; }, {kMessageGo}},
      {"go showing", shooting_pl, [] { GoFlag = 1; }, {kMessageGo}},
      {"no message", shooting_pl, [] {}, {}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.condition);
    // Each case starts from reset match state with ReadyFlag, InputFrozen and the input latch
    // cleared, so no flag or press carries over from the case before.
    ResetMatchState();
    ReadyFlag = 0;
    InputFrozen = 0;
    Input = InputLatch{};
    CurrentMode = c.mode;
    c.arrange();
    // The rules raise the flags and the HUD draws them in the same frame.
    UpdateMatchRules(Music());
    Draw();

    // The band of the messages holds nothing else.
    long width = 0;
    // Messages are centred on x 240, so the band of rows 131 to 140 shows exactly the widest one's
    // area: both wins at 128 wide give 1280 pixels.
    for (int sprite : c.shown) width = std::max<long>(width, hudimages::kMessageWidths[sprite]);
    EXPECT_EQ(LitIn(0, 131, kScreenWidth, 141), width * 10);
    if (c.shown.empty()) continue;
    const int top = c.shown.back();
    // Centring rounds down: go, 22 wide, starts at 229.
    const int x = 240 - hudimages::kMessageWidths[top] / 2;
    EXPECT_EQ(At(x, 131), Message(top)) << "the last drawn lies on top";
    EXPECT_EQ(At(x - 1, 131), 0u);
    // An earlier message stays visible only when it is wider than the top one; ready (58) lies
    // wholly under game_over (106) and shows no pixel.
    for (int sprite : c.shown) {
      EXPECT_EQ(CountOf(Message(sprite)) > 0, sprite == top || hudimages::kMessageWidths[sprite] >
                                                                   hudimages::kMessageWidths[top]);
    }
  }
}

TEST_F(Hud, ConsoleRowUnderTheCursorIsHighlightedAndValuesShowAsTwoDigits) {
  // Row 4's 13 checks that a two-digit value keeps both digits.
  const int32_t values[6] = {3, 2, 1, 0, 13, 3};
  for (int32_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    ConsoleRow = row;
    for (int r = 0; r < 6; ++r) ConsoleValues[r] = values[r];
    Draw();
    for (int r = 0; r < 6; ++r) EXPECT_EQ(At(235 + 40 * r, 248), RowLabel(r, r == row)) << "row " << r;
    std::vector<std::pair<int, int>> corners;
    for (int r = 0; r < 6; ++r) {
      corners.push_back({250 + 40 * r, 256});
      corners.push_back({261 + 40 * r, 256});
    }
    // Each row's two digits in turn: 03 02 01 00 13 03.
    EXPECT_EQ(DigitsAt(corners), "030201001303");
  }
}

struct GaugeCase {
  int32_t fired;
  int lit;
};

TEST_F(Hud, GaugeLightsOneBarPer32BulletsFromTheRight) {
  // Bars lit are min(20, fired / 32): 639 gives 19, while 640, 641 and 5000 all give 20.
  const GaugeCase cases[] = {{0, 0}, {31, 0}, {32, 1}, {63, 1}, {64, 2}, {639, 19}, {640, 20}, {641, 20}, {5000, 20}};
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.fired);
    BulletsFired = c.fired;
    Draw();
    for (int bar = 0; bar < 20; ++bar) {
      // Bar 0 is the rightmost, and each further bar sits 4 pixels to the left.
      const int x = 469 - 4 * bar;
      EXPECT_EQ(At(x, 8) == Label(kLabelMuteBar), bar < c.lit) << "bar " << bar;
      EXPECT_EQ(GaugeBarSprites[bar].inUse, bar < c.lit ? 1 : 0);
    }
    // Each bar is 3 × 7 = 21 pixels.
    EXPECT_EQ(CountOf(Label(kLabelMuteBar)), c.lit * 3 * 7);
    EXPECT_EQ(At(365, 8), Label(kLabelMute)) << "the mute label stands with or without bars";
  }
}

TEST_F(Hud, MuteLabelLightsWhileTheOverloadRuns) {
  for (int32_t active : {1, 0}) {
    SCOPED_TRACE(active);
    OverloadActive = active;
    Draw();
    // While the overload runs, the label image after the mute label stands in its place.
    EXPECT_EQ(At(365, 8), Label(active ? kLabelMute + 1 : kLabelMute));
  }
}

struct TimeCase {
  int32_t clock;
  int32_t survivalFrames;
  const char* clockShown;
  const char* timeShown;  // minutes, seconds
};

TEST_F(Hud, ClockAndSurvivalTime) {
  // The survival cases fit sixty frames a second: 7259 frames are 120 whole seconds, shown as 02
  // 00, and 215940 frames are 3599 seconds, shown as 59 59.
  const TimeCase cases[] = {
      {99, 0, "99", "0000"},      {37, 59, "37", "0000"},      {0, 60, "00", "0001"},
      {5, 7259, "05", "0200"},    {10, 215940, "10", "5959"},  {1, 3599, "01", "0059"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " " << c.survivalFrames);
    Clock = c.clock;
    SurvivalFrames = c.survivalFrames;
    // The clock is drawn only in shooting_pl and the survival time only in shooting_lp, so each is
    // checked in its own mode.
    CurrentMode = shooting_pl;
    Draw();
    EXPECT_EQ(ClockShown(), c.clockShown);
    CurrentMode = shooting_lp;
    Draw();
    EXPECT_EQ(DigitsAt({{64, 256}, {75, 256}, {97, 256}, {108, 256}}), c.timeShown);
  }
}

// DrawHud is called without UpdateHudDigits, so the picture shows the sprites exactly as
// ResetGameState left them, although 700 bullets and a clock of 12 are set.
TEST_F(Hud, ResetPutsEverySpriteBackAndTheCursorOnRowZero) {
  ConsoleRow = 4;
  BulletsFired = 700;
  Clock = 12;
  UpdateHudDigits();
  ResetGameState(false);
  // Set to playing after the reset so that DrawHud draws the playing HUD.
  CurrentScreen = kScreenPlaying;
  EXPECT_EQ(ConsoleRow, 0);
  ClearDrawTarget();
  DrawHud();
  EXPECT_EQ(At(235, 248), RowLabel(0, true));
  EXPECT_EQ(At(235 + 160, 248), RowLabel(4, false));
  EXPECT_EQ(CountOf(Label(kLabelMuteBar)), 0) << "no bar before the first refresh";
  EXPECT_EQ(ClockShown(), "00") << "every digit shows 0 until the first refresh";
}

// ---------------------------------------------------------- the result screen
struct TallyCase {
  // clock, bombs and lives feed the shooting_pl tally; survivalFrames and kills feed the
  // shooting_lp one.
  const char* name;
  GameMode mode;
  int32_t clock, bombs, lives;    // shooting_pl
  int32_t survivalFrames, kills;  // shooting_lp
  std::vector<std::string> rows;  // the digits of each tally row, left to right
};

// The corners of the tally digits, row by row.
const std::vector<std::vector<std::pair<int, int>>> kClockTallyRows = {
    {{208, 128}, {220, 128}, {260, 128}, {272, 128}, {348, 128}, {360, 128}, {372, 128}, {384, 128}},
    {{208, 152}, {220, 152}, {260, 152}, {272, 152}, {284, 152}, {296, 152}, {348, 152}, {360, 152},
     {372, 152}, {384, 152}},
    {{208, 176}, {220, 176}, {260, 176}, {272, 176}, {284, 176}, {296, 176}, {308, 176}, {348, 176},
     {360, 176}, {372, 176}, {384, 176}, {396, 176}},
    {{348, 216}, {360, 216}, {372, 216}, {384, 216}, {396, 216}},
};
// Survival rows: minutes, seconds, the 50 per second and the product; kills, the 1000 per kill and
// the product; then the six-digit total.
const std::vector<std::vector<std::pair<int, int>>> kSurvivalTallyRows = {
    {{184, 128}, {196, 128}, {220, 128}, {232, 128}, {272, 128}, {284, 128}, {360, 128}, {372, 128},
     {384, 128}, {396, 128}, {408, 128}, {420, 128}},
    {{220, 160}, {232, 160}, {272, 160}, {284, 160}, {296, 160}, {308, 160}, {360, 160}, {372, 160},
     {384, 160}, {396, 160}, {408, 160}},
    {{360, 208}, {372, 208}, {384, 208}, {396, 208}, {408, 208}, {420, 208}},
};

// The end message runs out, the match's own rules compute the score, and
// the result screen spells it term by term: its total is that score.
TEST_F(Hud, ResultTallySpellsTheScoreTermByTerm) {
  // The clock rows give clock × 50, bombs × 1000 and lives × 10000, so 37, 2, 1 gives 1850 + 2000
  // + 10000 = 13850; the survival rows give seconds × 50 and kills × 1000, so 3599 s and 99 kills
  // give 179950 + 99000 = 278950.
  const TallyCase cases[] = {
      {"a clock win", shooting_pl, 37, 2, 1, 0, 0, {"37501850", "0210002000", "011000010000", "13850"}},
      {"time up at 0", shooting_pl, 0, 3, 2, 0, 0, {"00500000", "0310003000", "021000020000", "23000"}},
      {"every cap", shooting_pl, 99, 3, 3, 0, 0, {"99504950", "0310003000", "031000030000", "37950"}},
      {"two minutes", shooting_lp, 0, 0, 0, 7259, 3, {"020050006000", "03100003000", "009000"}},
      {"nothing", shooting_lp, 0, 0, 0, 59, 0, {"000050000000", "00100000000", "000000"}},
      {"every cap", shooting_lp, 0, 0, 0, 215940, 99, {"595950179950", "99100099000", "278950"}},
  };
  for (const TallyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mode == shooting_pl ? "shooting_pl " : "shooting_lp ") << c.name);
    ResetMatchState();
    CurrentMode = c.mode;
    CurrentScreen = kScreenPlaying;
    Clock = c.clock;
    Bombs = c.bombs;
    ShipLives = c.lives;
    SurvivalFrames = c.survivalFrames;
    BossKills = c.kills;
    ReadyFlag = 0;
    (c.mode == shooting_pl ? TimeUpFlag : GameOverFlag) = 1;
    // With the end flag raised and the end ticks set, one rule pass moves to the result screen and
    // computes Score; the ASSERT below stops the case if it does not.
    EndTicks = 300;
    UpdateMatchRules(Music());
    ASSERT_EQ(CurrentScreen, kScreenResult);
    Draw();

    const auto& rows = c.mode == shooting_pl ? kClockTallyRows : kSurvivalTallyRows;
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(DigitsAt(rows[r]), c.rows[r]) << "row " << r;
    // The drawn total must equal the score the rules stored, not only the expected string.
    EXPECT_EQ(std::stoi(DigitsAt(rows.back())), Score);
    // No match message remains on the result screen.
    for (int m = 0; m < kMatchMessages; ++m) EXPECT_EQ(CountOf(Message(m)), 0) << "no match message";
  }
}

struct PieceAt {
  int x, y;
  uint32_t colour;
};

TEST_F(Hud, ResultLayoutsPlaceTheirLabels) {
  const PieceAt clockLabels[] = {
      {42, 32, hudimages::MenuItem(0)},      {48, 88, Message(kMessageResult)},
      {48, 128, Label(kLabelTime)},          {48, 152, Message(kMessageBombBonus)},
      {48, 176, Message(kMessagePlayer)},    {104, 128, Message(kMessageBonus)},
      {104, 152, Message(kMessageBonus)},    {128, 176, Message(kMessageBonus)},
      {240, 128, Message(kMessageTimes)},    {240, 152, Message(kMessageTimes)},
      {240, 176, Message(kMessageTimes)},    {328, 128, Message(kMessageEqual)},
      {328, 152, Message(kMessageEqual)},    {328, 176, Message(kMessageEqual)},
      {272, 216, Message(kMessageScore)},
  };
  const PieceAt survivalLabels[] = {
      {42, 32, hudimages::MenuItem(1)},      {48, 88, Message(kMessageResult)},
      {48, 128, Label(kLabelTime)},          {48, 160, Message(kMessageDefeat)},
      {104, 128, Message(kMessageBonus)},    {128, 160, Message(kMessageBonus)},
      {252, 128, Message(kMessageTimes)},    {252, 160, Message(kMessageTimes)},
      {340, 128, Message(kMessageEqual)},    {340, 160, Message(kMessageEqual)},
      {208, 128, Label(kLabelMin)},          {272, 208, Message(kMessageScore)},
  };
  // The result screen is set directly, without the rules, so only the layouts are checked and
  // every value is left as it is.
  CurrentScreen = kScreenResult;
  CurrentMode = shooting_pl;
  Draw();
  for (const PieceAt& p : clockLabels) EXPECT_EQ(At(p.x, p.y), p.colour) << "shooting_pl " << p.x << "," << p.y;
  // The mute label, the highlighted console row and the clock digits all belong to the playing
  // HUD.
  EXPECT_EQ(CountOf(Label(kLabelMute)) + CountOf(RowLabel(0, true)) + CountOf(ClockDigit(0)), 0)
      << "no playing HUD on the result screen";

  CurrentMode = shooting_lp;
  Draw();
  for (const PieceAt& p : survivalLabels) EXPECT_EQ(At(p.x, p.y), p.colour) << "shooting_lp " << p.x << "," << p.y;
  // Digits 29 to 34 are not drawn: 29 digits, each 10 x 10.
  long digitPixels = 0;
  // Counting all ten digit colours counts every digit sprite, whatever value it shows: 12 + 11 + 6
  // = 29 in the survival tally.
  for (int d = 0; d < 10; ++d) digitPixels += CountOf(Digit(d));
  EXPECT_EQ(digitPixels, 29 * 100);
}

}  // namespace
