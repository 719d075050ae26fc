/*
 * Turns the plain fields of an actor's parts into engine components on waking: mesh and material,
 * colliders and body, feedback player, path movement. Those fields must be set before Awake, which
 * reads them once. ActorRig goes on working afterwards: Awake stores the rest pose, Update gathers
 * time and decides whether this frame is posed, and Pose swings the legs and lifts the body from
 * that rest pose.
 */
#include "game/actors/actor_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "game/actors/consumable.h"
#include "platform/feedback/feedback.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

using platform::Vector3;

namespace {

// Forty people of one kind share their meshes and materials. On low memory the caches drop the
// entries no actor uses any more.
platform::MeshPtr SharedMesh(ActorShape shape, Vector3 size) {
  static std::map<std::tuple<int, float, float, float>, platform::MeshPtr> cache;
  // A static initialiser runs once, so the unloader is registered on the first call and not again
  // at each lookup.
  static const int unloader = platform::Resources::AddUnloader([] { return platform::Resources::EraseUnused(cache); });
  (void)unloader;
  // Sizes match only when exactly equal. The mesh is shared, so altering it for one actor would
  // alter it for the others.
  auto key = std::make_tuple(static_cast<int>(shape), size.x, size.y, size.z);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  platform::MeshPtr mesh;
  switch (shape) {
    case ActorShape::Box:
      mesh = platform::Primitives::Box(size);
      break;
    case ActorShape::Sphere:
      mesh = platform::Primitives::Sphere(size.x * 0.5f, 14, 10);
      break;
    case ActorShape::Capsule:
      // The height is never less than the diameter: a size of 0.5 by 0.3 gives radius 0.25 and
      // height 0.5, a ball. AddCollider applies the same limit, which keeps shape and collider
      // alike.
      mesh = platform::Primitives::Capsule(size.x * 0.5f, std::max(size.y, size.x), 12);
      break;
    case ActorShape::Cylinder:
      mesh = platform::Primitives::Cylinder(size.x * 0.5f, size.y, 14);
      break;
  }
  cache.emplace(key, mesh);
  return mesh;
}

platform::MaterialPtr SharedMaterial(platform::Color color) {
  static std::map<std::tuple<float, float, float, float>, platform::MaterialPtr> cache;
  static const int unloader = platform::Resources::AddUnloader([] { return platform::Resources::EraseUnused(cache); });
  (void)unloader;
  auto key = std::make_tuple(color.r, color.g, color.b, color.a);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  platform::MaterialPtr material = platform::Material::Create(color, "Actor");
  cache.emplace(key, material);
  return material;
}

platform::Collider& AddCollider(platform::GameObject& object, ActorShape shape, Vector3 size, Vector3 center) {
  platform::Collider* collider = nullptr;
  switch (shape) {
    case ActorShape::Box:
    case ActorShape::Cylinder: {
      auto& box = object.AddComponent<platform::BoxCollider>();
      // A cylinder gets a box as deep as it is wide, since its mesh is built from size.x and
      // size.y alone; size.z is ignored.
      box.SetSize(shape == ActorShape::Box ? size : Vector3(size.x, size.y, size.x));
      collider = &box;
      break;
    }
    case ActorShape::Sphere: {
      auto& sphere = object.AddComponent<platform::SphereCollider>();
      sphere.SetRadius(size.x * 0.5f);
      collider = &sphere;
      break;
    }
    case ActorShape::Capsule: {
      auto& capsule = object.AddComponent<platform::CapsuleCollider>();
      capsule.SetRadius(size.x * 0.5f);
      capsule.SetHeight(std::max(size.y, size.x));
      collider = &capsule;
      break;
    }
  }
  collider->SetCenter(center);
  return *collider;
}

}  // namespace

void ActorPart::Awake() {
  gameObject().AddComponent<platform::MeshFilter>().SetSharedMesh(SharedMesh(shape, size));
  auto& renderer = gameObject().AddComponent<platform::MeshRenderer>();
  renderer.SetSharedMaterial(SharedMaterial(color));
  renderer.shadowCastingMode = castShadows ? platform::ShadowCastingMode::On : platform::ShadowCastingMode::Off;
}

void ActorBody::Awake() {
  platform::GameObject& object = gameObject();
  bodyCollider.Reset(&AddCollider(object, shape, size, center));
  if (!withBody && !throwable) return;
  auto& body = object.AddComponent<platform::Rigidbody>();
  body.SetMass(mass);
  // Kinematic and without gravity, so physics does not move the actor until something switches
  // this off.
  body.SetIsKinematic(true);
  body.SetUseGravity(false);
  if (!throwable) return;
  // Slightly smaller, so a thrown body does not start wedged in what it stood against.
  platform::Collider& thrown = AddCollider(object, shape, size * 0.9f, center);
  // Off from the start, so only the full-size collider counts until the two are swapped.
  thrown.SetEnabled(false);
  thrownCollider.Reset(&thrown);
  // An object that already carries a YeetMe keeps it and is only given the new body.
  YeetMe* existing = object.GetComponent<YeetMe>();
  YeetMe& yeet = existing != nullptr ? *existing : object.AddComponent<YeetMe>();
  yeet.rb.Reset(&body);
}

void ActorFeedback::Awake() {
  auto& player = gameObject().AddComponent<platform::FeedbackPlayer>();
  if (!sound.empty())
    player.feedbacks.actions.push_back(platform::FeedbackAction::Sound(sound, volume, pitchMin, pitchMax, loop));
  if (shake > 0.0f) player.feedbacks.actions.push_back(platform::FeedbackAction::CameraShake(shake, shakeDuration));
  player.Initialization();  // readied with the actor, so its first play in a fight allocates nothing
  player_.Reset(&player);
}

void ActorMover::Awake() {
  auto& path = gameObject().AddComponent<platform::PathFollower>();
  path.endReachedDistance = endReachedDistance;
  path.rotationSpeed = rotationSpeed;
  // Both followers start switched off, so an actor stands still until one of them is enabled.
  path.SetEnabled(false);
  gameObject().AddComponent<platform::TargetFollower>().SetEnabled(false);
}

void ActorRig::Awake() {
  animator_.Reset(GetComponent<platform::Animator>());
  if (!animator_) animator_.Reset(&gameObject().AddComponent<platform::Animator>());
  if (platform::Transform* b = body.Get()) bodyRest_ = b->localPosition();
  legRest_.clear();
  // A missing leg still gets an entry, which keeps legs, legRest_ and legPosed_ on the same index.
  for (auto& leg : legs) legRest_.push_back(leg ? leg->localRotation() : platform::Quat::Identity);
  legPosed_.assign(legRest_.size(), LegPose{});
  lastPosition_ = transform().position();
  slot_ = static_cast<std::uint32_t>(GetInstanceID());
}

void ActorRig::Rest() {
  phase_ = 0.0f;
  pendingTime_ = 0.0f;
  if (platform::Transform* b = body.Get()) b->SetLocalPosition(bodyRest_);
  // The second limit skips legs added after Awake, which have no stored rest rotation.
  for (std::size_t i = 0; i < legs.size() && i < legRest_.size(); ++i) {
    if (platform::Transform* leg = legs[i].Get()) leg->SetLocalRotation(legRest_[i]);
  }
  // Without this, a move made before resting would count as a step in the next Pose.
  lastPosition_ = transform().position();
}

bool ActorRig::InView() {
  const platform::Transform& root = transform();
  const platform::Matrix4x4& world = root.localToWorldMatrix();
  // Negative means not measured yet. The models are walked once, and later calls reuse the result.
  if (reach_ < 0.0f) {
    // How far the models reach from the pivot as they stand now, in the rig's own units; a step
    // moves them by a fraction of the margin.
    reach_ = 0.0f;
    const platform::Matrix4x4 toLocal = glm::inverse(world);
    gameObject().ForEachComponentInChildren<platform::Renderer>(
        [&](platform::Renderer& r) {
          const platform::Bounds local = r.bounds().Transformed(toLocal);
          // Takes the larger distance on each axis: corners (-1, 0, -1) and (0.5, 2, 1) give (1,
          // 2, 1), a reach of about 2.45.
          reach_ = std::max(reach_, glm::length(glm::max(glm::abs(local.min()), glm::abs(local.max()))));
        },
        true);
  }
  // A box round the sphere the models can reach in any pose and turn, at the rig's scale.
  const float scale =
      std::max({glm::length(Vector3(world[0])), glm::length(Vector3(world[1])), glm::length(Vector3(world[2]))});
  // The largest axis scale covers an unevenly scaled rig. The margin is added after scaling, so it
  // stays in world units.
  const platform::Bounds box{Vector3(world[3]), Vector3(reach_ * scale + viewMargin)};
  return platform::Renderer::InView(box, gameObject().layer());
}

void ActorRig::Update() {
  if (animator_.Get() == nullptr) return;
  pendingTime_ += platform::Time::DeltaTime();
  // At least 1, since the remainder below would otherwise divide by zero.
  const auto interval = static_cast<std::uint32_t>(std::max(unseenInterval, 1));
  // Out of view, a rig is still posed once per interval, and slot_ spreads the rigs over the
  // frames: with interval 4 and slot 6, frames 2, 6 and 10 qualify. InView comes last, so its cost
  // is spared when a cheaper test already decides.
  posedLastUpdate_ =
      interval == 1 || (static_cast<std::uint32_t>(platform::Time::FrameCount()) + slot_) % interval == 0 || InView();
  if (!posedLastUpdate_) return;
  // Includes the frames skipped since the last pose: three skipped and one current frame of 0.02 s
  // make 0.08 s, so the stride keeps its pace.
  const float dt = pendingTime_;
  pendingTime_ = 0.0f;
  Pose(dt);
}

void ActorRig::Pose(float dt) {
  platform::Animator* a = animator_.Get();
  static const std::int32_t kWalk = platform::Animator::StringToHash("isWalking");
  static const std::int32_t kRun = platform::Animator::StringToHash("isRunning");
  const Vector3 position = transform().position();
  Vector3 moved = position - lastPosition_;
  moved.y = 0.0f;
  lastPosition_ = position;
  // The limit is a speed of 0.05 units per second, so at 0.02 s a move must exceed 0.001 units.
  // Height was zeroed above, so falling does not count as walking.
  const bool moving = dt > 0.0f && glm::length(moved) > 0.05f * dt;
  const bool running = a->GetBool(kRun);
  const bool walking = a->GetBool(kWalk);
  float amount = 0.0f;
  if (moving && (running || walking)) {
    // The phase is kept while standing, where amount is 0, so the stride resumes from where it
    // stopped.
    phase_ += (running ? runStepRate : walkStepRate) * dt * a->speed();
    amount = 1.0f;
  }
  const float wave = std::sin(phase_) * amount;
  if (platform::Transform* b = body.Get()) {
    // The absolute value lifts the body on both halves of the swing, twice per cycle. With
    // bobHeight 0.1 and wave -0.5 it rises 0.05 walking and 0.08 running.
    b->SetLocalPosition(bodyRest_ + Vector3(0.0f, std::abs(wave) * bobHeight * (running ? 1.6f : 1.0f), 0.0f));
  }
  for (std::size_t i = 0; i < legs.size() && i < legRest_.size(); ++i) {
    platform::Transform* leg = legs[i].Get();
    if (leg == nullptr) continue;
    // Neighbouring legs swing opposite ways: 30 degrees at wave 0.5 puts leg 0 at 15 and leg 1 at
    // -15.
    const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
    const float angle = glm::radians(swingDegrees * wave * sign);
    LegPose& posed = legPosed_[i];
    // Spares the transform write when nothing changed, as with standing legs. Comparing the
    // rotation too catches a leg that something else has turned since.
    if (posed.posed && posed.angle == angle && leg->localRotation() == posed.rotation) continue;
    leg->SetLocalRotation(legRest_[i] * glm::angleAxis(angle, Vector3(1.0f, 0.0f, 0.0f)));
    // Stores the rotation read back from the leg, so the next exact comparison is against what the
    // transform really reports.
    posed = LegPose{angle, leg->localRotation(), true};
  }
}
