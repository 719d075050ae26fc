/*
 * Puts a broken piece back together, blows it apart and lets its chunks sink. The debris piece
 * records each chunk's local pose while it is whole; each play restores those poses before Explode
 * throws the bodies, and a delayed routine then hands their colliders to SlideAlongCollider.
 * Explode owns the list of bodies and the poses are matched to it by index, so the list must keep
 * its order once they are recorded. A body's kinematic flag tells a slide whether it still carries
 * that body.
 */
#include "game/effects/debris_effects.h"

#include "game/effects/effect_pool.h"
#include "platform/physics/physics.h"

using platform::Vector3;

namespace {
constexpr float kDepthWithoutBox = 2.0f;  // world units
}  // namespace

// ---- explode --------------------------------------------------------------------------------

void Explode::Start() {
  explodeOrigin = transform().position();
  if (autoStart) Explosion();
}

void Explode::Explosion() {
  explodeOrigin = transform().position();
  for (auto& p : particles) {
    if (platform::GameObject* object = p.Get()) object->SetActive(true);
  }
  for (auto& b : rigidBodies) {
    platform::Rigidbody* body = b.Get();
    if (body == nullptr) continue;
    // Forces do not move a kinematic body, so it must be dynamic before the impulse. Chunks reset
    // by Play arrive here kinematic.
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
    body->AddExplosionForce(explosionForce, explodeOrigin, explosionRadius, 0.5f, platform::ForceMode::Impulse);
  }
}

// ---- slide ----------------------------------------------------------------------------------

void SlideAlongCollider::Slide(platform::Collider& collider) {
  platform::Rigidbody* body = collider.attachedRigidbody();
  if (body == nullptr || !gameObject().activeInHierarchy()) return;
  // Set before the routine starts: _Slide takes a non-kinematic body as let go and would end on
  // its first pass.
  body->SetIsKinematic(true);
  StartCoroutine(_Slide(platform::Ref<platform::Rigidbody>(body)));
}

// Direction and lowest height are fixed when the slide starts. With gravity (0, -3, 0), no
// rotation, a curve value of 1 and a 0.02 s frame, a body moves 0.06 down per frame; without a
// box, and with this object at y = 5, it is let go below y = 3.
platform::Routine SlideAlongCollider::_Slide(platform::Ref<platform::Rigidbody> body) {
  ++sliding_;
  const Vector3 direction = transform().TransformDirection(gravity);
  // Without a box the slide ends a little below the ground the piece stands on.
  const float lowest = boxCollider ? boxCollider->bounds().min().y : transform().position().y - kDepthWithoutBox;
  float elapsed = 0.0f;
  while (true) {
    platform::Rigidbody* b = body.Get();
    if (b == nullptr) break;
    // Someone else let go of it (a hit, a throw): it falls from where it is.
    if (!b->isKinematic() || b->transform().position().y < lowest) {
      b->SetIsKinematic(false);
      b->SetUseGravity(true);
      break;
    }
    const float dt = platform::Time::DeltaTime();
    b->transform().SetPosition(b->transform().position() + direction * dt * slideSpeedOverTime.Evaluate(elapsed));
    elapsed += dt;
    co_await platform::NextFrame{};
  }
  --sliding_;
}

// Stopped routines never reach the decrement at their end, so the count is zeroed by hand.
void SlideAlongCollider::Restart() {
  StopAllCoroutines();
  sliding_ = 0;
}

void SlideAlongCollider::ReserveSlides(std::size_t bodies) {
  if (frames_.count() != bodies) frames_ = platform::RoutineFrames(_Slide({}), bodies);
}

// ---- debris ---------------------------------------------------------------------------------

void DebrisPiece::Awake() {
  if (!explode) explode.Reset(GetComponent<Explode>());
  if (!slide) slide.Reset(GetComponent<SlideAlongCollider>());
  if (EffectPoolTimedObject* timed = GetComponent<EffectPoolTimedObject>()) {
    timed->onAnimate.Add(this, &DebrisPiece::Play);
    subscribed_ = true;
  }
}

// The pool wakes each piece once, switched on and off, before any play: its chunks are whole then.
void DebrisPiece::OnDisable() {
  if (!restCaptured_) CaptureRest();
}

// Without an Explode it returns before the flag is set, so a later call tries again.
void DebrisPiece::CaptureRest() {
  Explode* e = explode.Get();
  if (e == nullptr) return;
  restCaptured_ = true;
  // Chunks built from primitives make their bodies on wake, so the file cannot name them.
  if (e->rigidBodies.empty()) {
    for (platform::Rigidbody* body : GetComponentsInChildren<platform::Rigidbody>(true))
      e->rigidBodies.emplace_back(body);
  }
  restPositions_.reserve(e->rigidBodies.size());
  restRotations_.reserve(e->rigidBodies.size());
  for (auto& b : e->rigidBodies) {
    platform::Rigidbody* body = b.Get();
    // A missing body still gets a placeholder pose, keeping entry i in step with rigidBodies[i].
    restPositions_.push_back(body != nullptr ? body->transform().localPosition() : Vector3(0.0f));
    restRotations_.push_back(body != nullptr ? body->transform().localRotation() : platform::Quat::Identity);
  }
  sinkFrames_ = platform::RoutineFrames(_Sink());
  if (SlideAlongCollider* s = slide.Get()) s->ReserveSlides(e->rigidBodies.size());
}

void DebrisPiece::OnDestroy() {
  if (!subscribed_) return;
  if (EffectPoolTimedObject* timed = GetComponent<EffectPoolTimedObject>()) timed->onAnimate.Remove(this);
}

void DebrisPiece::Play() {
  Explode* e = explode.Get();
  if (e == nullptr) return;
  if (SlideAlongCollider* s = slide.Get()) s->Restart();
  // Must come before the bodies are thrown, or scattered chunks would be recorded as the whole
  // pose.
  if (!restCaptured_) CaptureRest();
  // Whole again before it breaks: a pooled piece comes back as it was made.
  for (std::size_t i = 0; i < e->rigidBodies.size() && i < restPositions_.size(); ++i) {
    platform::Rigidbody* body = e->rigidBodies[i].Get();
    if (body == nullptr) continue;
    body->SetIsKinematic(true);
    body->SetVelocity(Vector3(0.0f));
    body->SetAngularVelocity(Vector3(0.0f));
    body->transform().SetLocalPosition(restPositions_[i]);
    body->transform().SetLocalRotation(restRotations_[i]);
  }
  e->Explosion();
  // Ends the wait of an earlier play. With a sinkDelay of 1.2, a replay after 0.5 s would
  // otherwise start sinking 0.7 s in.
  StopAllCoroutines();
  StartCoroutine(_Sink());
}

platform::Routine DebrisPiece::_Sink() {
  co_await platform::WaitForSeconds{sinkDelay};
  SlideAlongCollider* s = slide.Get();
  Explode* e = explode.Get();
  if (s == nullptr || e == nullptr) co_return;
  for (auto& b : e->rigidBodies) {
    platform::Rigidbody* body = b.Get();
    if (body == nullptr) continue;
    if (platform::Collider* c = body->gameObject().GetComponent<platform::Collider>()) s->Slide(*c);
  }
}
