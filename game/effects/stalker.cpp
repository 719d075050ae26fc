/*
 * Moves an object towards a target a step at a time. Goal picks the destination and KeepIgnored
 * holds back the excluded axes; Step turns that into the next position and raises onDone on
 * arrival. LateUpdate writes the result to the transform, while StalkerBody hands it to its rigid
 * body in FixedUpdate. StalkerScreen replaces only Goal, so it shares the movement and arrival
 * logic.
 */
#include "game/effects/stalker.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

using platform::Vector3;

Vector3 Stalker::Goal() const {
  const platform::Transform* t = target.Get();
  if (t == nullptr) return transform().position();
  return KeepIgnored(t->position() + offset);
}

Vector3 Stalker::KeepIgnored(Vector3 goal) const {
  const Vector3 here = transform().position();
  if ((ignore & X) != 0) goal.x = here.x;
  if ((ignore & Z) != 0) goal.z = here.z;
  // The three height rules exclude each other, in this order: Y wins over BelowY0, which wins over
  // LowerY.
  if ((ignore & Y) != 0) {
    goal.y = here.y;
  } else if ((ignore & BelowY0) != 0) {
    // A goal at height -2 becomes 0.
    goal.y = std::max(goal.y, 0.0f);
  } else if ((ignore & LowerY) != 0 && goal.y < here.y) {
    // The object may rise to its goal but not sink to it.
    goal.y = here.y;
  }
  return goal;
}

void Stalker::Stalk(platform::Transform* newTarget) {
  target.Reset(newTarget);
  // Lets onDone be raised again for the new target, even if it is already within reach.
  arrived_ = false;
}

void Stalker::StalkAtOnce(platform::Transform* newTarget) {
  Stalk(newTarget);
  Once();
}

void Stalker::Stop() { target.Reset(); }

void Stalker::Once() {
  if (target) transform().SetPosition(Goal());
}

Vector3 Stalker::Step(Vector3 current, float dt) {
  const Vector3 goal = Goal();
  // Instant mode leaves before the arrival check, so it raises no onDone.
  if (movementType == MovementType::Instant) return goal;
  if (glm::distance(current, goal) <= precision) {
    if (!arrived_) {
      // Set before the event: a listener that calls Stalk clears the flag, and setting it
      // afterwards would undo that.
      arrived_ = true;
      onDone.Invoke();
    }
    return current;
  }
  arrived_ = false;
  // Also keeps the division by speed below away from zero.
  if (!(speed > 0.0f)) return current;
  if (movementType == MovementType::MoveTowards) return platform::Vec3::MoveTowards(current, goal, speed * dt);
  // A speed of 3 gives a smoothing time of about 0.33 s. The velocity member carries the motion
  // over from one step to the next.
  return platform::Vec3::SmoothDamp(current, goal, velocity, 1.0f / speed, std::numeric_limits<float>::infinity(), dt);
}

void Stalker::LateUpdate() {
  // A body-driven stalker moves in FixedUpdate; moving it here as well would apply two steps.
  if (!target || MovesInPhysics()) return;
  transform().SetPosition(Step(transform().position(), platform::Time::DeltaTime()));
}

void StalkerBody::Awake() {
  if (!physicsBody) physicsBody.Reset(GetComponent<platform::Rigidbody>());
}

void StalkerBody::FixedUpdate() {
  platform::Rigidbody* body = physicsBody.Get();
  if (!target || body == nullptr) return;
  body->MovePosition(Step(body->position(), platform::Time::FixedDeltaTime()));
}

Vector3 StalkerScreen::Goal() const {
  const platform::Transform* t = target.Get();
  if (t == nullptr) return transform().position();
  platform::Camera* camera = screenCamera ? screenCamera.Get() : platform::Camera::main();
  if (camera == nullptr) return transform().position();
  const Vector3 world = t->position();
  Vector3 goal = transform().position();
  switch (conversionType) {
    case ConversionType::WorldToScreen: {
      const Vector3 screen = camera->WorldToScreenPoint(world);
      // The object keeps its own z; the offset is in screen units.
      goal = Vector3(screen.x, screen.y, goal.z) + offset;
      break;
    }
    case ConversionType::WorldToView: {
      const Vector3 view = camera->WorldToViewportPoint(world);
      if (const platform::RectTransform* root = rootCanvasRect.Get()) {
        const auto corners = root->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
        const Vector3 size = corners[2] - corners[0];
        // Viewport shares are spread over the rectangle: 0.5 across corners at x 100 and 900 gives
        // 500.
        goal = Vector3(corners[0].x + view.x * size.x, corners[0].y + view.y * size.y, goal.z) + offset;
      } else {
        goal = Vector3(view.x * static_cast<float>(platform::Screen::width()),
                       view.y * static_cast<float>(platform::Screen::height()), goal.z) +
               offset;
      }
      break;
    }
    case ConversionType::ScreenToWorld:
      // The offset is added before the conversion, so its z changes the distance from the camera.
      goal = camera->ScreenToWorldPoint(world + offset);
      break;
  }
  return KeepIgnored(goal);
}
