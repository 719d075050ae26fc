// The navigation room with the physics world: static colliders become obstacles, and a follower
// with a body moves through it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/nav/nav.h"
#include "platform/nav/nav_tile_builder.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;

class NavPhysicsTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    finder = &GameObject::Create("PathFinder").AddComponent<PathFinder>();
    finder->AddGraph(NavGraph{"town", {0, 0, 40, 40}});
  }

  BoxCollider& Building(Vector3 center, Vector3 size) {
    GameObject& go = GameObject::Create("Building");
    go.transform().SetPosition(center);
    BoxCollider& box = go.AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }

  static bool Crosses(const NavPath& path, Vector3 center, Vector3 half) {
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
      for (int k = 0; k <= 100; ++k) {
        const Vector3 p = path.corners[i - 1] + (path.corners[i] - path.corners[i - 1]) * (static_cast<float>(k) / 100);
        if (std::abs(p.x - center.x) < half.x && std::abs(p.z - center.z) < half.z) return true;
      }
    }
    return false;
  }

  PathFinder* finder = nullptr;
};

TEST_F(NavPhysicsTest, StaticCollidersBlockButTriggersAndBodiesDoNot) {
  Building({20, 2, 20}, {12, 4, 12});
  BoxCollider& trigger = Building({20, 2, 8}, {40, 4, 4});  // a region volume across the whole street
  trigger.SetIsTrigger(true);
  BoxCollider& crate = Building({20, 1, 32}, {40, 2, 2});  // a pushable crate row: it has a body
  crate.gameObject().AddComponent<Rigidbody>().SetIsKinematic(true);
  ASSERT_TRUE(finder->Scan(0));

  const NavPath around = finder->FindPath({8, 0, 20}, {32, 0, 20});
  ASSERT_EQ(around.status, NavPathStatus::Complete);
  EXPECT_FALSE(Crosses(around, {20, 0, 20}, {6, 0, 6}));

  EXPECT_EQ(finder->FindPath({8, 0, 4}, {8, 0, 12}).corners.size(), 2u);   // straight through the trigger
  EXPECT_EQ(finder->FindPath({8, 0, 28}, {8, 0, 36}).corners.size(), 2u);  // and through the body

  // Colliders on layers left out of the mask are not scanned.
  finder->physicsLayerMask = ~1;  // everything but layer 0
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).corners.size(), 2u);
}

TEST_F(NavPhysicsTest, FollowerWithAKinematicBodyMovesThroughItAndStopsWhenDisabled) {
  ASSERT_TRUE(finder->Scan(0));
  GameObject& walker = GameObject::Create("Walker");
  walker.transform().SetPosition({5, 0, 5});
  walker.AddComponent<CapsuleCollider>();
  Rigidbody& body = walker.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  PathFollower& follower = walker.AddComponent<PathFollower>();
  follower.maxSpeed = 5;
  follower.endReachedDistance = 0.1f;
  follower.SetDestination({35, 0, 5});

  Frames(50);  // one second: five units, as the body has seen it
  EXPECT_NEAR(body.position().x, 10.0f, 0.3f);
  EXPECT_NEAR(walker.transform().position().x, body.position().x, 0.15f);

  follower.SetEnabled(false);
  const Vector3 stopped = body.position();
  Frames(20);
  EXPECT_LT(glm::distance(body.position(), stopped), 1e-4f);
  EXPECT_LT(glm::distance(walker.transform().position(), stopped), 1e-4f);

  follower.SetEnabled(true);
  Frames(400);
  EXPECT_TRUE(follower.reachedDestination());
  EXPECT_NEAR(walker.transform().position().x, 34.9f, 0.1f);
}

// A rescan rebuilds exactly the tiles whose shapes changed. The 40 x 40 graph is four tiles; the
// building at (20, 20) reaches only the first one, and so does every change below.
TEST_F(NavPhysicsTest, RescanWithNothingChangedKeepsTheMeshAndRebuildsNoTile) {
  Building({20, 2, 20}, {12, 4, 12});
  Building({36, 2, 6}, {2, 4, 6});
  GameObject& crate = GameObject::Create("Crate");  // a moving body is no static geometry
  crate.transform().SetPosition({6, 1, 34});
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<Rigidbody>().SetIsKinematic(true);
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), 4u);
  const int polygons = finder->polygonCount();
  const std::uint32_t version = finder->version();
  const NavPath before = finder->FindPath({8, 0, 20}, {32, 0, 20});
  ASSERT_EQ(before.status, NavPathStatus::Complete);

  crate.transform().SetPosition({10, 1, 34});
  Frames(3);
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), 4u);
  EXPECT_EQ(finder->version(), version) << "nothing changed, so followers keep their paths";
  EXPECT_EQ(finder->polygonCount(), polygons);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).corners, before.corners);

  // A cleared scan is built again from scratch, to the same mesh.
  finder->ClearScan(0);
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), 8u);
  EXPECT_EQ(finder->polygonCount(), polygons);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).corners, before.corners);
}

// Tiles built ahead stay out of the mesh until the graph is scanned; the scan then puts them in
// as they are, or builds again those whose shapes changed since.
TEST_F(NavPhysicsTest, TilesBuiltAheadJoinTheMeshOnlyAtTheScanAndOnlyIfNothingChanged) {
  BoxCollider& building = Building({20, 2, 20}, {12, 4, 12});
  Building({36, 2, 6}, {2, 4, 6});
  ASSERT_TRUE(finder->Scan(0));
  const int polygons = finder->polygonCount();
  const NavPath around = finder->FindPath({8, 0, 20}, {32, 0, 20});
  ASSERT_EQ(around.status, NavPathStatus::Complete);
  finder->ClearScan(0);
  std::uint64_t built = finder->tilesBuilt();

  finder->settings.scanThreads = 4;
  const int graph[] = {0};
  finder->BuildAhead(graph);
  const std::uint32_t version = finder->version();
  EXPECT_TRUE(finder->IsBuiltAhead(0));
  EXPECT_FALSE(finder->IsScanned(0));
  EXPECT_EQ(finder->polygonCount(), 0);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).status, NavPathStatus::NoStart);
  finder->BuildAhead(graph);  // already under way: nothing more
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_FALSE(finder->IsBuiltAhead(0));
  EXPECT_EQ(finder->tilesBuilt(), built + 4) << "each tile built once, ahead";
  EXPECT_NE(finder->version(), version);
  EXPECT_EQ(finder->polygonCount(), polygons);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).corners, around.corners);

  // The building goes between the tiles being built ahead and the scan: its tile is built again.
  finder->ClearScan(0);
  built = finder->tilesBuilt();
  finder->BuildAhead(graph);
  platform::Destroy(building.gameObject());
  Frames(1);
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), built + 5);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).corners.size(), 2u);

  // A scanned graph is not built ahead, and with one builder thread nothing is.
  built = finder->tilesBuilt();
  finder->BuildAhead(graph);
  EXPECT_FALSE(finder->IsBuiltAhead(0));
  finder->ClearScan(0);
  finder->settings.scanThreads = 1;
  finder->BuildAhead(graph);
  EXPECT_FALSE(finder->IsBuiltAhead(0));
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), built + 4);
}

// Tiles are rebuilt all through play as obstacles come and go; once the mesh library's kept
// blocks have grown to a scene's peak, rebuilding them again takes none from the heap.
TEST_F(NavPhysicsTest, RebuildingTilesTakesNoNewBlocksFromTheHeap) {
  if (!nav_detail::DetourHeapInstalled()) GTEST_SKIP() << "sanitizer build: the library's own allocator";
  BoxCollider& building = Building({20, 2, 20}, {12, 4, 12});
  Building({36, 2, 6}, {2, 4, 6});
  ASSERT_TRUE(finder->Scan(0));
  auto round = [&] {
    for (const bool on : {false, true}) {
      building.gameObject().SetActive(on);
      Frames(1);
      ASSERT_TRUE(finder->Scan(0));
    }
  };
  round();
  const std::size_t warm = nav_detail::DetourHeapBlocksMade();
  const std::uint64_t built = finder->tilesBuilt();
  EXPECT_GT(warm, 0u);
  for (int i = 0; i < 4; ++i) round();
  EXPECT_EQ(finder->tilesBuilt(), built + 8) << "each switch rebuilds the tile the building stands on";
  EXPECT_EQ(nav_detail::DetourHeapBlocksMade(), warm);
  EXPECT_EQ(finder->FindPath({8, 0, 20}, {32, 0, 20}).status, NavPathStatus::Complete);
}

struct StaticChange {
  const char* name;
  bool blockedBefore;  // whether the building stands across the street at the first scan
  std::function<void(BoxCollider& building)> change;
};
class NavStaticChangeTest : public NavPhysicsTest, public ::testing::WithParamInterface<StaticChange> {};

TEST_P(NavStaticChangeTest, RescanSeesTheChangeAndRebuildsOnlyTheTileItTouches) {
  BoxCollider& building = Building({20, 2, 20}, {12, 4, 12});
  if (!GetParam().blockedBefore) building.gameObject().SetActive(false);
  ASSERT_TRUE(finder->Scan(0));
  const NavPath before = finder->FindPath({8, 0, 20}, {32, 0, 20});
  ASSERT_EQ(before.status, NavPathStatus::Complete);
  EXPECT_EQ(Crosses(before, {20, 0, 20}, {6, 0, 6}), !GetParam().blockedBefore);
  const std::uint64_t built = finder->tilesBuilt();
  const std::uint32_t version = finder->version();

  GetParam().change(building);
  Frames(1);
  ASSERT_TRUE(finder->Scan(0));
  EXPECT_EQ(finder->tilesBuilt(), built + 1);
  EXPECT_NE(finder->version(), version);
  const NavPath after = finder->FindPath({8, 0, 20}, {32, 0, 20});
  ASSERT_EQ(after.status, NavPathStatus::Complete);
  EXPECT_EQ(Crosses(after, {20, 0, 20}, {6, 0, 6}), GetParam().blockedBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NavStaticChangeTest,
    ::testing::Values(StaticChange{"Destroyed", true, [](BoxCollider& b) { platform::Destroy(b.gameObject()); }},
                      StaticChange{"SwitchedOff", true, [](BoxCollider& b) { b.gameObject().SetActive(false); }},
                      StaticChange{"MovedOutOfTheStreet", true,
                                   [](BoxCollider& b) {
                                     b.transform().SetPosition({20, 2, 6});
                                   }},
                      StaticChange{"ShrunkToAPost", true,
                                   [](BoxCollider& b) {
                                     b.SetSize({1, 4, 1});
                                   }},
                      StaticChange{"SwitchedOn", false, [](BoxCollider& b) { b.gameObject().SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
