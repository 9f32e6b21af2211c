// The battle field's shared record and its pools.
//
// Everything that moves or animates on the field (and every HUD and menu
// piece) is a SpriteObject. A new object is a whole-record copy of a
// constant SpriteTemplate over a free slot, then its position and inUse
// set; it is freed by setting inUse to 0, and the slot keeps its old values
// until the next copy. Slot indexes are identities (slot 0 the ship, 1 the
// boss, n + 2 turret n), so the pools are fixed arrays whose slots never
// move. Everything here belongs to the main thread.
//
// Units: positions in pixels on the 480x272 field, top-left corners unless
// named otherwise; angles in whole degrees, 0 pointing right and growing
// clockwise on the screen; speeds per frame; times in frames.
#pragma once

#include <cstdint>

#include "game/pads.h"

class ScMusic;

// A collision box, its offsets counted from the object's (x, y). A template
// puts -1 in all four fields of a box its object does not have.
struct HitBox {
  int32_t offsetX;
  int32_t offsetY;
  int32_t width;
  int32_t height;
};
constexpr HitBox kNoHitBox = {-1, -1, -1, -1};

// A behaviour: the sequencer, the object's slot in its pool, and pad 1's
// state of this frame. It changes its own object (and, where its kind says
// so, other objects and game state), may free its own slot and may switch
// its object to another behaviour by writing selector.
using SpriteBehaviour = void (*)(ScMusic& music, int32_t slot, PadState pad);

// Kinds. The game tests only for kBullet (a bomb, or the boss's fall, turns
// every live bullet to its vanishing behaviour).
constexpr int32_t kKindShipOrEffect = 0;
constexpr int32_t kKindBoss = 1;
constexpr int32_t kKindTurret = 2;
constexpr int32_t kKindBullet = 3;
constexpr int32_t kKindHud = 4;
constexpr int32_t kKindPlayerShot = 5;

// Behaviour selectors: 0 runs the first behaviour, 2 the third, anything
// else the second.
constexpr int32_t kSelectorFirst = 0;
constexpr int32_t kSelectorSecond = 1;
constexpr int32_t kSelectorThird = 2;

// Fields in this order; a kind ignores the fields it has no use for.
struct SpriteObject {
  int32_t x, y;           // top-left corner, the truncations of preciseX, preciseY
  int32_t width, height;  // the object's box
  HitBox hitBoxes[3];     // boxes 1 and 2 exist on the boss only
  int32_t centreX, centreY;  // from (x, y): the point drawn turned and scaled about
  double scale;              // 1.0 natural size
  int32_t angle;             // whole degrees, clockwise on the screen
  int32_t inUse;             // 1 live, 0 free
  int32_t kind;
  const int* images;  // the object's table of image handles
  int32_t frame;      // index into images (HUD digits: the digit)
  int32_t ticks;      // animation counter; the ship's bank counter
  int32_t selector;   // which behaviour runs
  int32_t notMirrored;  // 1 drawn as stored, anything else mirrored left to right
  PadState lastPad;     // the pad state of the last behaviour call
  int32_t hitPoints;    // the boss
  double preciseX, preciseY;
  double speed1, speed2;
  double dirX, dirY;    // a bullet's unit direction
  int32_t verticalDir;  // the boss: 0 moving up, 1 down
  int32_t aux1, aux2, aux3;  // ship: blink timer, visible flag, blink toggle counter;
                             // turret: swing direction, lower and upper swing bound
  int32_t rotationMode;      // turret rotation mode; boss: the shake's swing direction
  double rotationSpeed;      // turret, degrees per frame
  int32_t wayMode, burstMode, speedMode;  // turret pattern settings
  int32_t fireInterval;  // ship: frames between shots; turret: cool-down limit
  int32_t coolDown;
  int32_t shotsPerCycle, shotCount;  // turret speed cycle
  int32_t fireRequest;               // turret: 1 while a request is pending
  SpriteBehaviour behaviours[3];
};

// A constant SpriteObject in the program's data from which objects are
// copied.
using SpriteTemplate = SpriteObject;

// Every field 0 but scale 1.0.
constexpr SpriteTemplate EmptyTemplate = [] {
  SpriteObject o{};
  o.scale = 1.0;
  return o;
}();

// What every template of a field object, player shot or effect starts
// from: free, second behaviour, drawn as stored, natural size, no hit boxes.
constexpr SpriteTemplate FieldTemplateBase() {
  SpriteObject o = EmptyTemplate;
  o.selector = kSelectorSecond;
  o.notMirrored = 1;
  for (HitBox& box : o.hitBoxes) box = kNoHitBox;
  return o;
}

// What every HUD and menu template starts from: a piece drawn unscaled and
// unturned at its corner, with no hit boxes and no behaviours.
constexpr SpriteTemplate HudTemplateBase() {
  SpriteObject o = EmptyTemplate;
  o.kind = kKindHud;
  for (HitBox& box : o.hitBoxes) box = kNoHitBox;
  return o;
}

// A double becomes an integer by truncation toward zero everywhere in the
// field. Values far outside the field (never reached) are held at int32's
// limits rather than left to an undefined conversion.
constexpr int32_t TruncateToInt(double value) {
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------- the pools
constexpr int32_t kFieldPoolSize = 4096;
constexpr int32_t kShipSlot = 0;
constexpr int32_t kBossSlot = 1;
constexpr int32_t kFirstTurretSlot = 2;
constexpr int32_t kTurretCount = 4;
constexpr int32_t kFirstBulletSlot = kFirstTurretSlot + kTurretCount;  // 6
constexpr int32_t kBulletSlots = kFieldPoolSize - kFirstBulletSlot;    // 4,090

constexpr int32_t kPlayerShotPoolSize = 64;
constexpr int32_t kHitExplosionPoolSize = 64;
constexpr int32_t kMuzzleFlashPoolSize = 64;
constexpr int32_t kLockMarkerPoolSize = kTurretCount;  // slot n: turret n's marker

extern SpriteObject FieldPool[kFieldPoolSize];
extern SpriteObject PlayerShotPool[kPlayerShotPoolSize];
extern SpriteObject HitExplosionPool[kHitExplosionPoolSize];
extern SpriteObject MuzzleFlashPool[kMuzzleFlashPoolSize];
extern SpriteObject LockMarkerPool[kLockMarkerPoolSize];

// The live slots of a pool from `first` on (the bullets: from
// kFirstBulletSlot). For the state lines, the soak and the tests; the game
// itself never counts.
template <int32_t kSlots>
int32_t LiveSlots(const SpriteObject (&pool)[kSlots], int32_t first = 0) {
  int32_t live = 0;
  for (int32_t slot = first; slot < kSlots; ++slot) live += pool[slot].inUse == 1;
  return live;
}

// One update pass: each live slot in increasing order runs the behaviour its
// selector names, then gets `pad` stored as its lastPad (also when the
// behaviour freed it). An object placed during the pass into a later slot is
// updated in the same pass.
void UpdateFieldObjects(ScMusic& music, PadState pad);
void UpdatePlayerShots(ScMusic& music, PadState pad);
void UpdateHitExplosions(ScMusic& music, PadState pad);
void UpdateMuzzleFlashes(ScMusic& music, PadState pad);
void UpdateLockMarkers(ScMusic& music, PadState pad);

// Field objects drawn turned, scaled, mirrored and moved by the boss's
// shake, the boss tinted while its hit flash is on; the other pools at
// full brightness, unshaken.
void DrawFieldObjects();
void DrawPlayerShots();
void DrawHitExplosions();
void DrawMuzzleFlashes();
void DrawLockMarkers();

// The field's starting population: the ship, the boss and the four turrets.
void InitFieldObjects();
void ClearPlayerShots();
void ClearHitExplosions();
void ClearMuzzleFlashes();
void ClearLockMarkers();

// The image handle of an object's frame: images[frame], or -1 when images is
// not one of the game's image tables or the frame lies outside it. The game
// never sets such a frame, but a stray value must draw nothing rather than
// read beyond a table.
int SpriteImage(const SpriteObject& object);

// Loads count images into handles, the file names numbered from 1 by
// `format` (a printf format with one %02d); -1 where a load fails.
void LoadImageSeries(int* handles, int count, const char* format);

// An angle in whole degrees as the radians the kit draws with.
double DegreesToRadians(int32_t degrees);
