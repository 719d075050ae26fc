/*
 * Drives the UI through simulated touch and mouse input and checks the events, widget states and
 * motion that come out. Input calls only queue up a situation; a following Step or Frames call
 * lets the event system, widgets, tweens and animators act on it, so most tests alternate input
 * and stepping before they assert. Setters such as SetIsOn and direct calls such as OnMove are
 * checked without a step in between. Coordinates are screen pixels, and a Box placed at {0, 0} is
 * centred on (500, 1000). One frame lasts 0.02 s, which is the basis for the frame counts used in
 * the timing checks.
 */
#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;

// Adds nothing to UiTest; the separate type gives these tests their own suite name. GoogleTest
// builds a new fixture object for each test, so boxes and input state are not handed on through
// members.
class EventsTest : public UiTest {};

TEST_F(EventsTest, TouchPressDragBeyondThresholdAndRelease) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  // The 400 px box spans x 300 to 700 and y 800 to 1200, so every touch position in this test
  // stays inside it.
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  EXPECT_EQ(r.down, 1);
  EXPECT_EQ(r.enter, 1);
  input->Touch(1, {503, 1000}, UiTouch::Phase::Moved);  // inside the 5 px threshold
  Step();
  EXPECT_EQ(r.beginDrag, 0);
  // Now 30 px from the press point. A single frame both begins the drag and delivers its first
  // drag event, so each counter reads 1.
  input->Touch(1, {530, 1000}, UiTouch::Phase::Moved);
  Step();
  EXPECT_EQ(r.beginDrag, 1);
  EXPECT_EQ(r.drags, 1);
  input->Touch(1, {540, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.endDrag, 1);
  EXPECT_EQ(r.clicks, 1) << "the press target is also the drag target, so the click stands";
  // The release point is still inside the box, yet the target gets an exit, because a touch
  // pointer ends with its contact. A mouse pointer would go on hovering.
  EXPECT_EQ(r.exit, 1);
}

TEST_F(EventsTest, ClicksWithinADoubleClickTimeCountUp) {
  Recorder& r = Box("target", {0, 0}, {400, 400}).AddComponent<Recorder>();
  auto tap = [&] {
    input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
    Step();
    input->Touch(1, {500, 1000}, UiTouch::Phase::Ended);
    Step();
  };
  // Touch pointers are forgotten on release, so click counting is per mouse pointer.
  auto click = [&] {
    input->MouseDown(0, {500, 1000});
    Step();
    input->MouseUp(0, {500, 1000});
    Step();
  };
  // This click comes from a touch, so the mouse click right after it still counts as 1 and not 2.
  tap();
  EXPECT_EQ(r.clicks, 1);
  click();
  EXPECT_EQ(r.lastClickCount, 1);
  Frames(5);  // 0.1 s later: still within 0.3 s of the last press
  click();
  EXPECT_EQ(r.lastClickCount, 2);
  // The gap now exceeds 0.3 s, so the count starts again at 1 instead of going on to 3.
  Frames(20);  // 0.4 s
  click();
  EXPECT_EQ(r.lastClickCount, 1);
}

TEST_F(EventsTest, ReleasingOutsideTheTargetGivesNoClick) {
  Recorder& r = Box("target", {0, 0}, {100, 100}).AddComponent<Recorder>();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  // The box spans only x 450 to 550, so this release is far outside. The up event still goes to
  // the object that took the press, which lets a widget leave its pressed state; only the click is
  // withheld.
  input->Touch(1, {900, 100}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(r.down, 1);
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.clicks, 0);
}

TEST_F(EventsTest, TopmostGraphicTakesThePressAndMouseHoverEntersAndExits) {
  Recorder& below = Box("below", {0, 0}, {400, 400}).AddComponent<Recorder>();
  // Created after its sibling and overlapping it, so this box lies on top. At x 500 both boxes
  // contain the pointer and only this one may receive the event.
  Recorder& above = Box("above", {0, 0}, {100, 100}).AddComponent<Recorder>();
  input->MouseMove({500, 1000});
  Step();
  EXPECT_EQ(above.enter, 1);
  EXPECT_EQ(below.enter, 0);
  // The small box ends at x 550 and the large one at x 700, so 650 lies in the large one alone.
  // One move must give the exit on one box and the enter on the other.
  input->MouseMove({650, 1000});
  Step();
  EXPECT_EQ(above.exit, 1);
  EXPECT_EQ(below.enter, 1);
  input->MouseDown(0, {650, 1000});
  Step();
  EXPECT_EQ(below.down, 1);
  EXPECT_EQ(above.down, 0);
}

TEST_F(EventsTest, ButtonStatesFollowThePointerAndClickFires) {
  GameObject& go = Box("button", {0, 0}, {200, 100});
  Image& img = go.AddComponent<Image>();
  Button& b = go.AddComponent<Button>();
  // With no fade the tint reaches its goal at once, so the colour checks below can compare exactly
  // after a single step.
  b.colors.fadeDuration = 0.0f;
  int clicks = 0;
  b.onClick.Add([&] { ++clicks; });
  Step();
  EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Normal);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(img.tintColor(), b.colors.pressedColor);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(clicks, 1);
  b.SetInteractable(false);
  Step();
  EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Disabled);
  EXPECT_EQ(img.tintColor(), b.colors.disabledColor);
  // A full tap on the disabled button. The count must stay at the 1 reached before, which shows
  // that the disabled state blocks the click and does not merely change the tint.
  input->Touch(2, {500, 1000}, UiTouch::Phase::Began);
  Step();
  input->Touch(2, {500, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, ToggleGroupKeepsOneOn) {
  ToggleGroup& group = Box("group", {0, 0}, {10, 10}).AddComponent<ToggleGroup>();
  Toggle& a = Box("a", {-300, 0}, {100, 100}).AddComponent<Toggle>();
  Toggle& b = Box("b", {300, 0}, {100, 100}).AddComponent<Toggle>();
  a.gameObject().AddComponent<Image>();
  b.gameObject().AddComponent<Image>();
  a.SetGroup(&group);
  b.SetGroup(&group);
  a.SetIsOn(true);
  // Switching b on makes the group switch a off within the same call; no Step is needed before the
  // checks.
  b.SetIsOn(true);
  EXPECT_FALSE(a.isOn());
  EXPECT_TRUE(b.isOn());
  // The group refuses this change, since it would leave no toggle on.
  b.SetIsOn(false);
  EXPECT_TRUE(b.isOn()) << "without allowSwitchOff the last one stays on";
}

TEST_F(EventsTest, ScrollViewDragMovesContentAndInertiaDecays) {
  GameObject& view = Box("view", {0, 0}, {400, 400});
  view.AddComponent<Image>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  RectTransform& content = *Box("content", {0, 0}, {400, 1600}, &view.transform()).GetComponent<RectTransform>();
  // Anchor and pivot both sit at the top left, so an anchored position of {0, 0} lines up the top
  // edges of content and view. A positive y then means the content was scrolled upwards by that
  // many units.
  content.SetAnchorMin({0, 1});
  content.SetAnchorMax({0, 1});
  content.SetPivot({0, 1});
  content.SetAnchoredPosition({0, 0});
  scroll.content = content;
  scroll.horizontal = false;
  std::vector<Vector2> values;
  scroll.onValueChanged.Add([&](Vector2 v) { values.push_back(v); });
  Step();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  // Five moves of 40 px take the finger from y 1000 to 1200. The drag begins at 1040, which leaves
  // 1200 - 1040 = 160 px of scrolling.
  for (int i = 1; i <= 5; ++i) {
    input->Touch(1, {500, 1000.0f + 40.0f * i}, UiTouch::Phase::Moved);
    Step();
  }
  EXPECT_TRUE(scroll.dragging());
  // The drag starts where the pointer crossed the threshold, so the first 40 px only arm it.
  EXPECT_NEAR(content.anchoredPosition().y, 160.0f, 1e-3f);
  EXPECT_NEAR(content.anchoredPosition().x, 0.0f, 1e-3f);
  ASSERT_FALSE(values.empty());
  // A content height of 1600 in a view of 400 leaves 1200 units of travel. An offset of 160 is
  // therefore strictly between both ends, and the reported value must be too.
  EXPECT_GT(values.back().y, 0.0f);
  EXPECT_LT(values.back().y, 1.0f);
  // Released where the last move ended, so the remaining speed comes from the earlier moves and
  // inertia has something to carry on.
  input->Touch(1, {500, 1200}, UiTouch::Phase::Ended);
  Step();
  EXPECT_FALSE(scroll.dragging());
  const float v0 = scroll.velocity().y;
  EXPECT_GT(v0, 100.0f);
  const float y0 = content.anchoredPosition().y;
  // One frame without input: the content must keep moving in the same direction while its speed
  // drops.
  Step();
  EXPECT_GT(content.anchoredPosition().y, y0);
  EXPECT_LT(scroll.velocity().y, v0);
  // Clears the inertia. The content is well within its range, so no spring back is due either and
  // the next frame must leave it in place.
  scroll.StopMovement();
  const float y1 = content.anchoredPosition().y;
  Step();
  EXPECT_FLOAT_EQ(content.anchoredPosition().y, y1);
}

TEST_F(EventsTest, ElasticScrollViewSpringsBackPastTheTop) {
  GameObject& view = Box("view", {0, 0}, {400, 400});
  view.AddComponent<Image>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  RectTransform& content = *Box("content", {0, 0}, {400, 1600}, &view.transform()).GetComponent<RectTransform>();
  content.SetAnchorMin({0, 1});
  content.SetAnchorMax({0, 1});
  content.SetPivot({0, 1});
  content.SetAnchoredPosition({0, 0});
  scroll.content = content;
  scroll.horizontal = false;
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  input->Touch(1, {500, 990}, UiTouch::Phase::Moved);  // starts the drag
  Step();
  input->Touch(1, {500, 790}, UiTouch::Phase::Moved);  // pulls the top edge down into the view
  Step();
  // The finger went 200 px further down after the drag began. Content that followed it fully would
  // stand at -200, so a value between -200 and 0 shows the resistance.
  const float pulled = content.anchoredPosition().y;
  EXPECT_LT(pulled, 0.0f);
  EXPECT_GT(pulled, -200.0f) << "rubber banding resists the pull";
  input->Touch(1, {500, 800}, UiTouch::Phase::Ended);
  Step();
  // 60 frames are 1.2 s, enough for the spring to bring the content back to within half a unit of
  // the top.
  Frames(60);
  EXPECT_NEAR(content.anchoredPosition().y, 0.0f, 0.5f);
}

TEST_F(EventsTest, FloatingJoystickDirectionIsClampedToUnitLength) {
  GameObject& area = Box("area", {0, 0}, {1000, 2000});
  area.GetComponent<RectTransform>()->Stretch();
  // The image is invisible but still gives the area a graphic that raycasts can hit; the joystick
  // gets its touches through it.
  area.AddComponent<Image>().SetColor(Colors::Clear);
  FloatingJoystick& stick = area.AddComponent<FloatingJoystick>();
  GameObject& ring = Box("ring", {0, 0}, {200, 200}, &area.transform());
  GameObject& knob = Box("knob", {0, 0}, {80, 80}, &ring.transform());
  stick.background = *ring.GetComponent<RectTransform>();
  stick.handle = *knob.GetComponent<RectTransform>();
  Step();
  EXPECT_FALSE(ring.activeSelf());
  // The ring is hidden until a press, then appears centred on the finger. Since the finger is at
  // the centre, the direction starts at zero.
  input->Touch(3, {300, 400}, UiTouch::Phase::Began);
  Step();
  EXPECT_TRUE(ring.activeSelf());
  EXPECT_NEAR(ring.GetComponent<RectTransform>()->ScreenRect().center().x, 300.0f, 1e-2f);
  EXPECT_EQ(stick.Direction(), Vector2(0.0f));
  // The ring is 200 wide, so its radius is 100. Moving 50 px to the right gives 50 / 100 = 0.5.
  input->Touch(3, {350, 400}, UiTouch::Phase::Moved);
  Step();
  EXPECT_NEAR(stick.Direction().x, 0.5f, 1e-3f);
  EXPECT_NEAR(stick.Direction().y, 0.0f, 1e-3f);
  // 300 px below the press point is three times the radius. The direction is cut to length 1, and
  // the knob stops at 100 units below the centre rather than following the finger.
  input->Touch(3, {300, 100}, UiTouch::Phase::Moved);
  Step();
  EXPECT_NEAR(glm::length(stick.Direction()), 1.0f, 1e-4f);
  EXPECT_NEAR(stick.Direction().y, -1.0f, 1e-4f);
  EXPECT_NEAR(knob.GetComponent<RectTransform>()->anchoredPosition().y, -100.0f, 1e-3f);
  input->Touch(3, {300, 100}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(stick.Direction(), Vector2(0.0f));
  EXPECT_FALSE(ring.activeSelf());
}

TEST_F(EventsTest, NavigationSelectsTheNeighbour) {
  Button& left = Box("left", {-300, 0}, {100, 100}).AddComponent<Button>();
  Button& right = Box("right", {300, 0}, {100, 100}).AddComponent<Button>();
  Step();
  left.Select();
  AxisEventData move(eventSystem);
  move.moveDir = MoveDirection::Right;
  // Calls the handler directly, without an input device. The neighbour is found from the
  // positions: the other button lies 600 units to the right.
  left.OnMove(move);
  EXPECT_EQ(eventSystem->currentSelectedGameObject(), &right.gameObject());
  EXPECT_EQ(right.currentSelectionState(), Selectable::SelectionState::Selected);
}

TEST_F(EventsTest, TweensEaseToTheGoalAndDieWithTheirTarget) {
  Image& img = Box("img", {0, 0}, {10, 10}).AddComponent<Image>();
  bool done = false;
  Tweens::FillAmount(img, 0.0f, 0.2f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  // Half of the 0.2 s has passed, and the linear ease makes the value exactly halfway from 1 to 0.
  Frames(5);  // 0.1 s
  EXPECT_NEAR(img.fillAmount(), 0.5f, 1e-3f);
  // 11 frames are 0.22 s in total, just past the end. The value must land on the goal without
  // overshooting.
  Frames(6);
  EXPECT_FLOAT_EQ(img.fillAmount(), 0.0f);
  EXPECT_TRUE(done);
  Tween t = Tweens::FillAmount(img, 1.0f, 1.0f).SetDelay(0.5f);
  // 0.2 s is less than the 0.5 s delay, so the fill must not have moved yet.
  Frames(10);
  EXPECT_FLOAT_EQ(img.fillAmount(), 0.0f) << "still waiting for its delay";
  // The tween is still waiting when its image goes away. It has to end with the target, or it
  // would later write to a destroyed object.
  Destroy(img.gameObject());
  Frames(2);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(EventsTest, AnimatorFollowsBoolsAndTriggers) {
  GameObject& go = Box("anim", {0, 0}, {10, 10});
  UiAnimator& anim = go.AddComponent<UiAnimator>();
  anim.AddBool("CanPress");
  anim.AddTrigger("Bump");
  UiClip idle{"Idle", 1.0f, true, {{UiClip::Property::ScaleUniform, AnimationCurve::Constant(0, 1, 1.0f), ""}}};
  UiClip ready{"Ready", 1.0f, true, {{UiClip::Property::ScaleUniform, AnimationCurve::Constant(0, 1, 1.5f), ""}}};
  UiClip bump{"Bump", 0.2f, false, {{UiClip::Property::ScaleUniform, AnimationCurve::Linear(0, 2.0f, 0.2f, 1.0f), ""}}};
  anim.states = {{"Idle", idle}, {"Ready", ready}, {"Bump", bump}};
  // Each transition holds a source state, a goal state, its conditions and a flag for waiting
  // until the clip has ended. An empty source matches whichever state is current, so Bump can
  // start from anywhere. Bump has no condition of its own for leaving and goes back to Idle once
  // its 0.2 s clip is over.
  anim.transitions = {{"Idle", "Ready", {{"CanPress", true}}, false},
                      {"Ready", "Idle", {{"CanPress", false}}, false},
                      {"", "Bump", {{"Bump", true}}, false},
                      {"Bump", "Idle", {}, true}};
  Step();
  EXPECT_EQ(anim.currentState(), "Idle");
  anim.SetBool("CanPress", true);
  Step();
  EXPECT_EQ(anim.currentState(), "Ready");
  EXPECT_FLOAT_EQ(go.transform().localScale().x, 1.5f);
  anim.SetTrigger("Bump");
  Step();
  EXPECT_EQ(anim.currentState(), "Bump");
  // 15 frames are 0.3 s, longer than the 0.2 s clip. Ending in Ready also shows that the trigger
  // was used up by its transition; if it were still set, the entry with the empty source would
  // start Bump again.
  Frames(15);
  EXPECT_EQ(anim.currentState(), "Ready") << "back through Idle, CanPress still holds";
  // An unknown parameter name is reported in the log and does not throw.
  anim.SetBool("Missing", true);
  EXPECT_TRUE(Logged("no parameter 'Missing'"));
}

}  // namespace
