// One dinosaur in the main menu's list: a live model on its own small stage, filmed by the
// entry's camera into a texture that the entry shows, tinted while the dinosaur is locked.
#pragma once

#include "framework/core/core.h"
#include "game/screens/snapping_scroll_rect_entry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class DinoSettings;

class UIDinoEntry : public GameBehaviour, public ISnappingScrollRectEntry {
public:
  // The models stand on this layer, which only the entries' cameras draw.
  static constexpr int kPreviewLayer = 30;

  platform::Ref<platform::RectTransform> rectTransform;  // this object's when unset
  // The stage (the socket's parent, holding the model and the camera) moves out of the interface
  // into a spot of the world of its own when the entry is initialised.
  platform::Ref<platform::Transform> socket;
  platform::Color lockedColor{0.0f, 0.0f, 0.0f, 1.0f};      // tint of a locked playable dinosaur
  platform::Color unplayableColor{0.0f, 0.0f, 0.0f, 1.0f};  // tint of a dinosaur not yet playable
  platform::Ref<platform::Camera> cam;
  platform::Ref<platform::RawImage> renderTarget;
  platform::Ref<platform::GameObject> lockedBadge;      // shown while locked; optional
  platform::Vector2 renderTextureSize{256.0f, 512.0f};  // pixels [1..8192]
  const Korvel::AnimatorParameter unlockAnim{"Special"};
  float unlockTimer = 0.5f;                          // seconds before the unlock trigger [>= 0]
  float endTimer = 0.5f;                             // seconds after it before the unlock is done [>= 0]
  platform::Vector3 dinoRotation{0.0f, 0.0f, 0.0f};  // degrees
  float dinoScale = 100.0f;                          // uniform scale of the model [> 0]
  float swayAngle = 20.0f;                           // degrees the model turns either side [>= 0]
  float swayPeriod = 6.0f;                           // seconds per sway cycle [> 0]

  void Initialize(GameBehaviour& parent, const DinoSettings* settings);
  void OnInitialize() override {}
  void Lock();
  // Shown unlocked at once, without the animation (a loaded save can unlock several).
  void Unlock();
  void DoUnlockAnimation();
  bool IsBusy() const { return static_cast<bool>(routine); }
  bool IsPlayable() const { return isPlayable; }
  platform::GameObject* Model() const { return dino.Get(); }
  const platform::RenderTexturePtr& Texture() const { return renderTexture; }

  platform::Transform* EntryTransform() const override;
  platform::RectTransform* EntryRectTransform() const override;
  bool IsActive() const override { return isActiveAndEnabled(); }

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  void Load(const DinoSettings* settings);
  void GenerateRenderTexture();
  void PlaceStage();
  platform::Routine _Unlock();

  platform::Ref<platform::GameObject> dino;
  platform::Ref<platform::Animator> animator;
  platform::RenderTexturePtr renderTexture;
  platform::Coroutine routine;
  bool isPlayable = true;
  platform::Ref<platform::GameObject> stage_;
  float swayClock_ = 0.0f;
};
