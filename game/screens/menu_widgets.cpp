/*
 * Writes stat, skill and unlock values into the panel's images and labels, skipping a reference
 * that is not set.
 */
#include "game/screens/menu_widgets.h"

#include <algorithm>

#include "template/settings.h"

void UI_DinoStat::SetFill(float amount) {
  if (platform::Image* bar = fill.Get()) bar->SetFillAmount(amount);
}

void UI_DinoSkill::UpdateInfo(const SkillArtSettings* settings) {
  // Shown again here too, so a badge hidden for one dinosaur returns for the next.
  gameObject().SetActive(settings != nullptr);
  if (settings == nullptr) return;
  if (platform::Image* b = background.Get()) b->SetColor(settings->backgroundColor);
  if (Korvel::SetTextCore* t = title.Get()) t->SetText(settings->name);
}

void UI_UnlockProgress::SetPercentage(float amount) {
  if (Korvel::SetTextCore* text = fillPercentageText.Get()) {
    // The bar animates every frame; the text changes only when the whole percent does.
    const platform::FormatArg value(amount);
    platform::FormatArgsTo(next_, "{0:N0}", std::span<const platform::FormatArg>(&value, 1));
    // Going from 41.2 to 41.4 formats as 41 both times and leaves the label alone; written_ lets
    // the first value through regardless.
    if (!written_ || next_ != shown_) {
      shown_.swap(next_);
      written_ = true;
      text->SetText(shown_);
    }
  }
  if (platform::Image* bar = fill.Get()) bar->SetFillAmount(std::clamp(amount / 100.0f, 0.0f, 1.0f));
}
