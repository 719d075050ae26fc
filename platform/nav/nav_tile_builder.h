// Builds the mesh data of one tile of a graph from voxelised geometry. Internal to the room.
#pragma once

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

struct TileBuildResult {
  unsigned char* data = nullptr;  // owned by the caller once returned (free with dtFree)
  int size = 0;
  int polygons = 0;
  std::string error;  // set when the build failed; an empty tile is not a failure
};

// Cells of padding around every tile so walls just outside it still erode its edge.
int BorderCells(const NavSettings& settings);

TileBuildResult BuildTile(const NavSettings& settings, const TilePlace& tile, const NavGeometry& geometry,
                          int maxPolygons);

}  // namespace platform::nav_detail
