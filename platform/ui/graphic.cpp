/*
 * Builds the textures, sprites and meshes that UI graphics are drawn from. A UiTexture keeps its
 * pixels in memory and uploads them when a backend first asks for a handle; a Sprite is a pixel
 * rectangle of such a texture, and SpriteAtlas packs many into one. PopulateMeshes pairs a
 * graphic's main texture with the mesh from PopulateMesh, which Image and RawImage define for
 * themselves. Vertices carry only the graphic's own colour; the fade tint and the group alpha come
 * in through drawColor.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace platform {

// The buffer must hold exactly width * height * 4 bytes, so a 2 x 3 texture needs 24; anything
// else throws.
std::shared_ptr<UiTexture> UiTexture::FromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                                 std::string name) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    throw std::invalid_argument("UiTexture: pixel data does not match " + std::to_string(width) + " x " +
                                std::to_string(height) + " RGBA");
  }
  std::shared_ptr<UiTexture> t(new UiTexture());
  t->width_ = width;
  t->height_ = height;
  t->pixels_ = std::move(rgba);
  t->name_ = std::move(name);
  return t;
}

// Wraps a handle that somebody else owns: no pixels are stored, and external_ keeps the destructor
// from freeing it.
std::shared_ptr<UiTexture> UiTexture::FromBackend(std::uint64_t handle, int width, int height, std::string name) {
  std::shared_ptr<UiTexture> t(new UiTexture());
  t->width_ = width;
  t->height_ = height;
  t->handle_ = handle;
  t->external_ = true;
  t->name_ = std::move(name);
  return t;
}

const std::shared_ptr<UiTexture>& UiTexture::White() {
  static const std::shared_ptr<UiTexture> white = FromPixels(1, 1, {255, 255, 255, 255}, "white");
  return white;
}

UiTexture::~UiTexture() {
  // Only free what we uploaded, and only while that backend is still the one in use.
  if (!external_ && owner_ != nullptr && owner_ == Canvas::renderBackend() && handle_ != 0) {
    owner_->DestroyTexture(handle_);
  }
}

// Uploads on first use, and again when asked by a different backend than the last one, which is
// why the pixels are kept after the upload.
std::uint64_t UiTexture::BackendHandle(UiRenderBackend& backend) {
  if (external_) return handle_;
  if (owner_ != &backend || handle_ == 0) {
    handle_ = backend.CreateTexture(width_, height_, pixels_.data());
    owner_ = &backend;
  }
  return handle_;
}

// From here on the texture counts as external, so its pixels are no longer uploaded. The new size
// also shifts the UVs of sprites on it, since they divide by the current width and height.
void UiTexture::SetBackendHandle(std::uint64_t handle, int width, int height) {
  handle_ = handle;
  width_ = width;
  height_ = height;
  external_ = true;
}

Vector2 Sprite::uvMin() const {
  if (!texture) return Vector2(0.0f);
  return {textureRect.xMin() / texture->width(), textureRect.yMin() / texture->height()};
}
Vector2 Sprite::uvMax() const {
  if (!texture) return Vector2(1.0f);
  return {textureRect.xMax() / texture->width(), textureRect.yMax() / texture->height()};
}

SpriteRef Sprite::FromTexture(std::shared_ptr<UiTexture> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->name = name.empty() && texture ? texture->name() : std::move(name);
  s->textureRect = Rect{0.0f, 0.0f, static_cast<float>(texture ? texture->width() : 0),
                        static_cast<float>(texture ? texture->height() : 0)};
  // Moved last, because the name and the rectangle above still read from texture.
  s->texture = std::move(texture);
  return s;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Pack(const std::vector<Source>& sources, std::string name) {
  std::set<std::string> names;
  int widest = 1;
  long long area = 0;
  for (const Source& s : sources) {
    if (s.width <= 0 || s.height <= 0 || s.rgba.size() != static_cast<std::size_t>(s.width) * s.height * 4) {
      throw std::invalid_argument("SpriteAtlas: sprite '" + s.name + "' has pixel data that does not match its size");
    }
    // Names must be unique because GetSprite looks sprites up by name and would only ever find the
    // first.
    if (!names.insert(s.name).second) throw std::invalid_argument("SpriteAtlas: duplicate sprite '" + s.name + "'");
    widest = std::max(widest, s.width);
    area += static_cast<long long>(s.width + 2) * (s.height + 2);
  }
  // Widths double from 64 until the widest sprite fits with its padding and a square of that side
  // covers the total padded area. Two 100 x 50 sprites need 2 * 102 * 52 = 10608 pixels, so 128 is
  // chosen.
  int atlasWidth = 64;
  while (atlasWidth < widest + 2 || static_cast<long long>(atlasWidth) * atlasWidth < area) atlasWidth *= 2;

  // Shelf packing with a pixel of padding so bilinear sampling never bleeds across sprites.
  struct Placed {
    int x, y;
  };
  std::vector<Placed> placed;
  int x = 1, y = 1, shelf = 0;
  for (const Source& s : sources) {
    // Starts a new shelf when the sprite and its right-hand pixel no longer fit. In the 128 wide
    // example the first sprite lands at (1, 1); the second would end at 204, so it goes to (1,
    // 53), and the height becomes 128. Because the width is at least widest + 2, a sprite always
    // fits on an empty shelf.
    if (x + s.width + 1 > atlasWidth) {
      x = 1;
      y += shelf + 2;
      shelf = 0;
    }
    placed.push_back({x, y});
    x += s.width + 2;
    shelf = std::max(shelf, s.height);
  }
  int atlasHeight = 1;
  while (atlasHeight < y + shelf + 1) atlasHeight *= 2;

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(atlasWidth) * atlasHeight * 4, 0);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    for (int row = 0; row < s.height; ++row) {
      // Copied row by row, since a row of the source and a row of the atlas differ in length.
      std::copy_n(s.rgba.begin() + static_cast<std::ptrdiff_t>(row) * s.width * 4, s.width * 4,
                  pixels.begin() + (static_cast<std::ptrdiff_t>(placed[i].y + row) * atlasWidth + placed[i].x) * 4);
    }
  }
  auto atlas = std::shared_ptr<SpriteAtlas>(new SpriteAtlas());
  atlas->name_ = std::move(name);
  atlas->texture_ = UiTexture::FromPixels(atlasWidth, atlasHeight, std::move(pixels), atlas->name_);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = sources[i].name;
    // Every sprite shares ownership of the atlas texture, so the texture stays alive while any of
    // them does.
    sprite->texture = atlas->texture_;
    sprite->textureRect = Rect{static_cast<float>(placed[i].x), static_cast<float>(placed[i].y),
                               static_cast<float>(sources[i].width), static_cast<float>(sources[i].height)};
    atlas->sprites_.push_back(std::move(sprite));
  }
  return atlas;
}

SpriteRef SpriteAtlas::GetSprite(const std::string& spriteName) const {
  for (const SpriteRef& s : sprites_) {
    if (s->name == spriteName) return s;
  }
  return nullptr;
}

// Corners run clockwise from min with +Y up. Indices are offset by the vertices already present,
// so quads accumulate: the second one in a mesh uses 4, 5, 6, 6, 7, 4.
void UiMesh::AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color color) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, color});
  vertices.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, color});
  vertices.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, color});
  vertices.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, color});
  for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(base + i);
}

// All triangles share the first point, so n points give n - 2 triangles and the outline must be
// visible in full from that point. Fewer than three points add nothing.
void UiMesh::AddFan(const std::vector<UiVertex>& points) {
  if (points.size() < 3) return;
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), points.begin(), points.end());
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i) {
    indices.push_back(base);
    indices.push_back(base + i);
    indices.push_back(base + i + 1);
  }
}

// Adds the component when it is missing, so even this const call can change the object, and
// callers need no null check.
RectTransform& Graphic::rectTransform() const {
  RectTransform* rt = GetComponent<RectTransform>();
  if (rt == nullptr) rt = &gameObject().AddComponent<RectTransform>();
  return *rt;
}

void Graphic::PopulateMesh(UiMesh& mesh) {
  const Rect r = rectTransform().rect();
  mesh.AddQuad(r.min(), r.max(), Vector2(0.0f), Vector2(1.0f), color_);
}

void Graphic::PopulateMeshes(std::vector<SubMesh>& out) {
  // The entry is appended first and its mesh filled in place; entries already in out are kept.
  out.push_back(SubMesh{mainTexture(), {}});
  PopulateMesh(out.back().mesh);
}

bool Graphic::Raycast(Vector2 screenPoint) const {
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
  // Read before fade_ is overwritten, so a fade that interrupts another carries on from the tint
  // on screen instead of jumping.
  const Color current = tintColor();
  if (!useAlpha) target.a = current.a;
  fade_.from = current;
  fade_.to = target;
  fade_.unscaled = ignoreTimeScale;
  // The start time must come from the clock that tintColor will read, hence the unscaled flag
  // stored beside it.
  fade_.start = ignoreTimeScale ? static_cast<double>(Time::UnscaledTime()) : Time::CurrentTimeDouble();
  fade_.duration = std::max(0.0f, duration);
}

// Takes its RGB from the present tint, so a colour fade still under way stops at the colour it has
// reached.
void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  Color target = tintColor();
  target.a = alpha;
  CrossFadeColor(target, duration, ignoreTimeScale, true);
}

// Nothing is advanced per frame; the tint is worked out from the clock at each read. Half a second
// into a two second fade from alpha 1 to 0, t is 0.25 and alpha 0.75. A zero duration returns the
// target before the division.
Color Graphic::tintColor() const {
  if (fade_.duration <= 0.0f) return fade_.to;
  const double now = fade_.unscaled ? static_cast<double>(Time::UnscaledTime()) : Time::CurrentTimeDouble();
  const float t = Mathf::Clamp01(static_cast<float>((now - fade_.start) / fade_.duration));
  return fade_.from + (fade_.to - fade_.from) * t;
}

Color Graphic::drawColor() const {
  Color c = color_ * tintColor();
  c.a *= CanvasGroup::GroupAlpha(gameObject());
  return c;
}

std::shared_ptr<UiTexture> Image::mainTexture() const {
  return sprite && sprite->texture ? sprite->texture : UiTexture::White();
}

void Image::SetNativeSize() {
  if (!sprite) return;
  rectTransform().SetSizeDelta(sprite->size());
}

namespace {

// Where a ray from the centre at this angle leaves the box. Angles are measured in the
// box's unit square (radians, 0 = +X, counter-clockwise), so a wide bar sweeps like a dial.
Vector2 EdgePoint(const Rect& r, float angle) {
  const Vector2 d(std::cos(angle), std::sin(angle));
  // In the unit square the sides lie at distance 1, so the nearer of the two crossings is the
  // exit. At 45 degrees t is about 1.414, which gives (1, 1), the corner; on a 200 x 20 box that
  // is (100, 10) from the centre. A component near zero never meets its side and is skipped, but
  // the other is then close to 1, so t is always replaced.
  float t = 1e30f;
  if (std::fabs(d.x) > 1e-6f) t = std::min(t, 1.0f / std::fabs(d.x));
  if (std::fabs(d.y) > 1e-6f) t = std::min(t, 1.0f / std::fabs(d.y));
  return r.center() + d * t * Vector2(r.width * 0.5f, r.height * 0.5f);
}

}  // namespace

void Image::PopulateMesh(UiMesh& mesh) {
  Rect r = rectTransform().rect();
  Vector2 uv0 = sprite ? sprite->uvMin() : Vector2(0.0f);
  Vector2 uv1 = sprite ? sprite->uvMax() : Vector2(1.0f);
  // Shrinks the rectangle along one axis to the sprite's ratio and shares out the spare room by
  // the pivot. A 200 x 100 sprite in a 100 x 100 box becomes 50 high and, with pivot 0.5, moves up
  // by 25.
  if (preserveAspect && sprite && sprite->size().x > 0.0f && sprite->size().y > 0.0f) {
    const float spriteRatio = sprite->size().x / sprite->size().y;
    const float rectRatio = r.width / std::max(r.height, 1e-6f);
    const Vector2 pivot = rectTransform().pivot();
    if (spriteRatio > rectRatio) {
      const float h = r.width / spriteRatio;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    } else {
      const float w = r.height * spriteRatio;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    }
  }
  if (type != Type::Filled) {
    mesh.AddQuad(r.min(), r.max(), uv0, uv1, color_);
    return;
  }
  const float amount = fillAmount_;
  if (amount <= 0.0f) return;
  // Maps a point of the rectangle to its place in the sprite, so a partial fill crops the picture
  // instead of squeezing it.
  auto uvAt = [&](Vector2 p) {
    const Vector2 f((p.x - r.x) / std::max(r.width, 1e-6f), (p.y - r.y) / std::max(r.height, 1e-6f));
    return uv0 + (uv1 - uv0) * f;
  };
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Vector2 lo = r.min(), hi = r.max();
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    const float size = hi[axis] - lo[axis];
    // Origin 0 fills from the low edge (left or bottom), any other value from the high edge. At
    // amount 0.25 a 200 wide bar draws 50 pixels and a quarter of the sprite.
    if (fillOrigin == 0) {
      hi[axis] = lo[axis] + size * amount;
    } else {
      lo[axis] = hi[axis] - size * amount;
    }
    mesh.AddQuad(lo, hi, uvAt(lo), uvAt(hi), color_);
    return;
  }
  // Radial: a fan from the centre, starting at the origin edge, sweeping fillAmount of a turn.
  static constexpr float kStart[4] = {-0.5f * Mathf::PI, 0.0f, 0.5f * Mathf::PI, Mathf::PI};
  // Origins 0 to 3 start at the bottom, right, top and left; other values are clamped to that
  // range.
  const float start = kStart[std::clamp(fillOrigin, 0, 3)];
  // Angles grow counter-clockwise, so a clockwise sweep is negative. It cannot be zero here, as an
  // empty fill has already returned, and the division below relies on that.
  const float sweep = amount * 2.0f * Mathf::PI * (fillClockwise ? -1.0f : 1.0f);
  std::vector<UiVertex> fan;
  auto push = [&](Vector2 p) { fan.push_back(UiVertex{p, uvAt(p), color_}); };
  push(r.center());
  push(EdgePoint(r, start));
  // Corners passed on the way keep the fan on the box outline.
  const float cornerAngles[4] = {0.25f * Mathf::PI, 0.75f * Mathf::PI, -0.75f * Mathf::PI, -0.25f * Mathf::PI};
  std::vector<float> passed;
  for (float a : cornerAngles) {
    for (int k = -2; k <= 2; ++k) {
      const float ak = a + static_cast<float>(k) * 2.0f * Mathf::PI;
      // The fraction of the sweep at which a corner is met; whole turns are added because the
      // sweep may run past the range the corner angles are given in. From the bottom, clockwise,
      // with amount 0.5, the lower left corner gives 0.25 and the upper left, one turn back, 0.75.
      const float rel = (ak - start) / sweep;
      if (rel > 0.0f && rel < 1.0f) passed.push_back(rel);
    }
  }
  // Corners are found in table order, not sweep order: the example above finds 0.75 before 0.25.
  // Unsorted, the fan would fold over itself.
  std::sort(passed.begin(), passed.end());
  for (float rel : passed) push(EdgePoint(r, start + sweep * rel));
  // Closes the fan at the end angle. A full turn ends where it began and, with four corners, has 7
  // points and 5 triangles.
  push(EdgePoint(r, start + sweep));
  mesh.AddFan(fan);
}

void RawImage::PopulateMesh(UiMesh& mesh) {
  const Rect r = rectTransform().rect();
  // uvRect is already in texture fractions, unlike a sprite's pixel rectangle, and is passed on
  // unclamped.
  mesh.AddQuad(r.min(), r.max(), uvRect.min(), uvRect.max(), color_);
}

}  // namespace platform
