/*
 * Replays the hint's punch on each call, but sets the text again only when it differs from what
 * was last shown, remembered as a number in shownTier_ or as a string in shown_.
 */
#include "game/screens/size_indicator.h"

void SizeIndicator::Replay() {
  if (platform::FeedbackPlayer* f = show.Get()) {
    f->Initialization();
    f->PlayFeedbacks();
  }
}

void SizeIndicator::Prepare() {
  if (platform::FeedbackPlayer* f = show.Get()) f->Initialization();
  if (Korvel::SetTextCore* t = text.Get()) t->ReserveRoom();
}

void SizeIndicator::Show(int sizeNeeded) {
  Replay();
  Korvel::SetTextCore* t = text.Get();
  if (t == nullptr || sizeNeeded == shownTier_) return;
  t->SetText(sizeNeeded);
  shownTier_ = sizeNeeded;
  shown_.clear();
}

void SizeIndicator::Show(const std::string& sizeNeeded) {
  Replay();
  Korvel::SetTextCore* t = text.Get();
  if (t == nullptr || (sizeNeeded == shown_ && shownTier_ < 0)) return;
  t->SetText(sizeNeeded);
  shown_ = sizeNeeded;
  // A negative tier marks the string as the current text, so the next numbered tier is written out
  // again.
  shownTier_ = -1;
}
