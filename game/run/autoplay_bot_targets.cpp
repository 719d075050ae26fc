/*
 * Sorts a level's obstacles into a flat grid of ground cells, so that the header's queries read
 * only nearby slices of one index array. Obstacles that may move, or have no usable position, go
 * to a side list that queries scan in full.
 */
#include "game/run/autoplay_bot_targets.h"

#include <algorithm>
#include <limits>

#include "game/actors/base_obstacle.h"
#include "game/actors/consumable.h"
#include "game/run/level.h"
#include "platform/physics/physics.h"

void ObstacleGrid::Refresh(const Level& level) {
  const auto& list = level.obstacles;
  // The fill is keyed on level, list address and length only; a change that leaves these alone
  // needs Clear first.
  if (level_ == &level && listData_ == list.data() && listSize_ == list.size()) return;
  level_ = &level;
  listData_ = list.data();
  listSize_ = list.size();
  loose_.clear();
  items_.clear();
  start_.clear();
  width_ = depth_ = 0;
  std::vector<Placed>& placed = placed_;
  placed.clear();
  placed.reserve(list.size());
  float minX = std::numeric_limits<float>::infinity(), minZ = minX;
  float maxX = -minX, maxZ = -minX;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const BaseObstacle* obstacle = list[i].Get();
    if (obstacle == nullptr) continue;  // destroyed for good: never a target again
    const platform::Rigidbody* body = obstacle->GetComponent<platform::Rigidbody>();
    if (obstacle->yeetMe || obstacle->GetComponent<YeetMe>() != nullptr || (body != nullptr && !body->isKinematic())) {
      loose_.push_back(static_cast<int>(i));
      continue;
    }
    const platform::Vector3 p = obstacle->transform().position();
    // A NaN or infinite coordinate would spoil the bounds and has no valid cell number.
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
      loose_.push_back(static_cast<int>(i));
      continue;
    }
    placed.push_back({static_cast<int>(i), p.x, p.z});
    minX = std::min(minX, p.x);
    minZ = std::min(minZ, p.z);
    maxX = std::max(maxX, p.x);
    maxZ = std::max(maxZ, p.z);
  }
  if (placed.empty()) return;
  originX_ = minX;
  originZ_ = minZ;
  // Columns run from 0 to the one holding maxX: a 20-unit span gives floor(20 / 8) + 1 = 3.
  width_ = CellX(maxX) + 1;
  depth_ = CellZ(maxZ) + 1;
  if (cellCount() > kMaxCells) {
    // Scattered beyond any town: every obstacle is looked at by every query.
    width_ = depth_ = 0;
    // With a zero width, queries visit loose_ alone, so it must take every index.
    for (const Placed& p : placed) loose_.push_back(p.index);
    std::sort(loose_.begin(), loose_.end());
    return;
  }
  start_.assign(cellCount() + 1, 0);
  auto cellOf = [&](const Placed& p) {
    return static_cast<std::size_t>(std::clamp(CellZ(p.z), 0, depth_ - 1)) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(std::clamp(CellX(p.x), 0, width_ - 1));
  };
  // Counting one slot ahead lets the running sum yield start offsets: counts 2, 0, 3 become 0, 2,
  // 2, 5.
  for (const Placed& p : placed) ++start_[cellOf(p) + 1];
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  items_.resize(placed.size());
  // Write cursors are a copy because the queries need start_ unchanged.
  fill_.assign(start_.begin(), start_.end() - 1);
  for (const Placed& p : placed) items_[static_cast<std::size_t>(fill_[cellOf(p)]++)] = p.index;
}
