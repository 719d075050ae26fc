// Builds the mesh data of one tile of a graph from voxelised geometry. Internal to the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nav/nav.h"

namespace platform::nav_detail {

struct TilePlace {
  NavRect rect;  // the tile's own area, on the cell grid
  int x = 0;     // tile grid coordinates and layer within that grid cell
  int y = 0;
  int layer = 0;
};

// What a tile was built from: a digest of the triangles and solids that reach its padded area.
// The same key means the same input and so the same tile.
struct TileInputKey {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  bool operator==(const TileInputKey&) const = default;
};

struct TileBuildResult {
  unsigned char* data = nullptr;  // owned by the caller once returned (free with dtFree)
  int size = 0;
  int polygons = 0;
  TileInputKey key;
  bool unchanged = false;  // the input matched `previous`: nothing was built, the old tile stands
  std::string error;       // set when the build failed; an empty tile is not a failure
};

// Buffers one builder thread reuses from tile to tile, so a warm scan does not allocate them.
// The voxel library's working memory while one thread builds a tile: blocks taken one after
// another from chunks the arena keeps, all given back at once when the tile is done, so a warm
// builder asks the heap for nothing.
class RecastArena {
public:
  RecastArena();
  RecastArena(const RecastArena&) = delete;
  RecastArena& operator=(const RecastArena&) = delete;
  RecastArena(RecastArena&& other) noexcept;
  RecastArena& operator=(RecastArena&& other) noexcept;
  ~RecastArena();

  void* Allocate(std::size_t size);
  bool Owns(const void* p) const;
  void Reset();
  std::size_t reserved() const;               // bytes held in chunks
  std::size_t peak() const { return peak_; }  // most bytes in use at once since made

private:
  struct Chunk {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
  std::size_t inUse_ = 0;
  std::size_t peak_ = 0;
};

struct TileScratch {
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  std::vector<int> solids;
  std::vector<float> footprint;
  RecastArena arena;
};

// Cells of padding around every tile so walls just outside it still erode its edge.
int BorderCells(const NavSettings& settings);

// The part of a geometry that belongs to one graph: triangles [indexBegin, indexEnd) of its index
// list and solids [solidBegin, solidEnd). Several graphs' shapes can then share one buffer.
struct GeometryRange {
  std::size_t indexBegin = 0;
  std::size_t indexEnd = 0;
  std::size_t solidBegin = 0;
  std::size_t solidEnd = 0;
  static GeometryRange All(const NavGeometry& geometry) {
    return {0, geometry.indices().size(), 0, geometry.solids().size()};
  }
};

// Builds one tile from the shapes in `range`. With `previous` given and matching the tile's
// input, returns at once with `unchanged` set.
// The mesh library's allocations come from a kept heap (not in sanitizer builds); the blocks it
// has taken from the system so far.
bool DetourHeapInstalled();
std::size_t DetourHeapBlocksMade();
// Keeps at least `count` blocks for allocations of `size` free in that heap (nothing when it is
// not installed).
void ReserveDetourBlocks(std::size_t size, std::size_t count);

TileBuildResult BuildTile(const NavSettings& settings, const TilePlace& tile, const NavGeometry& geometry,
                          const GeometryRange& range, int maxPolygons, TileScratch& scratch,
                          const TileInputKey* previous = nullptr);

}  // namespace platform::nav_detail
