/*
 * Builds and checks the geometry and pixel data that the renderer draws. Mesh setters verify array
 * lengths and indices against the current vertices, so vertices have to be set before everything
 * else. The primitive makers collect vertices and triangles in a Builder, which orients each
 * triangle and passes the result through those setters; the shared variants keep finished meshes
 * in a cache keyed by shape and parameters. Meshes and textures draw their ids from one counter
 * and report that id to the render code when destroyed.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "platform/render/gpu.h"

namespace platform {

namespace {
// Ids start at 1 and are not reused, so an id reported by a destroyed mesh or texture cannot match
// a later one. The atomic counter lets resources be created on several threads.
std::uint64_t NextResourceId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}
}  // namespace

// --- Bounds -----------------------------------------------------------------------------

void Bounds::Encapsulate(Vector3 point) {
  // Works on corners, because a point outside moves both centre and extents: a box from -1 to 1 on
  // one axis that takes in 3 becomes -1 to 3, with centre 1 and extent 2.
  const Vector3 lo = glm::min(min(), point);
  const Vector3 hi = glm::max(max(), point);
  center = (lo + hi) * 0.5f;
  extents = (hi - lo) * 0.5f;
}

bool Bounds::Contains(Vector3 point) const {
  const Vector3 d = glm::abs(point - center);
  // A point exactly on a face counts as inside.
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// Moves the centre as a point and recomputes the extents from the 3x3 part. The result is the
// axis-aligned box around the transformed box, so it can be larger than the contents need. The
// matrix must be affine, as there is no divide by w.
Bounds Bounds::Transformed(const Matrix4x4& m) const {
  Bounds out;
  out.center = Vector3(m * Vector4(center, 1.0f));
  const glm::mat3 a = glm::mat3(m);
  // Each world extent is the sum of the absolute projections of the local extents.
  for (int i = 0; i < 3; ++i) {
    // glm indexes by column first, so a[0][i] is how far the local x axis reaches along world axis
    // i. A cube with extents 0.5 turned 45 degrees about y gets 0.707 * 0.5 twice on x, about
    // 0.707.
    out.extents[i] = std::abs(a[0][i]) * extents.x + std::abs(a[1][i]) * extents.y + std::abs(a[2][i]) * extents.z;
  }
  return out;
}

// --- Mesh -------------------------------------------------------------------------------

Mesh::Mesh() : subMeshes_(1), id_(NextResourceId()) {}
Mesh::~Mesh() { render_detail::OnMeshDestroyed(id_); }

// Attribute arrays survive only if their length still matches. A sub-mesh with even one index past
// the new end loses all its triangles, but the sub-mesh itself stays, so the numbering of the
// others holds.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
  vertices_ = std::move(vertices);
  if (normals_.size() != vertices_.size()) normals_.clear();
  if (uv_.size() != vertices_.size()) uv_.clear();
  if (colors_.size() != vertices_.size()) colors_.clear();
  for (auto& tris : subMeshes_) {
    if (std::any_of(tris.begin(), tris.end(), [&](std::uint32_t i) { return i >= vertices_.size(); })) tris.clear();
  }
  RecalculateBounds();
  Touch();
}

namespace {
void CheckLength(std::size_t got, std::size_t want, const char* what) {
  // An empty array passes, which is how a caller removes an attribute.
  if (got != 0 && got != want) {
    throw std::invalid_argument(std::string("Mesh: ") + what + " has " + std::to_string(got) + " entries for " +
                                std::to_string(want) + " vertices");
  }
}
}  // namespace

void Mesh::SetNormals(std::vector<Vector3> normals) {
  // The check comes before the move, so a throw leaves the mesh as it was.
  CheckLength(normals.size(), vertices_.size(), "normal array");
  normals_ = std::move(normals);
  Touch();
}

void Mesh::SetUV(std::vector<Vector2> uv) {
  CheckLength(uv.size(), vertices_.size(), "uv array");
  uv_ = std::move(uv);
  Touch();
}

void Mesh::SetColors(std::vector<Color> colors) {
  CheckLength(colors.size(), vertices_.size(), "colour array");
  colors_ = std::move(colors);
  Touch();
}

void Mesh::SetSubMeshCount(int count) {
  // At least one sub-mesh remains, even for a count of 0 or less. Shrinking drops the triangles of
  // the last ones.
  subMeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
  Touch();
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount()) throw std::out_of_range("Mesh: no sub-mesh " + std::to_string(subMesh));
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

// Everything is validated before the first change. Indices must refer to vertices already set,
// which lets later code index the vertex array without checking.
void Mesh::SetTriangles(std::vector<std::uint32_t> triangles, int subMesh) {
  if (subMesh < 0) throw std::out_of_range("Mesh: no sub-mesh " + std::to_string(subMesh));
  if (triangles.size() % 3 != 0) throw std::invalid_argument("Mesh: triangle index count is not a multiple of 3");
  for (std::uint32_t i : triangles) {
    if (i >= vertices_.size()) {
      throw std::invalid_argument("Mesh: triangle index " + std::to_string(i) + " is past the " +
                                  std::to_string(vertices_.size()) + " vertices");
    }
  }
  // Writing past the last sub-mesh grows the list, leaving any skipped ones empty: sub-mesh 3 on a
  // mesh with one makes four, with 1 and 2 empty.
  if (subMesh >= subMeshCount()) subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
  subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
  Touch();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  // Returns to a single empty sub-mesh, the state the constructor sets up.
  subMeshes_.assign(1, {});
  bounds_ = {};
  Touch();
}

// Adds each triangle's face vector to its three corners, then normalises the sums. The cross
// product's length grows with the triangle's area, so large faces weigh more. Triangles that share
// a vertex are smoothed, across sub-meshes too; a hard edge needs duplicated vertices.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0.0f));
  for (const auto& tris : subMeshes_) {
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
      const Vector3 a = vertices_[tris[i]], b = vertices_[tris[i + 1]], c = vertices_[tris[i + 2]];
      // Clockwise front faces in a left-handed frame give this winding.
      const Vector3 face = glm::cross(b - a, c - a);
      n[tris[i]] += face;
      n[tris[i + 1]] += face;
      n[tris[i + 2]] += face;
    }
  }
  for (auto& v : n) v = Vec3::Normalized(v);
  normals_ = std::move(n);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from the first vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it.
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
  // The constructor gives the copy its own id, so destroying one mesh does not report the other's.
  // The fields can be copied unchecked because the source already satisfies the length and index
  // rules.
  auto copy = std::make_shared<Mesh>();
  copy->name = name;
  copy->vertices_ = vertices_;
  copy->normals_ = normals_;
  copy->uv_ = uv_;
  copy->colors_ = colors_;
  copy->subMeshes_ = subMeshes_;
  copy->bounds_ = bounds_;
  return copy;
}

// --- Primitives -------------------------------------------------------------------------
// Winding: the runtime is left-handed and a face is front when its vertices run clockwise
// seen from outside, which is what cross(b - a, c - a) pointing outwards gives here.

namespace {

// Vertices, normals and texture coordinates are parallel arrays that Add grows together; t holds
// indices into them, three per triangle. Finish moves the arrays out, so it is the last call on a
// builder.
struct Builder {
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<std::uint32_t> t;

  std::uint32_t Add(Vector3 p, Vector3 normal, Vector2 tex) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(tex);
    return static_cast<std::uint32_t>(v.size() - 1);
  }
  // Adds a triangle whose front faces along `outward`.
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
    const Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
    // If the face vector points away from outward, swapping two corners reverses the winding.
    // Callers can therefore pass corners in either order as long as outward is right.
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  MeshPtr Finish(const char* name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // Vertices go first, since the following setters compare against their count.
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(t));
    return mesh;
  }
};

// A surface of revolution around +Y from a profile of (radius, height, normal) rings.
struct Ring {
  float radius;
  float y;
  Vector2 normal;  // (outward, up)
};

// Places one row of vertices per ring and joins neighbouring rows with two triangles per segment.
// It needs at least two rings, because the v coordinate divides by rings.size() - 1, and at least
// one segment.
MeshPtr Revolve(const std::vector<Ring>& rings, int segments, const char* name) {
  Builder b;
  // One extra column repeats the first position, so that u can reach 1 at the seam instead of
  // running back to 0.
  const int cols = segments + 1;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    for (int s = 0; s < cols; ++s) {
      const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      // Column 0 lies on +Z and the angle turns towards +X.
      const Vector3 dir(std::sin(a), 0.0f, std::cos(a));
      const Ring& ring = rings[r];
      b.Add(dir * ring.radius + Vector3(0, ring.y, 0),
            Vec3::Normalized(dir * ring.normal.x + Vector3(0, ring.normal.y, 0)),
            Vector2(static_cast<float>(s) / static_cast<float>(segments),
                    static_cast<float>(r) / static_cast<float>(rings.size() - 1)));
    }
  }
  for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int s = 0; s < segments; ++s) {
      // Rows lie one after another: with 4 segments cols is 5, so r = 1, s = 2 gives corners 7 and
      // 8 on the lower row and 12 and 13 on the upper.
      const auto i0 = static_cast<std::uint32_t>(r * cols + s);
      const auto i1 = i0 + 1;
      const auto i2 = static_cast<std::uint32_t>((r + 1) * cols + s);
      const auto i3 = i2 + 1;
      const Vector3 out = b.n[i0] + b.n[i1] + b.n[i2] + b.n[i3];
      // Where a ring has radius 0, as at the bottom of a sphere, its vertices coincide and the
      // triangle with an edge on it would have no area, so it is skipped.
      if (b.v[i0] != b.v[i1]) b.Tri(i0, i1, i2, out);
      if (b.v[i2] != b.v[i3]) b.Tri(i1, i3, i2, out);
    }
  }
  return b.Finish(name);
}

// Adds a flat disc as a fan around a centre vertex. It uses its own rim vertices because the rim
// of the side wall carries outward normals and other texture coordinates.
void Cap(Builder& b, float radius, float y, bool top, int segments) {
  const Vector3 normal(0, top ? 1.0f : -1.0f, 0);
  const std::uint32_t centre = b.Add(Vector3(0, y, 0), normal, Vector2(0.5f));
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
    const std::uint32_t i = b.Add(Vector3(std::sin(a) * radius, y, std::cos(a) * radius), normal,
                                  Vector2(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)));
    // The first rim vertex has no predecessor; the last one repeats its position and closes the
    // fan.
    if (s > 0) b.Tri(centre, i - 1, i, normal);
  }
}

}  // namespace

namespace Primitives {

// Each face gets four vertices of its own, 24 in all, so that normals stay flat and edges sharp.
MeshPtr Box(Vector3 size) {
  Builder b;
  const Vector3 h = size * 0.5f;
  const Vector3 normals[6] = {Vectors::Right, Vectors::Left,    Vectors::Up,
                              Vectors::Down,  Vectors::Forward, Vectors::Back};
  for (const Vector3& n : normals) {
    // Two axes spanning the face.
    const Vector3 u = std::abs(n.y) > 0.5f ? Vectors::Right : Vectors::Up;
    const Vector3 w = glm::cross(n, u);
    const std::uint32_t base = static_cast<std::uint32_t>(b.v.size());
    const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Vector2& c : corners) {
      // n, u and w are perpendicular unit axes, so the sum is a corner of a cube from -1 to 1, and
      // h scales it. For size (2, 4, 6), the right face's corner (-1, -1) is (1, -1, -1) * (1, 2,
      // 3) = (1, -2, -3).
      const Vector3 p = (n + u * c.x + w * c.y) * h;
      b.Add(p, n, Vector2(c.x * 0.5f + 0.5f, c.y * 0.5f + 0.5f));
    }
    b.Tri(base, base + 1, base + 2, n);
    b.Tri(base, base + 2, base + 3, n);
  }
  return b.Finish("Box");
}

MeshPtr Sphere(float radius, int longitudeSegments, int latitudeSegments) {
  // Fewer than 3 segments around or 2 from pole to pole would enclose no volume.
  longitudeSegments = std::max(3, longitudeSegments);
  latitudeSegments = std::max(2, latitudeSegments);
  std::vector<Ring> rings;
  for (int r = 0; r <= latitudeSegments; ++r) {
    const float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(latitudeSegments);  // 0 at the bottom
    // The negated cosine makes the rings run from bottom to top. With 2 latitude segments the
    // heights are -radius, 0 and +radius. Before scaling, (s, c) has length 1, so it also serves
    // as the normal.
    const float s = std::sin(phi), c = -std::cos(phi);
    rings.push_back({s * radius, c * radius, Vector2(s, c)});
  }
  auto mesh = Revolve(rings, longitudeSegments, "Sphere");
  return mesh;
}

MeshPtr Capsule(float radius, float height, int segments) {
  segments = std::max(3, segments);
  // The height includes both caps, so it cannot be less than two radii; at that limit the capsule
  // is a sphere.
  height = std::max(height, 2.0f * radius);
  // Half the length of the straight part: radius 0.5 and height 2 give 0.5.
  const float half = height * 0.5f - radius;
  const int capRings = std::max(2, segments / 4);
  std::vector<Ring> rings;
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * Mathf::PI * static_cast<float>(r) / static_cast<float>(capRings);
    rings.push_back({std::sin(phi) * radius, -half - std::cos(phi) * radius, Vector2(std::sin(phi), -std::cos(phi))});
  }
  // The upper cap starts with a full-width ring of its own. Revolve joins it to the last ring of
  // the lower cap, and that strip forms the straight side.
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * Mathf::PI * static_cast<float>(r) / static_cast<float>(capRings);
    rings.push_back({std::cos(phi) * radius, half + std::sin(phi) * radius, Vector2(std::cos(phi), std::sin(phi))});
  }
  return Revolve(rings, segments, "Capsule");
}

MeshPtr Cylinder(float radius, float height, int segments) {
  segments = std::max(3, segments);
  const float h = height * 0.5f;
  auto side = Revolve({{radius, -h, {1, 0}}, {radius, h, {1, 0}}}, segments, "Cylinder");
  Builder b;
  // The side's data goes into a fresh builder so the caps can append to it; Add returns indices
  // that continue after the copied vertices.
  b.v = side->vertices();
  b.n = side->normals();
  b.uv = side->uv();
  b.t = side->GetTriangles();
  Cap(b, radius, h, true, segments);
  Cap(b, radius, -h, false, segments);
  return b.Finish("Cylinder");
}

// Lies in the XZ plane and faces up; from below its back side shows.
MeshPtr Plane(Vector2 size) {
  Builder b;
  const Vector2 h = size * 0.5f;
  const std::uint32_t a = b.Add(Vector3(-h.x, 0, -h.y), Vectors::Up, Vector2(0, 0));
  const std::uint32_t c = b.Add(Vector3(h.x, 0, -h.y), Vectors::Up, Vector2(1, 0));
  const std::uint32_t d = b.Add(Vector3(h.x, 0, h.y), Vectors::Up, Vector2(1, 1));
  const std::uint32_t e = b.Add(Vector3(-h.x, 0, h.y), Vectors::Up, Vector2(0, 1));
  b.Tri(a, c, d, Vectors::Up);
  b.Tri(a, d, e, Vectors::Up);
  return b.Finish("Plane");
}

// Stands in the XY plane and faces Vectors::Back, with u growing along +X and v along +Y.
MeshPtr Quad(Vector2 size) {
  Builder b;
  const Vector2 h = size * 0.5f;
  const std::uint32_t a = b.Add(Vector3(-h.x, -h.y, 0), Vectors::Back, Vector2(0, 0));
  const std::uint32_t c = b.Add(Vector3(h.x, -h.y, 0), Vectors::Back, Vector2(1, 0));
  const std::uint32_t d = b.Add(Vector3(h.x, h.y, 0), Vectors::Back, Vector2(1, 1));
  const std::uint32_t e = b.Add(Vector3(-h.x, h.y, 0), Vectors::Back, Vector2(0, 1));
  b.Tri(a, c, d, Vectors::Back);
  b.Tri(a, d, e, Vectors::Back);
  return b.Finish("Quad");
}

}  // namespace Primitives

namespace SharedPrimitives {

namespace {

// Part of the key, so a capsule and a cylinder with equal numbers stay apart.
enum class Shape { Box, Sphere, Capsule, Cylinder };
using Key = std::tuple<Shape, float, float, float, int, int>;

// Builds a mesh on the first request for a key and returns the same object afterwards, so changing
// it changes it for every holder. make is a plain function pointer: its lambda can capture nothing
// and takes all parameters from the key.
MeshPtr Shared(const Key& key, MeshPtr (*make)(const Key&)) {
  static std::map<Key, MeshPtr> cache;
  // A static initialiser runs once, so the cache is registered a single time, on the first call.
  static const int unloader = Resources::AddUnloader([] { return Resources::EraseUnused(cache); });
  (void)unloader;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make(key)).first;
  return it->second;
}

}  // namespace

MeshPtr Box(Vector3 size) {
  return Shared({Shape::Box, size.x, size.y, size.z, 0, 0},
                [](const Key& k) { return Primitives::Box(Vector3(std::get<1>(k), std::get<2>(k), std::get<3>(k))); });
}

MeshPtr Sphere(float radius, int longitudeSegments, int latitudeSegments) {
  // Places a shape does not use are filled with 0. The key holds the arguments as passed, before
  // Primitives clamps them, so 2 and 3 longitude segments make two entries with equal geometry.
  return Shared({Shape::Sphere, radius, 0.0f, 0.0f, longitudeSegments, latitudeSegments},
                [](const Key& k) { return Primitives::Sphere(std::get<1>(k), std::get<4>(k), std::get<5>(k)); });
}

MeshPtr Capsule(float radius, float height, int segments) {
  return Shared({Shape::Capsule, radius, height, 0.0f, segments, 0},
                [](const Key& k) { return Primitives::Capsule(std::get<1>(k), std::get<2>(k), std::get<4>(k)); });
}

MeshPtr Cylinder(float radius, float height, int segments) {
  return Shared({Shape::Cylinder, radius, height, 0.0f, segments, 0},
                [](const Key& k) { return Primitives::Cylinder(std::get<1>(k), std::get<2>(k), std::get<4>(k)); });
}

}  // namespace SharedPrimitives

// Appends the parts into one mesh with a single sub-mesh, skipping parts without a mesh. A
// negative subMesh takes all of a part's sub-meshes.
MeshPtr CombineMeshes(const std::vector<CombineInstance>& parts) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<std::uint32_t> tris;
  for (const CombineInstance& part : parts) {
    if (!part.mesh) continue;
    const Mesh& m = *part.mesh;
    // Source indices count from 0 within their part, so they are shifted by the vertices already
    // written. All vertices are copied even when one sub-mesh is chosen, which keeps that shift
    // valid.
    const auto base = static_cast<std::uint32_t>(v.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: with x doubled, (1, 1,
    // 0) becomes (0.5, 1, 0) before normalising. The transform has to be invertible.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
    for (int i = 0; i < m.vertexCount(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      v.push_back(Vector3(part.transform * Vector4(m.vertices()[k], 1.0f)));
      // Missing attributes get defaults, so the output arrays match the vertex count even if only
      // some parts have them.
      n.push_back(m.normals().empty() ? Vectors::Up : Vec3::Normalized(normalMatrix * m.normals()[k]));
      uv.push_back(m.uv().empty() ? Vector2(0.0f) : m.uv()[k]);
      colors.push_back(m.colors().empty() ? part.color : part.color * m.colors()[k]);
    }
    // A mirroring transform flips the winding; keep faces pointing out.
    const bool mirrored = glm::determinant(glm::mat3(part.transform)) < 0.0f;
    for (int s = 0; s < m.subMeshCount(); ++s) {
      if (part.subMesh >= 0 && s != part.subMesh) continue;
      const auto& src = m.GetTriangles(s);
      for (std::size_t i = 0; i + 2 < src.size(); i += 3) {
        tris.push_back(base + src[i]);
        tris.push_back(base + src[mirrored ? i + 2 : i + 1]);
        tris.push_back(base + src[mirrored ? i + 1 : i + 2]);
      }
    }
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Combined";
  mesh->SetVertices(std::move(v));
  mesh->SetNormals(std::move(n));
  mesh->SetUV(std::move(uv));
  mesh->SetColors(std::move(colors));
  mesh->SetTriangles(std::move(tris));
  return mesh;
}

// --- Texture2D --------------------------------------------------------------------------

namespace {
void CheckTexture(int width, int height, std::size_t bytes) {
  // The size is checked first, so the byte count below is computed from positive, bounded numbers.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw std::invalid_argument("Texture2D: size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 1..16384");
  }
  const std::size_t want = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Four bytes per pixel, so 2 x 2 needs 16. Zero bytes means that no pixels were given and is
  // accepted.
  if (bytes != 0 && bytes != want) {
    throw std::invalid_argument("Texture2D: " + std::to_string(bytes) + " bytes of pixels for " + std::to_string(want));
  }
}
}  // namespace

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), id_(NextResourceId()) {
  CheckTexture(width, height, rgba.size());
  // Without pixels the texture starts as transparent black.
  pixels_ = rgba.empty() ? std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0) : std::move(rgba);
}

Texture2D::~Texture2D() { render_detail::OnTextureDestroyed(id_); }

void Texture2D::SetPixels(std::vector<std::uint8_t> rgba) {
  // The size is fixed at construction, so new pixels have to fill the same width and height.
  CheckTexture(width_, height_, rgba.size());
  if (rgba.empty()) rgba.assign(pixels_.size(), 0);
  pixels_ = std::move(rgba);
  ++version_;
}

Color Texture2D::GetPixel(int x, int y) const {
  // Reads outside the image return the nearest edge pixel, whereas SetPixel ignores such
  // positions.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Rows are stored one after another: at width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
  // 36.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  // Clamping keeps the value within a byte, and rounding picks the nearest step: 0.5 gives 127.5,
  // stored as 128.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(c[i]) * 255.0f));
  ++version_;
}

const std::shared_ptr<Texture2D>& Texture2D::White() {
  // Created on the first call and then shared, so writing to it would alter it for everyone who
  // uses it.
  static const auto white = [] {
    auto t = std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    t->name = "White";
    return t;
  }();
  return white;
}

}  // namespace platform
