// Colours on screen: palettes blended across renderers and the camera's background, a colour
// animated along a curve, named material colours set on one object or shared, two-state colours,
// vertex colours, gradients that scroll, and textures that slide.
//
// Template fields that name "a renderer" take the object that draws it (its own renderer, else
// the first one among its children): parts build their renderers when they wake, after the
// template's references are resolved.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

// The renderer an object draws with: its own, else the first among its children; null for none.
platform::Renderer* RendererOf(platform::GameObject* object);

// Colours of one look of the scene: one per affected renderer, and the camera's background.
struct Palette {
  std::vector<platform::Color> rendererColors;
  platform::Color camColor = platform::Colors::White;
};

class PaletteCycler : public platform::Component {
public:
  std::vector<Palette> regularPalettes;
  Palette bossPalette;
  float cycleLerpTime = 1.0f;  // seconds of a blend; 0 or less sets the palette at once
  bool includeCamera = true;
  platform::Ref<platform::Camera> backgroundCamera;  // the main camera when unset
  std::vector<platform::Ref<platform::GameObject>> affectedRenderers;

  // Entry index modulo the list's length (a negative index counts from the end); nothing for
  // an empty list.
  void CycleRegular(int index);
  void CycleBoss();
  void SetPalette(const Palette& palette);
  // The palette the last blend went to (or is going to); -1 before any, -2 for the boss palette.
  int CurrentIndex() const { return current_; }
  void Awake() override;

private:
  // Blends to blendTo_ from the colours shown when it starts (kept in blendFrom_): both keep their
  // buffers from one blend to the next.
  platform::Routine _Blend();
  void StartBlend(const Palette& palette);
  platform::Camera* TargetCamera() const;
  Palette blendTo_;
  std::vector<platform::Color> blendFrom_;
  platform::Coroutine blend_;
  platform::RoutineFrames frames_;  // the frame its blend runs in, so a threat change makes none
  int current_ = -1;
};

// A material the colour setters work on: the source itself when shared, else this object's copy.
class MaterialColorHelper {
public:
  bool isShared = true;
  platform::MaterialPtr material;  // the source

  // Makes the material in use once; null without a source.
  void Prepare();
  void SetSharedMaterial(platform::MaterialPtr source);
  const platform::MaterialPtr& Material();
  void SetColor(std::string_view name, platform::Color color);
  void SetColor(const std::vector<std::string>& names, platform::Color color);
  void SetColor(int colorId, platform::Color color);

private:
  platform::MaterialPtr inUse_;
};

class SetMaterialColors : public platform::Component {
public:
  MaterialColorHelper setColors;
  platform::Ref<platform::GameObject> renderer;  // the object coloured; its own when unset
  bool isShared = false;                         // true recolours every object that shares the renderer's material

  void SetColor(std::string_view name, platform::Color color);
  void SetColor(const std::vector<std::string>& names, platform::Color color);
  void SetColor(int colorId, platform::Color color);

private:
  MaterialColorHelper& Helper();
};

// Two colours for an on and an off state, told to whoever listens (and to `colorTarget`).
class SetColor : public platform::Component {
public:
  platform::Event<platform::Color> onSetColor;
  platform::Color colorActive = platform::Colors::White;
  platform::Color colorInactive{0.5f, 0.5f, 0.5f, 1.0f};
  platform::Ref<SetMaterialColors> colorTarget;  // gets "_Color" set when present
  std::string colorName = "_Color";

  void SetActive(bool active);
  void SetActive() { SetActive(true); }
  void SetInactive() { SetActive(false); }
};

// Paints every vertex of its own copy of the mesh one colour (for materials with vertex colours).
class VertexColorizer : public platform::Component {
public:
  platform::Ref<platform::MeshFilter> meshFilter;  // its own when unset
  platform::Color PrevColor = platform::Colors::White;

  void SetColor(platform::Color color);
};

// A gradient whose colour keys slide from 0 towards 1 as it moves: new colours enter at the front.
struct AnimatedGradient {
  platform::Gradient gradient;
  float speedFactor = 1.0f;
  std::vector<platform::GradientColorKey> entries;

  static constexpr std::size_t kMaxKeys = 8;
  void Add(platform::Color color, float time = 0.0f);
  void Move(float speed);
  void Clear();
};

// Slides a texture across its material (water, conveyor belts, scrolling stripes).
class AnimatedTextureOffset : public platform::Component {
public:
  platform::Vector2 speed{1.0f, 1.0f};                 // texture widths per second
  platform::Ref<platform::GameObject> sourceRenderer;  // the object whose material is copied; its own when unset
  std::string textureName = "_MainTex";
  platform::MaterialPtr sourceMaterial;  // taken from sourceRenderer when unset
  platform::MaterialPtr material;        // its own copy
  platform::Vector2 value{0.0f};
  // Told about the copy at start; without a listener the copy goes on the source renderer.
  platform::Event<platform::MaterialPtr> setMaterial;

  void Start() override;
  void Update() override;

private:
  int textureNameID = 0;
};

// Animates one material colour from one colour to another along a curve.
class ColorAnimation : public platform::Component {
public:
  platform::Ref<platform::GameObject> renderer;  // the object drawn; its own when unset
  std::string material;  // name prefix of the renderer's material to animate; empty: nullMaterialID
  bool autoInstantiate = true;
  platform::Color startColor = platform::Colors::White;
  platform::Color toColor = platform::Colors::White;
  platform::AnimationCurve animationCurve = platform::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  float speed = 1.0f;  // 0 or less: the animation jumps to its end
  bool noStop = false;
  std::string colorName = "_Color";
  int nullMaterialID = 0;
  // Plays each time the effect this object belongs to is handed out by its pool.
  bool playOnEffect = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  platform::MaterialPtr InstantiateMaterial();
  platform::MaterialPtr InstantiateMaterial(const platform::MaterialPtr& source);
  void StartAnim();
  void StartAnim(platform::Color from, platform::Color to);
  void Stop(platform::Color color);
  const platform::MaterialPtr& AnimatedMaterial() const { return animated_; }
  bool IsAnimating() const { return running_; }

private:
  platform::Routine _Animate();
  platform::RoutineFrames frames_;  // the frame its fade runs in
  platform::MaterialPtr animated_;
  platform::Ref<platform::Component> effect_;
  int colorID_ = platform::Material::kColorId;
  bool running_ = false;
};
