// Fill bars, change counters, timers shown as fractions, screen shape adaptation (aspect
// ratio, safe area), the start-up splash fade, layout aids, name labels, link clicking, the
// frame-rate display, sprite lookup tables and small layout helpers.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/ui_kit/set_text.h"
#include "framework/ui_kit/string_case_utility.h"

namespace Korvel {

// Gives interface objects their behaviour as components that hold Ref links to the images, texts
// and rectangles they drive. Values are pushed in through setters on the bars, counters and
// timers, with events declared for those who need to hear of a change. The layout and screen
// components start their work from engine callbacks such as Awake, Start and OnEnable, so their
// public fields have to be filled in before those run. The lookup tables and the free functions at
// the end are plain helpers that live on no object.
class Fillbar : public platform::Component {
public:
  platform::Ref<SetTextCore> txtElement;
  platform::Ref<platform::Image> bg;
  platform::Ref<platform::Image> fill;
  bool animate = false;
  float animSpeed = 3.0f;  // fill units per second [> 0]

  bool SetFill(float lerp, bool animateRequested = true);
  bool SetFill(unsigned current, unsigned min, unsigned max, bool animate = true);
  // Pass the counts as unsigned. Two plain ints also fit the float and bool overload by
  // conversion, which makes the call ambiguous. Three unsigned values pick current, min, max; the
  // third argument is taken as the flag only when it is a bool.
  bool SetFill(unsigned current, unsigned max, bool animate = true) { return SetFill(current, 0u, max, animate); }
  void SetFillAndText(unsigned current, unsigned min, unsigned max, bool animate = true);
  void SetFillAndText(unsigned current, unsigned max, bool animate = true) {
    SetFillAndText(current, 0u, max, animate);
  }
  // Only stores the format; a text already on screen is not redrawn by this call.
  void SetFormat(std::string format) { format_ = std::move(format); }
  float CurrentGoal() const { return currentGoal; }
  float CurrentLerp() const { return currentLerp; }
  // Judged by the routine handle alone, so there is no second flag to keep in step with it.
  bool IsAnimating() const { return static_cast<bool>(animationRoutine); }
  void OnDisable() override;

private:
  platform::Routine _MoveToGoal();
  std::string format_ = "{0} / {1}";
  // Both values start at -1, below an empty bar's 0, so a bar that was never filled can be told
  // from one set to 0.
  float currentGoal = -1.0f;
  float currentLerp = -1.0f;
  platform::Coroutine animationRoutine;
};

class Counter : public platform::Component {
public:
  int lastValue = 0;
  platform::IntEvent onValueChanged, onValueUp, onValueDown;

  bool SetValue(int v) { return HandleValue(v); }
  // The comparison is strict and made before _HandleValue runs. With lastValue at 5, a 7 passes
  // true, while 3 and also 5 pass false, so an override has to test for equality itself to tell no
  // change from a drop.
  bool HandleValue(int v) { return _HandleValue(v, lastValue < v); }
  bool Add(int plus);
  bool Subtract(int min);
  int LastValue() const { return lastValue; }
  // Explicit, so a counter does not slip into arithmetic or comparisons without a cast.
  explicit operator int() const { return lastValue; }

protected:
  virtual bool _HandleValue(int v, bool higher);
};

class UITimer : public platform::Component {
public:
  platform::FloatEvent onLerpChange;
  float Max() const { return max_; }
  void SetMax(float v);
  float Current() const { return current_; }
  void SetCurrent(float v);
  float LerpValue() const;

private:
  // Private, so a change has to go through the setters. Both start at 0, which means there is no
  // usable maximum to divide by until SetMax has supplied one.
  float max_ = 0.0f;
  float current_ = 0.0f;
};

// The numbers have gaps and do not follow the order of the ratios: Port_9x18_5 is 11, yet its
// shape lies between Port_9x16 and Port_9x19. Do not sort by them or use them as indexes.
enum class AspectRatioType {
  None = 0,
  Port_2x3 = 1,
  Port_3x4 = 3,
  Port_4x5 = 5,
  Port_9x16 = 7,
  Port_9x19 = 8,
  Port_9x19_5 = 9,
  Port_9x18_5 = 11
};

struct AspectRatioDefinition {
  float AR = 0.0f;  // width / height
  AspectRatioType type = AspectRatioType::None;
};

class ScreenInfo {
public:
  // These are upright screens, so a taller one has a smaller number: 4 / 5 gives 0.8, while 9 /
  // 19.5 gives about 0.4615.
  static constexpr AspectRatioDefinition AR_2x3{0.6666667f, AspectRatioType::Port_2x3};
  static constexpr AspectRatioDefinition AR_3x4{0.75f, AspectRatioType::Port_3x4};
  static constexpr AspectRatioDefinition AR_4x5{0.8f, AspectRatioType::Port_4x5};
  static constexpr AspectRatioDefinition AR_9x16{0.5625f, AspectRatioType::Port_9x16};
  static constexpr AspectRatioDefinition AR_9x18_5{0.4864865f, AspectRatioType::Port_9x18_5};
  static constexpr AspectRatioDefinition AR_9x19{0.47368422f, AspectRatioType::Port_9x19};
  static constexpr AspectRatioDefinition AR_9x19_5{0.46153846f, AspectRatioType::Port_9x19_5};
  // The size matches the seven constants above. A new shape needs an enum value, a constant, a
  // larger size here and an entry in the definition.
  static const std::array<AspectRatioDefinition, 7> allAR;

  static bool HasNotch() { return false; }
  static void CheckForEditorNotch() {}
  static AspectRatioType AspectRatio();
  // Size and table come in as arguments, so a shape can be worked out for a screen other than the
  // current one.
  static AspectRatioType AspectRatioFor(float width, float height, const std::vector<AspectRatioDefinition>& table);
};

enum class AspectRatioFixType { Width = 0, Height = 1, SizeDelta = 2, PositionAbsolute = 3, Scale = 4, Event = 5 };

class AspectRatioTrigger : public platform::Component {
public:
  struct Tweak {
    AspectRatioFixType type = AspectRatioFixType::Width;
    float height = 0.0f;
    float width = 0.0f;
    platform::Vector2 deltaSize{0.0f, 0.0f};
    platform::Vector3 position{0.0f, 0.0f, 0.0f};
    // One rather than zero, so a tweak whose scale was left alone does not stand for shrinking the
    // target to nothing.
    platform::Vector3 scale{1.0f, 1.0f, 1.0f};
    // Each new Tweak makes its own event, so the pointer starts out set. Copying a Tweak copies
    // only the pointer: a listener added through one copy is heard through the others too.
    std::shared_ptr<platform::VoidEvent> tweakEvent = std::make_shared<platform::VoidEvent>();
  };
  struct Adjustment {
    AspectRatioType aspectRatio = AspectRatioType::None;
    std::vector<Tweak> tweaks;
  };

  platform::Ref<platform::RectTransform> target;
  std::vector<Adjustment> adjustments;

  void Apply();
  AspectRatioType aspectRatio() const { return aspectRatio_; }
  // Applied once on waking, so target and adjustments must be set by then. Changing them later
  // takes another call to Apply.
  void Awake() override { Apply(); }

private:
  AspectRatioType aspectRatio_ = AspectRatioType::None;
};

class SafeArea : public platform::Component {
public:
  platform::Ref<platform::RectTransform> target;
  void Refresh();
  void ApplySafeArea(platform::Rect r);
  platform::Rect lastSafeArea() const { return lastSafeArea_; }
  // Start and OnEnable both refresh, so Refresh can run twice while the object comes up and has to
  // give the same result when repeated.
  void Start() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  void OnDisable() override { Refresh(); }

private:
  // An empty rectangle, which no usable screen reports, so the first real area differs from it.
  platform::Rect lastSafeArea_{0.0f, 0.0f, 0.0f, 0.0f};
};

class SplashScreenFade : public platform::Component {
public:
  // A plain pointer that carries no ownership. Check it for null at each use instead of storing
  // it, as the component can be destroyed.
  static SplashScreenFade* instance();
  float fadeLength = 1.0f;  // seconds [> 0]
  platform::Ref<platform::Image> logo;
  std::vector<platform::Ref<platform::Image>> splashSegments;
  bool destroyWhenDone = true;

  static void FadeOutScreen();
  void FadeOut();
  bool didFadeOut() const { return didFadeOut_; }
  void Awake() override;
  void OnDestroy() override;

private:
  platform::Routine _Fade();
  void SetAlpha(float alpha);
  bool didFadeOut_ = false;
  // Kept apart from didFadeOut_, so a fade still under way can be told from one that has finished.
  bool fading_ = false;
};

class SizeCopyOnChange : public platform::Component {
public:
  platform::Ref<platform::RectTransform> copyTo;
  bool copyHeight = false;
  bool copyWidth = false;
  platform::Vector2 add{0.0f};

  void UpdateLayout();
  int pendingRuns() const { return run; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  void OnRectTransformDimensionsChange();
  platform::Routine _NextFrame();
  platform::Ref<platform::RectTransform> rct;
  platform::Coroutine running;
  int run = 0;
  // Kept so that the very listener that was added can be removed again; one left behind would call
  // into a destroyed component.
  platform::Event<>::ListenerId listener_ = 0;
  bool nudging_ = false;
};

class NameAsLabel : public platform::Component {
public:
  enum class UpdateType { Once = 0, Always = 1 };
  platform::Ref<SetTextCore> label;
  StringCaseUtility::StringCases useCase = StringCaseUtility::StringCases::Title;
  UpdateType update = UpdateType::Once;

  // Gives the object's own name as it stands, not what the label shows; useCase plays no part
  // here.
  std::string text() const { return gameObject().name(); }
  void SetText(const std::string& value);
  void SetCase(StringCaseUtility::StringCases c);
  void UpdateText();
  void Start() override;
  void Update() override;
};

class DPIDragThreshold : public platform::Component {
public:
  platform::Ref<platform::EventSystem> eventSystem;
  int baseDragThreshold = 5;  // pixels at 160 dpi
  void UpdateNow();
  float dpiScalar() const { return dpiScalar_; }
  // Worked out once at the start, so assigning another eventSystem later needs a new call to
  // UpdateNow.
  void Start() override { UpdateNow(); }

private:
  float dpiScalar_ = 1.0f;
};

// An integer range for tunables that scale between two ends; interpolates like the game's
// integer ranges.
struct IntRange {
  // Worked example for Lerp: from 20 to 25 at t = 0.5 the sum is 20 - 10 + 12.5 = 22.5, which
  // rounds to the even neighbour 22.
  int min = 0;
  int max = 0;
  // Nearest int (halves to even) of min - min*t + max*t in floats, clamped to the range.
  int Lerp(float t) const;
  float InverseLerp(float v) const;
};

class ScaleToResolution : public platform::Component {
public:
  IntRange fontSizes{20, 40};
  // A width of 1080 lies halfway through this range, and halfway through fontSizes is 30.
  IntRange screenWidth{720, 1440};
  IntRange screenHeight{1280, 2560};
  float useWidth = 1.0f;  // 0: height decides, 1: width decides
  platform::Ref<platform::Text> text;
  int inUse() const { return inUse_; }
  void Start() override;

private:
  int inUse_ = 0;
};

// Opens the link of a rich text that the player taps.
class OpenHyperlinks : public platform::Component,
                       public platform::IPointerClickHandler,
                       public platform::IPointerDownHandler,
                       public platform::IPointerUpHandler {
public:
  platform::Ref<platform::RichText> richText;
  // The camera that sees the text. Overlay canvases are hit in screen space, so any
  // component standing for the camera does; a missing one is reported.
  platform::Ref<platform::Component> m_Camera;
  // Tests and the developer screen replace how a URL is opened.
  std::function<bool(const std::string&)> urlOpener;

  // Only "https://" followed by a host, without spaces or control characters, is ever opened.
  static bool IsHttpsAddress(const std::string& url);

  void OnPointerDown(platform::PointerEventData&) override {}
  void OnPointerUp(platform::PointerEventData&) override {}
  void OnPointerClick(platform::PointerEventData& data) override;
};

template <typename TSomeItem>
class UI_BaseDynamicContentPanel : public platform::Component {
public:
  platform::Ref<platform::RectTransform> content;
  std::vector<platform::Ref<TSomeItem>> items;

  // Destroys the whole object of each item, not just the component. Get gives null for an item
  // that is already gone, so such entries are skipped and then dropped with the rest.
  void ClearItems() {
    for (const auto& item : items) {
      if (TSomeItem* i = item.Get()) platform::Destroy(i->gameObject());
    }
    items.clear();
  }
  // Searches below the panel's own object, inactive children included, and not below content, so
  // items under a content placed elsewhere are not found. The search for an equal Ref makes
  // repeated calls harmless: an item already listed is not added twice.
  void FindExistingItems() {
    for (TSomeItem* found : GetComponentsInChildren<TSomeItem>(true)) {
      const platform::Ref<TSomeItem> ref(found);
      if (std::find(items.begin(), items.end(), ref) == items.end()) items.push_back(ref);
    }
  }
  // Builds one copy of the template per action under content, then calls the action with it.
  void AddInstancesOf(const std::function<TSomeItem&(platform::Transform*)>& makeTemplate,
                      const std::vector<std::function<void(TSomeItem&)>>& actions) {
    for (const auto& action : actions) {
      // Without a content rectangle the copies go under the panel itself. The factory returns a
      // reference, so it has no way to report failure by null.
      TSomeItem& item = makeTemplate(content ? &content->transform() : &transform());
      // Listed before the action runs, so the action can already find its item in the list and
      // ClearItems will remove it even if the action throws.
      items.emplace_back(&item);
      action(item);
    }
  }
  virtual void Open() { gameObject().SetActive(true); }
  // Ignores the section name and forwards to the virtual Open, so overriding that one covers both.
  // A subclass that declares only one of the two hides the other from callers holding the subclass
  // type, unless it adds a using declaration.
  virtual void Open(const std::string& /*sectionName*/) { Open(); }
  virtual void Close() { gameObject().SetActive(false); }
};

namespace Performance {

class FPSCounter : public platform::Component {
public:
  bool GroupSampling = true;
  int SampleSize = 20;
  platform::Ref<platform::Text> TargetText;
  int UpdateTextEvery = 1;
  int MaxTextLength = 5;
  bool Smoothed = true;
  bool ForceIntResult = true;
  bool UseSystemTick = false;
  bool UseColors = true;
  platform::Color Good = platform::Colors::Green;
  platform::Color Okay = platform::Colors::Yellow;
  platform::Color Bad = platform::Colors::Red;
  // The defaults split the rate into below 30, from 30 to just under 60, and 60 upwards. BadBelow
  // has to stay under OkayBelow or the middle band vanishes.
  int OkayBelow = 60;
  int BadBelow = 30;

  float Framerate() const { return framerate_; }
  void Start() override;
  void Update() override;

private:
  std::vector<float> samples_;
  int sampleIndex_ = 0;
  int textCounter_ = 0;
  float framerate_ = 0.0f;
  // Negative, a value a running clock does not give, so it can mark that no tick has been taken
  // yet.
  double lastTick_ = -1.0;
  int tickFrames_ = 0;
  float smoothed_ = 0.0f;
};

}  // namespace Performance

template <typename TKey, typename TValue>
struct Lookup {
  // The braces zero plain types, so a fresh entry with an int key holds 0 and not a random value.
  TKey key{};
  TValue value{};
};

class SpriteLookups {
public:
  platform::SpriteRef defaultTexture;
  // A plain list, so nothing here stops two entries from carrying the same key.
  std::vector<Lookup<int, platform::SpriteRef>> lookups;
  int previewValue = 0;
  platform::SpriteRef preview;

  platform::SpriteRef Get(int value) const;
  // Goes through Get, so the preview shows exactly what a caller would receive for the same
  // number.
  void UpdatePreview() { preview = Get(previewValue); }
};

class AtlasLookups {
public:
  // Shared ownership keeps the atlas alive as long as this table holds it; null until one is
  // assigned.
  std::shared_ptr<platform::SpriteAtlas> atlas;
  std::vector<Lookup<std::string, std::string>> lookups;
  std::string previewValue;
  platform::SpriteRef preview;

  std::string Get(const std::string& value) const;
  void AddAllFromAtlas();
  std::vector<std::string> GetPreviewValue() const;
  void UpdatePreview();
};

namespace CanvasExtensions {
platform::Vector2 ConvertScreenPoint(const platform::Canvas& canvas, platform::Vector2 screenPoint);
}
namespace RectTransformExtensions {
void SetAnchorX(platform::RectTransform& rect, float min, float max, float pivot);
void SetAnchorY(platform::RectTransform& rect, float min, float max, float pivot);
}  // namespace RectTransformExtensions
namespace MathUGUI {
platform::RectBounds GetBounds(const platform::RectTransform& rect);
bool IsFullyVisibleIN(const platform::RectTransform& rect, const platform::RectTransform& viewport);
bool IsPartiallyVisibleIN(const platform::RectTransform& rect, const platform::RectTransform& viewport);
}  // namespace MathUGUI

}  // namespace Korvel
