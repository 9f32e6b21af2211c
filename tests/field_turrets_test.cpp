// The turrets: their places on the boss, their turning, the fire step with
// its cool-down and speed cycle, and the requests the sequencer's drums
// raise, checked against the sequencer's own queries.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/field_fixture.h"

namespace {

// Which of kick, snare, bass and hi-hat (turrets 0 to 3) answer at a step.
using Voices = std::array<int, kTurretCount>;
constexpr Voices kSilent = {0, 0, 0, 0};
constexpr Voices kKickOnly = {1, 0, 0, 0};

class Turrets : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // The pilot out of the way, as after the last death: bullets flying
    // left from the boss must not end in a hit and an overload.
    Ship().inUse = 0;
    Ship().selector = kShipExploding;
  }

  void Run(int n) { RunTurret(Music(), kFirstTurretSlot + n, 0); }

  // The sequencer's answers for the step it names next.
  Voices Answers() {
    return {Music().IsKickStep(), Music().IsSnareStep(), Music().IsBassStep(), Music().IsHiHatStep()};
  }
  // The frames first..last in which some turret fired, with the sequencer's
  // next step set by stepAt(frame) before each frame.
  template <typename StepAt>
  std::vector<int> FiringFrames(int first, int last, StepAt stepAt) {
    std::vector<int> firings;
    for (int frame = first; frame <= last; ++frame) {
      SetStep(stepAt(frame));
      const int32_t fired = BulletsFired;
      Frame();
      if (BulletsFired != fired) firings.push_back(frame);
    }
    return firings;
  }

  Voices Requests() {
    Voices requests{};
    for (int n = 0; n < kTurretCount; ++n) requests[n] = Turret(n).fireRequest;
    return requests;
  }

  // Loads the first drum pattern that has a step for each of `wanted` and
  // fills `steps` with them; false when no pattern has them all.
  bool LoadPatternWith(std::initializer_list<Voices> wanted, std::vector<int16_t>* steps) {
    for (int16_t pattern = 0; pattern < kPatternCount; ++pattern) {
      Music().LoadDrumPattern(pattern);
      steps->clear();
      for (const Voices& voices : wanted) {
        for (int16_t step = 0; step < kStepCount; ++step) {
          SetStep(step);
          if (Answers() == voices) {
            steps->push_back(step);
            break;
          }
        }
      }
      if (steps->size() == wanted.size()) return true;
    }
    return false;
  }
};

// ---------------------------------------------------------------- placement

TEST_F(Turrets, SitAtTheirOffsetsFromTheMovingBoss) {
  constexpr int32_t kOffsets[kTurretCount][2] = {{28, 4}, {0, 24}, {0, 56}, {28, 76}};
  // Long enough for the boss to climb to its top limit and turn down.
  int32_t highest = Boss().y;
  for (int frame = 0; frame < 200; ++frame) {
    Frame();
    if (Boss().y < highest) highest = Boss().y;
    for (int n = 0; n < kTurretCount; ++n) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " turret " << n);
      ASSERT_EQ(Turret(n).x, Boss().x + kOffsets[n][0]);
      ASSERT_EQ(Turret(n).y, Boss().y + kOffsets[n][1]);
      ASSERT_EQ(Turret(n).preciseX, Turret(n).x);
      ASSERT_EQ(Turret(n).preciseY, Turret(n).y);
    }
  }
  EXPECT_EQ(highest, 48);
  EXPECT_GT(Boss().y, highest) << "the boss should have turned at its top limit";
}

TEST_F(Turrets, StayPutWhileTheBossShakes) {
  Frame();
  int32_t x[kTurretCount], y[kTurretCount];
  for (int n = 0; n < kTurretCount; ++n) {
    x[n] = Turret(n).x;
    y[n] = Turret(n).y;
  }
  // Down, with the overload still running: the boss shakes instead of moving.
  Boss().selector = kBossShaking;
  OverloadActive = 1;
  Boss().x += 30;
  Boss().y += 20;
  Frames(5);
  for (int n = 0; n < kTurretCount; ++n) {
    EXPECT_EQ(Turret(n).x, x[n]) << n;
    EXPECT_EQ(Turret(n).y, y[n]) << n;
  }
}

// ------------------------------------------------------------------ turning

struct TurnStep {
  int32_t angle;
  int32_t aux1;  // the swing direction after the step
};

struct TurnCase {
  const char* name;
  int32_t mode;
  double speed;
  int32_t angle;
  int32_t aux1;
  std::vector<TurnStep> steps;  // after each call
};

TEST_F(Turrets, TurnByTheirRotationMode) {
  const TurnCase cases[] = {
      {"still", kRotationStill, 5.0, 180, 0, {{180, 0}, {180, 0}}},
      {"forward at speed 0", kRotationSpinForward, 0.0, 180, 0, {{180, 0}}},
      {"backward at speed 0", kRotationSpinBackward, 0.0, 180, 0, {{180, 0}}},
      {"swing at speed 0", kRotationSwing, 0.0, 180, 0, {{180, 0}}},
      // A bound flips the swing only once the angle is past it.
      {"swing resting on its upper bound", kRotationSwing, 0.0, 210, 0, {{210, 0}}},
      {"swing resting on its lower bound", kRotationSwing, 0.0, 150, 1, {{150, 1}}},
      {"forward wraps at 360", kRotationSpinForward, 10.0, 340, 0, {{350, 0}, {0, 0}, {10, 0}}},
      {"forward from 359", kRotationSpinForward, 13.0, 359, 0, {{12, 0}}},
      {"forward truncates the speed", kRotationSpinForward, 2.9, 180, 0, {{182, 0}, {184, 0}}},
      {"forward from a negative angle rises through 0", kRotationSpinForward, 13.99, -20, 0,
       {{-7, 0}, {6, 0}, {19, 0}}},
      {"backward runs through 0 into negative angles", kRotationSpinBackward, 10.0, 20, 0,
       {{10, 0}, {0, 0}, {-10, 0}, {-20, 0}}},
      {"backward keeps the dividend's sign at -360", kRotationSpinBackward, 10.9, -340, 0,
       {{-350, 0}, {0, 0}, {-10, 0}}},
      {"backward past -360", kRotationSpinBackward, 13.0, -355, 0, {{-8, 0}}},
      {"swing from 180 at 13",
       kRotationSwing,
       13.0,
       180,
       0,
       {{193, 0}, {206, 0}, {210, 1}, {197, 1}, {184, 1}, {171, 1}, {158, 1}, {150, 0}, {163, 0}}},
      {"swing truncates the speed", kRotationSwing, 13.7, 180, 0, {{193, 0}, {206, 0}, {210, 1}}},
      {"swing entered above its bounds turning up", kRotationSwing, 13.0, 300, 0, {{210, 1}, {197, 1}}},
      {"swing entered above its bounds turning down",
       kRotationSwing,
       13.0,
       300,
       1,
       {{287, 1}, {274, 1}, {261, 1}, {248, 1}, {235, 1}, {222, 1}, {209, 1}, {196, 1}, {183, 1},
        {170, 1}, {157, 1}, {150, 0}, {163, 0}}},
      // Rising through the lower bound is no reason to stop: only the bound
      // ahead is tested.
      {"swing entered below its bounds turning up",
       kRotationSwing,
       13.0,
       -100,
       0,
       {{-87, 0}, {-74, 0}, {-61, 0}, {-48, 0}, {-35, 0}, {-22, 0}, {-9, 0},  {4, 0},
        {17, 0},  {30, 0},  {43, 0},  {56, 0},  {69, 0},  {82, 0},  {95, 0},  {108, 0},
        {121, 0}, {134, 0}, {147, 0}, {160, 0}, {173, 0}, {186, 0}, {199, 0}, {210, 1}}},
      {"swing entered below its bounds turning down", kRotationSwing, 13.0, -100, 1, {{150, 0}, {163, 0}}},
      {"swing below its bounds turning up is not lifted", kRotationSwing, 5.0, 100, 0, {{105, 0}, {110, 0}}},
      {"swing above its bounds turning down is not lowered", kRotationSwing, 5.0, 250, 1,
       {{245, 1}, {240, 1}}},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteObject& turret = Turret(1);
    turret.rotationMode = c.mode;
    turret.rotationSpeed = c.speed;
    turret.angle = c.angle;
    turret.aux1 = c.aux1;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Run(1);
      ASSERT_EQ(turret.angle, c.steps[i].angle) << "after call " << i + 1;
      ASSERT_EQ(turret.aux1, c.steps[i].aux1) << "after call " << i + 1;
    }
    EXPECT_EQ(turret.rotationSpeed, c.speed) << "turning must not write the speed";
  }
}

TEST_F(Turrets, StraySettingsNeverLeaveAWholeTurn) {
  // Values no press gives: an unknown mode stands still, and a wild speed
  // still leaves an angle inside one turn, without overflowing on the way.
  SpriteObject& turret = Turret(0);
  turret.rotationMode = 5;
  turret.rotationSpeed = 7.0;
  Run(0);
  EXPECT_EQ(turret.angle, 180);
  for (int32_t mode : {kRotationSpinForward, kRotationSpinBackward, kRotationSwing}) {
    for (double speed : {1e300, -1e300, 4294967296.5}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " speed " << speed);
      turret.rotationMode = mode;
      turret.rotationSpeed = speed;
      turret.angle = 359;
      Run(0);
      EXPECT_GT(turret.angle, -360);
      EXPECT_LT(turret.angle, 360);
    }
  }
}

TEST_F(Turrets, TheSwingDirectionOutlastsAModeChange) {
  SpriteObject& turret = Turret(0);
  turret.rotationMode = kRotationSwing;
  turret.rotationSpeed = 13.0;
  turret.angle = 205;
  Run(0);
  ASSERT_EQ(turret.aux1, 1);
  turret.rotationMode = kRotationSpinForward;
  Run(0);
  EXPECT_EQ(turret.angle, 223);
  turret.rotationMode = kRotationSwing;
  Run(0);
  EXPECT_EQ(turret.angle, 210) << "still turning down: 223 - 13";
}

TEST_F(Turrets, EachTurnsInTheFieldPassWhateverItsSelector) {
  const int32_t modes[kTurretCount] = {kRotationStill, kRotationSpinForward, kRotationSpinBackward,
                                       kRotationSwing};
  const int32_t selectors[kTurretCount] = {0, 1, 2, 7};
  for (int n = 0; n < kTurretCount; ++n) {
    Turret(n).rotationMode = modes[n];
    Turret(n).rotationSpeed = 13.0;
    Turret(n).selector = selectors[n];
  }
  Frame();
  EXPECT_EQ(Turret(0).angle, 180);
  EXPECT_EQ(Turret(1).angle, 193);
  EXPECT_EQ(Turret(2).angle, 167);
  EXPECT_EQ(Turret(3).angle, 193);
}

// ------------------------------------------------------------- the fire step

TEST_F(Turrets, ARequestHeldInEveryFrameFiresEveryFifthFrame) {
  SpriteObject& turret = Turret(0);
  turret.fireInterval = kTurretFireInterval;
  const int32_t coolDowns[] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1};
  for (int call = 0; call < 11; ++call) {
    turret.fireRequest = 1;
    const int32_t fired = BulletsFired;
    Run(0);
    const bool firing = call % 5 == 0;
    EXPECT_EQ(BulletsFired - fired, firing ? 1 : 0) << "call " << call + 1;
    EXPECT_EQ(turret.fireRequest, firing ? 0 : 1) << "call " << call + 1;
    EXPECT_EQ(turret.coolDown, coolDowns[call]) << "call " << call + 1;
  }
  EXPECT_EQ(turret.shotCount, 3);
}

TEST_F(Turrets, TheCoolDownCountsOnlyWhileARequestIsPending) {
  SpriteObject& turret = Turret(2);
  turret.fireInterval = kTurretFireInterval;
  turret.fireRequest = 1;
  Run(2);
  ASSERT_EQ(BulletsFired, 1);
  for (int call = 0; call < 9; ++call) Run(2);
  EXPECT_EQ(turret.coolDown, 1) << "no request, no count";
  EXPECT_EQ(turret.shotCount, 1);
  // The next request fires in the fifth frame in which it is pending.
  turret.fireRequest = 1;
  for (int call = 1; call <= 4; ++call) {
    Run(2);
    EXPECT_EQ(BulletsFired, 1) << "pending call " << call;
  }
  Run(2);
  EXPECT_EQ(BulletsFired, 2);
  EXPECT_EQ(turret.fireRequest, 0);
  EXPECT_EQ(turret.shotCount, 2);
}

TEST_F(Turrets, ARequestDueDuringAnOverloadIsUsedUpWithoutBullets) {
  SpriteObject& turret = Turret(3);
  turret.fireInterval = kTurretFireInterval;
  turret.shotCount = 11;
  turret.fireRequest = 1;
  OverloadActive = 1;
  Run(3);
  EXPECT_EQ(turret.fireRequest, 0);
  EXPECT_EQ(turret.shotCount, 0) << "the speed cycle moves on all the same";
  EXPECT_EQ(turret.coolDown, 1);
  EXPECT_EQ(LiveBullets(), 0);
  EXPECT_EQ(Live(MuzzleFlashPool), 0);
  EXPECT_EQ(BulletsFired, 0);
  EXPECT_EQ(BulletsOnScreen, 0);
}

TEST_F(Turrets, ShotCountRunsThroughACycleOfTwelveFirings) {
  SpriteObject& turret = Turret(1);
  turret.fireInterval = kTurretFireInterval;
  for (int firing = 1; firing <= 25; ++firing) {
    turret.fireRequest = 1;
    while (turret.fireRequest == 1) Run(1);
    ASSERT_EQ(turret.shotCount, firing % 12) << "after firing " << firing;
  }
}

// --------------------------------------------------- requests from the drums

TEST_F(Turrets, EachTurretIsArmedByItsOwnDrum) {
  // Every pattern and every step, against the sequencer's own answers. The
  // sweep must tell every pair of voices apart, or it proves nothing about
  // which turret a drum arms.
  bool seenApart[kTurretCount][kTurretCount] = {};
  for (int16_t pattern = 0; pattern < kPatternCount; ++pattern) {
    Music().LoadDrumPattern(pattern);
    for (int16_t step = 0; step < kStepCount; ++step) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << " step " << step);
      SetStep(step);
      for (int n = 0; n < kTurretCount; ++n) Turret(n).fireRequest = 0;
      ArmTurretsFromMusic(Music());
      const Voices answers = Answers();
      ASSERT_EQ(Requests(), answers);
      for (int a = 0; a < kTurretCount; ++a) {
        for (int b = 0; b < kTurretCount; ++b) seenApart[a][b] |= answers[a] != answers[b];
      }
      // A drum that is silent leaves a pending request pending.
      for (int n = 0; n < kTurretCount; ++n) Turret(n).fireRequest = 1;
      ArmTurretsFromMusic(Music());
      ASSERT_EQ(Requests(), (Voices{1, 1, 1, 1}));
    }
  }
  for (int a = 0; a < kTurretCount; ++a) {
    for (int b = a + 1; b < kTurretCount; ++b) EXPECT_TRUE(seenApart[a][b]) << "voices " << a << " and " << b;
  }
}

TEST_F(Turrets, FrozenInputRaisesNoRequest) {
  InputFrozen = 1;
  for (int16_t pattern = 0; pattern < kPatternCount; ++pattern) {
    Music().LoadDrumPattern(pattern);
    for (int16_t step = 0; step < kStepCount; ++step) {
      SetStep(step);
      ArmTurretsFromMusic(Music());
      ASSERT_EQ(Requests(), kSilent) << "pattern " << pattern << " step " << step;
    }
  }
}

TEST_F(Turrets, AHeldKickFiresFromTheFrameAfterItsFirstRequestThenEveryFifth) {
  std::vector<int16_t> steps;
  ASSERT_TRUE(LoadPatternWith({kKickOnly}, &steps));
  // From a fresh reset: the cool-down limit is 4 before the first request
  // is ever served.
  const int16_t kick = steps[0];
  EXPECT_EQ(FiringFrames(1, 17, [kick](int) { return kick; }), (std::vector<int>{2, 7, 12, 17}));
  EXPECT_EQ(LiveBullets(), 4) << "the kick's turret alone";
}

TEST_F(Turrets, AKickRaisedWhileCoolingFiresFiveFramesLaterAndAgainIfStillHeard) {
  std::vector<int16_t> steps;
  ASSERT_TRUE(LoadPatternWith({kKickOnly, kSilent}, &steps));
  const int16_t kick = steps[0], silent = steps[1];
  Turret(0).coolDown = 1;  // as after a firing
  // Frame 0 raises the request; the kick is heard again in frame 5 only.
  const auto stepAt = [=](int frame) { return frame == 0 || frame == 5 ? kick : silent; };
  EXPECT_EQ(FiringFrames(0, 20, stepAt), (std::vector<int>{5, 10}));
}

TEST_F(Turrets, TwoKicksBeforeTheFiringAreOneRequest) {
  std::vector<int16_t> steps;
  ASSERT_TRUE(LoadPatternWith({kKickOnly, kSilent}, &steps));
  const int16_t kick = steps[0], silent = steps[1];
  Turret(0).coolDown = 1;
  const auto stepAt = [=](int frame) { return frame == 0 || frame == 2 ? kick : silent; };
  EXPECT_EQ(FiringFrames(0, 20, stepAt), (std::vector<int>{5}));
}

TEST_F(Turrets, ARequestPendingWhenInputFreezesIsStillServed) {
  std::vector<int16_t> steps;
  ASSERT_TRUE(LoadPatternWith({kKickOnly}, &steps));
  SetStep(steps[0]);
  Frame();
  ASSERT_EQ(Turret(0).fireRequest, 1);
  InputFrozen = 1;  // an end message begins
  Frame();
  EXPECT_EQ(BulletsFired, 1);
  Frames(20);  // the kick is still heard, but raises nothing now
  EXPECT_EQ(BulletsFired, 1);
  EXPECT_EQ(Turret(0).fireRequest, 0);
}

TEST_F(Turrets, TheConsoleSetsTheCoolDownLimitInEveryFrame) {
  const int32_t stale[kTurretCount] = {6, 0, 9, -3};
  for (int n = 0; n < kTurretCount; ++n) Turret(n).fireInterval = stale[n];
  Frame();
  for (int n = 0; n < kTurretCount; ++n) EXPECT_EQ(Turret(n).fireInterval, kTurretFireInterval) << n;
}

}  // namespace
