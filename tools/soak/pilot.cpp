#include "tools/soak/pilot.h"

#include <algorithm>
#include <cmath>

#include "field/field.h"
#include "game/match.h"
#include "platform/kit.h"

namespace soak {

namespace {

constexpr PadState kFireBit = kPadC;
constexpr PadState kBombBit = kPadB;

// Where the ship's hit box and a bullet's sit, as centres from the objects'
// corners, and how close the centres come before the boxes meet; taken from
// the templates, so that the pilot dodges the boxes the game tests.
struct Boxes {
  double coreX, coreY;      // the ship's box centre
  double coreRight;         // the right edge of the ship's box
  double bulletX, bulletY;  // a bullet's box centre
  double meetX, meetY;      // half the two boxes' widths and heights
};
Boxes HitBoxesOf(const HitBox& ship, const HitBox& bullet) {
  Boxes b;
  b.coreX = ship.offsetX + ship.width / 2.0;
  b.coreY = ship.offsetY + ship.height / 2.0;
  b.coreRight = ship.offsetX + ship.width;
  b.bulletX = bullet.offsetX + bullet.width / 2.0;
  b.bulletY = bullet.offsetY + bullet.height / 2.0;
  b.meetX = (ship.width + bullet.width) / 2.0;
  b.meetY = (ship.height + bullet.height) / 2.0;
  return b;
}
const Boxes& TemplateBoxes() {
  static const Boxes boxes = HitBoxesOf(ShipTemplate.hitBoxes[0], BulletTemplate.hitBoxes[0]);
  return boxes;
}

// Bullets fly at most 4 pixels a frame and the ship 2: nothing further off
// than this can reach the ship within the frames looked ahead.
constexpr int kLookAhead = 12;
constexpr double kFarthestThreat = kLookAhead * 6 + 24;
constexpr int kMostThreats = 128;
// Clearance (pixels between the boxes) at which a path is as good as any;
// a frame further ahead leaves a pixel more to correct in.
constexpr double kSafe = 12;
constexpr double kSlackPerFrame = 1;
// The ship's top edge this far under the boss's puts its shots through the
// middle box, where they hurt most.
constexpr double kLineUpY = 36;

struct Threat {
  double x, y, dx, dy;  // the bullet's hit-box centre and its move per frame
};
Threat Threats[kMostThreats];

struct Move {
  int dx, dy;
};
constexpr Move kMoves[] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

PadState MoveBits(const Move& m) {
  PadState bits = 0;
  if (m.dx < 0) bits |= kPadLeft;
  if (m.dx > 0) bits |= kPadRight;
  if (m.dy < 0) bits |= kPadUp;
  if (m.dy > 0) bits |= kPadDown;
  return bits;
}

// The flying bullets close enough to matter; the nearest first only in so
// far as the pool's order goes.
int SeeThreats(double coreX, double coreY) {
  int seen = 0;
  for (int32_t slot = kFirstBulletSlot; slot < kFieldPoolSize && seen < kMostThreats; ++slot) {
    const SpriteObject& b = FieldPool[slot];
    if (b.inUse != 1 || b.kind != kKindBullet || b.selector != kBulletFlying) continue;
    const double x = b.preciseX + TemplateBoxes().bulletX, y = b.preciseY + TemplateBoxes().bulletY;
    if (std::fabs(x - coreX) > kFarthestThreat || std::fabs(y - coreY) > kFarthestThreat) continue;
    Threats[seen++] = {x, y, b.dirX * b.speed1, b.dirY * b.speed1};
  }
  return seen;
}

// The least clearance over the frames ahead if the ship keeps to one move,
// held at kSafe; below 0 the ship is hit. The boss counts as a wall at its
// left-most box (it only moves up and down).
double Safety(const SpriteObject& ship, const SpriteObject& boss, const Move& m, double speed, int threats) {
  const double step = m.dx != 0 && m.dy != 0 ? speed / std::sqrt(2.0) : speed;
  const double maxX = kScreenWidth - ship.width, maxY = kScreenHeight - ship.height;
  double bossLeft = boss.x + kScreenWidth;
  for (const HitBox& box : boss.hitBoxes) {
    if (box.width > 0) bossLeft = std::min(bossLeft, static_cast<double>(boss.x + box.offsetX));
  }
  const Boxes& box = TemplateBoxes();
  double x = ship.preciseX, y = ship.preciseY;
  double worst = kSafe;
  for (int t = 1; t <= kLookAhead; ++t) {
    x = std::clamp(x + m.dx * step, 0.0, maxX);
    y = std::clamp(y + m.dy * step, 0.0, maxY);
    worst = std::min(worst, bossLeft - (x + box.coreRight) + kSlackPerFrame * (t - 1));
    const double cx = x + box.coreX, cy = y + box.coreY;
    for (int i = 0; i < threats; ++i) {
      const Threat& b = Threats[i];
      const double clear =
          std::max(std::fabs(b.x + b.dx * t - cx) - box.meetX, std::fabs(b.y + b.dy * t - cy) - box.meetY);
      worst = std::min(worst, clear + kSlackPerFrame * (t - 1));
    }
  }
  return worst;
}

}  // namespace

void Pilot::MatchStarting(int32_t holdX, bool tapFire) {
  holdX_ = holdX;
  tapFire_ = tapFire;
}

PadState Pilot::Steer(bool fire) {
  const SpriteObject& ship = FieldPool[kShipSlot];
  if (ship.inUse != 1 || ship.selector == kShipExploding) return 0;
  const SpriteObject& boss = FieldPool[kBossSlot];
  // What pad 1 held in the last frame: a bomb needs a fresh press, and a
  // tap of fire a frame without it.
  const PadState last = Input.Pad1Now;
  const bool fireNow = fire && !(tapFire_ && (last & kFireBit));
  const int threats = SeeThreats(ship.preciseX + TemplateBoxes().coreX, ship.preciseY + TemplateBoxes().coreY);
  const double targetX = holdX_;
  const double targetY = std::clamp(boss.y + kLineUpY, 0.0, static_cast<double>(kScreenHeight - ship.height));

  // The safest move, then the one nearest the place to shoot from. Firing
  // slows the ship, so a shot is held back only when full speed is safer.
  struct Choice {
    PadState bits = 0;
    double safety = -1e9, cost = 0;
  };
  auto bestMove = [&](bool withFire) {
    const double speed = withFire ? ship.speed1 : ship.speed2;
    Choice best;
    for (const Move& m : kMoves) {
      const double safety = Safety(ship, boss, m, speed, threats);
      const double x = ship.preciseX + m.dx * speed, y = ship.preciseY + m.dy * speed;
      const double cost = std::fabs(y - targetY) + std::fabs(x - targetX) / 4;
      if (safety > best.safety || (safety == best.safety && cost < best.cost)) {
        best = {MoveBits(m) | (withFire ? kFireBit : 0), safety, cost};
      }
    }
    return best;
  };
  Choice choice = bestMove(false);
  if (fireNow) {
    const Choice firing = bestMove(true);
    if (firing.safety >= choice.safety) choice = firing;
  }
  const bool hitComing = choice.safety < 0 && ship.selector == kShipFlying;
  if (hitComing && Bombs > 0 && !InputFrozen && !(last & kBombBit)) choice.bits |= kBombBit;
  return choice.bits;
}

}  // namespace soak
