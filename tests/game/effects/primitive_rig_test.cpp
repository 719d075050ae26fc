// The procedural rig poses a primitive model from the animation parameters alone.
#include "game/effects/primitive_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/core.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Transform;

// The rig is driven by hand: a test sets animator parameters, calls Steps(n) and reads the angles
// from the rig or from the transforms it poses. Frames() is not used, so the time that has passed
// is exactly n x 0.02 s.
class PrimitiveRigTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject& root = GameObject::Create("Model");
    // Kept inactive until all references are set, so the rig first becomes active with its parts
    // in place.
    root.SetActive(false);
    animator = &root.AddComponent<platform::Animator>();
    auto child = [&](const char* name) { return &GameObject::Create(name, &root.transform()).transform(); };
    model = child("Body");
    jaw = child("Jaw");
    tail = child("Tail");
    legs[0] = child("LegL");
    legs[1] = child("LegR");
    rig = &root.AddComponent<PrimitiveRig>();
    rig->model.Reset(model);
    rig->jaw.Reset(jaw);
    rig->tail.Reset(tail);
    rig->legs = {platform::Ref<Transform>(legs[0]), platform::Ref<Transform>(legs[1])};
    root.SetActive(true);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rig->Step(0.02f);
  }
  // Turns an angle given as 0 to 360 into a signed one, as legs swing both ways: 350 becomes -10,
  // while 10 stays 10.
  static float PitchOf(const Transform* t) {
    const float x = platform::Quat::EulerAngles(t->localRotation()).x;
    return x > 180.0f ? x - 360.0f : x;
  }

  platform::Animator* animator = nullptr;
  PrimitiveRig* rig = nullptr;
  Transform* model = nullptr;
  Transform* jaw = nullptr;
  Transform* tail = nullptr;
  Transform* legs[2] = {nullptr, nullptr};
};

TEST_F(PrimitiveRigTest, LegsSwingInOppositePhaseOnlyWhileMoving) {
  Steps(10);
  EXPECT_FLOAT_EQ(rig->LegAngle(0), 0.0f) << "standing still";
  animator->SetBool("isRunning", true);
  Steps(4);
  EXPECT_GT(std::fabs(rig->LegAngle(0)), 5.0f);
  EXPECT_FLOAT_EQ(rig->LegAngle(0), -rig->LegAngle(1));
  EXPECT_NEAR(PitchOf(legs[0]), rig->LegAngle(0), 0.05f) << "the pose reaches the leg transform";
  // Walking cycles slower than running.
  const float runPhase = rig->Phase();
  animator->SetBool("isRunning", false);
  animator->SetBool("isWalking", true);
  Steps(4);
  // The phase wraps at a full turn, so a plain difference can be negative. From 6.0 to 0.5 it is
  // -5.5; adding 6.283 gives the true advance of 0.783. This holds while the advance is under one
  // turn.
  const float walkAdvance = std::fmod(rig->Phase() - runPhase + 6.2831853f, 6.2831853f);
  // Four steps are 0.08 s, times steps per second, times a full turn for each step.
  EXPECT_NEAR(walkAdvance, 0.08f * rig->walkStepsPerSecond * 6.2831853f, 1e-3f);
  animator->SetBool("isWalking", false);
  Steps(2);
  EXPECT_FLOAT_EQ(rig->LegAngle(0), 0.0f);
}

TEST_F(PrimitiveRigTest, JawChompsWhileEatingAndAfterARunAttack) {
  Steps(5);
  EXPECT_FLOAT_EQ(rig->JawAngle(), 0.0f);
  animator->SetBool("isEating", true);
  float widest = 0.0f;
  // The jaw opens and closes during these 0.4 s, so its widest angle is collected step by step;
  // the last one alone could be nearly shut.
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    widest = std::max(widest, rig->JawAngle());
  }
  EXPECT_GT(widest, rig->jawOpen * 0.8f);
  animator->SetBool("isEating", false);
  Steps(1);
  EXPECT_FLOAT_EQ(rig->JawAngle(), 0.0f);
  // A trigger gives a single bite: open after 0.06 s, shut again 0.4 s later. Were it left set,
  // the jaw would keep starting over.
  animator->SetTrigger("RunAttack");
  Steps(3);
  EXPECT_GT(rig->JawAngle(), 0.0f);
  EXPECT_FALSE(animator->IsTriggerSet(platform::Animator::StringToHash("RunAttack"))) << "the rig consumes the trigger";
  Steps(20);
  EXPECT_FLOAT_EQ(rig->JawAngle(), 0.0f);
}

TEST_F(PrimitiveRigTest, DeathTipsTheModelOverAndStandingUpResetsIt) {
  animator->SetBool("isDead", true);
  // 0.3 s is part of the way and 0.9 s is past the end, where the amount must stop at exactly 1
  // and the model lie at 90 degrees.
  Steps(15);
  EXPECT_GT(rig->DeathAmount(), 0.3f);
  EXPECT_LT(rig->DeathAmount(), 1.0f);
  Steps(30);
  EXPECT_FLOAT_EQ(rig->DeathAmount(), 1.0f);
  EXPECT_NEAR(platform::Quat::EulerAngles(model->localRotation()).z, 90.0f, 0.1f);
  animator->SetBool("isDead", false);
  // Standing up is not eased: a single step brings the model back to its upright rotation.
  Steps(1);
  EXPECT_NEAR(platform::Quat::Angle(model->localRotation(), platform::Quat::Identity), 0.0f, 0.1f);
}

}  // namespace
