/*
 * Exercises the object model on a running engine: type keys, references, destruction, hierarchy,
 * the change feed, component lookup and scene loading. Apart from the type key test, each test
 * builds a small scene through the ObjectModel fixture and steps it with Frames where an effect
 * waits for the end of the frame. Destroy and LoadScene take hold only then, so their checks stand
 * on both sides of a Frames call, while DestroyImmediate and LoadSceneImmediate act at once. The
 * change feed is shared by all transforms, so the tests that read it drain it before they begin.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class Marker final : public Component {
public:
  int value = 0;
};

// Parts at different places in their objects: an interface after the component part, and one
// before it (so the component part itself sits at an offset).
class Talker {
public:
  virtual ~Talker() = default;
  virtual int Say() const = 0;
};
class Speaker : public Component {};
class LoudSpeaker final : public Speaker, public Talker {
public:
  // The two implementers answer 1 and 2, so a number built from both answers shows which object
  // each pointer reached.
  int Say() const override { return 1; }
};
class QuietTalker final : public Talker, public Component {
public:
  int Say() const override { return 2; }
};

class ObjectModel : public testing_support::EngineTest {};

// Each N makes a distinct type, and so a distinct type_info, without hundreds of handwritten
// classes.
template <int N>
struct KeyedType {};

// Expands the pack into one typeid per number, in order, so entry i belongs to KeyedType<i>. Plain
// pointers are enough because type_info objects live until the program ends.
template <int... N>
std::vector<const std::type_info*> KeyedTypes(std::integer_sequence<int, N...>) {
  return {&typeid(KeyedType<N>)...};
}

// More types than a thread remembers, asked for over and over and from another thread: each type
// keeps one key, and no two types share one.
TEST(TypeKeys, EveryTypeKeepsItsOwnKeyOnEveryThread) {
  const std::vector<const std::type_info*> types = KeyedTypes(std::make_integer_sequence<int, 600>());
  std::vector<std::uint32_t> keys;
  for (const std::type_info* type : types) keys.push_back(InternTypeKey(*type));
  // A set drops duplicates, so its size reaches 600 only when no two types were given the same
  // key.
  EXPECT_EQ(std::set<std::uint32_t>(keys.begin(), keys.end()).size(), types.size());
  for (int round = 0; round < 3; ++round) {
    // Walks from 599 down to 0, the reverse of the order in which the keys were first asked for.
    // The comparison comes before the decrement because i is unsigned and could never fall below
    // zero.
    for (std::size_t i = types.size(); i-- > 0;) ASSERT_EQ(InternTypeKey(*types[i]), keys[i]) << i;
  }
  // The async policy forces a separate thread; under the default policy the work might run on this
  // one, inside get(). Borrowing types by reference holds because get() waits for the result
  // before the statement ends.
  const std::vector<std::uint32_t> elsewhere = std::async(std::launch::async, [&] {
                                                 std::vector<std::uint32_t> found;
                                                 for (const std::type_info* type : types)
                                                   found.push_back(InternTypeKey(*type));
                                                 return found;
                                               }).get();
  EXPECT_EQ(elsewhere, keys);
  EXPECT_EQ(InternTypeKey(typeid(Transform)), InternTypeKey(typeid(Transform)));
  EXPECT_NE(InternTypeKey(typeid(Transform)), InternTypeKey(typeid(GameObject)));
}

TEST_F(ObjectModel, RefReadsEmptyOnceTheTargetIsDestroyed) {
  GameObject& object = GameObject::Create("target");
  Marker& marker = object.AddComponent<Marker>();
  Ref<GameObject> objectRef(object);
  // A component goes with its object, so this handle has to turn empty although only the object is
  // passed to Destroy.
  Ref<Marker> markerRef(marker);
  EXPECT_TRUE(objectRef);
  Destroy(object);
  EXPECT_TRUE(objectRef) << "destroy is deferred to the end of the frame";
  Frames(1);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(markerRef);
  EXPECT_EQ(markerRef.Get(), nullptr);
  // A new object may reuse the slot; the old handle still reads empty.
  GameObject& next = GameObject::Create("next");
  EXPECT_FALSE(objectRef);
  EXPECT_TRUE(Ref<GameObject>(next));
}

TEST_F(ObjectModel, DestroyWithDelayWaitsScaledTime) {
  GameObject& object = GameObject::Create("timed");
  Ref<GameObject> ref(object);
  Time::SetTimeScale(0.5f);
  Destroy(object, 0.1f);
  Frames(9);  // 9 * 0.02 * 0.5 = 0.09 s of scaled time
  EXPECT_TRUE(ref);
  // Eleven frames make 0.11 s, past the delay of 0.1 s. A check after ten would sit right on the
  // limit, where float rounding could decide the outcome.
  Frames(2);
  EXPECT_FALSE(ref);
}

TEST_F(ObjectModel, DestroyingAParentDestroysItsChildren) {
  GameObject& parent = GameObject::Create("parent");
  GameObject& child = GameObject::Create("child", &parent.transform());
  GameObject& grandChild = GameObject::Create("grand", &child.transform());
  Ref<GameObject> childRef(child), grandRef(grandChild);
  Destroy(parent);
  Frames(1);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(grandRef);
  // The count covers the parent as well, which has no handle here.
  EXPECT_EQ(engine().scene().objectCount(), 0u);
}

TEST_F(ObjectModel, ActiveInHierarchyFollowsTheParents) {
  GameObject& parent = GameObject::Create("parent");
  GameObject& child = GameObject::Create("child", &parent.transform());
  parent.SetActive(false);
  // activeSelf is the object's own flag and stays as it was set. activeInHierarchy also depends on
  // the parent, so it drops and comes back without any call on the child.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.SetActive(true);
  EXPECT_TRUE(child.activeInHierarchy());
  // 31 is the highest layer accepted; 32 is refused with an exception.
  EXPECT_THROW(child.SetLayer(32), std::out_of_range);
  child.SetLayer(31);
  EXPECT_EQ(child.layer(), 31);
}

TEST_F(ObjectModel, SetParentKeepsWorldPoseOrLocalPose) {
  GameObject& parent = GameObject::Create("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetRotation(Quat::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});

  GameObject& kept = GameObject::Create("kept");
  kept.transform().SetPosition({1, 2, 3});
  // With true the world position is kept and a new local one is worked out: (1,2,3) less the
  // parent's (10,0,0) is (-9,2,3), turning back 90 degrees about Y gives (-3,2,-9), and halving
  // for the scale gives (-1.5,1,-4.5).
  kept.transform().SetParent(&parent.transform(), true);
  const Vector3 p = kept.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  // A world scale of 1 under a parent scaled by 2 means the local scale has become 0.5.
  EXPECT_NEAR(kept.transform().lossyScale().x, 1, 1e-4);

  GameObject& local = GameObject::Create("local");
  local.transform().SetLocalPosition({0, 0, 1});
  local.transform().SetParent(&parent.transform(), false);
  // Local (0,0,1) under a parent turned 90 degrees about Y and scaled 2 lands at (12, 0, 0).
  const Vector3 q = local.transform().position();
  EXPECT_NEAR(q.x, 12, 1e-4);
  EXPECT_NEAR(q.z, 0, 1e-4);
  EXPECT_NEAR(local.transform().forward().x, 1, 1e-4);

  // local already sits under parent, so this link would close a loop in the hierarchy.
  EXPECT_THROW(parent.transform().SetParent(&local.transform()), std::invalid_argument);
}

TEST_F(ObjectModel, SettingTheHeldValueLeavesTheSubtreesVersionsAlone) {
  GameObject& parent = GameObject::Create("parent");
  GameObject& child = GameObject::Create("child", &parent.transform());
  parent.transform().SetLocalPosition({1, 2, 3});
  parent.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  const std::uint32_t before = child.transform().version();
  // Each setter now receives the value it already holds. Treating that as a change would give the
  // child a new version although its world pose is the same.
  parent.transform().SetLocalPosition({1, 2, 3});
  parent.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  EXPECT_EQ(child.transform().version(), before);
  // The first three setters raised this flag and nothing here clears it; setting the same values
  // again must not lower it.
  EXPECT_TRUE(parent.transform().hasChanged);
  parent.transform().SetLocalPosition({1, 2, 4});
  EXPECT_NE(child.transform().version(), before);
  // The child sits at its parent's origin, so the parent's rotation and scale do not alter the 4.
  EXPECT_NEAR(child.transform().position().z, 4, 1e-5);
}

TEST_F(ObjectModel, TheChangeFeedNamesEachWatchedTransformThatChangedOnceUntilTaken) {
  std::vector<Transform*> feed;
  Transform::TakeChangeFeed(feed);  // whatever earlier set-up left
  GameObject& parent = GameObject::Create("parent");
  GameObject& watched = GameObject::Create("watched", &parent.transform());
  GameObject& other = GameObject::Create("other", &parent.transform());
  GameObject& gone = GameObject::Create("gone");
  watched.transform().AddWatcher();
  gone.transform().AddWatcher();
  // Creating objects, parenting them and adding watchers are not changes, so nothing may be listed
  // yet.
  Transform::TakeChangeFeed(feed);
  EXPECT_TRUE(feed.empty());

  // Its own moves, an ancestor's, and its object's layer: once on the feed however often.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool listed;
  };
  // The cases run in order and lean on the state left before them: the repeated layer is 3 because
  // the previous case set it, and the held value is (2,0,0) because the second case left it there.
  // Moving the parent in between does not touch that local position.
  const std::vector<Case> cases = {
      {"own move",
       [&] {
         watched.transform().SetLocalPosition({1, 0, 0});
       },
       true},
      {"moved twice",
       [&] {
         watched.transform().SetLocalPosition({2, 0, 0});
         watched.transform().Rotate({0, 10, 0});
       },
       true},
      {"ancestor moved",
       [&] {
         parent.transform().SetPosition({0, 5, 0});
       },
       true},
      {"layer", [&] { watched.SetLayer(3); }, true},
      {"same layer again", [&] { watched.SetLayer(3); }, false},
      {"held value set again",
       [&] {
         watched.transform().SetLocalPosition({2, 0, 0});
       },
       false},
      {"an unwatched sibling",
       [&] {
         other.transform().SetLocalPosition({0, 0, 1});
       },
       false},
  };
  for (const Case& c : cases) {
    c.change();
    Transform::TakeChangeFeed(feed);
    // Taking the feed empties it, so each case sees just its own change. Comparing whole vectors
    // also catches a transform that is listed twice, as the case with two moves might cause.
    EXPECT_EQ(feed, c.listed ? std::vector<Transform*>{&watched.transform()} : std::vector<Transform*>{}) << c.what;
  }

  // A destroyed transform leaves the feed; an unwatched one stops joining it.
  gone.transform().SetPosition({1, 1, 1});
  watched.transform().SetPosition({3, 3, 3});
  // gone is on the feed by now. Left there, it would be handed out by the next take as a pointer
  // to a destroyed transform.
  DestroyImmediate(gone);
  watched.transform().RemoveWatcher();
  // This move reaches watched after its watcher was removed, so it adds nothing. The one entry
  // expected below comes from the earlier SetPosition, which unwatching does not withdraw.
  parent.transform().SetPosition({0, 6, 0});
  Transform::TakeChangeFeed(feed);
  EXPECT_EQ(feed, std::vector<Transform*>{&watched.transform()}) << "changed while still watched";
  watched.transform().SetPosition({4, 4, 4});
  Transform::TakeChangeFeed(feed);
  EXPECT_TRUE(feed.empty());
}

TEST_F(ObjectModel, TheChangeFeedHasRoomForEveryWatchedTransformBeforeAnyChanges) {
  std::vector<Transform*> taken;
  Transform::TakeChangeFeed(taken);
  constexpr std::size_t kWatched = 300;
  std::vector<GameObject*> objects;
  for (std::size_t i = 0; i < kWatched; ++i) {
    objects.push_back(&GameObject::Create("watched"));
    objects.back()->transform().AddWatcher();
  }
  // Both lists the feed alternates between: the one taken now and the one it fills next.
  for (int round = 0; round < 2; ++round) {
    std::vector<Transform*> spare;
    Transform::TakeChangeFeed(spare);
    EXPECT_TRUE(spare.empty());
    // The vector is new in each round, so its room for 300 entries can only come from the call.
    // With that room in place, listing a change needs no allocation.
    EXPECT_GE(spare.capacity(), kWatched) << "round " << round;
    spare.swap(taken);
  }
  // One that stops being watched while on the feed still has its place there.
  for (GameObject* o : objects) o->transform().SetPosition({1, 2, 3});
  for (GameObject* o : objects) o->transform().RemoveWatcher();
  GameObject& late = GameObject::Create("late");
  late.transform().AddWatcher();
  late.transform().SetPosition({0, 1, 0});
  Transform::TakeChangeFeed(taken);
  // 300 transforms that moved and were then unwatched, plus the late one, give 301 entries. Room
  // sized by the current watchers alone would allow for just one.
  EXPECT_EQ(taken.size(), kWatched + 1);
  late.transform().RemoveWatcher();
}

TEST_F(ObjectModel, TransformPointAndInverseRoundTrip) {
  GameObject& object = GameObject::Create("t");
  object.transform().SetPosition({3, -1, 5});
  object.transform().SetRotation(Quat::Euler(30, 45, 10));
  object.transform().SetLocalScale({1, 2, 3});
  const Vector3 local{0.5f, -2.0f, 4.0f};
  // Takes the point to world space and back. The scale differs per axis, so an inverse that undid
  // scale and rotation in the wrong order would not return to the start.
  const Vector3 back = object.transform().InverseTransformPoint(object.transform().TransformPoint(local));
  EXPECT_NEAR(back.x, local.x, 1e-4);
  EXPECT_NEAR(back.y, local.y, 1e-4);
  EXPECT_NEAR(back.z, local.z, 1e-4);
  const Vector3 dir = object.transform().InverseTransformDirection(object.transform().TransformDirection({0, 0, 1}));
  EXPECT_NEAR(dir.z, 1, 1e-4);
}

TEST_F(ObjectModel, SiblingIndexAndFind) {
  GameObject& root = GameObject::Create("root");
  GameObject& a = GameObject::Create("a", &root.transform());
  GameObject& b = GameObject::Create("b", &root.transform());
  GameObject::Create("c", &b.transform());
  EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
  // Moving b to the front pushes a from index 0 to 1.
  b.transform().SetAsFirstSibling();
  EXPECT_EQ(&root.transform().GetChild(0), &b.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
  // A slash steps down one level, so this finds the child c of b. The assert ends the test before
  // the next line could dereference null.
  ASSERT_NE(root.transform().Find("b/c"), nullptr);
  EXPECT_EQ(root.transform().Find("b/c")->gameObject().name(), "c");
  EXPECT_EQ(root.transform().Find("nope"), nullptr);
}

TEST_F(ObjectModel, ComponentLookupsWalkTheHierarchy) {
  GameObject& root = GameObject::Create("root");
  Marker& top = root.AddComponent<Marker>();
  GameObject& child = GameObject::Create("child", &root.transform());
  Marker& inner = child.AddComponent<Marker>();
  inner.value = 2;
  // The search upwards begins at the object itself, so the child's own Marker wins over the one on
  // root.
  EXPECT_EQ(child.GetComponentInParent<Marker>(), &inner);
  EXPECT_EQ(child.transform().GetComponentInParent<Transform>(), &child.transform());
  // The search downwards counts root's own Marker too, hence 2. An inactive child is left out
  // unless the call passes true.
  EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 2u);
  child.SetActive(false);
  EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).size(), 2u);
  EXPECT_EQ(root.GetComponent<Marker>(), &top);
}

TEST_F(ObjectModel, LookupsByBaseOrInterfaceFindWhatACastFinds) {
  GameObject& object = GameObject::Create("talkers");
  object.AddComponent<Marker>();
  LoudSpeaker& loud = object.AddComponent<LoudSpeaker>();
  QuietTalker& quiet = object.AddComponent<QuietTalker>();
  GameObject& other = GameObject::Create("plain");
  other.AddComponent<Marker>();
  // Asked again and again: later answers come from what the first lookups learnt.
  for (int round = 0; round < 3; ++round) {
    const std::vector<Talker*> talkers = object.GetComponents<Talker>();
    ASSERT_EQ(talkers.size(), 2u);
    // The cast shifts the address to the Talker part of the object, so a lookup that returned the
    // component's address unadjusted would fail here.
    EXPECT_EQ(talkers[0], static_cast<Talker*>(&loud));
    EXPECT_EQ(talkers[1], static_cast<Talker*>(&quiet));
    // 1 * 10 + 2 = 12, which checks the virtual calls through both pointers and that the results
    // come in the order the components were added.
    EXPECT_EQ(talkers[0]->Say() * 10 + talkers[1]->Say(), 12);
    EXPECT_EQ(object.GetComponent<Speaker>(), &loud);
    EXPECT_EQ(object.GetComponent<QuietTalker>(), &quiet);
    EXPECT_EQ(object.GetComponent<LoudSpeaker>(), &loud);
    // An object without a match has to keep giving null, even after the same types were found on
    // the other object.
    EXPECT_EQ(other.GetComponent<Talker>(), nullptr);
    EXPECT_EQ(other.GetComponent<LoudSpeaker>(), nullptr);
    EXPECT_EQ(other.GetComponent<Marker>(), other.GetComponents<Marker>().front());
  }
}

TEST_F(ObjectModel, SceneLoadKeepsDontDestroyOnLoadObjects) {
  SceneManager::RegisterScene("one", [] { GameObject::Create("from-one"); });
  SceneManager::RegisterScene("two", [] { GameObject::Create("from-two"); });
  SceneManager::LoadSceneImmediate("one");
  GameObject& keeper = GameObject::Create("keeper");
  DontDestroyOnLoad(keeper);
  // Lets the clock run on, so that the time since the level load can be near 0 at the end only if
  // the second load reset it.
  Frames(5);
  SceneManager::LoadScene("two");
  EXPECT_NE(GameObject::Find("from-one"), nullptr) << "the load waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(GameObject::Find("from-one"), nullptr);
  EXPECT_NE(GameObject::Find("from-two"), nullptr);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "two");
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 0.0f, 1e-6);
  EXPECT_THROW(SceneManager::LoadSceneImmediate("missing"), std::invalid_argument);
}

}  // namespace
