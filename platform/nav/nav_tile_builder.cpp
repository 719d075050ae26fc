#include "platform/nav/nav_tile_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/core.h"

namespace platform::nav_detail {
namespace {

// The mesh library's memory (a built tile's data and the scratch of making it, the mesh and its
// queries), from a kept heap: tiles are rebuilt all through play as obstacles move, and each
// rebuild took its blocks from the system. Never destroyed: the mesh may be freed during exit.
KeptHeap& DetourHeap() {
  static KeptHeap* heap = new KeptHeap;
  return *heap;
}
void* DetourAllocate(std::size_t size, dtAllocHint) { return DetourHeap().Allocate(size); }
void DetourRelease(void* block) { DetourHeap().Release(block); }
// Before main, ahead of any object of the library (a block of its default allocator must never
// reach the kept heap). Sanitizer builds keep the library's allocator.
[[maybe_unused]] const bool detourHeapAtStart = [] {
  if constexpr (kKeptHeapsForLibraries) dtAllocSetCustom(&DetourAllocate, &DetourRelease);
  return true;
}();

// Recast reports failures through its context; keep the last error text for the caller's log.
class BuildContext final : public rcContext {
public:
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string lastError;

protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(std::max(0, len)));
  }
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

constexpr unsigned short kWalkableFlag = 1;

// Two independent 64-bit lanes over the exact bits of the input, so telling two inputs apart by
// their keys is as good as comparing them.
class InputDigest {
public:
  void Add(std::uint32_t word) {
    a_ = (a_ ^ word) * 0x100000001b3ull;
    b_ = std::rotl(b_ + word * 0x9e3779b97f4a7c15ull, 29) * 0xbf58476d1ce4e5b9ull;
  }
  void Add(float value) { Add(std::bit_cast<std::uint32_t>(value)); }
  void Add(Vector2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  TileInputKey Key() const {
    // A final mix so that inputs differing only in their last words still spread over all bits.
    std::uint64_t b = b_ ^ (b_ >> 31);
    b *= 0x94d049bb133111ebull;
    return {a_ ^ (a_ >> 29), b ^ (b >> 32)};
  }

private:
  std::uint64_t a_ = 0xcbf29ce484222325ull;
  std::uint64_t b_ = 0x2545f4914f6cdd1dull;
};

TileBuildResult Fail(BuildContext& ctx, const char* step) {
  TileBuildResult result;
  result.error = std::string(step) + " failed";
  if (!ctx.lastError.empty()) result.error += ": " + ctx.lastError;
  return result;
}

// The arena of the tile being built on this thread; none: the heap.
thread_local RecastArena* t_arena = nullptr;

void* ArenaAlloc(std::size_t size, rcAllocHint) {
  if (t_arena != nullptr) return t_arena->Allocate(size);
  return std::malloc(size);
}

void ArenaFree(void* p) {
  if (p == nullptr || (t_arena != nullptr && t_arena->Owns(p))) return;  // given back with the arena
  std::free(p);
}

// Points the voxel library at this thread's arena while a tile is built, and gives the arena's
// blocks back when the tile is done (after every voxel structure of the build is freed).
class ArenaScope {
public:
  explicit ArenaScope(RecastArena& arena) : arena_(arena) {
    static std::once_flag installed;
    std::call_once(installed, [] { rcAllocSetCustom(&ArenaAlloc, &ArenaFree); });
    t_arena = &arena_;
  }
  ~ArenaScope() {
    t_arena = nullptr;
    arena_.Reset();
  }
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

private:
  RecastArena& arena_;
};

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kAlign = 16;

}  // namespace

// Room for the chunk list up front, so a builder's first tiles add chunks without allocating.
RecastArena::RecastArena() { chunks_.reserve(8); }

RecastArena::RecastArena(RecastArena&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      current_(std::exchange(other.current_, 0)),
      inUse_(std::exchange(other.inUse_, 0)),
      peak_(std::exchange(other.peak_, 0)) {
  other.chunks_.clear();
}

RecastArena& RecastArena::operator=(RecastArena&& other) noexcept {
  if (this != &other) {
    for (Chunk& c : chunks_) std::free(c.data);
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    current_ = std::exchange(other.current_, 0);
    inUse_ = std::exchange(other.inUse_, 0);
    peak_ = std::exchange(other.peak_, 0);
  }
  return *this;
}

RecastArena::~RecastArena() {
  for (Chunk& c : chunks_) std::free(c.data);
}

void* RecastArena::Allocate(std::size_t size) {
  size = (std::max<std::size_t>(size, 1) + kAlign - 1) & ~(kAlign - 1);
  // The chunks are filled in order; a block that does not fit the current one goes to the next
  // that is empty enough, or to a new chunk (kept for the next tiles).
  for (; current_ < chunks_.size(); ++current_) {
    Chunk& c = chunks_[current_];
    if (c.size - c.used >= size) {
      void* p = c.data + c.used;
      c.used += size;
      inUse_ += size;
      peak_ = std::max(peak_, inUse_);
      return p;
    }
  }
  Chunk c;
  c.size = std::max(kChunkBytes, size);
  c.data = static_cast<unsigned char*>(std::malloc(c.size));
  if (c.data == nullptr) return nullptr;
  c.used = size;
  chunks_.push_back(c);
  current_ = chunks_.size() - 1;
  inUse_ += size;
  peak_ = std::max(peak_, inUse_);
  return c.data;
}

bool RecastArena::Owns(const void* p) const {
  const auto* b = static_cast<const unsigned char*>(p);
  for (const Chunk& c : chunks_) {
    if (b >= c.data && b < c.data + c.size) return true;
  }
  return false;
}

void RecastArena::Reset() {
  for (Chunk& c : chunks_) c.used = 0;
  current_ = 0;
  inUse_ = 0;
}

std::size_t RecastArena::reserved() const {
  std::size_t total = 0;
  for (const Chunk& c : chunks_) total += c.size;
  return total;
}

int BorderCells(const NavSettings& settings) {
  return static_cast<int>(std::ceil(settings.agentRadius / settings.cellSize)) + 3;
}

bool DetourHeapInstalled() { return kKeptHeapsForLibraries; }
std::size_t DetourHeapBlocksMade() { return DetourHeap().BlocksMade() + DetourHeap().LargeBlocks(); }
void ReserveDetourBlocks(std::size_t size, std::size_t count) {
  if constexpr (kKeptHeapsForLibraries) DetourHeap().Reserve(size, count);
}

TileBuildResult BuildTile(const NavSettings& s, const TilePlace& tile, const NavGeometry& geometry,
                          const GeometryRange& range, int maxPolygons, TileScratch& scratch,
                          const TileInputKey* previous) {
  // First, so it ends last: every voxel structure below is freed before the arena is given back.
  ArenaScope arena(scratch.arena);
  BuildContext ctx;
  const float cs = s.cellSize;
  const float ch = s.cellHeight;
  const int border = BorderCells(s);
  const int tileW = static_cast<int>(std::lround(tile.rect.width / cs));
  const int tileH = static_cast<int>(std::lround(tile.rect.depth / cs));

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = std::max(tileW, tileH);
  cfg.borderSize = border;
  cfg.width = tileW + border * 2;
  cfg.height = tileH + border * 2;
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch;

  const float padding = static_cast<float>(border) * cs;
  const float xMin = tile.rect.xMin - padding;
  const float zMin = tile.rect.zMin - padding;
  const float xMax = tile.rect.xMin + static_cast<float>(tileW) * cs + padding;
  const float zMax = tile.rect.zMin + static_cast<float>(tileH) * cs + padding;

  // Only triangles whose footprint reaches the padded tile; the rest cannot touch its voxels. The
  // key digests exactly what is kept, so an unchanged tile is known before any voxel is made.
  const auto& verts = geometry.vertices();
  const auto& indices = geometry.indices();
  std::vector<int>& tris = scratch.tris;
  tris.clear();
  InputDigest digest;
  float yMin = std::numeric_limits<float>::max();
  float yMax = std::numeric_limits<float>::lowest();
  for (std::size_t i = range.indexBegin; i + 2 < range.indexEnd; i += 3) {
    const Vector3& a = verts[static_cast<std::size_t>(indices[i])];
    const Vector3& b = verts[static_cast<std::size_t>(indices[i + 1])];
    const Vector3& c = verts[static_cast<std::size_t>(indices[i + 2])];
    if (std::max({a.x, b.x, c.x}) < xMin || std::min({a.x, b.x, c.x}) > xMax) continue;
    if (std::max({a.z, b.z, c.z}) < zMin || std::min({a.z, b.z, c.z}) > zMax) continue;
    tris.push_back(indices[i]);
    tris.push_back(indices[i + 1]);
    tris.push_back(indices[i + 2]);
    digest.Add(a);
    digest.Add(b);
    digest.Add(c);
    yMin = std::min({yMin, a.y, b.y, c.y});
    yMax = std::max({yMax, a.y, b.y, c.y});
  }
  digest.Add(static_cast<std::uint32_t>(tris.size()));
  // Solids whose footprint box reaches the padded tile.
  std::vector<int>& solids = scratch.solids;
  solids.clear();
  const auto& solidList = geometry.solids();
  for (std::size_t i = range.solidBegin; i < range.solidEnd; ++i) {
    const NavGeometry::Solid& box = solidList[i];
    float x0 = std::numeric_limits<float>::max(), x1 = std::numeric_limits<float>::lowest();
    float z0 = x0, z1 = x1;
    for (const Vector2& p : geometry.footprint(box)) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      z0 = std::min(z0, p.y);
      z1 = std::max(z1, p.y);
    }
    if (x1 < xMin || x0 > xMax || z1 < zMin || z0 > zMax) continue;
    solids.push_back(static_cast<int>(i));
    for (const Vector2& p : geometry.footprint(box)) digest.Add(p);
    digest.Add(box.count);
    digest.Add(box.yMin);
    digest.Add(box.yMax);
  }
  TileBuildResult result;
  result.key = digest.Key();
  if (previous != nullptr && *previous == result.key) {
    result.unchanged = true;
    return result;
  }
  if (tris.empty()) return result;  // nothing to stand on here

  cfg.bmin[0] = xMin;
  cfg.bmin[1] = yMin - ch;
  cfg.bmin[2] = zMin;
  cfg.bmax[0] = xMax;
  cfg.bmax[1] = yMax + s.agentHeight;
  cfg.bmax[2] = zMax;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cs, ch)) {
    return Fail(ctx, "heightfield");
  }
  const int triCount = static_cast<int>(tris.size() / 3);
  static_assert(sizeof(Vector3) == 3 * sizeof(float));
  const float* vertexData = &verts[0].x;
  const int vertexCount = static_cast<int>(verts.size());
  std::vector<unsigned char>& areas = scratch.areas;
  areas.assign(static_cast<std::size_t>(triCount), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, vertexData, vertexCount, tris.data(), triCount, areas.data());
  if (!rcRasterizeTriangles(&ctx, vertexData, vertexCount, tris.data(), areas.data(), triCount, *solid,
                            cfg.walkableClimb)) {
    return Fail(ctx, "rasterise");
  }
  // No ledge filter: the only drops in a town are roof edges, which no one reaches, and the
  // filter is a third of the cost of a scan.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return Fail(ctx, "compact heightfield");
  }
  solid.reset();
  // Inside a solid nothing is walkable; its top (just above yMax) stays.
  std::vector<float>& footprint = scratch.footprint;
  for (int index : solids) {
    const NavGeometry::Solid& box = solidList[static_cast<std::size_t>(index)];
    footprint.clear();
    for (const Vector2& p : geometry.footprint(box)) footprint.insert(footprint.end(), {p.x, box.yMin, p.y});
    rcMarkConvexPolyArea(&ctx, footprint.data(), static_cast<int>(box.count), box.yMin - s.agentMaxClimb,
                         box.yMax - ch * 0.5f, RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail(ctx, "erode");
  // Monotone partitioning: a few more long polygons than watershed, at a fraction of the time,
  // and scans happen during play.
  if (!rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return Fail(ctx, "regions");
  }
  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    return Fail(ctx, "contours");
  }
  if (cset->nconts == 0) return result;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return Fail(ctx, "polygon mesh");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    return Fail(ctx, "detail mesh");
  }
  if (pmesh->npolys == 0) return result;
  if (pmesh->npolys > maxPolygons) {
    result.error = "tile has " + std::to_string(pmesh->npolys) + " polygons, more than the " +
                   std::to_string(maxPolygons) + " a tile may hold; use a smaller tileSize";
    return result;
  }
  if (pmesh->nverts >= 0xffff) {
    result.error = "tile has too many vertices; use a smaller tileSize";
    return result;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tile.x;
  params.tileY = tile.y;
  params.tileLayer = tile.layer;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cs;
  params.ch = ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    result.error = "mesh data could not be made";
    return result;
  }
  result.data = data;
  result.size = size;
  result.polygons = pmesh->npolys;
  return result;
}

}  // namespace platform::nav_detail
