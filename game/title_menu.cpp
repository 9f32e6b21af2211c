#include "game/title_menu.h"

#include <iterator>

#include "field/sprite.h"
#include "game/assets.h"
#include "game/hud.h"
#include "game/match.h"
#include "game/pads.h"
#include "platform/kit.h"

int32_t MenuCursor;

namespace {

// The menu reads four fields of its sprites: the corner, the image table and
// the frame. They never move and are rebuilt from the same template in
// every reset.
constexpr SpriteTemplate MakeMenuItemTemplate() {
  SpriteObject o = HudTemplateBase();
  o.y = 208;
  o.images = MenuImages;
  return o;
}
constexpr SpriteTemplate kMenuItemTemplate = MakeMenuItemTemplate();

constexpr int kMenuItems = kGameModeCount;  // an entry per mode, in the modes' order
// Every item ends at the screen's right edge: the images are 204, 204, 180,
// 180, 124 and 128 pixels wide.
constexpr int32_t kMenuItemX[] = {276, 276, 300, 300, 356, 352};
static_assert(std::size(kMenuItemX) == kMenuItems, "a place for each entry of the menu");
constexpr int32_t kArrowsX = 338;
constexpr int32_t kArrowsY = 240;

constexpr int kHiscoreMessage = 15;
constexpr int32_t kHiscoreLabelX = 385;
constexpr int32_t kHiscoreLabelY = 176;
constexpr int32_t kHiscoreDigitsX = 420;
constexpr int32_t kHiscoreDigitsY = 188;
constexpr int32_t kDigitPitch = 12;
constexpr int kHiscoreDigits = 5;

SpriteObject MenuItemSprites[kMenuItems];
SpriteObject MenuArrowsSprite;

void DrawMenuSprite(const SpriteObject& sprite) { DrawGraph(sprite.x, sprite.y, SpriteImage(sprite), 1); }

}  // namespace

void InitMenuSprites() {
  for (int i = 0; i < kMenuItems; ++i) {
    MenuItemSprites[i] = kMenuItemTemplate;
    MenuItemSprites[i].images = MenuImages;
    MenuItemSprites[i].frame = i;
    MenuItemSprites[i].x = kMenuItemX[i];
  }
  MenuArrowsSprite = kMenuItemTemplate;
  MenuArrowsSprite.x = kArrowsX;
  MenuArrowsSprite.y = kArrowsY;
  MenuArrowsSprite.images = &MenuImages[kMenuArrowsImage];
  MenuArrowsSprite.frame = 0;
}

void DrawTitleBackground() { DrawGraph(0, 0, TitleImage, 0); }

void UpdateMenuCursor() {
  if (Pad1Pressed(kPadRight)) {
    if (MenuCursor + 1 > kMenuItems - 1) {
      MenuCursor = kMenuItems - 1;
    } else {
      ++MenuCursor;
      PlayCursorSound();
    }
  }
  if (Pad1Pressed(kPadLeft)) {
    if (MenuCursor - 1 < 0) {
      MenuCursor = 0;
    } else {
      --MenuCursor;
      PlayCursorSound();
    }
  }
}

void DrawMenu() {
  // The cursor only ever holds a mode, but a stray value must not index past
  // the sprites.
  if (MenuCursor < 0 || MenuCursor >= kMenuItems) return;
  DrawMenuSprite(MenuItemSprites[MenuCursor]);
  DrawMenuSprite(MenuArrowsSprite);
}

void DrawMenuHiscore() {
  if (MenuCursor != 0 && MenuCursor != 1) return;
  DrawGraph(kHiscoreLabelX, kHiscoreLabelY, MessageImages[kHiscoreMessage], 1);

  // Five places: the endless mode's best can pass them and hiscore.dat can
  // hold anything, so a larger score shows as all nines, a negative one as
  // zeros.
  int32_t digits[kHiscoreDigits];
  SpellNumber(BestScores[MenuCursor], digits, kHiscoreDigits);
  for (int i = 0; i < kHiscoreDigits; ++i) {
    DrawGraph(kHiscoreDigitsX + kDigitPitch * i, kHiscoreDigitsY, DigitImages[digits[i]], 1);
  }
}
