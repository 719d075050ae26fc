/*
 * Stores every parameter as a float in one flat list, searched by id and kind together. Setters
 * create a missing entry, while getters and the trigger-clearing calls leave the list alone and
 * treat a missing entry as zero or unset.
 */
#include "platform/core/animator.h"

namespace platform {

// The same id under two kinds is two separate entries: SetBool never changes what GetFloat reads.
Animator::Parameter* Animator::Find(std::int32_t id, Kind kind) {
  for (auto& p : parameters_) {
    if (p.id == id && p.kind == kind) return &p;
  }
  return nullptr;
}

const Animator::Parameter* Animator::Find(std::int32_t id, Kind kind) const {
  for (const auto& p : parameters_) {
    if (p.id == id && p.kind == kind) return &p;
  }
  return nullptr;
}

// The reference lasts only until the next parameter is added, since push_back may move the list;
// the setters write through it at once.
Animator::Parameter& Animator::FindOrAdd(std::int32_t id, Kind kind) {
  if (Parameter* p = Find(id, kind)) return *p;
  parameters_.push_back(Parameter{id, kind, 0.0f});
  return parameters_.back();
}

void Animator::SetBool(std::int32_t id, bool value) { FindOrAdd(id, Kind::Bool).value = value ? 1.0f : 0.0f; }
void Animator::SetFloat(std::int32_t id, float value) { FindOrAdd(id, Kind::Float).value = value; }
// A float holds whole numbers exactly up to 16,777,216 in magnitude.
void Animator::SetInteger(std::int32_t id, int value) { FindOrAdd(id, Kind::Int).value = static_cast<float>(value); }
void Animator::SetTrigger(std::int32_t id) { FindOrAdd(id, Kind::Trigger).value = 1.0f; }
void Animator::ResetTrigger(std::int32_t id) {
  if (Parameter* p = Find(id, Kind::Trigger)) p->value = 0.0f;
}

bool Animator::GetBool(std::int32_t id) const {
  const Parameter* p = Find(id, Kind::Bool);
  return p != nullptr && p->value != 0.0f;
}
float Animator::GetFloat(std::int32_t id) const {
  const Parameter* p = Find(id, Kind::Float);
  return p != nullptr ? p->value : 0.0f;
}
int Animator::GetInteger(std::int32_t id) const {
  const Parameter* p = Find(id, Kind::Int);
  return p != nullptr ? static_cast<int>(p->value) : 0;
}
bool Animator::IsTriggerSet(std::int32_t id) const {
  const Parameter* p = Find(id, Kind::Trigger);
  return p != nullptr && p->value != 0.0f;
}
// Reads and clears in one step, so of several callers only the first sees the trigger. Setting it
// twice before that still yields one true.
bool Animator::ConsumeTrigger(std::int32_t id) {
  Parameter* p = Find(id, Kind::Trigger);
  if (p == nullptr || p->value == 0.0f) return false;
  p->value = 0.0f;
  return true;
}

}  // namespace platform
