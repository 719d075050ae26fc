// A feedback of the dinosaur or its pack declared as data: a sound of the clip library, a camera
// shake and a particle system (a burst, or a stream while the feedback plays), made into a
// feedback player on wake. The owner takes it up for its slot when it initializes.
#pragma once

#include <string>

#include "platform/core/core.h"
#include "platform/feedback/feedback.h"

enum class DinoFeedbackSlot : int {
  Dash = 0,
  TakeDamage,
  BiteEnemy,
  Flamethrower,
  FlamethrowerReady,
  Earthquake,
  PackTacticsStart,
  PackTacticsEnd,
  GodMode,
  GodModeEnd,
  Grow,
  EatOrganismSmall,
  EatOrganismLarge,
  MemberSpawn,
  MemberDespawn,
  MemberEat,
};

enum class DinoParticleShape : int { Cone = 0, Sphere = 1, Hemisphere = 2, Circle = 3 };

class DinoFeedback : public platform::Component {
public:
  DinoFeedbackSlot slot = DinoFeedbackSlot::Dash;
  std::string sound;  // empty: none
  float volume = 1.0f;
  float pitchMin = 1.0f;
  float pitchMax = 1.0f;
  bool loop = false;
  float shake = 0.0f;          // camera shake amplitude, world units; 0: none
  float shakeDuration = 0.2f;  // seconds [> 0]

  // Particles: none while particleColor's alpha is 0.
  platform::Color particleColor{1.0f, 1.0f, 1.0f, 0.0f};
  platform::Color particleEndColor{1.0f, 1.0f, 1.0f, 0.0f};  // faded to over a particle's life
  int particleBurst = 0;          // > 0: that many at once; 0: a stream while the feedback plays
  float particleRate = 60.0f;     // particles per second of a stream [>= 0]
  float particleDuration = 0.0f;  // seconds a stream runs; 0: until the feedback is stopped
  DinoParticleShape particleShape = DinoParticleShape::Cone;
  float particleAngle = 15.0f;    // cone opening, degrees [0..90]
  float particleRadius = 0.3f;    // world units [>= 0]
  float particleSpeed = 10.0f;    // world units per second
  float particleLifetime = 0.8f;  // seconds [> 0]
  float particleSize = 0.8f;      // world units [>= 0]
  float particleGrowth = 2.0f;    // size at the end of a particle's life, as a multiple [>= 0]
  float particleGravity = 0.0f;   // multiples of 9.81 m/s^2 downwards
  int maxParticles = 200;         // [>= 1]
  // World: particles stay where they were made (dust, sparks). Off: they move with the feedback's
  // object, so a stream from the jaws stays in front of a running dinosaur.
  bool particleWorldSpace = true;

  void Awake() override;
  platform::FeedbackPlayer* Player() const { return player_.Get(); }

private:
  platform::Ref<platform::FeedbackPlayer> player_;
};
