/*
 * Runs the pooled score pop-ups: Spawn places one above a point and gives it a value, the
 * controller's HandleUpdate ages those in use, and each returns itself to the pool when its time
 * is up.
 */
#include "game/progression/score_pop_up_controller.h"

#include <algorithm>

#include "platform/core/core.h"

void ScorePopUp::Initialize(ScorePopUpController& parent) {
  // The pool is noted before the base initialisation, so the link is already in place for whatever
  // that sets off.
  pool_.Reset(&parent);
  GameBehaviour::Initialize(static_cast<GameBehaviour&>(parent));
}

void ScorePopUp::OnInitialize() {
  gameObject().SetActive(true);
  const PopUpSettings& look = GetArtSettings().popUpSettings;
  initialTime = look.lifetime;
  if (auto* label = dynamic_cast<IPopUpText*>(text.Get())) label->SetColor(look.GetColor(pointAmount));
  transform().SetLocalScale(platform::Vector3(look.initialSize));
}

void ScorePopUp::HandleUpdate() {
  const PopUpSettings& look = GetArtSettings().popUpSettings;
  initialTime -= platform::Time::FixedDeltaTime();
  const float extra = std::min(look.maxExtraSize, look.extraSizePerPoint * static_cast<float>(pointAmount));
  const float t = look.lifetime > 0.0f ? std::clamp(initialTime / look.lifetime, 0.0f, 1.0f) : 0.0f;
  // t falls from 1 to 0, so the scale goes from the initial to the end size, both raised by the
  // extra. With sizes 1 and 2 and an extra of 0.5, halfway gives 2.5 - 1 * 0.5 = 2.
  const float scale = (look.endSize + extra) + ((look.initialSize + extra) - (look.endSize + extra)) * t;
  transform().SetLocalScale(platform::Vector3(scale));
  if (initialTime > 0.0f) return;
  if (ScorePopUpController* pool = pool_.Get()) pool->Release(*this);
}

ScorePopUp* ScorePopUpController::Spawn(platform::Vector3 position, int value, bool /*isHealth*/) {
  ScorePopUp* popUp = Activate();
  if (popUp == nullptr) return nullptr;
  popUp->transform().SetParent(&transform(), false);
  popUp->gameObject().SetLayer(gameObject().layer());
  popUp->transform().SetPosition(position + platform::Vector3(0.0f, 5.0f, 0.0f));
  // Set before Initialize, because OnInitialize picks the colour by this amount.
  popUp->pointAmount = value;
  popUp->Initialize(*this);
  if (auto* label = dynamic_cast<IPopUpText*>(popUp->text.Get())) label->SetText(value);
  popUp->gameObject().SetActive(true);
  return popUp;
}

void ScorePopUpController::HandleUpdate() {
  // Expiring pop-ups leave the list while it is walked, so walk a copy.
  if (scratch_.capacity() < active.capacity()) scratch_.reserve(active.capacity());
  scratch_.assign(active.begin(), active.end());
  for (auto& ref : scratch_) {
    if (ScorePopUp* popUp = ref.Get()) popUp->HandleUpdate();
  }
}
