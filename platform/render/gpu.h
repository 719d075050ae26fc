// Private to the render room: the frame data the render system prepares on the CPU and the
// backend interface that turns it into GPU work (OpenGL) or only counts it (null).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace platform {
// The render system's access to a renderer's bookkeeping.
class RenderSystemAccess {
public:
  static std::int32_t& Index(Renderer* r) { return r->listIndex_; }
  static void SetVisible(const Renderer& r, std::uint32_t frame, bool visible) {
    r.visibleFrame_ = frame;
    r.visible_ = visible;
  }
};
}  // namespace platform

namespace platform::render_detail {

// The number of the last rendered frame (0 before the first).
std::uint32_t RenderedFrame();

// Per-instance attributes, laid out as the vertex shader reads them.
struct InstanceData {
  Matrix4x4 model;
  Color color;
  Vector4 uvScaleOffset;  // xy scale, zw offset
};
static_assert(sizeof(InstanceData) == 96);

struct MeshBatch {
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Texture2D* texture = nullptr;  // nullptr: white
  bool vertexColors = false;
  bool lit = true;
  bool transparent = false;
  bool receiveShadows = true;
  int firstInstance = 0;  // into the frame's instance buffer
  int instanceCount = 0;
};

struct ParticleVertex {
  Vector3 position;
  Vector2 uv;
  Color color;
};

struct Lighting {
  Vector3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
  Vector3 color{0.0f};                   // colour times intensity; black without a sun
  Vector3 ambient{0.2f};
  bool shadows = false;
  bool softShadows = false;
  float shadowStrength = 0.0f;
  float shadowBias = 0.002f;
  Matrix4x4 lightViewProjection{1.0f};
};

struct CameraPass {
  Matrix4x4 viewProjection{1.0f};
  Color clearColor = Colors::Black;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  const RenderTexture* target = nullptr;  // nullptr: the window
  int viewportX = 0, viewportY = 0, viewportWidth = 1, viewportHeight = 1;
};

// What a texture handle or a material texture resolves to.
struct TextureSource {
  const Texture2D* texture = nullptr;
  const RenderTexture* renderTexture = nullptr;
};

class Backend {
public:
  virtual ~Backend() = default;
  virtual bool isGpu() const = 0;
  // Every draw command issued since BeginFrame.
  int drawCalls = 0;

  virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
  virtual void UploadInstances(const std::vector<InstanceData>& instances) = 0;
  virtual void RenderShadowMap(const Lighting& lighting, int resolution, const MeshBatch* batches, int count) = 0;
  // Every batch drawn until the next BeginCamera is seen by this pass in this lighting.
  virtual void BeginCamera(const CameraPass& pass, const Lighting& lighting) = 0;
  virtual void DrawBatch(const MeshBatch& batch) = 0;
  virtual void DrawParticles(const std::vector<ParticleVertex>& quads, const Matrix4x4& viewProjection) = 0;
  virtual void BeginOverlay(int screenWidth, int screenHeight) = 0;
  virtual void DrawScreen(const ScreenVertex* vertices, int vertexCount, const std::uint32_t* indices, int indexCount,
                          TextureSource texture) = 0;
  virtual void EndFrame(bool present) = 0;
  virtual bool ReadScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;
  virtual bool ReadRenderTexture(const RenderTexture& texture, std::vector<std::uint8_t>& rgba) = 0;
  // The GPU copies of a resource that went away.
  virtual void ForgetRenderTexture(const RenderTexture& texture) = 0;
  virtual void ForgetTexture(std::uint64_t textureId) = 0;
  virtual void ForgetMesh(std::uint64_t meshId) = 0;
};

class NullBackend final : public Backend {
public:
  bool isGpu() const override { return false; }
  void BeginFrame(int, int) override { drawCalls = 0; }
  void UploadInstances(const std::vector<InstanceData>&) override {}
  void RenderShadowMap(const Lighting&, int, const MeshBatch*, int count) override { drawCalls += count; }
  void BeginCamera(const CameraPass&, const Lighting&) override {}
  void DrawBatch(const MeshBatch&) override { ++drawCalls; }
  void DrawParticles(const std::vector<ParticleVertex>& quads, const Matrix4x4&) override {
    if (!quads.empty()) ++drawCalls;
  }
  void BeginOverlay(int, int) override {}
  void DrawScreen(const ScreenVertex*, int, const std::uint32_t*, int indexCount, TextureSource) override {
    if (indexCount > 0) ++drawCalls;
  }
  void EndFrame(bool) override {}
  bool ReadScreen(std::vector<std::uint8_t>&, int&, int&) override { return false; }
  bool ReadRenderTexture(const RenderTexture&, std::vector<std::uint8_t>&) override { return false; }
  void ForgetRenderTexture(const RenderTexture&) override {}
  void ForgetTexture(std::uint64_t) override {}
  void ForgetMesh(std::uint64_t) override {}
};

// Made by window.cpp once a GL context is current; nullptr when the context is unusable.
std::unique_ptr<Backend> CreateGlBackend(bool gles, void (*swap)(), std::string& error);

// The render system's view of the outside world.
void SetBackend(std::unique_ptr<Backend> backend);  // nullptr: back to null
Backend& CurrentBackend();
void SetScreenState(int width, int height, float dpi, bool fullScreen);
void SetScreenFullScreenHandler(void (*handler)(bool));
// Runs at the start of every rendered frame (the window refreshes its size here).
void SetFrameHook(void (*hook)());
// Meshes and textures tell the renderer when they die so GPU copies are freed.
void OnMeshDestroyed(std::uint64_t id);
void OnTextureDestroyed(std::uint64_t id);

// Active-component lists with O(1) removal; each component keeps its own index.
template <typename T>
void ListAdd(std::vector<T*>& list, T* item, std::int32_t& index) {
  if (index >= 0) return;
  index = static_cast<std::int32_t>(list.size());
  list.push_back(item);
}
template <typename T, typename IndexOf>
void ListRemove(std::vector<T*>& list, std::int32_t& index, IndexOf indexOf) {
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  if (at + 1 != list.size()) {
    list[at] = list.back();
    indexOf(list[at]) = index;
  }
  list.pop_back();
  index = -1;
}

}  // namespace platform::render_detail
