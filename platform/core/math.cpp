/*
 * Provides the scalar, vector, quaternion and colour arithmetic of the platform as free functions
 * that keep no state. The vector and quaternion functions build on the scalar ones, and the later
 * quaternion functions on the earlier ones. Angles go in and come out in degrees and are turned
 * into radians only around the trigonometric calls. Degenerate input such as a zero-length vector
 * mostly gets a fixed answer (zero, or the identity rotation) instead of a division by zero. The
 * smoothing functions carry their velocity from call to call in a variable the caller owns.
 */
#include "platform/core/math.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <limits>

namespace platform {

namespace Mathf {

// A NaN fails both comparisons and comes back unchanged.
float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Also works with a above b: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75. An empty range
// gives 0.
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

// Returns the target itself once it is within reach, so repeated calls arrive exactly and do not
// swing around it. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

// Floor makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 = 330, where fmod would
// give -30. The clamp catches rounding that lands just outside the range.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// For t = 5 and length = 3, Repeat over 6 leaves 5 and the result is 3 - |5 - 3| = 1, on the way
// back down.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shorter way round, above -180 and up to 180: from 350 to 10 the difference of -340 wraps to
// 20.
float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // The target is re-expressed near the current angle so the step takes the short way: from 350 to
  // 10 by 5 moves towards 370 and gives 355.
  return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve 3t² - 2t³ is flat at both ends; t = 0.25 becomes 0.1875 - 0.03125 = 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// Follows the target like a critically damped spring. The caller must keep currentVelocity between
// calls, as it is both read and updated here.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap the spring sees limits its speed; target is moved to match, which is why the
  // real one was kept in originalTo.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the output has passed the real target: going from 0 to 10, an output of 10.2 is set
  // back to 10 and the velocity is dropped.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    currentVelocity = (output - originalTo) / deltaTime;
  }
  return output;
}

// The tolerance grows with the larger value, about 0.001 at 1000; the Epsilon term takes over near
// zero, where a relative tolerance would vanish.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Zero counts as positive, so the result is never 0.
float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

double RoundHalfEven(double value) { return std::nearbyint(value); }  // default FE_TONEAREST: ties to even
float Round(float f) { return static_cast<float>(RoundHalfEven(f)); }
int RoundToInt(float f) { return static_cast<int>(RoundHalfEven(f)); }
std::int64_t RoundToLong(double value) { return static_cast<std::int64_t>(RoundHalfEven(value)); }
// Rounds towards minus infinity, unlike a bare cast: -1.5 gives -2, not -1.
int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }

}  // namespace Mathf

namespace Vec2 {
float Magnitude(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vector2 Normalized(Vector2 v) {
  const float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vector2(0.0f);
}
float Angle(Vector2 from, Vector2 to) {
  const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos returns NaN.
  const float dot = Mathf::Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}
Vector2 ClampMagnitude(Vector2 v, float maxLength) {
  // Compares squares, so vectors that are short enough need no square root. With a limit of 2.5,
  // (3, 4) becomes (1.5, 2).
  const float sqr = glm::dot(v, v);
  if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
  return v;
}
Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 delta = target - current;
  const float distance = Magnitude(delta);
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta / distance * maxDistanceDelta;
}
}  // namespace Vec2

namespace Vec3 {
float Magnitude(Vector3 v) { return std::sqrt(glm::dot(v, v)); }
float SqrMagnitude(Vector3 v) { return glm::dot(v, v); }
float Distance(Vector3 a, Vector3 b) { return Magnitude(a - b); }
Vector3 Normalized(Vector3 v) {
  const float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vector3(0.0f);
}
float Angle(Vector3 from, Vector3 to) {
  const float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denominator < 1e-15f) return 0.0f;
  const float dot = Mathf::Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}
// The sign tells whether the turn runs with or against the axis: from (1, 0, 0) to (0, 1, 0) is 90
// about (0, 0, 1) and -90 about (0, 0, -1).
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  const float unsignedAngle = Angle(from, to);
  const Vector3 c = glm::cross(from, to);
  return glm::dot(axis, c) < 0.0f ? -unsignedAngle : unsignedAngle;
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 delta = target - current;
  const float distance = Magnitude(delta);
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta / distance * maxDistanceDelta;
}
Vector3 ClampMagnitude(Vector3 v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
  return v;
}
// Dividing by the squared length means onNormal need not be a unit vector: (2, 3, 0) onto (4, 0,
// 0) is (4, 0, 0) * 8 / 16 = (2, 0, 0).
Vector3 Project(Vector3 v, Vector3 onNormal) {
  const float sqr = SqrMagnitude(onNormal);
  if (sqr < Mathf::Epsilon) return Vector3(0.0f);
  return onNormal * glm::dot(v, onNormal) / sqr;
}
Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
Vector3 Scale(Vector3 a, Vector3 b) { return a * b; }
// Each axis is damped on its own, so maxSpeed limits each component and not the length of the
// velocity.
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
  return Vector3(Mathf::SmoothDamp(current.x, target.x, currentVelocity.x, smoothTime, maxSpeed, deltaTime),
                 Mathf::SmoothDamp(current.y, target.y, currentVelocity.y, smoothTime, maxSpeed, deltaTime),
                 Mathf::SmoothDamp(current.z, target.z, currentVelocity.z, smoothTime, maxSpeed, deltaTime));
}
}  // namespace Vec3

namespace Quat {

Quaternion AngleAxis(float angleDegrees, Vector3 axis) {
  const Vector3 n = Vec3::Normalized(axis);
  // The exact comparison works because Normalized returns a true zero vector for axes that are too
  // short.
  if (Vec3::SqrMagnitude(n) == 0.0f) return Identity;
  return glm::angleAxis(angleDegrees * Mathf::Deg2Rad, n);
}

// The rightmost factor acts first: roll about z, then pitch about x, then yaw about y. EulerAngles
// relies on this order.
Quaternion Euler(float x, float y, float z) {
  return AngleAxis(y, Vectors::Up) * AngleAxis(x, Vectors::Right) * AngleAxis(z, Vectors::Forward);
}
Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }

Vector3 EulerAngles(Quaternion q) {
  // Decomposition of R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  const float sinX = Mathf::Clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y;
  float z;
  // Near a pitch of 90 degrees up or down, the arguments of both atan2 calls below shrink to
  // almost nothing and their angles become noise.
  if (std::fabs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold all of the roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float radians) {
    float degrees = radians * Mathf::Rad2Deg;
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to become 0.
    if (degrees >= 360.0f) degrees -= 360.0f;
    return degrees;
  };
  return Vector3(wrap(x), wrap(y), wrap(z));
}

Quaternion LookRotation(Vector3 forward, Vector3 upwards) {
  const Vector3 z = Vec3::Normalized(forward);
  if (Vec3::SqrMagnitude(z) == 0.0f) return Identity;
  Vector3 x = glm::cross(upwards, z);
  if (Vec3::SqrMagnitude(x) < 1e-12f) {
    // forward parallel to up: pick any perpendicular axis.
    x = glm::cross(std::fabs(z.y) < 0.9f ? Vectors::Up : Vectors::Right, z);
  }
  x = Vec3::Normalized(x);
  // Rebuilt from z and x, so upwards need not be perpendicular to forward; it only chooses the
  // roll.
  const Vector3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = Vec3::Normalized(from);
  const Vector3 b = Vec3::Normalized(to);
  if (Vec3::SqrMagnitude(a) == 0.0f || Vec3::SqrMagnitude(b) == 0.0f) return Identity;
  return glm::rotation(a, b);
}

// q and -q are the same rotation, hence the absolute value, and the dot product is the cosine of
// half the angle, hence the doubling. Differences below roughly 0.16 degrees count as 0, so
// RotateTowards snaps to its target there.
float Angle(Quaternion a, Quaternion b) {
  const float dot = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) { return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t))); }

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  // Flipping b keeps the blend on the shorter arc without changing the rotation it stands for.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(
      Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3; the min stops the turn at the target.
  return Slerp(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Inverse(Quaternion q) { return glm::inverse(q); }
Quaternion Normalize(Quaternion q) { return glm::normalize(q); }

}  // namespace Quat

namespace ColorUtil {
Color Lerp(Color a, Color b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
}  // namespace ColorUtil

}  // namespace platform
