/*
 * Formats a value with stringFormat and shows the text on a label, on rich text or through an
 * event, optionally with a colour fade. SetTextFormat fills a kept buffer and passes it to
 * SetTextNoFormat, whose overrides run the base version first, to store the text and perhaps
 * activate the object, before showing it.
 */
#include "framework/ui_kit/set_text.h"

#include "framework/core/core.h"

namespace Korvel {

namespace {
// The longest a placeholder's value shows: a 64-bit number with its sign and group separators
// ("-9,223,372,036,854,775,808" is 26), two decimals more, or a short label.
constexpr std::size_t kLongestValue = 32;
}  // namespace

// An estimate for reserving, not a limit on the text. "Score: {0}" has 10 characters and one
// placeholder, giving 42; in "{{{0}}}" the first two braces are one escape, so it gives 7 + 32 =
// 39.
std::size_t SetTextCore::LongestText(std::string_view format) {
  std::size_t placeholders = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '{') continue;
    if (i + 1 < format.size() && format[i + 1] == '{') {
      ++i;  // an escaped brace
      continue;
    }
    ++placeholders;
  }
  return format.size() + placeholders * kLongestValue;
}

void SetTextCore::ReserveRoom() {
  const std::size_t room = LongestText(stringFormat);
  formatted_.reserve(room);
  lastText_.reserve(room);
  ReserveShown(room);
}

std::string SetTextCore::FormatValue(const platform::FormatArg& value) {
  std::string out;
  FormatValueTo(out, value);
  return out;
}

// A bad stringFormat is logged and the value shown plainly instead. The fallback runs outside the
// try, so an exception from it reaches the caller.
void SetTextCore::FormatValueTo(std::string& out, const platform::FormatArg& value) {
  try {
    platform::FormatArgsTo(out, stringFormat, std::span<const platform::FormatArg>(&value, 1));
  } catch (const std::exception& e) {
    DevLog::LogError(this, "UI", "Bad text format \"" + stringFormat + "\": " + e.what());
    platform::FormatArgsTo(out, "{0}", std::span<const platform::FormatArg>(&value, 1));
  }
}

void SetTextCore::SetTextFormat(const platform::FormatArg& value) {
  FormatValueTo(formatted_, value);
  SetTextNoFormat(formatted_);
}

void SetTextCore::SetTextNoFormat(const std::string& text) {
  lastText_ = text;
  if (showOnSet && !gameObject().activeSelf()) gameObject().SetActive(true);
}

void SetTextUI::Awake() {
  if (!textUI) textUI = GetComponent<platform::Text>();
  SetTextCore::Awake();
}

void SetTextUI::ReserveShown(std::size_t chars) {
  if (!textUI) textUI = GetComponent<platform::Text>();
  if (platform::Text* t = textUI.Get()) t->ReserveText(chars);
}

// The base goes first because activating the object can run Awake, which fills textUI.
void SetTextUI::SetTextNoFormat(const std::string& text) {
  SetTextCore::SetTextNoFormat(text);
  // The same text again (a score that did not move) leaves the label as it is.
  if (platform::Text* t = textUI.Get(); t != nullptr && t->text() != text) t->SetText(text);
}

void SetTextUI::SetColor(platform::Color color) {
  if (platform::Text* t = textUI.Get()) t->SetColor(color);
}

void SetTextRich::Awake() {
  if (!textMesh) textMesh = GetComponent<platform::RichText>();
  SetTextCore::Awake();
}

void SetTextRich::ReserveShown(std::size_t chars) {
  if (!textMesh) textMesh = GetComponent<platform::RichText>();
  if (platform::RichText* t = textMesh.Get()) t->ReserveText(chars);
}

void SetTextRich::SetTextNoFormat(const std::string& text) {
  SetTextCore::SetTextNoFormat(text);
  if (platform::RichText* t = textMesh.Get(); t != nullptr && t->text() != text) t->SetText(text);
}

void SetTextRich::SetColor(platform::Color color) {
  if (platform::RichText* t = textMesh.Get()) t->SetColor(color);
}

// Fires for an unchanged text too, unlike the label versions.
void SetTextEvent::SetTextNoFormat(const std::string& text) {
  SetTextCore::SetTextNoFormat(text);
  onTextChange.Invoke(text);
}

void TextColorAnimation::Awake() {
  SetTextEvent::Awake();
  if (hideOnAwake) HideNow();
}

void TextColorAnimation::StopAnimation() {
  if (animation) StopCoroutine(animation);
  animation = {};
}

// A set handle is not enough; the engine knows whether the routine still runs.
bool TextColorAnimation::IsAnimating() const {
  return animation && platform::Engine::Instance().routines().IsRunning(animation);
}

void TextColorAnimation::HideNow() {
  StopAnimation();
  onColorChange.Invoke(platform::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void TextColorAnimation::Restart() {
  if (hideOnAwake) {
    HideNow();
  } else {
    StopAnimation();
    gameObject().SetActive(true);
  }
}

// Checked after the base call, which may have just activated the object. The old fade is stopped
// so that two never drive the colour together.
void TextColorAnimation::SetTextNoFormat(const std::string& text) {
  SetTextEvent::SetTextNoFormat(text);
  if (gameObject().activeInHierarchy()) {
    StopAnimation();
    animation = StartCoroutine(_HandleAnimation());
  }
}

// With fadeTime 0.5 and frames of 0.2 s, the gradient is read at 0.4, 0.8 and then 1, clamped from
// 1.2. A fadeTime of 0 skips the loop and its division.
platform::Routine TextColorAnimation::_HandleAnimation() {
  float t = 0.0f;
  while (t < fadeTime) {
    t += platform::Time::DeltaTime();
    onColorChange.Invoke(colorOverTime.Evaluate(platform::Mathf::Clamp01(t / fadeTime)));
    co_await platform::NextFrame{};
  }
  // Sends the end colour even when the loop never ran.
  onColorChange.Invoke(colorOverTime.Evaluate(1.0f));
  whenDone.Invoke();
  animation = {};
  if (hideWhenDone) gameObject().SetActive(false);
}

// If activeSelf is still true, a parent was switched off. Deactivating this object as well keeps a
// cut-off fade from reappearing when the parent returns.
void TextColorAnimation::OnDisable() {
  if (gameObject().activeSelf() && hideWhenDone) gameObject().SetActive(false);
}

}  // namespace Korvel
