// The pilot's ship, slot 0 of the field pool: eight-way flight, banking,
// firing, the bomb, the two ways to lose a life, the explosion and the
// respawn blink.
#include <cmath>

#include "field/field.h"
#include "game/assets.h"
#include "game/match.h"
#include "game/pads.h"
#include "platform/kit.h"

int ShipImages[5] = {-1, -1, -1, -1, -1};
int ShipBlastImages[5] = {-1, -1, -1, -1, -1};

namespace {

constexpr PadState kBombBit = kPadB;
constexpr PadState kFireBit = kPadC;  // held

constexpr int32_t kBankLimit = 24;
constexpr int32_t kFlyingBankThreshold = 10;
constexpr int32_t kBlinkingBankThreshold = 4;  // the blinking ship banks sooner
constexpr int32_t kBankFrameLevel = 0, kBankFrameUp = 1, kBankFrameFullUp = 2;
constexpr int32_t kBankFrameDown = 3, kBankFrameFullDown = 4;

constexpr int32_t kBlinkFrames = 180;  // calls of the blinking behaviour after a respawn
constexpr int32_t kBlinkToggle = 4;    // the visible flag flips every this many calls

constexpr int32_t kBlastFrameTicks = 7;
constexpr int32_t kBlastFrames = 5;

SpriteObject& Ship() { return FieldPool[kShipSlot]; }

void Fire(SpriteObject& ship, int32_t slot, PadState pad) {
  if (!(pad & kFireBit)) {
    ship.coolDown = 0;  // a frame without C makes the next press fire at once
    return;
  }
  if (ship.coolDown == 0) {
    SpawnPlayerShot(slot);  // a full pool swallows the shot; the count runs on
    ship.coolDown = 1;
  } else if (++ship.coolDown > ship.fireInterval) {
    ship.coolDown = 0;
  }
}

void DropBomb() {
  if (!Pad1Pressed(kBombBit) || Bombs <= 0) return;
  --Bombs;
  TriggerOverload();
  VanishAllBullets();
  PlayConfirmSound();
}

// One of eight directions, at s per frame straight or d per axis diagonally;
// the first rule that holds is the only one applied.
void Move(SpriteObject& ship, PadState pad) {
  const double s = (pad & kFireBit) ? ship.speed1 : ship.speed2;
  const double d = s / std::sqrt(2.0);
  const bool up = pad & kPadUp, down = pad & kPadDown, left = pad & kPadLeft, right = pad & kPadRight;
  double dx = 0.0, dy = 0.0;
  if (up && left) {
    dx = -d, dy = -d;
  } else if (up && right) {
    dx = d, dy = -d;
  } else if (down && left) {
    dx = -d, dy = d;
  } else if (down && right) {
    dx = d, dy = d;
  } else if (up && !down) {
    dy = -s;
  } else if (down && !up) {
    dy = s;
  } else if (left && !right) {
    dx = -s;
  } else if (right && !left) {
    dx = s;
  } else {
    return;
  }
  if (dx != 0.0) {
    ship.preciseX += dx;
    ship.x = TruncateToInt(ship.preciseX);
  }
  if (dy != 0.0) {
    ship.preciseY += dy;
    ship.y = TruncateToInt(ship.preciseY);
  }
}

// The bank counter leans toward up or down only while a direction stays
// held; the first frame of a press changes nothing.
void Bank(SpriteObject& ship, PadState pad) {
  int32_t& bank = ship.ticks;
  if ((pad & kPadUp) && (ship.lastPad & kPadUp)) {
    if (bank < 0) ++bank;
    if (++bank > kBankLimit) bank = kBankLimit;
  } else if ((pad & kPadDown) && (ship.lastPad & kPadDown)) {
    if (bank > 0) --bank;
    if (--bank < -kBankLimit) bank = -kBankLimit;
  } else if (!(pad & (kPadUp | kPadDown))) {
    if (bank > 0) --bank;
    if (bank < 0) ++bank;
  }
}

int32_t BankFrame(int32_t bank, int32_t threshold) {
  if (bank >= kBankLimit) return kBankFrameFullUp;
  if (bank >= threshold) return kBankFrameUp;
  if (bank <= -kBankLimit) return kBankFrameFullDown;
  if (bank <= -threshold) return kBankFrameDown;
  return kBankFrameLevel;
}

void ClampToField(SpriteObject& ship) {
  if (ship.x <= 0) {
    ship.x = 0;
    ship.preciseX = 0.0;
  }
  if (ship.x + ship.width >= kScreenWidth) {
    ship.x = kScreenWidth - ship.width;
    ship.preciseX = ship.x;
  }
  if (ship.y <= 0) {
    ship.y = 0;
    ship.preciseY = 0.0;
  }
  if (ship.y + ship.height >= kScreenHeight) {
    ship.y = kScreenHeight - ship.height;
    ship.preciseY = ship.y;
  }
}

void Steer(SpriteObject& ship, PadState pad, int32_t bankThreshold) {
  Move(ship, pad);
  Bank(ship, pad);
  ship.frame = BankFrame(ship.ticks, bankThreshold);
  ClampToField(ship);
}

void EndBlink(SpriteObject& ship) {
  ship.aux1 = 0;  // blink timer
  ship.aux2 = 1;  // visible
  ship.aux3 = 0;  // toggle counter
}

constexpr SpriteTemplate MakeShipTemplate() {
  SpriteObject o = FieldTemplateBase();
  o.x = 48;
  o.y = 122;
  o.preciseX = 48.0;
  o.preciseY = 122.0;
  o.width = 45;
  o.height = 24;
  o.hitBoxes[0] = {16, 8, 12, 8};
  o.centreX = 22;
  o.centreY = 12;
  o.kind = kKindShipOrEffect;
  o.images = ShipImages;
  o.selector = kShipFlying;  // a match starts flying, without blinking
  o.speed1 = 1.12;           // while firing
  o.speed2 = 2.0;
  o.fireInterval = 6;
  o.behaviours[0] = FlyShipBlinking;
  o.behaviours[1] = FlyShip;
  o.behaviours[2] = AnimateShipDeath;
  return o;
}

}  // namespace

const SpriteTemplate ShipTemplate = MakeShipTemplate();

void FlyShip(ScMusic&, int32_t slot, PadState pad) {
  SpriteObject& ship = FieldPool[slot];
  if (!InputFrozen) {
    Fire(ship, slot, pad);
    DropBomb();
  }
  Steer(ship, pad, kFlyingBankThreshold);
  // The boss's behaviour is not looked at: a boss shaking after its fall
  // still costs a life.
  if (!InputFrozen && ObjectHitsBoss(slot)) ShipLosesLife(true);
}

void FlyShipBlinking(ScMusic&, int32_t slot, PadState pad) {
  SpriteObject& ship = FieldPool[slot];
  if (++ship.aux1 >= kBlinkFrames) {
    ship.selector = kShipFlying;
    EndBlink(ship);
  } else if (++ship.aux3 >= kBlinkToggle) {
    ship.aux3 = 0;
    ship.aux2 = ship.aux2 == 1 ? 0 : 1;
  }
  // A freshly respawned pilot may shoot back even under an end message.
  Fire(ship, slot, pad);
  if (!InputFrozen) DropBomb();
  Steer(ship, pad, kBlinkingBankThreshold);
}

void AnimateShipDeath(ScMusic&, int32_t slot, PadState) {
  SpriteObject& ship = FieldPool[slot];
  // The frame of the hit still showed the ship; the blast starts now.
  if (ship.images != ShipBlastImages) {
    ship.images = ShipBlastImages;
    ship.frame = 0;
    ship.ticks = 0;
    return;
  }
  if (++ship.ticks < kBlastFrameTicks) return;
  ship.ticks = 0;
  if (++ship.frame < kBlastFrames) return;
  // Back where it exploded, everything else as it was.
  ship.frame = 0;
  ship.ticks = 0;
  EndBlink(ship);
  ship.images = ShipImages;
  if (ShipLives > 0) {
    ship.selector = kShipBlinking;
  } else {
    ship.inUse = 0;
  }
}

void ShipLosesLife(bool byTouchingBoss) {
  if (ShipLives > 0) --ShipLives;
  if (byTouchingBoss || ShipLives > 0) Bombs = kStartBombs;
  Ship().selector = kShipExploding;
  PlayShipHitSound();
  TriggerOverload();
}

bool ShipSlotDrawn(const SpriteObject& ship) {
  const bool blinkedOff = ship.selector == kShipBlinking && ship.aux2 == 0;
  return ship.inUse == 1 && !blinkedOff;
}

bool ShipShows(const SpriteObject& ship) { return ShipSlotDrawn(ship) && ship.images == ShipImages; }

void LoadShipImages() {
  LoadImageSeries(ShipImages, 5, "image/player%02d.bmp");
  LoadImageSeries(ShipBlastImages, 5, "image/blast%02d.bmp");
}
