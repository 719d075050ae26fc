#include "platform/core/component.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace platform {

std::uint32_t InternTypeKey(const std::type_info& type) {
  // Every component made asks for its type's key: a scene build asks thousands of times for a few
  // hundred types. Each thread remembers the answers by type_info address (no lock, no
  // allocation); an address it has not seen, or one pushed out by another, asks the shared table.
  struct Remembered {
    const std::type_info* type;
    std::uint32_t key;
  };
  thread_local std::array<Remembered, 256> remembered{};
  Remembered& slot = remembered[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % remembered.size()];
  if (slot.type == &type) return slot.key;
  // By type identity, not by the type_info's address: two libraries may each hold a copy of one
  // type's.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, std::uint32_t> keys;
  const std::lock_guard lock(mutex);
  const auto [it, added] = keys.try_emplace(std::type_index(type), static_cast<std::uint32_t>(keys.size() + 1));
  slot = {&type, it->second};
  return it->second;
}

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
