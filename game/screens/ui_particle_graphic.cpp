/*
 * Builds one quad per live particle, taking its position from simulation space through world space
 * into this graphic's local space and multiplying its colour by the graphic's own.
 */
#include "game/screens/ui_particle_graphic.h"

void UIParticleGraphic::PopulateMesh(platform::UiMesh& mesh) {
  const platform::ParticleSystem* ps = particleSystem.Get();
  if (ps == nullptr || ps->particleCount() == 0) return;
  const int count = ps->GetParticles(buffer_);
  const platform::Matrix4x4 toWorld = ps->simulationToWorld();
  for (int i = 0; i < count; ++i) {
    const platform::Particle& p = buffer_[static_cast<std::size_t>(i)];
    const platform::Vector3 world(toWorld * platform::Vector4(p.position, 1.0f));
    const platform::Vector2 at(transform().InverseTransformPoint(world));
    // Half the size on each side keeps the quad centred on the particle.
    const float half = ps->CurrentSize(p) * 0.5f;
    mesh.AddQuad(at - platform::Vector2(half), at + platform::Vector2(half), platform::Vector2(0.0f),
                 platform::Vector2(1.0f), ps->CurrentColor(p) * color());
  }
}
