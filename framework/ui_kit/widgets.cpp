/*
 * Drives fill bars, counters, screen fitting, the splash fade, size copying, name labels, links, a
 * frame-rate readout and picture lookups, which work largely on their own. Work spread over frames
 * runs in coroutines, with a handle or flag in the component marking one as running. A new request
 * looks at that mark and joins the running routine or is dropped, instead of starting a second
 * one. The mark therefore has to be cleared when the routine ends.
 */
#include "framework/ui_kit/widgets.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "framework/core/core.h"

namespace Korvel {

using namespace platform;

// ---- Fillbar

bool Fillbar::SetFill(float lerp, bool animateRequested) {
  if (animateRequested) {
    if (Mathf::Approximately(lerp, currentGoal)) return false;
    currentGoal = lerp;
    // An inactive bar cannot run a routine; it shows the goal at once below instead.
    if (animate && gameObject().activeInHierarchy()) {
      if (animationRoutine) return true;  // the running animation heads for the new goal
      // Already there (a bar stopped mid-way by disabling): a routine would end within its
      // first step, before its handle is stored, and then look as if it were running forever.
      if (Mathf::Approximately(currentLerp, currentGoal)) return true;
      animationRoutine = StartCoroutine(_MoveToGoal());
      return true;
    }
  }
  currentGoal = currentLerp = lerp;
  if (Image* f = fill.Get()) f->SetFillAmount(lerp);
  return true;
}

// The counts become floats before the subtraction, as unsigned values would wrap when current is
// below min; the negative fraction is then clamped to 0. For 30 between 20 and 60 the fill is 10 /
// 40 = 0.25, and an empty range gives 0.
bool Fillbar::SetFill(unsigned current, unsigned min, unsigned max, bool animateFill) {
  float fraction = 0.0f;
  if (max != min) {
    fraction = Mathf::Clamp01((static_cast<float>(current) - static_cast<float>(min)) /
                              (static_cast<float>(max) - static_cast<float>(min)));
  }
  return SetFill(fraction, animateFill);
}

void Fillbar::SetFillAndText(unsigned current, unsigned min, unsigned max, bool animateFill) {
  if (!SetFill(current, min, max, animateFill)) return;
  if (SetTextCore* t = txtElement.Get()) t->SetTextNoFormat(Format(format_.c_str(), current, max));
}

// The goal is read anew each frame, which lets SetFill redirect a running animation by changing
// currentGoal alone. animSpeed is fill per second: at 0.5 the way from 0.2 to 0.7 takes one
// second. The handle is cleared before the end, or later animated calls would rely on a routine
// that is gone.
Routine Fillbar::_MoveToGoal() {
  while (true) {
    if (Mathf::Approximately(currentLerp, currentGoal)) {
      animationRoutine = {};
      co_return;
    }
    currentLerp = Mathf::MoveTowards(currentLerp, currentGoal, animSpeed * Time::DeltaTime());
    if (Image* f = fill.Get()) f->SetFillAmount(currentLerp);
    co_await NextFrame{};
  }
}

void Fillbar::OnDisable() {
  if (animationRoutine) StopCoroutine(animationRoutine);
  animationRoutine = {};
}

// ---- Counter, UITimer

bool Counter::Add(int plus) {
  if (plus == 0) return false;
  return _HandleValue(lastValue + plus, plus > 0);
}

bool Counter::Subtract(int min) {
  if (min == 0) return false;
  return _HandleValue(lastValue - min, min < 0);
}

// The value is stored before the events go out, so a listener that changes the counter again
// starts from the new value. Listeners for any change run before those for up or down.
bool Counter::_HandleValue(int v, bool higher) {
  if (v == lastValue) return false;
  lastValue = v;
  onValueChanged.Invoke(v);
  if (higher) {
    onValueUp.Invoke(v);
  } else {
    onValueDown.Invoke(v);
  }
  return true;
}

void UITimer::SetMax(float v) {
  max_ = v;
  onLerpChange.Invoke(LerpValue());
}

void UITimer::SetCurrent(float v) {
  current_ = v;
  onLerpChange.Invoke(LerpValue());
}

float UITimer::LerpValue() const { return Mathf::InverseLerp(0.0f, max_, current_); }

// ---- Screen shape

const std::array<AspectRatioDefinition, 7> ScreenInfo::allAR = {AR_2x3,    AR_3x4,  AR_4x5,   AR_9x16,
                                                                AR_9x18_5, AR_9x19, AR_9x19_5};

// Picks the entry whose AR is nearest to width divided by height, which is 0.5625 for 1080 by
// 1920. None doubles as the mark for nothing chosen yet, so the first entry is taken whatever its
// distance. An empty table or a height of zero or less yields None.
AspectRatioType ScreenInfo::AspectRatioFor(float width, float height, const std::vector<AspectRatioDefinition>& table) {
  if (table.empty() || height <= 0.0f) return AspectRatioType::None;
  const float ratio = width / height;
  AspectRatioType best = AspectRatioType::None;
  float bestDistance = 0.0f;
  for (const AspectRatioDefinition& d : table) {
    const float distance = std::fabs(ratio - d.AR);
    if (best == AspectRatioType::None || distance <= bestDistance) {  // a later entry wins a tie
      best = d.type;
      bestDistance = distance;
    }
  }
  return best;
}

AspectRatioType ScreenInfo::AspectRatio() {
  return AspectRatioFor(static_cast<float>(UiScreen::width()), static_cast<float>(UiScreen::height()),
                        std::vector<AspectRatioDefinition>(allAR.begin(), allAR.end()));
}

void AspectRatioTrigger::Apply() {
  aspectRatio_ = ScreenInfo::AspectRatio();
  RectTransform* t = target.Get();
  for (Adjustment& adjustment : adjustments) {
    if (adjustment.aspectRatio != aspectRatio_) continue;
    for (Tweak& tweak : adjustment.tweaks) {
      if (t == nullptr) {
        if (tweak.type == AspectRatioFixType::Event) tweak.tweakEvent->Invoke();
        continue;
      }
      // The values are read again for each tweak, so tweaks in one list add up: a Width followed
      // by a Height keeps both.
      Vector2 size = t->sizeDelta();
      Vector3 position = t->anchoredPosition3D();
      Vector3 scale = t->transform().localScale();
      switch (tweak.type) {
        case AspectRatioFixType::Width:
          size.x = tweak.width;
          break;
        case AspectRatioFixType::Height:
          size.y = tweak.height;
          break;
        case AspectRatioFixType::SizeDelta:
          size = tweak.deltaSize;
          break;
        case AspectRatioFixType::PositionAbsolute:
          position = tweak.position;
          break;
        case AspectRatioFixType::Scale:
          scale = tweak.scale;
          break;
        case AspectRatioFixType::Event:
          tweak.tweakEvent->Invoke();
          break;
      }
      t->SetSizeDelta(size);
      t->SetAnchoredPosition3D(position);
      t->transform().SetLocalScale(scale);
    }
  }
}

void SafeArea::Refresh() {
  if (!target) return;
  if (enabled()) {
    ApplySafeArea(UiScreen::safeArea());
  } else {
    ApplySafeArea(Rect{0.0f, 0.0f, static_cast<float>(UiScreen::width()), static_cast<float>(UiScreen::height())});
  }
}

// Anchors are fractions of the screen: a safe area from y 120 with height 2160 on a 2400 high
// screen gives 0.05 and 0.95. The area is remembered only once applied, and an unchanged one is
// skipped.
void SafeArea::ApplySafeArea(Rect r) {
  RectTransform* t = target.Get();
  if (t == nullptr || r == lastSafeArea_) return;
  const Vector2 screen(static_cast<float>(UiScreen::width()), static_cast<float>(UiScreen::height()));
  t->SetAnchorMin(r.position() / screen);
  t->SetAnchorMax((r.position() + r.size()) / screen);
  lastSafeArea_ = r;
}

// ---- Splash

namespace {
Ref<SplashScreenFade>& SplashInstance() {
  static Ref<SplashScreenFade> instance;
  return instance;
}
}  // namespace

SplashScreenFade* SplashScreenFade::instance() { return SplashInstance().Get(); }

void SplashScreenFade::Awake() {
  DontDestroyOnLoad(gameObject());
  SplashInstance() = this;
}

void SplashScreenFade::OnDestroy() {
  // A newer splash may have taken the place in its Awake; destroying the older one must then leave
  // it registered.
  if (SplashInstance().Get() == this) SplashInstance().Reset();
}

void SplashScreenFade::FadeOutScreen() {
  if (SplashScreenFade* s = instance()) s->FadeOut();
}

void SplashScreenFade::FadeOut() {
  if (didFadeOut_ || fading_) return;
  fading_ = true;
  StartCoroutine(_Fade());
}

void SplashScreenFade::SetAlpha(float alpha) {
  auto apply = [alpha](Image* img) {
    if (img == nullptr) return;
    Color c = img->color();
    c.a = alpha;
    img->SetColor(c);
  };
  apply(logo.Get());
  for (const Ref<Image>& s : splashSegments) apply(s.Get());
}

Routine SplashScreenFade::_Fade() {
  float lerp = 0.0f;
  // The lower bound keeps a zero fadeLength from dividing by zero. A length of 2 gives speed 0.5,
  // so a frame of 0.1 seconds takes 0.05 off the alpha.
  const float speed = 1.0f / std::max(fadeLength, 1e-4f);
  while (lerp <= 1.0f) {
    lerp += Time::DeltaTime() * speed;
    SetAlpha(Mathf::Clamp01(1.0f - lerp));
    co_await NextFrame{};
  }
  SetAlpha(0.0f);
  didFadeOut_ = true;
  fading_ = false;
  if (destroyWhenDone) {
    // Dropped here and not left to OnDestroy, so instance() stops giving out an object that is
    // about to go.
    SplashInstance().Reset();
    Destroy(gameObject());
  } else {
    gameObject().SetActive(false);
  }
}

// ---- SizeCopyOnChange

void SizeCopyOnChange::Awake() {
  rct = GetComponent<RectTransform>();
  if (RectTransform* r = rct.Get())
    listener_ = r->onDimensionsChanged().Add([this] { OnRectTransformDimensionsChange(); });
}

// The listener captures this component, so it must not stay registered longer than the component
// lives. Id 0 stands for never registered.
void SizeCopyOnChange::OnDestroy() {
  if (RectTransform* r = rct.Get(); r != nullptr && listener_ != 0) r->onDimensionsChanged().Remove(listener_);
}

void SizeCopyOnChange::OnEnable() {
  StopAllCoroutines();
  running = {};
  run = 0;
}

// The handle and the count are reset together with the routine: a handle left set would make later
// changes only raise the count, with no routine to work it off.
void SizeCopyOnChange::OnDisable() {
  StopAllCoroutines();
  running = {};
  run = 0;
}

// A change asks for two layout passes, one per frame. Changes during that time share the running
// routine and top the count up to two at most: with one pass left, a new change makes it two.
void SizeCopyOnChange::OnRectTransformDimensionsChange() {
  if (nudging_ || !isActiveAndEnabled()) return;
  if (running) {
    run = std::min(run + 1, 2);
  } else {
    run = 2;
    running = StartCoroutine(_NextFrame());
  }
}

Routine SizeCopyOnChange::_NextFrame() {
  while (run > 0) {
    co_await NextFrame{};
    UpdateLayout();
    run -= 1;
  }
  running = {};
}

void SizeCopyOnChange::UpdateLayout() {
  Canvas::ForceUpdateCanvases();
  if (!rct) rct = GetComponent<RectTransform>();
  RectTransform* own = rct.Get();
  RectTransform* to = copyTo.Get();
  if (own == nullptr || to == nullptr || (!copyWidth && !copyHeight)) return;
  // A nudge forces a layout pass; our own listener must not take it for a real change.
  nudging_ = true;
  const Vector2 size = own->sizeDelta();
  own->SetSizeDelta(size + Vector2(0.1f, 0.0f));
  own->SetSizeDelta(size);
  nudging_ = false;
  const Rect ownRect = own->rect();
  const Rect toRect = to->rect();
  const Vector2 wanted(copyWidth ? ownRect.width : toRect.width, copyHeight ? ownRect.height : toRect.height);
  to->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, wanted.x + add.x);
  to->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, wanted.y + add.y);
}

// ---- NameAsLabel

void NameAsLabel::SetText(const std::string& value) {
  gameObject().SetName(StringCaseUtility::ConvertCase(value, useCase));
  UpdateText();
}

// The conversion starts from the name as it stands, not from the text first given: a name once
// made UPPER stays so under FirstToUpper, which raises one letter and lowers none.
void NameAsLabel::SetCase(StringCaseUtility::StringCases c) {
  useCase = c;
  SetText(gameObject().name());
}

void NameAsLabel::UpdateText() {
  if (!label) label = GetComponentInChildren<SetTextCore>(true);
  if (SetTextCore* l = label.Get()) l->SetText(gameObject().name());
}

void NameAsLabel::Start() { SetText(gameObject().name()); }

void NameAsLabel::Update() {
  UpdateText();
  if (update == UpdateType::Once) SetEnabled(false);
}

// ---- DPIDragThreshold, ScaleToResolution

void DPIDragThreshold::UpdateNow() {
  // Dense screens need more pixels for the same finger travel. With a base of 10, 480 dpi gives
  // 30, while 80 dpi would give 5 and so keeps the base.
  dpiScalar_ = UiScreen::dpi() / 160.0f;
  if (EventSystem* es = eventSystem.Get()) {
    es->pixelDragThreshold =
        std::max(baseDragThreshold, static_cast<int>(dpiScalar_ * static_cast<float>(baseDragThreshold)));
  }
}

// The bounds are sorted because std::clamp needs them in order, so min may be above max. From 20
// to 40 at 0.25 the sum is 20 - 5 + 10 = 25; a t outside 0 to 1 stops at the nearer end.
int IntRange::Lerp(float t) const {
  const float fmin = static_cast<float>(min);
  const float fmax = static_cast<float>(max);
  return std::clamp(Mathf::RoundToInt(fmin - fmin * t + fmax * t), std::min(min, max), std::max(min, max));
}

float IntRange::InverseLerp(float v) const {
  return Mathf::InverseLerp(static_cast<float>(min), static_cast<float>(max), v);
}

void ScaleToResolution::Start() {
  const float w = screenWidth.InverseLerp(static_cast<float>(UiScreen::width()));
  const float h = screenHeight.InverseLerp(static_cast<float>(UiScreen::height()));
  // useWidth blends the two: 0 takes the height alone, 1 the width alone. With w 0.8, h 0.4 and
  // useWidth 0.5, f is 0.6, which in a font range of 20 to 40 gives 32.
  const float f = h + (w - h) * useWidth;
  inUse_ = fontSizes.Lerp(f);
  if (Text* t = text.Get()) t->fontSize = static_cast<float>(inUse_);
}

// ---- OpenHyperlinks

bool OpenHyperlinks::IsHttpsAddress(const std::string& url) {
  static constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  const char first = url[kScheme.size()];
  if (first == '/' || first == '@' || first == ':' || first == '?' || first == '#') return false;  // needs a host
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
  }
  return true;
}

void OpenHyperlinks::OnPointerClick(PointerEventData& data) {
  static constexpr const char* kCategory = "RichText";  // the text renderer's short name
  RichText* t = richText.Get();
  if (t == nullptr) {
    DevLog::Log(this, kCategory, "Missing rich text to open links from");
    return;
  }
  if (!m_Camera) {
    DevLog::Log(this, kCategory, "Missing Camera!");
    return;
  }
  const int index = t->FindIntersectingLink(data.position);
  if (index < 0) return;
  // The list is kept in a local because id refers into it until the end of the method.
  const std::vector<Text::LinkInfo> links = t->linkInfo();
  const std::string& id = links[static_cast<std::size_t>(index)].id;
  // Link texts come from data that may be edited or downloaded; only an encrypted web address
  // may leave the game (no plain http, no file:, intent: or custom schemes).
  if (!IsHttpsAddress(id)) {
    DevLog::LogError(kCategory, "Refusing to open a link that is not an https address: " + id);
    return;
  }
  if (urlOpener) {
    urlOpener(id);
  } else {
    Application::OpenURL(id);
  }
  DevLog::Log(this, kCategory, "Opening link: " + id);
}

// ---- FPSCounter

namespace Performance {

void FPSCounter::Start() {
  // At least one slot must exist, as Update takes the index modulo the size. The small preset
  // makes a grouped average climb at first: with 10 slots a first reading of 60 shows about 6.
  samples_.assign(static_cast<std::size_t>(std::max(1, SampleSize)), 0.001f);
  if (!TargetText) SetEnabled(false);
}

void FPSCounter::Update() {
  float fps = 0.0f;
  if (UseSystemTick) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    ++tickFrames_;
    // A negative lastTick_ means the clock has not started. Until a full second has passed, the
    // previous smoothed_ stays on show; 90 frames over 1.5 seconds then give 60.
    if (lastTick_ < 0.0) lastTick_ = now;
    if (now - lastTick_ >= 1.0) {
      smoothed_ = static_cast<float>(tickFrames_ / (now - lastTick_));
      tickFrames_ = 0;
      lastTick_ = now;
    }
    fps = smoothed_;
  } else {
    const float dt = Smoothed ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    const float raw = dt > 0.0f ? 1.0f / dt : 0.0f;
    // A tenth of the difference is taken each frame, so from 60 a raw 30 gives 57. With nothing
    // positive stored yet the raw value is taken whole, which spares a slow climb from zero.
    smoothed_ = Smoothed ? (smoothed_ <= 0.0f ? raw : smoothed_ + (raw - smoothed_) * 0.1f) : raw;
    fps = smoothed_;
  }
  if (GroupSampling) {
    samples_[static_cast<std::size_t>(sampleIndex_)] = fps;
    sampleIndex_ = (sampleIndex_ + 1) % static_cast<int>(samples_.size());
    float sum = 0.0f;
    for (float s : samples_) sum += s;
    fps = sum / static_cast<float>(samples_.size());
  }
  if (ForceIntResult) fps = std::trunc(fps);
  framerate_ = fps;
  if (++textCounter_ < std::max(1, UpdateTextEvery)) return;
  textCounter_ = 0;
  Text* t = TargetText.Get();
  if (t == nullptr) return;
  std::string s = ForceIntResult ? std::to_string(static_cast<int>(fps)) : Format("{0:F1}", fps);
  if (MaxTextLength > 0 && s.size() > static_cast<std::size_t>(MaxTextLength))
    s.resize(static_cast<std::size_t>(MaxTextLength));
  t->SetText(s);
  if (UseColors)
    t->SetColor(fps < static_cast<float>(BadBelow) ? Bad : fps < static_cast<float>(OkayBelow) ? Okay : Good);
}

}  // namespace Performance

// ---- Lookups

SpriteRef SpriteLookups::Get(int value) const {
  // A key is the lowest value its sprite serves: with keys 0, 10 and 50, the value 30 gets the
  // sprite of 10, and a value below 0 gets defaultTexture. Pointers are sorted so that the list
  // keeps its own order, and the stable sort lets the later of two equal keys win.
  std::vector<const Lookup<int, SpriteRef>*> sorted;
  for (const auto& l : lookups) sorted.push_back(&l);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key < b->key; });
  SpriteRef result = defaultTexture;
  for (const auto* l : sorted) {
    if (l->key > value) break;
    result = l->value;
  }
  return result;
}

// Needs an exact match; the first of several equal keys wins, and no match gives an empty name.
std::string AtlasLookups::Get(const std::string& value) const {
  for (const auto& l : lookups) {
    if (l.key == value) return l.value;
  }
  return {};
}

void AtlasLookups::AddAllFromAtlas() {
  if (!atlas) return;
  for (const SpriteRef& s : atlas->sprites()) {
    // Sprites are compared by name with the stored values, not the keys, so keys filled in later
    // survive and a second run over the same atlas adds nothing.
    const bool known = std::any_of(lookups.begin(), lookups.end(), [&](const auto& l) { return l.value == s->name; });
    if (!known) lookups.push_back({std::string(), s->name});
  }
}

std::vector<std::string> AtlasLookups::GetPreviewValue() const {
  std::vector<std::string> keys;
  for (const auto& l : lookups) keys.push_back(l.key);
  return keys;
}

void AtlasLookups::UpdatePreview() { preview = atlas ? atlas->GetSprite(Get(previewValue)) : nullptr; }

// ---- Static helpers

namespace CanvasExtensions {
// Goes from the screen to the canvas's local plane and from there to world space, then drops the
// depth.
Vector2 ConvertScreenPoint(const Canvas& canvas, Vector2 screenPoint) {
  Vector2 local;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas.rectTransform(), screenPoint, local);
  return Vector2(canvas.transform().TransformPoint(Vector3(local, 0.0f)));
}
}  // namespace CanvasExtensions

namespace RectTransformExtensions {
void SetAnchorX(RectTransform& rect, float min, float max, float pivot) {
  rect.SetAnchorMin({min, rect.anchorMin().y});
  rect.SetAnchorMax({max, rect.anchorMax().y});
  rect.SetPivot({pivot, rect.pivot().y});
}
void SetAnchorY(RectTransform& rect, float min, float max, float pivot) {
  rect.SetAnchorMin({rect.anchorMin().x, min});
  rect.SetAnchorMax({rect.anchorMax().x, max});
  rect.SetPivot({rect.pivot().x, pivot});
}
}  // namespace RectTransformExtensions

namespace MathUGUI {
RectBounds GetBounds(const RectTransform& rect) {
  const auto corners = rect.GetWorldCorners();
  RectBounds b = RectBounds::MinMax(corners[0], corners[0]);
  b.Encapsulate(corners[2]);
  return b;
}
// Testing the two extreme corners is enough, as both bounds are boxes along the axes.
bool IsFullyVisibleIN(const RectTransform& rect, const RectTransform& viewport) {
  const RectBounds b = GetBounds(rect);
  const RectBounds v = GetBounds(viewport);
  return v.Contains(b.min()) && v.Contains(b.max());
}
bool IsPartiallyVisibleIN(const RectTransform& rect, const RectTransform& viewport) {
  return GetBounds(viewport).Intersects(GetBounds(rect));
}
}  // namespace MathUGUI

}  // namespace Korvel
