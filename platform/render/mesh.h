// Geometry and pixels on the CPU side: meshes (with the primitive shapes models are built
// from and merged compositions of them) and RGBA textures. The GPU copies follow lazily.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace platform {

// Axis-aligned box.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};  // half the size
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  void Encapsulate(Vector3 point);
  bool Contains(Vector3 point) const;
  // The box around this one after transforming it.
  Bounds Transformed(const Matrix4x4& matrix) const;
};

class Mesh {
public:
  Mesh();
  ~Mesh();
  Mesh(const Mesh&) = delete;  // use Clone: a copy needs its own identity
  Mesh& operator=(const Mesh&) = delete;
  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  // Empty, or one colour per vertex; a material with vertex colours multiplies by them.
  const std::vector<Color>& colors() const { return colors_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Setting vertices keeps the other channels only when their length still matches.
  void SetVertices(std::vector<Vector3> vertices);
  void SetNormals(std::vector<Vector3> normals);  // throws std::invalid_argument on a length mismatch
  void SetUV(std::vector<Vector2> uv);            // same
  void SetColors(std::vector<Color> colors);      // same
  // Triangle lists, one per sub-mesh; a renderer's material i draws sub-mesh i.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  const std::vector<std::uint32_t>& GetTriangles(int subMesh = 0) const;  // throws std::out_of_range
  // Throws std::invalid_argument for an index past the vertices or a count not a multiple of 3.
  void SetTriangles(std::vector<std::uint32_t> triangles, int subMesh = 0);
  void Clear();

  void RecalculateNormals();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }

  // Identity and change counter the GPU copy is keyed on.
  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }
  std::shared_ptr<Mesh> Clone() const;

private:
  void Touch() { ++version_; }
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<std::vector<std::uint32_t>> subMeshes_;
  Bounds bounds_;
  std::uint64_t id_;
  std::uint32_t version_ = 1;
};
using MeshPtr = std::shared_ptr<Mesh>;

// Unit-sized shapes centred on the origin, with normals and UVs. Segment counts are clamped
// to sensible minimums.
namespace Primitives {
MeshPtr Box(Vector3 size = Vector3(1.0f));
MeshPtr Sphere(float radius = 0.5f, int longitudeSegments = 16, int latitudeSegments = 12);
// Along +Y; height is the full length including both caps (at least 2 * radius).
MeshPtr Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
MeshPtr Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
// In the XZ plane facing +Y.
MeshPtr Plane(Vector2 size = Vector2(10.0f, 10.0f));
MeshPtr Quad(Vector2 size = Vector2(1.0f, 1.0f));  // XY plane facing -Z (towards a default camera)
}  // namespace Primitives

// The same shapes, made once for each set of arguments and shared by everything that asks for
// them: for props and parts built by the hundred. They are read-only (a MeshFilter's mesh() gives
// an object its own copy to change). On low memory the shapes nothing uses any more are dropped.
// Main thread only.
namespace SharedPrimitives {
MeshPtr Box(Vector3 size);
MeshPtr Sphere(float radius, int longitudeSegments, int latitudeSegments);
MeshPtr Capsule(float radius, float height, int segments);
MeshPtr Cylinder(float radius, float height, int segments);
}  // namespace SharedPrimitives

// One part of a merged model: a mesh, where it sits and the colour baked into its vertices.
struct CombineInstance {
  MeshPtr mesh;
  Matrix4x4 transform{1.0f};
  Color color = Colors::White;
  int subMesh = -1;  // -1: every sub-mesh
};
// Merges parts into one mesh with one sub-mesh and per-vertex colours (part colour times
// any vertex colour the part had), so a model of many primitives draws as one batch.
MeshPtr CombineMeshes(const std::vector<CombineInstance>& parts);

// RGBA8 pixels, rows bottom-up (the first row is the bottom of the image).
class Texture2D {
public:
  enum class FilterMode { Point, Bilinear };
  enum class WrapMode { Repeat, Clamp };

  // Throws std::invalid_argument for non-positive sizes or a pixel buffer of the wrong length
  // (an empty buffer means transparent black).
  Texture2D(int width, int height, std::vector<std::uint8_t> rgba = {});
  ~Texture2D();
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;
  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void SetPixels(std::vector<std::uint8_t> rgba);  // same checks as the constructor
  Color GetPixel(int x, int y) const;              // clamped to the edges
  void SetPixel(int x, int y, Color color);        // ignored outside
  // The shared 1x1 white texture materials without a texture sample.
  static const std::shared_ptr<Texture2D>& White();

  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t id_;
  std::uint32_t version_ = 1;
};
using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace platform
