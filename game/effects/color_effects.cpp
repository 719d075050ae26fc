/*
 * Changes colours at run time on renderers, cameras, materials, meshes and gradients, and slides
 * texture offsets. PaletteCycler and ColorAnimation work over several frames with coroutines,
 * while the other setters apply their colour at once. Much of the code is about which material
 * gets written: a private copy for one object, or a shared one on request. RendererOf is the
 * common lookup that turns an object into the renderer to work on.
 */
#include "game/effects/color_effects.h"

#include <algorithm>
#include <cmath>

#include "game/effects/effect_pool.h"

using platform::Color;
using platform::MaterialPtr;

platform::Renderer* RendererOf(platform::GameObject* object) {
  if (object == nullptr) return nullptr;
  if (auto* own = object->GetComponent<platform::Renderer>()) return own;
  return object->GetComponentInChildren<platform::Renderer>(true);
}

// ---- palettes ---------------------------------------------------------------------------------

namespace {
// What a renderer shows: its material's main colour (white without a material).
Color CurrentColor(platform::Renderer& renderer) {
  const MaterialPtr& m = renderer.material();
  return m ? m->color() : platform::Colors::White;
}

void PaintRenderer(platform::Renderer& renderer, Color color) {
  // Its own copy: a palette must not recolour every object that shares the material.
  if (const MaterialPtr& m = renderer.material()) m->SetColor(color);
}
}  // namespace

void PaletteCycler::Awake() {
  frames_ = platform::RoutineFrames(_Blend());
  // Room for a colour of every renderer, and for the largest palette a blend may go to.
  blendFrom_.reserve(affectedRenderers.size());
  std::size_t colors = bossPalette.rendererColors.size();
  for (const Palette& p : regularPalettes) colors = std::max(colors, p.rendererColors.size());
  blendTo_.rendererColors.reserve(colors);
}

platform::Camera* PaletteCycler::TargetCamera() const {
  // A null result makes both the blend and SetPalette leave the background alone.
  if (!includeCamera) return nullptr;
  if (platform::Camera* c = backgroundCamera.Get()) return c;
  return platform::Camera::main();
}

void PaletteCycler::CycleRegular(int index) {
  const int n = static_cast<int>(regularPalettes.size());
  if (n == 0) return;
  // Wraps in both directions, as % keeps the sign: with 4 palettes, 9 gives 1 and -1 gives 3.
  const int i = ((index % n) + n) % n;
  current_ = i;
  if (blend_) StopCoroutine(blend_);
  blend_ = platform::Coroutine();
  // Coroutines need an active object, so an inactive one takes the palette at once without a
  // blend.
  if (!gameObject().activeInHierarchy()) {
    SetPalette(regularPalettes[static_cast<std::size_t>(i)]);
    return;
  }
  StartBlend(regularPalettes[static_cast<std::size_t>(i)]);
}

void PaletteCycler::CycleBoss() {
  // Regular palettes are stored as 0 to n-1, so this negative mark cannot be mistaken for one.
  current_ = -2;
  if (blend_) StopCoroutine(blend_);
  blend_ = platform::Coroutine();
  if (!gameObject().activeInHierarchy()) {
    SetPalette(bossPalette);
    return;
  }
  StartBlend(bossPalette);
}

// Copies the palette because _Blend reads it over many frames and must not depend on the caller's
// object. There is only one pair of blend buffers, so the running blend has to be stopped before
// this is called.
void PaletteCycler::StartBlend(const Palette& palette) {
  blendTo_.rendererColors.assign(palette.rendererColors.begin(), palette.rendererColors.end());
  blendTo_.camColor = palette.camColor;
  blend_ = StartCoroutine(_Blend());
}

// Starts from the colours shown now, so a blend that interrupts another continues without a jump.
// A cycleLerpTime of 0 skips the loop and goes straight to the final palette.
platform::Routine PaletteCycler::_Blend() {
  const Palette& palette = blendTo_;
  std::vector<Color>& starts = blendFrom_;
  platform::Camera* camera = TargetCamera();
  const Color cameraStart = camera != nullptr ? camera->backgroundColor : platform::Colors::White;
  starts.clear();
  for (const auto& object : affectedRenderers) {
    platform::Renderer* r = RendererOf(object.Get());
    // A missing renderer still gets an entry, which keeps starts[i] in step with
    // affectedRenderers[i].
    starts.push_back(r != nullptr ? CurrentColor(*r) : platform::Colors::White);
  }
  float elapsed = 0.0f;
  while (elapsed < cycleLerpTime) {
    // With a cycleLerpTime of 2, an elapsed 0.5 gives 0.25. The fraction stays below 1 here;
    // SetPalette sets the exact end colours.
    const float f = elapsed / cycleLerpTime;
    for (std::size_t i = 0; i < affectedRenderers.size(); ++i) {
      platform::Renderer* r = RendererOf(affectedRenderers[i].Get());
      if (r == nullptr) continue;
      const Color to = i < palette.rendererColors.size() ? palette.rendererColors[i] : platform::Colors::White;
      PaintRenderer(*r, platform::ColorUtil::Lerp(starts[i], to, f));
    }
    // If the target camera changes during the blend, the start colour belongs to the old one, so
    // neither is blended; SetPalette then colours the current one.
    if (camera != nullptr && TargetCamera() == camera) {
      camera->backgroundColor = platform::ColorUtil::Lerp(cameraStart, palette.camColor, f);
    }
    elapsed += platform::Time::DeltaTime();
    co_await platform::NextFrame{};
  }
  // The handle is dropped when the blend is over, so a later cycle does not try to stop a finished
  // coroutine.
  blend_ = platform::Coroutine();
  SetPalette(palette);
}

void PaletteCycler::SetPalette(const Palette& palette) {
  if (platform::Camera* camera = TargetCamera()) camera->backgroundColor = palette.camColor;
  for (std::size_t i = 0; i < affectedRenderers.size(); ++i) {
    platform::Renderer* r = RendererOf(affectedRenderers[i].Get());
    if (r == nullptr) {
      platform::Debug::LogWarning("Tried to set colors for [NULL] renderer. Skipping instead", this);
      continue;
    }
    if (i >= palette.rendererColors.size()) {
      platform::Debug::LogWarning("Tried to assign a renderer color whose index does not exist. Setting white instead.",
                                  this);
      PaintRenderer(*r, platform::Colors::White);
      continue;
    }
    PaintRenderer(*r, palette.rendererColors[i]);
  }
}

// ---- material colours -------------------------------------------------------------------------

void MaterialColorHelper::Prepare() {
  // Prepares once per source: inUse_ is kept until SetSharedMaterial clears it. Without a source
  // it stays empty, the colour setters do nothing, and the next call tries again.
  if (inUse_ || !material) return;
  // In shared mode the source itself is painted, which shows on each object that uses it.
  inUse_ = isShared ? material : material->Clone();
}

void MaterialColorHelper::SetSharedMaterial(MaterialPtr source) {
  material = std::move(source);
  // Drops the old working material so that the next use is prepared from the new source.
  inUse_.reset();
}

const MaterialPtr& MaterialColorHelper::Material() {
  Prepare();
  return inUse_;
}

void MaterialColorHelper::SetColor(std::string_view name, Color color) {
  Prepare();
  if (inUse_) inUse_->SetColor(name, color);
}

void MaterialColorHelper::SetColor(const std::vector<std::string>& names, Color color) {
  for (const std::string& name : names) SetColor(name, color);
}

void MaterialColorHelper::SetColor(int colorId, Color color) {
  Prepare();
  if (inUse_) inUse_->SetColor(colorId, color);
}

MaterialColorHelper& SetMaterialColors::Helper() {
  if (!setColors.material) {
    // The renderer's material is looked up on first use: parts make theirs when they wake.
    platform::GameObject* object = renderer ? renderer.Get() : &gameObject();
    if (platform::Renderer* r = RendererOf(object)) {
      // Must be set before Material() is called below, because Prepare reads it to choose between
      // the source and a clone.
      setColors.isShared = isShared;
      setColors.SetSharedMaterial(r->sharedMaterial());
      // A private copy has to be what the renderer draws.
      if (!isShared) r->SetMaterial(setColors.Material());
    }
  }
  // When no renderer was found the helper is still without a material, so the lookup is repeated
  // on the next call.
  return setColors;
}

void SetMaterialColors::SetColor(std::string_view name, Color color) { Helper().SetColor(name, color); }

void SetMaterialColors::SetColor(const std::vector<std::string>& names, Color color) {
  Helper().SetColor(names, color);
}

void SetMaterialColors::SetColor(int colorId, Color color) { Helper().SetColor(colorId, color); }

void SetColor::SetActive(bool active) {
  const Color c = active ? colorActive : colorInactive;
  onSetColor.Invoke(c);
  if (SetMaterialColors* target = colorTarget.Get()) target->SetColor(colorName, c);
}

// ---- vertex colours ---------------------------------------------------------------------------

void VertexColorizer::SetColor(Color color) {
  // Remembered even when there is no mesh to colour.
  PrevColor = color;
  platform::MeshFilter* filter = meshFilter ? meshFilter.Get() : GetComponent<platform::MeshFilter>();
  // The shared mesh is tested first, so that mesh() is asked for a copy only when there is
  // something to copy.
  if (filter == nullptr || !filter->sharedMesh()) return;
  const platform::MeshPtr& mesh = filter->mesh();  // this object's own copy
  std::vector<Color> colors = mesh->colors();
  // Sized by the vertex count, not by the old list, so a mesh that had no colours gets a full set:
  // 4 vertices give 4 equal entries.
  colors.assign(static_cast<std::size_t>(mesh->vertexCount()), color);
  mesh->SetColors(std::move(colors));
}

// ---- gradients --------------------------------------------------------------------------------

void AnimatedGradient::Add(Color color, float time) {
  // The newest key goes to the front, so the oldest sits at the back, where Move drops it.
  entries.insert(entries.begin(), platform::GradientColorKey{color, time});
}

void AnimatedGradient::Move(float speed) {
  // Over the limit, the oldest keys are cut off first.
  if (entries.size() > kMaxKeys) entries.resize(kMaxKeys);
  for (platform::GradientColorKey& key : entries) key.time += speedFactor * speed;
  // At most one key leaves per call. With times 0.3 and 0.98 and a shift of 0.05, the second
  // reaches 1.03 and is removed. A sole remaining key is pinned at 1 instead, so the gradient
  // keeps its last colour.
  if (!entries.empty() && entries.back().time >= 1.0f) {
    if (entries.size() > 1) {
      entries.pop_back();
    } else {
      entries.back().time = 1.0f;
    }
  }
  for (platform::GradientColorKey& key : entries) key.time = std::clamp(key.time, 0.0f, 1.0f);
  std::vector<platform::GradientColorKey> keys(entries.rbegin(), entries.rend());  // sorted by time
  gradient.SetKeys(std::move(keys), gradient.alphaKeys());
}

void AnimatedGradient::Clear() { entries.clear(); }

// ---- sliding textures -------------------------------------------------------------------------

void AnimatedTextureOffset::Start() {
  textureNameID = platform::Shader::PropertyToID(textureName);
  platform::Renderer* r = RendererOf(sourceRenderer ? sourceRenderer.Get() : &gameObject());
  // An assigned source material takes precedence over the one on the renderer.
  if (!sourceMaterial && r != nullptr) sourceMaterial = r->sharedMaterial();
  if (!sourceMaterial) return;
  // Sliding the offset on a clone leaves other users of the source material still.
  material = sourceMaterial->Clone();
  value = material->GetTextureOffset(textureNameID);
  if (r != nullptr) r->SetMaterial(material);
  // Sent after the renderer has the clone, so listeners receive the same material that Update
  // moves.
  setMaterial.Invoke(material);
}

void AnimatedTextureOffset::Update() {
  if (!material) return;
  value += speed * platform::Time::DeltaTime();
  // Keeps the offset small, since adding tiny steps to a large float loses precision. Dropping 10
  // whole repeats is not visible on a repeating texture: 10.25 becomes 0.25, and -10.25 becomes
  // -0.25.
  value.x = std::fmod(value.x, 10.0f);
  value.y = std::fmod(value.y, 10.0f);
  material->SetTextureOffset(textureNameID, value);
}

// ---- colour animation -------------------------------------------------------------------------

void ColorAnimation::Awake() {
  frames_ = platform::RoutineFrames(_Animate());
  if (!playOnEffect) return;
  // The effect root may be this object or one above it.
  for (platform::Transform* t = &transform(); t != nullptr; t = t->parent()) {
    if (auto* timed = t->gameObject().GetComponent<EffectPoolTimedObject>()) {
      timed->onAnimate.Add(this, &ColorAnimation::StartAnim);
      effect_.Reset(timed);
      // The material it animates is this renderer's own copy, made now rather than at the
      // effect's first play.
      if (!animated_) InstantiateMaterial();
      // Only the nearest timed object up the hierarchy is subscribed to; going on would start the
      // animation from several roots.
      break;
    }
  }
}

void ColorAnimation::OnDestroy() {
  // The effect root may outlive this component, and its event must not keep calling a destroyed
  // listener.
  if (auto* timed = dynamic_cast<EffectPoolTimedObject*>(effect_.Get())) timed->onAnimate.Remove(this);
}

void ColorAnimation::Start() {
  if (autoInstantiate && !animated_) InstantiateMaterial();
}

// Picks the material to animate from the renderer's own copies. When nothing matches, the previous
// choice is kept and returned.
MaterialPtr ColorAnimation::InstantiateMaterial() {
  colorID_ = platform::Shader::PropertyToID(colorName);
  platform::Renderer* r = RendererOf(renderer ? renderer.Get() : &gameObject());
  if (r == nullptr) return animated_;
  const std::vector<MaterialPtr>& materials = r->materials();  // this renderer's own copies
  // Without a name to search for, nullMaterialID selects by position, and an index out of range
  // selects nothing.
  if (material.empty()) {
    if (nullMaterialID >= 0 && nullMaterialID < static_cast<int>(materials.size())) {
      animated_ = materials[static_cast<std::size_t>(nullMaterialID)];
    }
    return animated_;
  }
  for (const MaterialPtr& m : materials) {
    // A prefix match, so "Fire" also finds "Fire (Instance)"; the first match wins, so "Fireball"
    // would be taken if it came earlier.
    if (m && m->name.rfind(material, 0) == 0) {
      animated_ = m;
      break;
    }
  }
  return animated_;
}

// Animates a clone of the given source. The clone is not put on a renderer here; the caller has to
// use the returned material for the colour to show.
MaterialPtr ColorAnimation::InstantiateMaterial(const MaterialPtr& source) {
  colorID_ = platform::Shader::PropertyToID(colorName);
  animated_ = source ? source->Clone() : nullptr;
  return animated_;
}

void ColorAnimation::StartAnim() { StartAnim(startColor, toColor); }

void ColorAnimation::StartAnim(Color from, Color to) {
  // Stored before the active check, so an inactive object still remembers the colours for a later
  // StartAnim without arguments.
  startColor = from;
  toColor = to;
  if (!animated_) InstantiateMaterial();
  StopAllCoroutines();
  // A stopped coroutine never reaches its own last line, so the flag is cleared here.
  running_ = false;
  if (!gameObject().activeInHierarchy()) return;
  StartCoroutine(_Animate());
}

// Blends from startColor to toColor by the curve's value, until the time passes the last key. An
// empty curve has an end of 0. With noStop it keeps going until Stop or a new StartAnim ends it.
platform::Routine ColorAnimation::_Animate() {
  running_ = true;
  const float end = animationCurve.length() > 0 ? animationCurve.keys().back().time : 0.0f;
  float t = 0.0f;
  while (true) {
    if (animated_)
      animated_->SetColor(colorID_, platform::ColorUtil::Lerp(startColor, toColor, animationCurve.Evaluate(t)));
    // Tested after painting, so one sample past the end is still shown: with an end of 1 and steps
    // of 0.4, it paints at 0, 0.4, 0.8 and 1.2, then stops.
    if (t > end && !noStop) break;
    // A zero speed would hold the first colour for ever.
    t = speed > 0.0f ? t + platform::Time::DeltaTime() * speed : end + 1.0f;
    // With noStop and no speed the colour would not change again, so one paint is enough.
    if (noStop && speed <= 0.0f) break;
    co_await platform::NextFrame{};
  }
  running_ = false;
}

void ColorAnimation::Stop(Color color) {
  // The animation is halted before the colour is set, or its next frame would paint over it.
  StopAllCoroutines();
  running_ = false;
  if (animated_) animated_->SetColor(colorID_, color);
}
