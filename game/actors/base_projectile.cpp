/*
 * Carries a shot from the pool through flight and explosion and back to the pool. Spawn reuses a
 * waiting shot or makes one and lists it as flying; the caller then launches it, and a hit or the
 * end of its lifetime leads to StartExplosion. Update counts the explosion down and hands the shot
 * to Release, which moves it from the flying list to its template's waiting list. The pool's
 * tables are keyed by template address, so a template must stay at the same address while its
 * shots are in use.
 */
#include "game/actors/base_projectile.h"

#include <algorithm>

#include "game/actors/actor_layers.h"
#include "game/actors/base_enemy.h"
#include "game/effects/effect_pool.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"
#include "template/game_controller.h"

using platform::Vector3;

namespace {
// The object a collider stands for: the body it belongs to when it has one (a dinosaur's or a
// soldier's colliders sit on child objects), else its own object.
platform::GameObject& OwnerOf(platform::Collider& collider) {
  if (platform::Rigidbody* body = collider.attachedRigidbody()) return body->gameObject();
  return collider.gameObject();
}

// Looks on the owning body first, then on the collider's own object, then up through its parents,
// so a part on a child object still leads to the component. Gives null when none has it, as with
// plain scenery.
template <typename T>
T* FindOn(platform::Collider& collider) {
  if (T* t = OwnerOf(collider).GetComponent<T>()) return t;
  if (T* t = collider.gameObject().GetComponent<T>()) return t;
  return collider.gameObject().GetComponentInParent<T>();
}
}  // namespace

platform::Vector3 BaseProjectile::Velocity() const {
  const platform::Rigidbody* b = body.Get();
  return b != nullptr ? b->velocity() : Vector3(0.0f);
}

int BaseProjectile::IgnoreLayer() const { return playerProjectile ? ActorLayers::Dinosaur : ActorLayers::Enemies; }

void BaseProjectile::Awake() {
  if (!body) body.Reset(GetComponent<platform::Rigidbody>());
  if (!body) {
    auto& made = gameObject().AddComponent<platform::Rigidbody>();
    made.SetMass(0.1f);
    made.SetFreezeRotation(true);
    body.Reset(&made);
  }
  // A template that brings its own collider on this object keeps it, and radius is then not used.
  if (GetComponent<platform::Collider>() == nullptr) {
    auto& trigger = gameObject().AddComponent<platform::SphereCollider>();
    trigger.SetRadius(radius);
    trigger.SetIsTrigger(true);
  }
  // Applies to a template's own body as well as one made above: it must be non-kinematic for the
  // launch velocity to carry it, and gravity waits for an arcing launch.
  if (platform::Rigidbody* b = body.Get()) {
    b->SetIsKinematic(false);
    b->SetUseGravity(false);
  }
  if (platform::Transform* e = explosionParticle.Get()) e->gameObject().SetActive(false);
  // Room for a blast over a crowd, so a blast allocates nothing.
  overlaps_.reserve(32);
  struck_.reserve(16);
}

void BaseProjectile::LaunchProjectile(int damage_, float speed_, float lifetime_, float areaOfEffect_,
                                      bool playerProjectile_, int hitLayer_) {
  speed = speed_;
  // The direction comes from the transform, so the shot must be turned to its aim before this
  // call.
  Launch(damage_, transform().forward() * speed_, lifetime_, areaOfEffect_, playerProjectile_, hitLayer_);
}

void BaseProjectile::LaunchProjectile(int damage_, Vector3 velocity, float lifetime_, float areaOfEffect_,
                                      bool playerProjectile_, int hitLayer_) {
  speed = glm::length(velocity);
  // Launch switches gravity off, so it has to come before gravity is switched on below.
  Launch(damage_, velocity, lifetime_, areaOfEffect_, playerProjectile_, hitLayer_);
  // An arcing shot falls; a straight one keeps its line.
  if (platform::Rigidbody* b = body.Get()) b->SetUseGravity(true);
}

void BaseProjectile::Launch(int damage_, Vector3 velocity, float lifetime_, float areaOfEffect_, bool playerProjectile_,
                            int hitLayer_) {
  damage = damage_;
  lifetime = lifetime_;
  areaOfEffect = areaOfEffect_;
  playerProjectile = playerProjectile_;
  hitLayer = hitLayer_;
  if (platform::Rigidbody* b = body.Get()) {
    b->SetUseGravity(false);
    b->SetVelocity(velocity);
  }
  // Spawn sets the pool reference, so a shot made without the pool flies but isn't counted.
  if (ProjectilePool* pool = pool_.Get()) pool->CountLaunch(playerProjectile);
}

// Undoes what StartExplosion changed and stops leftover motion. Lifetime is left for the launch to
// set: a shot spawned but not launched before its next Update counts down its old value, which is
// 0 for a new one, and may explode at once.
void BaseProjectile::ResetForLaunch() {
  exploding = false;
  StopAllCoroutines();
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(true);
  if (platform::Transform* e = explosionParticle.Get()) e->gameObject().SetActive(false);
  if (platform::Rigidbody* b = body.Get()) {
    b->SetVelocity(Vector3(0.0f));
    b->SetAngularVelocity(Vector3(0.0f));
    b->SetUseGravity(false);
  }
}

void BaseProjectile::Update() {
  if (exploding) {
    // A countdown rather than a routine: a shot that explodes makes nothing.
    putAwayIn_ -= platform::Time::DeltaTime();
    if (putAwayIn_ <= 0.0f) PutAway();
    return;
  }
  // A lifetime of 0.05 s with frames of 0.02 s goes to 0.03, 0.01 and then -0.01, so the shot
  // explodes on the third frame.
  lifetime -= platform::Time::DeltaTime();
  if (lifetime <= 0.0f) StartExplosion();
}

void BaseProjectile::OnTriggerEnter(platform::Collider& other) {
  // An exploding shot stays active until it is put away, so a later contact must not do damage
  // again.
  if (exploding) return;
  // Trigger volumes (regions that cover the whole town, bite and highlight areas, pick-ups) are
  // no things to strike.
  if (other.isTrigger()) return;
  platform::GameObject& owner = OwnerOf(other);
  // Both layers are checked because a child collider can be on another layer than the body that
  // owns it.
  if (owner.layer() == IgnoreLayer() || other.gameObject().layer() == IgnoreLayer()) return;
  // An enemy shot harms just the predator it touches, whatever its blast radius. Scenery yields no
  // target in the direct cases, but the shot still explodes.
  if (!playerProjectile) {
    if (IPredator* dino = FindOn<IPredator>(other)) dino->LoseHealth(damage, DamageCause::Projectile);
  } else if (areaOfEffect < 0.2f) {
    if (BaseEnemy* enemy = FindOn<BaseEnemy>(other)) enemy->TakeDamage(static_cast<float>(damage), false);
  } else {
    Blast();
  }
  StartExplosion();
}

void BaseProjectile::Blast() {
  // Everything within the radius of the explosion point, each enemy once however many
  // colliders it has.
  const Vector3 centre = transform().position();
  // Centred on the shot itself, not on the point of contact; hitLayer limits what is found.
  platform::Physics::OverlapSphereNonAlloc(centre, areaOfEffect, overlaps_, hitLayer,
                                           platform::QueryTriggerInteraction::Ignore);
  struck_.clear();
  for (platform::Collider* c : overlaps_) {
    BaseEnemy* enemy = FindOn<BaseEnemy>(*c);
    // An enemy with three colliders in reach is listed three times by the search but struck once.
    if (enemy == nullptr || std::find(struck_.begin(), struck_.end(), enemy) != struck_.end()) continue;
    struck_.push_back(enemy);
  }
  // Damage after the search: a kill can hide or move what is still listed.
  for (BaseEnemy* enemy : struck_) enemy->TakeDamage(static_cast<float>(damage), false);
  // These are plain pointers, so none is kept past the blast.
  struck_.clear();
}

// Shows the explosion but deals no damage; that happens in OnTriggerEnter, so a shot whose
// lifetime runs out hurts nobody. An explosionTime of 1.0 keeps it out for 1.1 s, and a negative
// one counts as 0 and gives 0.1 s.
void BaseProjectile::StartExplosion() {
  if (exploding) return;
  // Set before the listeners are called, so one that leads back here can't start a second
  // explosion.
  exploding = true;
  if (platform::Rigidbody* b = body.Get()) {
    b->SetVelocity(Vector3(0.0f));
    b->SetUseGravity(false);
  }
  onExplode.Invoke(transform().position());
  GameEffects::Play(explosionEffect, transform().position());
  if (shakeIndex >= 0) GameEffects::Shake(shakeIndex);
  if (platform::Transform* e = explosionParticle.Get()) e->gameObject().SetActive(true);
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(false);
  // The explosion shows for its time, and a tenth of a second more, before the shot goes back.
  putAwayIn_ = std::max(0.0f, explosionTime) + 0.1f;
}

// Without a live pool the whole object is destroyed, as nothing would reuse it.
void BaseProjectile::PutAway() {
  if (ProjectilePool* pool = pool_.Get()) {
    pool->Release(*this);
  } else {
    platform::Destroy(gameObject());
  }
}

// ---- pool -------------------------------------------------------------------------------------

ProjectilePool& ProjectilePool::Instance() {
  // The reference reads null once the pool is destroyed with its scene, and the next call then
  // makes a new one.
  static platform::Ref<ProjectilePool> instance;
  if (ProjectilePool* pool = instance.Get()) return *pool;
  platform::GameObject& object = platform::GameObject::Create("Projectiles");
  ProjectilePool& pool = object.AddComponent<ProjectilePool>();
  instance.Reset(&pool);
  return pool;
}

// Returns null when the template has no BaseProjectile on its root, so callers must check before
// launching.
BaseProjectile* ProjectilePool::Spawn(const platform::Template& tmpl, Vector3 position, platform::Quaternion rotation) {
  BaseProjectile* projectile = nullptr;
  auto& waiting = waiting_[&tmpl];
  while (!waiting.empty() && projectile == nullptr) {
    projectile = waiting.back().Get();  // one destroyed with its scene object is skipped
    waiting.pop_back();
  }
  if (projectile != nullptr) {
    projectile->transform().SetPosition(position);
    projectile->transform().SetRotation(rotation);
    projectile->gameObject().SetActive(true);
    // Clears the last flight before the caller launches; called after the launch, it would wipe
    // out the new velocity.
    projectile->ResetForLaunch();
  } else {
    projectile = Make(tmpl, position, rotation);
    if (projectile == nullptr) return nullptr;
  }
  projectile->pool_.Reset(this);
  projectile->kind_ = &tmpl;
  if (platform::Rigidbody* b = projectile->body.Get()) b->MovePosition(position);
  flying_.emplace_back(projectile);
  return projectile;
}

BaseProjectile* ProjectilePool::Make(const platform::Template& tmpl, Vector3 position, platform::Quaternion rotation) {
  platform::GameObject& made = platform::Instantiate(tmpl, position, rotation, &transform());
  BaseProjectile* projectile = made.GetComponent<BaseProjectile>();
  if (projectile == nullptr) {
    platform::Debug::LogError("A projectile template has no BaseProjectile on its root: " + tmpl.rootName());
    platform::Destroy(made);
    return nullptr;
  }
  // The explosion's parts wake the first time they are shown: shown once now, where the shot is
  // made, so that its first explosion in play builds nothing.
  if (platform::Transform* e = projectile->explosionParticle.Get()) {
    e->gameObject().SetActive(true);
    e->gameObject().SetActive(false);
  }
  // Counted after the check above, so a failed attempt doesn't raise the number made.
  made_[&tmpl] += 1;
  return projectile;
}

bool ProjectilePool::OutsideGameplay() {
  const GameController* game = BaseGameController::gameController;
  // With no game controller there is no run, which counts as outside gameplay.
  return game == nullptr || game->CurrentRunState() != RunState::Gameplay;
}

void ProjectilePool::ReserveBetweenFrames(const platform::Template& tmpl, int count) {
  if (count <= 0) return;
  // The first request starts from what already exists: with 3 made, asking for 5 gives a target of
  // 8, and asking for 4 more gives 12. A template joins wantedKinds_ on its first request alone.
  auto [it, added] = wanted_.try_emplace(&tmpl, MadeOf(tmpl));
  if (added) wantedKinds_.push_back(&tmpl);
  it->second += count;
  waiting_[&tmpl].reserve(static_cast<std::size_t>(it->second));
  std::size_t all = 0;
  for (const auto& [kind, wanted] : wanted_) all += static_cast<std::size_t>(wanted);
  // Room for the requested shots of all kinds together, since they share one flying list.
  flying_.reserve(all);
}

int ProjectilePool::WantedOf(const platform::Template& tmpl) const {
  auto it = wanted_.find(&tmpl);
  // Reserve raises the made count without touching wanted_, so the larger of the two covers both
  // ways of asking.
  return std::max(it != wanted_.end() ? it->second : 0, MadeOf(tmpl));
}

void ProjectilePool::Update() {
  if (wantedKinds_.empty() || !OutsideGameplay()) return;
  int budget = kMadePerFrame;
  // The budget is shared between kinds. With 12 wanted and 3 made, one frame makes 8 and the next
  // makes the last one, leaving 7 for the following kind.
  for (std::size_t i = 0; i < wantedKinds_.size() && budget > 0;) {
    const platform::Template* tmpl = wantedKinds_[i];
    const int wanted = wanted_[tmpl];
    // A reference, because Make raises this same entry and the test above the next shot must see
    // it. Adding entries to an unordered_map doesn't move existing ones.
    int& made = made_[tmpl];
    if (made >= wanted) {
      ++i;
      continue;
    }
    BaseProjectile* projectile = Make(*tmpl, transform().position(), platform::Quat::Identity);
    --budget;
    if (projectile == nullptr) {
      // Lowering the target to the number made lets the next pass move on instead of trying this
      // template for ever.
      wanted_[tmpl] = made;  // a template without a projectile makes none
      continue;
    }
    projectile->pool_.Reset(this);
    projectile->kind_ = tmpl;
    projectile->gameObject().SetActive(false);
    waiting_[tmpl].emplace_back(projectile);
  }
}

// Here count is a total, not an addition: with 3 made, a count of 8 makes 5 more, and the same
// call again makes none. The work is done at once, without the per-frame budget.
void ProjectilePool::Reserve(const platform::Template& tmpl, int count) {
  auto& waiting = waiting_[&tmpl];
  int& made = made_[&tmpl];
  waiting.reserve(static_cast<std::size_t>(std::max(0, count)));
  flying_.reserve(flying_.size() + static_cast<std::size_t>(std::max(0, count - made)));
  while (made < count) {
    BaseProjectile* projectile = Make(tmpl, transform().position(), platform::Quat::Identity);
    // A failed Make leaves the count unchanged, so without this return the loop would not end.
    if (projectile == nullptr) return;
    projectile->pool_.Reset(this);
    projectile->kind_ = &tmpl;
    projectile->gameObject().SetActive(false);
    waiting.emplace_back(projectile);
  }
}

int ProjectilePool::MadeOf(const platform::Template& tmpl) const {
  // Uses find so that asking about an unknown template adds no entry.
  auto it = made_.find(&tmpl);
  return it != made_.end() ? it->second : 0;
}

void ProjectilePool::Release(BaseProjectile& projectile) {
  auto it = std::find(flying_.begin(), flying_.end(), platform::Ref<BaseProjectile>(&projectile));
  // A shot not in the flying list is left alone, so releasing it twice can't put it in the waiting
  // list twice.
  if (it == flying_.end()) return;
  *it = flying_.back();
  // The last entry has filled the gap, so nothing is shifted but the order changes: releasing B
  // from A, B, C, D leaves A, D, C.
  flying_.pop_back();
  projectile.StopAllCoroutines();
  projectile.gameObject().SetActive(false);
  if (projectile.kind_ != nullptr) waiting_[projectile.kind_].emplace_back(&projectile);
}

void ProjectilePool::ReleaseAll() {
  // Both paths shorten the list by one, which ends the loop; Release can't be given a destroyed
  // shot, so its entry is dropped here.
  while (!flying_.empty()) {
    BaseProjectile* p = flying_.back().Get();
    if (p == nullptr) {
      flying_.pop_back();
      continue;
    }
    Release(*p);
  }
}
