/*
 * Ties the names and ranges used in asset files to members of the actor classes, so a template can
 * be loaded as data. One function hands enums, records and components to the registry. Enums and
 * records come ahead of the components that hold them, and a base component ahead of those that
 * inherit it. Members filled in at run time, such as the colliders ActorBody makes on wake, are
 * left out.
 */
#include "game/actors/actor_types.h"

#include "game/actors/actor_parts.h"
#include "game/actors/base_civilian.h"
#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/actors/base_projectile.h"
#include "game/actors/base_soldier.h"
#include "game/actors/consumable.h"
#include "game/actors/power_up.h"
#include "game/actors/power_up_crate.h"
#include "platform/physics/physics.h"

using platform::FieldRange;

namespace {
// The upper end lies just under the largest finite float (about 3.403e38), so in effect only the
// lower end limits a value; zero is allowed.
constexpr FieldRange kNonNegative{0, 3.4e38};
// Starts just above zero, for values that must not be zero: a body's mass, a health that counts as
// dead at 0, a projectile's lifetime or radius.
constexpr FieldRange kPositive{1e-6, 3.4e38};
// Shared by enemies and obstacles, so both are graded on one scale.
constexpr FieldRange kTier{0, 1000};
}  // namespace

// A member added to an actor class cannot be set from a template until it has a Field line here,
// under the name the files will use.
void RegisterActorTypes(platform::AssetRegistry& r) {
  r.Enum<ActorShape>("ActorShape", {{"Box", ActorShape::Box},
                                    {"Sphere", ActorShape::Sphere},
                                    {"Capsule", ActorShape::Capsule},
                                    {"Cylinder", ActorShape::Cylinder}});
  r.Component<ActorPart>("ActorPart")
      .Field("shape", &ActorPart::shape)
      .Field("size", &ActorPart::size, kNonNegative)
      .Field("color", &ActorPart::color)
      .Field("castShadows", &ActorPart::castShadows);
  r.Component<ActorBody>("ActorBody")
      .Field("shape", &ActorBody::shape)
      .Field("size", &ActorBody::size, kNonNegative)
      .Field("center", &ActorBody::center)
      .Field("mass", &ActorBody::mass, kPositive)
      .Field("throwable", &ActorBody::throwable)
      .Field("withBody", &ActorBody::withBody);
  // BaseEnemy::ResolveParts tests for Consume and Burning and takes whatever is left as
  // BurningStop, so a further value added here needs its own case there.
  r.Enum<ActorFeedbackSlot>("ActorFeedbackSlot", {{"Consume", ActorFeedbackSlot::Consume},
                                                  {"Burning", ActorFeedbackSlot::Burning},
                                                  {"BurningStop", ActorFeedbackSlot::BurningStop}});
  r.Component<ActorFeedback>("ActorFeedback")
      .Field("slot", &ActorFeedback::slot)
      .Field("sound", &ActorFeedback::sound)
      .Field("volume", &ActorFeedback::volume, FieldRange{0, 1})
      .Field("pitchMin", &ActorFeedback::pitchMin, FieldRange{0.1, 4})
      .Field("pitchMax", &ActorFeedback::pitchMax, FieldRange{0.1, 4})
      .Field("loop", &ActorFeedback::loop)
      .Field("shake", &ActorFeedback::shake, kNonNegative)
      .Field("shakeDuration", &ActorFeedback::shakeDuration, kNonNegative);
  // Walking speed is not among these fields: BaseEnemy::OnInitialize copies moveSpeed into the
  // path follower.
  r.Component<ActorMover>("ActorMover")
      .Field("endReachedDistance", &ActorMover::endReachedDistance, kNonNegative)
      .Field("rotationSpeed", &ActorMover::rotationSpeed, kNonNegative);
  // The step rates are radians of phase per second: at the default 6 a full turn of 6.283 takes
  // about 1.05 seconds, at 12 about half that.
  r.Component<ActorRig>("ActorRig")
      .Field("body", &ActorRig::body)
      .Field("legs", &ActorRig::legs)
      .Field("bobHeight", &ActorRig::bobHeight, kNonNegative)
      .Field("swingDegrees", &ActorRig::swingDegrees, FieldRange{0, 90})
      .Field("walkStepRate", &ActorRig::walkStepRate, kNonNegative)
      .Field("runStepRate", &ActorRig::runStepRate, kNonNegative)
      .Field("unseenInterval", &ActorRig::unseenInterval, FieldRange{1, 60})
      .Field("viewMargin", &ActorRig::viewMargin, kNonNegative);

  using PU = BasePowerUp;
  r.Record<PU::UpgradeSettings>("UpgradeSettings")
      .Field("visuals", &PU::UpgradeSettings::visuals)
      .Field("projectileSocket", &PU::UpgradeSettings::projectileSocket)
      .Field("upgradeUnlock", &PU::UpgradeSettings::upgradeUnlock, FieldRange{1, 1000});
  r.Component<PU>("BasePowerUp")
      .Field("projectileSocket", &PU::projectileSocket)
      .Field("visuals", &PU::visuals)
      .Field("upgradeVisuals", &PU::upgradeVisuals);
  // Adds no fields of its own; Inherits gives it those of BasePowerUp, so a field added to the
  // base reaches this type and the next.
  r.Component<MachinegunPowerUp>("MachinegunPowerUp").Inherits<PU>();
  r.Component<RocketLauncherPowerUp>("RocketLauncherPowerUp").Inherits<PU>();
  r.Record<PowerUpCrate::VisualType>("VisualType")
      .Field("visuals", &PowerUpCrate::VisualType::visuals)
      .Field("type", &PowerUpCrate::VisualType::type);
  r.Component<PowerUpCrate>("PowerUpCrate")
      .Field("visuals", &PowerUpCrate::visuals)
      .Field("highlightDistance", &PowerUpCrate::highlightDistance, kNonNegative)
      .Field("spinSpeed", &PowerUpCrate::spinSpeed)
      .Field("baseColor", &PowerUpCrate::baseColor)
      .Field("highlightColor", &PowerUpCrate::highlightColor);

  r.Component<GenericTrigger>("GenericTrigger");
  r.Component<EnemyAreaTrigger>("EnemyAreaTrigger");
  // The throw settings have no ranges. An enemy whose yeetMe is not set uses the YeetMe on its own
  // object, so a template may simply add one.
  r.Component<YeetMe>("YeetMe")
      .Field("defaultForce", &YeetMe::defaultForce)
      .Field("randomForce", &YeetMe::randomForce)
      .Field("randomTorque", &YeetMe::randomTorque);

  using E = BaseEnemy;
  // Colliders, followers, animator, mesh and materials have no field here because
  // BaseEnemy::ResolveParts looks them up; it also fills an unset yeetMe. It does not look up
  // visuals: left unset, the distance check has no model to switch.
  r.Component<E>("BaseEnemy")
      .Field("health", &E::health, kPositive)
      .Field("moveSpeed", &E::moveSpeed, FieldRange{0, 1000})
      .Field("sizeTier", &E::sizeTier, kTier)
      .Field("healthGainedOnEat", &E::healthGainedOnEat, FieldRange{0, 1e9})
      .Field("detectionRange", &E::detectionRange, kNonNegative)
      .Field("scoreOnDestroy", &E::scoreOnDestroy, FieldRange{0, 1e9})
      .Field("activeDistance", &E::activeDistance, kNonNegative)
      .Field("visuals", &E::visuals)
      .Field("thornsDamage", &E::thornsDamage, FieldRange{0, 1e9})
      .Field("healthBarSizeIncrease", &E::healthBarSizeIncrease, kNonNegative)
      .Field("showHealthIcon", &E::showHealthIcon)
      .Field("healthBarLocation", &E::healthBarLocation)
      .Field("consumeAnchor", &E::consumeAnchor)
      .Field("yeetMe", &E::yeetMe);
  using C = BaseCivilian;
  // A template of this type may also set the BaseEnemy fields; detectionRange and sizeTier from
  // there decide when a civilian reacts and whether it flees or chases.
  r.Component<C>("BaseCivilian")
      .Inherits<E>()
      .Field("runAwayDistance", &C::runAwayDistance, kNonNegative)
      .Field("runAwayPointTolerance", &C::runAwayPointTolerance, kNonNegative)
      .Field("chaseDuration", &C::chaseDuration, kNonNegative)
      .Field("chaseIfBiggerSize", &C::chaseIfBiggerSize);

  using S = BaseSoldier;
  // "Single" is the pattern's zero value; any other name is refused when the file loads.
  r.Enum<S::AttackPattern>("AttackPattern", {{"Single", S::AttackPattern::INVALID},
                                             {"INVALID", S::AttackPattern::INVALID},
                                             {"RapidFire", S::AttackPattern::RapidFire},
                                             {"Fan", S::AttackPattern::Fan}});
  r.Component<S>("BaseSoldier")
      .Inherits<E>()
      .Field("damage", &S::damage, FieldRange{0, 1e9})
      .Field("fireRate", &S::fireRate, kNonNegative)
      .Field("fireAmount", &S::fireAmount, FieldRange{0, 1000})
      .Field("projectileLifetime", &S::projectileLifetime, kPositive)
      .Field("projectileSpeed", &S::projectileSpeed, kNonNegative)
      .Field("fireRange", &S::fireRange, kNonNegative)
      .Field("pattern", &S::pattern)
      .Field("anglePerShot", &S::anglePerShot, FieldRange{0, 180})
      .Field("delayPerShot", &S::delayPerShot, kNonNegative)
      .Field("arcTime", &S::arcTime, FieldRange{0, 60})
      .Field("aimLead", &S::aimLead, FieldRange{0, 1})
      .Field("turret", &S::turret)
      .Field("attackSocket", &S::attackSocket)
      .Field("projectile", &S::projectile)
      .Field("muzzleFlash", &S::muzzleFlash)
      .Field("deathEffect", &S::deathEffect)
      .Field("deathShake", &S::deathShake, FieldRange{-1, 1000});
  using F = BaseFortress;
  // Inheritance chains: a fortress accepts the BaseSoldier fields and through them those of
  // BaseEnemy. The plural turrets and attackSockets are separate from the soldier's single turret
  // and attackSocket, which stay available too.
  r.Component<F>("BaseFortress").Inherits<S>().Field("turrets", &F::turrets).Field("attackSockets", &F::attackSockets);
  // Stands alone, without Inherits. The speed and lifetime of a shot are fields of BaseSoldier,
  // not of the projectile.
  r.Component<BaseProjectile>("BaseProjectile")
      .Field("body", &BaseProjectile::body)
      .Field("explosionParticle", &BaseProjectile::explosionParticle)
      .Field("visuals", &BaseProjectile::visuals)
      .Field("explosionTime", &BaseProjectile::explosionTime, kNonNegative)
      .Field("radius", &BaseProjectile::radius, kPositive)
      .Field("explosionEffect", &BaseProjectile::explosionEffect)
      .Field("shakeIndex", &BaseProjectile::shakeIndex, FieldRange{-1, 1000});

  using O = BaseObstacle;
  // An obstacle does not inherit BaseEnemy, though many names and ranges match. A change to a
  // shared one, such as the limits of thornsDamage or scoreOnDestroy, has to be made in both
  // places.
  r.Component<O>("BaseObstacle")
      .Field("canBeDestroyed", &O::canBeDestroyed)
      .Field("healsOnDestroy", &O::healsOnDestroy)
      .Field("canRespawn", &O::canRespawn)
      .Field("respawnTime", &O::respawnTime, kNonNegative)
      .Field("health", &O::health, kPositive)
      .Field("sizeTier", &O::sizeTier, kTier)
      .Field("healthGainedOnDestroyed", &O::healthGainedOnDestroyed, FieldRange{0, 1e9})
      .Field("scoreOnDestroy", &O::scoreOnDestroy, FieldRange{0, 1e9})
      .Field("healthBarSizeIncrease", &O::healthBarSizeIncrease, kNonNegative)
      .Field("visuals", &O::visuals)
      .Field("thornsDamage", &O::thornsDamage, FieldRange{0, 1e9})
      .Field("explosionPositions", &O::explosionPositions)
      .Field("healthBarLocation", &O::healthBarLocation)
      .Field("showHealthIcon", &O::showHealthIcon)
      .Field("yeetMe", &O::yeetMe);
}
