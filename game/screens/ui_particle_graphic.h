// Draws the live particles of a particle system on the interface, as square tiles in the
// particles' colours. A system whose particles live in screen space (an overlay canvas's world)
// then shows on top of the screens; keep its object on a layer no camera draws, or the 3D pass
// draws them a second time.
#pragma once

#include <vector>

#include "platform/render/render.h"
#include "platform/ui/ui.h"

class UIParticleGraphic : public platform::Graphic {
public:
  platform::Ref<platform::ParticleSystem> particleSystem;

  void PopulateMesh(platform::UiMesh& mesh) override;
  bool Raycast(platform::Vector2) const override { return false; }

private:
  std::vector<platform::Particle> buffer_;
};
