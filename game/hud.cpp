// The HUD sprite set: its templates, its set-up, and its drawing on the
// playing and result screens.
#include "game/hud.h"

#include "field/field.h"
#include "game/assets.h"
#include "game/flow.h"
#include "game/match.h"
#include "platform/kit.h"

// These are filled in by InitHudSprites, which runs inside ResetGameState. Other game code updates
// their frames and flags between draws.
SpriteObject MessageSprites[kMessageSprites];
SpriteObject ConsoleRowSprites[kConsoleRows];
SpriteObject ConsoleDigitSprites[kConsoleDigits];
SpriteObject MuteSprite;
SpriteObject GaugeBarSprites[kGaugeBars];
SpriteObject HpLabelSprite;
SpriteObject BombLabelSprite;
SpriteObject ClockDigitSprites[kClockDigits];
SpriteObject TimeLabelSprites[kTimeLabels];
SpriteObject TimeDigitSprites[kTimeDigits];
SpriteObject ResultDigitSprites[kResultDigits];

namespace {

// ------------------------------------------------------------- the templates
// HUD pieces are drawn unscaled and unturned at their top-left corner; the
// centre is kept for completeness of the record, nothing turns them.
constexpr SpriteTemplate MakeHudTemplate(int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t centreX, int32_t centreY, int32_t inUse,
                                         const int* images) {
  // HudTemplateBase supplies the fields that are not set here, and only the placement, size, use
  // flag and image pointer are overridden.
  SpriteObject o = HudTemplateBase();
  o.x = x;
  o.y = y;
  o.width = width;
  o.height = height;
  o.centreX = centreX;
  o.centreY = centreY;
  o.inUse = inUse;
  o.images = images;
  return o;
}

// Each message sprite later gets its own image pointer and width. The time and min labels are
// built from this template too.
constexpr SpriteTemplate kMessageTemplate = MakeHudTemplate(211, 131, 58, 10, 29, 5, 1, MessageImages);
constexpr SpriteTemplate kBombLabelTemplate =
    MakeHudTemplate(8, 8, 25, 7, 12, 3, 1, &LabelImages[kLabelBomb]);
constexpr SpriteTemplate kHpLabelTemplate = MakeHudTemplate(365, 20, 25, 7, 12, 3, 1, &LabelImages[kLabelHp]);
constexpr SpriteTemplate kMuteLabelTemplate =
    MakeHudTemplate(365, 8, 25, 7, 12, 3, 1, &LabelImages[kLabelMute]);
// Out of use until the gauge lights it.
constexpr SpriteTemplate kGaugeBarTemplate =
    MakeHudTemplate(0, 8, 3, 7, 1, 3, 0, &LabelImages[kLabelMuteBar]);
// Each row's x and image pair are set in InitHudSprites.
constexpr SpriteTemplate kConsoleRowTemplate = MakeHudTemplate(0, 248, 37, 7, 18, 3, 1, ConsoleRowImages);
constexpr SpriteTemplate kClockDigitTemplate = MakeHudTemplate(0, 8, 30, 30, 15, 15, 1, ClockDigitImages);
// The console digits, the time digits and the result digits all share this template. The result
// digits are moved to their layout's places each time they are drawn.
constexpr SpriteTemplate kSmallDigitTemplate = MakeHudTemplate(0, 256, 10, 10, 5, 5, 1, DigitImages);

// ------------------------------------------------------------ the placements
constexpr int32_t kScreenCentreX = kScreenWidth / 2;
// The message images' widths; the seven match messages are centred.
constexpr int32_t kMessageWidths[kMessageSprites] = {58, 22, 82, 128, 128, 106, 154, 58,
                                                     46, 70, 70, 58, 70, 10, 10};

// Row r sits at 235 + 40r, and its tens digit and units digit sit at 250 + 40r and 261 + 40r. For
// row 2 that gives 315, 330 and 341.
constexpr int32_t kConsoleRowX = 235;
constexpr int32_t kConsolePitch = 40;
constexpr int32_t kConsoleTensX = 250;
constexpr int32_t kConsoleUnitsX = 261;
constexpr int32_t kHighlighted = 1;  // a row's second image

constexpr int32_t kGaugeRightEdge = 480;  // bar i at 480 - (4i + 11): bar 0 at 469
constexpr int32_t kGaugeBarPitch = 4;
constexpr int32_t kGaugeBarInset = 11;

// Clock digit i is at 208 + 34i, so the digits run 208, 242, 276 and onwards.
constexpr int32_t kClockX = 208;
constexpr int32_t kClockPitch = 34;

// The min label covers 86 to 96, with two time digits to its left (64, 75) and two to its right
// (97, 108).
constexpr int32_t kTimeLabelX = 8, kTimeLabelWidth = 46;
constexpr int32_t kMinLabelX = 86, kMinLabelWidth = 10;
constexpr int32_t kTimeLabelY = 256;
constexpr int32_t kTimeDigitX[kTimeDigits] = {64, 75, 97, 108};

// ------------------------------------------------------- the result layouts
// A piece of a result layout: a message sprite's image, or one of these.
constexpr int32_t kPieceMenuItem = -1;  // the layout's menu item image
// A piece's image of 0 or more indexes MessageSprites. The two negative codes pick the menu item
// or the min label instead.
constexpr int32_t kPieceMin = -2;       // the `min` label

struct Piece {
  int32_t image;
  int32_t x, y;
};
struct Place {
  int32_t x, y;
};

// The clock layout uses all twelve pieces. Unused slots in a shorter layout are zero and are never
// drawn, because pieceCount stops the loop.
constexpr int kMostPieces = 12;

// The digits array holds kResultDigits places, so the 35 initializers below need kResultDigits to
// be at least 35.
struct ResultLayout {
  int32_t menuItem;           // the MenuImages entry of the mode
  Piece pieces[kMostPieces];  // drawn first, in order
  int pieceCount;
  Place digits[kResultDigits];  // then the tally digits, from digit 0
  int digitCount;
  Piece score;  // last
};

// There are 12 pieces, and the digit places come to 8 + 10 + 12 for the three tally rows plus 5
// for the score, which makes 35.
constexpr ResultLayout kClockResult = {
    shooting_pl,
    {{kPieceMenuItem, 42, 32},
     {kMessageBombBonus, 48, 152},
     {kMessagePlayer, 48, 176},
     {kMessageBonus, 104, 128},
     {kMessageBonus, 104, 152},
     {kMessageBonus, 128, 176},
     {kMessageTimes, 240, 128},
     {kMessageTimes, 240, 152},
     {kMessageTimes, 240, 176},
     {kMessageEqual, 328, 128},
     {kMessageEqual, 328, 152},
     {kMessageEqual, 328, 176}},
    12,
    {// clock, 50, clock x 50
     {208, 128}, {220, 128}, {260, 128}, {272, 128}, {348, 128}, {360, 128}, {372, 128}, {384, 128},
     // bombs, 1000, bombs x 1000
     {208, 152}, {220, 152}, {260, 152}, {272, 152}, {284, 152}, {296, 152}, {348, 152}, {360, 152},
     {372, 152}, {384, 152},
     // lives, 10000, lives x 10000
     {208, 176}, {220, 176}, {260, 176}, {272, 176}, {284, 176}, {296, 176}, {308, 176}, {348, 176},
     {360, 176}, {372, 176}, {384, 176}, {396, 176},
     // the score
     {348, 216}, {360, 216}, {372, 216}, {384, 216}, {396, 216}},
    35,
    {kMessageScore, 272, 216},
};

// There are 9 pieces, and the digit places come to 12 + 11 for the two rows plus 6 for the score,
// which makes 29.
constexpr ResultLayout kSurvivalResult = {
    shooting_lp,
    {{kPieceMenuItem, 42, 32},
     {kMessageDefeat, 48, 160},
     {kMessageBonus, 104, 128},
     {kMessageBonus, 128, 160},
     {kMessageTimes, 252, 128},
     {kMessageTimes, 252, 160},
     {kMessageEqual, 340, 128},
     {kMessageEqual, 340, 160},
     {kPieceMin, 208, 128}},
    9,
    {// minutes, seconds, 50, seconds x 50
     {184, 128}, {196, 128}, {220, 128}, {232, 128}, {272, 128}, {284, 128}, {360, 128}, {372, 128},
     {384, 128}, {396, 128}, {408, 128}, {420, 128},
     // kills, 1000, kills x 1000
     {220, 160}, {232, 160}, {272, 160}, {284, 160}, {296, 160}, {308, 160}, {360, 160}, {372, 160},
     {384, 160}, {396, 160}, {408, 160},
     // the score
     {360, 208}, {372, 208}, {384, 208}, {396, 208}, {408, 208}, {420, 208}},
    29,
    {kMessageScore, 272, 208},
};

// The title and the time label are drawn after either layout.
constexpr Piece kResultTitle = {kMessageResult, 48, 88};
constexpr Place kResultTimeLabel = {48, 128};

// --------------------------------------------------------------- drawing
void DrawAlways(const SpriteObject& sprite) { DrawGraph(sprite.x, sprite.y, SpriteImage(sprite), 1); }

// Only an inUse of exactly 1 draws. DrawAlways itself ignores the flag.
void DrawIfInUse(const SpriteObject& sprite) {
  if (sprite.inUse == 1) DrawAlways(sprite);
}

template <int kCount>
void DrawGroup(const SpriteObject (&sprites)[kCount]) {
  for (const SpriteObject& sprite : sprites) DrawIfInUse(sprite);
}

// A message piece takes its image through MessageSprites, so it shows that sprite's current image
// but at the piece's own place.
void DrawPiece(const Piece& piece, int32_t menuItem) {
  int image = -1;
  if (piece.image == kPieceMenuItem) {
    image = MenuImages[menuItem];
  } else if (piece.image == kPieceMin) {
    image = LabelImages[kLabelMin];
  } else {
    image = SpriteImage(MessageSprites[piece.image]);
  }
  DrawGraph(piece.x, piece.y, image, 1);
}

// The order is pieces, then digit sprites 0 to digitCount-1, then the score piece. Each digit
// sprite's place is overwritten from the layout while its image is left as it was. Sprites past
// digitCount are not drawn.
void DrawResultLayout(const ResultLayout& layout) {
  for (int i = 0; i < layout.pieceCount; ++i) DrawPiece(layout.pieces[i], layout.menuItem);
  for (int i = 0; i < layout.digitCount; ++i) {
    SpriteObject& digit = ResultDigitSprites[i];
    digit.x = layout.digits[i].x;
    digit.y = layout.digits[i].y;
    DrawAlways(digit);
  }
  DrawPiece(layout.score, layout.menuItem);
}

// The flags follow the first seven message sprites' order: ready, go, time up, the two wins, game
// over and the end of the recording. A message draws whenever its flag is 1, whatever its inUse.
void DrawMatchMessages() {
  const int32_t flags[kMatchMessages] = {ReadyFlag,      GoFlag,        TimeUpFlag,   Player1WinFlag,
                                         Player2WinFlag, GameOverFlag, RecordEndFlag};
  for (int i = 0; i < kMatchMessages; ++i) {
    if (flags[i] == 1) DrawAlways(MessageSprites[i]);
  }
}

// The HP and bomb labels appear only in the modes that fly the ship, the mute label and gauge in
// every mode except music_lp, the clock only where HasClock holds, and the time readout only in
// shooting_lp.
void DrawPlayingLayout(GameMode mode) {
  if (ShipIsFlown(mode)) {
    DrawIfInUse(HpLabelSprite);
    DrawIfInUse(BombLabelSprite);
  }
  if (mode != music_lp) {
    DrawIfInUse(MuteSprite);
    DrawGroup(GaugeBarSprites);
  }
  DrawGroup(ConsoleRowSprites);
  DrawGroup(ConsoleDigitSprites);
  if (HasClock(mode)) DrawGroup(ClockDigitSprites);
  if (mode == shooting_lp) {
    DrawGroup(TimeLabelSprites);
    DrawGroup(TimeDigitSprites);
  }
}

}  // namespace

void InitHudSprites() {
  for (int i = 0; i < kMessageSprites; ++i) {
    SpriteObject& message = MessageSprites[i];
    message = kMessageTemplate;
    // The first kMatchMessages sprites are centred on the screen: a 128-wide win message starts 64
    // left of the centre. The rest stay at x 0 and lend only their image to the result layouts.
    message.width = kMessageWidths[i];
    message.x = i < kMatchMessages ? kScreenCentreX - message.width / 2 : 0;
    message.centreX = message.width / 2;
    message.images = &MessageImages[i];
  }

  for (int32_t r = 0; r < kConsoleRows; ++r) {
    ConsoleRowSprites[r] = kConsoleRowTemplate;
    ConsoleRowSprites[r].x = kConsoleRowX + kConsolePitch * r;
    // The pointer to the row's pair lets frame kHighlighted pick the "_b" image.
    ConsoleRowSprites[r].images = &ConsoleRowImages[2 * r];
  }
  // Row 0 starts highlighted, which matches ConsoleRow being reset to 0 below.
  ConsoleRowSprites[0].frame = kHighlighted;

  for (int32_t k = 0; k < kConsoleDigits; ++k) {
    // Two digits per row: an even k is the tens digit and an odd k the units digit. For example, k
    // = 5 is row 2's units digit at 261 + 80 = 341.
    const int32_t row = k / 2;
    ConsoleDigitSprites[k] = kSmallDigitTemplate;
    ConsoleDigitSprites[k].x = (k % 2 == 0 ? kConsoleTensX : kConsoleUnitsX) + kConsolePitch * row;
  }
  ConsoleRow = 0;

  MuteSprite = kMuteLabelTemplate;
  for (int32_t i = 0; i < kGaugeBars; ++i) {
    GaugeBarSprites[i] = kGaugeBarTemplate;
    // This gives bar 0 at 469 and bar 1 at 465, so the bars grow leftwards from the right edge.
    GaugeBarSprites[i].x = kGaugeRightEdge - (kGaugeBarPitch * i + kGaugeBarInset);
  }
  HpLabelSprite = kHpLabelTemplate;
  BombLabelSprite = kBombLabelTemplate;

  for (int32_t i = 0; i < kClockDigits; ++i) {
    ClockDigitSprites[i] = kClockDigitTemplate;
    ClockDigitSprites[i].x = kClockX + kClockPitch * i;
  }

  // The label keeps the message template's height and y centre and takes a new place, width and
  // image.
  SpriteObject& time = TimeLabelSprites[0];
  time = kMessageTemplate;
  time.x = kTimeLabelX;
  time.y = kTimeLabelY;
  time.width = kTimeLabelWidth;
  time.centreX = kTimeLabelWidth / 2;
  time.images = &LabelImages[kLabelTime];
  SpriteObject& min = TimeLabelSprites[1];
  min = kMessageTemplate;
  min.x = kMinLabelX;
  min.y = kTimeLabelY;
  min.width = kMinLabelWidth;
  min.centreX = kMinLabelWidth / 2;
  min.images = &LabelImages[kLabelMin];

  for (int i = 0; i < kTimeDigits; ++i) {
    TimeDigitSprites[i] = kSmallDigitTemplate;
    TimeDigitSprites[i].x = kTimeDigitX[i];
  }
  // Their places are left at the template's values here, because DrawResultLayout sets them on
  // each draw.
  for (SpriteObject& digit : ResultDigitSprites) digit = kSmallDigitTemplate;
}

void DrawHud() {
  DrawMatchMessages();
  // Any screen other than the result screen gets the playing layout for the current mode.
  if (CurrentScreen != kScreenResult) {
    DrawPlayingLayout(CurrentMode);
    return;
  }
  // The result screen is shown only after the two pilot modes.
  if (CurrentMode == shooting_pl) DrawResultLayout(kClockResult);
  // A mode other than the two pilot modes draws no layout, only the title and the time label
  // below.
  if (CurrentMode == shooting_lp) DrawResultLayout(kSurvivalResult);
  DrawGraph(kResultTitle.x, kResultTitle.y, SpriteImage(MessageSprites[kResultTitle.image]), 1);
  DrawGraph(kResultTimeLabel.x, kResultTimeLabel.y, LabelImages[kLabelTime], 1);
}
