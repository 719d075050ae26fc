/*
 * Gives an actor its life in a run: health, fire, roaming round its starting point, being eaten or
 * thrown, and coming back. OnInitialize finds the parts and records the values that Restart later
 * returns to, so it has to run first. An update burns, asks CanCompute about the distance to the
 * predator and then roams. Being eaten or thrown starts _Hide, which deactivates the object after
 * a wait; Restart cancels that wait and makes the actor ready again.
 */
#include "game/actors/base_enemy.h"

#include <cmath>

#include "game/actors/actor_parts.h"
#include "platform/feedback/feedback.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

using platform::Vector3;

BaseEnemy::BaseEnemy() = default;
BaseEnemy::~BaseEnemy() = default;

// Works once, and a reference that is already set is kept. The order matters: the thrown collider
// is known before the search for a body collider, which must skip it, and the mesh before the
// material taken from it.
void BaseEnemy::ResolveParts() {
  if (partsResolved_) return;
  partsResolved_ = true;
  // Templates built from primitives make their renderers, bodies and colliders on wake, so a
  // reference the file could not name is taken from the object's own parts.
  if (ActorBody* parts = GetComponent<ActorBody>()) {
    if (!boxCollider) boxCollider = parts->bodyCollider;
    if (!yeetCollider) yeetCollider = parts->thrownCollider;
  }
  if (!yeetMe) yeetMe.Reset(GetComponent<YeetMe>());
  for (ActorFeedback* f : GetComponentsInChildren<ActorFeedback>(true)) {
    platform::Ref<platform::FeedbackPlayer>* slot = f->slot == ActorFeedbackSlot::Consume   ? &feedbackOnConsume
                                                    : f->slot == ActorFeedbackSlot::Burning ? &burningFeedback
                                                                                            : &burningStopFeedback;
    // The first feedback found for a slot wins; later ones for the same slot are ignored.
    if (!*slot) slot->Reset(f->Player());
  }
  if (!boxCollider) {
    for (platform::Collider* c : gameObject().GetComponents<platform::Collider>()) {
      if (!c->isTrigger() && c != yeetCollider.Get()) {
        boxCollider.Reset(c);
        break;
      }
    }
  }
  if (!rBody) rBody.Reset(GetComponent<platform::Rigidbody>());
  if (!aiPathing) aiPathing.Reset(GetComponent<platform::PathFollower>());
  if (!destinationSetter) destinationSetter.Reset(GetComponent<platform::TargetFollower>());
  if (!animator) animator.Reset(GetComponentInChildren<platform::Animator>(true));
  // The walk and run poses are declared now (at their current values), so the first step in play
  // adds no parameter to the animator.
  if (platform::Animator* a = animator.Get()) {
    a->SetBool(walk.hash(), a->GetBool(walk.hash()));
    a->SetBool(run.hash(), a->GetBool(run.hash()));
  }
  if (!mesh && !skinnedMesh) mesh.Reset(GetComponentInChildren<platform::MeshRenderer>(true));
  if (!baseMat) {
    if (platform::MeshRenderer* r = mesh.Get()) {
      baseMat = r->sharedMaterial();
    } else if (platform::SkinnedMeshRenderer* s = skinnedMesh.Get()) {
      baseMat = s->sharedMaterial();
    }
  }
  if (!redHighlightMat && baseMat) {
    // The tint goes on a clone, since baseMat may be shared with other renderers.
    redHighlightMat = baseMat->Clone();
    redHighlightMat->SetColor(platform::Color(0.9f, 0.15f, 0.1f, 1.0f));
  }
}

// The current position becomes both the restart point and the centre of roaming. The model starts
// hidden and stays so until CanCompute finds it near enough to render.
void BaseEnemy::OnInitialize() {
  ResolveParts();
  if (platform::PathFollower* path = aiPathing.Get()) {
    path->maxSpeed = static_cast<float>(moveSpeed);
    path->repathRate = 5.0f;
  }
  maxHealth = health;
  startingPosition = transform().position();
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(false);
  ResetRoaming();
}

void BaseEnemy::ResetRoaming() { roamingTimer = Timer(roamTime.GetRandom(), true); }

void BaseEnemy::Restart() {
  // A hide still waiting, or fire still burning from the last run, ends here.
  StopAllCoroutines();
  if (onFire) {
    onFire = false;
    if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
  }
  health = maxHealth;
  gameObject().SetActive(true);
  // _Hide detaches the object and PutAway moves it under its keeper, so it returns to the level
  // before its position is set.
  if (IRun* run = RunOf(*this)) {
    if (platform::Transform* root = run->LevelRoot()) transform().SetParent(root);
  }
  transform().SetPosition(startingPosition);
  transform().SetRotation(platform::Quat::Identity);
  if (platform::PathFollower* path = aiPathing.Get()) path->Teleport(startingPosition);
  healthBar.Forget();
  alive = true;
  if (platform::Collider* c = boxCollider.Get()) c->SetEnabled(true);
  ChangeMat(false, false);
  // Undoes TryToYeet: the body is left still, kinematic and without gravity, so path following can
  // move it again.
  if (CanYeet()) {
    if (platform::Collider* c = yeetCollider.Get()) c->SetEnabled(false);
    if (platform::Rigidbody* body = rBody.Get()) {
      body->SetVelocity(Vector3(0.0f));
      body->SetAngularVelocity(Vector3(0.0f));
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
    }
  }
  // Standing: only a pose that is set is cleared, so a restart adds no parameter to the animator.
  if (platform::Animator* a = animator.Get()) {
    if (a->GetBool(walk.hash())) a->SetBool(walk.hash(), false);
    if (a->GetBool(run.hash())) a->SetBool(run.hash(), false);
  }
  if (ActorRig* rig = GetComponent<ActorRig>()) rig->Rest();
}

// startingPosition has to change before Restart, which moves the actor there. With standInPlace
// set, the first turn of Roam starts a walk.
void BaseEnemy::Respawn(Vector3 at) {
  startingPosition = at;
  Restart();
  ResetRoaming();
  standInPlace = true;
}

void BaseEnemy::PutAway(platform::Transform* keeper) {
  StopAllCoroutines();
  if (onFire) {
    onFire = false;
    if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
  }
  healthBar.Release(*this);
  if (IPredator* predator = Predator()) predator->RemoveTarget(this);
  gameObject().SetActive(false);
  transform().SetParent(keeper);
}

// More than a question: it also switches the model on or off by the render distance, which is
// judged apart from the compute distance returned. Without a predator the model is left as it is
// and the answer is false.
bool BaseEnemy::CanCompute() {
  IPredator* predator = Predator();
  if (predator == nullptr) return false;
  const ArtSettings& art = GetArtSettings();
  const Vector3 p = predator->PredatorTransform().position();
  const Vector3 e = transform().position();
  if (platform::Transform* v = visuals.Get()) {
    const bool render = art.CanRender(e, p);
    if (render != v->gameObject().activeSelf()) v->gameObject().SetActive(render);
    modelFrame_ = platform::Time::FrameCount();
  }
  return art.CanCompute(e, p);
}

// Fire burns at any distance, while roaming needs the predator near enough.
void BaseEnemy::HandleUpdate() {
  if (!gameObject().activeInHierarchy()) return;
  Burn();
  if (CanCompute()) Roam();
}

void BaseEnemy::HandleComputedUpdate() {
  if (!gameObject().activeInHierarchy()) return;
  Burn();
  Roam();
}

// The hit is tested before the end of the fire, so one due in the last frame still lands. With
// damage 2, interval 1 and duration 3 there is one hit at ignition and up to three more, 8 in all.
void BaseEnemy::Burn() {
  if (!onFire) return;
  if (fireDotInterval.IsDone()) {
    TakeDamage(fireDamage, true);
    fireDotInterval.Start();
  }
  if (fireDotDuration.IsDone()) StopBurning();
}

// Alternates between standing and walking when the timer runs out. Targets are offsets from
// startingPosition, not from where the actor stands, so it does not drift away: with start (10, 0,
// 10), roamingDistance 5, i = 1 and j = -1 it heads for (15, 0, 5).
void BaseEnemy::Roam() {
  if (!roamingTimer.IsDone()) return;
  platform::PathFollower* path = aiPathing.Get();
  if (!standInPlace) {
    if (path != nullptr) path->SetEnabled(false);
    roamingTimer.StartOnce(roamTime.GetRandom());
    standInPlace = true;
  } else {
    if (path != nullptr) path->SetEnabled(true);
    roamingTimer.StartOnce(roamTime.GetRandom());
    const MinMaxInt step(-1, 1);
    const float i = static_cast<float>(step.GetRandom());
    const float j = static_cast<float>(step.GetRandom());
    if (path != nullptr)
      path->SetDestination(startingPosition + Vector3(roamingDistance * i, 0.0f, roamingDistance * j));
    standInPlace = false;
  }
}

void BaseEnemy::StopBurning() {
  onFire = false;
  if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
  if (platform::FeedbackPlayer* f = burningStopFeedback.Get()) f->PlayFeedbacks();
}

void BaseEnemy::TakeDamage(float damage, bool /*consumeDamage*/) {
  health -= damage;
  if (health > 0.0f || !alive) return;
  // The killing hit; anything after it only lowers health.
  alive = false;
  // alive is already false here, so damage arriving while the kill is credited cannot credit it
  // twice.
  CreditKill(*this, KillCredit{.countKill = true, .score = scoreOnDestroy, .shown = scoreOnDestroy});
  healthBar.Release(*this);
  if (IPredator* predator = Predator()) predator->RemoveTarget(this);
}

void BaseEnemy::OnConsume() {
  if (gameObject().IsDestroyPending()) return;
  onFire = false;
  if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
  if (platform::FeedbackPlayer* f = burningStopFeedback.Get()) f->PlayFeedbacks();
  healthBar.Release(*this);
  if (healthGainedOnEat > 0) {
    if (IPredator* predator = Predator()) predator->RegainHealth(healthGainedOnEat);
  }
  if (platform::FeedbackPlayer* f = feedbackOnConsume.Get()) f->PlayFeedbacks(transform().position());
  if (gameObject().activeInHierarchy()) StartCoroutine(_Hide());
  alive = false;
}

// Followers and body collider go off before the wait and the object itself after it, so effects
// begun on it have time to show. The wait is 0.5 seconds when there are no gameplay settings.
platform::Routine BaseEnemy::_Hide() {
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  if (platform::Collider* c = boxCollider.Get()) c->SetEnabled(false);
  float wait = 0.5f;
  if (GameplaySettings* gameplay = GetGameSettings().gameplay.Get()) wait = gameplay->enemyDeathLength;
  co_await platform::WaitForSeconds{wait};
  transform().SetParent(nullptr);
  gameObject().SetActive(false);
}

// Fire on an actor already burning only restarts the duration; the damage and interval of the
// first fire stay, even if the new ones are stronger.
void BaseEnemy::SetOnFlames(float damage, float dotInterval, float duration) {
  if (onFire) {
    fireDotDuration.Start();
    return;
  }
  fireDotInterval = Timer(dotInterval);
  fireDotDuration = Timer(duration);
  fireDotInterval.Start();
  fireDotDuration.Start();
  onFire = true;
  fireDamage = damage;
  if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->PlayFeedbacks();
  if (platform::FeedbackPlayer* f = burningStopFeedback.Get()) f->StopFeedbacks();
  TakeDamage(damage, true);
}

// A highlight on something that can be eaten changes nothing; only an actor too big for the
// dinosaur turns red.
void BaseEnemy::ChangeMat(bool highlight, bool canConsume) {
  platform::MaterialPtr material;
  if (highlight) {
    if (canConsume || !redHighlightMat) return;
    material = redHighlightMat;
  } else {
    if (!baseMat) return;
    material = baseMat;
  }
  if (platform::MeshRenderer* r = mesh.Get()) {
    r->SetSharedMaterial(material);
  } else if (platform::SkinnedMeshRenderer* s = skinnedMesh.Get()) {
    s->SetSharedMaterial(material);
  }
}

// A dinosaur of size 3 can eat a tier 3 actor and gets no message; at size 2 the HUD is given the
// tier it lacks.
void BaseEnemy::OnConsumableTargeted() {
  IPredator* predator = Predator();
  const bool canConsume = predator != nullptr && predator->CurrentSize() >= sizeTier;
  if (!canConsume) {
    if (UIController* ui = UI()) {
      if (auto* hud = dynamic_cast<IDinoTextHud*>(ui->hud.Get())) hud->ShowDinoText(sizeTier);
    }
  }
  ChangeMat(true, canConsume);
}

void BaseEnemy::OnConsumableUntargeted() { ChangeMat(false, false); }

bool BaseEnemy::ChangeAIState(bool active) {
  platform::PathFollower* path = aiPathing.Get();
  if (path == nullptr) return false;
  path->SetEnabled(active);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(active);
  return true;
}

// The body must be dynamic before Yeet, as forces do not move a kinematic one. The thrown collider
// takes over from the body collider, which _Hide turns off.
bool BaseEnemy::TryToYeet() {
  if (!CanYeet()) return false;
  if (gameObject().activeInHierarchy()) StartCoroutine(_Hide());
  if (platform::Collider* c = yeetCollider.Get()) c->SetEnabled(true);
  if (platform::Rigidbody* body = rBody.Get()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
  }
  if (YeetMe* yeet = yeetMe.Get()) yeet->Yeet();
  return true;
}

// Ends with walk set and run cleared; SetRunning does the reverse, so a change of gait has to go
// through one of the two.
void BaseEnemy::SetWalking() {
  platform::Animator* a = animator.Get();
  Korvel::AnimatorExtension::SetBool(a, walk, true);
  Korvel::AnimatorExtension::SetBool(a, run, false);
}

void BaseEnemy::SetRunning() {
  platform::Animator* a = animator.Get();
  Korvel::AnimatorExtension::SetBool(a, walk, false);
  Korvel::AnimatorExtension::SetBool(a, run, true);
}
