// The bot's look-up of the level's obstacles by place: a grid of ground cells filled from where the
// level put them, so the nearest edible obstacle and those within reach are found by looking at the
// cells around the dinosaur instead of the whole town. Parked obstacles stay where they were placed
// (their bodies are kinematic and nothing moves them); one that can be thrown or pushed is kept
// aside and looked at by every query.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/core/core.h"

class Level;

class ObstacleGrid {
public:
  static constexpr float kCellSize = 8.0f;  // world units
  static constexpr std::size_t kMaxCells = 1 << 16;

  // Fills the grid from the level's obstacles when the level or its list changed since the last
  // fill (or Clear was called).
  void Refresh(const Level& level);
  // Forgets the fill, so the next Refresh lays the grid out again (a run starts, obstacles were
  // put back).
  void Clear() { level_ = nullptr; }

  // Calls visit(i) for every obstacle i of level.obstacles that may lie within `radius` of
  // `here` on the ground (x, z); each index at most once.
  template <typename Visit>
  void ForEachNear(platform::Vector2 here, float radius, Visit&& visit) const {
    for (int i : loose_) visit(i);
    if (width_ == 0) return;
    const int x0 = std::max(0, CellX(here.x - radius)), x1 = std::min(width_ - 1, CellX(here.x + radius));
    const int z0 = std::max(0, CellZ(here.y - radius)), z1 = std::min(depth_ - 1, CellZ(here.y + radius));
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) VisitCell(x, z, visit);
    }
  }

  // Calls visit(i) for the obstacles cell ring by cell ring outward from `here`, and stops before
  // a ring whose every point is farther than reach() (the caller's current best, which may
  // shrink as it goes). The aside obstacles come first.
  template <typename Visit, typename Reach>
  void ForEachOutward(platform::Vector2 here, Visit&& visit, Reach&& reach) const {
    for (int i : loose_) visit(i);
    if (width_ == 0) return;
    const int cx = CellX(here.x), cz = CellZ(here.y);
    const int rings = std::max(std::max(std::abs(cx), std::abs(cx - (width_ - 1))),
                               std::max(std::abs(cz), std::abs(cz - (depth_ - 1))));
    for (int r = 0; r <= rings; ++r) {
      // The dinosaur may stand anywhere in its own cell: ring r is at least r - 1 cells away.
      if (r > 0 && static_cast<float>(r - 1) * kCellSize > reach()) return;
      for (int x = cx - r; x <= cx + r; ++x) {
        VisitIn(x, cz - r, visit);
        if (r > 0) VisitIn(x, cz + r, visit);
      }
      for (int z = cz - r + 1; z <= cz + r - 1; ++z) {
        VisitIn(cx - r, z, visit);
        if (r > 0) VisitIn(cx + r, z, visit);
      }
    }
  }

  std::size_t cellCount() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_); }
  std::size_t asideCount() const { return loose_.size(); }

private:
  int CellX(float x) const { return static_cast<int>(std::floor((x - originX_) / kCellSize)); }
  int CellZ(float z) const { return static_cast<int>(std::floor((z - originZ_) / kCellSize)); }
  template <typename Visit>
  void VisitIn(int x, int z, Visit& visit) const {
    if (x >= 0 && x < width_ && z >= 0 && z < depth_) VisitCell(x, z, visit);
  }
  template <typename Visit>
  void VisitCell(int x, int z, Visit& visit) const {
    const std::size_t cell =
        static_cast<std::size_t>(z) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    for (int k = start_[cell]; k < start_[cell + 1]; ++k) visit(items_[static_cast<std::size_t>(k)]);
  }

  const Level* level_ = nullptr;
  const void* listData_ = nullptr;
  std::size_t listSize_ = 0;
  float originX_ = 0.0f;
  float originZ_ = 0.0f;
  int width_ = 0;
  int depth_ = 0;
  std::vector<int> start_;  // per cell, where its obstacles begin in items_ (one more entry at the end)
  std::vector<int> items_;  // obstacle indices, cell after cell, in list order within a cell
  std::vector<int> loose_;  // obstacles that can be thrown
  // Scratch of a fill, kept so that a refill (every run starts one) reuses it.
  struct Placed {
    int index;
    float x, z;
  };
  std::vector<Placed> placed_;
  std::vector<int> fill_;
};
