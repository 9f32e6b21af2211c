// Keyboard and joypads as the game reads them (the headless controls, and
// the real devices' event translation fed with made-up SDL events), and the
// kit's random numbers.
#include <gtest/gtest.h>

// Only to build synthetic events for the event translation.
#include <SDL2/SDL.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/pads.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

namespace {

// ---------------------------------------------------------------- headless

TEST(HeadlessPads, KeyboardMergesIntoPadOneOnly) {
  // Headless mode is switched on before KitInit, so the kit starts with controls the test sets
  // directly: keyboard bits, pad 1 and pad 2, each given its own distinct bits.
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  headless::SetKeyboardBits(kPadStart | kPadA);
  headless::SetPad(1, kPadB | kPadDown);
  headless::SetPad(2, kPadC | kPadUp);
  struct Case {
    int source;
    int want;
  };
  // Worked cases: source kPadKeyboardAndFirst ORs the keyboard's Start|A with pad 1's B|Down,
  // source 1 is pad 1 alone, kPadSecond is pad 2 alone, 0x1000 expects only the keyboard bits, and
  // source 3 expects nothing.
  for (const Case& c : {Case{kPadKeyboardAndFirst, kPadStart | kPadA | kPadB | kPadDown}, Case{1, kPadB | kPadDown},
                        Case{kPadSecond, kPadC | kPadUp}, Case{0x1000, kPadStart | kPadA}, Case{3, 0}}) {
    EXPECT_EQ(GetPadInputBits(c.source), c.want) << std::hex << c.source;
  }
  // Escape is a separate held flag, not one of the keyboard pad bits, and asking about another key
  // code still reports it as not held.
  EXPECT_EQ(CheckKeyDown(kKeyEscape), 0);
  headless::SetEscapeHeld(true);
  EXPECT_EQ(CheckKeyDown(kKeyEscape), 1);
  EXPECT_EQ(CheckKeyDown(2), 0);
  KitEnd();

  // A new run starts with nothing held.
  headless::Enable();
  // After KitEnd and a fresh Enable and KitInit, the bits and the Escape flag set in the previous
  // run must all read as released.
  ASSERT_EQ(KitInit(), 0);
  EXPECT_EQ(GetPadInputBits(kPadKeyboardAndFirst), 0);
  EXPECT_EQ(GetPadInputBits(kPadSecond), 0);
  EXPECT_EQ(CheckKeyDown(kKeyEscape), 0);
  KitEnd();
  // Headless mode is switched off again, so tests that come later do not inherit it.
  headless::Disable();
}

// ------------------------------------------------------------ real devices

SDL_Event Key(SDL_Scancode code, bool down) {
  // Zero-initialised, so every field not set here, such as key modifiers or timestamps, is zero.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}
SDL_Event ControllerButton(int32_t id, uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = id;
  e.cbutton.button = button;
  return e;
}
SDL_Event ControllerAxis(int32_t id, uint8_t axis, int16_t value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = id;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}
SDL_Event JoyButton(int32_t id, uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = id;
  e.jbutton.button = button;
  return e;
}
SDL_Event JoyAxis(int32_t id, uint8_t axis, int16_t value) {
  SDL_Event e{};
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = id;
  e.jaxis.axis = axis;
  e.jaxis.value = value;
  return e;
}
SDL_Event JoyHat(int32_t id, uint8_t hat, uint8_t value) {
  SDL_Event e{};
  e.type = SDL_JOYHATMOTION;
  e.jhat.which = id;
  e.jhat.hat = hat;
  e.jhat.value = value;
  return e;
}
// The device id goes into the union member that matches the event type, cdevice for controllers
// and jdevice for raw joysticks.
SDL_Event Removed(int32_t id, bool controller) {
  SDL_Event e{};
  if (controller) {
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = id;
  } else {
    e.type = SDL_JOYDEVICEREMOVED;
    e.jdevice.which = id;
  }
  return e;
}

class PadEvents : public ::testing::Test {
 protected:
  // Resetting both before and after each test means no held key, attached pad or latched frame
  // carries over from one test to the next.
  void SetUp() override { kitimpl::InputReset(); }
  void TearDown() override { kitimpl::InputReset(); }
  static void Feed(const SDL_Event& e) { kitimpl::InputHandleEvent(e); }
  // One frame boundary, then what the game reads in that frame.
  static uint32_t Frame(int source) {
    kitimpl::InputLatchFrame();
    return kitimpl::InputPadBits(source);
  }
};

TEST_F(PadEvents, KeyboardTable) {
  struct Case {
    SDL_Scancode key;
    uint32_t bit;
  };
  // Arrow keys and their keypad twins give the same bit; Return, keypad 5 and E are expected to
  // give none.
  const Case cases[] = {
      {SDL_SCANCODE_DOWN, kPadDown},      {SDL_SCANCODE_KP_2, kPadDown},   {SDL_SCANCODE_LEFT, kPadLeft},
      {SDL_SCANCODE_KP_4, kPadLeft},      {SDL_SCANCODE_RIGHT, kPadRight}, {SDL_SCANCODE_KP_6, kPadRight},
      {SDL_SCANCODE_UP, kPadUp},          {SDL_SCANCODE_KP_8, kPadUp},     {SDL_SCANCODE_Z, kPadA},
      {SDL_SCANCODE_X, kPadB},            {SDL_SCANCODE_C, kPadC},         {SDL_SCANCODE_A, kPadButton3},
      {SDL_SCANCODE_S, kPadButton4},      {SDL_SCANCODE_D, kPadButton5},   {SDL_SCANCODE_Q, kPadButton6},
      {SDL_SCANCODE_W, kPadButton7},      {SDL_SCANCODE_ESCAPE, kPadBack}, {SDL_SCANCODE_SPACE, kPadStart},
      {SDL_SCANCODE_RETURN, 0},           {SDL_SCANCODE_KP_5, 0},          {SDL_SCANCODE_E, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    Feed(Key(c.key, true));
    EXPECT_EQ(Frame(kPadKeyboardAndFirst), c.bit);
    // Without a new latch these reads see the same frame as the line above, and keyboard bits must
    // appear only in the merged source.
    EXPECT_EQ(kitimpl::InputPadBits(kPadSecond), 0u);  // never merged into the second pad
    EXPECT_EQ(kitimpl::InputPadBits(1), 0u);
    // Escape sets both kPadBack in the pad bits and the separate escape flag.
    EXPECT_EQ(kitimpl::InputEscapeDown(), c.key == SDL_SCANCODE_ESCAPE);
    Feed(Key(c.key, false));
    EXPECT_EQ(Frame(kPadKeyboardAndFirst), 0u);
  }
}

TEST_F(PadEvents, KeyTappedBetweenFramesIsSeenInTheNextFrameOnly) {
  Feed(Key(SDL_SCANCODE_SPACE, true));
  Feed(Key(SDL_SCANCODE_SPACE, false));
  // Press and release both arrive before this latch, yet the frame still reports Start, so a tap
  // shorter than a frame is not lost.
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), kPadStart);
  // Every read within the frame sees the same state.
  EXPECT_EQ(kitimpl::InputPadBits(kPadKeyboardAndFirst), kPadStart);
  // The next latch drops the tap, because the key is no longer held.
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), 0u);

  // A held key stays; a key released and pressed again within one frame
  // is still held.
  Feed(Key(SDL_SCANCODE_C, true));
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), kPadC);
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), kPadC);
  Feed(Key(SDL_SCANCODE_C, false));
  // Released and pressed again before the latch, C ends the frame held, so the frame must report
  // it and no gap.
  Feed(Key(SDL_SCANCODE_C, true));
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), kPadC);
  Feed(Key(SDL_SCANCODE_C, false));
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), 0u);

  // Escape tapped between frames ends the program too.
  Feed(Key(SDL_SCANCODE_ESCAPE, true));
  Feed(Key(SDL_SCANCODE_ESCAPE, false));
  // The escape flag also catches a tap between frames, and it clears at the following latch.
  kitimpl::InputLatchFrame();
  EXPECT_TRUE(kitimpl::InputEscapeDown());
  kitimpl::InputLatchFrame();
  EXPECT_FALSE(kitimpl::InputEscapeDown());
}

// Each key is tracked on its own: releasing Left while keypad 4 is still held keeps kPadLeft set
// until both are up.
TEST_F(PadEvents, ArrowAndKeypadTwinShareABitWithoutCancellingEachOther) {
  Feed(Key(SDL_SCANCODE_LEFT, true));
  Feed(Key(SDL_SCANCODE_KP_4, true));
  Feed(Key(SDL_SCANCODE_LEFT, false));
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), kPadLeft);
  Feed(Key(SDL_SCANCODE_KP_4, false));
  EXPECT_EQ(Frame(kPadKeyboardAndFirst), 0u);
}

TEST_F(PadEvents, ControllerButtonsSticksAndDpad) {
  // Id 40 is registered as a mapped controller (true); the call returns whether the pad was
  // accepted.
  ASSERT_TRUE(kitimpl::InputPadAttached(40, true));
  struct Case {
    uint8_t button;
    uint32_t bit;
  };
  // The stick-click and Guide buttons are expected to give no bit; the d-pad buttons give the
  // direction bits.
  const Case buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, kPadA},                   {SDL_CONTROLLER_BUTTON_B, kPadB},
      {SDL_CONTROLLER_BUTTON_X, kPadC},                   {SDL_CONTROLLER_BUTTON_Y, kPadButton3},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadButton4},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadButton5},
      {SDL_CONTROLLER_BUTTON_BACK, kPadBack},             {SDL_CONTROLLER_BUTTON_START, kPadStart},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},               {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},                   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
  };
  for (const Case& c : buttons) {
    SCOPED_TRACE(static_cast<int>(c.button));
    Feed(ControllerButton(40, c.button, true));
    EXPECT_EQ(Frame(1), c.bit);
    // The merged source equals pad 1's bits here because no key is held.
    EXPECT_EQ(kitimpl::InputPadBits(kPadKeyboardAndFirst), c.bit);
    EXPECT_EQ(kitimpl::InputPadBits(kPadSecond), 0u);
    Feed(ControllerButton(40, c.button, false));
    EXPECT_EQ(Frame(1), 0u);
  }

  struct Stick {
    uint8_t axis;
    int16_t value;
    uint32_t bit;
  };
  // The dead zone lies between 9000 and 12000 in size: -12000 gives Left, while -9000 and 9000
  // give nothing. The right stick gives nothing, and the triggers give Button6 and Button7 only at
  // full press.
  const Stick sticks[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, kPadLeft}, {SDL_CONTROLLER_AXIS_LEFTX, -12000, kPadLeft},
      {SDL_CONTROLLER_AXIS_LEFTX, -9000, 0},         {SDL_CONTROLLER_AXIS_LEFTX, 9000, 0},
      {SDL_CONTROLLER_AXIS_LEFTX, 12000, kPadRight}, {SDL_CONTROLLER_AXIS_LEFTX, 32767, kPadRight},
      {SDL_CONTROLLER_AXIS_LEFTY, 12000, kPadDown},  {SDL_CONTROLLER_AXIS_LEFTY, -12000, kPadUp},
      {SDL_CONTROLLER_AXIS_LEFTY, 9000, 0},          {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, kPadButton6}, {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 9000, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, kPadButton7},
  };
  for (const Stick& s : sticks) {
    SCOPED_TRACE(std::to_string(s.axis) + " " + std::to_string(s.value));
    Feed(ControllerAxis(40, s.axis, s.value));
    EXPECT_EQ(Frame(1), s.bit);
    // Returning the axis to 0 must clear the direction or button it set.
    Feed(ControllerAxis(40, s.axis, 0));
    EXPECT_EQ(Frame(1), 0u);
  }

  // Stick and d-pad together, and a diagonal.
  Feed(ControllerAxis(40, SDL_CONTROLLER_AXIS_LEFTX, 30000));
  Feed(ControllerAxis(40, SDL_CONTROLLER_AXIS_LEFTY, 30000));
  Feed(ControllerButton(40, SDL_CONTROLLER_BUTTON_DPAD_UP, true));
  // Bits from the stick and the d-pad are ORed without cancelling, so Up and Down can both be set
  // at once.
  EXPECT_EQ(Frame(1), kPadRight | kPadDown | kPadUp);

  // SDL reports a mapped pad's raw joystick events as well: they must not
  // add the raw numbering on top.
  kitimpl::InputReset();
  kitimpl::InputPadAttached(40, true);
  Feed(JoyButton(40, 3, true));
  Feed(JoyHat(40, 0, SDL_HAT_UP));
  EXPECT_EQ(Frame(1), 0u);
}

TEST_F(PadEvents, RawJoystickButtonsAxesAndHat) {
  // Id 5 is attached as a raw joystick (false), whose button numbers map through PadButton.
  ASSERT_TRUE(kitimpl::InputPadAttached(5, false));
  // Each button number is released again before the next, so each frame shows only one PadButton
  // bit.
  for (uint8_t n : {0, 1, 2, 8, 9, 27}) {
    Feed(JoyButton(5, n, true));
    EXPECT_EQ(Frame(1), PadButton(n)) << int(n);
    Feed(JoyButton(5, n, false));
  }
  // Button 27 is the highest number the loop above expects a bit for; 28 and 31 expect none.
  Feed(JoyButton(5, 28, true));  // beyond the 32 bits
  Feed(JoyButton(5, 31, true));
  EXPECT_EQ(Frame(1), 0u);

  struct Hat {
    uint8_t value;
    uint32_t bits;
  };
  // A diagonal hat value sets both of its direction bits, and centred clears them all.
  for (const Hat& h : {Hat{SDL_HAT_UP, kPadUp}, Hat{SDL_HAT_RIGHTDOWN, kPadRight | kPadDown},
                       Hat{SDL_HAT_LEFT, kPadLeft}, Hat{SDL_HAT_CENTERED, 0}}) {
    Feed(JoyHat(5, 0, h.value));
    EXPECT_EQ(Frame(1), h.bits) << int(h.value);
  }
  Feed(JoyHat(5, 1, SDL_HAT_UP));  // only the first hat counts
  EXPECT_EQ(Frame(1), 0u);

  // Raw axes 0 and 1 act as X and Y: -20000 on X gives Left and 20000 on Y gives Down.
  Feed(JoyAxis(5, 0, -20000));
  Feed(JoyAxis(5, 1, 20000));
  EXPECT_EQ(Frame(1), kPadLeft | kPadDown);
  Feed(JoyAxis(5, 0, 0));
  Feed(JoyAxis(5, 1, 0));
  Feed(JoyAxis(5, 2, 32767));  // another stick
  EXPECT_EQ(Frame(1), 0u);

  // Controller events never reach a raw joystick.
  Feed(ControllerButton(5, SDL_CONTROLLER_BUTTON_A, true));
  EXPECT_EQ(Frame(1), 0u);
}

TEST_F(PadEvents, ButtonTappedBetweenFramesIsSeenOnce) {
  kitimpl::InputPadAttached(5, false);
  // A raw button tapped between latches is reported in one frame, then gone.
  Feed(JoyButton(5, 1, true));
  Feed(JoyButton(5, 1, false));
  EXPECT_EQ(Frame(1), kPadB);
  EXPECT_EQ(Frame(1), 0u);
}

TEST_F(PadEvents, FirstAndSecondAreTheOldestConnectedPads) {
  // Attach order decides the slots: 10 is first, 11 second, and 12 is kept but not read as either.
  kitimpl::InputPadAttached(10, true);
  kitimpl::InputPadAttached(11, false);
  kitimpl::InputPadAttached(12, true);
  Feed(ControllerButton(10, SDL_CONTROLLER_BUTTON_A, true));  // kPadA
  Feed(JoyButton(11, 1, true));                               // kPadB
  Feed(ControllerButton(12, SDL_CONTROLLER_BUTTON_X, true));  // kPadC
  Feed(Key(SDL_SCANCODE_W, true));                            // kPadButton7
  // This latch is not needed for check, which latches on its own; reading again without new events
  // gives the same bits.
  kitimpl::InputLatchFrame();
  struct Case {
    const char* when;
    uint32_t first, second, merged;
  };
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.when);
    kitimpl::InputLatchFrame();
    EXPECT_EQ(kitimpl::InputPadBits(1), c.first);
    EXPECT_EQ(kitimpl::InputPadBits(kPadSecond), c.second);
    EXPECT_EQ(kitimpl::InputPadBits(kPadKeyboardAndFirst), c.merged);
  };
  // Worked: first is 10's A, second is 11's B, merged is the keyboard's Button7 plus A, and 12's C
  // appears nowhere.
  check({"three pads", kPadA, kPadB, kPadButton7 | kPadA});

  Feed(Removed(10, true));
  // After 10 is removed, 11 moves up to first and 12 to second.
  Feed(Removed(10, false));  // SDL reports both; the second finds nothing
  check({"first unplugged", kPadB, kPadC, kPadButton7 | kPadB});

  // Plugged in again it is the newest; its old buttons are forgotten.
  kitimpl::InputPadAttached(10, true);
  // Attached again, 10 goes behind 11 and 12, and its earlier A press is not restored.
  check({"first back", kPadB, kPadC, kPadButton7 | kPadB});

  Feed(Removed(11, false));
  Feed(Removed(12, true));
  // Pad 10 is now first, but nothing is held on it; the keyboard's Button7 still shows in the
  // merged source.
  check({"only the returned pad", 0, 0, kPadButton7});

  Feed(Removed(10, true));
  // A button from a removed id, and the removal of an id never attached, both leave every pad
  // unchanged.
  Feed(ControllerButton(10, SDL_CONTROLLER_BUTTON_A, true));  // from a pad that is gone
  Feed(Removed(99, true));
  check({"none", 0, 0, kPadButton7});
}

TEST_F(PadEvents, PadTableFullRefusesMorePads) {
  // Ids are attached from 100 upward until one is refused, counting how many were accepted, with a
  // cap of 64 so the loop ends.
  int attached = 0;
  while (kitimpl::InputPadAttached(100 + attached, false) && attached < 64) ++attached;
  // The table must hold more than the two pads the game reads and must refuse some id before the
  // cap.
  ASSERT_GT(attached, 2);
  ASSERT_LT(attached, 64);
  // A button pressed on the refused id must not reach pad 1, and source 2 also reads nothing.
  Feed(JoyButton(100 + attached, 0, true));  // the refused pad
  EXPECT_EQ(Frame(1), 0u);
  EXPECT_EQ(kitimpl::InputPadBits(2), 0u);
  // Re-registering a known pad is not a new pad.
  EXPECT_TRUE(kitimpl::InputPadAttached(100, false));
}

// -------------------------------------------------------------- chance

TEST(KitChance, RangeUniformityAndSeeding) {
  // Seeding before KitInit fixes the random sequence, and ClockSeed reports that seed back.
  headless::Enable();
  headless::SeedRandom(1234);
  ASSERT_EQ(KitInit(), 0);
  EXPECT_EQ(ClockSeed(), 1234u);

  // A maximum of zero or below always yields 0, down to INT_MIN.
  for (int max : {0, -1, -100, INT_MIN}) EXPECT_EQ(GetRandomInt(max), 0) << max;

  struct Case {
    int max;
    int draws;
  };
  // Results range over 0 to max inclusive, so each case uses max+1 counters.
  for (const Case& c : {Case{1, 20000}, Case{2, 30000}, Case{6, 70000}, Case{271, 272000}}) {
    SCOPED_TRACE(c.max);
    std::vector<int> count(c.max + 1, 0);
    for (int i = 0; i < c.draws; ++i) {
      const int v = GetRandomInt(c.max);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, c.max);
      ++count[v];
    }
    const double expected = static_cast<double>(c.draws) / (c.max + 1);
    // Worked: max 6 with 70000 draws expects 10000 per value, with a tolerance of six standard
    // deviations, 600.
    for (int v = 0; v <= c.max; ++v) EXPECT_NEAR(count[v], expected, 6 * std::sqrt(expected)) << v;
  }
  bool sawTop = false;
  // If draws were uniform, 64 draws all landing in the lower half would happen with chance 2^-64,
  // so a top-half value must appear.
  for (int i = 0; i < 64 && !sawTop; ++i) sawTop = GetRandomInt(INT_MAX) > INT_MAX / 2;
  EXPECT_TRUE(sawTop);
  KitEnd();

  // The same seed gives the same numbers, in a new run as well as after
  // reseeding mid-run; another seed gives others.
  auto sequence = [](uint32_t seed) {
    // Each call is a complete run with its own seed, so equal seeds must give equal lists.
    headless::Enable();
    headless::SeedRandom(seed);
    EXPECT_EQ(KitInit(), 0);
    std::vector<int> v;
    for (int i = 0; i < 32; ++i) v.push_back(GetRandomInt(1000));
    KitEnd();
    return v;
  };
  EXPECT_EQ(sequence(7), sequence(7));
  EXPECT_NE(sequence(7), sequence(8));
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  // Reseeding after KitInit restarts the sequence, which must match a fresh run seeded with 7.
  headless::SeedRandom(7);
  std::vector<int> reseeded;
  for (int i = 0; i < 32; ++i) reseeded.push_back(GetRandomInt(1000));
  EXPECT_EQ(reseeded, sequence(7));
  // Headless mode is switched off so later tests do not start in it.
  headless::Disable();
}

}  // namespace
