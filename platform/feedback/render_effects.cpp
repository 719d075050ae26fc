// The feedback kit's particles, camera shake and flashes, played through the render room.
#include <algorithm>
#include <vector>

#include "platform/core/core.h"
#include "platform/feedback/feedback.h"
#include "platform/render/render.h"

namespace platform {

namespace {

// Carries the feedback kit's particle, shake and flash requests over to render components.
// Particle calls look up a ParticleSystem on the given object and do nothing without one; shakes
// go to the active camera brains. A flash remembers a material and its resting colour per
// renderer, so later calls blend from that colour and amount 0 puts it back.
class RenderFeedbackEffects final : public IFeedbackEffects {
public:
  void EmitParticles(GameObject& system, Vector3 position, int count) override {
    if (auto* particles = system.GetComponent<ParticleSystem>()) {
      system.transform().SetPosition(position);
      particles->Emit(count);
    }
  }
  void PlayParticles(GameObject& system, Vector3 position) override {
    if (auto* particles = system.GetComponent<ParticleSystem>()) {
      system.transform().SetPosition(position);
      particles->Play();
    }
  }
  void StopParticles(GameObject& system) override {
    if (auto* particles = system.GetComponent<ParticleSystem>()) particles->Stop();
  }
  void ReadyParticles(GameObject& system) override {
    if (auto* particles = system.GetComponent<ParticleSystem>()) particles->ReserveParticles();
  }
  void ShakeCamera(float amplitude, float frequency, float seconds) override {
    for (CameraBrain* brain : CameraBrain::ActiveBrains()) brain->Shake(amplitude, frequency, seconds);
  }
  void StopCameraShake() override {
    for (CameraBrain* brain : CameraBrain::ActiveBrains()) brain->StopShake();
  }
  void SetFlash(GameObject& target, Color color, float amount) override {
    std::vector<Renderer*>& renderers = renderers_;  // kept: a flash is set every frame it fades
    renderers.clear();
    target.GetComponentsInChildren(renderers, true);
    for (Renderer* renderer : renderers) {
      Flash& flash = FlashOf(*renderer);
      if (amount <= 0.0f) {
        if (flash.material) flash.material->SetColor(flash.base);
        continue;
      }
      // The resting colour is read once, before the first tint; reading it again mid-flash would
      // take the tinted colour for the base.
      if (!flash.material) {
        // The renderer's own copy, so a flash never tints every object sharing the material.
        flash.material = renderer->material();
        // No material yet: the entry stays empty and the next flash tries again.
        if (!flash.material) continue;
        flash.base = flash.material->color();
      }
      flash.material->SetColor(ColorUtil::Lerp(flash.base, color, std::min(amount, 1.0f)));
    }
    // Forget renderers that are gone, so the list does not keep their materials.
    std::erase_if(flashes_, [](const Flash& f) { return !f.renderer; });
  }

private:
  struct Flash {
    Ref<Renderer> renderer;
    MaterialPtr material;
    Color base{1.0f};
  };
  // The reference points into flashes_, and adding an entry may move it, so use it before the next
  // call.
  Flash& FlashOf(Renderer& renderer) {
    for (Flash& f : flashes_) {
      if (f.renderer.Get() == &renderer) return f;
    }
    flashes_.push_back(Flash{Ref<Renderer>(renderer), nullptr, Color(1.0f)});
    return flashes_.back();
  }
  std::vector<Flash> flashes_;
  std::vector<Renderer*> renderers_;
};

}  // namespace

void Feedback::InstallRenderEffects() {
  // Static, because SetEffects does not take ownership and the object must outlive its use.
  static RenderFeedbackEffects effects;
  SetEffects(&effects);
}

}  // namespace platform
