/*
 * Shows the run's health and the dinosaur's growth. Health arrives through the run's
 * OnHealthChanged and sets both the normal and the near-death fill, so either has the right amount
 * when it is swapped in. The HUD passes in growth progress and switches between the low and
 * healthy looks; isPlayingHealthLow, which both classes write, keeps the low feedback from
 * starting again on every call.
 */
#include "game/screens/hunger_bar.h"

#include "game/dinosaur/player.h"
#include "game/run/gameplay_controller.h"

namespace {
void Show(platform::Component* c, bool show) {
  if (c != nullptr && c->gameObject().activeSelf() != show) c->gameObject().SetActive(show);
}
void Show(platform::GameObject* o, bool show) {
  if (o != nullptr && o->activeSelf() != show) o->SetActive(show);
}
void Play(const platform::Ref<platform::FeedbackPlayer>& f) {
  if (platform::FeedbackPlayer* p = f.Get()) p->PlayFeedbacks();
}
}  // namespace

GameplayController* HungerBar::Run() const { return dynamic_cast<GameplayController*>(Gameplay()); }

void HungerBar::OnInitialize() {
  GameplayController* run = Run();
  if (run == nullptr || subscribed_.Get() == run) return;
  if (GameplayController* old = subscribed_.Get()) old->OnHealthChanged.Remove(this);
  run->OnHealthChanged.Add(this, &HungerBar::OnHealthChanged);
  subscribed_.Reset(run);
}

void HungerBar::OnDestroy() {
  if (GameplayController* run = subscribed_.Get()) run->OnHealthChanged.Remove(this);
}

void HungerBar::OnHealthChanged(int currentHealth) {
  GameplayController* run = Run();
  const Player* dino = run != nullptr ? run->player.Get() : nullptr;
  const int maxHealth = dino != nullptr ? dino->MaxHealth() : 1;
  // 30 health out of 120 fills 0.25. A maximum of zero or less counts as 1, as does a missing
  // dinosaur, so the division holds.
  const float fill = static_cast<float>(currentHealth) / static_cast<float>(maxHealth > 0 ? maxHealth : 1);
  if (platform::Image* f = fillbar.Get()) f->SetFillAmount(fill);
  if (platform::Image* f = nearDeathFillbar.Get()) f->SetFillAmount(fill);
}

void HungerBar::UpdateSizeProgress(float progress) {
  if (platform::Image* f = scoreFillbar.Get()) f->SetFillAmount(progress);
  if (progress > 0.0f) Play(sizeBarFilled);
  GameplayController* run = Run();
  const Player* dino = run != nullptr ? run->player.Get() : nullptr;
  // Without a run or a dinosaur this is false, so the ordinary size indicator shows.
  const bool atCap = run != nullptr && dino != nullptr && run->GrowthLevel() >= dino->MaxSize();
  Show(sizeIndicator.Get(), !atCap);
  Show(maxSize.Get(), atCap);
}

void HungerBar::PlayHealthLow() {
  if (isPlayingHealthLow) return;
  Show(fillbar.Get(), false);
  Show(nearDeathFillbar.Get(), true);
  Play(healthLow);
  isPlayingHealthLow = true;
}

void HungerBar::PlayRefill(bool playFeedback) {
  // Must read the flag before it is cleared below: the recovery feedback belongs to the end of a
  // low spell, not to every refill.
  if (isPlayingHealthLow && playFeedback) Play(healthSufficient);
  Show(fillbar.Get(), true);
  Show(nearDeathFillbar.Get(), false);
  if (playFeedback) Play(healthRefilled);
  isPlayingHealthLow = false;
}

void HungerBar::SetupHead(platform::Color color, const std::string& name) {
  if (platform::Graphic* head = dinoHead.Get()) head->SetColor(color);
  // An empty name leaves the label's old text.
  if (Korvel::SetTextCore* label = dinoHeadLabel.Get(); label != nullptr && !name.empty()) {
    label->SetText(name.substr(0, 1));
  }
}
