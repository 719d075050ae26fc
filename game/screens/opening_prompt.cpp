#include "game/screens/opening_prompt.h"

// A Show during a pending hide wins: the next run's prompt must not vanish because the last
// one's hide step was still waiting.
void OpeningPrompt::Show() {
  if (hiding_) StopCoroutine(hiding_);
  hiding_ = {};
  if (platform::Transform* t = textTransform.Get()) t->gameObject().SetActive(true);
}

void OpeningPrompt::Hide() {
  if (!gameObject().activeInHierarchy()) {
    if (platform::Transform* t = textTransform.Get()) t->gameObject().SetActive(false);
    return;
  }
  if (hiding_) StopCoroutine(hiding_);
  hiding_ = StartCoroutine(_Hide());
}

bool OpeningPrompt::IsShown() const {
  const platform::Transform* t = textTransform.Get();
  return t != nullptr && t->gameObject().activeSelf();
}

platform::Routine OpeningPrompt::_Hide() {
  if (platform::FeedbackPlayer* f = feedback.Get()) f->PlayFeedbacks();
  co_await platform::WaitForSeconds{hideDelay};
  hiding_ = {};
  if (platform::Transform* t = textTransform.Get()) t->gameObject().SetActive(false);
}
