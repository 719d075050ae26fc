/*
 * Drives the input module with scripted touches and mouse events and checks which UI events reach
 * the widgets under the pointer. A test puts widgets on the fixture's screen, queues input on the
 * shared input object, and calls Step to let the module turn it into events, so changes to input
 * or to the block flag show only after the next Step. The scripted module replaces the two
 * questions the real one asks of the game, whether interaction is blocked and whether focus
 * matters. Most of the cases turn on when a block begins and ends between a press and its release.
 */
#include "game/input/tarput_module.h"

#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;

// The module with the blocker and the focus rule read from the test.
class ScriptedTarput : public TarputModule {
public:
  // Read by the module through IsInteractionBlocked, so a test can raise or drop a block between
  // two steps.
  bool blocked = false;
  bool desktop = true;

protected:
  bool IsInteractionBlocked() const override { return blocked; }
  bool IsDesktop() const override { return desktop; }
};

class TarputTest : public UiTest {
protected:
  // The module reads the same input object the tests write to. The component belongs to the event
  // system's object, and the test keeps only a plain pointer to it.
  void InstallModule(GameObject& es) override {
    module = &es.AddComponent<ScriptedTarput>();
    module->SetInput(input);
  }
  // Focus is set through a static call and outlives the test, so it is put back here. Otherwise a
  // test that took it away would leave the following ones unfocused.
  void TearDown() override {
    Application::SetFocused(true);
    UiTest::TearDown();
  }
  // The press and the release get a step each, so the module sees the finger go down before it
  // sees it lifted.
  void Tap(Vector2 p, int finger = 1) {
    input->Touch(finger, p, UiTouch::Phase::Began);
    Step();
    input->Touch(finger, p, UiTouch::Phase::Ended);
    Step();
  }
  ScriptedTarput* module = nullptr;
};

// The box is centred on the screen, at (500, 1000). At 504 the finger has moved 4 px and no drag
// begins; at 520 it has moved 20 px and one does. The release is still over the pressed object, so
// it counts as a click even after the drag.
TEST_F(TarputTest, PressDragReleaseAndClickFlowThroughTheEventSystem) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  EXPECT_EQ(r.down, 1);
  input->Touch(1, {504, 1000}, UiTouch::Phase::Moved);
  Step();
  EXPECT_EQ(r.beginDrag, 0) << "4 px is inside the drag threshold";
  input->Touch(1, {520, 1000}, UiTouch::Phase::Moved);
  Step();
  EXPECT_EQ(r.beginDrag, 1);
  input->Touch(1, {520, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.endDrag, 1);
  EXPECT_EQ(r.clicks, 1);
}

TEST_F(TarputTest, TwoClicksWithinThreeTenthsOfASecondCountTwo) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  // Clearing the touches and switching touch off leaves the mouse as the only source of clicks.
  input->touches.clear();
  input->hasTouch = false;
  auto click = [&] {
    input->MouseDown(0, {500, 1000});
    Step();
    input->MouseUp(0, {500, 1000});
    Step();
  };
  click();
  // A step is 0.02 s. The second press comes 7 steps after the first (press, release, five idle
  // frames), which is 0.14 s and within the 0.3 s limit.
  Frames(5);
  click();
  EXPECT_EQ(r.lastClickCount, 2);
  Frames(15);  // 0.34 s after the last press
  click();
  EXPECT_EQ(r.lastClickCount, 1);
}

TEST_F(TarputTest, ATouchThatBeginsWhileBlockedNeverPressesNorClicks) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  module->blocked = true;
  Tap({500, 1000});
  EXPECT_EQ(r.down, 0);
  EXPECT_EQ(r.clicks, 0);
  module->blocked = false;
  // Another finger id gives this tap pointer data of its own, separate from that of the blocked
  // touch.
  Tap({500, 1000}, 2);
  EXPECT_EQ(r.down, 1);
  EXPECT_EQ(r.clicks, 1);
}

TEST_F(TarputTest, APressHeldAcrossABlockIsReleasedOnlyAfterIt) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  module->blocked = true;
  // The finger stays down through the block, so no release is lost. The Ended phase arrives after
  // the block and gives a normal release with its click, unlike a release that falls inside the
  // block.
  input->Touch(1, {500, 1000}, UiTouch::Phase::Stationary);
  Step();
  EXPECT_EQ(r.up, 0);
  module->blocked = false;
  input->Touch(1, {500, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.clicks, 1);
}

TEST_F(TarputTest, MouseButtonsAreHeldStillWhileBlockedButHoverGoesOn) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  input->hasTouch = false;
  module->blocked = true;
  // Hover is worked out even while blocked, so the object is entered and becomes the focused one;
  // only the button events below are held back.
  input->MouseMove({500, 1000});
  Step();
  EXPECT_EQ(r.enter, 1);
  EXPECT_EQ(module->GetCurrentFocusedObject(), &r.gameObject());
  input->MouseDown(0, {500, 1000});
  Step();
  input->MouseUp(0, {500, 1000});
  Step();
  EXPECT_EQ(r.down, 0);
  EXPECT_EQ(r.clicks, 0);
}

TEST_F(TarputTest, AMouseButtonLetGoDuringABlockIsReleasedWhenTheBlockEnds) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  input->hasTouch = false;
  input->MouseDown(0, {500, 1000});
  Step();
  ASSERT_EQ(r.down, 1);
  module->blocked = true;
  input->MouseUp(0, {500, 1000});
  // The first step sees the button go up and holds the release back. The second has no button
  // change at all, so the module has to remember that it still owes a release.
  Step();
  Step();
  EXPECT_EQ(r.up, 0);
  module->blocked = false;
  Step();
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.clicks, 0) << "a release that fell in the block clicks nothing";
  Step();
  EXPECT_EQ(r.up, 1) << "released once";
}

TEST_F(TarputTest, WithoutFocusOnADesktopADragEndsAndNothingIsSent) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  input->Touch(1, {540, 1000}, UiTouch::Phase::Moved);
  Step();
  input->Touch(1, {580, 1000}, UiTouch::Phase::Moved);
  Step();
  ASSERT_EQ(r.beginDrag, 1);
  // The loss of focus must end the running drag by itself, since the release that follows is not
  // delivered to the widget.
  Application::SetFocused(false);
  input->Touch(1, {600, 1000}, UiTouch::Phase::Moved);
  Step();
  EXPECT_EQ(r.endDrag, 1);
  // Taken after the step that ended the drag, so the comparison below covers only what comes
  // later.
  const int drags = r.drags;
  input->Touch(1, {650, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(r.drags, drags);
  EXPECT_EQ(r.up, 0);
  EXPECT_EQ(r.clicks, 0);

  // Phones keep their input whatever the focus says.
  module->desktop = false;
  Tap({500, 1000}, 2);
  EXPECT_EQ(r.clicks, 1);
}

// Counts moves sent to the selected object.
struct MoveCounter : public Image, public IMoveHandler, public ISubmitHandler, public ISelectHandler {
  // The time of each move: the size gives the count and the differences give the repeat intervals.
  std::vector<float> moves;
  int submits = 0;
  void OnMove(AxisEventData&) override { moves.push_back(Time::UnscaledTime()); }
  void OnSubmit(BaseEventData&) override { ++submits; }
  void OnSelect(BaseEventData&) override {}
};

TEST_F(TarputTest, HeldNavigationRepeatsAfterTheDelayThenAtTheActionRate) {
  MoveCounter& m = Box("menu", {0, 0}, {100, 100}).AddComponent<MoveCounter>();
  Step();
  eventSystem->SetSelectedGameObject(&m.gameObject());
  input->axes["Horizontal"] = 1.0f;
  input->buttonsPressedThisFrame["Horizontal"] = true;
  Step();
  ASSERT_EQ(m.moves.size(), 1u);
  // 40 steps of 0.02 s make 0.8 s. With the first move at 0, the repeats fall near 0.52, 0.64 and
  // 0.76 s, just enough for the four moves needed below.
  for (int i = 0; i < 40; ++i) {
    input->axes["Horizontal"] = 1.0f;
    Step();
  }
  ASSERT_GE(m.moves.size(), 4u);
  EXPECT_NEAR(m.moves[1] - m.moves[0], 0.52f, 0.021f);  // the first frame after 0.5 s
  EXPECT_NEAR(m.moves[2] - m.moves[1], 0.12f, 0.021f);
  EXPECT_NEAR(m.moves[3] - m.moves[2], 0.12f, 0.021f);
  input->axes["Horizontal"] = 0.0f;
  Step();
  // Letting the axis return to zero ends the series, so the next push starts again with the long
  // delay.
  EXPECT_EQ(module->consecutiveMoveCount(), 0);
  input->buttonsPressedThisFrame["Submit"] = true;
  Step();
  EXPECT_EQ(m.submits, 1);
}

TEST_F(TarputTest, JoystickGetsItsTouchesThroughTheModule) {
  GameObject& area = Box("area", {0, 0}, {1000, 2000});
  area.GetComponent<RectTransform>()->Stretch();
  // A fully transparent image is still hit by the pointer, which lets the whole area take touches
  // without being seen.
  area.AddComponent<Image>().SetColor(Colors::Clear);
  FloatingJoystick& stick = area.AddComponent<FloatingJoystick>();
  GameObject& ring = Box("ring", {0, 0}, {200, 200}, &area.transform());
  // The ring is 200 px wide, so its radius of 100 px is a full tilt: 60 px up from the press point
  // gives 0.6.
  stick.background = *ring.GetComponent<RectTransform>();
  input->Touch(1, {500, 500}, UiTouch::Phase::Began);
  Step();
  input->Touch(1, {500, 560}, UiTouch::Phase::Moved);
  Step();
  EXPECT_NEAR(stick.Direction().y, 0.6f, 1e-3f);
  module->blocked = true;  // a block does not stop the steering, only presses and releases
  input->Touch(1, {440, 500}, UiTouch::Phase::Moved);
  Step();
  EXPECT_NEAR(stick.Direction().x, -0.6f, 1e-3f);
}

// A finger lifted during a block is gone when the block ends; the module must still let go of
// it then, or the stick keeps steering (and a button stays pressed) until the next touch.
TEST_F(TarputTest, AFingerLiftedDuringABlockIsLetGoWhenTheBlockEnds) {
  GameObject& area = Box("area", {0, 0}, {1000, 2000});
  area.GetComponent<RectTransform>()->Stretch();
  area.AddComponent<Image>().SetColor(Colors::Clear);
  FloatingJoystick& stick = area.AddComponent<FloatingJoystick>();
  GameObject& ring = Box("ring", {0, 0}, {200, 200}, &area.transform());
  stick.background = *ring.GetComponent<RectTransform>();
  // Made after the full-screen area and lying over it, so finger 2 reaches the button and not the
  // joystick.
  Recorder& button = Box("button", {0, 600}, {200, 200}).AddComponent<Recorder>();  // at (500, 1600)

  input->Touch(1, {500, 500}, UiTouch::Phase::Began);
  input->Touch(2, {500, 1600}, UiTouch::Phase::Began);
  Step();
  input->Touch(1, {500, 560}, UiTouch::Phase::Moved);
  Step();
  ASSERT_NEAR(stick.Direction().y, 0.6f, 1e-3f);
  ASSERT_EQ(button.down, 1);

  module->blocked = true;
  input->Touch(1, {500, 560}, UiTouch::Phase::Ended);
  input->Touch(2, {500, 1600}, UiTouch::Phase::Ended);
  Step();  // suppressed: both are still held as far as the widgets know
  EXPECT_NEAR(stick.Direction().y, 0.6f, 1e-3f);
  EXPECT_EQ(button.up, 0);
  Step();  // the fingers are no longer reported at all

  module->blocked = false;
  // No touch is reported in this step, so the module must notice by itself that both pointers are
  // gone and release them.
  Step();
  EXPECT_EQ(stick.Direction(), Vector2(0.0f));
  EXPECT_EQ(button.up, 1);
  EXPECT_EQ(button.clicks, 0) << "a release that fell in the block clicks nothing";
  // The data of both fingers is dropped as well, so a new touch with the same id starts without
  // the old press.
  EXPECT_EQ(module->GetLastPointerEventData(1), nullptr);
  EXPECT_EQ(module->GetLastPointerEventData(2), nullptr);
}

}  // namespace
