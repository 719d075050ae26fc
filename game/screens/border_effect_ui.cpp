/*
 * Shows the border while a run is in play and hides it at the start, defeat and victory states,
 * driven by the run-state event that OnInitialize subscribes to. ReevaluateColor turns a danger
 * fraction into colour, opacity and pulse speed. It compares the fraction with lastFill, the one
 * from the previous call, so the pulse triggers are sent only when the threshold is crossed.
 */
#include "game/screens/border_effect_ui.h"

void BorderEffectUI::OnInitialize() {
  // Initialising again with the same controller must not add a second listener; with a different
  // one, the old subscription is removed first.
  if (gameController == nullptr || subscribed_.Get() == gameController) return;
  if (GameController* old = subscribed_.Get()) old->OnRunStateChanged.Remove(this);
  gameController->OnRunStateChanged.Add(this, &BorderEffectUI::OnRunStateChanged);
  subscribed_.Reset(gameController);
}

void BorderEffectUI::OnDestroy() {
  if (GameController* c = subscribed_.Get()) c->OnRunStateChanged.Remove(this);
}

void BorderEffectUI::OnRunStateChanged(RunState state) {
  switch (state) {
    case RunState::GameplayStart:
    case RunState::DefeatEndSequence:
    case RunState::DefeatMenu:
    case RunState::VictoryMenu:
      gameObject().SetActive(false);
      break;
    case RunState::Gameplay:
      gameObject().SetActive(true);
      // Resetting to 0 also sends the stop trigger if the previous run ended with the pulse on.
      ReevaluateColor(0.0f);
      break;
    default:
      break;
  }
}

bool BorderEffectUI::ReevaluateColor(float fillPerc) {
  bool result = lastFill >= animatorThreshold;
  const platform::Color color = borderColorDangerZone.Evaluate(fillPerc);
  for (auto& ref : borders) {
    platform::Graphic* border = ref.Get();
    if (border == nullptr || (color.a == 0.0f && border->color().a == 0.0f)) continue;
    border->SetColor(color);
  }
  const float opacity = fadeInCurve.Evaluate(fillPerc);
  if (platform::CanvasGroup* group = canvasGroup.Get();
      group != nullptr && !(opacity == 0.0f && group->alpha == 0.0f)) {
    group->alpha = opacity;
  }
  platform::UiAnimator* pulse = animator.Get();
  // With the threshold at 0.96, going from 0.9 to 0.97 starts the pulse, 0.97 to 0.98 sends
  // nothing, and 0.98 to 0.5 stops it.
  if (fillPerc >= animatorThreshold && lastFill < animatorThreshold) {
    if (pulse != nullptr) pulse->SetTrigger(startParam);
    result = true;
  } else if (fillPerc < animatorThreshold && lastFill >= animatorThreshold) {
    if (pulse != nullptr) pulse->SetTrigger(stopParam);
    result = false;
  }
  // The threshold doubles as the base speed, so tuning it changes the pulse rate too.
  if (pulse != nullptr) pulse->speed = animatorThreshold + fillPerc * 0.75f;
  lastFill = fillPerc;
  return result;
}
