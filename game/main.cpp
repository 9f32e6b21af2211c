#include "game/flow.h"

int main() { return GameMain(); }
