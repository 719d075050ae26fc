// A burst of particles that flies from a point to a target: the experience the last run earned,
// flying from the score to the unlock progress bar.
#pragma once

#include <optional>

#include "game/screens/particle_attractor_move.h"
#include "template/game_controller.h"

class UI_TargetedParticles : public GameBehaviour {
public:
  platform::Ref<platform::ParticleSystem> particles;
  platform::Ref<ParticleAttractorMove> seeker;
  int amountToFire = 25;        // the amount of the last Fire
  float fallbackSpeed = 10.0f;  // world units per second when Fire names no speed [>= 0]

  void OnInitialize() override {}
  void Fire(int amount, platform::Vector3 startingPos, platform::Transform* target,
            std::optional<float> speed = std::nullopt);
  void FireAgain();
};
