// The one seedable random source of the runtime. Int ranges exclude the upper end,
// float ranges include both ends; Value() lies in [0, 1).
#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace platform {

class Random {
public:
  static void InitState(std::uint64_t seed);
  static std::uint64_t Seed();

  static int Range(int minInclusive, int maxExclusive);  // min when max <= min
  static float Range(float minInclusive, float maxInclusive);
  static float Value();    // [0, 1)
  static float Value01();  // [0, 1], both ends reachable
  static Vector2 InsideUnitCircle();
  static Vector3 InsideUnitSphere();
  static Vector3 OnUnitSphere();
  static Quaternion Rotation();
  static std::uint32_t NextUInt32();
};

}  // namespace platform
