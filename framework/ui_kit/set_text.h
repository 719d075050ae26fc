// The text setters every screen uses to show numbers and texts: a format string applied to
// a value, then shown through a plain text, a rich text or an event.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Korvel {

class SetTextCore : public platform::Component {
public:
  bool showOnSet = false;
  std::string stringFormat = "{0}";
  platform::VoidEvent onUpdateLocalization;

  void SetText(int value) { SetTextValue(platform::FormatArg(value)); }
  void SetText(double value) { SetTextValue(platform::FormatArg(value)); }
  void SetText(float value) { SetTextValue(platform::FormatArg(value)); }
  void SetText(const std::string& value) { SetTextValue(platform::FormatArg(value)); }
  void SetText(const char* value) { SetTextValue(platform::FormatArg(value)); }

  // The format with the value in placeholder 0; a broken format shows the bare value and logs.
  virtual std::string FormatValue(const platform::FormatArg& value);
  // The same into `out`, reusing its capacity.
  void FormatValueTo(std::string& out, const platform::FormatArg& value);
  virtual void SetTextFormat(const platform::FormatArg& value);
  virtual void SetTextNoFormat(const std::string& text);
  virtual void ValidateStringFormat() {}
  virtual void SetColor(platform::Color color) = 0;
  void OnUpdateLocalization() { onUpdateLocalization.Invoke(); }

  const std::string& lastText() const { return lastText_; }

  // The most characters the format shows: its own text with each placeholder at the longest
  // value it may hold (a 64-bit number with group separators and sign, a short label).
  static std::size_t LongestText(std::string_view format);
  // Takes room for LongestText(stringFormat) in every buffer a value passes through, so showing
  // any number (the largest score too) takes no memory. Waking does it; a format changed later,
  // or a setter shown before it wakes, calls it again.
  void ReserveRoom();

  void Awake() override { ReserveRoom(); }

protected:
  // The room in the text this shows on (a label, a rich text); none for an event.
  virtual void ReserveShown(std::size_t /*chars*/) {}

private:
  void SetTextValue(const platform::FormatArg& value) {
    ValidateStringFormat();
    SetTextFormat(value);
  }
  std::string lastText_;
  std::string formatted_;  // SetTextFormat's buffer, kept from one value to the next
};

class SetTextUI : public SetTextCore {
public:
  platform::Ref<platform::Text> textUI;
  void SetTextNoFormat(const std::string& text) override;
  void SetColor(platform::Color color) override;
  void Awake() override;

protected:
  void ReserveShown(std::size_t chars) override;
};

class SetTextRich : public SetTextCore {
public:
  platform::Ref<platform::RichText> textMesh;
  void SetTextNoFormat(const std::string& text) override;
  void SetColor(platform::Color color) override;
  void Awake() override;

protected:
  void ReserveShown(std::size_t chars) override;
};

class SetTextEvent : public SetTextCore {
public:
  platform::StringEvent onTextChange;
  platform::ColorEvent onColorChange;
  void SetTextNoFormat(const std::string& text) override;
  void SetColor(platform::Color color) override { onColorChange.Invoke(color); }
};

// After every text change, animates the colour along a gradient through onColorChange.
class TextColorAnimation : public SetTextEvent {
public:
  platform::Gradient colorOverTime;
  float fadeTime = 1.0f;  // seconds [> 0]
  bool hideOnAwake = false;
  bool hideWhenDone = false;
  platform::VoidEvent whenDone;

  void HideNow();
  void Restart();
  void SetTextNoFormat(const std::string& text) override;
  bool IsAnimating() const;

  void Awake() override;
  void OnDisable() override;

private:
  platform::Routine _HandleAnimation();
  void StopAnimation();
  platform::Coroutine animation;
};

}  // namespace Korvel
