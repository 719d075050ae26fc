/*
 * Connects the special-move button to the player and shows the move's cooldown. A press goes to
 * the run's player, while UpdateSpecialMoveCooldown takes a progress value, where 1 or more means
 * ready, and turns it into icons, fill and effects. isAbilityCoolingDown remembers the last state,
 * so the animation and particles change only when that state flips.
 */
#include "game/screens/ui_ability.h"

#include "game/dinosaur/player.h"
#include "game/run/gameplay_controller.h"

namespace {
void Show(platform::Component* c, bool show) {
  if (c != nullptr && c->gameObject().activeSelf() != show) c->gameObject().SetActive(show);
}
}  // namespace

void UI_Ability::OnInitialize() {
  if (platform::Button* button = specialMoveButton.Get(); button != nullptr && listened_.Get() != button) {
    if (platform::Button* old = listened_.Get()) old->onClick.Remove(this);
    button->onClick.Add(this, &UI_Ability::OnSpecialMovePressed);
    listened_.Reset(button);
  }
  const GameSettings& game = GetGameSettings();
  // Set to the opposite of the state about to be shown: a full start is marked as cooling down, so
  // the first update with progress 1 counts as a change and plays the ready effects.
  isAbilityCoolingDown = game.player && game.player->startWithFullAbility;
}

void UI_Ability::OnDestroy() {
  if (platform::Button* button = listened_.Get()) button->onClick.Remove(this);
}

// Every press counts as an activation, ready or not: the count measures how often players reach
// for the button.
void UI_Ability::OnSpecialMovePressed() {
  auto* run = dynamic_cast<GameplayController*>(Gameplay());
  if (run == nullptr) return;
  if (Player* dino = run->player.Get()) dino->UseSpecialMove();
  run->abilityActivationCount += 1;
}

void UI_Ability::UpdateSpecialMoveCooldown(float progress) {
  platform::UiAnimator* a = anim.Get();
  if (progress < 1.0f && !isAbilityCoolingDown) {
    if (a != nullptr) {
      a->SetTrigger(deactivateParam);
      // Clearing the opposite trigger keeps one that was set but not yet used from firing after
      // this one.
      a->ResetTrigger(activateParam);
    }
    if (platform::ParticleSystem* p = particles.Get()) p->Stop();
    isAbilityCoolingDown = true;
  } else if (progress >= 1.0f && isAbilityCoolingDown) {
    if (a != nullptr) {
      a->SetTrigger(activateParam);
      a->ResetTrigger(deactivateParam);
    }
    if (platform::ParticleSystem* p = particles.Get()) p->Play();
    isAbilityCoolingDown = false;
  }
  const bool ready = progress >= 1.0f;
  Show(specialMoveIcon.Get(), ready);
  Show(specialMoveIconInactive.Get(), !ready);
  Show(cooldown.Get(), !ready);
  // The fill is the part still to wait: progress 0.25 gives 0.75. It is passed on only when it
  // changes.
  const float fill = 1.0f - progress;
  if (CircleImage* c = cooldown.Get(); c != nullptr && fill != shownFill_) {
    c->SetFillAmount(fill);
    shownFill_ = fill;
  }
}

void UI_Ability::SetupVisuals(const SkillArtSettings* settings) {
  // A move without art settings hides the whole button.
  gameObject().SetActive(settings != nullptr);
  if (settings == nullptr) return;
  // The two icons are drawn shapes tinted with the move's colour: bright when ready, dim while
  // cooling down.
  if (platform::Graphic* icon = specialMoveIcon.Get()) icon->SetColor(settings->backgroundColor);
  if (platform::Graphic* icon = specialMoveIconInactive.Get()) {
    platform::Color dim = settings->backgroundColor * 0.45f;
    // Alpha is put back to 1 so that the idle icon is darker, not see-through.
    dim.a = 1.0f;
    icon->SetColor(dim);
  }
  if (Korvel::SetTextCore* label = skillName.Get()) label->SetText(settings->name);
}
