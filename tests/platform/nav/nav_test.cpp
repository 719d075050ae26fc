/*
 * Checks path finding over scanned ground regions and the followers that walk the paths. A test
 * fills boxes, adds regions and calls Scan, which asks the geometry source for obstacles and
 * builds the mesh; only then can FindPath or a follower use the ground. Later changes to boxes
 * stay unseen until the next Scan. Followers move during Frames(n) at 0.02 s a frame, so frame
 * counts are chosen from distance and speed with room to spare. Distances are mostly compared on
 * the x-z plane, since height plays no part in the routes.
 */
#include "platform/nav/nav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::NavGraph;
using platform::NavPath;
using platform::NavPathStatus;
using platform::NavRect;
using platform::PathFinder;
using platform::PathFollower;
using platform::TargetFollower;
using platform::Vector3;

// An axis-aligned building given by its middle and its half extents, so {20, 2, 20} with {6, 2, 6}
// covers 14 to 26 in x and z and stands on y = 0.
struct Box {
  Vector3 center;
  Vector3 half;
};

// A level with a path finder, its graphs and a list of boxes (buildings) fed to every scan.
class NavTest : public testing_support::EngineTest {
protected:
  // The geometry source captures this and reads boxes at scan time, so a test may add boxes after
  // SetUp. It must not be called once the fixture is gone.
  void SetUp() override {
    EngineTest::SetUp();
    finder = &GameObject::Create("PathFinder").AddComponent<PathFinder>();
    finder->AddGeometrySource([this](const NavRect& area, platform::NavGeometry& out) {
      for (const Box& b : boxes) {
        // Turns middle and half extents into corner and size: centre 20 with half 6 becomes start
        // 14 and width 12. Boxes outside the asked area are left out.
        const NavRect footprint{b.center.x - b.half.x, b.center.z - b.half.z, 2 * b.half.x, 2 * b.half.z};
        if (footprint.Overlaps(area)) out.AddBox(b.center, b.half);
      }
    });
  }

  // Returns the index of the graph, counted up from 0 in the order of adding; Scan, ClearScan and
  // GraphAt use the same numbers.
  int AddRegion(float x, float z, float w, float d) { return finder->AddGraph(NavGraph{"r", {x, z, w, d}}); }

  // The end distance of 0.1 is why arrival checks elsewhere allow 0.11: the walker stops that far
  // short of its goal, plus a little rounding.
  PathFollower& MakeFollower(Vector3 at, float speed = 5.0f) {
    GameObject& go = GameObject::Create("Walker");
    go.transform().SetPosition(at);
    PathFollower& f = go.AddComponent<PathFollower>();
    f.maxSpeed = speed;
    f.endReachedDistance = 0.1f;
    return f;
  }

  // True when the segment a-b passes through the footprint of a box (shrunk a little, since
  // paths hug corners at the agent radius).
  bool CrossesBox(Vector3 a, Vector3 b, const Box& box) const {
    // Tests 201 evenly spaced points, which on a 24-unit segment lie 0.12 apart, so a clipped
    // corner thinner than that can go unnoticed. Height is ignored, and the strict comparisons
    // leave a point exactly on a wall outside.
    for (int i = 0; i <= 200; ++i) {
      const Vector3 p = a + (b - a) * (static_cast<float>(i) / 200.0f);
      if (std::abs(p.x - box.center.x) < box.half.x && std::abs(p.z - box.center.z) < box.half.z) return true;
    }
    return false;
  }

  // Starting at the second corner keeps the index in range; a path with no corner or just one has
  // length 0.
  static float PathLength(const NavPath& path) {
    float length = 0;
    for (std::size_t i = 1; i < path.corners.size(); ++i) length += glm::distance(path.corners[i - 1], path.corners[i]);
    return length;
  }

  // Horizontal distance only, so a height difference between the mesh and the given point does not
  // count.
  static float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  // Set in SetUp and owned by its game object, not by the fixture.
  PathFinder* finder = nullptr;
  std::vector<Box> boxes;
};

TEST_F(NavTest, PathGoesAroundABuildingNotThroughIt) {
  const Box building{{20, 2, 20}, {6, 2, 6}};
  boxes.push_back(building);
  AddRegion(0, 0, 40, 40);
  ASSERT_TRUE(finder->Scan(0));

  const Vector3 from{8, 0, 20};
  const Vector3 to{32, 0, 20};
  const NavPath path = finder->FindPath(from, to);
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  // Start and end alone make two corners, so a third means that the path bends.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(Flat(path.corners.back(), to), 0.0f, 0.05f);
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    EXPECT_FALSE(CrossesBox(path.corners[i - 1], path.corners[i], building)) << "segment " << i;
  }
  // Around a 12-wide block, clear of it by the agent radius: longer than the straight line.
  EXPECT_GT(PathLength(path), 26.0f);

  // The follower walks the same way and never enters the building's footprint.
  PathFollower& walker = MakeFollower(from);
  walker.SetDestination(to);
  Vector3 previous = from;
  // At 5 units/s, 600 frames cover 60 units, about twice the detour. The limit keeps a stuck
  // walker from looping for ever.
  for (int i = 0; i < 600 && !walker.reachedDestination(); ++i) {
    Frames(1);
    const Vector3 now = walker.transform().position();
    // Checks the stretch walked in this frame and not just its end, so a step across a corner is
    // caught too.
    ASSERT_FALSE(CrossesBox(previous, now, building)) << "frame " << i;
    previous = now;
  }
  EXPECT_TRUE(walker.reachedDestination());
  EXPECT_LT(Flat(walker.transform().position(), to), 0.11f);
}

// A shape fed to the scan, and a separate test of whether a point lies in its footprint. The
// second is worked out without the mesh, so it can judge the path.
struct ShapeCase {
  const char* name;
  std::function<void(platform::NavGeometry&)> add;
  std::function<bool(Vector3)> inside;
};
class NavShapeTest : public NavTest, public ::testing::WithParamInterface<ShapeCase> {};

// Turned boxes and round prisms block by their real footprint, not their axis-aligned bounds.
TEST_P(NavShapeTest, PathKeepsOutOfTheShape) {
  // Added next to the fixture's own source, which gives nothing here because boxes is empty.
  // GetParam is static, so the lambda needs no capture.
  finder->AddGeometrySource([](const NavRect&, platform::NavGeometry& out) { GetParam().add(out); });
  AddRegion(0, 0, 40, 40);
  ASSERT_TRUE(finder->Scan(0));
  const NavPath path = finder->FindPath({6, 0, 20}, {34, 0, 20});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    for (int k = 0; k <= 100; ++k) {
      const Vector3 p = path.corners[i - 1] + (path.corners[i] - path.corners[i - 1]) * (static_cast<float>(k) / 100);
      ASSERT_FALSE(GetParam().inside(p)) << "segment " << i << " at " << p.x << ", " << p.z;
    }
  }
  // No tighter than needed: the detour stays within a few units of the shape.
  EXPECT_LT(PathLength(path), 40.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NavShapeTest,
    ::testing::Values(
        ShapeCase{
            "TurnedWall",
            [](platform::NavGeometry& g) {
              // A wall 2 wide and 16 long, turned by 45 degrees. Its axis-aligned bounds would
              // reach (8 + 1) * 0.707 = 6.4 to each side and block a whole square instead of a
              // thin diagonal.
              g.AddBox({20, 2, 20}, {1, 2, 8}, platform::Quat::Euler(0, 45, 0));
            },
            [](Vector3 p) {
              // Turns the point back into the wall's own frame, where the footprint is a plain 2 x
              // 16 rectangle.
              const Vector3 local = platform::Quat::Inverse(platform::Quat::Euler(0, 45, 0)) * (p - Vector3{20, 0, 20});
              return std::abs(local.x) < 1 && std::abs(local.z) < 8;
            }},
        ShapeCase{"RoundTower",
                  [](platform::NavGeometry& g) {
                    // Sixteen points on a circle of radius 5, one every 22.5 degrees; the second
                    // coordinate of each is world z. The flat sides come in to about 4.9 from the
                    // middle, close to the 4.95 that the check uses.
                    std::vector<platform::Vector2> ring;
                    for (int i = 0; i < 16; ++i) {
                      const float a = static_cast<float>(i) * 3.14159265f / 8;
                      ring.emplace_back(20 + 5 * std::cos(a), 20 + 5 * std::sin(a));
                    }
                    g.AddPrism(ring, 0, 10);
                  },
                  [](Vector3 p) { return std::hypot(p.x - 20, p.z - 20) < 4.95f; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, FollowerFacesItsMotion) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({5, 0, 5});
  walker.SetDestination({5, 0, 30});  // straight along +z
  // Twenty frames at 5 units/s are 2 units: enough time to finish turning, with most of the way
  // still ahead.
  Frames(20);
  const Vector3 forward = walker.transform().forward();
  EXPECT_NEAR(forward.z, 1.0f, 1e-3f);
  // Taking the walker's present z makes the new leg run purely along x, so the expected direction
  // is exact.
  walker.SetDestination({30, 0, walker.transform().position().z});  // now along +x
  Frames(20);
  EXPECT_NEAR(walker.transform().forward().x, 1.0f, 1e-3f);
  EXPECT_GT(glm::length(walker.velocity()), 4.9f);
}

TEST_F(NavTest, DestinationInsideABuildingGoesToTheNearestReachablePoint) {
  boxes.push_back({{20, 3, 20}, {5, 3, 5}});
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  // The goal lies inside the block that spans 15 to 25. From x = 21 the east wall is 4 away, the
  // west wall 6 and the other two 5, so the nearest ground is on the far side from the start.
  const NavPath path = finder->FindPath({5, 0, 20}, {21, 0, 20});
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  // The nearest reachable ground is just outside the east wall (x = 25 plus the clearance).
  EXPECT_NEAR(path.corners.back().x, 25.5f, 0.4f);
  EXPECT_NEAR(path.corners.back().z, 20.0f, 0.6f);

  PathFollower& walker = MakeFollower({5, 0, 20});
  walker.SetDestination({21, 0, 20});
  Frames(400);
  // The end of the path and the destination are separate answers: a partial path can be walked to
  // its end without the goal being reached.
  EXPECT_TRUE(walker.reachedEndOfPath());
  EXPECT_FALSE(walker.reachedDestination());
  EXPECT_GT(walker.transform().position().x, 25.0f);
}

struct EndDistanceCase {
  float endReachedDistance;
};
class NavEndDistanceTest : public NavTest, public ::testing::WithParamInterface<EndDistanceCase> {};

TEST_P(NavEndDistanceTest, StopsAtTheEndReachedDistanceAndStays) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({5, 0, 10}, 4.0f);
  walker.endReachedDistance = GetParam().endReachedDistance;
  const Vector3 goal{30, 0, 10};
  walker.SetDestination(goal);
  // Two frames cover only 0.16 of the 25 units, so even the largest end distance of 3.5 is not
  // reached yet.
  Frames(2);
  EXPECT_FALSE(walker.reachedEndOfPath());
  Frames(400);
  ASSERT_TRUE(walker.reachedEndOfPath());
  EXPECT_TRUE(walker.reachedDestination());
  const Vector3 stop = walker.transform().position();
  // A frame's step is 0.08, far more than the tolerance, so the last step must be cut short to
  // stop exactly at the distance. With 3.5 that is x = 26.5.
  EXPECT_NEAR(Flat(stop, goal), GetParam().endReachedDistance, 1e-3f);
  Frames(100);  // re-paths change nothing once there
  EXPECT_LT(Flat(walker.transform().position(), stop), 1e-4f);
  EXPECT_FLOAT_EQ(glm::length(walker.velocity()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Distances, NavEndDistanceTest,
                         ::testing::Values(EndDistanceCase{0.0f}, EndDistanceCase{1.0f}, EndDistanceCase{3.5f}));

TEST_F(NavTest, RepathsTowardAMovingTarget) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& chaser = MakeFollower({5, 0, 5}, 3.0f);
  // Half a second is 25 frames. The checks at 11 and 31 frames after the start lie on either side
  // of it.
  chaser.repathRate = 0.5f;
  GameObject& prey = GameObject::Create("Prey");
  prey.transform().SetPosition({30, 0, 5});
  TargetFollower& chase = chaser.gameObject().AddComponent<TargetFollower>();
  chase.target = prey.transform();

  Frames(1);
  ASSERT_TRUE(chaser.hasPath());
  EXPECT_LT(Flat(chaser.path().corners.back(), {30, 0, 5}), 0.05f);

  prey.transform().SetPosition({30, 0, 35});
  Frames(10);  // 0.2 s: still on the old path
  EXPECT_LT(Flat(chaser.path().corners.back(), {30, 0, 5}), 0.05f);
  Frames(20);  // past the re-path interval
  EXPECT_LT(Flat(chaser.path().corners.back(), {30, 0, 35}), 0.05f);
  EXPECT_LT(Flat(chaser.destination(), {30, 0, 35}), 1e-4f);

  // A disabled target follower no longer steers.
  chase.SetEnabled(false);
  prey.transform().SetPosition({5, 0, 35});
  // Longer than the re-path interval, so an unchanged destination means that the component is off
  // and not just waiting for its next turn.
  Frames(30);
  EXPECT_LT(Flat(chaser.destination(), {30, 0, 35}), 1e-4f);
  chase.SetEnabled(true);
  // Puts the target back where the chaser is already heading, so the expected end is the same
  // whether or not the destination is refreshed before the target goes.
  prey.transform().SetPosition({30, 0, 35});

  // A destroyed target leaves the chaser on its last destination, and nothing breaks.
  platform::Destroy(prey);
  Frames(1000);
  EXPECT_TRUE(chaser.reachedDestination());
  EXPECT_LT(Flat(chaser.transform().position(), {30, 0, 35}), 0.11f);
}

struct RegionLayout {
  const char* name;
  float splitX;  // regions [0, splitX] and [splitX, 64] along x, both 24 deep
};
class NavRegionLayoutTest : public NavTest, public ::testing::WithParamInterface<RegionLayout> {};

TEST_P(NavRegionLayoutTest, PathCrossesFromOneScannedRegionIntoTheNext) {
  const float split = GetParam().splitX;
  AddRegion(0, 0, split, 24);
  // The second region begins where the first ends and fills up to x = 64: a split at 37.1 leaves a
  // width of 26.9.
  AddRegion(split, 0, 64 - split, 24);
  ASSERT_TRUE(finder->Scan(0));
  ASSERT_TRUE(finder->Scan(1));
  EXPECT_EQ(finder->GraphAt({split - 1, 0, 5}), 0);
  EXPECT_EQ(finder->GraphAt({split + 1, 0, 5}), 1);

  const NavPath path = finder->FindPath({3, 0, 12}, {61, 0, 12});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  // Equal to the straight distance 61 - 3 = 58, so the seam between the regions must not bend the
  // path.
  EXPECT_NEAR(PathLength(path), 58.0f, 0.5f);

  PathFollower& walker = MakeFollower({3, 0, 12}, 8.0f);
  walker.SetDestination({61, 0, 12});
  Frames(500);
  EXPECT_TRUE(walker.reachedDestination());
}

INSTANTIATE_TEST_SUITE_P(Layouts, NavRegionLayoutTest,
                         ::testing::Values(RegionLayout{"OnTileEdge", 32.0f}, RegionLayout{"InsideATile", 20.0f},
                                           RegionLayout{"OffTheCellGrid", 37.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, ScanningRegionsTogetherGivesTheMeshOfScanningThemOneByOne) {
  boxes.push_back({{30, 2, 12}, {3, 2, 6}});  // across the edge of the two regions
  boxes.push_back({{48, 2, 8}, {2, 2, 4}});
  // Tiles are 32 wide here. The first region runs to 37.1 and takes two of them; the second lies
  // within the cell from 32 to 64 and takes one, which makes the three counted below. The first
  // box spans 27 to 33 and so crosses the tile edge at 32.
  AddRegion(0, 0, 37.1f, 24);
  AddRegion(37.1f, 0, 26.9f, 24);
  const int both[] = {1, 0, 1};  // a repeated index counts once
  ASSERT_TRUE(finder->Scan(both));
  EXPECT_TRUE(finder->IsScanned(0));
  EXPECT_TRUE(finder->IsScanned(1));
  const std::uint64_t tiles = finder->tilesBuilt();
  EXPECT_EQ(tiles, 3u);  // the first region reaches into the second's grid cell: a layer there
  const int polygons = finder->polygonCount();
  const NavPath together = finder->FindPath({3, 0, 12}, {61, 0, 12});
  ASSERT_EQ(together.status, NavPathStatus::Complete);

  finder->ClearScan(0);
  finder->ClearScan(1);
  // Scanned in the opposite order on purpose: the mesh must not depend on which region comes
  // first.
  ASSERT_TRUE(finder->Scan(1));
  ASSERT_TRUE(finder->Scan(0));
  // The count runs on through ClearScan, so building the same three tiles again gives 6.
  EXPECT_EQ(finder->tilesBuilt(), 2 * tiles);
  EXPECT_EQ(finder->polygonCount(), polygons);
  EXPECT_EQ(finder->FindPath({3, 0, 12}, {61, 0, 12}).corners, together.corners);

  // Index 0 is valid and 2 is past the last graph; one bad index makes the whole call throw.
  const int bad[] = {0, 2};
  EXPECT_THROW(finder->Scan(bad), std::out_of_range);
  EXPECT_EQ(finder->tilesBuilt(), 2 * tiles) << "nothing is scanned when an index is bad";
}

TEST_F(NavTest, DestinationInAnUnscannedRegionStopsAtTheEdgeUntilItIsScanned) {
  AddRegion(0, 0, 32, 24);
  AddRegion(32, 0, 32, 24);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({4, 0, 12}, 8.0f);
  const Vector3 goal{50, 0, 12};
  walker.SetDestination(goal);
  // The edge is 28 units away and 300 frames cover 48, so the walker has had time to arrive and
  // stand there.
  Frames(300);
  EXPECT_EQ(walker.path().status, NavPathStatus::Partial);
  EXPECT_TRUE(walker.reachedEndOfPath());
  EXPECT_FALSE(walker.reachedDestination());
  // The end is at the region's border itself; an open edge keeps no clearance as a wall would.
  EXPECT_NEAR(walker.transform().position().x, 32.0f, 0.2f);

  // Scanning the next region lets it carry on without being told.
  finder->Scan(1);
  Frames(200);
  EXPECT_TRUE(walker.reachedDestination());
  EXPECT_LT(Flat(walker.transform().position(), goal), 0.11f);
}

TEST_F(NavTest, ObjectStandingOnAnUnscannedRegionWaitsWithoutMoving) {
  AddRegion(0, 0, 32, 24);
  AddRegion(32, 0, 32, 24);
  finder->Scan(0);
  const Vector3 start{50, 0, 12};
  PathFollower& walker = MakeFollower(start);
  walker.SetDestination({4, 0, 12});
  Frames(100);
  // Having no mesh underfoot counts as waiting and not as arrival, so callers can tell the two
  // apart.
  EXPECT_TRUE(walker.waitingForGraph());
  EXPECT_FALSE(walker.reachedEndOfPath());
  EXPECT_EQ(walker.transform().position(), start);

  finder->Scan(1);
  Frames(1);
  EXPECT_FALSE(walker.waitingForGraph());
  EXPECT_LT(walker.transform().position().x, start.x);
}

TEST_F(NavTest, DisablingTheFollowerStopsMovementAtOnce) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({5, 0, 5});
  walker.SetDestination({35, 0, 35});
  Frames(20);
  const Vector3 moving = walker.transform().position();
  ASSERT_GT(Flat(moving, {5, 0, 5}), 1.0f);

  walker.SetEnabled(false);
  Frames(50);
  // An exact comparison: not even a last small step may follow once the component is off.
  EXPECT_EQ(walker.transform().position(), moving);
  EXPECT_FLOAT_EQ(glm::length(walker.velocity()), 0.0f);

  // canMove off has the same effect while the follower keeps its path up to date.
  walker.SetEnabled(true);
  walker.canMove = false;
  Frames(50);
  EXPECT_EQ(walker.transform().position(), moving);
  EXPECT_TRUE(walker.hasPath());

  walker.canMove = true;
  Frames(1);
  EXPECT_NE(walker.transform().position(), moving);
}

TEST_F(NavTest, MovedFromOutsideTheFollowerStartsOverFromThere) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({5, 0, 5});
  walker.SetDestination({35, 0, 5});
  Frames(10);
  walker.transform().SetPosition({20, 0, 30});  // a restart puts it back somewhere else
  Frames(1);
  // One frame moves it 0.1 at most, so z must still be near 30. A follower that held on to its old
  // position would be back near z = 5.
  EXPECT_GT(walker.transform().position().z, 29.0f);
  Frames(400);
  EXPECT_TRUE(walker.reachedDestination());
}

TEST_F(NavTest, RescanningWithANewBuildingReroutesFollowers) {
  AddRegion(0, 0, 40, 40);
  finder->Scan(0);
  PathFollower& walker = MakeFollower({5, 0, 20}, 2.0f);
  walker.repathRate = 100.0f;  // only the mesh change may trigger the new search
  walker.SetDestination({35, 0, 20});
  Frames(2);
  ASSERT_EQ(walker.path().corners.size(), 2u);  // straight line

  // Spans z from 10 to 30 right across the walker's line at z = 20, while the walker is still near
  // x = 5.
  const Box wall{{20, 2, 20}, {1, 2, 10}};
  boxes.push_back(wall);
  finder->Scan(0);
  Frames(1);
  ASSERT_GE(walker.path().corners.size(), 3u);
  for (std::size_t i = 1; i < walker.path().corners.size(); ++i) {
    EXPECT_FALSE(CrossesBox(walker.path().corners[i - 1], walker.path().corners[i], wall));
  }
}

TEST_F(NavTest, GraphListAndBadArguments) {
  EXPECT_EQ(finder->graphCount(), 0);
  // Without a single graph the search fails outright; NoStart, further down, means that graphs
  // exist but the start is not on scanned ground.
  EXPECT_EQ(finder->FindPath({1, 0, 1}, {2, 0, 2}).status, NavPathStatus::Failed);
  EXPECT_EQ(AddRegion(0, 0, 10, 10), 0);
  EXPECT_EQ(AddRegion(10, 0, 10, 10), 1);
  EXPECT_EQ(finder->graphCount(), 2);
  EXPECT_FALSE(finder->IsScanned(1));
  EXPECT_THROW(finder->Scan(2), std::out_of_range);
  EXPECT_THROW(finder->Scan(-1), std::out_of_range);
  EXPECT_THROW(finder->AddGraph(NavGraph{"empty", {0, 0, 0, 5}}), std::invalid_argument);
  EXPECT_THROW(finder->AddGeometrySource({}), std::invalid_argument);

  // Settings are plain fields and are checked by Scan, so the assignment passes and the scan
  // throws.
  finder->settings.agentRadius = 0;
  EXPECT_THROW(finder->Scan(0), std::invalid_argument);
  finder->settings.agentRadius = 0.5f;
  EXPECT_TRUE(finder->Scan(0));
  EXPECT_TRUE(finder->IsScanned(0));
  EXPECT_FALSE(finder->IsScanned(1));
  EXPECT_GT(finder->polygonCount(), 0);

  // New settings rebuild what was scanned, with the new clearance.
  boxes.push_back({{5, 1, 5}, {1, 1, 1}});
  finder->settings.agentRadius = 1.0f;
  ASSERT_TRUE(finder->Scan(1));
  // Scanning region 1 also rebuilt region 0, since tiles with different clearances must not stand
  // side by side.
  EXPECT_TRUE(finder->IsScanned(0));
  Vector3 onMesh;
  // The point is 0.2 from the box's face and so inside the new clearance; the answer is pushed out
  // to about x = 7. With the old radius of 0.5 it would be near 6.5 and fail the check.
  ASSERT_TRUE(finder->SamplePosition({6.2f, 0, 5}, 3.0f, onMesh));
  EXPECT_GE(onMesh.x, 6.95f);  // at least the new radius from the box's face at x = 6
  EXPECT_LE(onMesh.x, 7.7f);

  finder->ClearScan(0);
  EXPECT_FALSE(finder->IsScanned(0));
  // The start is on the cleared region; region 1 under the goal is still scanned, which does not
  // help.
  EXPECT_EQ(finder->FindPath({5, 0, 2}, {15, 0, 5}).status, NavPathStatus::NoStart);
}

TEST_F(NavTest, FollowerWithoutAPathFinderOrDestinationStaysPut) {
  PathFollower& walker = MakeFollower({1, 0, 1});
  finder->gameObject().SetActive(false);  // no path finder enabled
  walker.SetDestination({5, 0, 5});
  Frames(10);
  EXPECT_EQ(walker.transform().position(), Vector3(1, 0, 1));
  EXPECT_FALSE(walker.hasPath());
  // Infinity and not 0, so that a follower without a path never looks as if it had arrived.
  EXPECT_TRUE(std::isinf(walker.remainingDistance()));
}

}  // namespace
