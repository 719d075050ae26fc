/*
 * Pins the order in which the engine calls component hooks, from creation through the frames to
 * the deferred destroy. Recorder appends each hook it receives to one shared list, and the tests
 * compare that list with the expected sequence after stepping frames. The cases also cover
 * inactive objects, disabled components, template building, changes made from inside Update, and
 * application pause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Global so that the entries outlive the components that write them, OnDestroy included; the
// fixture empties it before each test.
std::vector<std::string> g_calls;

// The tag marks whose call an entry is, so several recorders can share the list.
class Recorder : public Component {
public:
  explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}
  void Awake() override { g_calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag_ + ".Start"); }
  void Update() override { g_calls.push_back(tag_ + ".Update"); }
  void LateUpdate() override { g_calls.push_back(tag_ + ".LateUpdate"); }
  void FixedUpdate() override { g_calls.push_back(tag_ + ".FixedUpdate"); }
  void OnDisable() override { g_calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag_ + ".OnDestroy"); }
  void OnApplicationPause(bool paused) override { g_calls.push_back(tag_ + (paused ? ".Pause" : ".Resume")); }

private:
  std::string tag_;
};

// Overrides no hook, which makes it the counterexample for the update list.
class Plain final : public Component {};

class Lifecycle : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Cleared after the base set-up, so that a test starts from an empty list whatever ran before
    // it.
    g_calls.clear();
  }
  float frameSeconds() const override { return 0.02f; }  // one fixed step per frame
};

TEST_F(Lifecycle, OrderFromCreationToDeferredDestroy) {
  GameObject& object = GameObject::Create("o");
  object.AddComponent<Recorder>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  Frames(1);
  // Fixed steps run before Start, and only started components get FixedUpdate.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  g_calls.clear();
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  g_calls.clear();
  Destroy(object);
  // Destroy runs no hook itself. The object still gets a full round of updates in the next frame,
  // and OnDisable and OnDestroy follow at its end.
  EXPECT_TRUE(g_calls.empty());
  Frames(1);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
  GameObject& object = GameObject::Create("o");
  object.SetActive(false);
  object.AddComponent<Recorder>();
  Frames(2);
  EXPECT_TRUE(g_calls.empty());
  object.SetActive(true);
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentWakesButDoesNotStartOrUpdate) {
  GameObject& object = GameObject::Create("o");
  auto& recorder = object.AddComponent<Recorder>();
  // AddComponent has already run Awake and OnEnable, so disabling adds OnDisable at once; Start
  // stays pending.
  recorder.SetEnabled(false);
  Frames(2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable"}));
  g_calls.clear();
  recorder.SetEnabled(true);
  Frames(1);
  // Awake is not repeated: enabling gives a new OnEnable, then the Start that was held back.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, TemplateTreeWakesOnlyOnceWhole) {
  // Outside a template, adding a component to an active object wakes it at once. Instantiate holds
  // that back until the builder has returned, then wakes the parent before the child.
  TemplateBuilder builder = []() -> GameObject& {
    GameObject& root = GameObject::Create("root");
    root.AddComponent<Recorder>("root");
    GameObject& child = GameObject::Create("child", &root.transform());
    child.AddComponent<Recorder>("child");
    EXPECT_TRUE(g_calls.empty()) << "nothing wakes while the template is being built";
    return root;
  };
  GameObject& made = Instantiate(builder, {1, 2, 3}, Quat::Identity);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
  EXPECT_NEAR(made.transform().position().y, 2.0f, 1e-6);
}

TEST_F(Lifecycle, DestroyingInsideUpdateIsSafeForTheRestOfTheFrame) {
  class Killer final : public Component {
  public:
    Ref<GameObject> victim;
    void Update() override {
      // Looked up on each Update, because this component outlives its victim and runs again in the
      // second frame.
      if (GameObject* v = victim.Get()) Destroy(*v);
    }
  };
  GameObject& a = GameObject::Create("a");
  GameObject& b = GameObject::Create("b");
  b.AddComponent<Recorder>("b");
  a.AddComponent<Killer>().victim = Ref<GameObject>(b);
  Frames(1);
  // b still updates in the frame it was destroyed, then goes.
  EXPECT_EQ(g_calls.back(), "b.OnDestroy");
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "b.Update"), g_calls.end());
  g_calls.clear();
  Frames(1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  class Spawner final : public Component {
  public:
    bool done = false;
    void Update() override {
      // Without the flag the second frame would add another recorder and its entries would spoil
      // the comparison.
      if (done) return;
      done = true;
      gameObject().AddComponent<Recorder>("late");
    }
  };
  GameObject::Create("s").AddComponent<Spawner>();
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  Frames(1);
  // There is no late.FixedUpdate, because the fixed step of this frame comes before the
  // component's Start.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"late.Awake", "late.OnEnable", "late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(Lifecycle, ApplicationNotificationsReachActiveComponents) {
  GameObject::Create("on").AddComponent<Recorder>("on");
  GameObject& off = GameObject::Create("off");
  off.AddComponent<Recorder>("off");
  off.SetActive(false);
  // Drops the entries from waking and disabling, so only the notification's own calls are
  // compared.
  g_calls.clear();
  bool servicePaused = false;
  engine().onApplicationPause().Add([&](bool paused) { servicePaused = paused; });
  engine().SendApplicationPause(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"on.Pause"}));
  EXPECT_TRUE(servicePaused);
}

TEST_F(Lifecycle, OnlyTypesWithAnUpdateJoinTheUpdateList) {
  GameObject& object = GameObject::Create("o");
  object.AddComponent<Plain>();
  object.AddComponent<Plain>();
  object.AddComponent<Recorder>();
  Frames(1);
  // Of the three components only the Recorder overrides Update, hence a list of one.
  EXPECT_EQ(engine().updateListSize(), 1u);
}

}  // namespace
