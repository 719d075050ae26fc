/*
 * Checks the maths helpers against worked values, mainly conventions that callers depend on:
 * halves round to even, angles are in degrees, and an Euler rotation has a fixed axis order.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(MathTest, RoundingHalvesToEven) {
  const std::pair<float, int> cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.6f, 3}};
  for (auto [in, out] : cases) EXPECT_EQ(Mathf::RoundToInt(in), out) << in;
}

TEST(MathTest, ScalarHelpers) {
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  // An empty range gives 0 instead of dividing by zero.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
  // The short way crosses 0, so the answer is 20 and not -340.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
  float velocity = 0.0f;
  float x = 0.0f;
  // The velocity carries over between calls. 200 steps of 0.02 make 4 seconds, over thirteen times
  // the smoothing time of 0.3.
  for (int i = 0; i < 200; ++i) x = Mathf::SmoothDamp(x, 10.0f, velocity, 0.3f, 1000.0f, 0.02f);
  EXPECT_NEAR(x, 10.0f, 1e-2);
}

TEST(MathTest, EulerAppliesZThenXThenY) {
  // Yaw 90 turns forward (+Z) to +X in a left-handed, Y-up world.
  const Vector3 f = Quat::Euler(0, 90, 0) * Vectors::Forward;
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
  // Pitch 90 tips forward down to -Y.
  const Vector3 d = Quat::Euler(90, 0, 0) * Vectors::Forward;
  EXPECT_NEAR(d.y, -1, 1e-5);
  const Quaternion q = Quat::Euler(10, 20, 30);
  // The rightmost factor acts first: 30 about Z, 10 about X, then 20 about Y.
  EXPECT_EQ(q, Quat::AngleAxis(20, Vectors::Up) * Quat::AngleAxis(10, Vectors::Right) *
                   Quat::AngleAxis(30, Vectors::Forward));
  const Vector3 e = Quat::EulerAngles(q);
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  // A negative yaw comes back as its positive equivalent, -90 + 360 = 270.
  EXPECT_NEAR(Quat::EulerAngles(Quat::Euler(0, -90, 0)).y, 270, 1e-3);
}

TEST(MathTest, LookRotationAndAngles) {
  const Quaternion q = Quat::LookRotation({1, 0, 1});
  const Vector3 f = q * Vectors::Forward;
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR((q * Vectors::Up).y, 1, 1e-5);
  // A zero vector has no direction, so the result falls back to identity.
  EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity);
  EXPECT_NEAR(Vec3::Angle({1, 0, 0}, {0, 0, 1}), 90, 1e-4);
  EXPECT_NEAR(Vec3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vectors::Up), 90, 1e-4);
  EXPECT_NEAR(Quat::Angle(Quat::Identity, Quat::Euler(0, 45, 0)), 45, 1e-3);
}

}  // namespace
