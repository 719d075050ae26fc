/*
 * Checks what the static Input state reports frame by frame when touches, keys, mouse, gamepad and
 * axes are fed from a script instead of real devices. A test queues events on script(), calls
 * Frames(n) to let the engine take them in, then reads Input; nothing queued shows up before a
 * frame has run. Input, focus and the time scale are shared by the whole process, so the fixture
 * sets them before each test and undoes its changes after. The last part checks lazy loading of
 * shared libraries: frames alone must not open SDL, and a function table is filled once or refused
 * as a whole.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <future>
#include <stdexcept>
#include <vector>

#include "platform/core/core.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GamepadButton;
using platform::Input;
using platform::KeyCode;
using platform::TouchPhase;
using platform::Vector2;

class InputTest : public testing_support::EngineTest {
protected:
  // Reset comes before Install so that each test starts from default axes and an empty script.
  // Focus is set by hand because a test that drops it would otherwise leave the flag off for the
  // next one in the same process.
  void SetUp() override {
    EngineTest::SetUp();
    Input::Reset();
    Input::Install();
    platform::Application::SetFocused(true);
  }
  // Input is uninstalled while the engine still exists, so the base TearDown comes last. The time
  // scale goes back to 1 because the pause test leaves it at 0.
  void TearDown() override {
    Input::Uninstall();
    Input::Reset();
    platform::Time::SetTimeScale(1.0f);
    EngineTest::TearDown();
  }
  static platform::ScriptedInput& script() { return Input::Script(); }
};

TEST_F(InputTest, ScriptedTouchGoesBeganMovedStationaryEndedWithDeltas) {
  const int t = script().BeginTouch({100.0f, 200.0f});
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(100.0f, 200.0f));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0.0f));

  script().MoveTouch(t, {130.0f, 190.0f});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The delta is measured from the position of the last frame: 130 - 100 = 30 and 190 - 200 = -10.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30.0f, -10.0f));
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, 0.02f);

  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0.0f));

  // Two moves in one frame add up; lifting in the same frame still reports the motion.
  script().MoveTouch(t, {140.0f, 190.0f});
  // From (130, 190) the two moves add 10 + 10 in x and 0 + 5 in y, which gives the delta (20, 5)
  // below.
  script().MoveTouch(t, {150.0f, 195.0f});
  script().EndTouch(t);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(150.0f, 195.0f));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20.0f, 5.0f));

  // An ended touch stays in the list for the one frame that reports Ended and is gone in the next.
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapInsideOneFrameShowsBeganThenEnded) {
  const int t = script().BeginTouch({10.0f, 10.0f});
  // Began and Ended cannot both be the phase of one frame, so the end is held back a frame. Code
  // that polls once per frame therefore sees even the shortest tap.
  script().EndTouch(t);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, FingersTakeTheLowestFreeIdAndKeepIt) {
  const int a = script().BeginTouch({1.0f, 1.0f});
  const int b = script().BeginTouch({2.0f, 2.0f}, platform::TouchType::Indirect);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).type, platform::TouchType::Indirect);

  script().CancelTouch(a);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  // The cancelled touch has had its one frame of Canceled; this frame drops it and frees id 0 for
  // the next finger.
  Frames(1);
  script().BeginTouch({3.0f, 3.0f});
  Frames(1);
  // The index in the list is not the finger id: the older touch b has moved up to index 0 with id
  // 1, and the newcomer stands at index 1 with id 0.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);  // b keeps its id
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);  // the newcomer reuses a's

  // With multi-touch off only one touch is listed though two fingers are down, and an index past
  // the count throws rather than giving an empty touch.
  Input::SetMultiTouchEnabled(false);
  script().MoveTouch(b, {5.0f, 5.0f});
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
  EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
}

// One key, the axis it must drive and the direction. The sign is also the exact raw value expected
// while the key is held.
struct AxisCase {
  KeyCode key;
  const char* axis;
  float sign;
};

class KeyboardAxisTest : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

// Sensitivity and gravity are 3 units/s: full tilt after 1/3 s, back at rest 1/3 s after release.
TEST_P(KeyboardAxisTest, AxisRisesToFullAndFallsBackToZero) {
  const AxisCase c = GetParam();
  script().PressKey(c.key);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw(c.axis), c.sign);
  // One frame is 0.02 s, so the first step is 3 * 0.02 = 0.06.
  EXPECT_NEAR(Input::GetAxis(c.axis), 0.06f * c.sign, 1e-5f);
  float last = Input::GetAxis(c.axis);
  for (int i = 0; i < 16; ++i) {
    Frames(1);
    // Multiplying both sides by the sign lets one comparison serve both directions: for A the step
    // from -0.06 to -0.12 becomes 0.12 > 0.06. The last round still grows, from 0.96 to the limit
    // of 1.
    EXPECT_GT(Input::GetAxis(c.axis) * c.sign, last * c.sign);
    last = Input::GetAxis(c.axis);
  }
  EXPECT_EQ(Input::GetAxis(c.axis), c.sign);  // 17 frames of 0.02 s > 1/3 s
  Frames(5);
  EXPECT_EQ(Input::GetAxis(c.axis), c.sign);  // clamped

  script().ReleaseKey(c.key);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw(c.axis), 0.0f);
  EXPECT_NEAR(Input::GetAxis(c.axis), 0.94f * c.sign, 1e-5f);
  // With the frame above this makes 17 steps down, 1.02 in all, so the value must stop at 0 and
  // not swing to the other side.
  Frames(16);
  EXPECT_EQ(Input::GetAxis(c.axis), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    ArrowsAndWasd, KeyboardAxisTest,
    ::testing::Values(AxisCase{KeyCode::D, "Horizontal", 1.0f}, AxisCase{KeyCode::A, "Horizontal", -1.0f},
                      AxisCase{KeyCode::RightArrow, "Horizontal", 1.0f},
                      AxisCase{KeyCode::LeftArrow, "Horizontal", -1.0f}, AxisCase{KeyCode::W, "Vertical", 1.0f},
                      AxisCase{KeyCode::S, "Vertical", -1.0f}, AxisCase{KeyCode::UpArrow, "Vertical", 1.0f},
                      AxisCase{KeyCode::DownArrow, "Vertical", -1.0f}));

TEST_F(InputTest, AxesMoveWhileTheGameIsPausedAndSnapThroughZero) {
  // At scale 0 game time stands still, so the axis can only climb if its step uses unscaled time.
  // Twenty frames of 0.06 make 1.2, enough to reach the limit.
  platform::Time::SetTimeScale(0.0f);
  script().PressKey(KeyCode::D);
  Frames(20);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  // Opposite direction: jump to 0, then climb the other way.
  script().PressKey(KeyCode::A);
  script().ReleaseKey(KeyCode::D);
  Frames(1);
  // Without the snap the value would come down gradually from 1 and read 0.94 here.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.06f, 1e-5f);
  // Both held cancel out.
  script().PressKey(KeyCode::LeftArrow);
  // A is still held from above, so two keys pull left and one pulls right. A raw value of 0 shows
  // that a side counts once, however many of its keys are down.
  script().PressKey(KeyCode::RightArrow);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, GamepadStickIsAnalogueWithDeadZoneAndDPadActsLikeKeys) {
  // The dead zone applies to each stick axis on its own: x = 0.1 is cut to 0 although y is well
  // outside. The rest is stretched back to the full range: (0.595 - 0.19) / (1 - 0.19) = 0.405 /
  // 0.81 = 0.5.
  script().SetGamepadStick({0.1f, 0.595f});
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);         // inside the 0.19 dead zone
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.5f, 1e-3f);  // rescaled, no smoothing
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.5f, 1e-3f);

  script().SetGamepadStick({0.0f, 0.0f});
  script().PressGamepadButton(GamepadButton::DPadLeft);
  Frames(1);
  // The stick's value drops to 0 in one frame, without the gradual fall that keys have.
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_TRUE(Input::GetButtonDown("Horizontal"));
  Frames(1);
  EXPECT_FALSE(Input::GetButtonDown("Horizontal"));
  EXPECT_TRUE(Input::GetButton("Horizontal"));

  // The stronger source wins: a full stick beats the d-pad's first smoothed step.
  script().SetGamepadStick({1.0f, 0.0f});
  // The d-pad is still held left and has reached about -0.18 by now. The sources are compared by
  // size and not added, or the result would be 0.82.
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
}

TEST_F(InputTest, SubmitAndCancelPressOnceAndReleaseOnce) {
  // A keyboard key and a gamepad button that feed the same named button.
  struct Case {
    const char* button;
    KeyCode key;
    GamepadButton pad;
  };
  for (const Case& c :
       {Case{"Submit", KeyCode::Return, GamepadButton::A}, Case{"Cancel", KeyCode::Escape, GamepadButton::B}}) {
    SCOPED_TRACE(c.button);
    script().PressKey(c.key);
    Frames(1);
    EXPECT_TRUE(Input::GetButtonDown(c.button));
    EXPECT_TRUE(Input::GetKeyDown(c.key));
    // Another source of the same button while it is held is not a second press.
    script().PressGamepadButton(c.pad);
    Frames(1);
    EXPECT_FALSE(Input::GetButtonDown(c.button));
    EXPECT_TRUE(Input::GetButton(c.button));
    // Both sources are let go in the same frame, since the button counts as held while either one
    // is down.
    script().ReleaseKey(c.key);
    script().ReleaseGamepadButton(c.pad);
    Frames(1);
    EXPECT_TRUE(Input::GetButtonUp(c.button));
    EXPECT_TRUE(Input::GetKeyUp(c.key));
    EXPECT_FALSE(Input::GetButton(c.button));
    // A press and release inside one frame still gives the press, then the release.
    script().PressGamepadButton(c.pad);
    script().ReleaseGamepadButton(c.pad);
    Frames(1);
    // Unlike a touch phase, down and up are separate flags, so both can be true in the same frame.
    EXPECT_TRUE(Input::GetButtonDown(c.button));
    EXPECT_TRUE(Input::GetButtonUp(c.button));
    Frames(1);
    EXPECT_FALSE(Input::GetButtonDown(c.button));
  }
}

TEST_F(InputTest, UnknownAxisNamesThrow) {
  EXPECT_THROW(Input::GetAxis("Fire1"), std::invalid_argument);
  // Names are matched with their case, so "submit" does not find "Submit".
  EXPECT_THROW(Input::GetButtonDown("submit"), std::invalid_argument);
  platform::AxisSettings fire;
  fire.name = "Fire1";
  fire.positiveKeys = {KeyCode::Space};
  Input::SetAxis(fire);
  script().PressKey(KeyCode::Space);
  Frames(1);
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  // Reset restores the default axis table, which drops the axis added above.
  Input::Reset();
  EXPECT_THROW(Input::GetAxis("Fire1"), std::invalid_argument);
}

TEST_F(InputTest, LeftMouseButtonStandsInForOneTouch) {
  ASSERT_TRUE(Input::simulateTouchWithMouse());  // desktop default
  script().MoveMouse({50.0f, 60.0f});
  script().PressMouseButton(0);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(50.0f, 60.0f));

  script().MoveMouse({70.0f, 60.0f});
  // Scroll is a per-frame amount: it reads 2 in this frame and is back to 0 in the next one
  // without any further event.
  script().Scroll({0.0f, 2.0f});
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0.0f, 2.0f));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20.0f, 0.0f));

  script().ReleaseMouseButton(0);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0.0f));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

  // Off: the mouse is only the mouse, and other buttons never make touches.
  Input::SetSimulateTouchWithMouse(false);
  script().PressMouseButton(0);
  script().PressMouseButton(1);
  Frames(2);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetMouseButton(1));
}

TEST_F(InputTest, LosingFocusReleasesEverythingHeldAndReportsIt) {
  // Starts as true so that false can only have come from the focus callback.
  bool reported = true;
  engine().onApplicationFocus().Add([&](bool f) { reported = f; });
  script().PressKey(KeyCode::W);
  script().PressMouseButton(0);
  // Ten frames bring the axis to about 0.6 and turn the mouse press into a live touch, so that
  // there is something to release.
  Frames(10);
  script().SetFocus(false);
  Frames(1);
  EXPECT_FALSE(reported);
  EXPECT_FALSE(platform::Application::IsFocused());
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  // Losing focus cancels the touch instead of ending it, so it is not taken for a finished tap,
  // while the key and the mouse button report an ordinary release.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  // The axis still falls at its normal rate; 0.6 needs 10 frames, and 20 leave room.
  Frames(20);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  script().SetFocus(true);
  Frames(1);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(platform::Application::IsFocused());
}

TEST_F(InputTest, ScriptedEventsWaitForTheirFrame) {
  // The second argument is the number of frames to let pass first: with 2 the key is still pending
  // after two frames and arrives in the third.
  script().PressKey(KeyCode::Space, 2);
  Frames(2);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(script().PendingCount(), 1u);
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::anyKeyDown());
  EXPECT_EQ(script().PendingCount(), 0u);
}

TEST_F(InputTest, ScriptedAxisHoldsAnAnalogueValue) {
  script().SetAxis("Horizontal", 0.4f);
  script().SetAxis("Vertical", -3.0f);
  Frames(1);
  // A scripted axis is not smoothed: it reads 0.4 after one frame, where a key would give 0.06.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.4f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);  // clamped
  script().ReleaseAxis("Horizontal");
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, VibrationIsClampedAndRecorded) {
  Frames(3);
  Input::Vibrate(2.0f, -1.0f, 0.25f);
  const platform::Vibration& v = Input::lastVibration();
  EXPECT_EQ(v.lowFrequency, 1.0f);
  EXPECT_EQ(v.highFrequency, 0.0f);
  EXPECT_EQ(v.seconds, 0.25f);
  EXPECT_EQ(v.frame, platform::Time::FrameCount());
  // A duration of 0 is recorded with zero strength, whatever strengths were asked for.
  Input::Vibrate(0.5f, 0.5f, 0.0f);  // a stop
  EXPECT_EQ(Input::lastVibration().lowFrequency, 0.0f);
}

// Walks the shared objects mapped into the process. dl_iterate_phdr stops at the first callback
// that returns non-zero and hands that value back, so the result is 1 once a name matches and 0 if
// none does. The substring match accepts a directory in front and a version suffix behind.
bool SdlMapped() {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void*) {
               return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libSDL2-2.0") != nullptr ? 1 : 0;
             },
             nullptr) != 0;
}

// Each test runs in its own process, so nothing before this one opened the library.
TEST_F(InputTest, FramesWithoutAWindowNeverOpenSdlAndOpeningItFindsEveryFunctionOnce) {
  script().BeginTouch({10.0f, 10.0f});
  Frames(3);
  Input::Vibrate(0.5f, 0.5f, 0.1f);
  EXPECT_TRUE(Input::touchSupported());
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FALSE(SdlMapped());
  // IfOpen only looks up a library that was opened earlier; it never opens one itself.
  EXPECT_EQ(platform::RuntimeLibrary::IfOpen(CHOMPTON_SDL2_SONAME), nullptr);
  // Opened (by the window, say) but with no video started: still no devices, and the frames go on
  // from the script alone.
  std::string why;
  ASSERT_NE(platform::RuntimeLibrary::Open(CHOMPTON_SDL2_SONAME, &why), nullptr) << why;
  EXPECT_TRUE(SdlMapped());
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::touchSupported());
}

// A table of one library's functions, filled once from any thread; a library without one of them
// gives no table and says which one, and is not tried again.
struct MathCalls {
  double (*cos)(double) = nullptr;
  double (*sqrt)(double) = nullptr;
  template <class F>
  void ForEach(F&& f) {
    // Each pointer is passed by reference together with its symbol name, so the visitor can write
    // the address it finds straight into the table.
    f(cos, "cos");
    f(sqrt, "sqrt");
  }
};
// The first function exists in the library and the second does not, so filling succeeds halfway
// and the table must still be refused.
struct BrokenCalls {
  double (*cos)(double) = nullptr;
  int (*nothing)() = nullptr;
  template <class F>
  void ForEach(F&& f) {
    f(cos, "cos");
    f(nothing, "chompton_no_such_function");
  }
};

TEST(RuntimeLibraryTest, TablesFillOnceFromOpenedLibrariesAndNameWhatIsMissing) {
  // Being static, the table can be used in the lambdas below without a capture.
  static platform::RuntimeFunctions<MathCalls> math("libm.so.6");
  EXPECT_EQ(math.IfOpen(), nullptr);  // libm is mapped, but was never opened through here
  EXPECT_THROW(math.Opened(), std::logic_error);
  std::vector<std::future<const MathCalls*>> openers;
  // launch::async forces real threads, so with the call below up to five loads race. The equal
  // pointers show that they share one table.
  for (int i = 0; i < 4; ++i) openers.push_back(std::async(std::launch::async, [] { return math.Load(); }));
  const MathCalls* calls = math.Load();
  ASSERT_NE(calls, nullptr);
  for (auto& opener : openers) EXPECT_EQ(opener.get(), calls);
  EXPECT_EQ(math.IfOpen(), calls);
  EXPECT_EQ(&math.Opened(), calls);
  // cos(6.25) is close to 1, so 2.5 also proves that each address landed in the right member.
  EXPECT_DOUBLE_EQ(calls->sqrt(6.25), 2.5);

  static platform::RuntimeFunctions<BrokenCalls> broken("libm.so.6");
  EXPECT_EQ(broken.IfOpen(), nullptr);
  std::string why;
  EXPECT_EQ(broken.Load(&why), nullptr);
  EXPECT_NE(why.find("chompton_no_such_function"), std::string::npos) << why;
  std::string again;
  EXPECT_EQ(broken.Load(&again), nullptr);
  // The failure is remembered with its message, so a later caller learns the same reason.
  EXPECT_EQ(again, why);

  static platform::RuntimeFunctions<MathCalls> absent("libchompton-not-installed.so.0");
  EXPECT_EQ(absent.Load(&why), nullptr);
  EXPECT_NE(why.find("libchompton-not-installed"), std::string::npos) << why;
}

TEST(SystemInfoTest, LinuxIsADesktopFamily) {
  EXPECT_EQ(platform::SystemInfo::operatingSystemFamily(), platform::OperatingSystemFamily::Linux);
  EXPECT_TRUE(platform::SystemInfo::IsDesktop());
}

}  // namespace
