// The shipped dinosaur: its template and settings load from the assets folder and make a
// steerable, physical dinosaur.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/actors/actor_types.h"
#include "game/actors/consumable.h"
#include "game/dinosaur/dinosaur_types.h"
#include "game/dinosaur/player.h"
#include "game/effects/primitive_rig.h"
#include "platform/physics/physics.h"
#include "template/template_types.h"
#include "tests/game/dinosaur/dino_test_parts.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

using Stick = dino_test::FakeJoystick;
using dino_test::Driver;

// Runs the dinosaur from the real asset files instead of settings made in code, so a broken
// template, a wrong link or a missing type shows up here. SetUp registers the types and then opens
// the assets folder. The test loads the settings, builds the dinosaur from its template, checks
// how it is wired and then steers it through real physics.
class RexTemplateTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Physics::ResetSettings();
    // The types are registered before anything is loaded, because loading looks up in this
    // registry the types that the files name.
    RegisterTemplateTypes(registry);
    RegisterActorTypes(registry);
    RegisterDinosaurTypes(registry);
    const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
    // Without the environment variable the assets are looked for under the working directory. The
    // check is needed because building a std::string from a null pointer is undefined.
    database = std::make_unique<platform::AssetDatabase>(registry, std::string(source ? source : ".") + "/assets");
  }
  void TearDown() override {
    platform::Physics::ResetSettings();
    EngineTest::TearDown();
  }
  // Declared before the database that is built on it, so it is destroyed after it.
  platform::AssetRegistry registry;
  std::unique_ptr<platform::AssetDatabase> database;
};

TEST_F(RexTemplateTest, TemplateMakesAPhysicalSteerableDinosaur) {
  auto* game = database->Load<AssetGameSettings>("settings/game_settings.json");
  ASSERT_NE(game, nullptr);
  // A pointer alone is not enough: loading can also record errors, and the first one is printed to
  // show what is wrong in the files.
  ASSERT_TRUE(database->ok()) << database->errors().front().ToString();
  const DinoSettings* rex = game->Data().GetDinoSettings(0);
  ASSERT_NE(rex, nullptr);
  EXPECT_EQ(rex->specialMove, SpecialMove::Dash);
  // Both links are dereferenced further down, so a missing one must end the test here.
  ASSERT_TRUE(rex->playerTemplate);
  ASSERT_TRUE(game->Data().player);
  const CharacterSettings& character = *game->Data().player;
  // The hunger curve is real: slower ticks when starving than when full.
  EXPECT_GT(character.GetNextHungerTick(0.1f), character.GetNextHungerTick(0.9f));
  EXPECT_GT(character.GetNextHungerTick(0.9f), 0.5f);

  // Ground to stand on.
  GameObject& ground = GameObject::Create("Ground");
  ground.transform().SetPosition(Vector3(0.0f, -0.5f, 0.0f));
  ground.AddComponent<platform::BoxCollider>().SetSize(Vector3(200.0f, 1.0f, 200.0f));

  GameObject& holder = GameObject::Create("Controllers");
  // Kept inactive so that the controller does not start up on its own; the test sets up the input
  // and the run state by hand.
  holder.SetActive(false);
  auto& controller = holder.AddComponent<GameController>();
  controller.gameSettingsAsset.Set(game, "settings/game_settings.json");
  auto& input = holder.AddComponent<InputController>();
  auto& stick = holder.AddComponent<Stick>();
  input.joystick.Reset(&stick);
  controller.input.Reset(&input);
  controller.ChangeRunState(RunState::Gameplay);
  GameObject& run = GameObject::Create("Run");
  auto& parent = run.AddComponent<EffectController>();
  // Needs the controller, and is itself handed to the player below, so the three are set up in
  // this order.
  parent.Initialize(controller);

  GameObject& made =
      platform::Instantiate(*rex->playerTemplate.Get(), Vector3(0.0f), platform::Quat::Identity, nullptr);
  Player* player = made.GetComponent<Player>();
  ASSERT_NE(player, nullptr);
  // The template brings its own body, triggers and animator; only the part that calls HandleUpdate
  // each frame has to be added.
  made.AddComponent<Driver>().player.Reset(player);
  player->Initialize(parent, *rex);
  player->Restart();

  platform::Rigidbody* body = player->playerBody.Get();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isKinematic());
  // The mask leaves out other constraint bits, so the template may freeze more, but both tilt axes
  // must be frozen or the dinosaur could topple.
  EXPECT_EQ(body->constraints() & (platform::FreezeRotationX | platform::FreezeRotationZ),
            platform::FreezeRotationX | platform::FreezeRotationZ);
  ASSERT_NE(player->attackTrigger.Get(), nullptr);
  ASSERT_NE(player->attackTrigger->trigger.Get(), nullptr);
  EXPECT_TRUE(player->attackTrigger->trigger->isTrigger());
  // The radius has to match the settings, so changing the number in the settings file is enough to
  // resize the bite.
  EXPECT_FLOAT_EQ(player->attackTrigger->trigger->radius(), rex->attackTriggerArea);
  ASSERT_NE(player->highlightTrigger->trigger.Get(), nullptr);
  EXPECT_FLOAT_EQ(player->highlightTrigger->trigger->radius(), character.highlightArea);
  EXPECT_NE(player->dashTrigger.Get(), nullptr);
  ASSERT_NE(player->animator.Get(), nullptr);
  PrimitiveRig* rig = made.GetComponent<PrimitiveRig>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->animator.Get(), player->animator.Get()) << "the rig reads the parameters the player writes";
  // Uses the same cast as the game's truncation, so the check holds for any shipped health value,
  // including one that leaves a fraction.
  EXPECT_EQ(player->currentHealth, static_cast<int>(character.startingHealth * static_cast<float>(rex->baseHealth)));

  // Steering east for a second moves it east at walking speed, on its feet, running.
  // With the stick at rest it walks on along its facing (north) and never dashes.
  Frames(10);
  const float north = made.transform().position().z;
  // 10 frames at full speed would cover walkSpeed * 0.2, so this asks for half of that and leaves
  // room for settling on the ground.
  EXPECT_GT(north, rex->walkSpeed * 0.1f);
  EXPECT_FALSE(player->dashing);
  stick.direction = Vector2(1.0f, 0.0f);
  Frames(50);
  // 50 frames are 1 s; 0.8 of the full distance allows for the time spent turning and gathering
  // speed.
  EXPECT_GT(made.transform().position().x, rex->walkSpeed * 0.8f);
  // Measured from where the turn began, so the sideways check does not depend on how far it had
  // walked north.
  EXPECT_NEAR(made.transform().position().z, north, 0.5f);
  EXPECT_NEAR(made.transform().up().y, 1.0f, 1e-3f);
  EXPECT_TRUE(player->animator->GetBool(platform::Animator::StringToHash("isRunning")));
  // The running flag alone could be set without any visible effect; a leg away from zero shows
  // that the rig acts on it.
  EXPECT_NE(rig->LegAngle(0), 0.0f);
  // The camera point looks ahead of the dinosaur.
  EXPECT_NEAR(player->CameraPoint().localPosition().z, character.cameraFrontPointMaxDistance, 1e-4f);
}

}  // namespace
