// Pooled timed effects, the effect array, camera shakes and breaking debris on the real engine.
#include "game/effects/effect_pool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/effects/camera_shake_array.h"
#include "game/effects/debris_effects.h"
#include "game/effects/effect_types.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;

// The effects are made from a real template: SetUp writes it as JSON, registers the effect types
// and loads it through the asset database. A test then adds its pools with Pool(), calls
// effects->Initialize with the controller and only after that spawns or plays anything, with
// Frames() running the effects' timers at 0.02 s a frame.
class EffectsTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Physics settings are global, so changes made by an earlier test are undone here.
    platform::Physics::ResetSettings();
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("chompton-effects-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before Load reads it.
    std::ofstream(folder_ / "puff.json") << R"({"$type": "Template", "root": {"name": "Puff",
      "components": [{"$type": "EffectPoolTimedObject", "time": 0.5}]}})";
    // Must come before Load, which looks up the "$type" names of the JSON in this registry.
    RegisterEffectTypes(registry_);
    database_ = std::make_unique<platform::AssetDatabase>(registry_, folder_.string());
    puff = database_->Load<platform::Template>("puff.json");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
    // template.
    ASSERT_NE(puff, nullptr);
    controller = &GameObject::Create("Game").AddComponent<GameController>();
    effects = &GameObject::Create("Effects").AddComponent<GameEffects>();
  }
  void TearDown() override {
    // The scene goes first and the database after it, as the pools were given a plain pointer to a
    // template that the database loaded.
    EngineTest::TearDown();
    database_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Call it before Initialize, so that the new pool is in the effects' list by then. The time
  // argument counts only together with overrideTime; otherwise the effect keeps the 0.5 s of its
  // template.
  EffectPool& Pool(const char* name, bool overrideTime = false, float time = 3.0f) {
    auto& pool = GameObject::Create(name, &effects->transform()).AddComponent<EffectPool>();
    pool.template_.Set(puff, "puff.json");
    pool.effectName = name;
    pool.overrideTime = overrideTime;
    pool.time = time;
    effects->pools.emplace_back(&pool);
    return pool;
  }

  std::filesystem::path folder_;
  // Declared before database_, which is built from it, and therefore destroyed after it.
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  const platform::Template* puff = nullptr;
  GameController* controller = nullptr;
  GameEffects* effects = nullptr;
};

TEST_F(EffectsTest, AnEffectKeepsItsOwnTimeUnlessThePoolOverridesItAndASecondAnimateWaitsAgain) {
  EffectPool& own = Pool("own");
  EffectPool& fixed = Pool("fixed", true, 1.0f);
  effects->Initialize(*controller);
  EffectPoolTimedObject* a = own.SpawnEffect(Vector3(1.0f, 0.0f, 0.0f));
  EffectPoolTimedObject* b = fixed.SpawnEffect(Vector3(2.0f, 0.0f, 0.0f));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->transform().position(), Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(a->time, 0.5f);
  EXPECT_FLOAT_EQ(b->time, 1.0f);
  // The first run would end at 0.5 s. Animate at 0.4 s moves the end to 0.9 s, so the effect is
  // still shown at 0.8 s and gone at 1.0 s.
  Frames(20);    // 0.4 s
  a->Animate();  // from now on another 0.5 s
  Frames(20);    // 0.8 s
  EXPECT_TRUE(a->gameObject().activeSelf());
  Frames(10);  // 1.0 s
  EXPECT_FALSE(a->gameObject().activeSelf()) << "released 0.5 s after the second Animate";
  // The other effect is due at exactly 1.0 s; five more frames keep the check clear of that
  // boundary.
  Frames(5);
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_EQ(own.SpawnEffect(Vector3(0.0f)), a) << "the pool hands the spent effect out again";
}

TEST_F(EffectsTest, APoolAtItsPeakCutsItsOldestEffectShortInsteadOfMakingOneAndTheOthersPlayOn) {
  EffectPool& pool = Pool("burst");
  // The number made in advance is also the peak here: a fourth spawn has to reuse one of the
  // three.
  pool.preWarm = 3;
  effects->Initialize(*controller);
  EXPECT_EQ(pool.InactiveCount(), 3) << "made with the scene";
  EffectPoolTimedObject* a = pool.SpawnEffect(Vector3(1.0f, 0.0f, 0.0f));
  Frames(5);
  EffectPoolTimedObject* b = pool.SpawnEffect(Vector3(2.0f, 0.0f, 0.0f));
  EffectPoolTimedObject* c = pool.SpawnEffect(Vector3(3.0f, 0.0f, 0.0f));
  Frames(5);
  // At frame 10 a has played 0.2 s and the other two 0.1 s, so a is the one to be cut short.
  EffectPoolTimedObject* fourth = pool.SpawnEffect(Vector3(4.0f, 0.0f, 0.0f));
  EXPECT_EQ(fourth, a) << "the oldest, nearest its end, shows the new one";
  EXPECT_EQ(pool.ActiveCount() + pool.InactiveCount(), 3) << "nothing made past the peak";
  EXPECT_EQ(a->transform().position(), Vector3(4.0f, 0.0f, 0.0f));
  for (EffectPoolTimedObject* playing : {a, b, c}) {
    EXPECT_TRUE(playing->gameObject().activeSelf());
    EXPECT_TRUE(playing->IsAnimating());
  }
  // Now at frame 32. b and c started at frame 5 and ended at 30; a restarted at frame 10 and is
  // due at 35, so it still plays here and is gone at frame 38.
  Frames(22);  // b and c end 0.5 s after they started; the reused one waits its whole time again
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_FALSE(c->gameObject().activeSelf());
  EXPECT_TRUE(a->gameObject().activeSelf());
  Frames(6);
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_EQ(pool.ActiveCount(), 0);
  EXPECT_EQ(pool.InactiveCount(), 3);
}

TEST_F(EffectsTest, TheArrayPicksItsPoolByIndexClampedAndAnEmptyArrayDoesNothing) {
  EffectPool& first = Pool("first");
  EffectPool& second = Pool("second");
  EffectPool& third = Pool("third");
  effects->Initialize(*controller);
  auto& array = GameObject::Create("Array").AddComponent<EffectPoolArray>();
  array.Handle(EffectPoolArrayInfo{1, Vector3(0.0f)});  // empty: nothing, no fault
  for (EffectPool* p : {&first, &second, &third}) array.array.emplace_back(p);
  struct Case {
    int index;
    EffectPool* pool;
  };
  // Indexes count from 1, so 2 is the second pool. Anything below 1 gives the first pool and
  // anything above 3 the last.
  for (const Case& c :
       {Case{1, &first}, Case{0, &first}, Case{-5, &first}, Case{2, &second}, Case{3, &third}, Case{99, &third}}) {
    EXPECT_EQ(array.PoolFor(c.index), c.pool) << c.index;
  }
  array.Handle(EffectPoolArrayInfo{2, Vector3(4.0f, 0.0f, 0.0f)});
  EXPECT_EQ(second.ActiveCount(), 1);
  // Play is static and finds a pool by its effectName. An unknown name returns false and spawns
  // nothing, so third ends with just the one effect.
  EXPECT_TRUE(GameEffects::Play("third", Vector3(0.0f)));
  EXPECT_FALSE(GameEffects::Play("nothing by that name", Vector3(0.0f)));
  EXPECT_EQ(third.ActiveCount(), 1);
}

TEST_F(EffectsTest, ACameraShakeOutsideTheArrayIsRefusedAndShakesNothing) {
  GameObject& object = GameObject::Create("Shakes");
  auto& shakes = object.AddComponent<CameraShakeArray>();
  shakes.array = {CameraShakeSettings{"small", 0.2f, 20.0f, 0.2f}, CameraShakeSettings{"big", 0.6f, 14.0f, 0.5f}};
  effects->cameraShake.Reset(&shakes);
  effects->Initialize(*controller);
  ASSERT_TRUE(shakes.cameraShake);
  // Two settings make 0 and 1 the valid indexes, and 2 is the first one past the end. Unlike the
  // pool array, a bad index is not clamped but logged and dropped.
  for (int bad : {-1, 2, 40}) GameEffects::Shake(bad);
  EXPECT_EQ(shakes.cameraShake->shakes, 0);
  EXPECT_TRUE(Logged("No camera shake 2"));
  GameEffects::Shake(shakes.IndexOf("big"));
  EXPECT_EQ(shakes.cameraShake->shakes, 1);
}

TEST_F(EffectsTest, RubbleBlowsApartSinksOutOfSightAndComesBackWholeWhenHandedOutAgain) {
  GameObject& rubble = GameObject::Create("Rubble");
  // Far longer than the test, so the timer does not release the rubble while its chunks are being
  // checked.
  rubble.AddComponent<EffectPoolTimedObject>().time = 10.0f;
  auto& explode = rubble.AddComponent<Explode>();
  explode.explosionForce = 50.0f;
  explode.explosionRadius = 6.0f;
  auto& slide = rubble.AddComponent<SlideAlongCollider>();
  auto& piece = rubble.AddComponent<DebrisPiece>();
  piece.sinkDelay = 0.5f;
  std::vector<GameObject*> chunks;
  for (float x : {-1.0f, 1.0f}) {
    GameObject& chunk = GameObject::Create("Chunk", &rubble.transform());
    chunk.transform().SetLocalPosition(Vector3(x, 0.5f, 0.0f));
    auto& body = chunk.AddComponent<platform::Rigidbody>();
    // Kinematic bodies ignore forces, so the chunks rest in place until Play sets them free.
    body.SetIsKinematic(true);
    chunk.AddComponent<platform::BoxCollider>().SetSize(Vector3(0.5f));
    chunks.push_back(&chunk);
  }
  Frames(1);
  piece.Play();
  // 0.2 s is still before the sink delay of 0.5 s, so sideways movement comes from the blast
  // alone. Each chunk started 1 from the centre and must have gained more than 0.2.
  Frames(10);
  EXPECT_LT(chunks[0]->transform().position().x, -1.2f) << "thrown away from the centre";
  EXPECT_GT(chunks[1]->transform().position().x, 1.2f);
  Frames(20);  // past the sink delay: both slide down
  EXPECT_EQ(slide.Sliding(), 2);
  const float before = chunks[0]->transform().position().y;
  Frames(10);
  EXPECT_LT(chunks[0]->transform().position().y, before);
  // Play first ends the slide and puts the chunks back. The position is compared exactly and
  // before the next frame, so neither leftover drift nor the new blast can hide a wrong pose.
  piece.Play();  // handed out again
  EXPECT_EQ(slide.Sliding(), 0);
  EXPECT_EQ(chunks[1]->transform().localPosition(), Vector3(1.0f, 0.5f, 0.0f));
}

}  // namespace
