#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/nav/nav.h"
#include "platform/nav/nav_physics_source.h"
#include "platform/nav/nav_tile_builder.h"

namespace platform {
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t));

namespace {

constexpr const char* kLogTag = "Nav";
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
constexpr unsigned short kWalkableFlag = 1;

Ref<PathFinder>& ActiveRef() {
  static Ref<PathFinder> active;
  return active;
}

// To the nearest cell line, so neighbouring areas that share an edge still share it exactly.
NavRect Snap(const NavRect& r, float cs) {
  const float x0 = std::round(r.xMin / cs) * cs;
  const float z0 = std::round(r.zMin / cs) * cs;
  const float x1 = std::max(x0 + cs, std::round(r.xMax() / cs) * cs);
  const float z1 = std::max(z0 + cs, std::round(r.zMax() / cs) * cs);
  return {x0, z0, x1 - x0, z1 - z0};
}

unsigned int NextPow2(unsigned int v) {
  unsigned int p = 1;
  while (p < v) p <<= 1;
  return p;
}

int Log2(unsigned int v) {
  int r = 0;
  while ((1u << r) < v) ++r;
  return r;
}

void ValidateSettings(const NavSettings& s) {
  if (!(s.agentRadius > 0) || !(s.agentHeight > 0) || !(s.agentMaxClimb >= 0) || !(s.cellSize > 0) ||
      !(s.cellHeight > 0) || !(s.agentMaxSlope >= 0 && s.agentMaxSlope <= 90) || !(s.maxEdgeLength >= 0) ||
      s.maxSearchNodes < 1 || s.maxSearchNodes > 65535 || s.scanThreads < 0 || !(s.tileSize >= 8 * s.cellSize)) {
    throw std::invalid_argument(
        "PathFinder: settings out of range (radius, height, cell sizes and tileSize "
        "must be positive, slope 0..90, tileSize at least 8 cells)");
  }
}

std::size_t ScanThreads(const NavSettings& s) {
  if (s.scanThreads > 0) return static_cast<std::size_t>(s.scanThreads);
  return std::max(1u, std::thread::hardware_concurrency());
}

// Threads that build tiles, kept for the path finder's life so a scan in play starts none. Each
// job names the slot of the thread running it, so per-thread scratch needs no lock.
class BuilderPool {
public:
  using Job = void (*)(void* context, std::size_t job, std::size_t slot);

  BuilderPool() = default;
  BuilderPool(const BuilderPool&) = delete;
  BuilderPool& operator=(const BuilderPool&) = delete;
  ~BuilderPool() { Resize(0); }

  std::size_t size() const { return threads_.size(); }

  void Resize(std::size_t count) {
    if (count == threads_.size()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stop_ = false;
    threads_.reserve(count);
    for (std::size_t slot = 0; slot < count; ++slot) threads_.emplace_back([this, slot] { Work(slot); });
  }

  // Runs jobs 0..count-1 on the pool's threads and returns when every one is done. The caller
  // only waits: the building is the workers' alone.
  void Run(std::size_t count, Job job, void* context) {
    Start(count, job, context);
    Wait();
  }
  // Starts jobs 0..count-1 and returns at once; Wait() before starting more.
  void Start(std::size_t count, Job job, void* context) {
    if (count == 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      context_ = context;
      jobs_ = count;
      next_.store(0, std::memory_order_relaxed);
      busy_ = threads_.size();
      ++generation_;
    }
    wake_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
  }

private:
  void Work(std::size_t slot) {
    std::uint64_t seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      const Job job = job_;
      void* const context = context_;
      const std::size_t jobs = jobs_;
      lock.unlock();
      for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < jobs;) job(context, i, slot);
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stop_ = false;
  std::uint64_t generation_ = 0;
  Job job_ = nullptr;
  void* context_ = nullptr;
  std::size_t jobs_ = 0;
  std::size_t busy_ = 0;
  std::atomic<std::size_t> next_{0};
};

}  // namespace

// The buffers of one build: the shapes of its graphs one after another, the tile jobs and their
// results, and the settings it builds with (a copy: a batch built ahead runs while the caller
// goes on). Kept with their capacity, so builds in play do not allocate once warm.
struct PathFinder::Batch {
  // One tile to build: which of the batch's graph ranges and which tile.
  struct TileJob {
    std::size_t geometry = 0;
    int tile = 0;
  };
  Impl* owner = nullptr;
  bool ahead = false;  // built ahead of a scan: every tile is built, the results wait
  NavSettings settings;
  int maxPolys = 0;
  NavGeometry geometry;
  std::vector<nav_detail::GeometryRange> ranges;  // per graph
  std::vector<int> graphs;
  std::vector<TileJob> jobs;
  std::vector<nav_detail::TileBuildResult> built;
};

struct PathFinder::Impl {
  struct Tile {
    nav_detail::TilePlace place;
    dtTileRef ref = 0;
    // The input of the tile as it stands in the mesh; unset until it is built, after a failed
    // build and once it is cleared.
    bool keyed = false;
    nav_detail::TileInputKey key;
    // Built ahead of its graph's scan and not in the mesh yet (data may be null: nothing
    // walkable), with what it was built from. The scan puts it in if the input is still that.
    bool ahead = false;
    unsigned char* aheadData = nullptr;
    int aheadSize = 0;
    nav_detail::TileInputKey aheadKey;
  };
  // The first scan shows what tiles take: the mesh library's heap keeps room for every tile of
  // every graph at the sizes seen so far (the graphs scanned later, as play reaches them), twice
  // over (each built again while the old one stands, as obstacles moving in play make it do),
  // one size larger as well, so that later scans take kept blocks. Done once: a reserve in play
  // would itself ask the system for memory.
  void KeepRoomForTiles() {
    if (roomKept) return;
    struct Room {
      std::size_t size = 0;
      std::size_t count = 0;
    };
    std::array<Room, KeptHeap::kClasses> rooms{};
    std::size_t seen = 0;
    for (const Tile& t : tiles) {
      const dtMeshTile* tile = t.ref != 0 ? mesh->getTileByRef(t.ref) : nullptr;
      if (tile == nullptr || tile->dataSize <= 0) continue;
      const auto size = static_cast<std::size_t>(tile->dataSize);
      const int c = KeptHeap::SizeClass(size);
      if (c < 0) continue;  // the system's
      rooms[static_cast<std::size_t>(c)].size = KeptHeap::RoundUp(size);
      ++rooms[static_cast<std::size_t>(c)].count;
      ++seen;
    }
    if (seen == 0) return;  // nothing walkable yet: the next scan looks again
    roomKept = true;
    auto scaled = [&](std::size_t count) { return (2 * count * tiles.size() + seen - 1) / seen; };
    for (std::size_t c = 0; c < rooms.size(); ++c) {
      const std::size_t count = rooms[c].count + (c > 0 ? rooms[c - 1].count : 0);
      if (count == 0) continue;
      // A class without tiles of its own is sized from the one below: the next size up.
      const std::size_t size = rooms[c].count > 0 ? rooms[c].size : KeptHeap::RoundUp(rooms[c - 1].size + 1);
      nav_detail::ReserveDetourBlocks(size, scaled(count));
    }
  }
  bool roomKept = false;

  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  NavSettings builtWith;
  std::vector<Tile> tiles;
  int maxPolysPerTile = 0;
  // Scratch buffers reused by every query so path searches do not allocate.
  std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
  std::vector<float> corners = std::vector<float>(kMaxCorners * 3);

  // The scan's batch, the batch built ahead (running while aheadRunning), one scratch per builder
  // thread. The mesh set-up sizes them for a build of every graph at once.
  Batch scan;
  Batch ahead;
  bool aheadRunning = false;
  std::vector<nav_detail::TileScratch> scratch;
  nav_detail::StaticColliderCache statics;
  BuilderPool pool;

  static void BuildJob(void* context, std::size_t job, std::size_t slot) {
    Batch& batch = *static_cast<Batch*>(context);
    batch.owner->Build(batch, job, slot);
  }
  // On a builder thread. A batch built ahead reads nothing of the tiles but their places, which
  // stay as they are while it runs; a scan's batch runs while the caller waits.
  void Build(Batch& batch, std::size_t job, std::size_t slot) {
    const Batch::TileJob& j = batch.jobs[job];
    const Tile& tile = tiles[static_cast<std::size_t>(j.tile)];
    const nav_detail::TileInputKey* previous = nullptr;
    if (!batch.ahead) previous = tile.ahead ? &tile.aheadKey : tile.keyed ? &tile.key : nullptr;
    try {
      batch.built[job] = nav_detail::BuildTile(batch.settings, tile.place, batch.geometry, batch.ranges[j.geometry],
                                               batch.maxPolys, scratch[slot], previous);
    } catch (const std::exception& e) {
      batch.built[job] = {};
      batch.built[job].error = e.what();
    }
  }

  // Waits for the batch built ahead and hands its tiles to their places; returns how many were built.
  std::uint64_t CollectAhead() {
    if (!aheadRunning) return 0;
    pool.Wait();
    aheadRunning = false;
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < ahead.jobs.size(); ++i) {
      nav_detail::TileBuildResult& result = ahead.built[i];
      Tile& tile = tiles[static_cast<std::size_t>(ahead.jobs[i].tile)];
      if (!result.error.empty()) continue;  // the scan builds it again and reports the failure
      DropAhead(tile);
      tile.ahead = true;
      tile.aheadData = result.data;
      tile.aheadSize = result.size;
      tile.aheadKey = result.key;
      result.data = nullptr;
      ++count;
    }
    return count;
  }
  static void DropAhead(Tile& tile) {
    dtFree(tile.aheadData);
    tile.aheadData = nullptr;
    tile.aheadSize = 0;
    tile.ahead = false;
  }

  Impl() {
    scan.owner = this;
    ahead.owner = this;
    ahead.ahead = true;
    filter.setIncludeFlags(kWalkableFlag);
    filter.setExcludeFlags(0);
  }
  ~Impl() {
    CollectAhead();
    for (Tile& tile : tiles) DropAhead(tile);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

PathFinder::PathFinder() : impl_(std::make_unique<Impl>()) {}
PathFinder::~PathFinder() = default;

PathFinder* PathFinder::Active() { return ActiveRef().Get(); }

void PathFinder::OnEnable() { ActiveRef().Reset(this); }

void PathFinder::OnDisable() {
  if (ActiveRef().Get() == this) ActiveRef().Reset();
}

int PathFinder::AddGraph(NavGraph graph) {
  if (!(graph.area.width > 0) || !(graph.area.depth > 0)) {
    throw std::invalid_argument("PathFinder::AddGraph: graph '" + graph.name + "' has an empty area");
  }
  if (impl_->mesh != nullptr) {
    Logger::Log(LogType::Warning, kLogTag, "graph added after scanning; every graph must be scanned again", this);
    DropMesh();
  }
  GraphState state;
  state.graph = std::move(graph);
  graphs_.push_back(std::move(state));
  return graphCount() - 1;
}

const NavGraph& PathFinder::graph(int index) const {
  if (index < 0 || index >= graphCount())
    throw std::out_of_range("PathFinder::graph: no graph " + std::to_string(index));
  return graphs_[static_cast<std::size_t>(index)].graph;
}

int PathFinder::GraphAt(Vector3 position) const {
  for (int i = 0; i < graphCount(); ++i) {
    if (graphs_[static_cast<std::size_t>(i)].graph.area.Contains(position.x, position.z)) return i;
  }
  return -1;
}

bool PathFinder::IsScanned(int index) const {
  graph(index);
  return graphs_[static_cast<std::size_t>(index)].scanned;
}

void PathFinder::DropMesh() {
  tilesBuilt_ += impl_->CollectAhead();
  for (Impl::Tile& tile : impl_->tiles) Impl::DropAhead(tile);
  dtFreeNavMeshQuery(impl_->query);
  dtFreeNavMesh(impl_->mesh);
  impl_->query = nullptr;
  impl_->mesh = nullptr;
  impl_->tiles.clear();
  for (auto& g : graphs_) {
    g.scanned = false;
    g.tiles.clear();
  }
  ++version_;
}

void PathFinder::EnsureMesh() {
  if (impl_->mesh != nullptr && impl_->builtWith == settings) return;
  ValidateSettings(settings);
  std::vector<int> rescan;
  if (impl_->mesh != nullptr) {
    for (int i = 0; i < graphCount(); ++i) {
      if (graphs_[static_cast<std::size_t>(i)].scanned) rescan.push_back(i);
    }
    DropMesh();
  }

  // One grid of tiles over the whole level; each graph takes the grid cells it covers, clipped to
  // its area. Two graphs inside one cell become two layers of it, joined along their shared edge.
  const float cs = settings.cellSize;
  const int tileCells = std::max(8, static_cast<int>(std::lround(settings.tileSize / cs)));
  const float tileWorld = static_cast<float>(tileCells) * cs;
  std::map<std::pair<int, int>, int> layers;
  for (auto& g : graphs_) {
    const NavRect area = Snap(g.graph.area, cs);
    const int tx0 = static_cast<int>(std::floor(area.xMin / tileWorld + 1e-4f));
    const int tz0 = static_cast<int>(std::floor(area.zMin / tileWorld + 1e-4f));
    const int tx1 = static_cast<int>(std::ceil(area.xMax() / tileWorld - 1e-4f));
    const int tz1 = static_cast<int>(std::ceil(area.zMax() / tileWorld - 1e-4f));
    for (int tz = tz0; tz < tz1; ++tz) {
      for (int tx = tx0; tx < tx1; ++tx) {
        const float x0 = std::max(area.xMin, static_cast<float>(tx) * tileWorld);
        const float z0 = std::max(area.zMin, static_cast<float>(tz) * tileWorld);
        const float x1 = std::min(area.xMax(), static_cast<float>(tx + 1) * tileWorld);
        const float z1 = std::min(area.zMax(), static_cast<float>(tz + 1) * tileWorld);
        if (x1 - x0 < cs * 0.5f || z1 - z0 < cs * 0.5f) continue;
        Impl::Tile tile;
        tile.place.rect = {x0, z0, x1 - x0, z1 - z0};
        tile.place.x = tx;
        tile.place.y = tz;
        tile.place.layer = layers[{tx, tz}]++;
        g.tiles.push_back(static_cast<int>(impl_->tiles.size()));
        impl_->tiles.push_back(tile);
      }
    }
  }

  // Polygon references share 22 bits between the tile index and the polygon index.
  const unsigned int tileCapacity = NextPow2(static_cast<unsigned int>(std::max<std::size_t>(1, impl_->tiles.size())));
  const int tileBits = Log2(tileCapacity);
  if (tileBits > 14) throw std::invalid_argument("PathFinder: too many tiles; use a larger tileSize");
  impl_->maxPolysPerTile = 1 << (22 - tileBits);

  dtNavMeshParams params{};
  params.orig[0] = 0.0f;
  params.orig[1] = 0.0f;
  params.orig[2] = 0.0f;
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = static_cast<int>(tileCapacity);
  params.maxPolys = impl_->maxPolysPerTile;
  impl_->mesh = dtAllocNavMesh();
  impl_->query = dtAllocNavMeshQuery();
  if (impl_->mesh == nullptr || impl_->query == nullptr || dtStatusFailed(impl_->mesh->init(&params)) ||
      dtStatusFailed(impl_->query->init(impl_->mesh, settings.maxSearchNodes))) {
    DropMesh();
    throw std::runtime_error("PathFinder: the navigation mesh could not be set up");
  }
  impl_->builtWith = settings;
  WarmScanBuffers();
  if (!rescan.empty()) Scan(std::span<const int>(rescan));
}

// Gathers every graph's shapes once, as a scan of all graphs at once would, so the buffers hold
// what any later scan needs while the level's shapes stay as they are now; each builder scratch
// gets room for the largest graph.
void PathFinder::WarmScanBuffers() {
  Impl& impl = *impl_;
  std::vector<int> all(graphs_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  Batch& scan = impl.scan;
  GatherGeometry(all, scan);
  std::size_t indices = 0, solids = 0, points = 0;
  for (const nav_detail::GeometryRange& r : scan.ranges) {
    indices = std::max(indices, r.indexEnd - r.indexBegin);
    solids = std::max(solids, r.solidEnd - r.solidBegin);
  }
  for (const NavGeometry::Solid& solid : scan.geometry.solids()) points = std::max<std::size_t>(points, solid.count);
  const std::size_t threads = ScanThreads(settings);
  impl.scratch.resize(threads);
  impl.pool.Resize(threads > 1 ? threads : 0);
  for (nav_detail::TileScratch& scratch : impl.scratch) {
    scratch.tris.reserve(indices);
    scratch.areas.reserve(indices / 3);
    scratch.solids.reserve(solids);
    scratch.footprint.reserve(points * 3);
  }
  impl.ahead.geometry = scan.geometry;  // the same room
  for (Batch* batch : {&impl.scan, &impl.ahead}) {
    batch->geometry.Clear();
    batch->ranges.clear();
    batch->ranges.reserve(graphs_.size());
    batch->graphs.reserve(graphs_.size());
    batch->jobs.reserve(impl.tiles.size());
    batch->built.reserve(impl.tiles.size());
  }
}

void PathFinder::CollectGeometry(const NavRect& area, NavGeometry& out) {
  for (const auto& [id, source] : sources_) {
    if (source) source(area, out);
  }
  if (usePhysicsColliders) impl_->statics.Collect(area, physicsLayerMask, out);
}

void PathFinder::GatherGeometry(std::span<const int> indices, Batch& batch) {
  const float padding = static_cast<float>(nav_detail::BorderCells(settings)) * settings.cellSize;
  NavGeometry& geometry = batch.geometry;
  geometry.Clear();
  batch.ranges.clear();
  for (int index : indices) {
    const GraphState& g = graphs_[static_cast<std::size_t>(index)];
    nav_detail::GeometryRange range;
    range.indexBegin = geometry.indices().size();
    range.solidBegin = geometry.solids().size();
    const NavRect area = Snap(g.graph.area, settings.cellSize);
    if (g.graph.addGround) geometry.AddGround(area.Expanded(padding + settings.cellSize), g.graph.groundHeight);
    CollectGeometry(area.Expanded(padding), geometry);
    range.indexEnd = geometry.indices().size();
    range.solidEnd = geometry.solids().size();
    batch.ranges.push_back(range);
  }
  batch.settings = settings;
  batch.maxPolys = impl_->maxPolysPerTile;
}

bool PathFinder::Scan(int index) {
  const int one[1] = {index};
  return Scan(std::span<const int>(one));
}

bool PathFinder::Scan(std::span<const int> indices) {
  for (int index : indices) graph(index);
  EnsureMesh();
  Impl& impl = *impl_;
  tilesBuilt_ += impl.CollectAhead();
  Batch& batch = impl.scan;
  std::vector<int>& scanning = batch.graphs;
  scanning.clear();
  for (int index : indices) {
    if (std::find(scanning.begin(), scanning.end(), index) == scanning.end()) scanning.push_back(index);
  }
  if (scanning.empty()) return true;

  // Each graph's shapes are gathered here, then every tile of every graph is built side by side
  // (a tile built ahead from the same shapes only has its input checked). The scan still
  // completes inside this call.
  batch.jobs.clear();
  GatherGeometry(scanning, batch);
  for (std::size_t k = 0; k < scanning.size(); ++k) {
    for (int tile : graphs_[static_cast<std::size_t>(scanning[k])].tiles) batch.jobs.push_back({k, tile});
  }
  batch.built.resize(batch.jobs.size());
  const std::size_t threads = ScanThreads(settings);
  if (threads <= 1) {
    if (impl.scratch.empty()) impl.scratch.resize(1);
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) impl.Build(batch, i, 0);
  } else {
    impl.pool.Resize(threads);
    if (impl.scratch.size() < threads) impl.scratch.resize(threads);
    impl.pool.Run(batch.jobs.size(), &Impl::BuildJob, &batch);
  }

  bool ok = true;
  bool changed = false;
  auto put = [&](Impl::Tile& tile, const GraphState& g, unsigned char* data, int size) {
    if (data == nullptr) return true;  // nothing walkable in this tile
    dtTileRef ref = 0;
    if (dtStatusFailed(impl.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, &ref))) {
      dtFree(data);
      Logger::Log(LogType::Error, kLogTag, "scan of graph '" + g.graph.name + "': a tile could not be added", this);
      return false;
    }
    tile.ref = ref;
    return true;
  };
  for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
    const GraphState& g = graphs_[static_cast<std::size_t>(scanning[batch.jobs[i].geometry])];
    Impl::Tile& tile = impl.tiles[static_cast<std::size_t>(batch.jobs[i].tile)];
    nav_detail::TileBuildResult& result = batch.built[i];
    if (result.unchanged && !tile.ahead) continue;
    changed = true;
    if (tile.ref != 0) {
      impl.mesh->removeTile(tile.ref, nullptr, nullptr);
      tile.ref = 0;
    }
    tile.keyed = false;
    if (result.unchanged) {
      // Built ahead from exactly these shapes: it goes in as it is.
      unsigned char* data = tile.aheadData;
      tile.aheadData = nullptr;
      const nav_detail::TileInputKey key = tile.aheadKey;
      const int size = tile.aheadSize;
      Impl::DropAhead(tile);
      if (!put(tile, g, data, size)) {
        ok = false;
        continue;
      }
      tile.keyed = true;
      tile.key = key;
      continue;
    }
    Impl::DropAhead(tile);  // the shapes changed since
    if (!result.error.empty()) {
      Logger::Log(LogType::Error, kLogTag, "scan of graph '" + g.graph.name + "' failed: " + result.error, this);
      ok = false;
      continue;
    }
    ++tilesBuilt_;
    unsigned char* data = result.data;
    result.data = nullptr;
    if (!put(tile, g, data, result.size)) {
      ok = false;
      continue;
    }
    tile.keyed = true;
    tile.key = result.key;
  }
  for (int index : scanning) {
    GraphState& g = graphs_[static_cast<std::size_t>(index)];
    if (!g.scanned) changed = true;
    g.scanned = true;
  }
  impl.KeepRoomForTiles();
  if (changed) ++version_;
  return ok;
}

bool PathFinder::IsBuiltAhead(int index) const {
  graph(index);
  const Impl& impl = *impl_;
  if (impl.aheadRunning &&
      std::find(impl.ahead.graphs.begin(), impl.ahead.graphs.end(), index) != impl.ahead.graphs.end()) {
    return true;
  }
  const auto& tiles = graphs_[static_cast<std::size_t>(index)].tiles;
  return std::any_of(tiles.begin(), tiles.end(), [&](int t) { return impl.tiles[static_cast<std::size_t>(t)].ahead; });
}

void PathFinder::BuildAhead(std::span<const int> indices) {
  for (int index : indices) graph(index);
  EnsureMesh();
  Impl& impl = *impl_;
  tilesBuilt_ += impl.CollectAhead();
  const std::size_t threads = ScanThreads(settings);
  if (threads <= 1) return;  // no thread runs beside the caller
  Batch& batch = impl.ahead;
  batch.graphs.clear();
  for (int index : indices) {
    const GraphState& g = graphs_[static_cast<std::size_t>(index)];
    if (g.scanned || std::find(batch.graphs.begin(), batch.graphs.end(), index) != batch.graphs.end()) continue;
    const bool allAhead = std::all_of(g.tiles.begin(), g.tiles.end(),
                                      [&](int t) { return impl.tiles[static_cast<std::size_t>(t)].ahead; });
    if (!allAhead) batch.graphs.push_back(index);
  }
  if (batch.graphs.empty()) return;
  GatherGeometry(batch.graphs, batch);
  batch.jobs.clear();
  for (std::size_t k = 0; k < batch.graphs.size(); ++k) {
    for (int tile : graphs_[static_cast<std::size_t>(batch.graphs[k])].tiles) batch.jobs.push_back({k, tile});
  }
  batch.built.resize(batch.jobs.size());
  impl.pool.Resize(threads);
  if (impl.scratch.size() < threads) impl.scratch.resize(threads);
  impl.pool.Start(batch.jobs.size(), &Impl::BuildJob, &batch);
  impl.aheadRunning = true;
}

void PathFinder::ScanAll() {
  for (int i = 0; i < graphCount(); ++i) Scan(i);
}

void PathFinder::ClearScan(int index) {
  graph(index);
  GraphState& g = graphs_[static_cast<std::size_t>(index)];
  if (impl_->mesh == nullptr || !g.scanned) return;
  for (int t : g.tiles) {
    Impl::Tile& tile = impl_->tiles[static_cast<std::size_t>(t)];
    if (tile.ref != 0) impl_->mesh->removeTile(tile.ref, nullptr, nullptr);
    tile.ref = 0;
    tile.keyed = false;
  }
  g.scanned = false;
  ++version_;
}

int PathFinder::AddGeometrySource(NavGeometrySource source) {
  if (!source) throw std::invalid_argument("PathFinder::AddGeometrySource: empty source");
  const int id = nextSourceId_++;
  sources_.emplace_back(id, std::move(source));
  return id;
}

void PathFinder::RemoveGeometrySource(int id) {
  std::erase_if(sources_, [id](const auto& entry) { return entry.first == id; });
}

int PathFinder::polygonCount() const {
  if (impl_->mesh == nullptr) return 0;
  int count = 0;
  const dtNavMesh& mesh = *impl_->mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile != nullptr && tile->header != nullptr) count += tile->header->polyCount;
  }
  return count;
}

bool PathFinder::SamplePosition(Vector3 position, float maxDistance, Vector3& out) const {
  if (impl_->query == nullptr || !(maxDistance >= 0)) return false;
  std::uint32_t ref = 0;
  float nearest[3];
  if (NearestPoly(position, maxDistance, ref, nearest) > maxDistance) return false;
  out = {nearest[0], nearest[1], nearest[2]};
  return true;
}

// Horizontal distance to the nearest polygon point within `extent` of `position` (infinity when
// there is none). The library answers with the nearest of the polygons whose bounds touch the
// search box, which need not be the nearest one; a second search as wide as that answer is exact.
float PathFinder::NearestPoly(Vector3 position, float extent, std::uint32_t& ref, float* point) const {
  ref = 0;
  float best = std::numeric_limits<float>::infinity();
  for (int pass = 0; pass < 2; ++pass) {
    const float extents[3] = {extent, std::max(settings.agentHeight, extent * 0.5f), extent};
    dtPolyRef found = 0;
    float nearest[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(&position.x, extents, &impl_->filter, &found, nearest)) ||
        found == 0) {
      break;
    }
    const float d = std::hypot(nearest[0] - position.x, nearest[2] - position.z);
    if (d < best) {
      best = d;
      ref = found;
      point[0] = nearest[0];
      point[1] = nearest[1];
      point[2] = nearest[2];
    }
    if (d <= extent) break;
    extent = d * 1.001f;
  }
  return best;
}

NavPath PathFinder::FindPath(Vector3 start, Vector3 destination) const {
  NavPath path;
  FindPath(start, destination, path);
  return path;
}

void PathFinder::FindPath(Vector3 start, Vector3 destination, NavPath& out) const {
  out.corners.clear();
  out.status = NavPathStatus::Failed;
  dtNavMeshQuery* query = impl_->query;
  if (query == nullptr) return;
  const dtQueryFilter& filter = impl_->filter;

  // The start must really be on the mesh (a little off for clearance); otherwise the object is on
  // ground nobody scanned and must not wander.
  const float reach = std::max(1.0f, settings.agentRadius * 2.0f);
  dtPolyRef startRef = 0;
  float startPt[3];
  if (NearestPoly(start, reach, startRef, startPt) > reach) {
    out.status = NavPathStatus::NoStart;
    return;
  }

  // The destination may be anywhere: widen the search until some polygon is near it.
  dtPolyRef endRef = 0;
  float endPt[3];
  float endDistance = std::numeric_limits<float>::infinity();
  for (float h : {reach, 8.0f, 32.0f, 128.0f, 512.0f, 4096.0f}) {
    endDistance = NearestPoly(destination, h, endRef, endPt);
    if (endRef != 0) break;
  }
  if (endRef == 0) return;
  const bool endNear = endDistance <= reach;

  int polyCount = 0;
  const dtStatus status =
      query->findPath(startRef, endRef, startPt, endPt, &filter, impl_->polys.data(), &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return;
  const bool partial =
      dtStatusDetail(status, DT_PARTIAL_RESULT) || impl_->polys[static_cast<std::size_t>(polyCount - 1)] != endRef;
  if (partial) {
    // Unreachable: aim at the point of the closest reached polygon nearest the destination.
    bool overPoly = false;
    query->closestPointOnPoly(impl_->polys[static_cast<std::size_t>(polyCount - 1)], &destination.x, endPt, &overPoly);
  }
  int cornerCount = 0;
  if (dtStatusFailed(query->findStraightPath(startPt, endPt, impl_->polys.data(), polyCount, impl_->corners.data(),
                                             nullptr, nullptr, &cornerCount, kMaxCorners))) {
    return;
  }
  // A path that outgrows its list gets room for the longest one a search returns, so it grows once.
  if (out.corners.capacity() < static_cast<std::size_t>(cornerCount)) out.corners.reserve(kMaxCorners);
  for (int i = 0; i < cornerCount; ++i) {
    const float* c = &impl_->corners[static_cast<std::size_t>(i) * 3];
    out.corners.emplace_back(c[0], c[1], c[2]);
  }
  out.status = partial || !endNear ? NavPathStatus::Partial : NavPathStatus::Complete;
}

}  // namespace platform
