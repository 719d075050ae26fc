// Launch velocities of projectile motion under constant gravity: through a target after a given
// time, at a given elevation, or at a given speed (the flat or the lobbed solution).
#pragma once

#include "platform/core/core.h"

class Trajectory {
public:
  // [Units: wu, wu/s², s]. T <= 0 cannot reach anything: the zero vector.
  static platform::Vector3 HitTargetAtTime(platform::Vector3 startPosition, platform::Vector3 targetPosition,
                                           platform::Vector3 gravityBase, float timeToTarget);
  // Elevation in degrees above the horizontal. The zero vector when no shot at that angle
  // reaches the target (straight up or down, too steep a target, a target right above).
  static platform::Vector3 HitTargetByAngle(platform::Vector3 startPosition, platform::Vector3 targetPosition,
                                            platform::Vector3 gravityBase, float angleDegrees);
  // At launch speed u [wu/s]: the flatter and the steeper of the two shots; out of reach, 45
  // degrees towards the target.
  static platform::Vector3 HitTargetBySpeedMin(platform::Vector3 startPosition, platform::Vector3 targetPosition,
                                               platform::Vector3 gravityBase, float speed);
  static platform::Vector3 HitTargetBySpeedMax(platform::Vector3 startPosition, platform::Vector3 targetPosition,
                                               platform::Vector3 gravityBase, float speed);

  // The part of AtoB perpendicular to gravity, and the part along it.
  static platform::Vector3 GetHorizontalVector(platform::Vector3 AtoB, platform::Vector3 gravityBase);
  static platform::Vector3 GetVerticalVector(platform::Vector3 AtoB, platform::Vector3 gravityBase);
};
