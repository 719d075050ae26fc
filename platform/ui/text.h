// Texts: a font baked into a glyph atlas with stb_truetype, plain texts with alignment,
// wrapping and size, and rich texts with colour/size tags, clickable link tags and inline
// sprites from a sprite atlas. Layout works headless; only drawing needs a backend.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/graphic.h"

namespace platform {

class Font {
public:
  struct Glyph {
    Vector2 uvMin, uvMax;  // v runs down the atlas rows
    Vector2 offset;        // quad's top-left from the pen position, pixels at bake size, +Y up
    Vector2 size;
    float advance = 0.0f;
  };
  // Throws std::runtime_error when the file cannot be read or is not a font.
  static std::shared_ptr<Font> Load(const std::string& path, float bakeSize = 40.0f);
  static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> data, std::string name, float bakeSize = 40.0f);
  // DejaVu Sans from the assets folder or the system's fonts; none (and an error in the log)
  // when neither has it.
  static std::shared_ptr<Font> Default();
  ~Font();

  const Glyph* GetGlyph(char32_t c) const;      // falls back to '?', none for a font without it
  float Kerning(char32_t a, char32_t b) const;  // at bake size
  float bakeSize() const { return bakeSize_; }
  float ascent() const { return ascent_; }    // at bake size
  float descent() const { return descent_; }  // negative
  float lineGap() const { return lineGap_; }
  const std::shared_ptr<UiTexture>& texture() const { return texture_; }
  const std::string& name() const { return name_; }

private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  float bakeSize_ = 40.0f;
  float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::shared_ptr<UiTexture> texture_;
};

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// Decodes UTF-8 (invalid bytes become U+FFFD) and encodes back.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

class Text : public Graphic {
public:
  struct LinkInfo {
    std::string id;
    std::string text;
    std::vector<Rect> boxes;  // local space, one per line the link spans
  };
  struct Layout {
    struct Quad {
      Vector2 min, max, uvMin, uvMax;
      Color color;
      bool sprite = false;
      SpriteRef spriteRef;
    };
    std::vector<Quad> quads;
    std::vector<LinkInfo> links;
    std::vector<std::string> lines;  // visible text of each line, tags removed
    float width = 0.0f;              // widest line
    float height = 0.0f;             // all lines
  };

  std::shared_ptr<Font> font;
  float fontSize = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  // A copy of the glyphs drawn under the text, offset by shadowOffset pixels; none while its
  // alpha is 0. Keeps light text readable over a bright scene.
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  Vector2 shadowOffset{3.0f, -4.0f};

  const std::string& text() const { return text_; }
  // Copied into the text it holds, whose buffer is kept from one text to the next.
  virtual void SetText(std::string_view value) { text_.assign(value.data(), value.size()); }
  // Room for a text of `chars` characters, so that setting one up to that long takes no memory.
  void ReserveText(std::size_t chars) { text_.reserve(chars); }
  std::size_t textCapacity() const { return text_.capacity(); }

  // Lays the text out in the current rectangle.
  Layout ComputeLayout() const;
  float preferredWidth() const;
  float preferredHeight() const;

  void PopulateMeshes(std::vector<SubMesh>& out) override;
  std::shared_ptr<UiTexture> mainTexture() const override;
  void Awake() override;

protected:
  virtual bool ParsesLinksAndSprites() const { return false; }
  virtual const SpriteAtlas* spriteAtlas() const { return nullptr; }
  Layout Build(float maxWidth, float boxHeight, bool place) const;

  std::string text_;
};

// The rich text of the text renderer: link tags <link="id">...</link> and sprites
// <sprite name="x"> (or <sprite=index>) on top of the colour and size tags.
class RichText : public Text {
public:
  std::shared_ptr<SpriteAtlas> spriteAsset;
  std::vector<LinkInfo> linkInfo() const { return ComputeLayout().links; }
  // Index of the link under the screen point, or -1.
  int FindIntersectingLink(Vector2 screenPoint) const;

protected:
  bool ParsesLinksAndSprites() const override { return true; }
  const SpriteAtlas* spriteAtlas() const override { return spriteAsset.get(); }
};

}  // namespace platform
