// The dinosaur on the real engine with real physics, and a consumable the tests steer: the
// fixture the dinosaur's tests share.
#pragma once

#include <gtest/gtest.h>

#include "game/actors/consumable.h"
#include "game/dinosaur/dinosaur_types.h"
#include "game/dinosaur/player.h"
#include "platform/physics/physics.h"
#include "tests/game/dinosaur/dino_test_parts.h"
#include "tests/support/engine_fixture.h"

namespace dino_test {

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

// A target whose tier, health, thorns and flingability are plain fields, so a test sets them
// directly and then reads the counters to see what the dinosaur did. It applies damage as given
// and stops nothing: hits after death and a repeated OnConsume still count, which is how a test
// notices that something ran twice.
class FakeConsumable : public platform::Component, public IConsumable {
public:
  platform::Transform* Anchor() const override { return &transform(); }
  platform::Transform* Visuals() const override { return visuals.Get(); }
  platform::Transform* ConsumeAnchor() const override { return consumeAnchor.Get(); }
  bool CanBeConsumed() const override { return true; }
  bool IsOrganism() const override { return true; }
  float Health() const override { return health; }
  int ConsumableTier() const override { return tier; }
  int ThornsDamage() const override { return thorns; }
  // Health is not clamped, so a dead target usually reads below zero and tests compare with <= 0.
  // deathFrame is stamped only by the hit that crosses from above zero; when a test writes health
  // = 0 itself, it stays -1.
  void TakeDamage(float damage, bool) override {
    const bool alive = health > 0.0f;
    health -= damage;
    ++hits;
    if (alive && health <= 0.0f) deathFrame = platform::Time::FrameCount();
  }
  void OnConsume() override {
    ++consumed;
    // Keeps the first frame only; a second call still raises consumed but cannot move the stamp.
    if (consumedFrame < 0) consumedFrame = platform::Time::FrameCount();
  }
  void SetOnFlames(float, float, float) override { ++burning; }
  void OnConsumableTargeted() override { ++targeted; }
  void OnConsumableUntargeted() override { ++untargeted; }
  bool ChangeAIState(bool) override { return false; }
  bool TryToYeet() override {
    // Counts flings that succeeded, not attempts: with flingable false the call leaves the counter
    // alone.
    yeeted += flingable ? 1 : 0;
    return flingable;
  }

  // Left empty by default, which gives the in-place bite; the carried-bite test points it at a
  // child object.
  platform::Ref<platform::Transform> consumeAnchor;
  platform::Ref<platform::Transform> visuals;
  float health = 100.0f;
  int tier = 1;
  int thorns = 0;
  bool flingable = false;
  int hits = 0, consumed = 0, targeted = 0, untargeted = 0, burning = 0, yeeted = 0;
  // -1 means that it has not happened yet, so a test must check for that before doing arithmetic
  // on the frame.
  std::int64_t deathFrame = -1, consumedFrame = -1;
};

class PlayerTest : public testing_support::EngineTest {
protected:
  // Derived fixtures call this first and then change character or dino, and single tests do the
  // same in their bodies. Such changes belong before MakeDino, which hands the settings to the
  // dinosaur.
  void SetUp() override {
    EngineTest::SetUp();
    platform::Physics::ResetSettings();
    // Most scenes have no ground, so with gravity on the dinosaur would fall away from its
    // targets.
    platform::Physics::SetGravity(Vector3(0.0f));
    // A flat curve gives the same 0.5 s tick at any health. Tests that need hunger out of the way
    // replace both keys with 100 s.
    character.healthDepletionRate = platform::AnimationCurve({{0.0f, 0.5f}, {1.0f, 0.5f}});
    character.useAutoWalk = false;
    // The asset points at the fixture's own member, so a test can still change character after the
    // dinosaur exists and have the running game see it.
    game.data.player.Set(&character, "character.json");
    dino.attackTriggerArea = 0.6f;
    dino.attackTriggerHeight = 1.2f;
    dino.attackFrontDistance = 2.5f;

    GameObject& holder = GameObject::Create("Controllers");
    holder.SetActive(false);  // the controller's own start-up waits on a core these tests do not boot
    controller = &holder.AddComponent<GameController>();
    controller->gameSettingsAsset.Set(&game, "game.json");
    input = &holder.AddComponent<InputController>();
    joystick = &holder.AddComponent<FakeJoystick>();
    input->joystick.Reset(joystick);
    controller->input.Reset(input);
    controller->ChangeRunState(RunState::Gameplay);
  }
  void TearDown() override {
    // Physics settings are reached through static calls and outlive a test, so gravity set by one
    // would otherwise leak into the next.
    platform::Physics::ResetSettings();
    EngineTest::TearDown();
  }

  // The dinosaur as its template builds it: body, bite volume in front, mouth and camera point.
  Player& MakeDino() {
    GameObject& root = GameObject::Create("Dino");
    // The object stays inactive while parts are added and references wired, so start-up waits for
    // SetActive(true), when the bite volume, mouth and camera point are already in place.
    root.SetActive(false);
    Player& player = root.AddComponent<Player>();
    GameObject& bite = GameObject::Create("Bite", &root.transform());
    player.attackTrigger.Reset(&bite.AddComponent<PlayerAttackTrigger>());
    GameObject& mouth = GameObject::Create("Mouth", &root.transform());
    mouth.transform().SetLocalPosition(Vector3(0.0f, 2.0f, 1.2f));
    player.mouthAnchor.Reset(&mouth.transform());
    GameObject& camera = GameObject::Create("CameraPoint", &root.transform());
    player.cameraPoint.Reset(&camera.transform());
    root.AddComponent<DinoBody>();
    root.AddComponent<Driver>().player.Reset(&player);
    root.SetActive(true);
    GameObject& parent = GameObject::Create("Run");
    runParent = &parent.AddComponent<EffectController>();
    runParent->Initialize(*controller);
    // Initialize hands over the settings and the run's parent, then Restart begins the run with
    // them; the order matters because starting health is worked out from those settings.
    player.Initialize(*runParent, dino);
    player.Restart();
    return player;
  }

  // On the enemies' layer, as the town's actors are: the dinosaur's volumes see only the layers
  // consumables live on.
  FakeConsumable& MakeTarget(Vector3 position, Vector3 size = Vector3(0.5f), int layer = ActorLayers::Enemies) {
    GameObject& object = GameObject::Create("Target");
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    object.AddComponent<platform::BoxCollider>().SetSize(size);
    auto& body = object.AddComponent<platform::Rigidbody>();
    // Kinematic, so neither a shove from the dinosaur nor gravity moves the target from where the
    // test put it.
    body.SetIsKinematic(true);
    return object.AddComponent<FakeConsumable>();
  }

  CharacterSettings character;
  DinoSettings dino;
  AssetGameSettings game;
  GameController* controller = nullptr;
  InputController* input = nullptr;
  FakeJoystick* joystick = nullptr;
  EffectController* runParent = nullptr;
};

}  // namespace dino_test
