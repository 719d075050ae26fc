/*
 * Solves each launch in the plane through the start, the target and gravity. MakeFrame reduces the
 * problem to a horizontal distance h and a signed height y, for gravity in whatever direction; the
 * solvers work on those numbers and rebuild a vector from hHat and -gHat. The two speed solvers
 * share BySpeed and differ in the root they take. Nothing is kept between calls.
 */
#include "game/actors/trajectory.h"

#include <cmath>

using platform::Vector3;

namespace {
constexpr float kEpsilon = 1e-6f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The shot's frame: horizontal direction and distance, height above the start, gravity's
// direction and strength. A target right above or below the start has no horizontal direction.
struct Frame {
  Vector3 gHat{0.0f, -1.0f, 0.0f};
  float g = 0.0f;
  Vector3 hHat{0.0f};
  float h = 0.0f;
  float y = 0.0f;
};

Frame MakeFrame(Vector3 start, Vector3 target, Vector3 gravity) {
  Frame f;
  const Vector3 d = target - start;
  f.g = glm::length(gravity);
  if (f.g > kEpsilon) f.gHat = gravity / f.g;
  const Vector3 horizontal = Trajectory::GetHorizontalVector(d, gravity);
  const Vector3 vertical = Trajectory::GetVerticalVector(d, gravity);
  f.h = glm::length(horizontal);
  if (f.h > kEpsilon) f.hHat = horizontal / f.h;
  // Only the sign of this product counts. With gravity (0, -10, 0) and a target 3 below, it is
  // -30, so y becomes -3.
  const float up = glm::dot(vertical, -gravity);
  f.y = glm::length(vertical) * (up >= 0.0f ? 1.0f : -1.0f);
  return f;
}

Vector3 BySpeed(Vector3 start, Vector3 target, Vector3 gravity, float u, bool lobbed) {
  const Frame f = MakeFrame(start, target, gravity);
  if (f.g <= kEpsilon) {
    const Vector3 d = target - start;
    return glm::length(d) > kEpsilon ? glm::normalize(d) * u : Vector3(0.0f);
  }
  // Straight above or below: only a vertical shot can get there.
  if (f.h <= kEpsilon) return (lobbed || f.y >= 0.0f ? -f.gHat : f.gHat) * u;
  const float u2 = u * u;
  const float disc = u2 * u2 - f.g * (2.0f * f.y * u2 + f.g * f.h * f.h);
  // No angle reaches the target at this speed. 0.7071 is both the sine and the cosine of 45
  // degrees, so the launch speed stays u.
  if (disc < 0.0f) return f.hHat * u * 0.70710677f - f.gHat * u * 0.70710677f;
  const float root = std::sqrt(disc);
  // The two roots are the tangents of the two angles. For u = 10, g = 10, h = 5, y = 0, disc is
  // 7500 and root about 86.6: the flat shot gets 13.4 / 50, about 15 degrees, the lobbed one 186.6
  // / 50, about 75.
  const float alpha = std::atan((lobbed ? u2 + root : u2 - root) / (f.h * f.g));
  return f.hHat * u * std::cos(alpha) - f.gHat * u * std::sin(alpha);
}
}  // namespace

Vector3 Trajectory::GetVerticalVector(Vector3 AtoB, Vector3 gravityBase) {
  const float gg = glm::dot(gravityBase, gravityBase);
  // gg is a squared length, hence the squared limit. Without gravity the whole vector counts as
  // horizontal.
  if (gg <= kEpsilon * kEpsilon) return Vector3(0.0f);
  return gravityBase * (glm::dot(AtoB, gravityBase) / gg);
}

Vector3 Trajectory::GetHorizontalVector(Vector3 AtoB, Vector3 gravityBase) {
  // The projection onto g x (D x g) is D minus its part along g.
  return AtoB - GetVerticalVector(AtoB, gravityBase);
}

Vector3 Trajectory::HitTargetAtTime(Vector3 startPosition, Vector3 targetPosition, Vector3 gravityBase, float t) {
  // Written as a negation so that a NaN time is turned away too.
  if (!(t > kEpsilon)) return Vector3(0.0f);
  const Frame f = MakeFrame(startPosition, targetPosition, gravityBase);
  // For g = 10, h = 20, y = 5 and t = 2 this gives 10 along and 12.5 up: after 2 s the shot has
  // risen 25 and fallen 20, which leaves 5.
  return f.hHat * (f.h / t) - f.gHat * ((0.5f * f.g * t * t + f.y) / t);
}

Vector3 Trajectory::HitTargetByAngle(Vector3 startPosition, Vector3 targetPosition, Vector3 gravityBase,
                                     float angleDegrees) {
  if (angleDegrees == 90.0f || angleDegrees == -90.0f) return Vector3(0.0f);
  const Frame f = MakeFrame(startPosition, targetPosition, gravityBase);
  if (f.h <= kEpsilon) return Vector3(0.0f);
  const float theta = angleDegrees * kDegToRad;
  const float slope = std::tan(theta);
  // How far gravity must pull the shot below its straight launch line by the time it has covered
  // h; with no such drop, the target cannot be hit.
  const float drop = f.h * slope - f.y;
  if (f.y / f.h > slope || drop <= kEpsilon) return Vector3(0.0f);
  // m is the horizontal speed. For 45 degrees, g = 10, h = 10, y = 0 the drop is 10 and m about
  // 7.07, which the division by the cosine turns into a launch speed of 10.
  const float m = std::sqrt(0.5f * f.g * f.h * f.h / drop);
  return (f.hHat * std::cos(theta) - f.gHat * std::sin(theta)) * (m / std::cos(theta));
}

Vector3 Trajectory::HitTargetBySpeedMin(Vector3 startPosition, Vector3 targetPosition, Vector3 gravityBase,
                                        float speed) {
  return BySpeed(startPosition, targetPosition, gravityBase, speed, false);
}

Vector3 Trajectory::HitTargetBySpeedMax(Vector3 startPosition, Vector3 targetPosition, Vector3 gravityBase,
                                        float speed) {
  return BySpeed(startPosition, targetPosition, gravityBase, speed, true);
}
