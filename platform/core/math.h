// Math on glm with the runtime's conventions: left-handed, +Y up, +Z forward, angles in
// degrees at the interface, Euler angles applied Z, then X, then Y.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// RGBA, each channel nominally 0..1.
using Color = glm::vec4;

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
inline constexpr Color Red{1, 0, 0, 1};
inline constexpr Color Green{0, 1, 0, 1};
inline constexpr Color Blue{0, 0, 1, 1};
inline constexpr Color Yellow{1, 0.92f, 0.016f, 1};
}  // namespace Colors

namespace Vectors {
inline constexpr Vector3 Zero{0, 0, 0};
inline constexpr Vector3 One{1, 1, 1};
inline constexpr Vector3 Up{0, 1, 0};
inline constexpr Vector3 Down{0, -1, 0};
inline constexpr Vector3 Forward{0, 0, 1};
inline constexpr Vector3 Back{0, 0, -1};
inline constexpr Vector3 Right{1, 0, 0};
inline constexpr Vector3 Left{-1, 0, 0};
}  // namespace Vectors

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1.17549435e-38f;

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);  // clamped to 0..1; 0 when a == b
float MoveTowards(float current, float target, float maxDelta);
float Repeat(float t, float length);
float PingPong(float t, float length);
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);
// Critically damped spring towards target; currentVelocity is carried between calls.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
bool Approximately(float a, float b);
float Sign(float f);  // 1 for zero and positives, -1 for negatives
// Rounding halves to the even neighbour (2.5 -> 2, 3.5 -> 4), as score gains do.
float Round(float f);
int RoundToInt(float f);
double RoundHalfEven(double value);
std::int64_t RoundToLong(double value);
int FloorToInt(float f);
int CeilToInt(float f);
}  // namespace Mathf

namespace Vec2 {
float Angle(Vector2 from, Vector2 to);  // degrees, 0..180
Vector2 ClampMagnitude(Vector2 v, float maxLength);
Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
float Magnitude(Vector2 v);
Vector2 Normalized(Vector2 v);  // zero for tiny vectors
}  // namespace Vec2

namespace Vec3 {
float Magnitude(Vector3 v);
float SqrMagnitude(Vector3 v);
float Distance(Vector3 a, Vector3 b);
Vector3 Normalized(Vector3 v);          // zero for tiny vectors
float Angle(Vector3 from, Vector3 to);  // degrees, 0..180
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped
Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
Vector3 ClampMagnitude(Vector3 v, float maxLength);
Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
Vector3 Project(Vector3 v, Vector3 onNormal);
Vector3 Scale(Vector3 a, Vector3 b);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                   float deltaTime);
}  // namespace Vec3

namespace Quat {
inline const Quaternion Identity{1, 0, 0, 0};  // glm order: w, x, y, z
Quaternion Euler(float x, float y, float z);   // degrees; applied Z, then X, then Y
Quaternion Euler(Vector3 euler);
Vector3 EulerAngles(Quaternion q);  // degrees, each in [0, 360)
Quaternion AngleAxis(float angleDegrees, Vector3 axis);
// Rotation whose +Z points along forward and whose +Y leans to upwards. A zero forward gives identity.
Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vectors::Up);
Quaternion FromToRotation(Vector3 from, Vector3 to);
float Angle(Quaternion a, Quaternion b);                // degrees
Quaternion Slerp(Quaternion a, Quaternion b, float t);  // t clamped
Quaternion Lerp(Quaternion a, Quaternion b, float t);   // normalised, t clamped
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
Quaternion Inverse(Quaternion q);
Quaternion Normalize(Quaternion q);
}  // namespace Quat

namespace ColorUtil {
Color Lerp(Color a, Color b, float t);  // t clamped
}

}  // namespace platform
