// The pilot's ship: banking, eight-way flight and the clamp to the field,
// firing, the bomb, the two ways to lose a life, the explosion, the respawn
// blink and the end after the last life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/field_fixture.h"

namespace {

constexpr PadState kBomb = kPadB, kFire = kPadC;

constexpr double kFlightSpeed = 2.0;
constexpr double kFiringSpeed = 1.12;

class ShipRules : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    SilenceDrums();
  }

  void PutShip(double x, double y) {
    Ship().preciseX = x;
    Ship().preciseY = y;
    Ship().x = TruncateToInt(x);
    Ship().y = TruncateToInt(y);
  }
  // The ship's box inside the boss's first box for the boss's whole first
  // climb (the boss stands at y 72 and rises to 48).
  void PutShipOverBoss() { PutShip(370, 100); }
  // Just respawned: blinking, shown, no call of the blink made yet.
  void Respawned() {
    Ship().selector = kShipBlinking;
    Ship().aux1 = 0;
    Ship().aux2 = 1;
    Ship().aux3 = 0;
  }
};

// The frame shown for each bank counter; a first frame of a press leaves the
// counter where it stands, so the counter set by hand is the one judged.
TEST_F(ShipRules, BankFrameFollowsTheCounterWithTheBlinkingShipBankingSooner) {
  struct Case {
    int32_t bank, flying, blinking;
  };
  const Case cases[] = {{24, 2, 2},  {23, 1, 1},  {10, 1, 1},  {9, 0, 1},    {4, 0, 1},
                        {3, 0, 0},   {0, 0, 0},   {-3, 0, 0},  {-4, 0, 3},   {-9, 0, 3},
                        {-10, 3, 3}, {-23, 3, 3}, {-24, 4, 4}};
  for (const Case& c : cases) {
    for (const int32_t selector : {kShipFlying, kShipBlinking}) {
      SCOPED_TRACE(testing::Message() << "bank " << c.bank << " selector " << selector);
      NewMatch();
      PutShip(200, 100);
      Ship().selector = selector;
      Ship().ticks = c.bank;
      Pads(kPadUp);
      Frame();
      EXPECT_EQ(Ship().ticks, c.bank);
      EXPECT_EQ(Ship().frame, selector == kShipFlying ? c.flying : c.blinking);
    }
  }
}

TEST_F(ShipRules, BankCounterClimbsTurnsFastAndReturnsToLevel) {
  PutShip(200, 136);
  std::vector<int32_t> seen, expected;
  auto hold = [&](PadState pad, int frames) {
    for (int i = 0; i < frames; ++i) {
      Pads(pad);
      Frame();
      seen.push_back(Ship().ticks);
    }
  };
  // Up from level: the press frame changes nothing, then +1 a frame up to 24.
  hold(kPadUp, 30);
  expected.push_back(0);
  for (int i = 1; i < 30; ++i) expected.push_back(i < 24 ? i : 24);
  // Down from 24: unchanged, then -2 a frame down to 0, then -1 to -24.
  hold(kPadDown, 40);
  expected.push_back(24);
  for (int v = 22; v >= 0; v -= 2) expected.push_back(v);
  for (int v = -1; static_cast<int>(expected.size()) < 70; --v) expected.push_back(v < -24 ? -24 : v);
  // Up from -24: unchanged, then +2 a frame up to 0, then +1.
  hold(kPadUp, 20);
  expected.push_back(-24);
  for (int v = -22; v <= 0; v += 2) expected.push_back(v);
  for (int v = 1; static_cast<int>(expected.size()) < 90; ++v) expected.push_back(v);
  // Let go: one step a frame back to 0.
  hold(0, 10);
  for (int v = 6; static_cast<int>(expected.size()) < 100; --v) expected.push_back(v < 0 ? 0 : v);
  EXPECT_EQ(seen, expected);

  // From 24 with both let go, level again in 24 frames.
  Ship().ticks = 24;
  hold(0, 23);
  EXPECT_EQ(Ship().ticks, 1);
  hold(0, 1);
  EXPECT_EQ(Ship().ticks, 0);
}

// The first rule that holds is the only one applied: both vertical
// directions cancel unless a horizontal one makes a diagonal.
TEST_F(ShipRules, EightWayFlightTakesTheFirstRuleThatHolds) {
  struct Case {
    PadState pad;
    int signX, signY;
    bool diagonal;
  };
  const Case cases[] = {
      {kPadUp, 0, -1, false},
      {kPadDown, 0, 1, false},
      {kPadLeft, -1, 0, false},
      {kPadRight, 1, 0, false},
      {kPadUp | kPadLeft, -1, -1, true},
      {kPadUp | kPadRight, 1, -1, true},
      {kPadDown | kPadLeft, -1, 1, true},
      {kPadDown | kPadRight, 1, 1, true},
      {kPadUp | kPadDown, 0, 0, false},
      {kPadLeft | kPadRight, 0, 0, false},
      {kPadUp | kPadDown | kPadLeft, -1, -1, true},
      {kPadUp | kPadDown | kPadRight, 1, -1, true},
      {kPadLeft | kPadRight | kPadUp, -1, -1, true},
      {kPadLeft | kPadRight | kPadDown, -1, 1, true},
      {kPadUp | kPadDown | kPadLeft | kPadRight, -1, -1, true},
      {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    for (const bool firing : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pad 0x" << std::hex << c.pad << (firing ? " firing" : ""));
      NewMatch();
      PutShip(200, 100);
      Pads(c.pad | (firing ? kFire : 0));
      Frame();
      const double s = firing ? kFiringSpeed : kFlightSpeed;
      const double step = c.diagonal ? s / std::sqrt(2.0) : s;
      EXPECT_DOUBLE_EQ(Ship().preciseX, 200 + c.signX * step);
      EXPECT_DOUBLE_EQ(Ship().preciseY, 100 + c.signY * step);
      EXPECT_EQ(Ship().x, TruncateToInt(Ship().preciseX));
      EXPECT_EQ(Ship().y, TruncateToInt(Ship().preciseY));
    }
  }
  // Up, down and left: up-left at 1.41 a frame on each axis, 0.79 with C held.
  NewMatch();
  PutShip(200, 100);
  Pads(kPadUp | kPadDown | kPadLeft);
  Frame();
  EXPECT_NEAR(200 - Ship().preciseX, 1.41, 0.005);
  EXPECT_NEAR(100 - Ship().preciseY, 1.41, 0.005);
  EXPECT_EQ(Ship().x, 198);
  Pads(kPadUp | kPadDown | kPadLeft | kFire);
  Frame();
  EXPECT_NEAR(200 - 1.41421356 - Ship().preciseX, 0.79, 0.005);
}

TEST_F(ShipRules, TheFieldHoldsTheShipInsideZeroTo435By0To248) {
  struct Case {
    PadState pad;
    double fromX, fromY, toX, toY;
  };
  const Case cases[] = {
      {kPadLeft, 2.5, 100, 0.0, 100},       // 0.5 truncates to 0: exactly 0
      {kPadLeft, 1.5, 100, 0.0, 100},       // past the edge
      {kPadLeft, 3.0, 100, 1.0, 100},       // 1 stays
      {kPadRight, 433.5, 100, 435.0, 100},  // 435.5: the right edge reached, held at 435
      {kPadRight, 432.9, 100, 434.9, 100},  // 434 stays, with its fraction
      {kPadUp, 200, 1.9, 200, 0.0},
      {kPadUp, 200, 2.9, 200, 0.0},         // 0.9 truncates to 0, which is the edge
      {kPadUp, 200, 3.5, 200, 1.5},
      {kPadDown, 200, 246.5, 200, 248.0},
      {kPadDown, 200, 245.9, 200, 247.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pad " << c.pad << " from " << c.fromX << "," << c.fromY);
    NewMatch();
    PutShip(c.fromX, c.fromY);
    Pads(c.pad);
    Frame();
    EXPECT_DOUBLE_EQ(Ship().preciseX, c.toX);
    EXPECT_DOUBLE_EQ(Ship().preciseY, c.toY);
    EXPECT_EQ(Ship().x, TruncateToInt(Ship().preciseX));
    EXPECT_EQ(Ship().y, TruncateToInt(Ship().preciseY));
  }

  // Held long in every direction the corner is reached and never passed.
  struct Corner {
    PadState pad;
    int32_t x, y;
  };
  for (const Corner& corner : {Corner{kPadUp | kPadLeft, 0, 0}, Corner{kPadUp | kPadRight, 435, 0},
                               Corner{kPadDown | kPadLeft, 0, 248}, Corner{kPadDown | kPadRight, 435, 248}}) {
    NewMatch();
    PutShip(200, 120);
    for (int i = 0; i < 300; ++i) {
      Pads(corner.pad);
      Frame();
      ASSERT_GE(Ship().x, 0);
      ASSERT_LE(Ship().x, 435);
      ASSERT_GE(Ship().y, 0);
      ASSERT_LE(Ship().y, 248);
    }
    EXPECT_EQ(Ship().x, corner.x);
    EXPECT_EQ(Ship().y, corner.y);
  }
}

// Frames (from 1) in which a new player shot appeared.
class ShipFiring : public ShipRules {
 protected:
  std::vector<int> ShotFrames(const std::vector<PadState>& pads) {
    std::vector<int> frames;
    for (size_t i = 0; i < pads.size(); ++i) {
      const long before = Live(PlayerShotPool);
      Pads(pads[i]);
      Frame();
      if (Live(PlayerShotPool) > before) frames.push_back(static_cast<int>(i) + 1);
    }
    return frames;
  }
};

TEST_F(ShipFiring, HeldFireShootsInFrames1And8And15AndAReleaseRearmsAtOnce) {
  PutShip(48, 0);  // the shots pass above the boss
  std::vector<PadState> pads(22, kFire);
  EXPECT_EQ(ShotFrames(pads), (std::vector<int>{1, 8, 15, 22}));

  // Held from frame 1 to 3, let go in frame 4, pressed again in frame 5.
  NewMatch();
  PutShip(48, 0);
  EXPECT_EQ(ShotFrames({kFire, kFire, kFire, 0, kFire, kFire}), (std::vector<int>{1, 5}));
}

// The shot leaves before the ship moves, and moves once in its own frame.
TEST_F(ShipFiring, AShotStartsAtTheShipsCornerBeforeItsMoveAndFliesAtOnce) {
  PutShip(100.5, 30);
  Pads(kFire | kPadRight);
  Frame();
  ASSERT_EQ(PlayerShotPool[0].inUse, 1);
  EXPECT_EQ(Ship().x, 101) << "the ship has moved after firing";
  EXPECT_EQ(PlayerShotPool[0].x, 100 + 29 + 10);
  EXPECT_EQ(PlayerShotPool[0].y, 30);
}

// The end and ready messages stop the flying ship's gun, not the blinking
// ship's, and neither ship's flight.
TEST_F(ShipFiring, FrozenInputSilencesOnlyTheFlyingShipsGun) {
  for (const int32_t selector : {kShipFlying, kShipBlinking}) {
    SCOPED_TRACE(selector == kShipFlying ? "flying" : "blinking");
    NewMatch();
    InputFrozen = 1;
    PutShip(48, 0);
    if (selector == kShipBlinking) Respawned();
    const std::vector<int> frames = ShotFrames(std::vector<PadState>(8, kFire | kPadRight));
    EXPECT_EQ(frames, selector == kShipFlying ? std::vector<int>{} : (std::vector<int>{1, 8}));
    EXPECT_EQ(Ship().x, TruncateToInt(48 + 8 * kFiringSpeed));
  }
}

class ShipBomb : public ShipRules {
 protected:
  void SetUp() override {
    ShipRules::SetUp();
    ListenToEffects();
  }
};

TEST_F(ShipBomb, APressDropsABombOnlyWithBombsLeftAndInputFree) {
  struct Case {
    const char* name;
    int32_t bombs, frozen, selector;
    bool drops;
  };
  const Case cases[] = {
      {"no bombs left", 0, 0, kShipFlying, false},
      {"the flying ship under a message", 3, 1, kShipFlying, false},
      {"the blinking ship under a message", 3, 1, kShipBlinking, false},
      {"the last bomb", 1, 0, kShipFlying, true},
      {"the blinking ship's bomb", 3, 0, kShipBlinking, true},
  };
  const int32_t bulletSlots[] = {kFirstBulletSlot, 700, kFieldPoolSize - 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMatch();
    Music().drumMuteSteps = 0;
    StopSoundHandle(EffectSounds.confirm);
    Bombs = c.bombs;
    InputFrozen = c.frozen;
    if (c.selector == kShipBlinking) Respawned();
    for (const int32_t slot : bulletSlots) PlaceBullet(slot, 300, 20);
    BulletsOnScreen = 3;

    Pads(kBomb);
    Frame();
    EXPECT_EQ(Bombs, c.drops ? c.bombs - 1 : c.bombs);
    for (const int32_t slot : bulletSlots) {
      SCOPED_TRACE(slot);
      // The bomb acts in the ship's slot, so the bullets vanish in the same pass.
      EXPECT_EQ(FieldPool[slot].selector, c.drops ? kBulletVanishing : kBulletFlying);
      EXPECT_DOUBLE_EQ(FieldPool[slot].scale, c.drops ? 0.98 : 1.0);
    }
    EXPECT_EQ(OverloadActive, c.drops ? 1 : 0);
    EXPECT_EQ(OverloadTicks, 0);
    EXPECT_EQ(BulletsFired, c.drops ? 641 : 0);
    EXPECT_EQ(Music().ReadSnapshot().drumMuteSteps, c.drops ? 8 : 0);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.confirm), c.drops ? 1 : 0);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.shipHit), 0);

    // Holding B is no new press.
    const int32_t bombsLeft = Bombs;
    Pads(kBomb);
    Frame();
    EXPECT_EQ(Bombs, bombsLeft);
  }
}

class ShipLosingLives : public ShipRules {
 protected:
  void SetUp() override {
    ShipRules::SetUp();
    ListenToEffects();
  }
};

// A bullet refills the bombs only while lives remain; a touch of the boss
// always does. Either way the ship explodes, the hit sounds and an overload
// starts, and one life at most is lost in a frame.
TEST_F(ShipLosingLives, ABulletOrATouchOfTheBossCostsALife) {
  struct Case {
    bool touch;
    int32_t lives, livesAfter, bombsAfter;
  };
  const Case cases[] = {
      {false, 3, 2, 3},
      {false, 1, 0, 1},
      {true, 3, 2, 3},
      {true, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.touch ? "touch" : "bullet") << ", lives " << c.lives);
    NewMatch();
    StopSoundHandle(EffectSounds.shipHit);
    ShipLives = c.lives;
    Bombs = 1;
    if (c.touch) PutShipOverBoss();
    // Two bullets on the ship when it is a bullet's turn, and one far away.
    if (!c.touch) {
      BulletOnShip(kFirstBulletSlot);
      BulletOnShip(kFirstBulletSlot + 1);
    }
    PlaceBullet(kFirstBulletSlot + 2, 300, 250);
    BulletsOnScreen = 3;

    Pads(0);
    Frame();
    EXPECT_EQ(ShipLives, c.livesAfter);
    EXPECT_EQ(Bombs, c.bombsAfter);
    EXPECT_EQ(Ship().selector, kShipExploding);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.shipHit), 1);
    EXPECT_EQ(IsSoundPlaying(EffectSounds.confirm), 0);
    EXPECT_EQ(OverloadActive, 1);
    EXPECT_EQ(BulletsFired, 641);
    if (!c.touch) {
      EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 0) << "the bullet that hit is gone";
      EXPECT_EQ(FieldPool[kFirstBulletSlot + 1].inUse, 1) << "the exploding ship is hit no more";
      EXPECT_EQ(BulletsOnScreen, 2);
    } else {
      EXPECT_EQ(BulletsOnScreen, 3);
    }
    // A lost life makes no bullet vanish.
    EXPECT_EQ(FieldPool[kFirstBulletSlot + 2].selector, kBulletFlying);
  }
}

// The end and ready messages hold the boss touch back.
TEST_F(ShipLosingLives, UnderAMessageTheBossTouchIsNotTested) {
  InputFrozen = 1;
  PutShipOverBoss();
  Pads(0);
  Frames(10);
  EXPECT_EQ(ShipLives, 3);
  EXPECT_EQ(Ship().selector, kShipFlying);
}

TEST_F(ShipLosingLives, TheBlinkingShipIsSafeOnTheBossUntilItsBlinkEnds) {
  PutShipOverBoss();
  Respawned();
  for (int call = 1; call <= 180; ++call) {
    Pads(0);
    Frame();
    ASSERT_EQ(ShipLives, 3) << "call " << call;
  }
  // The 180th call ends the blink; the flying ship's first frame finds it
  // on the boss.
  EXPECT_EQ(Ship().selector, kShipFlying);
  Frame();
  EXPECT_EQ(ShipLives, 2);
  EXPECT_EQ(Ship().selector, kShipExploding);
}

// Hit in frame 0: the ship's own image in that frame, blast01..05 for 7
// frames each in frames 1 to 35, back blinking where it was in frame 36.
// The pad is ignored throughout.
TEST_F(ShipLosingLives, TheExplosionShowsFiveBlastsOf7FramesThenTheShipReturnsWhereItWas) {
  PutShip(100, 50);
  Ship().ticks = 12;
  Ship().frame = 1;
  BulletOnShip(kFirstBulletSlot);
  Pads(0);
  Frame();
  ASSERT_EQ(Ship().selector, kShipExploding);
  EXPECT_EQ(Ship().images, ShipImages);
  EXPECT_EQ(Ship().frame, 1);

  for (int frame = 1; frame <= 35; ++frame) {
    SCOPED_TRACE(frame);
    Pads(kPadUp | kPadRight | kFire | kBomb);
    Frame();
    ASSERT_EQ(Ship().selector, kShipExploding);
    EXPECT_EQ(Ship().images, ShipBlastImages);
    EXPECT_EQ(Ship().frame, (frame - 1) / 7);
  }
  EXPECT_EQ(Live(PlayerShotPool), 0);
  EXPECT_EQ(Bombs, 3);

  Pads(0);
  Frame();
  EXPECT_EQ(Ship().selector, kShipBlinking);
  EXPECT_EQ(Ship().inUse, 1);
  EXPECT_EQ(Ship().images, ShipImages);
  EXPECT_EQ(Ship().frame, 0);
  EXPECT_EQ(Ship().ticks, 0);
  EXPECT_EQ(Ship().aux1, 0);
  EXPECT_EQ(Ship().aux2, 1);
  EXPECT_EQ(Ship().aux3, 0);
  EXPECT_EQ(Ship().x, 100);
  EXPECT_EQ(Ship().y, 50);
}

// The respawn frame and the first three calls show the ship, then it hides
// and shows by turns of four calls; it is flown (and moved) all the while,
// and the 180th call makes it the flying ship, shown.
TEST_F(ShipRules, TheRespawnBlinkShowsAndHidesByFoursFor180Calls) {
  PutShip(100, 100);
  Respawned();
  for (int call = 1; call <= 180; ++call) {
    SCOPED_TRACE(call);
    Pads(kPadRight);
    Frame();
    if (call < 180) {
      ASSERT_EQ(Ship().selector, kShipBlinking);
      EXPECT_EQ(Ship().aux2, (call / 4) % 2 == 0 ? 1 : 0);
    }
    EXPECT_EQ(Ship().x, std::min(100 + 2 * call, 435));
  }
  EXPECT_EQ(Ship().selector, kShipFlying);
  EXPECT_EQ(Ship().aux1, 0);
  EXPECT_EQ(Ship().aux2, 1);
  EXPECT_EQ(Ship().aux3, 0);
}

// Bullets cannot hurt the blinking ship; the flying one from its first frame.
TEST_F(ShipRules, BulletsPassThroughTheBlinkingShip) {
  PutShip(100, 100);
  Respawned();
  Ship().aux1 = 178;
  BulletOnShip(kFirstBulletSlot);
  Pads(0);
  Frame();
  EXPECT_EQ(ShipLives, 3);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 1);
  // The 180th call turns it flying before the bullets move in that pass.
  Frame();
  EXPECT_EQ(ShipLives, 2);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 0);
}

TEST_F(ShipLosingLives, AfterTheLastLifeTheExplosionRuns35FramesAndTheShipIsGone) {
  ShipLives = 1;
  Bombs = 2;
  PutShip(100, 100);
  BulletOnShip(kFirstBulletSlot);
  Pads(0);
  Frame();
  ASSERT_EQ(ShipLives, 0);
  EXPECT_EQ(Bombs, 2);
  int frames = 0;
  while (Ship().inUse == 1 && frames < 100) {
    Pads(0);
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 36) << "frames 1 to 35 explode, frame 36 ends it";
  EXPECT_EQ(Ship().selector, kShipExploding) << "never blinking, so never hit again";

  // Gone: neither flown nor hit.
  BulletOnShip(kFirstBulletSlot);
  for (int i = 0; i < 10; ++i) {
    Pads(kPadUp);
    Frame();
  }
  EXPECT_EQ(Ship().y, 100);
  EXPECT_EQ(FieldPool[kFirstBulletSlot].inUse, 1);
  EXPECT_EQ(ShipLives, 0);
}

}  // namespace
