// The sprite pools: the templates' common values, the starting population
// and the clears, the update loops' selector and ordering rules, the draw
// loops' blink, tint, shake and mirroring, and what the pools do with
// values the game never sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/field_fixture.h"
#include "tests/field_images.h"

namespace {

// Adds nothing to FieldTest; the reset test reads the pools exactly as FieldTest's setup leaves
// them, before any frame has run.
class FieldPools : public FieldTest {};

// Every field of two records, so a test sees which one differs.
void ExpectSameObject(const SpriteObject& a, const SpriteObject& b, const std::string& where) {
  // Tags every failed check below with the caller's label, so a mismatch names the record as well
  // as the field.
  SCOPED_TRACE(where);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // All three hit boxes are compared field by field, and a failure also names the box index.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.hitBoxes[i].offsetX, b.hitBoxes[i].offsetX) << "box " << i;
    EXPECT_EQ(a.hitBoxes[i].offsetY, b.hitBoxes[i].offsetY) << "box " << i;
    EXPECT_EQ(a.hitBoxes[i].width, b.hitBoxes[i].width) << "box " << i;
    EXPECT_EQ(a.hitBoxes[i].height, b.hitBoxes[i].height) << "box " << i;
  }
  EXPECT_EQ(a.centreX, b.centreX);
  EXPECT_EQ(a.centreY, b.centreY);
  // Doubles are compared exactly, because both sides are expected to be copies of the same
  // template or assignment rather than results of arithmetic.
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.angle, b.angle);
  EXPECT_EQ(a.inUse, b.inUse);
  EXPECT_EQ(a.kind, b.kind);
  // Compares the table pointers, so the two records must point into the same image table, not
  // merely at equal contents.
  EXPECT_EQ(a.images, b.images);
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.selector, b.selector);
  EXPECT_EQ(a.notMirrored, b.notMirrored);
  EXPECT_EQ(a.lastPad, b.lastPad);
  EXPECT_EQ(a.hitPoints, b.hitPoints);
  EXPECT_EQ(a.preciseX, b.preciseX);
  EXPECT_EQ(a.preciseY, b.preciseY);
  EXPECT_EQ(a.speed1, b.speed1);
  EXPECT_EQ(a.speed2, b.speed2);
  EXPECT_EQ(a.dirX, b.dirX);
  EXPECT_EQ(a.dirY, b.dirY);
  EXPECT_EQ(a.verticalDir, b.verticalDir);
  EXPECT_EQ(a.aux1, b.aux1);
  EXPECT_EQ(a.aux2, b.aux2);
  EXPECT_EQ(a.aux3, b.aux3);
  EXPECT_EQ(a.rotationMode, b.rotationMode);
  EXPECT_EQ(a.rotationSpeed, b.rotationSpeed);
  EXPECT_EQ(a.wayMode, b.wayMode);
  EXPECT_EQ(a.burstMode, b.burstMode);
  EXPECT_EQ(a.speedMode, b.speedMode);
  EXPECT_EQ(a.fireInterval, b.fireInterval);
  EXPECT_EQ(a.coolDown, b.coolDown);
  EXPECT_EQ(a.shotsPerCycle, b.shotsPerCycle);
  EXPECT_EQ(a.shotCount, b.shotCount);
  EXPECT_EQ(a.fireRequest, b.fireRequest);
  // Behaviours are function pointers; each of the three selector positions must name the same
  // function.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.behaviours[i], b.behaviours[i]) << "behaviour " << i;
}

// A record with every field away from its template value, as a slot left
// over from earlier play would be.
SpriteObject Junk() {
  // Value-initialised first; every field is then set away from its template value so that any
  // field a clear or init skips is caught.
  SpriteObject o{};
  o.x = o.y = 77;
  o.width = o.height = 9;
  for (HitBox& box : o.hitBoxes) box = {1, 2, 3, 4};
  o.centreX = o.centreY = 5;
  o.scale = 2.5;
  o.angle = 33;
  // Marked live so that a clear has to reset inUse too.
  o.inUse = 1;
  o.kind = kKindBullet;
  // Points at a real game table other than the empty template's.
  o.images = BulletImages;
  o.frame = 3;
  o.ticks = o.selector = 2;
  o.notMirrored = 0;
  // Every pad bit is set, so a copy that kept lastPad would show.
  o.lastPad = kPadDirections | kPadA | kPadB | kPadC | kPadButton3;
  o.hitPoints = 7;
  o.preciseX = o.preciseY = 77.5;
  o.speed1 = o.speed2 = o.dirX = o.dirY = 0.5;
  o.verticalDir = o.aux1 = o.aux2 = o.aux3 = o.rotationMode = 1;
  o.rotationSpeed = 3.0;
  o.wayMode = o.burstMode = o.speedMode = 2;
  o.fireInterval = o.coolDown = o.shotsPerCycle = o.shotCount = o.fireRequest = 1;
  // All three behaviours are replaced, so a slot that kept its old functions would fail the
  // comparison.
  o.behaviours[0] = o.behaviours[1] = o.behaviours[2] = MoveBullet;
  return o;
}

// ------------------------------------------------------------ the templates

struct TemplateCase {
  // Label used in the scoped trace.
  const char* name;
  // The template under test.
  const SpriteTemplate* object;
  int32_t kind;
  // Expected functions for the first, second and third selector positions, in that order.
  SpriteBehaviour behaviours[3];
  // Starting scale: 5.0 for the lock marker and 1.0 for every other template.
  double scale;
};

TEST(SpriteTemplates, CommonValuesOfEveryFieldTemplate) {
  // One row per template that places objects, with its expected kind, behaviours and scale.
  const TemplateCase cases[] = {
      {"ship", &ShipTemplate, kKindShipOrEffect, {FlyShipBlinking, FlyShip, AnimateShipDeath}, 1.0},
      {"boss", &BossTemplate, kKindBoss, {MoveBoss, MoveBoss, ShakeBoss}, 1.0},
      {"turret", &TurretTemplate, kKindTurret, {RunTurret, RunTurret, RunTurret}, 1.0},
      {"bullet", &BulletTemplate, kKindBullet, {MoveBullet, MoveBullet, VanishBullet}, 1.0},
      {"shot", &PlayerShotTemplate, kKindPlayerShot, {MovePlayerShot, MovePlayerShot, MovePlayerShot}, 1.0},
      {"explosion", &HitExplosionTemplate, kKindShipOrEffect,
       {AnimateHitExplosion, AnimateHitExplosion, AnimateHitExplosion}, 1.0},
      {"flash", &MuzzleFlashTemplate, kKindShipOrEffect,
       {AnimateMuzzleFlash, AnimateMuzzleFlash, AnimateMuzzleFlash}, 1.0},
      {"marker", &LockMarkerTemplate, kKindShipOrEffect, {ShrinkLockMarker, ShrinkLockMarker, HoldLockMarker}, 5.0},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SpriteTemplate& t = *c.object;
    // Templates are never live; whatever spawns from one must set inUse itself.
    EXPECT_EQ(t.inUse, 0);
    // A fresh object starts on its second behaviour.
    EXPECT_EQ(t.selector, kSelectorSecond);
    EXPECT_EQ(t.notMirrored, 1);
    EXPECT_EQ(t.scale, c.scale);
    EXPECT_EQ(t.kind, c.kind);
    // The double position must equal the integer one, so the first truncation changes nothing.
    EXPECT_EQ(t.preciseX, t.x);
    EXPECT_EQ(t.preciseY, t.y);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.behaviours[i], c.behaviours[i]) << "behaviour " << i;
    // A box is there whole or absent with -1 in all four fields; only the
    // boss has boxes 1 and 2.
    for (int i = 0; i < 3; ++i) {
      const HitBox& box = t.hitBoxes[i];
      // A box counts as absent only when all four fields are -1; any other mix counts as present
      // and must have a positive size.
      const bool absent = box.offsetX == -1 && box.offsetY == -1 && box.width == -1 && box.height == -1;
      // Boxes 1 and 2 must be absent on every template but the boss, while box 0 may be either
      // present or absent.
      if (i > 0 && c.object != &BossTemplate) {
        EXPECT_TRUE(absent) << "box " << i;
      } else if (!absent) {
        EXPECT_GT(box.width, 0) << "box " << i;
        EXPECT_GT(box.height, 0) << "box " << i;
      }
    }
  }
  // The empty template is a value-initialised record with only its scale set to 1.0.
  ExpectSameObject(EmptyTemplate, [] {
    SpriteObject o{};
    o.scale = 1.0;
    return o;
  }(), "empty");
}

// ------------------------------------------- the starting population, clears

TEST_F(FieldPools, ResetLeavesExactlyShipBossAndTurretsLive) {
  // The ship, the boss and the turrets fill the slots below kFirstBulletSlot and are live; every
  // slot from there on must be free.
  for (int32_t slot = 0; slot < kFieldPoolSize; ++slot) {
    ASSERT_EQ(FieldPool[slot].inUse, slot < kFirstBulletSlot ? 1 : 0) << slot;
  }
  for (int n = 0; n < kTurretCount; ++n) {
    // Every turret starts facing 180 and does not turn.
    EXPECT_EQ(Turret(n).angle, 180);
    EXPECT_EQ(Turret(n).rotationMode, kRotationStill);
  }
  // Live counts the in-use slots of a pool; all four effect pools must start empty.
  EXPECT_EQ(Live(PlayerShotPool) + Live(HitExplosionPool) + Live(MuzzleFlashPool) + Live(LockMarkerPool), 0);
}

TEST_F(FieldPools, InitFieldObjectsOverwritesEverySlot) {
  // Fills the pool with junk first, so any slot or field that InitFieldObjects leaves unwritten
  // shows up as a mismatch.
  for (SpriteObject& object : FieldPool) object = Junk();
  InitFieldObjects();

  // The ship and the boss are their templates unchanged, apart from being made live.
  SpriteObject ship = ShipTemplate;
  ship.inUse = 1;
  ExpectSameObject(Ship(), ship, "ship");
  SpriteObject boss = BossTemplate;
  boss.inUse = 1;
  ExpectSameObject(Boss(), boss, "boss");

  // Provisional places on the boss until its first move; the template's
  // cool-down, shot count and swing direction kept.
  const int32_t offsets[kTurretCount][2] = {{48, 0}, {8, 24}, {8, 88}, {48, 112}};
  // Each turret sits at the boss's corner plus its offset; for example, turret 1 lands at boss.x +
  // 8, boss.y + 24, with the precise position matching.
  for (int n = 0; n < kTurretCount; ++n) {
    SpriteObject turret = TurretTemplate;
    turret.x = boss.x + offsets[n][0];
    turret.y = boss.y + offsets[n][1];
    turret.preciseX = turret.x;
    turret.preciseY = turret.y;
    turret.angle = 180;
    // The settings assigned here are the ones InitFieldObjects is expected to write over the
    // template, whatever the template itself holds.
    turret.speed1 = 2.0;
    turret.speed2 = 4.0;
    turret.speedMode = 0;
    turret.aux2 = 150;
    turret.aux3 = 210;
    turret.rotationMode = 0;
    turret.rotationSpeed = 1.0;
    turret.wayMode = 0;
    turret.burstMode = 0;
    turret.fireInterval = 6;
    turret.shotsPerCycle = 12;
    turret.fireRequest = 0;
    turret.inUse = 1;
    ExpectSameObject(Turret(n), turret, "turret " + std::to_string(n));
  }
  // Samples the first free slot, one in the middle and the last slot field by field; the loop
  // below then checks inUse for all of them.
  for (int32_t slot : {kFirstBulletSlot, 2000, kFieldPoolSize - 1}) {
    ExpectSameObject(FieldPool[slot], EmptyTemplate, "slot " + std::to_string(slot));
  }
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize; ++slot) ASSERT_EQ(FieldPool[slot].inUse, 0) << slot;
}

// The array is taken by reference, so kSlots is the pool's own size and one helper serves every
// pool and its clear function.
template <int32_t kSlots>
void ExpectClearEmpties(SpriteObject (&pool)[kSlots], void (*clear)(), const char* name) {
  // Junk goes in first so that a slot the clear does not touch fails the comparison.
  for (SpriteObject& object : pool) object = Junk();
  clear();
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    ExpectSameObject(pool[slot], EmptyTemplate, std::string(name) + " slot " + std::to_string(slot));
  }
}

TEST_F(FieldPools, ClearsCopyTheEmptyTemplateOverEverySlot) {
  ExpectClearEmpties(PlayerShotPool, ClearPlayerShots, "shots");
  ExpectClearEmpties(HitExplosionPool, ClearHitExplosions, "explosions");
  ExpectClearEmpties(MuzzleFlashPool, ClearMuzzleFlashes, "flashes");
  ExpectClearEmpties(LockMarkerPool, ClearLockMarkers, "markers");
}

// ------------------------------------------------------------ the update loops

// Behaviours that log their calls, so the loops can be watched on any pool.
struct Call {
  // Slot the behaviour was called for.
  int32_t slot;
  // Which of the three behaviours ran: 0, 1 or 2.
  int behaviour;
  // The pool's lastPad read during the call, which shows whether the loop stores the pad before or
  // after the behaviour.
  PadState lastPadAtCall;
};
// The pool the logging behaviours index by slot; Watch sets it before a loop runs, since
// behaviours receive a slot number rather than an object.
SpriteObject* WatchedPool = nullptr;
std::vector<Call> Calls;

// One instantiation per selector position, so a log entry records which position the loop chose.
template <int kWhich>
void Log(ScMusic&, int32_t slot, PadState) {
  Calls.push_back({slot, kWhich, WatchedPool[slot].lastPad});
}

// The field base with the three loggers in its three behaviour positions, built at compile time.
constexpr SpriteTemplate LoggingTemplate = [] {
  SpriteObject o = FieldTemplateBase();
  o.behaviours[0] = Log<0>;
  o.behaviours[1] = Log<1>;
  o.behaviours[2] = Log<2>;
  return o;
}();

// Frees its own slot in the middle of a pass; the tests check that the pad is still stored and
// that the slot is not called again.
void FreeSelf(ScMusic& music, int32_t slot, PadState pad) {
  Log<1>(music, slot, pad);
  WatchedPool[slot].inUse = 0;
}
// Places a logging object two slots on and one slot back.
void PlaceAround(ScMusic& music, int32_t slot, PadState pad) {
  Log<1>(music, slot, pad);
  WatchedPool[slot + 2] = LoggingTemplate;
  WatchedPool[slot + 2].inUse = 1;
  WatchedPool[slot - 1] = LoggingTemplate;
  WatchedPool[slot - 1].inUse = 1;
}

// One update loop paired with the pool it walks and that pool's size.
struct LoopCase {
  const char* name;
  SpriteObject* pool;
  int32_t slots;
  void (*update)(ScMusic&, PadState);
};

// The field pool comes first; the selector test uses only that entry.
const LoopCase kLoops[] = {
    {"field", FieldPool, kFieldPoolSize, UpdateFieldObjects},
    {"shots", PlayerShotPool, kPlayerShotPoolSize, UpdatePlayerShots},
    {"explosions", HitExplosionPool, kHitExplosionPoolSize, UpdateHitExplosions},
    {"flashes", MuzzleFlashPool, kMuzzleFlashPoolSize, UpdateMuzzleFlashes},
    {"markers", LockMarkerPool, kLockMarkerPoolSize, UpdateLockMarkers},
};

class UpdateLoops : public FieldTest {
 protected:
  // Empties the whole pool and clears the log, so only objects placed afterwards can make calls.
  void Watch(const LoopCase& loop) {
    WatchedPool = loop.pool;
    for (int32_t slot = 0; slot < loop.slots; ++slot) loop.pool[slot] = EmptyTemplate;
    Calls.clear();
  }
  // Puts a live logging object at a slot with the chosen selector and an optional replacement for
  // its second behaviour.
  SpriteObject& Place(int32_t slot, int32_t selector, SpriteBehaviour second = Log<1>) {
    SpriteObject& o = WatchedPool[slot];
    o = LoggingTemplate;
    o.behaviours[1] = second;
    o.selector = selector;
    o.inUse = 1;
    return o;
  }
};

TEST_F(UpdateLoops, SelectorPicksTheBehaviourAndPadIsStoredAfterTheCall) {
  // Only 0 and 2 pick the first and third; every other value the second.
  const int32_t selectors[] = {0, 1, 2, 3, -1, 7, std::numeric_limits<int32_t>::min()};
  const int expected[] = {0, 1, 2, 1, 1, 1, 1};
  Watch(kLoops[0]);
  // Objects go in at the even slots 10 to 22, and the empty slots between them must not be called.
  for (int i = 0; i < 7; ++i) Place(10 + 2 * i, selectors[i]);
  // Slot 12 holds selector 1; with inUse set to 2 it is skipped, so each pass makes 6 calls and
  // the two passes make 12.
  FieldPool[12].inUse = 2;  // only 1 is live

  UpdateFieldObjects(Music(), kPadC | kPadDown);
  UpdateFieldObjects(Music(), kPadButton3 | kPadLeft);
  ASSERT_EQ(Calls.size(), 12u);
  for (size_t c = 0; c < Calls.size(); ++c) {
    // Maps call c to a selector index while skipping index 1: c = 0 gives 0, c = 1 to 5 give 2 to
    // 6, and c = 6, 7 give 0 and 2 again in the second pass.
    const int i = static_cast<int>(c % 6 == 0 ? 0 : c % 6 + 1);
    SCOPED_TRACE("selector " + std::to_string(selectors[i]));
    EXPECT_EQ(Calls[c].slot, 10 + 2 * i);
    EXPECT_EQ(Calls[c].behaviour, expected[i]);
    EXPECT_EQ(Calls[c].lastPadAtCall, c < 6 ? 0u : kPadC | kPadDown);  // last pass's pad, not this one's
  }
  // Slot 12 never ran, so its lastPad is still the 0 it was placed with.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FieldPool[10 + 2 * i].lastPad, i == 1 ? 0u : kPadButton3 | kPadLeft) << i;
}

TEST_F(UpdateLoops, EveryLoopFollowsTheSameScheme) {
  for (const LoopCase& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    Watch(loop);
    // Slots 0 to 3 cover the second selector, a self-freeing object, the third selector and the
    // first selector, in slot order.
    Place(0, kSelectorSecond);
    Place(1, kSelectorSecond, FreeSelf);
    Place(2, kSelectorThird);
    Place(3, kSelectorFirst);
    loop.update(Music(), kPadA);
    ASSERT_EQ(Calls.size(), 4u);
    for (int32_t slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(Calls[slot].slot, slot);
      EXPECT_EQ(loop.pool[slot].lastPad, kPadA) << slot;  // the freed slot too
    }
    EXPECT_EQ(Calls[2].behaviour, 2);
    EXPECT_EQ(Calls[3].behaviour, 0);
    EXPECT_EQ(loop.pool[1].inUse, 0);

    // The freed slot is not called again.
    Calls.clear();
    loop.update(Music(), kPadB);
    // Only slots 0, 2 and 3 remain live.
    EXPECT_EQ(Calls.size(), 3u);
    // The freed slot keeps the pad from the first pass, because the loop did not reach it again.
    EXPECT_EQ(loop.pool[1].lastPad, kPadA);
  }
}

TEST_F(UpdateLoops, ObjectsPlacedAheadRunInTheSamePassThoseBehindWait) {
  for (const LoopCase& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    Watch(loop);
    Place(1, kSelectorSecond, PlaceAround);  // places into slots 3 and 0
    loop.update(Music(), kPadRight);
    // Slot 3 was placed ahead of the loop's position and runs in the same pass, while slot 0 was
    // placed behind it and waits.
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].slot, 1);
    EXPECT_EQ(Calls[1].slot, 3);
    EXPECT_EQ(loop.pool[3].lastPad, kPadRight);
    EXPECT_EQ(loop.pool[0].lastPad, 0u);

    // Freeing the placer stops it placing again, so the next pass runs only slots 0 and 3, in slot
    // order.
    WatchedPool[1].inUse = 0;
    Calls.clear();
    loop.update(Music(), kPadUp);
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].slot, 0);
    EXPECT_EQ(Calls[1].slot, 3);
  }
}

// ------------------------------------------------------------ the draw loops

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Gives each test a FieldImages set that is made after the base setup and deleted before the base
// teardown.
class FieldDrawing : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // If the base setup failed fatally, no images are made; TearDown then deletes a null pointer,
    // which does nothing.
    if (HasFatalFailure()) return;
    images_ = new FieldImages();
  }
  void TearDown() override {
    delete images_;
    FieldTest::TearDown();
  }
  FieldImages& Images() { return *images_; }

  // A field object in the first bullet slot drawing images[0].
  static SpriteObject& FieldObject(const int* images, int32_t x, int32_t y) {
    // Uses the first bullet slot so the ship, boss and turrets stay as they are; with centre 8, 8
    // the image is drawn about x + 8, y + 8.
    SpriteObject& o = FieldPool[kFirstBulletSlot];
    o = BulletTemplate;
    o.images = images;
    o.x = x;
    o.y = y;
    o.centreX = 8;
    o.centreY = 8;
    o.inUse = 1;
    return o;
  }
  // Clears the target and draws the battlefield without running any update, so the records are
  // drawn exactly as they were set.
  static void Redraw() {
    ClearDrawTarget();
    DrawBattleField();
  }

 private:
  FieldImages* images_ = nullptr;
};

TEST_F(FieldDrawing, ShakeMovesFieldObjectsOnly) {
  // Each pool draws in its own colour, so BoundsOf can find each sprite separately.
  Images().Put(BulletImages, 0, Images().Solid(4, 4, kRed));
  Images().Put(LockImage, 0, Images().Solid(4, 4, kGreen));
  Images().Put(ExplosionImages, 0, Images().Solid(4, 4, kBlue));
  Images().Put(FlashImages, 0, Images().Solid(4, 4, kWhite));
  FieldObject(BulletImages, 100, 50);
  SpawnLockMarker(0, 104, 54);  // at (100, 50)
  // The marker template starts at scale 5.0, so this resets it to draw at the image's own size,
  // centred like the field object.
  LockMarkerPool[0].scale = 1.0;
  LockMarkerPool[0].centreX = LockMarkerPool[0].centreY = 8;
  SpawnHitExplosion(100, 50);
  SpawnMuzzleFlash(0, 308, 208);  // at (300, 200)
  // Field object: (100 + 8 + 7, 50 + 8 - 4) gives a centre of (115, 54).
  ShakeX = 7;
  ShakeY = -4;
  Redraw();

  // Turned and scaled images are placed by their centre: a 4x4 image about
  // (115, 54) covers 113..116 and 52..55.
  const FieldImages::Bounds field = FieldImages::BoundsOf(kRed);
  EXPECT_EQ(field.left, 113);
  EXPECT_EQ(field.top, 52);
  EXPECT_EQ(field.width, 4);
  // The marker gets no shake: it is centred at (108, 58), so its left edge is 106 and its top is
  // 56.
  const FieldImages::Bounds marker = FieldImages::BoundsOf(kGreen);
  EXPECT_EQ(marker.left, 106);  // about (108, 58)
  EXPECT_EQ(marker.top, 56);
  // The explosion and the flash ignore both the shake and any centre.
  const FieldImages::Bounds explosion = FieldImages::BoundsOf(kBlue);
  EXPECT_EQ(explosion.left, 100);  // by its corner
  EXPECT_EQ(explosion.top, 50);
  const FieldImages::Bounds flash = FieldImages::BoundsOf(kWhite);
  EXPECT_EQ(flash.left, 300);
  EXPECT_EQ(flash.top, 200);
}

TEST_F(FieldDrawing, MirroredOnlyOnTheField) {
  // The left columns are red and the right ones blue, as the unmirrored checks read them.
  Images().Put(BulletImages, 0, Images().Halves(4, 2, kRed, kBlue));
  Images().Put(LockImage, 0, Images().Halves(4, 2, kRed, kBlue));
  struct Case {
    int32_t notMirrored;
    bool mirrored;
  };
  // Only a notMirrored of exactly 1 draws the image unflipped; 0, 2 and -1 all mirror it.
  for (const Case c : {Case{1, false}, Case{0, true}, Case{2, true}, Case{-1, true}}) {
    SCOPED_TRACE(c.notMirrored);
    FieldObject(BulletImages, 100, 50).notMirrored = c.notMirrored;
    // The marker is spawned again for each case, lands at (200, 50) and is centred at (208, 58).
    SpawnLockMarker(0, 204, 54);
    LockMarkerPool[0].scale = 1.0;
    LockMarkerPool[0].notMirrored = c.notMirrored;
    Redraw();
    // The field object about (108, 58): columns 106..109.
    EXPECT_EQ(FieldImages::At(106, 58), c.mirrored ? kBlue : kRed);
    EXPECT_EQ(FieldImages::At(109, 58), c.mirrored ? kRed : kBlue);
    // The marker about (208, 58), never mirrored.
    EXPECT_EQ(FieldImages::At(206, 58), kRed);
    EXPECT_EQ(FieldImages::At(209, 58), kBlue);
  }
}

TEST_F(FieldDrawing, BossTintedOnlyWhileFlashingWithLivesLeft) {
  Images().Put(BossImages, 0, Images().Solid(8, 8, kWhite));
  Images().Put(CoreImage, 0, Images().Solid(4, 4, kWhite));
  Images().Put(ExplosionImages, 0, Images().Solid(4, 4, kWhite));
  // Turrets are drawn over the boss, so their own colour at their own centre can be checked.
  PlaceTurrets();
  SpawnHitExplosion(10, 10);
  // RGB 216, 172, 172 packed into one value.
  const uint32_t tint = 216u << 16 | 172u << 8 | 172u;
  struct Case {
    int32_t flash;
    int32_t lives;
    bool tinted;
  };
  // Tinted only when the flash is exactly 1 and lives are above 0; a flash of 2, or lives of 0 or
  // -1, leave the boss white.
  for (const Case c : {Case{1, 3, true}, Case{1, 1, true}, Case{1, 0, false}, Case{0, 3, false},
                       Case{2, 3, false}, Case{1, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.flash) + " " + std::to_string(c.lives));
    BossHitFlash = c.flash;
    BossLives = c.lives;
    Redraw();
    // Samples the boss's centre pixel.
    EXPECT_EQ(FieldImages::At(Boss().x + Boss().centreX, Boss().y + Boss().centreY), c.tinted ? tint : kWhite);
    // The turrets after the boss and the effects after the field are never
    // tinted.
    EXPECT_EQ(FieldImages::At(Turret(0).x + 8, Turret(0).y + 8), kWhite);
    EXPECT_EQ(FieldImages::At(10, 10), kWhite);
  }
}

TEST_F(FieldDrawing, BlinkingShipHiddenYetUpdated) {
  Images().Put(ShipImages, 0, Images().Solid(4, 4, kGreen));
  struct Case {
    int32_t selector;
    int32_t visible;
    bool drawn;
  };
  // The only hidden case is the blinking ship with aux2 set to 0; the flying and exploding ships
  // draw whatever aux2 holds.
  for (const Case c : {Case{kShipBlinking, 0, false}, Case{kShipBlinking, 1, true}, Case{kShipFlying, 0, true},
                       Case{kShipExploding, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.selector) + " " + std::to_string(c.visible));
    Ship().selector = c.selector;
    // aux2 is the blinking ship's show flag.
    Ship().aux2 = c.visible;
    Ship().frame = 0;
    Ship().images = ShipImages;
    Redraw();
    EXPECT_EQ(FieldImages::BoundsOf(kGreen).width != 0, c.drawn);
  }
  // Hidden, it still runs its behaviour: the blink timer counts.
  Ship().selector = kShipBlinking;
  Ship().aux1 = 0;
  Ship().aux2 = 0;
  Ship().aux3 = 0;
  // Frame runs the update; aux1 goes from 0 to 1 even though aux2 keeps the ship hidden.
  Frame();
  EXPECT_EQ(Ship().aux1, 1);
}

// ---------------------------------------------------------------- bad input

TEST_F(FieldPools, SpriteImageReadsOnlyInsideTheGameTables) {
  // Holds values but is not one of the game's tables, so only the address can decide the result.
  int notAGameTable[4] = {7, 7, 7, 7};
  struct Case {
    const char* name;
    const int* images;
    int32_t frame;
    bool inside;  // else -1
  };
  const Case cases[] = {
      {"first", BossImages, 0, true},
      {"last", BossImages, 5, true},
      {"past the end", BossImages, 6, false},
      {"negative", BossImages, -1, false},
      {"far past", BossImages, std::numeric_limits<int32_t>::max(), false},
      {"far before", BossImages, std::numeric_limits<int32_t>::min(), false},
      {"inside from the middle", BossImages + 1, 4, true},
      {"past from the middle", BossImages + 1, 5, false},
      {"before from the middle", BossImages + 1, -2, false},
      {"no table", nullptr, 0, false},
      {"not a game table", notAGameTable, 0, false},
  };
  // Handles that show which entry was read.
  int saved[6];
  for (int i = 0; i < 6; ++i) {
    saved[i] = BossImages[i];
    BossImages[i] = 100 + i;
  }
  for (const Case& c : cases) {
    SpriteObject o = EmptyTemplate;
    o.images = c.images;
    o.frame = c.frame;
    // For example, BossImages + 1 with frame 4 gives 100 + 1 + 4 = 105, the last entry; frame 5
    // from there would be entry 6, so -1 is expected.
    const int expected = c.inside ? 100 + static_cast<int>(c.images - BossImages) + c.frame : -1;
    EXPECT_EQ(SpriteImage(o), expected) << c.name;
  }
  for (int i = 0; i < 6; ++i) BossImages[i] = saved[i];
}

TEST_F(FieldDrawing, StrayFramesAndTablesDrawNothing) {
  // Loaded images around every table an object points into: a read past a
  // table would find one of them.
  for (int* table : {BulletImages, LockImage, ExplosionImages, FlashImages, PlayerShotImage}) {
    // Every table an object points into has a loaded image at entry 0, so any stray read would
    // draw red.
    Images().Put(table, 0, Images().Solid(4, 4, kRed));
  }
  // The same handle as BulletImages[0] but in another array, so drawing it would mean the table
  // address went unchecked.
  int notAGameTable[1] = {BulletImages[0]};
  struct Case {
    const int* images;
    int32_t frame;
  };
  // Each pair is outside its table: negative, past the end, a null table, a foreign array, or very
  // far out.
  const Case cases[] = {{BulletImages, -1}, {BulletImages, 4}, {LockImage, 1}, {nullptr, 0},
                        {notAGameTable, 0}, {BossImages, 6}, {FlashImages, 1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // The same stray table and frame go into one object in every pool.
    for (SpriteObject* pool : {FieldPool + kFirstBulletSlot, PlayerShotPool, HitExplosionPool, MuzzleFlashPool,
                               LockMarkerPool}) {
      *pool = BulletTemplate;
      pool->images = c.images;
      pool->frame = c.frame;
      pool->x = pool->y = 100;
      pool->inUse = 1;
    }
    Redraw();
    // Nothing at all may reach the draw target.
    EXPECT_EQ(FieldImages::NonBlackPixels(), 0);
  }
}

// The turret's pattern settings index the pattern tables; values no console
// press gives are held to the nearest entry, and an empty speed cycle fires
// at the slowest speed rather than dividing by zero.
TEST_F(FieldPools, PatternSettingsOutOfRangeFireTheNearestPattern) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t wayMode, burstMode, speedMode, shotsPerCycle;
    long bullets;
  };
  // For example, way mode 9 and INT32_MAX both fire 6 bullets and -1 fires 1; burst mode 9 fires
  // 5; shotsPerCycle 0 or -3 still fires one bullet.
  const Case cases[] = {
      {9, 0, 0, 12, 6},  {-1, 0, 0, 12, 1},  {0, 9, 0, 12, 5},    {0, -5, 0, 12, 1},
      {kMax, kMin, 0, 12, 6}, {0, 0, 9, 12, 1}, {0, 0, 1, 0, 1}, {0, 0, 2, -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wayMode) + " " + std::to_string(c.burstMode) + " " + std::to_string(c.speedMode) +
                 " " + std::to_string(c.shotsPerCycle));
    NewMatch();
    SpriteObject& turret = Turret(0);
    turret.wayMode = c.wayMode;
    turret.burstMode = c.burstMode;
    turret.speedMode = c.speedMode;
    turret.shotsPerCycle = c.shotsPerCycle;
    // A nonzero shot count, so the cycle position is not 0 in any case.
    turret.shotCount = 5;
    FireTurretPattern(kFirstTurretSlot);
    EXPECT_EQ(LiveBullets(), c.bullets);
    // The first bullet takes the turret's speed1, the slowest.
    EXPECT_EQ(FieldPool[kFirstBulletSlot].speed1, turret.speed1);  // the slowest
  }
  // Only turret slots fire.
  NewMatch();
  // Includes slots outside the pool in both directions; none of them may fire a bullet or a flash.
  for (int32_t slot : {-1, kShipSlot, kBossSlot, kFirstBulletSlot, kFieldPoolSize, kMin}) FireTurretPattern(slot);
  EXPECT_EQ(LiveBullets(), 0);
  EXPECT_EQ(Live(MuzzleFlashPool), 0);
}

TEST_F(FieldPools, TurretsWithStrayTurningSettingsStayInTheirCircle) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t rotationMode;
    double rotationSpeed;
    // Held as int64, so the expected angle can be worked out without overflow.
    int64_t angleAfter;
  };
  // A step of a huge speed is held at int32's limits and summed without
  // overflow; the angle keeps the sign of the sum, as every turret angle does.
  const Case cases[] = {
      {1, 5.0, 180},  {9, 5.0, 180}, {-1, 5.0, 180},  // not a turning mode: still
      {kRotationSpinForward, 1e300, (180 + kMax) % 360},
      {kRotationSpinBackward, 1e300, (180 - kMax) % 360},
      {kRotationSpinForward, nan, 180},
      {kRotationSwing, -1e300, (180 + kMin) % 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotationMode) + " " + std::to_string(c.rotationSpeed));
    NewMatch();
    SpriteObject& turret = Turret(0);
    turret.rotationMode = c.rotationMode;
    turret.rotationSpeed = c.rotationSpeed;
    // One direct call of the turret's behaviour, without a whole frame.
    RunTurret(Music(), kFirstTurretSlot, 0);
    EXPECT_EQ(turret.angle, c.angleAfter);
  }
}

// The console indexes its rows by the cursor and the turrets, markers and
// sequencer settings by the rows' values. A cursor or a value no press can
// give reaches none of them.
TEST_F(FieldPools, ConsoleCursorAndValuesOutOfRangeReachNoTable) {
  // B applies the row under the cursor.
  constexpr PadState kApply = kPadB;
  struct Case {
    const char* name;
    int32_t row;
    int32_t value;  // given to the row when it is a row
    PadState press;
  };
  const Case cases[] = {
      {"cursor past the rows", 9, 0, kApply | kPadUp},
      {"cursor before the rows", -1, 0, kApply | kPadDown},
      {"cursor far off", std::numeric_limits<int32_t>::min(), 0, kApply},
      {"turret 7", 0, 7, kApply},
      {"turret -1", 0, -1, kApply},
      {"filter 9", 1, 9, kApply},
      {"melody effect 9", 2, 9, kApply},
      {"drum kit -2", 3, -2, kApply},
      {"drum pattern 20", 4, 20, kApply},
      {"drum effect 9", 5, 9, kApply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMatch();
    SilenceDrums();
    // Only cursors from 0 below kConsoleRows are rows.
    const bool validRow = c.row >= 0 && c.row < kConsoleRows;
    ConsoleRow = c.row;
    // A value is written only into a real row; an off-range cursor writes nothing.
    if (validRow) ConsoleValues[c.row] = c.value;
    // A copy taken before the press, to show afterwards that no row value changed.
    int32_t values[kConsoleRows];
    std::copy(std::begin(ConsoleValues), std::end(ConsoleValues), values);
    const ScMusic::Snapshot music = Music().ReadSnapshot();
    const SpriteObject turret = Turret(0);

    // The press lands on the last console step, and the next frame moves to the step after it.
    SetStep(LastConsoleStep);
    Pads(0, c.press);
    Frame();
    SetStep(static_cast<int16_t>((LastConsoleStep + 1) % kStepCount));  // queued changes land
    Pads(0, 0);
    Frame();

    for (int32_t row = 0; row < kConsoleRows; ++row) {
      // After the landing frame, every row keeps its value and no request is left pending.
      EXPECT_EQ(ConsoleValues[row], values[row]) << row;
      EXPECT_EQ(ConsoleRequests[row], 0) << row;
    }
    // A request on a valid row is made, but a stray value changes no
    // setting of the sequencer.
    const ScMusic::Snapshot after = Music().ReadSnapshot();
    EXPECT_EQ(after.melodyInstrument, music.melodyInstrument);
    EXPECT_EQ(after.melodyFilter, music.melodyFilter);
    EXPECT_EQ(after.drumKit, music.drumKit);
    EXPECT_EQ(after.drumPattern, music.drumPattern);
    // The turret rows reach turret 0 only when row 0 chooses it; the stray
    // filter value turns nothing and the drum effect row sets nothing.
    const bool turretChosen = validRow && !(c.row == 0);
    if (turretChosen) {
      EXPECT_EQ(Turret(0).rotationMode, turret.rotationMode);
      EXPECT_EQ(Turret(0).speedMode, turret.speedMode);
      EXPECT_EQ(Turret(0).shotCount, turret.shotCount);
      EXPECT_EQ(TurretPairFlags[0], 0);
    }
    if (!turretChosen) {
      EXPECT_EQ(Live(LockMarkerPool), 0);
    }
    // No stray value gives any other turret a way mode.
    for (int n = 1; n < kTurretCount; ++n) EXPECT_EQ(Turret(n).wayMode, 0) << n;
  }
}

TEST(TruncateToInt, TowardZeroAndHeldAtTheLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t expected;
  };
  // Truncates toward zero: -0.7 gives 0 and -12.5 gives -12. Values past either limit, including
  // the infinities, are held at INT32_MAX or INT32_MIN, and NaN gives 0.
  const Case cases[] = {
      {47.99, 47},
      {-0.7, 0},
      {-12.5, -12},
      {2147483646.9, 2147483646},
      {2147483647.0, std::numeric_limits<int32_t>::max()},
      {1e300, std::numeric_limits<int32_t>::max()},
      {inf, std::numeric_limits<int32_t>::max()},
      {-2147483647.9, -2147483647},
      {-2147483648.0, std::numeric_limits<int32_t>::min()},
      {-1e300, std::numeric_limits<int32_t>::min()},
      {-inf, std::numeric_limits<int32_t>::min()},
      {nan, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}

}  // namespace
