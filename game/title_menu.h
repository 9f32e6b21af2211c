// The title picture, the menu cursor, the menu's sprites and its best score.
#pragma once

#include <cstdint>

extern int32_t MenuCursor;

void InitMenuSprites();
void DrawTitleBackground();
void UpdateMenuCursor();
void DrawMenu();
void DrawMenuHiscore();
