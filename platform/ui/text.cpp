/*
 * Turns a UTF-8 string with optional inline tags into positioned quads and then meshes. Build does
 * the work in three passes: tags become styled items, items are broken into lines, and lines are
 * measured and placed. Measuring callers stop before placement, while drawing and link hit tests
 * both go through ComputeLayout, so clickable boxes match what is drawn. Glyph sizes come from the
 * font at its bake size and are scaled per item.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace platform {

// Each malformed byte yields one U+FFFD and decoding resumes at the next byte, so one bad byte
// does not swallow the valid text after it. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length check also keeps the continuation loop from reading past the end when a sequence
    // is cut short.
    if (len == 0 || i + len > n) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Picks the shortest form for each code point, with the lead byte telling the length: U+00E9
// becomes C3 A9.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// One drawable unit, either a character or an inline sprite, with the style that was in force
// where it stood. link indexes Layout::links, and -1 means none.
struct Item {
  char32_t c = 0;
  Color color{1.0f};
  float size = 14.0f;
  int link = -1;
  SpriteRef sprite;
  float width = 0.0f;
};

// Strips blanks and both kinds of quotes from the ends, so name="x" and name=x read alike.
std::string Trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.erase(s.begin());
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.pop_back();
  return s;
}

// Accepts the listed names in lower case, #RRGGBB or #RRGGBBAA. "#FF8000" reads as 255, 128, 0
// with alpha left at 255, then is divided by 255. On failure out is untouched.
bool ParseColor(const std::string& value, Color& out) {
  static const std::pair<const char*, Color> named[] = {{"white", Colors::White},
                                                        {"black", Colors::Black},
                                                        {"red", Colors::Red},
                                                        {"green", Colors::Green},
                                                        {"blue", Colors::Blue},
                                                        {"yellow", Colors::Yellow},
                                                        {"orange", Color(1.0f, 0.5f, 0.0f, 1.0f)}};
  for (const auto& [name, c] : named) {
    if (value == name) {
      out = c;
      return true;
    }
  }
  if (value.size() != 7 && value.size() != 9) return false;
  if (value[0] != '#') return false;
  unsigned channels[4] = {255, 255, 255, 255};
  // Steps through the digit pairs after the '#': three passes for seven characters, four for nine.
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    const std::string hex = value.substr(i + 1, 2);
    // strtoul alone would take a sign or a blank and wrap "-1" to a huge channel.
    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) || !std::isxdigit(static_cast<unsigned char>(hex[1])))
      return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 2) return false;
    channels[i / 2] = static_cast<unsigned>(v);
  }
  out = Color(channels[0], channels[1], channels[2], channels[3]) / 255.0f;
  return true;
}

}  // namespace

void Text::Awake() {
  if (!font) font = Font::Default();
}

std::shared_ptr<UiTexture> Text::mainTexture() const {
  // Falls back to a white texture, so a mesh still gets a texture while the font has none.
  return font && font->texture() ? font->texture() : UiTexture::White();
}

// maxWidth limits wrapping and place selects the third pass. Without place the result holds sizes,
// line strings and link ids, but no quads or link boxes.
Text::Layout Text::Build(float maxWidth, float boxHeight, bool place) const {
  Layout layout;
  if (!font) return layout;
  const float bake = font->bakeSize();
  const bool tags = supportRichText;
  const bool rich = ParsesLinksAndSprites();

  // 1. Tags to styled items.
  std::vector<Item> items;
  // The first entry of each stack is the component's own style. Closing tags never pop it, so
  // back() stays valid even with surplus closing tags.
  std::vector<Color> colors{color_};
  std::vector<float> sizes{fontSize};
  int link = -1;
  const std::u32string chars = DecodeUtf8(text_);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (tags && c == U'<') {
      const std::size_t close = chars.find(U'>', i);
      // A '<' with no '>' after it is drawn as an ordinary character.
      if (close != std::u32string::npos) {
        const std::string tag = EncodeUtf8(chars.substr(i + 1, close - i - 1));
        bool known = true;
        Color parsed;
        if (tag.rfind("color=", 0) == 0 && ParseColor(Trim(tag.substr(6)), parsed)) {
          // Multiplying by the component's alpha lets a faded label fade its coloured runs too.
          colors.push_back(Color(parsed.r, parsed.g, parsed.b, parsed.a * color_.a));
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.rfind("size=", 0) == 0) {
          std::string v = Trim(tag.substr(5));
          const bool percent = !v.empty() && v.back() == '%';
          if (percent) v.pop_back();
          const float f = std::strtof(v.c_str(), nullptr);
          // Percentages apply to the current size, so 150% inside 20 gives 30. An unreadable plain
          // size pushes the current one again, which keeps the matching closing tag balanced.
          sizes.push_back(percent ? sizes.back() * f / 100.0f : (f > 0.0f ? f : sizes.back()));
        } else if (tag == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
          // One face only: bold and italic keep the regular glyphs.
        } else if (rich && tag.rfind("link", 0) == 0 && (tag.size() == 4 || tag[4] == '=')) {
          LinkInfo info;
          info.id = tag.size() > 5 ? Trim(tag.substr(5)) : std::string();
          // Each link tag adds an entry even if no text follows, so indices follow the order of
          // the tags.
          layout.links.push_back(info);
          link = static_cast<int>(layout.links.size()) - 1;
        } else if (rich && tag == "/link") {
          link = -1;
        } else if (rich && tag.rfind("sprite", 0) == 0) {
          SpriteRef sprite;
          if (const SpriteAtlas* atlas = spriteAtlas()) {
            const std::size_t at = tag.find("name=");
            if (at != std::string::npos) {
              std::string name = tag.substr(at + 5);
              if (const std::size_t sp = name.find(' ', 1); sp != std::string::npos) name = name.substr(0, sp);
              sprite = atlas->GetSprite(Trim(name));
            } else if (tag.size() > 7 && tag[6] == '=') {
              const long index = std::strtol(Trim(tag.substr(7)).c_str(), nullptr, 10);
              // An index outside the atlas leaves the sprite empty; the tag is still consumed and
              // nothing is drawn for it.
              if (index >= 0 && static_cast<std::size_t>(index) < atlas->sprites().size()) {
                sprite = atlas->sprites()[static_cast<std::size_t>(index)];
              }
            }
          }
          if (sprite) {
            Item it;
            it.c = U'\uFFFC';
            it.sprite = sprite;
            it.size = sizes.back();
            // Sprites keep their own colours and take only the text's alpha.
            it.color = Color(1.0f, 1.0f, 1.0f, color_.a);
            it.link = link;
            const Vector2 sz = sprite->size();
            // The height equals the text size and the width keeps the aspect ratio: a 64x32 sprite
            // at size 20 is 40 wide. A sprite without height is treated as square.
            it.width = sz.y > 0.0f ? it.size * sz.x / sz.y : it.size;
            items.push_back(it);
          }
        } else {
          // Unknown tags, and colours that do not parse, are shown literally, starting with the
          // '<'.
          known = false;
        }
        if (known) {
          i = close;
          continue;
        }
      }
    }
    Item it;
    it.c = c;
    it.color = colors.back();
    it.size = sizes.back();
    it.link = link;
    // Advances are in baked units: 16 at a bake size of 32 becomes 8 at text size 16.
    if (const Font::Glyph* g = font->GetGlyph(c); g != nullptr && c != U'\n') it.width = g->advance * it.size / bake;
    if (!items.empty() && items.back().sprite == nullptr) {
      it.width += font->Kerning(items.back().c, c) * it.size / bake;
    }
    items.push_back(it);
  }

  // 2. Lines, breaking at the last blank that keeps the line inside maxWidth.
  std::vector<std::vector<Item>> lines(1);
  float lineWidth = 0.0f;
  int lastSpace = -1;
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  for (const Item& it : items) {
    std::vector<Item>& line = lines.back();
    if (it.c == U'\n') {
      lines.emplace_back();
      lineWidth = 0.0f;
      lastSpace = -1;
      continue;
    }
    line.push_back(it);
    lineWidth += it.width;
    if (it.c == U' ') lastSpace = static_cast<int>(line.size()) - 1;
    // Blanks may hang over the edge, since they are trimmed later. A line needs more than one item
    // to break, so a single item wider than maxWidth keeps its own line. The small tolerance stops
    // rounding from wrapping text that just fits.
    if (wrap && lineWidth > maxWidth + 0.01f && line.size() > 1 && it.c != U' ') {
      std::vector<Item> rest;
      if (lastSpace >= 0) {
        // Example: with 10-wide glyphs and a limit of 50, "abc def" overflows at 'e'. "de" moves
        // to the new line, the blank is dropped, and 'f' joins it there. A line without blanks
        // moves only its last item.
        rest.assign(line.begin() + lastSpace + 1, line.end());
        line.resize(static_cast<std::size_t>(lastSpace));
      } else {
        rest.push_back(line.back());
        line.pop_back();
      }
      // Adding a line may reallocate the outer vector and leave the reference "line" dangling, so
      // the code below goes through lines.back().
      lines.push_back(std::move(rest));
      lineWidth = 0.0f;
      lastSpace = -1;
      for (std::size_t k = 0; k < lines.back().size(); ++k) {
        lineWidth += lines.back()[k].width;
        if (lines.back()[k].c == U' ') lastSpace = static_cast<int>(k);
      }
    }
  }

  // 3. Measure and place.
  struct LineMetrics {
    float width = 0.0f, ascent = 0.0f, height = 0.0f;
  };
  std::vector<LineMetrics> metrics;
  for (auto& line : lines) {
    while (!line.empty() && line.back().c == U' ') line.pop_back();  // trailing blanks take no room
    LineMetrics m;
    // Starting from the component's size gives empty lines a height and keeps smaller tagged text
    // from pulling lines together; larger items push them apart.
    float biggest = fontSize;
    for (const Item& it : line) {
      m.width += it.width;
      biggest = std::max(biggest, it.size);
    }
    const float s = biggest / bake;
    m.ascent = font->ascent() * s;
    // Descent is subtracted because it counts as negative below the baseline: ascent 24, descent
    // -8 and no gap at scale 0.5 give a height of 16.
    m.height = (font->ascent() - font->descent() + font->lineGap()) * s * lineSpacing;
    metrics.push_back(m);
    layout.width = std::max(layout.width, m.width);
    layout.height += m.height;
    std::u32string visible;
    // A sprite stands as a blank in the line's plain text.
    for (const Item& it : line) visible.push_back(it.sprite ? U' ' : it.c);
    layout.lines.push_back(EncodeUtf8(visible));
  }
  if (!place) return layout;

  const Rect r = rectTransform().rect();
  const int a = static_cast<int>(alignment);
  // Alignment values run row by row from the upper left, so 5 means column 2 (right) and row 1
  // (middle).
  const int column = a % 3, row = a / 3;
  float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + layout.height * 0.5f : r.yMin() + layout.height;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const LineMetrics& m = metrics[li];
    const float bottom = top - m.height;
    // Drops this line and those after it once one reaches more than half a unit below the box. The
    // first line is drawn even if it does not fit, and layout.height still counts the dropped
    // ones.
    if (verticalOverflow == VerticalWrapMode::Truncate && bottom < r.yMin() - 0.5f && boxHeight > 0.0f && li > 0) break;
    const float baseline = top - m.ascent;
    // The start is set per line from its own width, so centred and right-aligned lines each line
    // up separately.
    float pen = column == 0 ? r.xMin() : column == 1 ? r.center().x - m.width * 0.5f : r.xMax() - m.width;
    for (const Item& it : lines[li]) {
      const float s = it.size / bake;
      if (it.sprite) {
        const float h = it.size;
        const float y0 = baseline + font->descent() * s * 0.5f;
        layout.quads.push_back(
            {{pen, y0}, {pen + it.width, y0 + h}, it.sprite->uvMin(), it.sprite->uvMax(), it.color, true, it.sprite});
      } else if (const Font::Glyph* g = font->GetGlyph(it.c); g != nullptr && it.c != U' ') {
        const Vector2 mn(pen + g->offset.x * s, baseline + (g->offset.y - g->size.y) * s);
        const Vector2 mx(pen + (g->offset.x + g->size.x) * s, baseline + g->offset.y * s);
        // Atlas rows run downwards, so the quad's top takes the smaller v.
        layout.quads.push_back({mn, mx, {g->uvMin.x, g->uvMax.y}, {g->uvMax.x, g->uvMin.y}, it.color, false, nullptr});
      }
      if (it.link >= 0) {
        LinkInfo& info = layout.links[static_cast<std::size_t>(it.link)];
        // Bottom and height follow the item's size, so a size change within a link starts a new
        // box on the same line.
        const Rect box{pen, baseline + font->descent() * s, it.width, (font->ascent() - font->descent()) * s};
        // One box per line: extend the last box when it is on the same baseline.
        if (!info.boxes.empty() && std::fabs(info.boxes.back().y - box.y) < 0.01f &&
            std::fabs(info.boxes.back().xMax() - box.x) < 0.5f) {
          info.boxes.back().width = box.xMax() - info.boxes.back().x;
        } else {
          info.boxes.push_back(box);
        }
        std::u32string one(1, it.c);
        // Collects the link's placed characters only: sprites, blanks dropped at a line break and
        // truncated lines are not in it.
        if (!it.sprite) info.text += EncodeUtf8(one);
      }
      pen += it.width;
    }
    top = bottom;
  }
  return layout;
}

Text::Layout Text::ComputeLayout() const {
  const Rect r = rectTransform().rect();
  return Build(r.width, r.height, true);
}

// An infinite width means only newline characters break lines, so this is the width of the longest
// paragraph.
float Text::preferredWidth() const { return Build(std::numeric_limits<float>::infinity(), 0.0f, false).width; }
// Depends on the current rectangle width, so the width must be settled before the height is asked
// for.
float Text::preferredHeight() const { return Build(rectTransform().rect().width, 0.0f, false).height; }

void Text::PopulateMeshes(std::vector<SubMesh>& out) {
  const Layout layout = ComputeLayout();
  SubMesh glyphs{mainTexture(), {}};
  // Shadows of the glyphs go into the mesh ahead of the glyphs themselves, so they lie beneath
  // them. Their alpha follows each glyph's, so faded text has a faded shadow.
  if (shadowColor.a > 0.0f) {
    for (const Layout::Quad& q : layout.quads) {
      if (q.sprite) continue;
      Color shade = shadowColor;
      shade.a *= q.color.a;
      glyphs.mesh.AddQuad(q.min + shadowOffset, q.max + shadowOffset, q.uvMin, q.uvMax, shade);
    }
  }
  for (const Layout::Quad& q : layout.quads) {
    if (q.sprite) {
      // Sprites need their own texture, so pending glyphs are flushed first to keep the drawing
      // order. Later sprites with the same texture join the last submesh instead of opening
      // another.
      if (out.empty() || out.back().texture != q.spriteRef->texture) {
        if (!glyphs.mesh.indices.empty()) {
          out.push_back(std::move(glyphs));
          // The moved-from submesh has to be replaced before further glyphs are added to it.
          glyphs = SubMesh{mainTexture(), {}};
        }
        out.push_back(SubMesh{q.spriteRef->texture, {}});
      }
      out.back().mesh.AddQuad(q.min, q.max, q.uvMin, q.uvMax, q.color);
    } else {
      glyphs.mesh.AddQuad(q.min, q.max, q.uvMin, q.uvMax, q.color);
    }
  }
  if (!glyphs.mesh.indices.empty()) out.push_back(std::move(glyphs));
}

// Returns the index of the link under the point, or -1. The layout is rebuilt on each call, so the
// answer matches the present text and rectangle, at the cost of a full layout. Links on truncated
// lines have no boxes and cannot be hit.
int RichText::FindIntersectingLink(Vector2 screenPoint) const {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, local)) return -1;
  const Layout layout = ComputeLayout();
  for (std::size_t i = 0; i < layout.links.size(); ++i) {
    for (const Rect& box : layout.links[i].boxes) {
      if (box.Contains(local)) return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace platform
