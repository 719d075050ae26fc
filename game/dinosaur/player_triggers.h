// The volumes on the dinosaur's children that tell it what comes into reach.
#pragma once

#include "platform/core/core.h"

namespace platform {
class Collider;
class CapsuleCollider;
class SphereCollider;
}  // namespace platform

class Player;

// The bite volume in front of the jaws: a capsule trigger.
class PlayerAttackTrigger : public platform::Component {
public:
  platform::Ref<Player> player;
  platform::Ref<platform::CapsuleCollider> trigger;
  float triggerHeight = 2.5f;  // vertical centre offset

  void SetTriggerParameters(float area, float height, float frontDistance);
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
};

// The highlight volume around the dinosaur: a sphere trigger.
class PlayerHighlightTrigger : public platform::Component {
public:
  platform::Ref<Player> player;
  platform::Ref<platform::SphereCollider> trigger;

  void SetTriggerParameters(float radius);
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
};
