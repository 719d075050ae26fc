/*
 * Builds one FeedbackPlayer in Awake from the component's data fields. Sound, shake and particles
 * each become an action only when their field asks for them, so a component with none of them
 * still gets a player, just without actions from here. The fields are copied at that moment;
 * changing them afterwards does not alter the player.
 */
#include "game/dinosaur/dino_feedback.h"

#include <algorithm>

#include "platform/render/render.h"

namespace {
// Cone breaks to the final return, so a value outside the enum also gives a cone.
platform::ParticleSystemShapeType ShapeOf(DinoParticleShape shape) {
  switch (shape) {
    case DinoParticleShape::Sphere:
      return platform::ParticleSystemShapeType::Sphere;
    case DinoParticleShape::Hemisphere:
      return platform::ParticleSystemShapeType::Hemisphere;
    case DinoParticleShape::Circle:
      return platform::ParticleSystemShapeType::Circle;
    case DinoParticleShape::Cone:
      break;
  }
  return platform::ParticleSystemShapeType::Cone;
}
}  // namespace

void DinoFeedback::Awake() {
  auto& player = gameObject().AddComponent<platform::FeedbackPlayer>();
  if (!sound.empty())
    player.feedbacks.actions.push_back(platform::FeedbackAction::Sound(sound, volume, pitchMin, pitchMax, loop));
  if (shake > 0.0f) player.feedbacks.actions.push_back(platform::FeedbackAction::CameraShake(shake, shakeDuration));
  if (particleColor.a > 0.0f) {
    auto& system = gameObject().AddComponent<platform::ParticleSystem>();
    system.main.playOnAwake = false;
    system.main.loop = true;
    // A lifetime of 0.01 is raised to 0.05 seconds here.
    system.main.startLifetime = std::max(0.05f, particleLifetime);
    system.main.startSpeed = particleSpeed;
    system.main.startSize = particleSize;
    system.main.startColor = platform::Colors::White;
    system.main.gravityModifier = particleGravity;
    system.main.simulationSpace = particleWorldSpace ? platform::ParticleSystemSimulationSpace::World
                                                     : platform::ParticleSystemSimulationSpace::Local;
    system.main.maxParticles = std::max(1, maxParticles);
    // A burst of 30 sets the rate to 0 and leaves emission to the action's burstCount; a burst of
    // 0 streams at particleRate.
    system.emission.rateOverTime = particleBurst > 0 ? 0.0f : particleRate;
    system.shape.shapeType = ShapeOf(particleShape);
    system.shape.angle = particleAngle;
    system.shape.radius = particleRadius;
    system.colorOverLifetime.enabled = true;
    system.colorOverLifetime.color.SetKeys({{particleColor, 0.0f}, {particleEndColor, 1.0f}},
                                           {{particleColor.a, 0.0f}, {particleEndColor.a, 1.0f}});
    system.sizeOverLifetime.enabled = true;
    // With particleSize 0.8 and particleGrowth 2, a particle ends its life at 1.6 world units.
    system.sizeOverLifetime.size = platform::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, particleGrowth);
    platform::FeedbackAction action;
    action.type = platform::FeedbackActionType::Particles;
    action.label = "particles";
    action.particles.Reset(&gameObject());
    action.burstCount = particleBurst;
    action.duration = particleDuration;
    player.feedbacks.actions.push_back(action);
  }
  player_.Reset(&player);
}
