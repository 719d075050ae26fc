// An animation-parameter name with its hash computed once, and the setters that pass the
// hash to a model's animator. A missing animator is skipped, as game code expects.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/core.h"

namespace Korvel {

class AnimatorParameter {
public:
  constexpr explicit AnimatorParameter(std::string_view name)
      : name_(name), hash_(platform::Animator::StringToHash(name)) {}
  constexpr std::string_view name() const { return name_; }
  constexpr std::int32_t hash() const { return hash_; }

private:
  std::string_view name_;
  std::int32_t hash_;
};

namespace AnimatorExtension {
inline void SetBool(platform::Animator* animator, const AnimatorParameter& p, bool value) {
  if (animator != nullptr) animator->SetBool(p.hash(), value);
}
inline void SetTrigger(platform::Animator* animator, const AnimatorParameter& p) {
  if (animator != nullptr) animator->SetTrigger(p.hash());
}
inline void ResetTrigger(platform::Animator* animator, const AnimatorParameter& p) {
  if (animator != nullptr) animator->ResetTrigger(p.hash());
}
inline void SetFloat(platform::Animator* animator, const AnimatorParameter& p, float value) {
  if (animator != nullptr) animator->SetFloat(p.hash(), value);
}
inline void SetInteger(platform::Animator* animator, const AnimatorParameter& p, int value) {
  if (animator != nullptr) animator->SetInteger(p.hash(), value);
}
}  // namespace AnimatorExtension

}  // namespace Korvel
