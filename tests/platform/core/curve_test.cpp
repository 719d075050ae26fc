/*
 * Pins how curves interpolate between keys and hold their end values, and how a gradient samples
 * colour and alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/animation_curve.h"

using namespace platform;

namespace {

TEST(CurveTest, EvaluatesHermiteBetweenKeysAndClampsOutside) {
  EXPECT_EQ(AnimationCurve().Evaluate(3.0f), 0.0f);
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_NEAR(linear.Evaluate(1), 5, 1e-5);
  EXPECT_NEAR(linear.Evaluate(-1), 0, 1e-5);
  EXPECT_NEAR(linear.Evaluate(5), 10, 1e-5);
  // Flat tangents ease in and out: the midpoint is halfway, the quarter is below a quarter.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5);
  // With zero tangents the blend is 3t^2 - 2t^3, so t = 0.25 gives 0.15625.
  EXPECT_LT(ease.Evaluate(0.25f), 0.25f);
  AnimationCurve single({Keyframe{1, 7, 0, 0}});
  EXPECT_EQ(single.Evaluate(-4), 7);
  const float inf = std::numeric_limits<float>::infinity();
  // Infinite tangents on the two sides facing the segment turn it into a step that holds the first
  // key's 1.
  AnimationCurve stepped({Keyframe{0, 1, 0, inf}, Keyframe{1, 3, inf, 0}});
  EXPECT_EQ(stepped.Evaluate(0.9f), 1.0f);
}

TEST(CurveTest, GradientBlendsColourAndAlphaSeparately) {
  Gradient g;
  g.SetKeys({{Colors::Red, 0}, {Colors::Blue, 1}}, {{1, 0}, {0, 1}});
  const Color mid = g.Evaluate(0.5f);
  EXPECT_NEAR(mid.r, 0.5f, 1e-5);
  EXPECT_NEAR(mid.b, 0.5f, 1e-5);
  EXPECT_NEAR(mid.a, 0.5f, 1e-5);
  g.mode = Gradient::Mode::Fixed;
  // Fixed mode does not blend: between the keys the later one, blue, supplies the colour.
  EXPECT_NEAR(g.Evaluate(0.5f).b, 1.0f, 1e-5);
}

}  // namespace
