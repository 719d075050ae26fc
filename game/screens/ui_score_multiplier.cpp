/*
 * Shows the badge while the multiplier is above 1 and, once it falls back, hides it after the lose
 * animation's delay; hiding_ holds that pending hide.
 */
#include "game/screens/ui_score_multiplier.h"

void UI_ScoreMultiplier::SetMultiplier(float multiplier) {
  platform::GameObject& widget = gameObject();
  if (multiplier <= 1.0f) {
    if (widget.activeInHierarchy() && !hiding_) hiding_ = StartCoroutine(_Hide());
    return;
  }
  // A rise during the hide delay keeps the badge: the pending hide would otherwise take away a
  // streak that is running again.
  if (hiding_) {
    StopCoroutine(hiding_);
    hiding_ = {};
  }
  if (!widget.activeSelf()) {
    // A badge that was inactive is just switched on; one already active gets the bump, even when
    // the value repeats.
    widget.SetActive(true);
  } else if (platform::UiAnimator* a = anim.Get()) {
    a->SetTrigger(bumpParam);
  }
  Korvel::SetTextCore* text = scoreMultiplier.Get();
  if (text == nullptr) return;
  if (!text->gameObject().activeSelf()) text->gameObject().SetActive(true);
  if (multiplier != shown_) {
    text->SetText(multiplier);
    shown_ = multiplier;
  }
}

platform::Routine UI_ScoreMultiplier::_Hide() {
  if (platform::UiAnimator* a = anim.Get()) a->SetTrigger(loseParam);
  co_await platform::WaitForSeconds{hideLength};
  // Cleared before the badge is deactivated, so a later rise finds no finished coroutine to stop.
  hiding_ = {};
  if (Korvel::SetTextCore* text = scoreMultiplier.Get()) text->gameObject().SetActive(false);
  gameObject().SetActive(false);
}

void UI_ScoreMultiplier::Clear() {
  if (hiding_) StopCoroutine(hiding_);
  hiding_ = {};
  gameObject().SetActive(false);
}
