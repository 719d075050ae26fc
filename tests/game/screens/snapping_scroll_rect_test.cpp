// The snapping scroll list on a bare engine: five entries one viewport wide side by side, dragged by
// hand through the list's own handlers, moved by code with and without animation.
#include <gtest/gtest.h>

#include <vector>

#include "game/screens/ui_snapping_scroll_rect.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::Vector2;

// Builds a scroll list by hand and checks which entry becomes the target and where the content
// comes to rest. KVScrollRect moves the content under a drag, UI_SnappingScrollRect picks the
// target entry, and ScrollControl brings the content to it. Entry i is in view when the content's
// x is -i * kView, so entry 3 rests at -3000. Tests change the target or the position, let Settle
// run the frames, then compare exact positions.
constexpr float kView = 1000.0f;

class TestEntry : public platform::Component, public ISnappingScrollRectEntry {
public:
  // The interface method is const but transform() is not, hence the cast.
  platform::Transform* EntryTransform() const override { return &const_cast<TestEntry*>(this)->transform(); }
  platform::RectTransform* EntryRectTransform() const override { return GetComponent<platform::RectTransform>(); }
  bool IsActive() const override { return isActiveAndEnabled(); }
};

class SnappingScrollRectTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Build(5, 5 * kView);
  }

  // The order matters: references and layout come before OnInitialize, and SetChildren follows
  // last. The listener is added before SetChildren, so targetChanges may already have counted the
  // first hand-over when a test begins.
  void Build(int count, float contentWidth) {
    platform::GameObject& view = platform::CreateUiObject("List", nullptr, {kView, 400.0f});
    scroll = &view.AddComponent<KVScrollRect>();
    scroll->vertical = false;
    // Without limits or inertia the content stays exactly where a drag leaves it, so any later
    // movement comes from the snapping.
    scroll->movementType = platform::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    control = &view.AddComponent<ScrollControl>();
    control->scrollRect.Reset(scroll);
    list = &view.AddComponent<UI_SnappingScrollRect>();
    platform::GameObject& box = platform::CreateUiObject("Content", &view.transform(), {contentWidth, 400.0f});
    content = box.GetComponent<platform::RectTransform>();
    // Anchors and pivot sit on the left edge, which makes an x of 0 show the first entry.
    content->SetAnchorMin({0.0f, 0.5f});
    content->SetAnchorMax({0.0f, 0.5f});
    content->SetPivot({0.0f, 0.5f});
    scroll->content.Reset(content);
    list->content.Reset(content);
    list->scrollControl.Reset(control);
    for (int i = 0; i < count; ++i) {
      platform::GameObject& e = platform::CreateUiObject("Entry", &box.transform(), {kView, 400.0f});
      auto* rect = e.GetComponent<platform::RectTransform>();
      rect->SetAnchorMin({0.0f, 0.5f});
      rect->SetAnchorMax({0.0f, 0.5f});
      // Positions are entry centres: 500, 1500, 2500 and so on.
      rect->SetAnchoredPosition({kView * (static_cast<float>(i) + 0.5f), 0.0f});
      entries.push_back(&e.AddComponent<TestEntry>());
    }
    view.GetComponent<platform::RectTransform>()->ApplyLayout();
    list->OnInitialize();
    list->onCurrentTargetChanged.Add([this] { ++targetChanges; });
    // SetChildren takes a vector of interface pointers, so the entries are copied into a second
    // one. It is a member so that its address outlives this call.
    all.assign(entries.begin(), entries.end());
    list->SetChildren(&all);
    Settle();
  }

  // The limit of 200 frames ends the wait even if scrolling never stops. The extra frame covers a
  // snap that happens one frame after the release.
  void Settle() {
    for (int i = 0; i < 200 && control->IsScrolling(); ++i) Frames(1);
    Frames(1);
  }

  // A finger drags the list by `entries` entry widths to the left and lifts.
  void Drag(float entryWidths) {
    platform::PointerEventData data(nullptr);
    data.position = Vector2(800.0f, 200.0f);
    list->OnBeginDrag(data);
    // For 0.6 the finger moves from x 800 to 200 and the content by -600. A negative value drags
    // to the right.
    data.position.x -= entryWidths * kView;
    scroll->OnDrag(data);
    list->OnDrag(data);
    list->OnEndDrag(data);
    scroll->OnEndDrag(data);
  }

  float X() const { return content->anchoredPosition().x; }

  KVScrollRect* scroll = nullptr;
  ScrollControl* control = nullptr;
  UI_SnappingScrollRect* list = nullptr;
  platform::RectTransform* content = nullptr;
  std::vector<TestEntry*> entries;
  std::vector<ISnappingScrollRectEntry*> all;
  int targetChanges = 0;
};

TEST_F(SnappingScrollRectTest, ADragComesToRestOnTheNearestEntry) {
  struct Case {
    float drag;
    int target;
  };
  // A drag of 1.7 leaves the content at -1700, 300 from entry 2 and 700 from entry 1, so entry 2
  // wins. Dragging by -0.6 pulls the list past its start, where the first entry is still the
  // nearest.
  for (const Case c : {Case{0.6f, 1}, Case{0.4f, 0}, Case{-0.6f, 0}, Case{1.7f, 2}}) {
    list->SetTarget(entries[0], false);
    Settle();
    ASSERT_EQ(X(), 0.0f);
    Drag(c.drag);
    Settle();
    EXPECT_EQ(list->CurrentTargetIndex, c.target) << "drag of " << c.drag << " entries";
    EXPECT_EQ(X(), -kView * static_cast<float>(c.target)) << "drag of " << c.drag << " entries";
  }
}

TEST_F(SnappingScrollRectTest, AnAnimatedScrollEndsExactlyOnItsEntryWhateverTheCurve) {
  // An easing that stops short of 1, and a zero duration, still land on the entry itself.
  for (const float duration : {0.5f, 0.0f}) {
    control->animateToSectionDuration = duration;
    // This curve ends at 0.9, which alone would stop the content at -2700 instead of -3000.
    control->animateToSectionCurve = platform::AnimationCurve::Linear(0, 0, 1, 0.9f);
    list->SetTarget(entries[0], false);
    Settle();
    list->SetTarget(entries[3], true);
    Frames(2);
    // With a zero duration the scroll may already be over after two frames.
    EXPECT_TRUE(control->IsScrolling() || duration == 0.0f);
    EXPECT_FALSE(scroll->enabled() && control->IsScrolling()) << "a drag cannot fight the animation";
    Settle();
    EXPECT_EQ(X(), -3.0f * kView) << "duration " << duration;
    EXPECT_TRUE(scroll->enabled());
  }
}

TEST_F(SnappingScrollRectTest, ContentPositionForAnEntryIsClampedToTheContent) {
  struct Case {
    float entryX, contentWidth, expected;
  };
  // The position centres the entry in the 1000 wide view, limited to between minus the content
  // width and 0. An entry at 1500 needs -1000, which a content of 800 cuts to -800; one at 300
  // would need +200 and gets 0.
  for (const Case c : {Case{1500, 1000, -1000}, Case{1500, 800, -800}, Case{300, 5000, 0}}) {
    content->SetSizeDelta({c.contentWidth, 400.0f});
    platform::GameObject& probe = platform::CreateUiObject("Probe", &content->transform(), {10.0f, 10.0f});
    auto* rect = probe.GetComponent<platform::RectTransform>();
    rect->SetAnchorMin({0.0f, 0.5f});
    rect->SetAnchorMax({0.0f, 0.5f});
    rect->SetAnchoredPosition({c.entryX, 0.0f});
    EXPECT_EQ(control->GetScreenPositionOfChild(probe.transform()).x, c.expected) << "entry at " << c.entryX;
    platform::DestroyImmediate(probe);
  }
}

TEST_F(SnappingScrollRectTest, TargetEventsFollowRealChangesAndExplicitResets) {
  targetChanges = 0;
  list->SetTarget(entries[0], true);
  EXPECT_EQ(targetChanges, 0) << "the same entry changes nothing";
  list->SetTarget(entries[2], true);
  EXPECT_EQ(targetChanges, 1);
  EXPECT_EQ(list->PreviousTarget(), entries[0]);
  Settle();
  // Entry 2 is already the target, so this event comes from the hand-over and not from a change.
  list->SetChildren(&all, entries[2]);
  EXPECT_EQ(targetChanges, 2) << "handing the list over raises the event even for the same target";
}

TEST_F(SnappingScrollRectTest, EqualDistancesGoToTheLaterEntry) {
  // Exactly half way between entries 1 and 2.
  content->SetAnchoredPosition({-1.5f * kView, 0.0f});
  platform::PointerEventData data(nullptr);
  // Ending a drag is enough to start the search, which uses the content's position: -1500 is 500
  // away from both -1000 and -2000.
  list->OnEndDrag(data);
  EXPECT_EQ(list->CurrentTargetIndex, 2);
}

TEST_F(SnappingScrollRectTest, ADragEndingWithinTheDeadzoneSnapsOnTheNextFrame) {
  list->SetTarget(entries[1], false);
  Settle();
  // Half a unit off is too little for an animation, yet the content must still end on exactly
  // -1000.
  content->SetAnchoredPosition({-kView + 0.5f, 0.0f});
  platform::PointerEventData data(nullptr);
  list->OnEndDrag(data);
  Frames(1);
  EXPECT_FALSE(control->IsScrolling());
  EXPECT_EQ(X(), -kView);
}

TEST_F(SnappingScrollRectTest, ADisabledListIgnoresDrags) {
  list->DisableScrolling();
  EXPECT_FALSE(scroll->enabled());
  // Drag also calls the scroll rect's own handlers, so the content stays at 0 only if both
  // components ignore it.
  Drag(1.0f);
  Settle();
  EXPECT_EQ(list->CurrentTargetIndex, 0);
  EXPECT_EQ(X(), 0.0f);
  // Two switches must both be on. The request to enable is remembered while the tutorial blocks
  // it, so releasing the tutorial is enough to turn the list on.
  list->EnableTutorialScroll(false);
  list->EnableScrolling(true);
  EXPECT_FALSE(list->IsEnabled()) << "a tutorial holding the list keeps it off";
  list->EnableTutorialScroll(true);
  EXPECT_TRUE(list->IsEnabled());
  EXPECT_TRUE(scroll->enabled());
}

TEST_F(SnappingScrollRectTest, AnEmptyOrMissingListIsReportedAndKeepsTheTarget) {
  std::vector<ISnappingScrollRectEntry*> none;
  list->SetChildren(&none);
  list->SetChildren(nullptr);
  EXPECT_TRUE(Logged("scrollRectChildren is empty"));
  EXPECT_TRUE(Logged("scrollRectChildren is null"));
  EXPECT_EQ(list->CurrentTargetIndex, 0);
}

TEST_F(SnappingScrollRectTest, ADestroyedEntryDropsOutOfTheSearch) {
  // The pointer stays in the list's vector, and the content is placed where the destroyed entry
  // would be the nearest. The search must skip it and still hold some target; which neighbour wins
  // is left open.
  platform::DestroyImmediate(entries[1]->gameObject());
  content->SetAnchoredPosition({-1.0f * kView, 0.0f});
  platform::PointerEventData data(nullptr);
  list->OnEndDrag(data);
  EXPECT_NE(list->CurrentTargetIndex, -1);
  EXPECT_NE(list->CurrentTarget(), static_cast<ISnappingScrollRectEntry*>(nullptr));
}

}  // namespace
