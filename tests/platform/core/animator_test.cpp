/*
 * Checks that an animator keeps bool, float, integer and trigger parameters apart, each addressed
 * by a hash of its name.
 */
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class AnimatorTest : public testing_support::EngineTest {};

TEST_F(AnimatorTest, ParametersOfEachKindAreSeparateAndTriggersFireOnce) {
  Animator& animator = GameObject::Create("model").AddComponent<Animator>();
  constexpr auto kRun = Animator::StringToHash("isRunning");
  static_assert(Animator::StringToHash("isRunning") != Animator::StringToHash("Bump"));
  EXPECT_FALSE(animator.GetBool(kRun));
  animator.SetBool(kRun, true);
  // The float goes in under the bool's hash, and the bool must still read true afterwards.
  animator.SetFloat(kRun, 2.5f);
  EXPECT_TRUE(animator.GetBool(kRun));
  EXPECT_FLOAT_EQ(animator.GetFloat(kRun), 2.5f);
  animator.SetTrigger("Bump");
  EXPECT_TRUE(animator.ConsumeTrigger(Animator::StringToHash("Bump")));
  // Consuming a trigger also clears it, so a second consume of one SetTrigger finds nothing.
  EXPECT_FALSE(animator.ConsumeTrigger(Animator::StringToHash("Bump")));
  animator.SetTrigger("Bump");
  animator.ResetTrigger(Animator::StringToHash("Bump"));
  EXPECT_FALSE(animator.IsTriggerSet(Animator::StringToHash("Bump")));
  animator.SetInteger("state", 3);
  EXPECT_EQ(animator.GetInteger(Animator::StringToHash("state")), 3);
}

}  // namespace
