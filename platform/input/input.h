// Device input: touches, the mouse, the keyboard, gamepads, the named axes and buttons built
// on them, application focus and the operating-system family. A scripted source feeds the
// same state in headless runs and tests. The state changes only at the start of a frame, so
// every reader in one frame sees the same touches, keys and axes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
// Indirect touches come from devices that do not map to the screen (trackpads); the interface
// module skips them.
enum class TouchType { Direct, Indirect };

struct Touch {
  int fingerId = 0;  // the lowest id free when the finger went down; stable until it lifts
  TouchPhase phase = TouchPhase::Began;
  TouchType type = TouchType::Direct;
  Vector2 position{0.0f};       // pixels, origin bottom-left, y up
  Vector2 deltaPosition{0.0f};  // position change since last frame (0 in the Began frame)
  float deltaTime = 0.0f;       // unscaled seconds since the touch last changed
};

// Keys are physical positions named after the US layout, so WASD steering stays under the same
// fingers on every keyboard layout.
enum class KeyCode : std::uint16_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Return,
  KeypadEnter,
  Escape,
  Space,
  Tab,
  Backspace,
  Delete,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

enum class GamepadButton : std::uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count
};

enum class GamepadAxis : std::uint8_t { None, LeftX, LeftY, RightX, RightY };

// One named axis or button. Digital sources (keys, gamepad buttons) give -1, 0 or +1; the
// smoothed value (GetAxis) moves towards that at `sensitivity` units per second and falls back
// to 0 at `gravity` units per second, in unscaled time so menus still respond while the game is
// paused. The gamepad stick is analogue and bypasses the smoothing; where several sources are
// active the one of largest magnitude wins.
struct AxisSettings {
  std::string name;
  std::vector<KeyCode> negativeKeys;
  std::vector<KeyCode> positiveKeys;  // for a button: the keys that press it
  std::vector<GamepadButton> negativeButtons;
  std::vector<GamepadButton> positiveButtons;
  GamepadAxis gamepadAxis = GamepadAxis::None;
  bool invertGamepadAxis = false;  // sticks report down as positive; "Vertical" wants up
  float gravity = 3.0f;            // [units/s, >= 0] return speed to 0; 0 snaps at once
  float sensitivity = 3.0f;        // [units/s, >= 0] speed towards the pressed direction; 0 snaps
  float deadZone = 0.19f;          // [0..1) stick values below this read 0; the rest is rescaled
  bool snap = true;                // pressing the opposite direction jumps through 0 first
};

// "Horizontal" (A/D, left/right arrows, left stick x, d-pad), "Vertical" (S/W, down/up arrows,
// left stick y, d-pad), "Submit" (Return, keypad Enter, gamepad A), "Cancel" (Escape, gamepad B).
std::vector<AxisSettings> DefaultAxes();

enum class OperatingSystemFamily { Other, MacOSX, Windows, Linux };

struct SystemInfo {
  static OperatingSystemFamily operatingSystemFamily();
  // Windows, macOS or Linux: the families on which input is ignored while unfocused.
  static bool IsDesktop();
};

// A rumble request as the device layer saw it; kept so headless runs can check what played.
struct Vibration {
  float lowFrequency = 0.0f;   // 0..1 strength of the heavy motor
  float highFrequency = 0.0f;  // 0..1 strength of the light motor
  float seconds = 0.0f;
  std::int64_t frame = -1;  // frame it was asked for; -1 when nothing has vibrated yet
};

// One queued input change. The scripted source applies it at the start of the frame it is due.
struct InputEvent {
  enum class Kind {
    KeyDown,
    KeyUp,
    MouseMove,
    MouseButtonDown,
    MouseButtonUp,
    MouseScroll,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    GamepadButtonDown,
    GamepadButtonUp,
    GamepadStick,
    AxisOverride,
    AxisRelease,
    Focus
  };
  Kind kind = Kind::KeyDown;
  KeyCode key = KeyCode::None;
  GamepadButton button = GamepadButton::A;
  int mouseButton = 0;
  int touch = 0;  // script handle of a touch (see ScriptedInput::BeginTouch)
  TouchType touchType = TouchType::Direct;
  Vector2 vector{0.0f};  // position, scroll, stick or axis value in x
  std::string axis;
  bool focused = true;
};

// The scripted input source. Every call queues a change for the start of the next frame, or
// `afterFrames` frames later; several changes due in the same frame apply in call order.
class ScriptedInput {
public:
  void Queue(InputEvent event, int afterFrames = 0);

  void PressKey(KeyCode key, int afterFrames = 0);
  void ReleaseKey(KeyCode key, int afterFrames = 0);
  void MoveMouse(Vector2 position, int afterFrames = 0);
  void PressMouseButton(int button, int afterFrames = 0);
  void ReleaseMouseButton(int button, int afterFrames = 0);
  void Scroll(Vector2 delta, int afterFrames = 0);
  // Returns a handle for MoveTouch/EndTouch (not the finger id, which is chosen when it lands).
  int BeginTouch(Vector2 position, TouchType type = TouchType::Direct, int afterFrames = 0);
  void MoveTouch(int touch, Vector2 position, int afterFrames = 0);
  void EndTouch(int touch, int afterFrames = 0);
  void CancelTouch(int touch, int afterFrames = 0);
  void PressGamepadButton(GamepadButton button, int afterFrames = 0);
  void ReleaseGamepadButton(GamepadButton button, int afterFrames = 0);
  void SetGamepadStick(Vector2 leftStick, int afterFrames = 0);  // y up, each -1..1
  // Holds a named axis at an analogue value (what a bot's virtual stick would give).
  void SetAxis(const std::string& name, float value, int afterFrames = 0);
  void ReleaseAxis(const std::string& name, int afterFrames = 0);
  void SetFocus(bool focused, int afterFrames = 0);

  std::size_t PendingCount() const;

private:
  friend class InputState;
  int nextTouch_ = 1;
};

class Input {
public:
  // Registers the input system with the engine (idempotent). In a window it polls SDL events at
  // every frame start once SDL video is up; headless it reads only the scripted source.
  static void Install();
  static void Uninstall();
  // Forgets every pressed key, touch, queued script event and axis change, and restores the
  // default axes and settings. Tests start from here.
  static void Reset();

  static ScriptedInput& Script();

  // Touches.
  static int touchCount();
  static const Touch& GetTouch(int index);  // throws std::out_of_range
  static const std::vector<Touch>& touches();
  static bool touchSupported();
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);  // off: only the first finger counts
  // The left mouse button acts as one touch (on by default on desktops, off on phones).
  static bool simulateTouchWithMouse();
  static void SetSimulateTouchWithMouse(bool enabled);

  // Mouse: pixels, origin bottom-left. Buttons: 0 left, 1 right, 2 middle.
  static bool mousePresent();
  static Vector2 mousePosition();
  static Vector2 mouseScrollDelta();  // this frame; y > 0 scrolls up
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // Keyboard.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Gamepads (all connected pads act as one).
  static int gamepadCount();
  static bool GetGamepadButton(GamepadButton button);
  static bool GetGamepadButtonDown(GamepadButton button);
  static Vector2 gamepadLeftStick();  // y up, raw (before any axis dead zone)

  // Named axes and buttons. An unknown name throws std::invalid_argument.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static void SetAxis(AxisSettings settings);  // adds or replaces by name
  static const AxisSettings* FindAxis(std::string_view name);

  // Rumble through the gamepads, else the first haptic device; a no-op without either.
  // Strengths are clamped to 0..1; seconds <= 0 stops a running rumble.
  static void Vibrate(float lowFrequency, float highFrequency, float seconds);
  static const Vibration& lastVibration();

  // Window events (resize, close, expose) are handed to this sink, set by the window's owner,
  // with a pointer to the SDL_Event.
  static void SetWindowEventSink(std::function<void(const void* sdlEvent)> sink);
};

}  // namespace platform
