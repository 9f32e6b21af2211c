// A whole shooting_pl match driven from the title through the headless
// driver binary: the pilot holds fire and weaves up and down by script, the
// DJ is the replay.dat that comes with the game. Its state lines must show
// the boss's first climb, bullets fired only on pending fire requests, shots
// wearing the boss down, a full overload, the ship's explosion, respawn
// and blink, and the ship shown as the field draws it, in the frames that
// draw the field, until its last life is lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "field/field.h"
#include "game_run.h"
#include "headless_driver.h"

namespace {

using headlessrun::StateLine;
namespace fs = std::filesystem;

constexpr long kRunFrames = 2400;
constexpr int kWeaveFrames = 60;  // each leg of the pilot's up-and-down weave

constexpr int kFirstClimbFrames = 128;
constexpr int kOverloadFrames = 73;
constexpr int kExplosionFrames = 36;
constexpr int kBlinkFrames = 180;
constexpr int kBlinkToggle = 4;

// A frame of the title, Space on it in frame 2, button A on the menu's
// first entry in frame 4; then fire held throughout, weaving up and down.
std::vector<uint32_t> PilotScript() {
  std::vector<uint32_t> words = {0, kPadStart, 0, kPadA};
  for (long frame = 5; frame <= kRunFrames; ++frame) {
    words.push_back(kPadC | ((frame / kWeaveFrames) % 2 == 0 ? kPadUp : kPadDown));
  }
  return words;
}

long long At(const StateLine& line, const char* name, int index) { return line.values.at(name).at(index); }

class MatchRun : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(TAMBREL_GAME_DIR) / "replay.dat", folder_.path() / "replay.dat");
    folder_.WriteWords("pilot.bin", PilotScript());
    const std::string state = (folder_.path() / "state.jsonl").string();
    const headlessrun::Launch launch =
        headlessrun::RunDriver({"--workdir", folder_.path().string(), "--seed", "7", "--frames",
                                std::to_string(kRunFrames), "--pad1", "pilot.bin", "--state", state});
    ASSERT_EQ(launch.exitCode, 0) << launch.err;
    lines_ = headlessrun::ReadStateLines(state);
    ASSERT_EQ(lines_.size(), static_cast<size_t>(kRunFrames));
  }

  gamerun::GameFolder folder_;
  std::vector<StateLine> lines_;
};

TEST_F(MatchRun, TheReplayedDjAndAWeavingPilotPlayAMatch) {
  const std::vector<StateLine>& L = lines_;
  // ------------------------------------------------ the match starts
  size_t start = 0;
  while (start < L.size() && L[start]["CurrentScreen"] != kScreenPlaying) ++start;
  ASSERT_LT(start + kFirstClimbFrames, L.size()) << "no match started";
  EXPECT_EQ(L[start]["CurrentMode"], shooting_pl);
  // The field is drawn from the match's second frame on: the title, the
  // menu and the match's first, black frame show no ship, though its slot
  // is live throughout.
  EXPECT_EQ(L[0]["CurrentScreen"], kScreenTitle);
  for (size_t i = 0; i <= start; ++i) {
    EXPECT_EQ(L[i]["ShipInUse"], 1) << "frame " << L[i]["frame"];
    EXPECT_EQ(L[i]["ShipVisible"], 0) << "frame " << L[i]["frame"];
  }
  long long djWords = 0;
  for (size_t i = start; i < L.size(); ++i) djWords += L[i]["DjNow"] != 0;
  EXPECT_GT(djWords, 0) << "the DJ's presses come from replay.dat";

  // ------------------------------------------------ the boss's first climb
  // The match's first line is its black frame; the boss rises from the next
  // one on and reaches 48 in the 128th.
  EXPECT_EQ(L[start]["BossY"], 72);
  for (size_t i = start + 1; i < start + kFirstClimbFrames; ++i) {
    ASSERT_LE(L[i]["BossY"], L[i - 1]["BossY"]) << "frame " << L[i]["frame"];
    ASSERT_GT(L[i]["BossY"], 48) << "frame " << L[i]["frame"];
  }
  EXPECT_EQ(L[start + kFirstClimbFrames]["BossY"], 48);

  // ------------------------------------------------ bullets on the beat
  // A turret fires only with a request pending from an earlier frame; its
  // shot count shows that it fired.
  int firings = 0;
  for (size_t i = start + 1; i < L.size(); ++i) {
    if (L[i]["LiveBullets"] <= L[i - 1]["LiveBullets"]) continue;
    ++firings;
    bool served = false;
    for (int n = 0; n < kTurretCount; ++n) {
      served |= At(L[i - 1], "TurretFireRequest", n) == 1 &&
                At(L[i], "TurretShotCount", n) != At(L[i - 1], "TurretShotCount", n);
    }
    EXPECT_TRUE(served) << "bullets appeared in frame " << L[i]["frame"] << " with no request served";
  }
  EXPECT_GT(firings, 20);

  // ------------------------------------------------ shots on the boss
  int hits = 0;
  for (size_t i = start + 1; i < L.size(); ++i) {
    hits += L[i]["BossHitPoints"] < L[i - 1]["BossHitPoints"] && L[i]["HitExplosions"] > 0;
  }
  EXPECT_GT(hits, 10) << "the pilot's shots wear the boss down, each with its explosion";

  // ------------------------------------------------ a whole overload
  bool wholeOverload = false;
  for (size_t i = start + 1; i < L.size(); ++i) {
    if (L[i]["OverloadActive"] != 1 || L[i - 1]["OverloadActive"] == 1) continue;
    size_t end = i;
    while (end < L.size() && L[end]["OverloadActive"] == 1) ++end;
    if (end == L.size() || end - i != kOverloadFrames) continue;
    wholeOverload = true;
    for (size_t k = i; k < end; ++k) EXPECT_EQ(L[k]["OverloadTicks"], static_cast<long long>(k - i));
    EXPECT_EQ(L[end]["BulletsFired"], 0) << "the gauge empties when the overload ends";
    break;
  }
  EXPECT_TRUE(wholeOverload) << "no overload ran exactly 73 frames";

  // ------------------------------------------------ the ship is hit
  size_t hit = start + 1;
  while (hit < L.size() && !(L[hit]["ShipSelector"] == kShipExploding && L[hit - 1]["ShipSelector"] == kShipFlying)) ++hit;
  ASSERT_LT(hit + kExplosionFrames + kBlinkFrames, L.size()) << "the ship was never hit";
  const long long hitFrame = L[hit]["frame"];
  SCOPED_TRACE(testing::Message() << "the hit of frame " << hitFrame);
  EXPECT_EQ(L[hit]["ShipLives"], L[hit - 1]["ShipLives"] - 1);
  ASSERT_GT(L[hit]["ShipLives"], 0);
  EXPECT_EQ(L[hit]["OverloadActive"], 1);
  EXPECT_EQ(L[hit]["OverloadTicks"], 0);
  // Shown in every frame of play before the hit (the match's first line is
  // its black frame) and in the frame of the hit itself.
  for (size_t i = start + 1; i <= hit; ++i) ASSERT_EQ(L[i]["ShipVisible"], 1) << "frame " << L[i]["frame"];
  // The explosion: 36 frames where the ship was hit, its blast in the ship's
  // place from the next one on.
  for (size_t i = hit; i < hit + kExplosionFrames; ++i) {
    ASSERT_EQ(L[i]["ShipSelector"], kShipExploding) << "frame " << L[i]["frame"];
    EXPECT_EQ(L[i]["ShipX"], L[hit]["ShipX"]);
    EXPECT_EQ(L[i]["ShipY"], L[hit]["ShipY"]);
    if (i > hit) {
      EXPECT_EQ(L[i]["ShipVisible"], 0) << "frame " << L[i]["frame"];
    }
  }
  // The respawn there, blinking for 180 frames: shown 4, hidden 4, ...
  const size_t respawn = hit + kExplosionFrames;
  EXPECT_EQ(L[respawn]["ShipInUse"], 1);
  EXPECT_EQ(L[respawn]["ShipX"], L[hit]["ShipX"]);
  EXPECT_EQ(L[respawn]["ShipY"], L[hit]["ShipY"]);
  for (size_t k = 0; k < kBlinkFrames; ++k) {
    const StateLine& line = L[respawn + k];
    ASSERT_EQ(line["ShipSelector"], kShipBlinking) << "frame " << line["frame"];
    EXPECT_EQ(line["ShipVisible"], (k / kBlinkToggle) % 2 == 0 ? 1 : 0) << "frame " << line["frame"];
  }
  EXPECT_EQ(L[respawn + kBlinkFrames]["ShipSelector"], kShipFlying);
  EXPECT_EQ(L[respawn + kBlinkFrames]["ShipVisible"], 1);

  // ------------------------------------------------ the last life
  // Lost in this run; from the blast on, and once the ship's slot is free,
  // the ship never shows again on the playing screen.
  size_t last = respawn;
  while (last < L.size() && L[last]["ShipLives"] != 0) ++last;
  ASSERT_LT(last, L.size()) << "the ship's last life was never lost";
  ASSERT_EQ(L[last]["ShipSelector"], kShipExploding) << "frame " << L[last]["frame"];
  size_t end = last + 1;
  for (; end < L.size() && L[end]["CurrentScreen"] == kScreenPlaying; ++end) {
    ASSERT_EQ(L[end]["ShipVisible"], 0) << "frame " << L[end]["frame"];
  }
  EXPECT_GT(end, last + kExplosionFrames) << "the match ended before the blast did";
  EXPECT_EQ(L[end - 1]["ShipInUse"], 0);
}

}  // namespace
