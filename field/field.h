// The battle field's kinds: their templates, images, behaviours, shared
// state and operations, one section per kind (each kind's code is in its
// own file). The record and the pools are in field/sprite.h.
//
// Everything here runs on the main thread. The sequencer passed to the
// behaviours is not touched by any of them; the turrets' arming, the
// overload and the DJ console call the sequencer's own guarded operations.
#pragma once

#include <cstdint>

#include "field/sprite.h"

class ScMusic;

// ------------------------------------------------------------- ship (slot 0)
// Selector: 0 blinking after a respawn, 1 flying, 2 exploding. Only a flying
// ship is hit by bullets or by touching the boss.
constexpr int32_t kShipBlinking = 0;
constexpr int32_t kShipFlying = 1;
constexpr int32_t kShipExploding = 2;

extern int ShipImages[5];       // bank frames: 0 level, 1-2 banking up, 3-4 banking down
extern int ShipBlastImages[5];  // the explosion
extern const SpriteTemplate ShipTemplate;

void FlyShip(ScMusic& music, int32_t slot, PadState pad);
void FlyShipBlinking(ScMusic& music, int32_t slot, PadState pad);
void AnimateShipDeath(ScMusic& music, int32_t slot, PadState pad);
void LoadShipImages();
// Whether the field draws the ship's slot in this frame: live, and not in
// the dark half of its blink. While the ship explodes the slot shows its
// blast.
bool ShipSlotDrawn(const SpriteObject& ship);
// Whether the ship itself shows in this frame: its slot drawn with the
// ship's own pictures. The frame of a hit still shows it, then the blast
// takes its place; once the last life is lost the slot is free.
bool ShipShows(const SpriteObject& ship);
// The ship loses a life: a bullet hit (bombs refilled only while lives
// remain) or a touch of the boss (bombs always refilled). It explodes, the
// hit sounds and the overload is triggered.
void ShipLosesLife(bool byTouchingBoss);

// ------------------------------------------------------------- boss (slot 1)
constexpr int32_t kBossMoving = 1;
constexpr int32_t kBossShaking = 2;  // down, or dying when no lives are left
constexpr int32_t kBossFullHitPoints = 500;

extern int BossImages[6];  // [0] the boss, [1]..[5] its death blast
extern int ExplosionImages[4];
extern int FlashImages[4];  // by bullet colour
extern int LockImage[1];
extern const SpriteTemplate BossTemplate;

extern int32_t BossHitFlash;       // 1 while the boss is drawn tinted
extern int32_t BossHitFlashTicks;  // frames the flash has run
extern int32_t BossDeathStarted;   // 1 once the death blast has begun
extern int32_t ShakeX;             // added to every field object's drawing
extern int32_t ShakeY;             // -8..8 in steps of 4
extern int32_t ShakeXPositive;     // 1: the next ShakeX stays positive
extern int32_t ShakeYUp;           // 1: ShakeY moves toward -8

void MoveBoss(ScMusic& music, int32_t slot, PadState pad);
void ShakeBoss(ScMusic& music, int32_t slot, PadState pad);
void ResetBossState();
// The field still: both offsets 0, the next shake starting up and positive.
void ResetFieldShake();
void LoadBossImages();

// ----------------------------------------------------- turrets (slots 2..5)
// Turret n = slot - 2: 0 kick, 1 snare, 2 bass, 3 hi-hat.
constexpr int32_t kRotationStill = 0;
constexpr int32_t kRotationSpinForward = 2;
constexpr int32_t kRotationSpinBackward = 3;
constexpr int32_t kRotationSwing = 6;
constexpr int32_t kTurretFireInterval = 4;  // the cool-down limit during play

extern int CoreImage[1];
extern const SpriteTemplate TurretTemplate;

void RunTurret(ScMusic& music, int32_t slot, PadState pad);
void SpinTurretForward(int32_t slot);
void SpinTurretBackward(int32_t slot);
void SwingTurret(int32_t slot);
// The four turrets at their places on the boss.
void PlaceTurrets();
// Raises the fire request of each turret whose drum plays at the step the
// sequencer will play next; nothing while input is frozen.
void ArmTurretsFromMusic(ScMusic& music);
void LoadTurretImage();

// ---------------------------------------------------- bullets (slots 6..4095)
constexpr int32_t kBulletFlying = 1;
constexpr int32_t kBulletVanishing = 2;

extern int BulletImages[4];  // by colour
extern const SpriteTemplate BulletTemplate;

// The bullet (and muzzle-flash) colour of the turret in a slot.
int32_t TurretColour(int32_t turretSlot);
// One firing of a turret's pattern into free bullet slots; nothing while an
// overload runs.
void FireTurretPattern(int32_t turretSlot);
void SetBulletDirection(int32_t degrees, int32_t bulletSlot);
void MoveBullet(ScMusic& music, int32_t slot, PadState pad);
void VanishBullet(ScMusic& music, int32_t slot, PadState pad);
// Every live bullet turns to its vanishing behaviour (a bomb, the boss's fall).
void VanishAllBullets();
void LoadBulletImages();

// ------------------------------------------------------------- player shots
extern int PlayerShotImage[1];
extern const SpriteTemplate PlayerShotTemplate;

void SpawnPlayerShot(int32_t shipSlot);
void MovePlayerShot(ScMusic& music, int32_t slot, PadState pad);
void LoadPlayerShotImage();

// ---------------------------------- hit explosions, muzzle flashes, lock markers
extern const SpriteTemplate HitExplosionTemplate;
extern const SpriteTemplate MuzzleFlashTemplate;
extern const SpriteTemplate LockMarkerTemplate;

// Into the lowest free slot; nothing when the pool is full.
void SpawnHitExplosion(int32_t x, int32_t y);
void SpawnMuzzleFlash(int32_t colour, int32_t x, int32_t y);
// Turret n's marker, replacing whatever it showed; (x, y) is the turret's corner.
void SpawnLockMarker(int32_t n, int32_t x, int32_t y);
void AnimateHitExplosion(ScMusic& music, int32_t slot, PadState pad);
void AnimateMuzzleFlash(ScMusic& music, int32_t slot, PadState pad);
void ShrinkLockMarker(ScMusic& music, int32_t slot, PadState pad);
void HoldLockMarker(ScMusic& music, int32_t slot, PadState pad);

// --------------------------------------------------------------- collisions
// Queries on the objects' integer positions and hit boxes; they change
// nothing. Boxes that start at the same coordinate, or only touch, do not
// overlap.
bool BoxesOverlap(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight, int32_t bLeft,
                  int32_t bTop, int32_t bWidth, int32_t bHeight);
// -1 when the bullet's first box meets the flying ship's, else 0 (and 0
// without a test while the ship is not flying).
int32_t BulletHitsShip(int32_t slot);
// -1 at the first boss box (0, 1, 2) that the shot's box meets, its index in
// *box; 0 and -1 in *box when none.
int32_t ShotHitsBoss(int32_t slot, int32_t* box);
// -1 when the field object's first box meets one of the boss's, else 0.
int32_t ObjectHitsBoss(int32_t slot);

// ----------------------------------------------------------------- overload
constexpr int32_t kOverloadBullets = 640;  // more than this fired starts an overload

extern int32_t OverloadActive;   // 1 while an overload runs
extern int32_t OverloadTicks;    // frames counted by the running overload
extern int32_t BulletsFired;     // since the match start or the last overload's end
extern int32_t BulletsOnScreen;  // never below 0

void UpdateOverload(ScMusic& music);
// The next UpdateOverload starts an overload, whatever the count.
void TriggerOverload();
void ResetOverload();
// A bullet behaviour freed a bullet: one off BulletsOnScreen, not below 0.
void CountBulletGone();

// --------------------------------------------------------------- DJ console
constexpr int32_t kConsoleRows = 6;

extern int32_t ConsoleRow;                      // the row under the cursor
extern int32_t ConsoleValues[kConsoleRows];     // rows 0-3 and 5 in 0..3, row 4 in 0..13
extern int32_t ConsoleRequests[kConsoleRows];   // 1: the row's music change waits for a step
extern int16_t LastConsoleStep;                 // the step index last seen; never reset
extern int32_t TurretPairFlags[kTurretCount];   // 1: the turret's bullets get mirrored twins
extern const int32_t TurretRotationModeTable[4];  // row 1's value to a rotation mode

void UpdateDjConsole(ScMusic& music);
void ApplyConsoleToTurret();
void ResetTurretSettings();
void ResetDjConsole();
