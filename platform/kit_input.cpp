// Keyboard, joypads and the kit's random numbers.
//
// The state the game reads is fixed once per frame (InputLatchFrame, called
// by the message pump): what is held then, plus every key or button that
// went down since the previous frame, so that a tap shorter than a frame is
// still seen once.
#include <SDL.h>

#include <ctime>

#include "platform/kit.h"
#include "platform/kit_local.h"

namespace {

// ----------------------------------------------------------------- keyboard
struct KeyBinding {
  SDL_Scancode scancode;
  uint32_t bit;
};
constexpr KeyBinding kKeys[] = {
    {SDL_SCANCODE_DOWN, kPadDown},      {SDL_SCANCODE_KP_2, kPadDown},   {SDL_SCANCODE_LEFT, kPadLeft},
    {SDL_SCANCODE_KP_4, kPadLeft},      {SDL_SCANCODE_RIGHT, kPadRight}, {SDL_SCANCODE_KP_6, kPadRight},
    {SDL_SCANCODE_UP, kPadUp},          {SDL_SCANCODE_KP_8, kPadUp},     {SDL_SCANCODE_Z, kPadA},
    {SDL_SCANCODE_X, kPadB},            {SDL_SCANCODE_C, kPadC},         {SDL_SCANCODE_A, kPadButton3},
    {SDL_SCANCODE_S, kPadButton4},      {SDL_SCANCODE_D, kPadButton5},   {SDL_SCANCODE_Q, kPadButton6},
    {SDL_SCANCODE_W, kPadButton7},      {SDL_SCANCODE_ESCAPE, kPadBack}, {SDL_SCANCODE_SPACE, kPadStart},
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Held per binding, not per bit: an arrow and its keypad twin share a bit.
bool gKeyHeld[kKeyCount];
uint32_t gKeyBits;      // held now
uint32_t gKeyPressed;   // went down since the last latch
uint32_t gKeyLatched;   // what the game reads this frame

// ------------------------------------------------------------------- pads
constexpr int kMaxPads = 8;
// A source's joypad number: the bits below the keyboard's flag.
constexpr int kSourcePadBits = kPadKeyboard - 1;
constexpr int kStickDeadZone = 32768 / 3;

struct Pad {
  bool used = false;
  bool controller = false;
  int32_t id = -1;
  uint64_t order = 0;            // attach order: the oldest pads are pads 1 and 2
  SDL_GameController* gc = nullptr;
  SDL_Joystick* joystick = nullptr;
  uint32_t buttons = 0;          // button bits, PadButton(n)
  uint32_t dpad = 0;             // direction bits from d-pad buttons
  int axisX = 0, axisY = 0;
  uint8_t hat = SDL_HAT_CENTERED;
  uint32_t bits = 0;             // everything held now
  uint32_t pressed = 0;          // went down since the last latch
  uint32_t latched = 0;
};
Pad gPads[kMaxPads];
uint64_t gNextOrder = 1;

uint32_t StickBits(int x, int y) {
  uint32_t b = 0;
  if (x < -kStickDeadZone) b |= kPadLeft;
  if (x > kStickDeadZone) b |= kPadRight;
  if (y > kStickDeadZone) b |= kPadDown;
  if (y < -kStickDeadZone) b |= kPadUp;
  return b;
}

uint32_t HatBits(uint8_t hat) {
  uint32_t b = 0;
  if (hat & SDL_HAT_DOWN) b |= kPadDown;
  if (hat & SDL_HAT_LEFT) b |= kPadLeft;
  if (hat & SDL_HAT_RIGHT) b |= kPadRight;
  if (hat & SDL_HAT_UP) b |= kPadUp;
  return b;
}

void Refresh(Pad& p) {
  const uint32_t now = p.buttons | p.dpad | StickBits(p.axisX, p.axisY) | HatBits(p.hat);
  p.pressed |= now & ~p.bits;
  p.bits = now;
}

void RefreshKeys() {
  uint32_t now = 0;
  for (int i = 0; i < kKeyCount; ++i) {
    if (gKeyHeld[i]) now |= kKeys[i].bit;
  }
  gKeyPressed |= now & ~gKeyBits;
  gKeyBits = now;
}

Pad* FindPad(int32_t id) {
  for (Pad& p : gPads) {
    if (p.used && p.id == id) return &p;
  }
  return nullptr;
}

// The n-th oldest connected pad (0 = first joypad), or null.
const Pad* NthPad(int n) {
  const Pad* chosen[2] = {nullptr, nullptr};
  for (const Pad& p : gPads) {
    if (!p.used) continue;
    if (!chosen[0] || p.order < chosen[0]->order) {
      chosen[1] = chosen[0];
      chosen[0] = &p;
    } else if (!chosen[1] || p.order < chosen[1]->order) {
      chosen[1] = &p;
    }
  }
  return n >= 0 && n < 2 ? chosen[n] : nullptr;
}

void ClosePad(Pad& p) {
  if (p.gc) SDL_GameControllerClose(p.gc);
  if (p.joystick) SDL_JoystickClose(p.joystick);
  p = Pad{};
}

// A SDL controller button as the kit's button number; -1 for the d-pad and
// the buttons the kit has no number for. The triggers (axes in SDL) are
// buttons 6 and 7, so that back and start land on 8 and 9, the buttons that
// start and leave a game, as they do on the usual sixteen-bit-era pads.
int ControllerButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 8;
    case SDL_CONTROLLER_BUTTON_START: return 9;
    default: return -1;
  }
}

uint32_t DpadBit(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kPadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kPadUp;
    default: return 0;
  }
}

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

Pad* AttachSlot(int32_t id, bool controller) {
  if (Pad* p = FindPad(id)) {
    p->controller = controller;
    return p;
  }
  for (Pad& p : gPads) {
    if (p.used) continue;
    p = Pad{};
    p.used = true;
    p.controller = controller;
    p.id = id;
    p.order = gNextOrder++;
    return &p;
  }
  return nullptr;
}

void OpenController(int deviceIndex) {
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (!gc) return;
  const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  Pad* p = AttachSlot(id, true);
  if (!p || p->gc) {  // table full, or this pad is open already
    SDL_GameControllerClose(gc);
    return;
  }
  if (p->joystick) {  // first seen as a raw joystick
    SDL_JoystickClose(p->joystick);
    p->joystick = nullptr;
    p->buttons = p->dpad = 0;
    p->axisX = p->axisY = 0;
    p->hat = SDL_HAT_CENTERED;
  }
  p->gc = gc;
}

void OpenJoystick(int deviceIndex) {
  // SDL announces a pad it has a mapping for once more as a controller.
  if (SDL_IsGameController(deviceIndex)) return;
  SDL_Joystick* js = SDL_JoystickOpen(deviceIndex);
  if (!js) return;
  Pad* p = AttachSlot(SDL_JoystickInstanceID(js), false);
  if (!p || p->joystick || p->gc) {
    SDL_JoystickClose(js);
    return;
  }
  p->joystick = js;
}

// ------------------------------------------------------------------ chance
// PCG-XSH-RR 64/32.
uint64_t gRngState = 0x853c49e6748fea9bULL;
constexpr uint64_t kRngInc = 0xda3e39cb94b95bdbULL;

uint32_t NextRandom() {
  const uint64_t old = gRngState;
  gRngState = old * 6364136223846793005ULL + kRngInc;
  const uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const uint32_t rot = static_cast<uint32_t>(old >> 59);
  return (shifted >> rot) | (shifted << ((32 - rot) & 31));
}

}  // namespace

namespace kitimpl {

void InputReset() {
  for (Pad& p : gPads) ClosePad(p);
  gNextOrder = 1;
  for (bool& held : gKeyHeld) held = false;
  gKeyBits = gKeyPressed = gKeyLatched = 0;
}

bool InputPadAttached(int32_t instanceId, bool controller) {
  return AttachSlot(instanceId, controller) != nullptr;
}

void InputPadDetached(int32_t instanceId) {
  if (Pad* p = FindPad(instanceId)) ClosePad(*p);
}

void InputHandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      for (int i = 0; i < kKeyCount; ++i) {
        if (kKeys[i].scancode == e.key.keysym.scancode) gKeyHeld[i] = e.type == SDL_KEYDOWN;
      }
      RefreshKeys();
      break;

    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      break;
    case SDL_JOYDEVICEADDED:
      OpenJoystick(e.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      InputPadDetached(e.cdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      InputPadDetached(e.jdevice.which);
      break;

    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = FindPad(e.cbutton.which);
      if (!p || !p->controller) break;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const int n = ControllerButton(e.cbutton.button);
      if (n >= 0) SetBit(p->buttons, PadButton(n), down);
      SetBit(p->dpad, DpadBit(e.cbutton.button), down);
      Refresh(*p);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* p = FindPad(e.caxis.which);
      if (!p || !p->controller) break;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) p->axisX = e.caxis.value;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) p->axisY = e.caxis.value;
      // Triggers run 0..32767; past half-way they count as held.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) SetBit(p->buttons, kPadButton6, e.caxis.value > 16384);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) SetBit(p->buttons, kPadButton7, e.caxis.value > 16384);
      Refresh(*p);
      break;
    }

    // A mapped controller sends these as well; its controller events count.
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      Pad* p = FindPad(e.jbutton.which);
      if (!p || p->controller || e.jbutton.button >= 28) break;
      SetBit(p->buttons, PadButton(e.jbutton.button), e.type == SDL_JOYBUTTONDOWN);
      Refresh(*p);
      break;
    }
    case SDL_JOYAXISMOTION: {
      Pad* p = FindPad(e.jaxis.which);
      if (!p || p->controller) break;
      if (e.jaxis.axis == 0) p->axisX = e.jaxis.value;
      if (e.jaxis.axis == 1) p->axisY = e.jaxis.value;
      Refresh(*p);
      break;
    }
    case SDL_JOYHATMOTION: {
      Pad* p = FindPad(e.jhat.which);
      if (!p || p->controller || e.jhat.hat != 0) break;
      p->hat = e.jhat.value;
      Refresh(*p);
      break;
    }
    default:
      break;
  }
}

void InputLatchFrame() {
  gKeyLatched = gKeyBits | gKeyPressed;
  gKeyPressed = 0;
  for (Pad& p : gPads) {
    p.latched = p.used ? (p.bits | p.pressed) : 0;
    p.pressed = 0;
  }
}

uint32_t InputPadBits(int source) {
  uint32_t bits = 0;
  if (source & kPadKeyboard) bits |= gKeyLatched;
  const int pad = source & kSourcePadBits;
  if (pad == 1 || pad == 2) {
    if (const Pad* p = NthPad(pad - 1)) bits |= p->latched;
  }
  return bits;
}

bool InputEscapeDown() { return (gKeyLatched & kPadBack) != 0; }

void RandomSeed(uint64_t seed) {
  gRngState = 0;
  NextRandom();
  gRngState += seed;
  NextRandom();
}

}  // namespace kitimpl

int CheckKeyDown(int key) {
  if (key != kKeyEscape) return 0;
  if (headless::Enabled()) return kitimpl::Headless().escape ? 1 : 0;
  return kitimpl::InputEscapeDown() ? 1 : 0;
}

int GetPadInputBits(int source) {
  if (!headless::Enabled()) return static_cast<int>(kitimpl::InputPadBits(source));
  const kitimpl::HeadlessState& h = kitimpl::Headless();
  uint32_t bits = 0;
  if (source & kPadKeyboard) bits |= h.keyboard;
  const int pad = source & kSourcePadBits;
  if (pad == 1 || pad == 2) bits |= h.pads[pad];
  return static_cast<int>(bits);
}

int GetRandomInt(int max) {
  if (max <= 0) return 0;
  // Rejection keeps every value equally likely.
  const uint64_t range = static_cast<uint64_t>(max) + 1;
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % range);
  uint64_t r;
  do {
    r = NextRandom();
  } while (r >= limit);
  return static_cast<int>(r % range);
}

unsigned ClockSeed() {
  if (headless::Enabled()) return kitimpl::Headless().seed;
  return static_cast<unsigned>(std::time(nullptr));
}
