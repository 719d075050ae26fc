/*
 * Runs the UI kit's components in a simulated scene and checks what they show, raise and return.
 * Most tests build boxes through the fixture, add components, then either feed touches and step
 * frames of 0.02 s or call a component directly and read the result at once. Expected counts and
 * positions come from the number of frames stepped, so an extra or missing step changes results.
 * Scene, time and input belong to the fixture; tests that need a clean slate halfway run its
 * TearDown and SetUp again, which ends the life of references taken earlier.
 */
#include <limits>
#include <string_view>

#include "framework/ui_kit/ui_kit.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {
using namespace ui_testing;
using namespace Korvel;

// Adds two helpers to the shared UI fixture: one builds a tappable widget, the other taps it. The
// boxes Widget makes cover the screen point (500, 1000), which the button tests tap.
class KitTest : public UiTest {
protected:
  // A full press and release on the screen point, two frames.
  void Tap(Vector2 p, int finger = 1) {
    // Press and release are each followed by their own frame. A tap therefore takes 0.04 s, which
    // the timing tests below have to count in.
    input->Touch(finger, p, UiTouch::Phase::Began);
    Step();
    input->Touch(finger, p, UiTouch::Phase::Ended);
    Step();
  }
  template <typename T>
  T& Widget(const std::string& name) {
    // The returned reference points into the scene, so it must not be used after TearDown. Tests
    // that rebuild the scene call Widget again for a new one.
    GameObject& go = Box(name, {0, 0}, {200, 100});
    go.AddComponent<Image>();
    return go.AddComponent<T>();
  }
};

TEST_F(KitTest, SmartButtonSwallowsAClickWithinItsDelay) {
  struct Case {
    // Counts only the frames between the two taps. The first tap adds its own two, so 13 gives 15
    // frames or 0.3 s from press to press, and 28 gives 30 frames or 0.6 s.
    int framesBetween;  // 0.02 s each
    int expected;
  };
  for (const Case c : {Case{13, 1}, Case{28, 2}}) {  // presses 0.3 s and 0.6 s apart
    // The framework has already run SetUp once, so the scene is torn down before it is built
    // again. Each case then starts with a new button, and no block left by the previous case can
    // swallow a click.
    TearDown();
    SetUp();
    SmartButton& b = Widget<SmartButton>("smart");
    int clicks = 0;
    b.onClick.Add([&] { ++clicks; });
    Frames(30);  // away from time zero, where nothing is blocked yet
    Tap({500, 1000});
    Frames(c.framesBetween);
    Tap({500, 1000});
    EXPECT_EQ(clicks, c.expected) << c.framesBetween;
  }
}

// The two taps follow each other within a few hundredths of a second, well inside the click delay.
// The second can only click if the refused one left no block behind.
TEST_F(KitTest, NonInteractableSmartButtonNeverFiresNorBlocks) {
  SmartButton& b = Widget<SmartButton>("smart");
  int clicks = 0;
  b.onClick.Add([&] { ++clicks; });
  b.SetInteractable(false);
  Frames(30);
  Tap({500, 1000});
  EXPECT_EQ(clicks, 0);
  b.SetInteractable(true);
  Tap({500, 1000});
  EXPECT_EQ(clicks, 1) << "the refused tap started no block";
}

TEST_F(KitTest, SmartButtonReportsStatesAndTints) {
  SmartButton& b = Widget<SmartButton>("smart");
  b.core.useEvents = true;
  std::vector<std::string> states;
  std::vector<Color> tints;
  b.core.onPressed.Add([&] { states.push_back("Pressed"); });
  b.core.onNormal.Add([&] { states.push_back("Normal"); });
  b.core.onDisabled.Add([&] { states.push_back("Disabled"); });
  b.core.onColorTint.Add([&](Color c) { tints.push_back(c); });
  // The first frame may report the button's initial state and tint. Those are cleared so that the
  // checks see only what the press causes.
  Step();
  states.clear();
  tints.clear();
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "Pressed");
  EXPECT_EQ(tints.back(), b.colors.pressedColor);
  // The finger is still down here and no frame follows, so Disabled has to be reported inside
  // SetInteractable itself and has to win over the press.
  b.SetInteractable(false);
  EXPECT_EQ(states.back(), "Disabled");
  // Switches off the state events only. Enabling the button again must then leave states empty.
  b.core.useEvents = false;
  states.clear();
  b.SetInteractable(true);
  EXPECT_TRUE(states.empty());
  EXPECT_FALSE(tints.empty()) << "tints are reported without useEvents";
  // The listener writes to tints, a local that is gone by the time the fixture is torn down. The
  // state listeners can stay, because useEvents is off and they are no longer raised.
  b.core.onColorTint.RemoveAllListeners();  // the engine reset after the test disables the button
}

TEST_F(KitTest, HoldableButtonRepeatsFasterAndThroughTheBlock) {
  SmartButtonHoldable& b = Widget<SmartButtonHoldable>("hold");
  std::vector<float> attempts;
  int clicks = 0;
  b.onClick.Add([&] { ++clicks; });
  // A zero delay removes the block between clicks, so each repeat reaches onClick and its timing
  // can be measured.
  b.core.delayInteraction = 0.0f;  // see every attempt first
  Frames(30);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  // The press is handled in the next frame, 0.02 s from now, so times are measured from that frame
  // and not from the Touch call.
  const float pressTime = Time::CurrentTime() + 0.02f;
  for (int i = 0; i < 30; ++i) {
    const int before = clicks;
    Step();
    // The click count is compared around a single frame, so an attempt is dated to the frame that
    // raised it.
    if (clicks > before) attempts.push_back(Time::CurrentTime() - pressTime);
  }
  // Stops the test here if too few repeats came, since the lines below index up to attempts[4].
  // The five expected ones end at about 0.36 s, well within the 0.6 s stepped.
  ASSERT_GE(attempts.size(), 5u);
  // Repeats can only land on whole frames, so 0.15 s becomes 0.16 s. The tolerance of 0.011 s is
  // just over half a frame: rounding passes, a repeat one frame early or late fails.
  EXPECT_NEAR(attempts[0], 0.16f, 0.011f);  // armed at the first frame, first repeat 0.15 s later
  EXPECT_NEAR(attempts[1] - attempts[0], 0.10f, 0.011f);
  EXPECT_NEAR(attempts[2] - attempts[1], 0.06f, 0.011f);
  EXPECT_NEAR(attempts[3] - attempts[2], 0.02f, 0.011f);
  // Two equal gaps in a row show that the speeding up ends at one repeat per frame.
  EXPECT_NEAR(attempts[4] - attempts[3], 0.02f, 0.011f);

  // With the default delay, at most one click per half second gets through.
  TearDown();
  SetUp();
  // The earlier button went with the old scene. This one keeps its default delayInteraction, which
  // is what the second half measures.
  SmartButtonHoldable& d = Widget<SmartButtonHoldable>("hold");
  clicks = 0;
  d.onClick.Add([&] { ++clicks; });
  Frames(30);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  Step();
  EXPECT_EQ(clicks, 0) << "nothing fires at the press";
  // With the step above this makes 50 frames. The first repeat clicks near 0.16 s, the next one
  // let through comes half a second later near 0.66 s, and a third is not due before 1.16 s, hence
  // two.
  for (int i = 0; i < 49; ++i) Step();  // one second held
  EXPECT_EQ(clicks, 2);
  Frames(15);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Ended);
  Step();
  EXPECT_EQ(clicks, 3) << "the release attempts one more click, and 0.5 s have passed";
  EXPECT_FALSE(d.isPressing);
}

TEST_F(KitTest, AHeldButtonHiddenWhileTheFingerLiftsClicksNothingWhenShownAgain) {
  SmartButtonHoldable& b = Widget<SmartButtonHoldable>("hold");
  int clicks = 0;
  b.onClick.Add([&] { ++clicks; });
  b.core.delayInteraction = 0.0f;
  Frames(30);
  input->Touch(1, {500, 1000}, UiTouch::Phase::Began);
  // Five frames are 0.1 s, long enough to register the press but short of the first repeat at
  // about 0.16 s.
  for (int i = 0; i < 5; ++i) Step();
  ASSERT_TRUE(b.isPressing);
  // The press must be dropped during this call, as isPressing is read before another frame runs.
  b.gameObject().SetActive(false);
  EXPECT_FALSE(b.isPressing) << "hiding lets go of the press";
  // The finger lifts while the button is inactive, so the button cannot depend on hearing about
  // the release.
  input->Touch(1, {500, 1000}, UiTouch::Phase::Ended);
  for (int i = 0; i < 5; ++i) Step();
  const int before = clicks;
  b.gameObject().SetActive(true);
  // Sixty frames are 1.2 s, many times the first repeat's wait, so a press that had survived the
  // hiding would show up as clicks.
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_EQ(clicks, before) << "no finger is down, so nothing repeats";
  EXPECT_FALSE(b.isPressing);
}

TEST_F(KitTest, FillbarSetsOnceAndAnimatesTowardTheLatestGoal) {
  GameObject& go = Box("bar", {0, 0}, {300, 40});
  Image& fill = Box("fill", {0, 0}, {300, 40}, &go.transform()).AddComponent<Image>();
  fill.type = Image::Type::Filled;
  SetTextEvent& label = Box("label", {0, 0}, {300, 40}, &go.transform()).AddComponent<SetTextEvent>();
  std::vector<std::string> texts;
  label.onTextChange.Add([&](const std::string& s) { texts.push_back(s); });
  Fillbar& bar = go.AddComponent<Fillbar>();
  bar.fill = fill;
  bar.txtElement = label;
  // The return value tells whether the goal changed, not whether the bar moved: the same 0.5 a
  // second time gives false.
  EXPECT_TRUE(bar.SetFill(0.5f));
  EXPECT_FALSE(bar.SetFill(0.5f));
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.5f);
  bar.SetFillAndText(5, 10);
  EXPECT_TRUE(texts.empty()) << "5 / 10 is the goal already";
  // 7 of 10 moves the goal from 0.5 to 0.7, and only such a change writes the label. The 5 of 10
  // before it equals the goal of 0.5 and writes nothing.
  bar.SetFillAndText(7, 10);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.back(), "7 / 10");
  // An empty range would divide by zero, so it counts as 0. The call still returns true because
  // the goal drops from 0.7.
  EXPECT_TRUE(bar.SetFill(3u, 3u, 3u));
  EXPECT_FLOAT_EQ(bar.CurrentGoal(), 0.0f) << "min = max gives 0";

  Step();  // a frame, so the frame time is known
  bar.animate = true;
  // Passing false places the bar at 0.5 at once although animate is on, which gives the animation
  // below a known start.
  bar.SetFill(0.5f, false);
  EXPECT_TRUE(bar.SetFill(1.0f));
  EXPECT_TRUE(bar.IsAnimating());
  EXPECT_NEAR(fill.fillAmount(), 0.5f + 3.0f * 0.02f, 1e-4f) << "the first step runs at once";
  Frames(3);
  // The goal changes in mid-flight. At 0.06 a frame the bar has reached about 0.74 and needs some
  // nine frames to come down to 0.2, so 20 are ample.
  bar.SetFill(0.2f);  // redirects
  Frames(20);
  EXPECT_FALSE(bar.IsAnimating());
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.2f);
  bar.SetFill(1.0f);
  // Disabling stops the animation part way between 0.2 and 1.0. The bar's goal is still 1.0, which
  // is why SetFill(stopped) further down counts as a change even though the fill does not move.
  go.GetComponent<Fillbar>()->SetEnabled(false);
  const float stopped = fill.fillAmount();
  Frames(5);
  EXPECT_FLOAT_EQ(fill.fillAmount(), stopped);

  // Back on, a goal where the stopped bar already stands needs no animation, and the next goal
  // still animates (a finished start must not be mistaken for a running one).
  go.GetComponent<Fillbar>()->SetEnabled(true);
  EXPECT_TRUE(bar.SetFill(stopped));
  EXPECT_FALSE(bar.IsAnimating());
  EXPECT_TRUE(bar.SetFill(0.9f));
  Frames(30);
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.9f);
  EXPECT_FALSE(bar.IsAnimating());

  // An inactive bar cannot animate: it shows the goal at once instead of never reaching it.
  go.SetActive(false);
  EXPECT_TRUE(bar.SetFill(0.4f));
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.4f);
  EXPECT_FLOAT_EQ(bar.CurrentLerp(), 0.4f);
}

TEST_F(KitTest, CounterRaisesOnlyOnChanges) {
  Counter& c = Box("counter", {0, 0}, {1, 1}).AddComponent<Counter>();
  std::vector<std::string> seen;
  c.onValueChanged.Add([&](int v) { seen.push_back("changed " + std::to_string(v)); });
  c.onValueUp.Add([&](int v) { seen.push_back("up " + std::to_string(v)); });
  c.onValueDown.Add([&](int v) { seen.push_back("down " + std::to_string(v)); });
  // A new counter already holds 0, so setting 0 is no change and raises nothing.
  EXPECT_FALSE(c.SetValue(0));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(c.Add(5));
  // The direction follows the value and not the method called: subtracting -3 goes from 5 to 8 and
  // is reported as up. The general event comes before the directional one.
  EXPECT_TRUE(c.Subtract(-3));
  EXPECT_TRUE(c.Subtract(2));
  EXPECT_FALSE(c.Add(0));
  EXPECT_EQ(seen, (std::vector<std::string>{"changed 5", "up 5", "changed 8", "up 8", "changed 6", "down 6"}));
  EXPECT_EQ(static_cast<int>(c), 6);
}

TEST_F(KitTest, AspectRatioDetection) {
  struct Case {
    int w, h;
    AspectRatioType expected;
  };
  // The closest known width-to-height ratio wins. 1080 / 2340 is 0.4615, the same as 9 / 19.5,
  // while 2000 / 1000 is 2.0, wider than the portrait entries, and ends at 4:5 (0.8), the nearest
  // of them.
  for (const Case c : {Case{1080, 2340, AspectRatioType::Port_9x19_5}, Case{1536, 2048, AspectRatioType::Port_3x4},
                       Case{1080, 1920, AspectRatioType::Port_9x16}, Case{1080, 2220, AspectRatioType::Port_9x18_5},
                       Case{1000, 1250, AspectRatioType::Port_4x5}, Case{2000, 1000, AspectRatioType::Port_4x5}}) {
    UiScreen::SetSize(c.w, c.h);
    EXPECT_EQ(ScreenInfo::AspectRatio(), c.expected) << c.w << "x" << c.h;
  }
  // With an empty table there is nothing to be closest to, so the result is None.
  EXPECT_EQ(ScreenInfo::AspectRatioFor(1, 1, {}), AspectRatioType::None);
  // A tie goes to the later entry.
  EXPECT_EQ(
      ScreenInfo::AspectRatioFor(0.5f, 1.0f, {{0.25f, AspectRatioType::Port_2x3}, {0.75f, AspectRatioType::Port_3x4}}),
      AspectRatioType::Port_3x4);
}

TEST_F(KitTest, AspectRatioTriggerAppliesMatchingTweaks) {
  UiScreen::SetSize(1080, 2340);
  GameObject& go = Box("panel", {0, 0}, {100, 100});
  RectTransform& rt = *go.GetComponent<RectTransform>();
  AspectRatioTrigger& trigger = go.AddComponent<AspectRatioTrigger>();
  trigger.target = rt;
  int events = 0;
  AspectRatioTrigger::Tweak width;
  width.type = AspectRatioFixType::Width;
  width.width = 300.0f;
  AspectRatioTrigger::Tweak event;
  event.type = AspectRatioFixType::Event;
  event.tweakEvent->Add([&] { ++events; });
  AspectRatioTrigger::Tweak other;
  other.type = AspectRatioFixType::Scale;
  other.scale = {2, 2, 2};
  // The screen is 9:19.5, so only the first entry applies, with both of its tweaks. The scale
  // tweak sits under 3:4 and must leave localScale at 1. The tweaks are copied into the list, and
  // the listener added earlier must still be reached through the copy.
  trigger.adjustments = {{AspectRatioType::Port_9x19_5, {width, event}}, {AspectRatioType::Port_3x4, {other}}};
  trigger.Apply();
  EXPECT_EQ(trigger.aspectRatio(), AspectRatioType::Port_9x19_5);
  EXPECT_FLOAT_EQ(rt.sizeDelta().x, 300.0f);
  EXPECT_FLOAT_EQ(rt.sizeDelta().y, 100.0f);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(go.transform().localScale(), Vector3(1.0f));
}

// The font size is the integer range's interpolation: nearest, halves to even, not truncated.
TEST_F(KitTest, ScaleToResolutionRoundsTheFontSize) {
  struct Case {
    int width;
    int expected;
  } cases[] = {{250, 2}, {750, 8}, {370, 4}, {2000, 10}, {0, 0}};  // 2.5, 7.5, 3.7, past the end, the start
  // The size is width / 1000 * 10. 250 gives 2.5 and 750 gives 7.5, which round to the even 2 and
  // 8; 370 gives 3.7, which truncation would make 3; 2000 is held at the upper end, 10.
  for (const Case c : cases) {
    UiScreen::SetSize(c.width, 1000);
    ScaleToResolution& scale =
        Box("label" + std::to_string(c.width), {0, 0}, {10, 10}).AddComponent<ScaleToResolution>();
    scale.fontSizes = {0, 10};
    scale.screenWidth = {0, 1000};
    // Makes the width alone decide, so the constant height of 1000 has no influence.
    scale.useWidth = 1.0f;
    scale.Start();
    EXPECT_EQ(scale.inUse(), c.expected) << c.width;
  }
}

TEST_F(KitTest, SpriteLookupsPickTheLargestKeyNotAbove) {
  SpriteLookups lookups;
  lookups.defaultTexture = std::make_shared<Sprite>(Sprite{"default", nullptr, {}});
  // The keys go in out of order on purpose: a lookup must find the largest key not above the value
  // without relying on a sorted list. For 15 the candidates are 0 and 10, so 10 wins; for -1 there
  // are none and the default is used.
  for (int key : {20, 0, 10}) {
    lookups.lookups.push_back({key, std::make_shared<Sprite>(Sprite{"k" + std::to_string(key), nullptr, {}})});
  }
  EXPECT_EQ(lookups.Get(15)->name, "k10");
  EXPECT_EQ(lookups.Get(-1)->name, "default");
  EXPECT_EQ(lookups.Get(0)->name, "k0");
  EXPECT_EQ(lookups.Get(500)->name, "k20");

  AtlasLookups atlas;
  // Each sprite is 2 by 2 pixels at four bytes a pixel, hence 16 bytes.
  atlas.atlas = SpriteAtlas::Pack(
      {{"coin", 2, 2, std::vector<std::uint8_t>(16, 1)}, {"gem", 2, 2, std::vector<std::uint8_t>(16, 2)}});
  atlas.lookups.push_back({"money", "coin"});
  // Coin is already the value of the "money" entry, so only gem is added. Existing entries keep
  // their keys and places.
  atlas.AddAllFromAtlas();
  ASSERT_EQ(atlas.lookups.size(), 2u);
  EXPECT_EQ(atlas.lookups[1].value, "gem");
  EXPECT_EQ(atlas.Get("money"), "coin");
  EXPECT_EQ(atlas.Get("nothing"), "");
  atlas.previewValue = "money";
  atlas.UpdatePreview();
  ASSERT_TRUE(atlas.preview);
  EXPECT_EQ(atlas.preview->name, "coin");
}

TEST_F(KitTest, SafeAreaSetsAnchorsOnlyWhenTheAreaChanges) {
  UiScreen::SetSize(1000, 2000);
  UiScreen::SetSafeArea(Rect{0, 100, 1000, 1800});
  GameObject& panel = Box("panel", {0, 0}, {0, 0});
  RectTransform& rt = *panel.GetComponent<RectTransform>();
  SafeArea& safe = panel.AddComponent<SafeArea>();
  safe.target = rt;
  safe.Refresh();
  // The anchors are the area's edges as fractions of the screen: 100 / 2000 is 0.05 at the bottom
  // and (100 + 1800) / 2000 is 0.95 at the top.
  EXPECT_EQ(rt.anchorMin(), Vector2(0.0f, 0.05f));
  EXPECT_EQ(rt.anchorMax(), Vector2(1.0f, 0.95f));
  // A value that Refresh would never compute, so a needless second write would show.
  rt.SetAnchorMin({0.3f, 0.3f});  // moved by hand
  safe.Refresh();
  EXPECT_EQ(rt.anchorMin(), Vector2(0.3f, 0.3f)) << "the same safe area applies nothing";
  // Disabling stretches the target over the whole parent again, and overwrites the anchors moved
  // by hand.
  safe.SetEnabled(false);
  EXPECT_EQ(rt.anchorMin(), Vector2(0.0f, 0.0f));
  EXPECT_EQ(rt.anchorMax(), Vector2(1.0f, 1.0f));
}

TEST_F(KitTest, TextSettersFormatAndShow) {
  GameObject& go = Box("label", {0, 0}, {300, 50});
  Text& text = go.AddComponent<Text>();
  SetTextUI& setter = go.AddComponent<SetTextUI>();
  setter.stringFormat = "x{0}";
  setter.SetText(1234);
  EXPECT_EQ(text.text(), "x1234");
  setter.SetText(std::string("abc"));
  EXPECT_EQ(text.text(), "xabc");
  // The format cannot be filled with one value, so the setter logs the problem and shows the bare
  // value instead of a broken text.
  setter.stringFormat = "{0} / {1}";  // a placeholder without a value
  setter.SetText(3);
  EXPECT_EQ(text.text(), "3");
  EXPECT_TRUE(Logged("Bad text format"));
  setter.SetColor(Colors::Red);
  EXPECT_EQ(text.color(), Colors::Red);
  go.SetActive(false);
  // With showOnSet, setting a text also activates the object that was hidden just above.
  setter.showOnSet = true;
  setter.SetText(5);
  EXPECT_TRUE(go.activeSelf());
}

// Counts the writes a label gets.
class CountingText : public Text {
public:
  int writes = 0;
  // The count goes up before the value is passed on, so writing an unchanged text counts too. The
  // setter's writes arrive here because SetText is virtual.
  void SetText(std::string_view value) override {
    ++writes;
    Text::SetText(value);
  }
};

TEST_F(KitTest, ATextSetterWritesItsLabelOnlyWhenTheTextChanges) {
  GameObject& go = Box("score", {0, 0}, {300, 50});
  auto& label = go.AddComponent<CountingText>();
  SetTextUI& setter = go.AddComponent<SetTextUI>();
  setter.textUI.Reset(&label);
  setter.stringFormat = "{0} pts";
  // The value changes twice, to 10 and then to 11. The three repeats must not reach the label,
  // which leaves two writes.
  for (int value : {10, 10, 10, 11, 11}) setter.SetText(value);
  EXPECT_EQ(label.text(), "11 pts");
  EXPECT_EQ(label.writes, 2);
  EXPECT_EQ(setter.lastText(), "11 pts");
}

// A setter takes room for the longest value its format can show when it wakes, or when asked
// before (a screen's texts are made ready before they first show): the largest numbers then
// write into the buffers it holds.
TEST_F(KitTest, ATextSetterShowsItsLongestValuesInTheRoomItTook) {
  struct Case {
    const char* format;
    bool woken;
  };
  for (const Case c : {Case{"{0:N0}", true}, Case{"TOO BIG! NEED SIZE {0}", true}, Case{"BEST {0:N0}", false},
                       Case{"{0:N0} / {0:N0} pts", false}, Case{"{{literal}} {0}", true}}) {
    GameObject& go = Box(c.format, {0, 0}, {300, 50});
    // Done before the components are added: on an inactive object they do not wake, so the room
    // has to come from the ReserveRoom call alone.
    go.SetActive(c.woken);
    Text& text = go.AddComponent<Text>();
    SetTextUI& setter = go.AddComponent<SetTextUI>();
    setter.stringFormat = c.format;
    setter.ReserveRoom();
    const std::size_t room = SetTextCore::LongestText(c.format);
    // 26 is the width of the longest 64-bit integer with separators: a sign, 19 digits and 6
    // commas. This is only a lower bound, as a format with two placeholders needs more: "{0:N0} /
    // {0:N0} pts" can reach 59 characters.
    EXPECT_GE(room, std::string_view(c.format).size() + 26) << c.format;
    EXPECT_GE(text.textCapacity(), room) << c.format;
    setter.SetText(1);
    // The addresses of both buffers are kept after a short first value. If a longer text outgrew
    // its buffer, the string would move and the address would differ.
    const char* shown = text.text().data();
    const char* last = setter.lastText().data();
    for (const int value : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0}) {
      setter.SetText(value);
      EXPECT_EQ(text.text().data(), shown) << c.format << " " << value;
      EXPECT_EQ(setter.lastText().data(), last) << c.format << " " << value;
    }
    // The widest a double shows with separators and no decimals: a 64-bit integer's width.
    setter.SetText(-9.2e18);
    EXPECT_EQ(text.text().data(), shown) << c.format;
    EXPECT_EQ(setter.lastText().data(), last) << c.format;
    // Only formats with N0 print the separators, so the exact digits are checked for those alone.
    if (std::string_view(c.format).find(":N0") != std::string_view::npos) {
      EXPECT_NE(text.text().find("-9,200,000,000,000,000,000"), std::string::npos) << text.text();
    }
  }
}

TEST_F(KitTest, TextColorAnimationFadesAlongTheGradientAndHides) {
  GameObject& go = Box("pop", {0, 0}, {300, 50});
  TextColorAnimation& anim = go.AddComponent<TextColorAnimation>();
  // The first list holds the colours and the second the alphas, each with its time from 0 to 1.
  // The colour stays white while alpha falls evenly from 1 to 0.
  anim.colorOverTime.SetKeys({{Colors::White, 0.0f}, {Colors::White, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
  anim.fadeTime = 0.1f;
  anim.hideWhenDone = true;
  std::vector<float> alphas;
  int done = 0;
  anim.onColorChange.Add([&](Color c) { alphas.push_back(c.a); });
  anim.whenDone.Add([&] { ++done; });
  Step();
  anim.SetText(10);
  Frames(8);
  ASSERT_GE(alphas.size(), 5u);
  // The first frame covers 0.02 of 0.1 s, a fifth of the fade, so alpha is 0.8. The steps 0.8,
  // 0.6, 0.4, 0.2 and 0 make the five reports required above; eight frames leave some spare.
  EXPECT_NEAR(alphas.front(), 0.8f, 1e-3f);
  EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(go.activeSelf());
}

TEST_F(KitTest, NameAsLabelShowsTheNameInItsCase) {
  GameObject& go = Box("big t-REX", {0, 0}, {300, 50});
  SetTextEvent& label = go.AddComponent<SetTextEvent>();
  std::string shown;
  label.onTextChange.Add([&](const std::string& s) { shown = s; });
  NameAsLabel& n = go.AddComponent<NameAsLabel>();
  Step();
  // Each word part starts with a capital, also after the hyphen, and the rest is lowered, so REX
  // becomes Rex.
  EXPECT_EQ(shown, "Big T-Rex");
  EXPECT_FALSE(n.enabled()) << "updates once";
  // The component has disabled itself by now, so SetCase must write the label directly and not
  // wait for another update.
  n.SetCase(StringCaseUtility::StringCases::UPPER);
  EXPECT_EQ(shown, "BIG T-REX");
}

TEST_F(KitTest, DpiDragThresholdScalesWithTheScreen) {
  DPIDragThreshold& d = Box("dpi", {0, 0}, {1, 1}).AddComponent<DPIDragThreshold>();
  d.eventSystem = *eventSystem;
  UiScreen::SetDpi(480.0f);
  d.UpdateNow();
  EXPECT_EQ(eventSystem->pixelDragThreshold, 15);
  UiScreen::SetDpi(80.0f);
  d.UpdateNow();
  // In proportion to 15 at 480 dpi, 80 dpi would give 2.5. The result of 5 shows that the
  // threshold has a lower limit.
  EXPECT_EQ(eventSystem->pixelDragThreshold, 5);
}

TEST_F(KitTest, SplashFadesOnceAndGoes) {
  GameObject& go = Box("splash", {0, 0}, {100, 100});
  Image& logo = go.AddComponent<Image>();
  SplashScreenFade& splash = go.AddComponent<SplashScreenFade>();
  splash.logo = logo;
  splash.fadeLength = 0.1f;
  EXPECT_EQ(SplashScreenFade::instance(), &splash);
  SplashScreenFade::FadeOutScreen();
  Frames(2);
  EXPECT_LT(logo.color().a, 1.0f);
  // With the two frames before, 0.24 s have passed, more than twice the fade. The splash has
  // removed itself by then, so splash and logo must not be used from here on.
  Frames(10);
  EXPECT_EQ(SplashScreenFade::instance(), nullptr);
  SplashScreenFade::FadeOutScreen();  // nothing left to fade
}

TEST_F(KitTest, OpenHyperlinksOpensTheTappedLinkAndReportsMissingParts) {
  GameObject& go = Box("terms", {0, 0}, {800, 100});
  RichText& text = go.AddComponent<RichText>();
  text.fontSize = 40.0f;
  text.SetText("<link=\"https://example.org/privacy\">Privacy</link>");
  OpenHyperlinks& links = go.AddComponent<OpenHyperlinks>();
  std::vector<std::string> opened;
  // Stands in for the system's opener, so the test records addresses and no browser starts.
  // Returning true reports success.
  links.urlOpener = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  links.richText = text;
  // The link's box is in the text's own space, so its centre is transformed by the text before it
  // can serve as a touch point.
  const Rect box = text.linkInfo()[0].boxes[0];
  const Vector2 at(text.transform().TransformPoint(Vector3(box.center(), 0.0f)));
  Tap(at);
  EXPECT_TRUE(opened.empty()) << "no camera: the click is only reported";
  links.m_Camera = *canvas;
  Tap(at);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy"}));
  // Any other kind of address in the text is refused, and said so.
  text.SetText("<link=\"http://example.org/privacy\">Privacy</link>");
  Tap(at);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(Logged("Refusing to open a link that is not an https address: http://example.org/privacy"));
}

// Needs no scene, as the check is a static function on a string, so it runs without the fixture.
TEST(OpenHyperlinksAddress, OnlyHttpsWithAHostIsOpened) {
  const std::pair<const char*, bool> table[] = {
      {"https://example.org/privacy", true}, {"HTTPS://Example.org", true},
      {"http://example.org", false},         {"https://", false},
      {"https:///etc/passwd", false},        {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},        {"intent://scan#Intent;end", false},
      {"https://exa mple.org", false},       {"https://example.org/\n", false},
      {" https://example.org", false},       {"https://@evil", false},
  };
  for (const auto& [url, ok] : table) EXPECT_EQ(Korvel::OpenHyperlinks::IsHttpsAddress(url), ok) << url;
}

TEST_F(KitTest, VisibilityHelpers) {
  // The view reaches from -200 to 200. The box at 0 lies within it, the one at 200 spans 150 to
  // 250 and crosses the edge, and the one at 600 starts at 550, fully outside.
  GameObject& view = Box("view", {0, 0}, {400, 400});
  RectTransform& inside = *Box("in", {0, 0}, {100, 100}, &view.transform()).GetComponent<RectTransform>();
  RectTransform& edge = *Box("edge", {200, 0}, {100, 100}, &view.transform()).GetComponent<RectTransform>();
  RectTransform& out = *Box("out", {600, 0}, {100, 100}, &view.transform()).GetComponent<RectTransform>();
  RectTransform& vr = *view.GetComponent<RectTransform>();
  EXPECT_TRUE(MathUGUI::IsFullyVisibleIN(inside, vr));
  EXPECT_FALSE(MathUGUI::IsFullyVisibleIN(edge, vr));
  EXPECT_TRUE(MathUGUI::IsPartiallyVisibleIN(edge, vr));
  EXPECT_FALSE(MathUGUI::IsPartiallyVisibleIN(out, vr));
  // The arguments are the minimum anchor, the maximum anchor and the pivot, for x only. The y
  // parts must keep their 0.5.
  RectTransformExtensions::SetAnchorX(out, 0.1f, 0.9f, 0.2f);
  EXPECT_EQ(out.anchorMin(), Vector2(0.1f, 0.5f));
  EXPECT_EQ(out.pivot(), Vector2(0.2f, 0.5f));
}

}  // namespace
