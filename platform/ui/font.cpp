/*
 * Loads a TrueType font and bakes a fixed set of characters into one texture atlas through
 * stb_truetype. Load reads the file and hands its bytes to FromMemory, which sets the metrics,
 * packs the glyphs, fills the glyph table and creates the texture, or throws. Default finds a font
 * for callers that name none and remembers the outcome. After baking, GetGlyph reads the table,
 * while Kerning still asks the parsed font. Metrics, glyph sizes and kerning are all in pixels at
 * the bake size.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "platform/ui/text.h"

// Static linkage keeps these symbols private to this room, whoever else compiles stb.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace platform {

struct Font::Impl {
  // stbtt_fontinfo keeps a pointer into these bytes instead of a copy, so they must stay alive and
  // unmoved for as long as info is used. FromMemory therefore stores them here before it
  // initialises info.
  std::vector<std::uint8_t> data;
  stbtt_fontinfo info{};
  float scale = 1.0f;
};

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Font: cannot read '" + path + "'");
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromMemory(std::move(data), path, bakeSize);
}

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> data, std::string name, float bakeSize) {
  std::shared_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>();
  font->impl_->data = std::move(data);
  font->name_ = std::move(name);
  // A size of 4 or less is replaced by 40.
  font->bakeSize_ = bakeSize > 4.0f ? bakeSize : 40.0f;
  Impl& impl = *font->impl_;
  // The length test must come first: stb is given only a pointer, so it cannot tell that the
  // buffer is shorter than a font header.
  if (impl.data.size() < 12 || stbtt_GetFontOffsetForIndex(impl.data.data(), 0) < 0 ||
      !stbtt_InitFont(&impl.info, impl.data.data(), stbtt_GetFontOffsetForIndex(impl.data.data(), 0))) {
    throw std::runtime_error("Font: '" + font->name_ + "' is not a TrueType font");
  }
  // The scale turns font units into pixels so that ascent minus descent spans bakeSize_. With
  // ascent 1900, descent -500 and size 40 it is 40 / 2400, which gives about 31.7 and -8.3;
  // descent keeps its negative sign.
  impl.scale = stbtt_ScaleForPixelHeight(&impl.info, font->bakeSize_);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &gap);
  font->ascent_ = static_cast<float>(ascent) * impl.scale;
  font->descent_ = static_cast<float>(descent) * impl.scale;
  font->lineGap_ = static_cast<float>(gap) * impl.scale;

  // Latin with its supplements, Greek, Cyrillic and a few punctuation marks.
  struct Range {
    int first, count;
  };
  // Each pair is a first code point and a count, not a last code point: {32, 95} covers 32 to 126.
  // A character outside these ranges gets the fallback of GetGlyph.
  const Range ranges[] = {{32, 95},    {160, 224},  {0x391, 57}, {0x400, 96}, {0x2013, 2},
                          {0x2018, 8}, {0x2022, 1}, {0x2026, 1}, {0x20AC, 1}, {0x2122, 1}};
  // Tries sides of 1024, 2048 and 4096 with a fresh bitmap each time and returns from inside the
  // loop at the first that holds every glyph. Falling out of the loop means failure.
  for (int side = 1024; side <= 4096; side *= 2) {
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(side) * side, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) break;
    std::vector<std::vector<stbtt_packedchar>> packed;
    std::vector<stbtt_pack_range> pr;
    packed.reserve(std::size(ranges));
    for (const Range& r : ranges) {
      packed.emplace_back(static_cast<std::size_t>(r.count));
      stbtt_pack_range range{};
      range.font_size = font->bakeSize_;
      range.first_unicode_codepoint_in_range = r.first;
      range.num_chars = r.count;
      // stb writes the glyph boxes through this pointer, so packed has to outlive the packing call
      // and is read back below.
      range.chardata_for_range = packed.back().data();
      pr.push_back(range);
    }
    const int ok = stbtt_PackFontRanges(&pc, impl.data.data(), 0, pr.data(), static_cast<int>(pr.size()));
    stbtt_PackEnd(&pc);
    if (!ok) continue;
    font->glyphs_.clear();
    for (std::size_t ri = 0; ri < std::size(ranges); ++ri) {
      for (int i = 0; i < ranges[ri].count; ++i) {
        const stbtt_packedchar& pc2 = packed[ri][static_cast<std::size_t>(i)];
        Glyph g;
        g.uvMin = Vector2(pc2.x0, pc2.y0) / static_cast<float>(side);
        g.uvMax = Vector2(pc2.x1, pc2.y1) / static_cast<float>(side);
        // stb measures y downwards from the baseline, so the sign is flipped for +Y up: a yoff of
        // -29 puts the glyph's top edge 29 pixels above the baseline.
        g.offset = Vector2(pc2.xoff, -pc2.yoff);
        g.size = Vector2(pc2.xoff2 - pc2.xoff, pc2.yoff2 - pc2.yoff);
        g.advance = pc2.xadvance;
        font->glyphs_[static_cast<char32_t>(ranges[ri].first + i)] = g;
      }
    }
    std::vector<std::uint8_t> rgba(alpha.size() * 4);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      // White with the coverage in alpha, so that multiplying by a text colour yields just that
      // colour.
      rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
      rgba[i * 4 + 3] = alpha[i];
    }
    font->texture_ = UiTexture::FromPixels(side, side, std::move(rgba), font->name_);
    return font;
  }
  throw std::runtime_error("Font: the glyphs of '" + font->name_ + "' do not fit an atlas");
}

std::shared_ptr<Font> Font::Default() {
  static std::mutex mutex;
  static std::shared_ptr<Font> cached;
  static bool tried = false;
  std::lock_guard lock(mutex);
  if (tried) return cached;
  // Set before the search, so a failed search is remembered too: later calls return null without
  // touching the disk or logging again.
  tried = true;
  std::vector<std::string> candidates;
  if (const char* src = std::getenv("CHOMPTON_SOURCE_DIR"))
    candidates.push_back(std::string(src) + "/assets/fonts/DejaVuSans.ttf");
  candidates.push_back("assets/fonts/DejaVuSans.ttf");
  candidates.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  for (const std::string& path : candidates) {
    // Absent candidates are passed over silently; one that exists but does not load is logged, and
    // the search goes on.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) continue;
    try {
      cached = Load(path);
      return cached;
    } catch (const std::exception& e) {
      Logger::Log(LogType::Error, "UI", e.what());
    }
  }
  Logger::Log(LogType::Error, "UI",
              "No default font: DejaVuSans.ttf is neither in assets/fonts nor installed (fonts-dejavu-core)");
  return nullptr;
}

// Unbaked characters fall back to '?', and null comes back only if that is absent as well. The
// pointer leads into the font's own table, so it must not outlive the font.
const Font::Glyph* Font::GetGlyph(char32_t c) const {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return &it->second;
  if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return &it->second;
  return nullptr;
}

float Font::Kerning(char32_t a, char32_t b) const {
  if (!impl_) return 0.0f;
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
         impl_->scale;
}

}  // namespace platform
