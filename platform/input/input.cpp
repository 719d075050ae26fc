// The input system: one engine system that, at every frame start, ages last frame's state,
// applies device events (SDL) and due scripted events in order, then recomputes the axes.
#include "platform/input/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/core/core.h"

namespace platform {

namespace {

// SDL's devices live in the window's library (see RuntimeLibrary): this room never opens it and
// reads devices only once the window has.
// clang-format off
#define SDL_CALLS(X) X(GetError) X(WasInit) X(InitSubSystem) X(QuitSubSystem) X(PollEvent) \
  X(GetWindowFromID) X(GetWindowSize) X(GetWindowSizeInPixels) X(GetMouseFocus) \
  X(GetKeyboardFocus) X(GetNumTouchDevices) X(GetTouchDeviceType) X(GameControllerOpen) \
  X(GameControllerClose) X(GameControllerGetJoystick) X(GameControllerRumble) \
  X(JoystickInstanceID) X(NumHaptics) X(HapticOpen) X(HapticClose) X(HapticRumbleInit) \
  X(HapticRumblePlay) X(HapticRumbleStop)
// clang-format on
PLATFORM_SDL_TABLE(SdlCalls, SDL_CALLS);
#undef SDL_CALLS
// Calls go through Opened(), which counts on the library being open already. DeviceLive() asks
// through IfOpen() instead, so it also works in a process without a window.
RuntimeFunctions<SdlCalls> sdl(CHOMPTON_SDL2_SONAME);

// The enum's Count entry sizes the bitsets, so Index() gives a usable bit just for values below
// Count. Callers check that before indexing.
constexpr std::size_t kKeyCount = static_cast<std::size_t>(KeyCode::Count);
constexpr std::size_t kPadButtonCount = static_cast<std::size_t>(GamepadButton::Count);
constexpr int kMouseButtons = 3;

std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
std::size_t Index(GamepadButton button) { return static_cast<std::size_t>(button); }

// Where a touch comes from, so device and script ids never collide.
enum class TouchSource { Script, Device, Mouse };
// Identity of a touch while it is down: source, device and finger together. A scripted touch puts
// its handle in `finger`, and the mouse has one fixed key. Game code sees Touch::fingerId instead,
// a small number handed out by FreeFingerId().
struct TouchKey {
  TouchSource source = TouchSource::Script;
  std::int64_t device = 0;
  std::int64_t finger = 0;
  bool operator==(const TouchKey&) const = default;
};

// One touch from its begin until the frame after its end was shown. The device side changes
// `touch` as events arrive; EndFrame() works out the deltas and copies it to the visible list.
struct TouchRecord {
  Touch touch;
  TouchKey key;
  Vector2 framePosition{0.0f};  // where it was when this frame started
  // Unscaled time of the last frame in which the touch was not stationary; deltaTime is measured
  // from here.
  double lastChange = 0.0;
  bool beganThisFrame = false;
  bool closing = false;  // ended or cancelled, possibly delivered next frame
  // The end came in the same frame as the begin. BeginFrame() turns it into endPhase one frame
  // later.
  bool endPending = false;
  TouchPhase endPhase = TouchPhase::Ended;
};

// Per-axis state, rebuilt by UpdateAxes(). `smoothed` is the key and button ramp alone; it stays
// apart from `value`, which may come from a stick, so that stick movement does not feed back into
// the ramp.
struct AxisRuntime {
  float smoothed = 0.0f;
  float raw = 0.0f;
  float value = 0.0f;
  float rawValue = 0.0f;
  bool held = false;
  bool wasHeld = false;
  bool down = false;
  bool up = false;
};

// framesLeft counts the ApplyScript() runs to let pass first: 0 fires in the next run, 2 in the
// third.
struct PendingEvent {
  int framesLeft;
  InputEvent event;
};

// State of one gamepad, y up on both sticks. The scripted pad uses the same struct with a null
// controller.
struct Pad {
  SDL_GameController* controller = nullptr;
  std::bitset<kPadButtonCount> buttons;
  Vector2 leftStick{0.0f};
  Vector2 rightStick{0.0f};
};

// Cuts off small values and stretches the rest, so output starts at 0 at the edge of the zone and
// not with a jump. With a zone of 0.2, 0.1 gives 0, 0.6 gives 0.4 / 0.8 = 0.5 and -0.6 gives -0.5.
// A zone of 1 or more would divide by zero or less, so whatever reaches it counts as full
// deflection.
float DeadZone(float v, float zone) {
  const float a = std::fabs(v);
  if (a < zone) return 0.0f;
  const float scaled = zone >= 1.0f ? 1.0f : (a - zone) / (1.0f - zone);
  return std::copysign(std::min(1.0f, scaled), v);
}

// Picks by distance from zero and keeps the sign: -0.8 and 0.5 give -0.8. On a tie the first
// argument wins.
float Larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Moves at most speed * dt: at speed 3 and 0.1 s, 0 goes to 0.3 on the way to 1. A speed of zero
// or less means no ramp and jumps straight to the target.
float Step(float current, float target, float speed, float dt) {
  if (speed <= 0.0f) return target;
  return Mathf::MoveTowards(current, target, speed * dt);
}

// Maps by physical key position, not by the letter the keyboard layout prints there. The three
// range blocks add an offset, so KeyCode must keep A to Z, Alpha1 to Alpha9 and F1 to F12 in
// unbroken order, as SDL does.
KeyCode FromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(Index(KeyCode::A) + (code - SDL_SCANCODE_A));
  }
  // SDL puts 0 after 9, so the digit 0 does not fit this range and has its own case below.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return static_cast<KeyCode>(Index(KeyCode::Alpha1) + (code - SDL_SCANCODE_1));
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return static_cast<KeyCode>(Index(KeyCode::F1) + (code - SDL_SCANCODE_F1));
  }
  switch (code) {
    case SDL_SCANCODE_0:
      return KeyCode::Alpha0;
    case SDL_SCANCODE_RETURN:
      return KeyCode::Return;
    case SDL_SCANCODE_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDL_SCANCODE_ESCAPE:
      return KeyCode::Escape;
    case SDL_SCANCODE_SPACE:
      return KeyCode::Space;
    case SDL_SCANCODE_TAB:
      return KeyCode::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return KeyCode::Backspace;
    case SDL_SCANCODE_DELETE:
      return KeyCode::Delete;
    case SDL_SCANCODE_UP:
      return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN:
      return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT:
      return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return KeyCode::RightArrow;
    case SDL_SCANCODE_LSHIFT:
      return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL:
      return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return KeyCode::RightControl;
    case SDL_SCANCODE_LALT:
      return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT:
      return KeyCode::RightAlt;
    // Keys without a mapping become None, which Key() ignores.
    default:
      return KeyCode::None;
  }
}

// Returns false for buttons the platform does not know and leaves `out` unset, so check the result
// before reading it.
bool FromControllerButton(Uint8 button, GamepadButton& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      out = GamepadButton::A;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = GamepadButton::B;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      out = GamepadButton::X;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      out = GamepadButton::Y;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      out = GamepadButton::Back;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = GamepadButton::Start;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      out = GamepadButton::LeftStick;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      out = GamepadButton::RightStick;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      out = GamepadButton::LeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      out = GamepadButton::RightShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = GamepadButton::DPadUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = GamepadButton::DPadDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = GamepadButton::DPadLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = GamepadButton::DPadRight;
      return true;
    default:
      return false;
  }
}

// Window points to pixels with the origin at the bottom-left.
Vector2 ToScreen(Uint32 windowId, float x, float y, bool normalised) {
  SDL_Window* window = sdl.Opened().GetWindowFromID(windowId);
  // An event may name no window, or one that has closed; the window under the mouse and then the
  // one with keyboard focus stand in for it.
  if (window == nullptr) window = sdl.Opened().GetMouseFocus();
  if (window == nullptr) window = sdl.Opened().GetKeyboardFocus();
  if (window == nullptr) return {x, y};
  int w = 1, h = 1, pw = 1, ph = 1;
  sdl.Opened().GetWindowSize(window, &w, &h);
  sdl.Opened().GetWindowSizeInPixels(window, &pw, &ph);
  // SDL gives finger positions as 0..1 from the top-left. In a window of 1000 x 800 pixels, (0.25,
  // 0.25) becomes (250, 600).
  if (normalised) return {x * static_cast<float>(pw), (1.0f - y) * static_cast<float>(ph)};
  // On high-density displays a window has more pixels than points. With 400 x 300 points on 800 x
  // 600 pixels both scales are 2, so (100, 50) becomes (200, 600 - 100) = (200, 500). A zero size
  // falls back to a scale of 1.
  const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
  return {x * sx, static_cast<float>(ph) - y * sy};
}

}  // namespace

// Holds the whole input state that the Input functions read. Device and scripted events end in the
// same handlers (Key, MouseButton, PadButton, TouchBegin and so on), which ignore repeats, change
// the held state and raise one-frame press and release flags. Touches live in records_ and are
// published as copies in visible_; axes are worked out last from keys, buttons, sticks and
// overrides. Between two frame starts the published state therefore stays still for its readers.
class InputState final : public EngineSystem {
public:
  InputState() { ResetAll(); }

  int Order() const override { return -1000; }  // before every other room reads input

  void ResetAll() {
    // Comes first: the pad and haptic handles must be closed while they are still known. The
    // window event sink is left in place.
    CloseDevices();
    axes_ = DefaultAxes();
    axisState_.assign(axes_.size(), AxisRuntime{});
    keys_.reset();
    keysDown_.reset();
    keysUp_.reset();
    mouseButtons_.fill(false);
    mouseDown_.fill(false);
    mouseUp_.fill(false);
    mousePosition_ = Vector2(0.0f);
    scroll_ = Vector2(0.0f);
    scriptPad_ = Pad{};
    padButtons_.reset();
    padDown_.reset();
    padUp_.reset();
    leftStick_ = Vector2(0.0f);
    overrides_.clear();
    records_.clear();
    visible_.clear();
    queue_.clear();
    script_.nextTouch_ = 1;
    multiTouch_ = true;
    // The mouse stands in for a finger except on mobile platforms.
    simulateTouch_ = !Application::IsMobilePlatform();
    lastVibration_ = Vibration{};
  }

  void OnFrameStart() override {
    // Clears last frame's press and release flags before new events set them; done later, it would
    // wipe this frame's input.
    BeginFrame();
    if (DeviceLive()) {
      OpenDeviceSubsystems();
      SDL_Event event;
      while (sdl.Opened().PollEvent(&event) != 0) HandleSdl(event);
    }
    // The script runs after the devices, so where both set the same thing in one frame, such as
    // the mouse position, the script's value stands. Both must come before EndFrame(), which
    // derives touches and axes from them.
    ApplyScript();
    EndFrame();
  }

  // --- queries -------------------------------------------------------------------------
  const std::vector<Touch>& touches() const { return visible_; }
  AxisRuntime& AxisFor(std::string_view name) {
    for (std::size_t i = 0; i < axes_.size(); ++i) {
      if (axes_[i].name == name) return axisState_[i];
    }
    // An unknown name throws instead of reading as 0, so a misspelt axis shows up at once.
    throw std::invalid_argument("Input axis " + std::string(name) + " is not set up");
  }

  void SetAxis(AxisSettings settings) {
    for (std::size_t i = 0; i < axes_.size(); ++i) {
      if (axes_[i].name == settings.name) {
        // Replacing an axis keeps its runtime state, so a key held during the change does not
        // count as a new press.
        axes_[i] = std::move(settings);
        return;
      }
    }
    // axes_ and axisState_ are matched by index, so both must grow together.
    axes_.push_back(std::move(settings));
    axisState_.push_back(AxisRuntime{});
  }
  // Points into axes_: adding an axis or resetting the input can leave the pointer dangling, so do
  // not keep it. Null when there is no such axis.
  const AxisSettings* FindAxis(std::string_view name) const {
    for (const auto& a : axes_) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }

  void Vibrate(float low, float high, float seconds) {
    low = Mathf::Clamp01(low);
    high = Mathf::Clamp01(high);
    seconds = std::max(0.0f, seconds);
    // A duration of zero or less is a request to stop, so both strengths drop to zero.
    if (seconds <= 0.0f) low = high = 0.0f;
    // Recorded before the device check, so the request can be read back in a headless process too.
    lastVibration_ = Vibration{low, high, seconds, Time::FrameCount()};
    if (!DeviceLive()) return;
    const Uint32 ms = static_cast<Uint32>(seconds * 1000.0f);
    // Scales 0..1 to SDL's 16-bit range: 0.5 gives 32767.5, rounded to 32768.
    const auto strength = [](float v) { return static_cast<Uint16>(std::lround(v * 65535.0f)); };
    bool rumbled = false;
    for (auto& [id, pad] : pads_) {
      // SDL returns 0 when the pad took the rumble. The loop goes on after a success, so several
      // pads rumble together; the haptic device below is used if none did.
      if (sdl.Opened().GameControllerRumble(pad.controller, strength(low), strength(high), ms) == 0) rumbled = true;
    }
    if (rumbled) return;
    // The first haptic device is opened on demand and tried once, so a machine without one does
    // not pay for the search at each rumble. CloseDevices() allows a new try.
    if (haptic_ == nullptr && !hapticTried_) {
      hapticTried_ = true;
      if (sdl.Opened().NumHaptics() > 0) {
        haptic_ = sdl.Opened().HapticOpen(0);
        if (haptic_ != nullptr && sdl.Opened().HapticRumbleInit(haptic_) != 0) {
          // A device that cannot play a simple rumble is closed again, and later calls stop at the
          // null check.
          sdl.Opened().HapticClose(haptic_);
          haptic_ = nullptr;
        }
      }
    }
    if (haptic_ == nullptr) return;
    if (seconds <= 0.0f) {
      sdl.Opened().HapticRumbleStop(haptic_);
    } else {
      // This call takes a single strength, so the stronger motor decides: low 0.2 and high 0.7
      // play at 0.7.
      sdl.Opened().HapticRumblePlay(haptic_, std::max(low, high), ms);
    }
  }

  // Devices live in the window's SDL: none in a process that never opened the library.
  bool DeviceLive() const {
    if (Application::IsHeadless()) return false;
    const SdlCalls* library = sdl.IfOpen();
    // An open library is not enough: windows and their events need SDL's video subsystem running.
    return library != nullptr && library->WasInit(SDL_INIT_VIDEO) != 0;
  }

  std::vector<AxisSettings> axes_;
  // Same length and order as axes_.
  std::vector<AxisRuntime> axisState_;
  std::bitset<kKeyCount> keys_, keysDown_, keysUp_;
  std::array<bool, kMouseButtons> mouseButtons_{}, mouseDown_{}, mouseUp_{};
  Vector2 mousePosition_{0.0f};
  Vector2 scroll_{0.0f};
  std::bitset<kPadButtonCount> padButtons_, padDown_, padUp_;
  Vector2 leftStick_{0.0f};
  // Scripted axis values in -1..1, by axis name. An entry lasts until an AxisRelease event or a
  // reset.
  std::map<std::string, float, std::less<>> overrides_;
  std::vector<PendingEvent> queue_;
  // Spare storage for ApplyScript(), empty between calls.
  std::vector<InputEvent> due_;
  ScriptedInput script_;
  bool multiTouch_ = true;
  bool simulateTouch_ = true;
  Vibration lastVibration_;
  // Receives a pointer to the SDL_Event, valid just for the duration of the call.
  std::function<void(const void*)> windowSink_;
  // Keyed by SDL's instance id, which stays with a pad while it is connected; the device index in
  // an added event can shift as pads come and go.
  std::map<SDL_JoystickID, Pad> pads_;

private:
  // Ages the state by one frame: press and release flags and scroll go back to nothing, while held
  // keys, buttons and the mouse position carry over.
  void BeginFrame() {
    keysDown_.reset();
    keysUp_.reset();
    mouseDown_.fill(false);
    mouseUp_.fill(false);
    scroll_ = Vector2(0.0f);
    padDown_.reset();
    padUp_.reset();
    // Touches shown as ended last frame go now. This must run before the loop below, which turns
    // pending ends into Ended or Canceled; the other way round those touches would vanish before
    // anyone saw the end.
    std::erase_if(records_, [](const TouchRecord& r) {
      return r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled;
    });
    for (auto& r : records_) {
      r.framePosition = r.touch.position;
      r.beganThisFrame = false;
      if (r.endPending) {
        // A touch that began and lifted inside one frame still shows its Began frame first.
        r.endPending = false;
        r.touch.phase = r.endPhase;
      } else {
        // Stationary until a move event this frame says otherwise.
        r.touch.phase = TouchPhase::Stationary;
      }
    }
  }

  void EndFrame() {
    // UpdateAxes() reads the merged pad state, so the pads are merged first.
    RefreshPads();
    const double now = Time::UnscaledTime();
    visible_.clear();
    for (auto& r : records_) {
      const bool moving = r.touch.phase == TouchPhase::Moved || r.touch.phase == TouchPhase::Ended ||
                          r.touch.phase == TouchPhase::Canceled;
      // Measured from the frame's start and not from the last event: a finger going from x 10 to
      // 16 to 25 within a frame reports 15. A touch that has just begun reports zero.
      r.touch.deltaPosition = moving ? r.touch.position - r.framePosition : Vector2(0.0f);
      // Stationary frames leave deltaTime and lastChange alone, so after resting 0.5 s the next
      // move reports about 0.5 s.
      if (r.touch.phase != TouchPhase::Stationary) {
        r.touch.deltaTime = static_cast<float>(now - r.lastChange);
        r.lastChange = now;
      }
      // With multi-touch off just the oldest touch is published. The others stay tracked in
      // records_, so their moves and ends are still followed.
      if (multiTouch_ || visible_.empty()) visible_.push_back(r.touch);
    }
    UpdateAxes(Time::UnscaledDeltaTime());
  }

  // Merges the scripted pad and the connected ones: a button is held if one of them holds it, and
  // the stick pushed furthest wins.
  void RefreshPads() {
    std::bitset<kPadButtonCount> held = scriptPad_.buttons;
    Vector2 stick = scriptPad_.leftStick;
    for (const auto& [id, pad] : pads_) {
      held |= pad.buttons;
      if (Vec2::Magnitude(pad.leftStick) > Vec2::Magnitude(stick)) stick = pad.leftStick;
    }
    // Presses and releases already flagged by events stay; held state is the union of pads.
    padButtons_ = held;
    leftStick_ = stick;
  }

  // Runs two paths for each axis: keys and buttons give a ramped digital value, the stick and the
  // scripted override an analogue one. The stronger of the two becomes the axis value.
  void UpdateAxes(float dt) {
    for (std::size_t i = 0; i < axes_.size(); ++i) {
      const AxisSettings& a = axes_[i];
      AxisRuntime& s = axisState_[i];
      bool pos = false, neg = false, down = false, up = false;
      for (KeyCode k : a.positiveKeys) {
        pos |= keys_[Index(k)];
        down |= keysDown_[Index(k)];
        up |= keysUp_[Index(k)];
      }
      for (KeyCode k : a.negativeKeys) {
        neg |= keys_[Index(k)];
        down |= keysDown_[Index(k)];
        up |= keysUp_[Index(k)];
      }
      for (GamepadButton b : a.positiveButtons) {
        pos |= padButtons_[Index(b)];
        down |= padDown_[Index(b)];
        up |= padUp_[Index(b)];
      }
      for (GamepadButton b : a.negativeButtons) {
        neg |= padButtons_[Index(b)];
        down |= padDown_[Index(b)];
        up |= padUp_[Index(b)];
      }
      // Gives -1, 0 or 1. Opposite directions held together cancel to 0, and the ramp then falls
      // back by gravity as if nothing were held.
      const float raw = static_cast<float>(pos) - static_cast<float>(neg);
      if (raw != 0.0f) {
        // With snap, turning round starts from the centre: at 0.6 with the opposite key pressed,
        // the ramp restarts from 0 and does not first have to travel back.
        if (a.snap && s.smoothed != 0.0f && std::signbit(s.smoothed) != std::signbit(raw)) s.smoothed = 0.0f;
        s.smoothed = Step(s.smoothed, raw, a.sensitivity, dt);
      } else {
        s.smoothed = Step(s.smoothed, 0.0f, a.gravity, dt);
      }
      float analogue = 0.0f;
      switch (a.gamepadAxis) {
        case GamepadAxis::LeftX:
          analogue = leftStick_.x;
          break;
        case GamepadAxis::LeftY:
          analogue = leftStick_.y;
          break;
        case GamepadAxis::RightX:
          analogue = RightStick().x;
          break;
        case GamepadAxis::RightY:
          analogue = RightStick().y;
          break;
        case GamepadAxis::None:
          break;
      }
      if (a.invertGamepadAxis) analogue = -analogue;
      analogue = DeadZone(analogue, a.deadZone);
      // Applied after the dead zone, so small scripted values survive. It competes with the stick
      // and does not replace it: an override of 0.2 loses to a stick at 0.8.
      if (auto it = overrides_.find(a.name); it != overrides_.end()) analogue = Larger(analogue, it->second);
      s.raw = raw;
      s.value = Larger(s.smoothed, analogue);
      s.rawValue = Larger(raw, analogue);
      // Must be saved before `held` is overwritten; both edges below compare the two.
      s.wasHeld = s.held;
      // Keys and buttons alone count as held, so a stick or an override moves the axis value
      // without pressing the axis as a button.
      s.held = pos || neg;
      // A press and release inside one frame still counts as a press, then a release.
      s.down = !s.wasHeld && (s.held || down);
      // The second half is the tap inside one frame, where held is false on both sides. When
      // several keys drive an axis, letting go of one does not release it while another is still
      // held.
      s.up = (s.wasHeld && !s.held) || (!s.wasHeld && !s.held && down && up);
    }
  }

  // Same rule as for the left stick in RefreshPads(), worked out when an axis asks for it.
  Vector2 RightStick() const {
    Vector2 stick = scriptPad_.rightStick;
    for (const auto& [id, pad] : pads_) {
      if (Vec2::Magnitude(pad.rightStick) > Vec2::Magnitude(stick)) stick = pad.rightStick;
    }
    return stick;
  }

  // --- touches ------------------------------------------------------------------------
  TouchRecord* FindOpen(const TouchKey& key) {
    for (auto& r : records_) {
      // A closing record no longer answers to its key, so a finger that lands again at once gets a
      // record of its own while the old one delivers its end.
      if (r.key == key && !r.closing) return &r;
    }
    return nullptr;
  }

  // Smallest number not in use: with 0 and 2 taken it gives 1. Ended touches hold their number
  // until BeginFrame() drops them, so two touches in the visible list do not share one.
  int FreeFingerId() const {
    for (int id = 0;; ++id) {
      const bool used =
          std::any_of(records_.begin(), records_.end(), [id](const TouchRecord& r) { return r.touch.fingerId == id; });
      if (!used) return id;
    }
  }

  void TouchBegin(const TouchKey& key, Vector2 position, TouchType type) {
    // A second begin without an end means the end was lost; the old touch is cancelled so that one
    // key has at most one open record.
    if (TouchRecord* open = FindOpen(key)) TouchEnd(*open, TouchPhase::Canceled);
    TouchRecord r;
    r.key = key;
    r.touch.fingerId = FreeFingerId();
    r.touch.phase = TouchPhase::Began;
    r.touch.type = type;
    r.touch.position = position;
    r.framePosition = position;
    r.lastChange = Time::UnscaledTime();
    r.beganThisFrame = true;
    records_.push_back(r);
  }

  void TouchMove(const TouchKey& key, Vector2 position) {
    TouchRecord* r = FindOpen(key);
    // Moves for unknown or closed touches are dropped, and an unchanged position leaves the touch
    // stationary.
    if (r == nullptr || r->touch.position == position) return;
    r->touch.position = position;
    // A touch that moves in its first frame keeps the phase Began but takes the new position.
    if (!r->beganThisFrame) r->touch.phase = TouchPhase::Moved;
  }

  void TouchEnd(TouchRecord& r, TouchPhase phase) {
    r.closing = true;
    // Setting the end phase now would hide Began from the game, so it waits for the next
    // BeginFrame().
    if (r.beganThisFrame) {
      r.endPending = true;
      r.endPhase = phase;
    } else {
      r.touch.phase = phase;
    }
  }

  // Does nothing when the key has no open touch, so callers may end a touch without checking for
  // it.
  void TouchEnd(const TouchKey& key, TouchPhase phase) {
    if (TouchRecord* r = FindOpen(key)) TouchEnd(*r, phase);
  }

  // --- state changes shared by devices and the script ---------------------------------
  void Key(KeyCode key, bool down) {
    if (key == KeyCode::None || key == KeyCode::Count) return;
    const std::size_t i = Index(key);
    // Flags are raised on real changes only, so a repeated press is no new press. A press and
    // release within one frame raise both flags and leave the key up.
    if (keys_[i] == down) return;
    keys_[i] = down;
    (down ? keysDown_ : keysUp_)[i] = true;
  }

  void MouseMove(Vector2 position) {
    mousePosition_ = position;
    // A mouse touch moves only while the left button is down, like a finger on the glass.
    if (simulateTouch_ && mouseButtons_[0]) TouchMove(MouseTouch(), position);
  }

  void MouseButton(int button, bool down) {
    // The range check also drops -1, which HandleSdl() passes for buttons without a mapping.
    if (button < 0 || button >= kMouseButtons || mouseButtons_[button] == down) return;
    mouseButtons_[button] = down;
    (down ? mouseDown_ : mouseUp_)[button] = true;
    if (button != 0) return;
    if (down && simulateTouch_) {
      // Begins at the stored mouse position, so a caller with a new position must call MouseMove()
      // first.
      TouchBegin(MouseTouch(), mousePosition_, TouchType::Direct);
    } else if (!down) {
      // Ends the touch even if simulation was switched off during the drag, so it cannot stay
      // open.
      TouchEnd(MouseTouch(), TouchPhase::Ended);
    }
  }

  // `held` belongs to one pad, while the press and release flags are shared by them all. The same
  // button on a second pad therefore raises a press of its own.
  void PadButton(std::bitset<kPadButtonCount>& held, GamepadButton button, bool down) {
    const std::size_t i = Index(button);
    if (i >= kPadButtonCount || held[i] == down) return;
    held[i] = down;
    (down ? padDown_ : padUp_)[i] = true;
  }

  // Losing focus loses the key-up and button-up events too; release everything so nothing sticks.
  void Focus(bool focused) {
    if (!focused) {
      for (std::size_t i = 0; i < kKeyCount; ++i) {
        // Goes through Key() so that the release flag is raised as for a real key-up.
        if (keys_[i]) Key(static_cast<KeyCode>(i), false);
      }
      // Before the mouse buttons: their release would end the mouse touch as Ended, but once
      // cancelled here it is closed and that call finds nothing.
      for (auto& r : records_) {
        if (!r.closing) TouchEnd(r, TouchPhase::Canceled);
      }
      for (int b = 0; b < kMouseButtons; ++b) MouseButton(b, false);
      for (std::size_t b = 0; b < kPadButtonCount; ++b) {
        if (scriptPad_.buttons[b]) PadButton(scriptPad_.buttons, static_cast<GamepadButton>(b), false);
        for (auto& [id, pad] : pads_) {
          if (pad.buttons[b]) PadButton(pad.buttons, static_cast<GamepadButton>(b), false);
        }
      }
    }
    // Sent last, so code that reacts to the focus change finds the input already released. An
    // unchanged focus sends nothing.
    if (Application::IsFocused() != focused) Engine::Instance().SendApplicationFocus(focused);
  }

  static TouchKey MouseTouch() { return TouchKey{TouchSource::Mouse, 0, 0}; }
  static TouchKey ScriptTouch(int handle) { return TouchKey{TouchSource::Script, 0, handle}; }

  void ApplyScript() {
    // The events due this frame go through a list kept from frame to frame (taken for the call,
    // in case applying one queues another).
    std::vector<InputEvent> due;
    due.swap(due_);
    // Collects the due events before applying them, since applying one may add to queue_ and upset
    // this loop. Events due in the same frame keep the order they were queued in.
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->framesLeft <= 0) {
        due.push_back(std::move(it->event));
        it = queue_.erase(it);
      } else {
        --it->framesLeft;
        ++it;
      }
    }
    for (const InputEvent& e : due) Apply(e);
    // Emptied but not freed, so the next frame reuses its memory.
    due.clear();
    due_.swap(due);
  }

  void Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
      case K::KeyDown:
        Key(e.key, true);
        break;
      case K::KeyUp:
        Key(e.key, false);
        break;
      case K::MouseMove:
        MouseMove(e.vector);
        break;
      case K::MouseButtonDown:
        MouseButton(e.mouseButton, true);
        break;
      case K::MouseButtonUp:
        MouseButton(e.mouseButton, false);
        break;
      case K::MouseScroll:
        // Adds up, so several scroll events in one frame count together with the wheel's.
        scroll_ += e.vector;
        break;
      case K::TouchBegin:
        TouchBegin(ScriptTouch(e.touch), e.vector, e.touchType);
        break;
      case K::TouchMove:
        TouchMove(ScriptTouch(e.touch), e.vector);
        break;
      case K::TouchEnd:
        TouchEnd(ScriptTouch(e.touch), TouchPhase::Ended);
        break;
      case K::TouchCancel:
        TouchEnd(ScriptTouch(e.touch), TouchPhase::Canceled);
        break;
      case K::GamepadButtonDown:
        PadButton(scriptPad_.buttons, e.button, true);
        break;
      case K::GamepadButtonUp:
        PadButton(scriptPad_.buttons, e.button, false);
        break;
      case K::GamepadStick:
        // Clamped per component, so a diagonal of (1, 1) passes unchanged though its length is
        // about 1.41.
        scriptPad_.leftStick = glm::clamp(e.vector, Vector2(-1.0f), Vector2(1.0f));
        break;
      case K::AxisOverride:
        overrides_[e.axis] = Mathf::Clamp(e.vector.x, -1.0f, 1.0f);
        break;
      case K::AxisRelease:
        overrides_.erase(e.axis);
        break;
      case K::Focus:
        Focus(e.focused);
        break;
    }
  }

  // --- SDL ----------------------------------------------------------------------------
  void OpenDeviceSubsystems() {
    if (subsystemsOpen_) return;
    // Set before the attempts, so a subsystem that fails is not tried again each frame.
    subsystemsOpen_ = true;
    // The controller subsystem announces pads already plugged in as added events.
    if (sdl.Opened().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      // Not fatal: keyboard, mouse and touch work without gamepads.
      Debug::LogWarning(std::string("Input: no gamepad support: ") + sdl.Opened().GetError());
    }
    // Without the haptic subsystem there is nothing to open, so Vibrate() is told not to look.
    if (sdl.Opened().InitSubSystem(SDL_INIT_HAPTIC) != 0) hapticTried_ = true;
  }

  // Handles are closed before their subsystems quit. SDL is called just where something was
  // opened, which lets the constructor and Reset() run in a process without the library.
  void CloseDevices() {
    for (auto& [id, pad] : pads_) sdl.Opened().GameControllerClose(pad.controller);
    pads_.clear();
    if (haptic_ != nullptr) sdl.Opened().HapticClose(haptic_);
    haptic_ = nullptr;
    hapticTried_ = false;
    if (subsystemsOpen_) sdl.Opened().QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
    subsystemsOpen_ = false;
  }

  void HandleSdl(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        Application::Quit();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        Engine::Instance().SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        Engine::Instance().SendApplicationPause(false);
        break;
      case SDL_APP_LOWMEMORY:
        Engine::Instance().SendLowMemory();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focus(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focus(false);
        // After the focus handling, so the sink sees input that is already up to date.
        if (windowSink_) windowSink_(&e);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Drops the system's auto-repeat: a key held down is one press.
        if (e.key.repeat == 0) Key(FromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        // SDL also reports fingers as mouse events under this id. They are skipped here and for
        // buttons and wheel, since the finger events already bring them in.
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          MouseMove(ToScreen(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), false));
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                           : e.button.button == SDL_BUTTON_RIGHT  ? 1
                           : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : -1;
        // The position comes first, because a left press begins its simulated touch where the
        // mouse is.
        MouseMove(ToScreen(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y), false));
        MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
          // With flipped ("natural") scrolling SDL reports the opposite sign; turning it back
          // gives one direction on all systems.
          const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          scroll_ += Vector2(e.wheel.preciseX, e.wheel.preciseY) * flip;
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The reverse case: touches SDL makes from the mouse. MouseButton() already makes its own.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        const TouchKey key{TouchSource::Device, e.tfinger.touchId, e.tfinger.fingerId};
        const Vector2 p = ToScreen(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true);
        if (e.type == SDL_FINGERDOWN) {
          const bool direct = sdl.Opened().GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_DIRECT;
          TouchBegin(key, p, direct ? TouchType::Direct : TouchType::Indirect);
        } else if (e.type == SDL_FINGERMOTION) {
          TouchMove(key, p);
        } else {
          // Takes the lift position before closing the touch, so the last deltaPosition includes
          // it; after TouchEnd() the move would be ignored.
          TouchMove(key, p);
          TouchEnd(key, TouchPhase::Ended);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = sdl.Opened().GameControllerOpen(e.cdevice.which)) {
          // The added event carries a device index, but later events carry the instance id, so the
          // pad is stored under the latter.
          const SDL_JoystickID id = sdl.Opened().JoystickInstanceID(sdl.Opened().GameControllerGetJoystick(c));
          if (pads_.count(id) != 0) {
            // The pad was already open; closing gives back the extra reference this open took.
            sdl.Opened().GameControllerClose(c);
          } else {
            pads_[id].controller = c;
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
          // Buttons still held are released first, so that the game sees the release of a pad
          // pulled out mid-press.
          for (std::size_t b = 0; b < kPadButtonCount; ++b) {
            if (it->second.buttons[b]) PadButton(it->second.buttons, static_cast<GamepadButton>(b), false);
          }
          sdl.Opened().GameControllerClose(it->second.controller);
          pads_.erase(it);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        GamepadButton button;
        auto it = pads_.find(e.cbutton.which);
        if (it != pads_.end() && FromControllerButton(e.cbutton.button, button)) {
          PadButton(it->second.buttons, button, e.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        auto it = pads_.find(e.caxis.which);
        if (it == pads_.end()) break;
        // SDL's range is -32768..32767, so full left would come out slightly below -1; it is
        // capped there.
        const float v = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            it->second.leftStick.x = v;
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:
            it->second.leftStick.y = -v;
            break;  // y up
          case SDL_CONTROLLER_AXIS_RIGHTX:
            it->second.rightStick.x = v;
            break;
          case SDL_CONTROLLER_AXIS_RIGHTY:
            it->second.rightStick.y = -v;
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }

  std::vector<TouchRecord> records_;
  // Rebuilt by EndFrame(). References handed out by Input::GetTouch() and Input::touches() show
  // new contents or go stale with the next frame, so copy a Touch to keep it.
  std::vector<Touch> visible_;
  Pad scriptPad_;
  SDL_Haptic* haptic_ = nullptr;
  bool hapticTried_ = false;
  bool subsystemsOpen_ = false;
};

namespace {
// Built on first use, so it does not depend on the order in which static objects are set up.
InputState& State() {
  static InputState state;
  return state;
}
}  // namespace

std::vector<AxisSettings> DefaultAxes() {
  using K = KeyCode;
  using B = GamepadButton;
  AxisSettings horizontal;
  horizontal.name = "Horizontal";
  horizontal.negativeKeys = {K::LeftArrow, K::A};
  horizontal.positiveKeys = {K::RightArrow, K::D};
  // The D-pad counts as buttons and so ramps like the keys, while the stick gives its value
  // directly.
  horizontal.negativeButtons = {B::DPadLeft};
  horizontal.positiveButtons = {B::DPadRight};
  horizontal.gamepadAxis = GamepadAxis::LeftX;

  AxisSettings vertical;
  vertical.name = "Vertical";
  vertical.negativeKeys = {K::DownArrow, K::S};
  vertical.positiveKeys = {K::UpArrow, K::W};
  vertical.negativeButtons = {B::DPadDown};
  vertical.positiveButtons = {B::DPadUp};
  vertical.gamepadAxis = GamepadAxis::LeftY;

  AxisSettings submit;
  submit.name = "Submit";
  submit.positiveKeys = {K::Return, K::KeypadEnter};
  submit.positiveButtons = {B::A};
  // So steep that the ramp is over in one frame: at 0.016 s the step is 16, far beyond the full
  // travel of 1.
  submit.gravity = 1000.0f;
  submit.sensitivity = 1000.0f;

  AxisSettings cancel;
  cancel.name = "Cancel";
  cancel.positiveKeys = {K::Escape};
  cancel.positiveButtons = {B::B};
  cancel.gravity = 1000.0f;
  cancel.sensitivity = 1000.0f;
  return {horizontal, vertical, submit, cancel};
}

OperatingSystemFamily SystemInfo::operatingSystemFamily() {
  switch (Application::Platform()) {
    case RuntimePlatform::LinuxPlayer:
      return OperatingSystemFamily::Linux;
    case RuntimePlatform::WindowsPlayer:
      return OperatingSystemFamily::Windows;
    case RuntimePlatform::OSXPlayer:
      return OperatingSystemFamily::MacOSX;
    // Platforms other than the three desktop ones land here; IsDesktop() relies on that.
    default:
      return OperatingSystemFamily::Other;
  }
}

bool SystemInfo::IsDesktop() { return operatingSystemFamily() != OperatingSystemFamily::Other; }

// --- ScriptedInput ----------------------------------------------------------------------

void ScriptedInput::Queue(InputEvent event, int afterFrames) {
  // A negative delay counts as 0, due the next time the script runs.
  State().queue_.push_back(PendingEvent{std::max(0, afterFrames), std::move(event)});
}

std::size_t ScriptedInput::PendingCount() const { return State().queue_.size(); }

// Each setter is one scripted event: its kind and the one field it carries.
using Kind = InputEvent::Kind;
// The named fields in these calls must follow the order in which InputEvent declares them, or the
// code does not compile.
void ScriptedInput::PressKey(KeyCode key, int after) { Queue({.kind = Kind::KeyDown, .key = key}, after); }
void ScriptedInput::ReleaseKey(KeyCode key, int after) { Queue({.kind = Kind::KeyUp, .key = key}, after); }
void ScriptedInput::MoveMouse(Vector2 at, int after) { Queue({.kind = Kind::MouseMove, .vector = at}, after); }
void ScriptedInput::PressMouseButton(int b, int after) {
  Queue({.kind = Kind::MouseButtonDown, .mouseButton = b}, after);
}
void ScriptedInput::ReleaseMouseButton(int b, int after) {
  Queue({.kind = Kind::MouseButtonUp, .mouseButton = b}, after);
}
void ScriptedInput::Scroll(Vector2 delta, int after) { Queue({.kind = Kind::MouseScroll, .vector = delta}, after); }
void ScriptedInput::MoveTouch(int t, Vector2 at, int after) {
  Queue({.kind = Kind::TouchMove, .touch = t, .vector = at}, after);
}
void ScriptedInput::EndTouch(int t, int after) { Queue({.kind = Kind::TouchEnd, .touch = t}, after); }
void ScriptedInput::CancelTouch(int t, int after) { Queue({.kind = Kind::TouchCancel, .touch = t}, after); }
void ScriptedInput::PressGamepadButton(GamepadButton b, int after) {
  Queue({.kind = Kind::GamepadButtonDown, .button = b}, after);
}
void ScriptedInput::ReleaseGamepadButton(GamepadButton b, int after) {
  Queue({.kind = Kind::GamepadButtonUp, .button = b}, after);
}
void ScriptedInput::SetGamepadStick(Vector2 stick, int after) {
  Queue({.kind = Kind::GamepadStick, .vector = stick}, after);
}
void ScriptedInput::SetAxis(const std::string& name, float value, int after) {
  // The value travels in vector.x and is limited to -1..1 when the event is applied.
  Queue({.kind = Kind::AxisOverride, .vector = Vector2(value, 0.0f), .axis = name}, after);
}
void ScriptedInput::ReleaseAxis(const std::string& name, int after) {
  Queue({.kind = Kind::AxisRelease, .axis = name}, after);
}
void ScriptedInput::SetFocus(bool focused, int after) { Queue({.kind = Kind::Focus, .focused = focused}, after); }

int ScriptedInput::BeginTouch(Vector2 position, TouchType type, int after) {
  // The handle exists at once, before the touch does, so its moves and its end can be queued
  // straight away. Delays count from the call, not from the begin: begin after 1 and end after 5
  // leaves four frames between them.
  const int handle = nextTouch_++;
  Queue({.kind = Kind::TouchBegin, .touch = handle, .touchType = type, .vector = position}, after);
  return handle;
}

// --- Input ------------------------------------------------------------------------------

void Input::Install() { Engine::Instance().AddSystem(State()); }
void Input::Uninstall() { Engine::Instance().RemoveSystem(State()); }
// Also drops queued script events, added axes and open devices; if the system is still installed,
// the next live frame opens the devices again.
void Input::Reset() { State().ResetAll(); }
ScriptedInput& Input::Script() { return State().script_; }

int Input::touchCount() { return static_cast<int>(State().touches().size()); }
// `index` is a place in this frame's list, not a fingerId, and may mean another finger next frame.
// An index outside the list throws.
const Touch& Input::GetTouch(int index) {
  const auto& list = State().touches();
  if (index < 0 || index >= static_cast<int>(list.size())) {
    throw std::out_of_range("Input::GetTouch: index " + std::to_string(index) + " with " + std::to_string(list.size()) +
                            " touches");
  }
  return list[static_cast<std::size_t>(index)];
}
const std::vector<Touch>& Input::touches() { return State().touches(); }
bool Input::touchSupported() {
  InputState& s = State();
  // With simulation on, or without a live window, touches can still come from the mouse or the
  // script, so the answer is yes.
  if (s.simulateTouch_ || !s.DeviceLive()) return true;
  return sdl.Opened().GetNumTouchDevices() > 0;
}
bool Input::multiTouchEnabled() { return State().multiTouch_; }
// Takes effect when the visible list is next rebuilt.
void Input::SetMultiTouchEnabled(bool enabled) { State().multiTouch_ = enabled; }
bool Input::simulateTouchWithMouse() { return State().simulateTouch_; }
void Input::SetSimulateTouchWithMouse(bool enabled) { State().simulateTouch_ = enabled; }

bool Input::mousePresent() { return !Application::IsMobilePlatform(); }
Vector2 Input::mousePosition() { return State().mousePosition_; }
Vector2 Input::mouseScrollDelta() { return State().scroll_; }
// A button number out of range reads as not pressed and does not throw, unlike GetTouch().
bool Input::GetMouseButton(int button) {
  return button >= 0 && button < kMouseButtons && State().mouseButtons_[button];
}
bool Input::GetMouseButtonDown(int button) {
  return button >= 0 && button < kMouseButtons && State().mouseDown_[button];
}
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < kMouseButtons && State().mouseUp_[button]; }

bool Input::GetKey(KeyCode key) { return key < KeyCode::Count && State().keys_[Index(key)]; }
bool Input::GetKeyDown(KeyCode key) { return key < KeyCode::Count && State().keysDown_[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return key < KeyCode::Count && State().keysUp_[Index(key)]; }
// Covers mouse and gamepad buttons as well as keys, but not sticks or touches.
bool Input::anyKey() {
  const InputState& s = State();
  return s.keys_.any() || s.padButtons_.any() ||
         std::any_of(s.mouseButtons_.begin(), s.mouseButtons_.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const InputState& s = State();
  return s.keysDown_.any() || s.padDown_.any() ||
         std::any_of(s.mouseDown_.begin(), s.mouseDown_.end(), [](bool b) { return b; });
}

// Counts connected devices; the scripted pad is not among them, though its buttons do reach
// GetGamepadButton().
int Input::gamepadCount() { return static_cast<int>(State().pads_.size()); }
bool Input::GetGamepadButton(GamepadButton button) {
  return button < GamepadButton::Count && State().padButtons_[Index(button)];
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
  return button < GamepadButton::Count && State().padDown_[Index(button)];
}
Vector2 Input::gamepadLeftStick() { return State().leftStick_; }

// These five throw std::invalid_argument when no axis has that name.
float Input::GetAxis(std::string_view name) { return State().AxisFor(name).value; }
// Skips the key ramp, but a stick still gives values between -1 and 1 after its dead zone.
float Input::GetAxisRaw(std::string_view name) { return State().AxisFor(name).rawValue; }
bool Input::GetButton(std::string_view name) { return State().AxisFor(name).held; }
bool Input::GetButtonDown(std::string_view name) { return State().AxisFor(name).down; }
bool Input::GetButtonUp(std::string_view name) { return State().AxisFor(name).up; }
void Input::SetAxis(AxisSettings settings) {
  // The name is what SetAxis() and the queries find an axis by.
  if (settings.name.empty()) throw std::invalid_argument("Input::SetAxis: an axis needs a name");
  State().SetAxis(std::move(settings));
}
const AxisSettings* Input::FindAxis(std::string_view name) { return State().FindAxis(name); }

void Input::Vibrate(float lowFrequency, float highFrequency, float seconds) {
  State().Vibrate(lowFrequency, highFrequency, seconds);
}
const Vibration& Input::lastVibration() { return State().lastVibration_; }

// There is room for one sink: a new one replaces the last, and an empty function turns it off.
void Input::SetWindowEventSink(std::function<void(const void*)> sink) { State().windowSink_ = std::move(sink); }

}  // namespace platform
