/*
 * Runs an enemy that shoots at the dinosaur, and a fixed emplacement built on it that fires from
 * several sockets. An update does the base enemy's work, measures the dinosaur's velocity and then
 * runs the handler of the current state: idle decides about walking and switches to chasing, and
 * chasing turns the turret and calls the virtual Fire. Fire waits for fireTimer, FireFrom turns
 * one volley into Shoot calls according to the pattern, and Shoot takes a projectile from the pool
 * and launches it. fireTimer is shared by the sockets and restarted with the shots. Rest rotations
 * saved at initialisation are what Restart puts back.
 */
#include "game/actors/base_soldier.h"

#include <algorithm>
#include <cmath>

#include "game/actors/base_projectile.h"
#include "game/actors/trajectory.h"
#include "game/effects/effect_pool.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

using platform::Vector3;

namespace {
// Where shots are aimed: the middle of the dinosaur's body, not its feet, so a shot from a tower
// does not strike the ground in front of it.
constexpr float kAimHeight = 1.0f;

Vector3 Horizontal(Vector3 v) { return Vector3(v.x, 0.0f, v.z); }
}  // namespace

// Three shots 10 degrees apart give half = 10 and the angles -10, 0 and 10; four give -15, -5, 5
// and 15, with none dead ahead. A lone shot goes straight.
float BaseSoldier::FanAngle(int i, int n, float anglePerShot) {
  if (n <= 1) return 0.0f;
  // Neighbouring shots anglePerShot apart, the whole fan centred on straight ahead.
  const float half = anglePerShot * static_cast<float>(n - 1) * 0.5f;
  return -half + anglePerShot * static_cast<float>(i);
}

// Without a dinosaur the distance is infinite, so a "closer than" test fails without a check of
// its own.
float BaseSoldier::DistanceToDino() const {
  IPredator* dino = Predator();
  if (dino == nullptr) return std::numeric_limits<float>::infinity();
  return glm::distance(dino->PredatorTransform().position(), transform().position());
}

// Estimates velocity from the change of position between two calls. The first call after a restart
// only records the place, and a zero time step is skipped because it would divide by zero.
void BaseSoldier::TrackDino() {
  IPredator* dino = Predator();
  const float dt = platform::Time::DeltaTime();
  if (dino == nullptr || dt <= 0.0f) return;
  const Vector3 at = dino->PredatorTransform().position();
  // A jump (a new run, a teleport) is no motion to lead.
  if (tracked_ && glm::distance(at, lastDino_) < 5.0f) dinoVelocity_ = Horizontal(at - lastDino_) / dt;
  lastDino_ = at;
  tracked_ = true;
}

Vector3 BaseSoldier::AimPoint(Vector3 from) const {
  IPredator* dino = Predator();
  if (dino == nullptr) return from;
  const Vector3 body = dino->PredatorTransform().position() + Vector3(0.0f, kAimHeight, 0.0f);
  // Written as negated comparisons so that NaN also falls back to the unled point; a zero speed
  // must not reach the division below.
  if (!(aimLead > 0.0f) || !(projectileSpeed > 0.0f)) return body;
  // The flight time is taken to where the body is now, not to the led point, so the lead is a
  // single estimate. A target 20 units away at speed 5 is 4 s off; if it moves at 2 units per
  // second, the aim shifts 8 units at full lead and 4 at aimLead 0.5.
  const float flight = glm::distance(from, body) / projectileSpeed;
  return body + dinoVelocity_ * (flight * std::min(aimLead, 1.0f));
}

// Counts the volleys that can overlap while one shot is out, times the shots of a volley. With
// fireRate 1, fireAmount 1, a lifetime of 5 and the Fan pattern, airborne is 6 and interval 1,
// which gives 6 + 1 = 7. A rapid burst of 3 shots 0.2 s apart spans 0.4 s, so the interval is 1.4,
// 5 volleys overlap and the answer is 15.
int BaseSoldier::PeakShotsInFlight() const {
  const int perVolley = pattern == AttackPattern::INVALID ? 1 : std::max(0, fireAmount);
  if (perVolley == 0 || projectile.Get() == nullptr) return 0;
  // A volley of a rapid burst spans its shots; the next one waits fireRate after the last.
  const float span = pattern == AttackPattern::RapidFire ? std::max(0.0f, delayPerShot) * (perVolley - 1) : 0.0f;
  // The lower bound of a sixtieth of a second keeps a fireRate of zero from dividing by zero
  // below.
  const float interval = std::max(std::max(0.0f, fireRate) + span, 1.0f / 60.0f);
  // A spent shot shows its explosion for well under a second before it goes back to the pool.
  constexpr float kPutAwaySeconds = 1.0f;
  const float airborne = std::max(0.0f, projectileLifetime) + kPutAwaySeconds;
  return perVolley * (static_cast<int>(std::floor(airborne / interval)) + 1);
}

void BaseSoldier::OnInitialize() {
  BaseEnemy::OnInitialize();
  // Must be read before the first update turns the turret, since Restart treats this rotation as
  // the placed one.
  if (platform::Transform* t = turret.Get()) turretRest_ = t->localRotation();
  if (platform::TargetFollower* target = destinationSetter.Get()) {
    if (IPredator* dino = Predator()) target->target.Reset(&dino->PredatorTransform());
  }
  fireTimer = Timer(fireRate);
  fireTimer.Start();
  ReserveShots();
  ReserveBursts();
}

void BaseSoldier::ReserveBursts() {
  const std::size_t sockets = SocketCount();
  if (pattern != AttackPattern::RapidFire) {
    burstFrames_ = platform::RoutineFrames();
  } else if (burstFrames_.count() != sockets) {
    // Frames are made anew only when the socket count has changed, so calling this again costs
    // little. An empty socket reference will do here, as _RapidFire ends without a shot when its
    // socket is gone.
    burstFrames_ = platform::RoutineFrames(_RapidFire({}), sockets);
  }
}

void BaseSoldier::ReserveShots() const {
  // A placed gun's shots are made between frames before play; the threat controller reserves
  // those of the soldiers it keeps for waves when it makes them.
  if (spawned) return;
  if (const platform::Template* shot = projectile.Get()) {
    // PeakShotsInFlight is virtual, so a fortress asks for the shots of its whole set of sockets
    // here.
    ProjectilePool::Instance().ReserveBetweenFrames(*shot, PeakShotsInFlight());
  }
}

void BaseSoldier::Restart() {
  BaseEnemy::Restart();
  state = SoldierState::Idle;
  // Forgetting the last sample keeps the way from the old run's end to the new run's start from
  // being read as motion.
  tracked_ = false;
  dinoVelocity_ = Vector3(0.0f);
  if (platform::Transform* t = turret.Get()) t->SetLocalRotation(turretRest_);
  if (platform::TargetFollower* target = destinationSetter.Get()) {
    if (IPredator* dino = Predator()) target->target.Reset(&dino->PredatorTransform());
  }
  // Both movers stay off until HandleIdle finds the dinosaur within activeDistance.
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  fireTimer = Timer(fireRate);
  fireTimer.Start();
}

// The parameter carries an underscore because the plain name is the field holding the damage of
// this soldier's own projectiles.
void BaseSoldier::TakeDamage(float damage_, bool consumeDamage) {
  const bool wasAlive = alive;
  BaseEnemy::TakeDamage(damage_, consumeDamage);
  // Comparing alive before and after the base call plays the death effects once, on the hit that
  // kills, and not on later hits to the body.
  if (wasAlive && !alive) {
    GameEffects::Play(deathEffect, transform().position());
    if (deathShake >= 0) GameEffects::Shake(deathShake);
  }
  // The bar is for a survivor that has lost health: the killing hit, hits on a corpse and hits
  // that leave health full stop here.
  if (!wasAlive || !alive || !(health < maxHealth)) return;
  platform::Transform& location = healthBarLocation ? *healthBarLocation.Get() : transform();
  if (IHealthBar* bar = healthBar.Borrow(*this, location, healthBarSizeIncrease)) {
    // Health 30 of 40 fills the bar to 0.75.
    bar->SetFill(maxHealth > 0.0f ? health / maxHealth : 0.0f);
  }
}

void BaseSoldier::HandleUpdate() {
  // A dead soldier lies where it fell until it is eaten; it neither walks nor shoots.
  if (!alive || !gameObject().activeInHierarchy() || !CanCompute()) return;
  HandleComputedUpdate();
  if (!alive) return;  // burning can have finished it
  // Comes before the state handlers so that AimPoint leads with the velocity of this update.
  TrackDino();
  switch (state) {
    case SoldierState::ChasingEnemy:
      HandleChase();
      break;
    case SoldierState::Idle:
      HandleIdle();
      break;
    case SoldierState::INVALID:
      break;
  }
}

// Uses two distances: inside activeDistance the movers run, and inside detectionRange the chase
// begins. HandleChase leaves the movers as they were set here.
void BaseSoldier::HandleIdle() {
  IPredator* dino = Predator();
  if (dino == nullptr) return;
  const float d = DistanceToDino();
  const bool near = d < activeDistance;
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(near);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(near);
  if (!(d < detectionRange)) return;
  state = SoldierState::ChasingEnemy;
  if (platform::TargetFollower* target = destinationSetter.Get()) target->target.Reset(&dino->PredatorTransform());
  SetWalking();
}

// The chase begins inside detectionRange but ends only beyond three times that, so a dinosaur on
// the border does not flip the state back and forth. With a range of 20, it starts below 20 and
// ends above 60.
void BaseSoldier::HandleChase() {
  IPredator* dino = Predator();
  if (dino == nullptr) return;
  if (platform::Transform* t = turret.Get()) {
    // The flight time is judged from the socket, where the shot starts, while the heading is
    // measured from the turret's own pivot, about which it turns.
    const Vector3 from = attackSocket ? attackSocket->position() : t->position();
    const Vector3 flat = Horizontal(AimPoint(from) - t->position());
    // An aim point straight above or below the pivot leaves no horizontal direction; normalising
    // it would divide by zero, so the turret keeps its heading.
    if (glm::length(flat) > 1e-4f) t->SetRotation(platform::Quat::LookRotation(glm::normalize(flat)));
  }
  const float d = DistanceToDino();
  if (d < fireRange) Fire();
  if (d > 3.0f * detectionRange) state = SoldierState::Idle;
}

// Only tests the timer; restarting it is left to FireFrom and the burst routine, which know when a
// shot really goes out.
void BaseSoldier::Fire() {
  if (!fireTimer.IsDone()) return;
  if (platform::Transform* socket = attackSocket.Get()) {
    FireFrom(*socket);
  } else {
    FireFrom(transform());
  }
}

void BaseSoldier::FireFrom(platform::Transform& socket) {
  switch (pattern) {
    case AttackPattern::INVALID:
      fireTimer.Start();
      Shoot(socket, 0.0f);
      break;
    case AttackPattern::RapidFire:
      // The burst outlasts this call, so it gets a handle rather than a reference to the socket.
      // Each of its shots restarts fireTimer, which makes fireRate count from the last shot.
      StartCoroutine(_RapidFire(platform::Ref<platform::Transform>(&socket)));
      break;
    case AttackPattern::Fan:
      for (int i = 0; i < fireAmount; ++i) {
        fireTimer.Start();
        Shoot(socket, FanAngle(i, fireAmount, anglePerShot));
      }
      break;
    default:
      // Files cannot name another pattern; a value set in code is refused here, without a shot.
      platform::Debug::LogError(
          platform::Format("Unknown attack pattern {0} on {1}", static_cast<int>(pattern), gameObject().name()), this);
      fireTimer.Start();
      break;
  }
}

platform::Routine BaseSoldier::_RapidFire(platform::Ref<platform::Transform> socket) {
  for (int i = 0; i < fireAmount; ++i) {
    // Looked up again for each shot, because the socket can be destroyed or the soldier killed
    // during the wait; either ends the burst.
    platform::Transform* from = socket.Get();
    if (from == nullptr || !alive) co_return;
    fireTimer.Start();
    Shoot(*from, 0.0f);
    co_await platform::WaitForSeconds{delayPerShot};
  }
}

void BaseSoldier::Shoot(platform::Transform& socket, float yawDegrees) {
  const platform::Template* tmpl = projectile.Get();
  if (tmpl == nullptr) return;
  const Vector3 from = socket.position();
  const platform::Quaternion rotation =
      socket.rotation() * platform::Quat::AngleAxis(yawDegrees, platform::Vectors::Up);
  BaseProjectile* shot = ProjectilePool::Instance().Spawn(*tmpl, from, rotation);
  // The muzzle flash comes after this check, so a shot the pool did not supply shows no flash
  // either.
  if (shot == nullptr) return;
  GameEffects::Play(muzzleFlash, from, platform::Quat::EulerAngles(rotation));
  int mask = 0;
  if (GameplaySettings* gameplay = GetGameSettings().gameplay.Get()) mask = gameplay->playerLayer;
  IPredator* dino = Predator();
  // An arcing shot is thrown at the dinosaur's present position whatever way the socket points,
  // and uses neither aimLead nor projectileSpeed. The fan's yaw is applied to the finished
  // velocity. Without a dinosaur it flies straight like the others.
  if (arcTime > 0.0f && dino != nullptr) {
    const Vector3 target = dino->PredatorTransform().position() + Vector3(0.0f, kAimHeight, 0.0f);
    Vector3 velocity = Trajectory::HitTargetAtTime(from, target, platform::Physics::gravity(), arcTime);
    velocity = platform::Quat::AngleAxis(yawDegrees, platform::Vectors::Up) * velocity;
    shot->LaunchProjectile(damage, velocity, projectileLifetime, 0.0f, false, mask);
  } else {
    shot->LaunchProjectile(damage, projectileSpeed, projectileLifetime, 0.0f, false, mask);
  }
}

// ---- fortress -----------------------------------------------------------------------------------

void BaseFortress::OnInitialize() {
  ResolveParts();
  turretRests_.clear();
  // An empty entry still stores an identity rotation, so that index i means the same turret in
  // both lists; Restart relies on this.
  for (auto& t : turrets) turretRests_.push_back(t ? t->localRotation() : platform::Quat::Identity);
  socketRests_.clear();
  for (auto& s : attackSockets) socketRests_.push_back(s ? s->localRotation() : platform::Quat::Identity);
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  // Full health is whatever health holds at this moment, so it must be set before initialisation.
  maxHealth = health;
  startingPosition = transform().position();
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(false);
  ResetRoaming();
  fireTimer = Timer(fireRate);
  fireTimer.Start();
  ReserveShots();
  ReserveBursts();
}

// Never made ready: a fortress does not roam.
void BaseFortress::ResetRoaming() { roamingTimer = Timer(roamTime.GetRandom()); }

// The base update, firing included, runs before the turning below, so shots that follow the
// socket's heading use the one set in an earlier update. The conditions are tested again because
// the base update can end with the fortress dead.
void BaseFortress::HandleUpdate() {
  BaseSoldier::HandleUpdate();
  if (!alive || !gameObject().activeInHierarchy() || !CanCompute()) return;
  IPredator* dino = Predator();
  if (dino == nullptr) return;
  const Vector3 toDino = dino->PredatorTransform().position() - transform().position();
  if (glm::length(toDino) > 1e-4f) {
    // One direction, from the fortress's own position, serves the whole set of turrets. Height is
    // kept, so they tilt as well as turn.
    const platform::Quaternion facing = platform::Quat::LookRotation(glm::normalize(toDino));
    for (auto& t : turrets) {
      if (platform::Transform* turretPart = t.Get()) turretPart->SetRotation(facing);
    }
  }
  // Sockets come after the turrets: turning a turret also swings a socket mounted under it, and
  // the world rotation set here has the last word. Unlike the turrets, they aim at the led body
  // point.
  for (auto& s : attackSockets) {
    platform::Transform* socket = s.Get();
    if (socket == nullptr) continue;
    const Vector3 look = AimPoint(socket->position()) - socket->position();
    if (glm::length(look) > 1e-4f) socket->SetRotation(platform::Quat::LookRotation(glm::normalize(look)));
  }
}

// Leaves out the base version's switching of the movers, so they stay off as OnInitialize and
// Restart set them.
void BaseFortress::HandleIdle() {
  IPredator* dino = Predator();
  if (dino == nullptr || !(DistanceToDino() < detectionRange)) return;
  state = SoldierState::ChasingEnemy;
  if (platform::TargetFollower* target = destinationSetter.Get()) target->target.Reset(&dino->PredatorTransform());
}

void BaseFortress::Restart() {
  BaseSoldier::Restart();
  state = SoldierState::Idle;
  // Bounded by both lists, since entries added after initialisation have no saved rotation.
  for (std::size_t i = 0; i < turrets.size() && i < turretRests_.size(); ++i) {
    if (platform::Transform* t = turrets[i].Get()) t->SetLocalRotation(turretRests_[i]);
  }
  for (std::size_t i = 0; i < attackSockets.size() && i < socketRests_.size(); ++i) {
    if (platform::Transform* s = attackSockets[i].Get()) s->SetLocalRotation(socketRests_[i]);
  }
}

int BaseFortress::PeakShotsInFlight() const {
  int sockets = 0;
  for (const auto& s : attackSockets) sockets += s ? 1 : 0;
  // Empty entries fire nothing and are not counted: 7 shots per socket and 4 set sockets make 28.
  return BaseSoldier::PeakShotsInFlight() * sockets;
}

void BaseFortress::Fire() {
  // Tested once for the whole volley. FireFrom restarts the timer at the first socket, so a test
  // inside the loop would silence the rest.
  if (!fireTimer.IsDone()) return;
  for (auto& s : attackSockets) {
    if (platform::Transform* socket = s.Get()) FireFrom(*socket);
  }
}
