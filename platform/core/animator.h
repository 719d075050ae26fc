// The animation-parameter store of an animated model: named bool, trigger, float and int
// parameters (looked up by a precomputed hash) and a playback speed. Procedural rigs read it
// every frame to pose the model; game code only writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace platform {

class Animator final : public Component {
public:
  // Room for the parameters a model declares, so setting them in play adds none.
  Animator() { parameters_.reserve(kParametersReserved); }
  static constexpr std::size_t kParametersReserved = 16;

  // Stable hash of a parameter name (FNV-1a), the same in every run.
  static constexpr std::int32_t StringToHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
      hash ^= static_cast<std::uint8_t>(c);
      hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
  }

  void SetBool(std::int32_t id, bool value);
  void SetFloat(std::int32_t id, float value);
  void SetInteger(std::int32_t id, int value);
  // A trigger stays set until a rig consumes it (ConsumeTrigger) or ResetTrigger clears it.
  void SetTrigger(std::int32_t id);
  void ResetTrigger(std::int32_t id);

  bool GetBool(std::int32_t id) const;
  float GetFloat(std::int32_t id) const;
  int GetInteger(std::int32_t id) const;
  bool IsTriggerSet(std::int32_t id) const;
  // True once per SetTrigger: the rig that reacts to it clears it.
  bool ConsumeTrigger(std::int32_t id);

  // Playback speed of the procedural animation; 1 is normal.
  float speed() const { return speed_; }
  void SetSpeed(float value) { speed_ = value; }

  // Convenience for literal names.
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }

private:
  enum class Kind : std::uint8_t { Bool, Float, Int, Trigger };
  struct Parameter {
    std::int32_t id;
    Kind kind;
    float value;
  };
  Parameter* Find(std::int32_t id, Kind kind);
  const Parameter* Find(std::int32_t id, Kind kind) const;
  Parameter& FindOrAdd(std::int32_t id, Kind kind);

  std::vector<Parameter> parameters_;  // few per model: a flat list beats a map
  float speed_ = 1.0f;
};

}  // namespace platform
