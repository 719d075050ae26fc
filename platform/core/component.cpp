#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace platform {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ != nullptr && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value || isTransform_) return;
  enabled_ = value;
  if (gameObject_ == nullptr || !gameObject_->activeInHierarchy() || destroyed_) return;
  if (value) {
    gameObject_->ActivateComponent(*this);
  } else {
    gameObject_->DeactivateComponent(*this);
  }
}

Coroutine Component::StartCoroutine(Routine routine) {
  if (gameObject_ == nullptr || !gameObject_->activeInHierarchy() || destroyed_) {
    Logger::Log(LogType::Error, "",
                "Coroutine couldn't be started because the game object '" +
                    (gameObject_ != nullptr ? gameObject_->name() : std::string("?")) + "' is inactive!",
                gameObject_);
    return {};
  }
  return Engine::Instance().routines().Start(*this, std::move(routine));
}

void Component::StopCoroutine(Coroutine handle) { Engine::Instance().routines().Stop(handle); }

void Component::StopAllCoroutines() { Engine::Instance().routines().StopAllFor(*this); }

}  // namespace platform
