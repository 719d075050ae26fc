// Drawable widgets: textures, sprites packed in atlases, and the graphics that place them in a
// layout rectangle (images with fill modes, raw images). Layout and meshes work headless.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace platform {

// RGBA pixels kept on the CPU (uploaded to the backend on first draw), or a texture that
// already lives in the backend, such as a camera's render texture.
class UiTexture {
public:
  static std::shared_ptr<UiTexture> FromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                               std::string name = {});
  static std::shared_ptr<UiTexture> FromBackend(std::uint64_t handle, int width, int height, std::string name = {});
  static const std::shared_ptr<UiTexture>& White();
  ~UiTexture();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Uploads on first use through this backend; 0 when the upload failed.
  std::uint64_t BackendHandle(UiRenderBackend& backend);
  // For a backend texture whose handle changes (a resized render texture).
  void SetBackendHandle(std::uint64_t handle, int width, int height);

private:
  UiTexture() = default;
  int width_ = 0;
  int height_ = 0;
  std::string name_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t handle_ = 0;
  UiRenderBackend* owner_ = nullptr;  // set when we uploaded it and must free it
  bool external_ = false;
};

// A named region of a texture, in pixels (origin bottom-left of the texture).
struct Sprite {
  std::string name;
  std::shared_ptr<UiTexture> texture;
  Rect textureRect;
  Vector2 size() const { return textureRect.size(); }
  // UV corners of the region.
  Vector2 uvMin() const;
  Vector2 uvMax() const;
  static std::shared_ptr<const Sprite> FromTexture(std::shared_ptr<UiTexture> texture, std::string name = {});
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Several sprites packed into one texture. Also serves rich texts as their sprite asset.
class SpriteAtlas {
public:
  struct Source {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
  };
  // Packs the sources in rows; throws std::invalid_argument for a source with bad pixels
  // or a duplicate name.
  static std::shared_ptr<SpriteAtlas> Pack(const std::vector<Source>& sources, std::string name = "atlas");

  SpriteRef GetSprite(const std::string& name) const;  // none when missing
  const std::vector<SpriteRef>& sprites() const { return sprites_; }
  const std::shared_ptr<UiTexture>& texture() const { return texture_; }
  const std::string& name() const { return name_; }

private:
  std::string name_;
  std::shared_ptr<UiTexture> texture_;
  std::vector<SpriteRef> sprites_;
};

// Triangles in a graphic's local space (relative to its pivot).
struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color color);
  // A convex polygon as a fan from its first point.
  void AddFan(const std::vector<UiVertex>& points);
};

class Graphic : public Component {
public:
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool raycastTarget = true;

  RectTransform& rectTransform() const;
  Canvas* canvas() const { return FindCanvas(gameObject()); }

  // Fills mesh in local space; the default is the whole rectangle in the graphic's colour.
  virtual void PopulateMesh(UiMesh& mesh);
  virtual std::shared_ptr<UiTexture> mainTexture() const { return UiTexture::White(); }
  // Graphics that draw from several textures (texts with inline sprites) give one mesh each.
  struct SubMesh {
    std::shared_ptr<UiTexture> texture;
    UiMesh mesh;
  };
  virtual void PopulateMeshes(std::vector<SubMesh>& out);
  // True when the screen point lies on the graphic.
  virtual bool Raycast(Vector2 screenPoint) const;

  // Animates the tint that the selectables' colour transitions drive (unscaled time when
  // ignoreTimeScale), multiplied with the colour when drawing.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  Color tintColor() const;
  // Colour after tint and the canvas groups' opacity.
  Color drawColor() const;

protected:
  Color color_ = Colors::White;

private:
  struct Fade {
    Color from{1.0f};
    Color to{1.0f};
    double start = 0.0;
    float duration = 0.0f;
    bool unscaled = true;
  };
  Fade fade_;
};

class Image : public Graphic {
public:
  enum class Type { Simple = 0, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };
  // Origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom,
  // 1 right, 2 top, 3 left.
  SpriteRef sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }
  void SetNativeSize();

  void PopulateMesh(UiMesh& mesh) override;
  std::shared_ptr<UiTexture> mainTexture() const override;

private:
  float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
public:
  std::shared_ptr<UiTexture> texture;
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
  void PopulateMesh(UiMesh& mesh) override;
  std::shared_ptr<UiTexture> mainTexture() const override { return texture ? texture : UiTexture::White(); }
};

}  // namespace platform
