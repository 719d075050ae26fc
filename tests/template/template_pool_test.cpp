// Template pools on an in-memory template: reuse is first in, first out, and releases of things
// not handed out are only switched off.
#include "template/template_pool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

// The empty override is all the behaviour an instance needs, since the tests look only at
// identity, parent and active state. The "$type" in the template text has to match the name this
// class is registered under.
class Token : public GameBehaviour {
public:
  void OnInitialize() override {}
};

// A type of its own matters because ids are counted per pool type. The id test expects the first
// number to be zero, so nothing else in the process may draw an id from this type first.
class TokenPool : public TemplatePool<Token> {};

class PoolTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests within one process share the path, which is why TearDown removes it.
    folder_ = std::filesystem::temp_directory_path() / ("chompton-pool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the database reads it.
    std::ofstream(folder_ / "token.json") << R"({"$type": "Template", "root": {"name": "Token",
      "components": [{"$type": "Token"}]}})";
    registry_.Component<Token>("Token");
    database_ = std::make_unique<platform::AssetDatabase>(registry_, folder_.string());
    auto* tmpl = database_->Load<platform::Template>("token.json");
    // A fatal failure here makes the framework skip the test body, so no test runs with a null
    // pool.
    ASSERT_NE(tmpl, nullptr);
    pool = &platform::GameObject::Create("Pool").AddComponent<TokenPool>();
    // The template has to be in place before OnInitialize, which makes instances from it when
    // preWarm is set.
    pool->template_.Set(tmpl, "token.json");
    pool->OnInitialize();
  }
  // The engine fixture comes down while the database that loaded the template still exists, and
  // the folder goes last.
  void TearDown() override {
    EngineTest::TearDown();
    database_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  platform::AssetRegistry registry_;
  std::unique_ptr<platform::AssetDatabase> database_;
  TokenPool* pool = nullptr;
};

TEST_F(PoolTest, AReleasedInstanceIsHandedOutAgainBeforeANewOneIsMade) {
  Token* a = pool->Activate();
  Token* b = pool->Activate();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->gameObject().name(), "Token");
  // Instances hang under the pool, so childCount tells how many were ever made and still exist,
  // handed out or waiting.
  EXPECT_EQ(a->transform().parent(), &pool->transform());
  pool->Deactivate(a);
  EXPECT_EQ(pool->Activate(), a);
  EXPECT_EQ(pool->transform().childCount(), 2);
}

TEST_F(PoolTest, DeactivateAllQueuesEveryActiveItemInItsFormerOrder) {
  // A braced list is evaluated left to right, so items holds the instances in the order they were
  // handed out.
  Token* items[3] = {pool->Activate(), pool->Activate(), pool->Activate()};
  pool->DeactivateAll();
  EXPECT_EQ(pool->ActiveCount(), 0);
  EXPECT_EQ(pool->InactiveCount(), 3);
  for (Token* item : items) {
    EXPECT_FALSE(item->gameObject().activeSelf());
  }
  for (Token* item : items) EXPECT_EQ(pool->Activate(), item);
}

TEST_F(PoolTest, ReleasingSomethingNotHandedOutOnlySwitchesItOff) {
  Token* a = pool->Activate();
  pool->Deactivate(a);
  pool->Deactivate(a, true);  // a second release must not queue it twice
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_EQ(pool->InactiveCount(), 1);
  EXPECT_EQ(pool->Activate(), a);
  // Had the second release queued the instance twice, this call would return it again while it is
  // already out.
  EXPECT_NE(pool->Activate(), a);
}

TEST_F(PoolTest, DestroyedQueuedInstancesAreSkippedAndDestroyInactiveEmptiesTheQueue) {
  Token* a = pool->Activate();
  Token* b = pool->Activate();
  pool->DeactivateAll();
  // The queue holds a, then b. Destroying a at once leaves a dead entry at the front, which
  // Activate has to step over.
  platform::DestroyImmediate(a->gameObject());
  EXPECT_EQ(pool->Activate(), b);
  pool->DeactivateAll();
  pool->DestroyInactive();
  EXPECT_EQ(pool->InactiveCount(), 0);
  // The children are counted only after a frame has run, so destruction deferred within a frame is
  // over by then.
  Frames(1);
  EXPECT_EQ(pool->transform().childCount(), 0);
}

TEST_F(PoolTest, IdsCountFromZeroPerPoolType) {
  EXPECT_EQ(TokenPool::IDCount(), 0);
  EXPECT_EQ(TokenPool::IDCount(), 1);
}

TEST_F(PoolTest, APreWarmedPoolMakesItsPeakWhenItInitializesAndGrowsOnlyBeyondIt) {
  pool->preWarm = 3;
  pool->OnInitialize();
  EXPECT_EQ(pool->transform().childCount(), 3) << "made with the scene, before anything is asked for";
  EXPECT_EQ(pool->InactiveCount(), 3);
  Token* first = pool->Activate();
  ASSERT_NE(first, nullptr);
  // Both calls run before the loop body. Instances come out of the queue still switched off, so
  // switching them on is left to the taker.
  for (Token* waiting : {pool->Activate(), pool->Activate()}) EXPECT_FALSE(waiting->gameObject().activeSelf());
  EXPECT_EQ(pool->transform().childCount(), 3);
  pool->Activate();
  EXPECT_EQ(pool->transform().childCount(), 4) << "a pool whose users keep what they get grows";
  pool->OnInitialize();  // initialized again: everything back in the queue, nothing more made
  EXPECT_EQ(pool->InactiveCount(), 4);
  EXPECT_EQ(pool->transform().childCount(), 4);
}

// The flag is set in the constructor and so holds before OnInitialize. With it, a request made
// when everything is out takes back the oldest active instance instead of making another.
class ReusingPool : public TemplatePool<Token> {
public:
  ReusingPool() { reuseOldestAtPeak = true; }
};

TEST_F(PoolTest, AReusingPoolAtItsPeakHandsOutTheOldestAgainAndKeepsItsOrderThroughManyRounds) {
  auto& reusing = platform::GameObject::Create("Reusing").AddComponent<ReusingPool>();
  reusing.template_ = pool->template_;
  reusing.preWarm = 3;
  reusing.OnInitialize();
  Token* a = reusing.Activate();
  Token* b = reusing.Activate();
  Token* c = reusing.Activate();
  EXPECT_EQ(reusing.Activate(), a) << "the one out longest comes back";
  // A reused instance moves to the back of the active order: a, b, c becomes b, c, a, and after
  // this call c, a, b.
  EXPECT_EQ(reusing.Activate(), b);
  EXPECT_EQ(reusing.transform().childCount(), 3);
  EXPECT_EQ(reusing.ActiveCount(), 3);
  const std::vector<platform::Ref<Token>> expected = {platform::Ref<Token>(c), platform::Ref<Token>(a),
                                                      platform::Ref<Token>(b)};
  EXPECT_EQ(reusing.Active(), expected);
  // Released and taken again many times over: the waiting queue goes round its slots first in,
  // first out, and the pool never makes a fourth.
  for (int round = 0; round < 10; ++round) {
    reusing.Deactivate(c);
    reusing.Deactivate(a);
    EXPECT_EQ(reusing.Activate(), c);
    EXPECT_EQ(reusing.Activate(), a);
    // Swapping the names reverses the release order for the next round, so the result must follow
    // the latest release and not a fixed order. b stays out throughout.
    std::swap(a, c);
  }
  EXPECT_EQ(reusing.transform().childCount(), 3);
}

}  // namespace
