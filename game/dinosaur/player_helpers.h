// Small helpers the dinosaur's files share: optional feedbacks, the consumable behind a collider
// and the player camera. Private to the dinosaur room.
#pragma once

#include "game/actors/consumable.h"
#include "platform/feedback/feedback.h"
#include "platform/physics/physics.h"
#include "template/game_controller.h"

namespace dino_detail {

inline void Play(const platform::Ref<platform::FeedbackPlayer>& feedback) {
  if (platform::FeedbackPlayer* f = feedback.Get()) f->PlayFeedbacks();
}

inline void Stop(const platform::Ref<platform::FeedbackPlayer>& feedback) {
  if (platform::FeedbackPlayer* f = feedback.Get()) f->StopFeedbacks();
}

inline bool IsPlaying(const platform::Ref<platform::FeedbackPlayer>& feedback) {
  platform::FeedbackPlayer* f = feedback.Get();
  return f != nullptr && f->IsPlaying();
}

// Searched upward, so a hit on any part of an actor finds the actor.
inline IConsumable* ConsumableOf(const platform::Collider* collider) {
  return collider != nullptr ? collider->gameObject().GetComponentInParent<IConsumable>() : nullptr;
}

inline IFollowCamera* CameraRig(GameBehaviour* camera) {
  auto* controller = dynamic_cast<CameraController*>(camera);
  return controller != nullptr ? controller->PlayerCamera() : nullptr;
}

}  // namespace dino_detail
