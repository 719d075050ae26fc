// What breaks apart: an explosion that throws a set of bodies out from its centre, sliding that
// carries bodies along a direction until they are past a box's bottom, and the debris piece that
// plays both when an effect pool hands it out.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class BoxCollider;
class Collider;
class Rigidbody;
}  // namespace platform

class Explode : public platform::Component {
public:
  float explosionForce = 1.0f;   // impulse at the centre [>= 0]
  float explosionRadius = 1.0f;  // world units; the push falls to zero there [>= 0]
  std::vector<platform::Ref<platform::Rigidbody>> rigidBodies;
  std::vector<platform::Ref<platform::GameObject>> particles;  // shown by the explosion
  platform::Vector3 explodeOrigin{0.0f};
  bool autoStart = false;

  void Start() override;
  // Shows the particles and throws the bodies out from where the component stands now (a pooled
  // piece moves between explosions).
  void Explosion();
};

class SlideAlongCollider : public platform::Component {
public:
  platform::Ref<platform::BoxCollider> boxCollider;  // the slide ends below its bottom
  platform::Vector3 gravity{0.0f, -3.0f, 0.0f};      // local direction and speed [wu/s]
  platform::AnimationCurve slideSpeedOverTime = platform::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);

  // Makes the collider's body kinematic and carries it along; once below the box (or made
  // dynamic by something else) it falls under gravity again.
  void Slide(platform::Collider& collider);
  void Restart();
  int Sliding() const { return sliding_; }
  // Keeps the frames of `bodies` slides running at once.
  void ReserveSlides(std::size_t bodies);

private:
  platform::Routine _Slide(platform::Ref<platform::Rigidbody> body);
  platform::RoutineFrames frames_;
  int sliding_ = 0;
};

// A piece of rubble handed out by an effect pool: its chunks are put back together, blown apart,
// and after `sinkDelay` seconds slide down out of sight.
class DebrisPiece : public platform::Component {
public:
  platform::Ref<Explode> explode;
  platform::Ref<SlideAlongCollider> slide;
  float sinkDelay = 1.2f;  // seconds [>= 0]

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Play();

private:
  // Finds the chunks and records the pose they are whole in, then keeps the frames of their
  // sinking: done when the pool first switches the piece off, so no play has to.
  void CaptureRest();
  platform::Routine _Sink();
  platform::RoutineFrames sinkFrames_;
  bool restCaptured_ = false;
  std::vector<platform::Vector3> restPositions_;
  std::vector<platform::Quaternion> restRotations_;
  bool subscribed_ = false;
};
