// What the players read: the HUD sprites (messages, labels, the DJ console's
// rows and values, the overload gauge, the clock, the survival time and the
// result tally), the pulsing stage panels behind the field, and the boss's
// health bar with the lives and bombs boxes. Everything here belongs to the
// main thread.
#pragma once

#include <cstdint>

#include "field/field.h"
#include "field/sprite.h"

// ------------------------------------------------------------ the HUD sprites
constexpr int kMessageSprites = 15;      // every message image but hiscore (the menu's)
constexpr int kMatchMessages = 7;        // ready, go and the five end messages
constexpr int kConsoleDigits = 12;       // two per console row
constexpr int kGaugeBars = 20;
constexpr int kClockDigits = 2;
constexpr int kTimeLabels = 2;
constexpr int kTimeDigits = 4;
constexpr int kResultDigits = 35;

// Message sprite indexes, each showing its own MessageImages entry.
constexpr int kMessageReady = 0;
constexpr int kMessageGo = 1;
constexpr int kMessageTimeUp = 2;
constexpr int kMessagePlayer1Win = 3;
constexpr int kMessagePlayer2Win = 4;
constexpr int kMessageGameOver = 5;
constexpr int kMessageRecordEnd = 6;
constexpr int kMessageBonus = 7;
constexpr int kMessageBombBonus = 8;
constexpr int kMessagePlayer = 9;
constexpr int kMessageDefeat = 10;
constexpr int kMessageScore = 11;
constexpr int kMessageResult = 12;
constexpr int kMessageTimes = 13;
constexpr int kMessageEqual = 14;

// LabelImages entries.
constexpr int kLabelTime = 0;
constexpr int kLabelMin = 1;
constexpr int kLabelMute = 2;  // followed by mute_y, the overload's
constexpr int kLabelMuteBar = 4;
constexpr int kLabelHp = 5;
constexpr int kLabelBomb = 6;

extern SpriteObject MessageSprites[kMessageSprites];
extern SpriteObject ConsoleRowSprites[kConsoleRows];
extern SpriteObject ConsoleDigitSprites[kConsoleDigits];
extern SpriteObject MuteSprite;
extern SpriteObject GaugeBarSprites[kGaugeBars];
extern SpriteObject HpLabelSprite;
extern SpriteObject BombLabelSprite;
extern SpriteObject ClockDigitSprites[kClockDigits];
extern SpriteObject TimeLabelSprites[kTimeLabels];
extern SpriteObject TimeDigitSprites[kTimeDigits];
extern SpriteObject ResultDigitSprites[kResultDigits];

// The whole HUD set from its templates; the console's cursor back on row 0.
void InitHudSprites();
// The game's numbers into the HUD sprites' frames and the gauge bars' inUse:
// on the playing screen the console, gauge, mute label, clock and survival
// time; on the result screen the tally of the mode's score.
void UpdateHudDigits();
// The match messages whose flags are set, then the playing layout of the
// mode, or on the result screen the mode's result layout (which places the
// tally digits: the one thing drawing writes here).
void DrawHud();

// `value` spelled into `count` (1..18) digits, most significant first, with
// leading zeros. A value the field cannot hold shows as all nines, a
// negative one as zeros, so every digit is 0..9 and can pick one of the ten
// digit images.
void SpellNumber(int64_t value, int32_t* digits, int count);

// --------------------------------------------------------------- stage panels
// In the order of StagePanelImages.
constexpr int kPanelDjPlayer = 0;
constexpr int kPanelDjSet = 1;
constexpr int kPanelGamePlayer = 2;
constexpr int kStagePanels = 3;

struct PanelPulse {
  int32_t growing;      // 1 while the offset rises
  int32_t shrinking;    // 1 while it falls
  int32_t offset;       // 0..8 pixels
  int32_t drawnOffset;  // the offset as last drawn
  int32_t ticks;        // 0..1: the offset moves every second drawn frame
};
extern PanelPulse PanelAnimation[kStagePanels];

// The three panels out of step: dj_player growing from 0, dj_set growing
// from 1, game_player shrinking from 8.
void ResetPanelAnimation();
// The DJ's two panels while the boss has lives, the pilot's while the ship
// has (never in the music modes); each drawn panel's pulse steps once.
void DrawStagePanels();

// ----------------------------------------------------------------- the bars
void DrawBossHealthBar();
void DrawLivesAndBombs();
