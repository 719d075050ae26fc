// The runtime's navigation room: walkable meshes built per level region on demand, path
// queries across them, and the components that walk objects along paths (path follower,
// target follower). The whole interface of the room; the mesh library stays behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace platform {

// A rectangle of the level on the ground plane: x in [xMin, xMin + width], z in [zMin, zMin + depth].
struct NavRect {
  float xMin = 0.0f;
  float zMin = 0.0f;
  float width = 0.0f;  // [Limit: > 0] [Units: wu]
  float depth = 0.0f;  // [Limit: > 0] [Units: wu]

  float xMax() const { return xMin + width; }
  float zMax() const { return zMin + depth; }
  bool Contains(float x, float z) const { return x >= xMin && x <= xMax() && z >= zMin && z <= zMax(); }
  bool Overlaps(const NavRect& other) const {
    return xMin <= other.xMax() && other.xMin <= xMax() && zMin <= other.zMax() && other.zMin <= zMax();
  }
  NavRect Expanded(float margin) const {
    return {xMin - margin, zMin - margin, width + 2 * margin, depth + 2 * margin};
  }
};

// World-space shapes a graph is built from. A triangle's upper side is the one from which its
// corners run clockwise (the runtime's left-handed front face); only surfaces whose upper side
// faces up within the slope limit are walkable, every triangle blocks. Boxes are solid: nothing
// inside one is walkable, though its top is.
class NavGeometry {
public:
  // A solid volume: its footprint on the ground plane (convex, as x/z pairs, `count` points from
  // `first` in footprintPoints()) and its height range.
  struct Solid {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    float yMin = 0.0f;
    float yMax = 0.0f;
  };

  void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
  // An oriented box (a building, a wall, an obstacle).
  void AddBox(Vector3 center, Vector3 halfExtents, Quaternion rotation = Quat::Identity);
  // An upright solid prism over a convex footprint (x/z pairs), e.g. a round post or a sphere's bounds.
  void AddPrism(std::span<const Vector2> footprint, float yMin, float yMax);
  // A flat, upward-facing rectangle at height y (walkable ground).
  void AddGround(const NavRect& rect, float y);
  void Append(const NavGeometry& other);
  // Empties the geometry; the buffers keep their capacity, so refilling it need not allocate.
  void Clear();

  std::size_t triangleCount() const { return indices_.size() / 3; }
  bool empty() const { return indices_.empty(); }
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<Solid>& solids() const { return solids_; }
  const std::vector<Vector2>& footprintPoints() const { return footprints_; }
  std::span<const Vector2> footprint(const Solid& solid) const {
    return std::span<const Vector2>(footprints_).subspan(solid.first, solid.count);
  }

private:
  // Appends the convex hull of `points` (sorted in place) to footprints_ as a solid's footprint;
  // returns its point count (fewer than 3: nothing is kept).
  std::uint32_t AppendHull(std::span<Vector2> points);

  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
  std::vector<Solid> solids_;
  std::vector<Vector2> footprints_;
  std::vector<Vector2> points_;  // scratch for AddPrism's hull
};

// Adds every blocking or walkable shape that overlaps `area` (world XZ) to `out`. Sources are
// asked once per scan; shapes partly outside the area are fine.
using NavGeometrySource = std::function<void(const NavRect& area, NavGeometry& out)>;

// Agent and voxel settings shared by every graph of one path finder. Changing them after a scan
// takes effect at the next Scan of any graph, which rebuilds every graph scanned so far.
struct NavSettings {
  float agentRadius = 0.5f;     // [Limit: > 0] [Units: wu] clearance kept from walls
  float agentHeight = 2.0f;     // [Limit: > 0] [Units: wu] space needed under ceilings
  float agentMaxClimb = 0.4f;   // [Limit: >= 0] [Units: wu] step height that still connects
  float agentMaxSlope = 45.0f;  // [Limit: 0..90] [Units: degrees]
  float cellSize = 0.3f;        // [Limit: > 0] [Units: wu] horizontal voxel size; region edges snap to it
  float cellHeight = 0.2f;      // [Limit: > 0] [Units: wu]
  float tileSize = 32.0f;       // [Limit: >= 8 cells] [Units: wu] regions are cut into tiles of at most this
  float maxEdgeLength = 12.0f;  // [Limit: >= 0] [Units: wu]
  int maxSearchNodes = 4096;    // [Limit: 1..65535] nodes one path search may open
  int scanThreads = 0;          // [Limit: >= 0] threads that build a graph's tiles; 0: one per core

  bool operator==(const NavSettings&) const = default;
};

// One graph: the walkable mesh of one rectangular level region.
// With usePhysicsColliders a ground collider also serves as floor; addGround may then be off.
struct NavGraph {
  std::string name;
  NavRect area;
  bool addGround = true;      // lay a walkable floor over the area at groundHeight
  float groundHeight = 0.0f;  // [Units: wu]
};

enum class NavPathStatus {
  Complete,  // the destination is on the mesh and the path ends there
  Partial,   // the destination is off the mesh or unreachable; the path ends at the closest reachable point
  NoStart,   // the start is not on any scanned graph
  Failed,    // nothing scanned, or the search failed
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Failed;
  std::vector<Vector3> corners;  // from the start (on the mesh) to the end, inclusive
  bool found() const { return status == NavPathStatus::Complete || status == NavPathStatus::Partial; }
};

// The path-finding component: an ordered list of graphs, one per level region, each scanned on
// demand. Graphs whose areas touch are joined, so a path crosses from one scanned region into the
// next. Followers that are not given a path finder use the active one (the last enabled, while
// it stays enabled).
class PathFinder final : public Component {
public:
  PathFinder();
  ~PathFinder() override;

  static PathFinder* Active();

  NavSettings settings;

  // Appends a graph and returns its index. Area edges snap to the nearest cell line. Adding a
  // graph once the mesh exists drops every scan (the tile layout changes); throws
  // std::invalid_argument for an empty area.
  int AddGraph(NavGraph graph);
  int graphCount() const { return static_cast<int>(graphs_.size()); }
  const NavGraph& graph(int index) const;  // throws std::out_of_range
  // Index of the first graph whose area holds (x, z), or -1.
  int GraphAt(Vector3 position) const;

  // Builds graph `index` from the ground and the current geometry sources, replacing an earlier
  // scan of it. Returns false (and logs) when the build failed. Throws std::out_of_range.
  // A tile whose input (the shapes that reach it) is what it was at its last build is kept as it
  // is, so scanning again what did not change costs the gathering of its shapes only.
  bool Scan(int index);
  // Scans several graphs at once: their tiles are built side by side. Repeated indices count once.
  // Throws std::out_of_range (before anything is scanned) for a bad index.
  bool Scan(std::span<const int> indices);
  // Starts building the tiles of these graphs (those not scanned yet) on the builder threads and
  // returns at once; the mesh does not change. A later Scan of such a graph only checks that its
  // shapes are still those the tiles were built from, and puts them in (else it builds them
  // again), so it costs next to nothing where it would have stalled the frame. Without builder
  // threads (scanThreads 1 or one core) it does nothing. Throws std::out_of_range for a bad index.
  void BuildAhead(std::span<const int> indices);
  // Whether graph `index` has tiles built ahead (or being built) that wait for its scan.
  bool IsBuiltAhead(int index) const;  // throws std::out_of_range
  void ScanAll();
  bool IsScanned(int index) const;  // throws std::out_of_range
  // Removes a graph's mesh; paths across it stop there.
  void ClearScan(int index);

  // Sources of blocking and walkable geometry; each returns an id for RemoveGeometrySource.
  int AddGeometrySource(NavGeometrySource source);
  void RemoveGeometrySource(int id);
  // When on (the default), scans also take every enabled static, solid collider of the physics
  // world on these layers: boxes as boxes, spheres and capsules as the solids around them.
  bool usePhysicsColliders = true;
  int physicsLayerMask = -1;

  // Path from `start` to the reachable mesh point nearest `destination`. The start counts as on
  // the mesh within max(1, 2 x agentRadius) of it horizontally; farther off it is NoStart.
  NavPath FindPath(Vector3 start, Vector3 destination) const;
  void FindPath(Vector3 start, Vector3 destination, NavPath& out) const;
  // Nearest mesh point within maxDistance (horizontally) of `position`.
  bool SamplePosition(Vector3 position, float maxDistance, Vector3& out) const;

  // Rises at every scan that changed the mesh and at every cleared scan, so followers know their
  // paths may be stale.
  std::uint32_t version() const { return version_; }
  // Tiles built by scans so far; tiles a scan found unchanged are not counted (for tools and tests).
  std::uint64_t tilesBuilt() const { return tilesBuilt_; }
  // Polygons on the scanned mesh (for tools and tests).
  int polygonCount() const;

  void OnEnable() override;
  void OnDisable() override;

private:
  struct Impl;
  struct Batch;
  struct GraphState {
    NavGraph graph;
    bool scanned = false;
    std::vector<int> tiles;  // indices into Impl's tile layout
  };
  void EnsureMesh();
  void DropMesh();
  void CollectGeometry(const NavRect& area, NavGeometry& out);
  // Fills a batch's geometry with the given graphs' shapes, one range per graph.
  void GatherGeometry(std::span<const int> indices, Batch& batch);
  void WarmScanBuffers();
  float NearestPoly(Vector3 position, float extent, std::uint32_t& ref, float* point) const;

  std::unique_ptr<Impl> impl_;
  std::vector<GraphState> graphs_;
  std::vector<std::pair<int, NavGeometrySource>> sources_;
  int nextSourceId_ = 1;
  std::uint32_t version_ = 0;
  std::uint64_t tilesBuilt_ = 0;
};

// Walks its object along a path to `destination` each frame, turning it to face its motion. With a
// physics body on the object it moves through MovePosition, else through the transform. Re-paths
// every repathRate seconds, when the mesh changes, when enabled and on SearchPath(); an object
// that stands on no scanned graph waits where it is. Disabling it stops the object at once.
class PathFollower final : public Component {
public:
  Ref<PathFinder> pathFinder;       // empty: PathFinder::Active()
  float maxSpeed = 1.0f;            // [Limit: >= 0] [Units: wu/s]
  float repathRate = 0.5f;          // [Limit: >= 0] [Units: s] 0 re-paths every frame
  float endReachedDistance = 0.2f;  // [Limit: >= 0] [Units: wu] the end counts as reached this close
  float rotationSpeed = 360.0f;     // [Limit: >= 0] [Units: degrees/s]
  bool canMove = true;              // off: paths are still searched but the object stays put
  bool canSearch = true;            // off: no automatic re-paths (SearchPath still works)
  bool enableRotation = true;

  Vector3 destination() const { return destination_; }
  bool hasDestination() const { return hasDestination_; }
  void SetDestination(Vector3 value);
  void ClearDestination();

  // Searches a path now, from where the object stands to the destination.
  void SearchPath();
  // Moves the object to `position` at once and drops the current path.
  void Teleport(Vector3 position);

  bool hasPath() const { return !path_.corners.empty(); }
  const NavPath& path() const { return path_; }
  // The path's end is within endReachedDistance along the path.
  bool reachedEndOfPath() const { return reachedEndOfPath_; }
  // The end is reached and it is the destination itself (not the nearest reachable point).
  bool reachedDestination() const;
  float remainingDistance() const;
  Vector3 velocity() const { return velocity_; }
  // True while the object is on no scanned graph and so waits.
  bool waitingForGraph() const { return path_.status == NavPathStatus::NoStart; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  PathFinder* Finder() const;
  Vector3 CurrentPosition();
  void Search(PathFinder& finder, Vector3 position);
  void ClearPath();
  void Move(float dt);
  void UpdateReached(Vector3 position);
  float RemainingFrom(Vector3 position) const;
  bool IsOwnWrite(Vector3 position) const;

  Vector3 destination_{0.0f};
  Vector3 searchedFor_{0.0f};
  bool hasDestination_ = false;
  bool searchNow_ = true;
  float lastRepath_ = 0.0f;
  std::uint32_t meshVersion_ = 0;
  NavPath path_;
  std::vector<float> suffix_;  // path length from each corner to the end
  std::size_t nextCorner_ = 0;
  float heightOffset_ = 0.0f;
  bool reachedEndOfPath_ = false;
  Vector3 velocity_{0.0f};
  Vector3 simulated_{0.0f};
  // The last poses written; a body may show any of them until its next physics steps.
  static constexpr int kWriteHistory = 4;
  Vector3 written_[kWriteHistory] = {};
  int writtenCount_ = 0;
  int writtenNext_ = 0;
};

// Makes the path follower on the same object chase a transform: at each re-path the target's
// position becomes the destination. A destroyed target leaves the last destination in place.
class TargetFollower final : public Component {
public:
  Ref<Transform> target;
};

}  // namespace platform
