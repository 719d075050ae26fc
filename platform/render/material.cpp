/*
 * Stores a material's colours and texture placements in small unsorted lists keyed by integer id,
 * and turns property names into those ids through one table shared by the whole process. A setter
 * changes the entry with its id or appends one, so an id occurs at most once per list; a getter
 * that finds nothing returns a default and adds nothing.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace platform {

int Shader::PropertyToID(std::string_view name) {
  static std::unordered_map<std::string, int> ids{{"_Color", Material::kColorId}, {"_MainTex", Material::kMainTexId}};
  auto it = ids.find(std::string(name));
  if (it != ids.end()) return it->second;
  // The table starts with two names, so the first new one gets 3. Entries are never removed, which
  // keeps size + 1 unused. Merely asking about a name registers it.
  const int id = static_cast<int>(ids.size()) + 1;
  ids.emplace(std::string(name), id);
  return id;
}

std::shared_ptr<Material> Material::Create(Color color, std::string name) {
  auto m = std::make_shared<Material>(color);
  m->name = std::move(name);
  return m;
}

std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

void Material::SetColor(int propertyId, Color color) {
  for (auto& c : colors_) {
    if (c.id == propertyId) {
      c.value = color;
      return;
    }
  }
  colors_.push_back({propertyId, color});
}

Color Material::GetColor(int propertyId) const {
  for (const auto& c : colors_) {
    if (c.id == propertyId) return c.value;
  }
  return propertyId == kColorId ? Colors::White : Colors::Black;
}

bool Material::HasProperty(std::string_view name) const {
  const int id = Shader::PropertyToID(name);
  // The two built-in properties count as present even when nothing was set.
  if (id == kColorId || id == kMainTexId) return true;
  return std::any_of(colors_.begin(), colors_.end(), [&](const ColorProperty& c) { return c.id == id; }) ||
         FindTexture(id) != nullptr;
}

Material::TextureProperty* Material::FindTexture(int id) {
  for (auto& t : textures_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const Material::TextureProperty* Material::FindTexture(int id) const {
  for (const auto& t : textures_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

void Material::SetTextureOffset(int propertyId, Vector2 offset) {
  if (TextureProperty* t = FindTexture(propertyId)) {
    t->offset = offset;
    return;
  }
  // The new entry gets scale 1, so setting only an offset does not collapse the texture.
  textures_.push_back({propertyId, offset, Vector2(1.0f)});
}

Vector2 Material::GetTextureOffset(int propertyId) const {
  const TextureProperty* t = FindTexture(propertyId);
  return t != nullptr ? t->offset : Vector2(0.0f);
}

void Material::SetTextureScale(int propertyId, Vector2 scale) {
  if (TextureProperty* t = FindTexture(propertyId)) {
    t->scale = scale;
    return;
  }
  textures_.push_back({propertyId, Vector2(0.0f), scale});
}

Vector2 Material::GetTextureScale(int propertyId) const {
  const TextureProperty* t = FindTexture(propertyId);
  return t != nullptr ? t->scale : Vector2(1.0f);
}

}  // namespace platform
