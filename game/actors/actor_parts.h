// What the actors' templates are made of: coloured primitives for their models, a kinematic body
// with its colliders, and a small procedural rig that makes walkers bob and swing their legs from
// the animation parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/feedback/feedback.h"

namespace platform {
class Animator;
class Collider;
class PathFollower;
}  // namespace platform

enum class ActorShape : int { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3 };

// One coloured primitive of a model, made into a mesh and renderer on wake.
class ActorPart : public platform::Component {
public:
  ActorShape shape = ActorShape::Box;
  // Box: size. Sphere: x is the diameter. Capsule and cylinder: x is the diameter, y the height.
  platform::Vector3 size{1.0f};
  platform::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool castShadows = true;

  void Awake() override;
};

// The actor's physics: a kinematic body without gravity (path following moves it), its body
// collider and, for throwable actors, a thrown-body collider that stays off until it is thrown.
class ActorBody : public platform::Component {
public:
  ActorShape shape = ActorShape::Box;
  platform::Vector3 size{1.0f};  // as ActorPart
  platform::Vector3 center{0.0f};
  float mass = 1.0f;
  bool throwable = false;
  // A body for the path follower to move; obstacles stand still and need none.
  bool withBody = true;

  void Awake() override;

  // Made on wake.
  platform::Ref<platform::Collider> bodyCollider;
  platform::Ref<platform::Collider> thrownCollider;
};

// Path following for walkers: a path follower and a target follower on the actor, made on wake
// and left disabled; the actor's behaviour switches them on.
class ActorMover : public platform::Component {
public:
  float endReachedDistance = 0.5f;  // world units
  float rotationSpeed = 540.0f;     // degrees per second

  void Awake() override;
};

// Which feedback of its actor a feedback part stands for.
enum class ActorFeedbackSlot : int { Consume = 0, Burning = 1, BurningStop = 2 };

// A feedback of an actor declared as data: a sound of the clip library and, optionally, a camera
// shake, made into a feedback player on wake. The actor takes it up for its slot.
class ActorFeedback : public platform::Component {
public:
  ActorFeedbackSlot slot = ActorFeedbackSlot::Consume;
  std::string sound;  // empty: none
  float volume = 1.0f;
  float pitchMin = 1.0f;
  float pitchMax = 1.0f;
  bool loop = false;
  float shake = 0.0f;  // camera shake amplitude (world units); 0: none
  float shakeDuration = 0.2f;

  void Awake() override;
  platform::FeedbackPlayer* Player() const { return player_.Get(); }

private:
  platform::Ref<platform::FeedbackPlayer> player_;
};

// Procedural walk for primitive models: while "isWalking" or "isRunning" is set and the object
// moves, the body bobs and the legs swing in opposite phase.
//
// A rig whose pose only shows (nothing the game aims or measures from hangs under its body or
// legs) may set unseenInterval: while no camera had it in view in the last rendered frame, it
// poses only every unseenInterval frames, with all the time since its last pose, so a crowd out
// of sight costs a fraction of one in sight. In view it poses every frame. The view test uses
// the reach of the rig's models round its pivot grown by viewMargin, so a rig about to come into
// view (the camera and the rig move between frames) or throwing a shadow into it is already
// posed every frame.
class ActorRig : public platform::Component {
public:
  platform::Ref<platform::Transform> body;
  std::vector<platform::Ref<platform::Transform>> legs;
  float bobHeight = 0.08f;     // world units
  float swingDegrees = 30.0f;  // leg swing either side
  float walkStepRate = 6.0f;   // radians of phase per second while walking
  float runStepRate = 12.0f;   // while running
  int unseenInterval = 1;      // frames between two poses out of view [1..60]; 1: every frame
  float viewMargin = 2.0f;     // world units around the models' box for the view test

  void Awake() override;
  void Update() override;
  // Back to the rest pose where it stands now (a restart or a respawn is no step to animate).
  void Rest();
  // Whether the last Update posed the rig (every frame in view, every unseenInterval out of it).
  bool posedLastUpdate() const { return posedLastUpdate_; }

private:
  bool InView();
  void Pose(float dt);

  platform::Ref<platform::Animator> animator_;
  platform::Vector3 bodyRest_{0.0f};
  std::vector<platform::Quaternion> legRest_;
  // What each leg was last posed to, and the swing that gave it: a leg still holding it needs
  // no new pose while the swing stays (a rig standing still keeps its legs at rest).
  struct LegPose {
    float angle = 0.0f;
    platform::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool posed = false;
  };
  std::vector<LegPose> legPosed_;
  platform::Vector3 lastPosition_{0.0f};
  float phase_ = 0.0f;
  // Time not yet posed (frames skipped out of view), and which of the unseen frames poses this
  // rig, so a crowd's skipped work is spread over the interval rather than bunched in one frame.
  float pendingTime_ = 0.0f;
  std::uint32_t slot_ = 0;
  bool posedLastUpdate_ = false;
  // How far its models reach from the pivot, in its own units; measured at the first view test.
  float reach_ = -1.0f;
};
