// How a surface looks: a colour, an optional texture with offset and scale, optional vertex
// colours. Materials are shared by reference; renderers hand out private copies on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/mesh.h"

namespace platform {

// Property names ("_Color", "_MainTex", "_EmissionColor", ...) map to stable integer ids so
// hot paths can skip the string compare.
class Shader {
public:
  static int PropertyToID(std::string_view name);
};

class Material {
public:
  enum class BlendMode { Opaque, Transparent };

  Material() = default;
  explicit Material(Color color) { SetColor(color); }
  static std::shared_ptr<Material> Create(Color color = Colors::White, std::string name = "Material");
  // A copy that shares the texture but nothing else.
  std::shared_ptr<Material> Clone() const;

  std::string name = "Material";
  bool useVertexColors = false;  // multiply by the mesh's vertex colours
  bool lit = true;               // false: colour and texture only, no light or shadow
  BlendMode blendMode = BlendMode::Opaque;

  // "_Color", the main colour.
  Color color() const { return GetColor(kColorId); }
  void SetColor(Color color) { SetColor(kColorId, color); }
  // Named colours; unknown names are kept too (they are simply not drawn). Reading a colour
  // never set gives white for "_Color" and black otherwise.
  void SetColor(std::string_view name, Color color) { SetColor(Shader::PropertyToID(name), color); }
  void SetColor(int propertyId, Color color);
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  Color GetColor(int propertyId) const;
  bool HasProperty(std::string_view name) const;

  // "_MainTex".
  const TexturePtr& mainTexture() const { return mainTexture_; }
  void SetMainTexture(TexturePtr texture) { mainTexture_ = std::move(texture); }
  Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTexId); }
  void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(kMainTexId, offset); }
  Vector2 mainTextureScale() const { return GetTextureScale(kMainTexId); }
  void SetMainTextureScale(Vector2 scale) { SetTextureScale(kMainTexId, scale); }
  // Offsets and scales by texture property (default offset 0, scale 1).
  void SetTextureOffset(std::string_view name, Vector2 v) { SetTextureOffset(Shader::PropertyToID(name), v); }
  void SetTextureOffset(int propertyId, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view name) const { return GetTextureOffset(Shader::PropertyToID(name)); }
  Vector2 GetTextureOffset(int propertyId) const;
  void SetTextureScale(std::string_view name, Vector2 v) { SetTextureScale(Shader::PropertyToID(name), v); }
  void SetTextureScale(int propertyId, Vector2 scale);
  Vector2 GetTextureScale(std::string_view name) const { return GetTextureScale(Shader::PropertyToID(name)); }
  Vector2 GetTextureScale(int propertyId) const;

  static constexpr int kColorId = 1;    // Shader::PropertyToID("_Color")
  static constexpr int kMainTexId = 2;  // Shader::PropertyToID("_MainTex")

private:
  struct ColorProperty {
    int id;
    Color value;
  };
  struct TextureProperty {
    int id;
    Vector2 offset{0.0f};
    Vector2 scale{1.0f};
  };
  TextureProperty* FindTexture(int id);
  const TextureProperty* FindTexture(int id) const;

  std::vector<ColorProperty> colors_;
  std::vector<TextureProperty> textures_;
  TexturePtr mainTexture_;
};
using MaterialPtr = std::shared_ptr<Material>;

}  // namespace platform
