/*
 * Runs feedback effects against the real render components instead of a recorder: a camera shake
 * through CameraBrain and a flash through a MeshRenderer. SetUp installs the render effects and
 * TearDown removes them before the engine goes down.
 */
#include <gtest/gtest.h>

#include "platform/feedback/feedback.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class RenderEffectsTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Feedback::InstallRenderEffects();
  }
  void TearDown() override {
    Feedback::SetEffects(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(RenderEffectsTest, ShakeMovesTheCameraAroundTheRigPoseAndSettles) {
  GameObject& cameraObject = GameObject::Create("camera");
  cameraObject.AddComponent<Camera>();
  CameraBrain& brain = cameraObject.AddComponent<CameraBrain>();
  GameObject& view = GameObject::Create("view");
  view.transform().SetPosition({0, 5, -5});
  view.AddComponent<FollowCamera>();
  // One update puts the camera at its rig pose, which has to be read as the rest position before
  // the shake begins.
  brain.ManualUpdate(0.02f);
  const Vector3 rest = cameraObject.transform().position();

  FeedbackPlayer& player = GameObject::Create("feedback").AddComponent<FeedbackPlayer>();
  FeedbackAction shake;
  shake.type = FeedbackActionType::CameraShake;
  shake.duration = 0.2f;
  shake.amplitude = 0.5f;
  player.feedbacks.actions.push_back(shake);
  player.PlayFeedbacks();
  Frames(1);
  float moved = 0.0f;
  for (int i = 0; i < 5; ++i) {
    brain.ManualUpdate(0.02f);
    // Keeps the largest offset, since a single sample of a shake may lie close to rest. It may not
    // exceed the amplitude of 0.5, give or take rounding.
    moved = std::max(moved, Vec3::Distance(cameraObject.transform().position(), rest));
  }
  EXPECT_GT(moved, 0.01f);
  EXPECT_LE(moved, 0.5f + 1e-4f);
  // 0.4 s more is twice the shake's length, so it must be over.
  for (int i = 0; i < 20; ++i) brain.ManualUpdate(0.02f);
  EXPECT_FALSE(brain.isShaking());
  EXPECT_LT(Vec3::Distance(cameraObject.transform().position(), rest), 1e-4f);
}

TEST_F(RenderEffectsTest, FlashTintsOnlyTheTargetAndRestoresItsColour) {
  auto shared = Material::Create(Colors::Blue);
  GameObject& target = GameObject::Create("target");
  target.AddComponent<MeshFilter>().SetSharedMesh(Primitives::Box(Vector3(1.0f)));
  MeshRenderer& renderer = target.AddComponent<MeshRenderer>();
  renderer.SetSharedMaterial(shared);
  GameObject& other = GameObject::Create("other");
  other.AddComponent<MeshRenderer>().SetSharedMaterial(shared);

  Feedback::Effects()->SetFlash(target, Colors::White, 1.0f);
  // The renderer shows white while the shared material stays blue, so during the flash it must be
  // using a material of its own.
  EXPECT_EQ(renderer.sharedMaterial()->color(), Colors::White);
  EXPECT_EQ(shared->color(), Colors::Blue) << "a flash must not tint every object sharing the material";
  Feedback::Effects()->SetFlash(target, Colors::White, 0.0f);
  EXPECT_EQ(renderer.sharedMaterial()->color(), Colors::Blue);
}

}  // namespace
