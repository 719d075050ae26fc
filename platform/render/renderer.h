// Components that put meshes on screen (mesh filters, mesh renderers, skinned mesh
// renderers), the directional light and the scene-wide light settings.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter final : public Component {
public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  void SetSharedMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    owned_ = false;
  }
  // This filter's own copy, made on first use, so changes stay on this object.
  const MeshPtr& mesh();
  void SetMesh(MeshPtr mesh) { SetSharedMesh(std::move(mesh)); }

private:
  MeshPtr mesh_;
  bool owned_ = false;
};

enum class ShadowCastingMode { Off, On };

// Base of the components that draw a mesh with a list of materials (material i draws
// sub-mesh i). The "shared" accessors hand out the asset every user of it sees; the plain
// ones make this renderer's own copy on first use, so a change colours this object only.
class Renderer : public Component {
public:
  ~Renderer() override;

  const MaterialPtr& sharedMaterial() const;
  void SetSharedMaterial(MaterialPtr material);
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  // The first material, copied for this renderer on first use (nullptr when there is none).
  const MaterialPtr& material();
  // Assigning puts the given material in place as it is (no copy).
  void SetMaterial(MaterialPtr material) { SetSharedMaterial(std::move(material)); }
  const std::vector<MaterialPtr>& materials();  // copies every slot not yet owned
  void SetMaterials(std::vector<MaterialPtr> materials) { SetSharedMaterials(std::move(materials)); }

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // World-space box of what is drawn (empty box at the position without a mesh).
  Bounds bounds() const;
  // Seen by a camera in the last rendered frame. Without a GPU nothing is drawn, so the frame
  // culls nothing: a renderer is judged against that frame's cameras the first time it is asked.
  bool isVisible() const;
  // Whether a world-space box on object layer `layer` lay in the view of a camera of the last
  // rendered frame: the test isVisible makes, for work that has no renderer of its own to ask
  // (an animation that nobody can see may run less often). False before the first frame.
  static bool InView(const Bounds& box, int layer);

  // What the render system draws; nullptr draws nothing.
  virtual const Mesh* drawMesh() const = 0;
  virtual Matrix4x4 drawMatrix() const { return transform().localToWorldMatrix(); }

  void OnEnable() override;
  void OnDisable() override;

  static const std::vector<Renderer*>& ActiveRenderers();

private:
  friend class RenderSystemAccess;
  std::vector<MaterialPtr> materials_;
  std::vector<bool> owned_;
  std::int32_t listIndex_ = -1;
  mutable std::uint32_t visibleFrame_ = 0;  // the rendered frame visible_ speaks for
  mutable bool visible_ = false;
};

class MeshRenderer final : public Renderer {
public:
  const Mesh* drawMesh() const override;

private:
  // The sibling filter, looked up once: the draw path asks for it several times a frame.
  mutable Ref<MeshFilter> filter_;
};

// The renderer of animated models. Animation moves the bone transforms; the mesh is drawn
// in the root bone's space (its own transform when there is none).
class SkinnedMeshRenderer final : public Renderer {
public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  void SetSharedMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }
  Ref<Transform> rootBone;
  bool updateWhenOffscreen = false;

  const Mesh* drawMesh() const override { return mesh_.get(); }
  Matrix4x4 drawMatrix() const override;

private:
  MeshPtr mesh_;
};

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

// A sun. It shines along its transform's forward axis. The brightest enabled one lights the
// scene; the others are ignored.
class Light final : public Component {
public:
  LightType type = LightType::Directional;
  Color color = Colors::White;
  float intensity = 1.0f;  // [>= 0]
  LightShadows shadows = LightShadows::Hard;
  float shadowStrength = 0.8f;  // [0..1] how dark a full shadow is
  float shadowBias = 0.002f;    // [depth units, >= 0] lifts shadows off their own surface

  Vector3 direction() const { return transform().forward(); }
  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<Light*>& ActiveLights();
  // The light that lights the scene, or nullptr.
  static Light* Sun();
};

struct RenderSettings {
  static Color ambientLight;       // added to every lit surface
  static float shadowDistance;     // [world units, > 0] shadows are drawn this far from the camera
  static int shadowMapResolution;  // [pixels, 256..4096]
  static void Reset();
};

}  // namespace platform
