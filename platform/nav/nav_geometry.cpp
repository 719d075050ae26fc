/*
 * Gathers world shapes for navigation in two forms: indexed triangles for surfaces, and solids
 * that pair a convex ground outline with a height range. Boxes and prisms give both forms, while
 * ground gives triangles alone. Triangles index one shared vertex list and solids point into one
 * shared footprint list, so what is already stored must keep its place as more is added. Append
 * therefore shifts the incoming indices and offsets, and Clear empties the lists together.
 */
#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "platform/nav/nav.h"

namespace platform {
namespace {

// Positive when o, a, b turn counter-clockwise, zero when they lie on one line: (0,0), (1,0),
// (0,1) gives 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

// Monotone chain; drops collinear points. The hull is written straight into the footprint list.
std::uint32_t NavGeometry::AppendHull(std::span<Vector2> points) {
  std::sort(points.begin(), points.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return 0;
  const std::size_t base = footprints_.size();
  // Working room for both chains, cut to the real count below. The pointer is taken after the
  // resize because growing may move the storage.
  footprints_.resize(base + points.size() * 2);
  Vector2* hull = footprints_.data() + base;
  std::size_t k = 0;
  for (const Vector2& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The last sorted point already ends the lower chain, so this pass starts one before it. `lower`
  // stops the upper chain from popping points of the finished lower one.
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The upper chain ends by pushing the starting point again, so a square leaves k at 5 and counts
  // 4.
  const std::size_t count = k - 1;
  if (count < 3) {
    // Points on one line enclose no area; their entries are taken back so the list holds only real
    // outlines.
    footprints_.resize(base);
    return 0;
  }
  footprints_.resize(base + count);
  return static_cast<std::uint32_t>(count);
}

void NavGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
  const int base = static_cast<int>(vertices_.size());
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
  indices_.push_back(base);
  indices_.push_back(base + 1);
  indices_.push_back(base + 2);
}

void NavGeometry::AddBox(Vector3 center, Vector3 halfExtents, Quaternion rotation) {
  const int base = static_cast<int>(vertices_.size());
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the sign on x, y and z: corner 5 is +x, -y, +z. kFaces relies on this
    // numbering.
    const Vector3 local{(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                        (i & 4) ? halfExtents.z : -halfExtents.z};
    vertices_.push_back(center + rotation * local);
  }
  // Each face as two triangles; the winding is checked against the outward direction so the
  // upper side of the top face is the walkable one whatever the rotation.
  static constexpr std::array<std::array<int, 4>, 6> kFaces{{
      {0, 2, 6, 4},
      {1, 5, 7, 3},
      {0, 4, 5, 1},
      {2, 3, 7, 6},
      {0, 1, 3, 2},
      {4, 6, 7, 5},
  }};
  for (const auto& f : kFaces) {
    int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
    const Vector3& v0 = vertices_[static_cast<std::size_t>(q[0])];
    const Vector3& v1 = vertices_[static_cast<std::size_t>(q[1])];
    const Vector3& v2 = vertices_[static_cast<std::size_t>(q[2])];
    const Vector3 faceCenter = (v0 + v2) * 0.5f;
    // Swapping the second and fourth corners keeps the 0-2 diagonal, so both triangles of the face
    // flip together.
    if (glm::dot(glm::cross(v1 - v0, v2 - v0), faceCenter - center) < 0.0f) std::swap(q[1], q[3]);
    indices_.insert(indices_.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  }

  // Triangles only describe the surface; the solid keeps the ground under the box from reading
  // as a walkable room inside it.
  Solid solid;
  solid.yMin = std::numeric_limits<float>::max();
  solid.yMax = std::numeric_limits<float>::lowest();
  std::array<Vector2, 8> points;
  for (int i = 0; i < 8; ++i) {
    const Vector3& v = vertices_[static_cast<std::size_t>(base + i)];
    points[static_cast<std::size_t>(i)] = Vector2(v.x, v.z);
    solid.yMin = std::min(solid.yMin, v.y);
    solid.yMax = std::max(solid.yMax, v.y);
  }
  solid.first = static_cast<std::uint32_t>(footprints_.size());
  solid.count = AppendHull(points);
  if (solid.count >= 3) solids_.push_back(solid);
}

void NavGeometry::AddPrism(std::span<const Vector2> footprint, float yMin, float yMax) {
  // Written as a negation so that a NaN height is rejected too.
  if (!(yMax > yMin)) return;
  // AppendHull sorts its input in place, so it gets a copy of the caller's points.
  points_.assign(footprint.begin(), footprint.end());
  // Braced initialisers run left to right, so `first` reads the list size before AppendHull grows
  // it.
  Solid solid{static_cast<std::uint32_t>(footprints_.size()), AppendHull(points_), yMin, yMax};
  if (solid.count < 3) return;
  // The triangles below go to vertices_, so the hull stays where it is.
  const std::span<const Vector2> hull = this->footprint(solid);
  Vector2 mid{0.0f};
  for (const Vector2& p : hull) mid += p;
  mid /= static_cast<float>(hull.size());
  const Vector3 center{mid.x, (yMin + yMax) * 0.5f, mid.y};
  // Wound by checking each triangle against the outward direction, like the box faces.
  auto add = [this, center](Vector3 a, Vector3 b, Vector3 c) {
    if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - center) < 0.0f) std::swap(b, c);
    AddTriangle(a, b, c);
  };
  const std::size_t n = hull.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2 p = hull[i];
    const Vector2 q = hull[(i + 1) % n];
    const Vector3 p0{p.x, yMin, p.y}, q0{q.x, yMin, q.y}, p1{p.x, yMax, p.y}, q1{q.x, yMax, q.y};
    add(p0, q0, q1);
    add(p0, q1, p1);
    // Caps are fans from corner 0; the two edges touching that corner are skipped, so four corners
    // give two triangles per cap.
    if (i >= 1 && i + 1 < n) {
      add({hull[0].x, yMax, hull[0].y}, p1, q1);
      add({hull[0].x, yMin, hull[0].y}, p0, q0);
    }
  }
  solids_.push_back(solid);
}

void NavGeometry::AddGround(const NavRect& rect, float y) {
  const Vector3 a{rect.xMin, y, rect.zMin};
  const Vector3 b{rect.xMin, y, rect.zMax()};
  const Vector3 c{rect.xMax(), y, rect.zMax()};
  const Vector3 d{rect.xMax(), y, rect.zMin};
  // With positive width and depth, this corner order makes both triangles face up.
  AddTriangle(a, b, c);
  AddTriangle(a, c, d);
}

void NavGeometry::Append(const NavGeometry& other) {
  const int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
  indices_.reserve(indices_.size() + other.indices_.size());
  for (int i : other.indices_) indices_.push_back(base + i);
  const auto pointBase = static_cast<std::uint32_t>(footprints_.size());
  footprints_.insert(footprints_.end(), other.footprints_.begin(), other.footprints_.end());
  solids_.reserve(solids_.size() + other.solids_.size());
  for (Solid solid : other.solids_) {
    solid.first += pointBase;
    solids_.push_back(solid);
  }
}

void NavGeometry::Clear() {
  vertices_.clear();
  indices_.clear();
  solids_.clear();
  footprints_.clear();
}

}  // namespace platform
