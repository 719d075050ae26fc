/*
 * Gives a dinosaur its physics when it wakes, and tells the asset registry which types and fields
 * assets may set. The two halves meet in Player: assets may fill its registered references, and
 * DinoBody::Awake then completes what was left open, keeping a trigger or collider that is already
 * there. References must therefore be in place before Awake runs. The ranges given at registration
 * bound the numbers that Awake hands to the colliders and the rigid body.
 */
#include "game/dinosaur/dinosaur_types.h"

#include "game/actors/consumable.h"
#include "game/dinosaur/dino_feedback.h"
#include "game/dinosaur/pack_member.h"
#include "game/dinosaur/player.h"
#include "game/effects/primitive_rig.h"
#include "platform/core/core.h"
#include "platform/feedback/feedback.h"
#include "platform/physics/physics.h"

using platform::FieldRange;
using platform::Vector3;

void DinoBody::Awake() {
  auto& capsule = gameObject().AddComponent<platform::CapsuleCollider>();
  capsule.SetRadius(radius);
  capsule.SetHeight(height);
  capsule.SetCenter(center);
  auto& body = gameObject().AddComponent<platform::Rigidbody>();
  body.SetMass(mass);
  // With X and Z frozen the body cannot tip over; it can still turn about Y.
  body.SetConstraints(platform::FreezeRotationX | platform::FreezeRotationZ);
  Player* player = GetComponent<Player>();
  // Without a Player the object keeps just the capsule and the rigid body, and no trigger volumes
  // are made.
  if (player == nullptr) return;
  player->playerBody.Reset(&body);
  // An animator already set wins, then one found by the child search. A new one is added only when
  // both fail, because the conditional evaluates AddComponent in that case alone, so the reference
  // ends up filled either way.
  if (!player->animator) {
    platform::Animator* animator = GetComponentInChildren<platform::Animator>(true);
    player->animator.Reset(animator != nullptr ? animator : &gameObject().AddComponent<platform::Animator>());
  }
  // A missing attack trigger is left missing, unlike the dash and appearance triggers below, which
  // are created. The back reference to the player is set even when the trigger brings its own
  // volume. A volume added here sits on the trigger's own object and gets no size in this method.
  if (PlayerAttackTrigger* bite = player->attackTrigger.Get()) {
    bite->player.Reset(player);
    if (!bite->trigger) {
      auto& volume = bite->gameObject().AddComponent<platform::CapsuleCollider>();
      volume.SetIsTrigger(true);
      bite->trigger.Reset(&volume);
    }
  }
  // Follows the same rule as the bite: optional, always linked back to the player, and given a
  // sphere only when it has no volume.
  if (PlayerHighlightTrigger* highlight = player->highlightTrigger.Get()) {
    highlight->player.Reset(player);
    if (!highlight->trigger) {
      auto& volume = highlight->gameObject().AddComponent<platform::SphereCollider>();
      volume.SetIsTrigger(true);
      highlight->trigger.Reset(&volume);
    }
  }
  // Trigger and collider are two separate gaps. An asset may supply a GenericTrigger without a
  // collider, which gets one below, or one with its own collider, whose size and filter then stay
  // as they were.
  GenericTrigger* dash = player->dashTrigger.Get();
  if (dash == nullptr) {
    platform::GameObject& volume = platform::GameObject::Create("DashVolume", &transform());
    dash = &volume.AddComponent<GenericTrigger>();
    player->dashTrigger.Reset(dash);
  }
  if (dash->GetComponent<platform::Collider>() == nullptr) {
    auto& volume = dash->gameObject().AddComponent<platform::SphereCollider>();
    volume.SetIsTrigger(true);
    volume.SetRadius(dashRadius);
    // Height comes from the capsule's center and the offset along local z from its radius. With
    // radius 1.2 and center.y 1.5 the sphere sits at (0, 1.5, 1.2), and a dashRadius of 2 reaches
    // z = 3.2.
    volume.SetCenter(Vector3(0.0f, center.y, radius));
    dash->SeeOnlyConsumables();
  }
  // Filled in the same two steps as the dash trigger, so a supplied collider also keeps its own
  // radius and layers here.
  GenericTrigger* appearance = player->obstacleAppearanceArea.Get();
  if (appearance == nullptr) {
    platform::GameObject& area = platform::GameObject::Create("AppearanceArea", &transform());
    appearance = &area.AddComponent<GenericTrigger>();
    player->obstacleAppearanceArea.Reset(appearance);
  }
  if (appearance->GetComponent<platform::Collider>() == nullptr) {
    auto& volume = appearance->gameObject().AddComponent<platform::SphereCollider>();
    volume.SetIsTrigger(true);
    // No center is set, unlike the dash sphere, which is pushed forward from the body.
    volume.SetRadius(appearanceRadius);
    // Enemies show and hide their own models (BaseEnemy::CanCompute, Level::ShowEnemiesInReach):
    // a crowd inside this sphere would otherwise be one pair each, met every physics step.
    appearance->layers = ActorLayers::Mask(ActorLayers::Obstacles);
    appearance->SeeOnlyConsumables();
  }
}

// The quoted names are what assets refer to, so changing one means changing the assets that use
// it, while the C++ member behind it can be renamed freely.
void RegisterDinosaurTypes(platform::AssetRegistry& r) {
  // 3.4e38 lies just under the largest float, about 3.4028e38, so the upper end is no practical
  // limit yet still fits the field.
  constexpr FieldRange kNonNegative{0, 3.4e38};
  // The small lower bound keeps out zero as well as negatives, for sizes, masses and times where
  // zero is not accepted.
  constexpr FieldRange kPositive{1e-6, 3.4e38};
  r.Enum<PrimitiveShape>("PrimitiveShape", {{"Box", PrimitiveShape::Box},
                                            {"Sphere", PrimitiveShape::Sphere},
                                            {"Capsule", PrimitiveShape::Capsule},
                                            {"Cylinder", PrimitiveShape::Cylinder}});
  r.Component<PrimitivePart>("PrimitivePart")
      .Field("shape", &PrimitivePart::shape)
      .Field("size", &PrimitivePart::size)
      .Field("color", &PrimitivePart::color)
      .Field("castShadows", &PrimitivePart::castShadows);
  // Step and chomp rates may be 0, but the two times may not. The swing, opening, bob and sway
  // fields carry no range, so negative values pass.
  r.Component<PrimitiveRig>("PrimitiveRig")
      .Field("model", &PrimitiveRig::model)
      .Field("head", &PrimitiveRig::head)
      .Field("jaw", &PrimitiveRig::jaw)
      .Field("tail", &PrimitiveRig::tail)
      .Field("legs", &PrimitiveRig::legs)
      .Field("walkStepsPerSecond", &PrimitiveRig::walkStepsPerSecond, kNonNegative)
      .Field("runStepsPerSecond", &PrimitiveRig::runStepsPerSecond, kNonNegative)
      .Field("legSwing", &PrimitiveRig::legSwing)
      .Field("chompsPerSecond", &PrimitiveRig::chompsPerSecond, kNonNegative)
      .Field("jawOpen", &PrimitiveRig::jawOpen)
      .Field("headBob", &PrimitiveRig::headBob)
      .Field("tailSway", &PrimitiveRig::tailSway)
      .Field("deathTipTime", &PrimitiveRig::deathTipTime, kPositive)
      .Field("runAttackTime", &PrimitiveRig::runAttackTime, kPositive);
  // Every field but center must be positive; center is an offset and may have negative parts.
  r.Component<DinoBody>("DinoBody")
      .Field("radius", &DinoBody::radius, kPositive)
      .Field("height", &DinoBody::height, kPositive)
      .Field("center", &DinoBody::center)
      .Field("mass", &DinoBody::mass, kPositive)
      .Field("dashRadius", &DinoBody::dashRadius, kPositive)
      .Field("appearanceRadius", &DinoBody::appearanceRadius, kPositive);
  // Only triggerHeight comes from assets. The player and trigger references are not registered,
  // since DinoBody::Awake fills them; the same holds for the highlight trigger below.
  r.Component<PlayerAttackTrigger>("PlayerAttackTrigger").Field("triggerHeight", &PlayerAttackTrigger::triggerHeight);
  r.Component<PlayerHighlightTrigger>("PlayerHighlightTrigger");
  // Lists every slot of the enum. A slot added to the header needs an entry here before assets can
  // name it.
  r.Enum<DinoFeedbackSlot>("DinoFeedbackSlot", {{"Dash", DinoFeedbackSlot::Dash},
                                                {"TakeDamage", DinoFeedbackSlot::TakeDamage},
                                                {"BiteEnemy", DinoFeedbackSlot::BiteEnemy},
                                                {"Flamethrower", DinoFeedbackSlot::Flamethrower},
                                                {"FlamethrowerReady", DinoFeedbackSlot::FlamethrowerReady},
                                                {"Earthquake", DinoFeedbackSlot::Earthquake},
                                                {"PackTacticsStart", DinoFeedbackSlot::PackTacticsStart},
                                                {"PackTacticsEnd", DinoFeedbackSlot::PackTacticsEnd},
                                                {"GodMode", DinoFeedbackSlot::GodMode},
                                                {"GodModeEnd", DinoFeedbackSlot::GodModeEnd},
                                                {"Grow", DinoFeedbackSlot::Grow},
                                                {"EatOrganismSmall", DinoFeedbackSlot::EatOrganismSmall},
                                                {"EatOrganismLarge", DinoFeedbackSlot::EatOrganismLarge},
                                                {"MemberSpawn", DinoFeedbackSlot::MemberSpawn},
                                                {"MemberDespawn", DinoFeedbackSlot::MemberDespawn},
                                                {"MemberEat", DinoFeedbackSlot::MemberEat}});
  // A new shape needs an entry here and a case in ShapeOf, which otherwise turns it into a cone.
  r.Enum<DinoParticleShape>("DinoParticleShape", {{"Cone", DinoParticleShape::Cone},
                                                  {"Sphere", DinoParticleShape::Sphere},
                                                  {"Hemisphere", DinoParticleShape::Hemisphere},
                                                  {"Circle", DinoParticleShape::Circle}});
  // Speed and gravity have no range, so negative values pass; a negative gravity pulls particles
  // upwards. A lifetime may be as short as 1e-6 here, but DinoFeedback::Awake raises anything
  // under 0.05.
  r.Component<DinoFeedback>("DinoFeedback")
      .Field("slot", &DinoFeedback::slot)
      .Field("sound", &DinoFeedback::sound)
      .Field("volume", &DinoFeedback::volume, FieldRange{0, 1})
      .Field("pitchMin", &DinoFeedback::pitchMin, FieldRange{0.1, 4})
      .Field("pitchMax", &DinoFeedback::pitchMax, FieldRange{0.1, 4})
      .Field("loop", &DinoFeedback::loop)
      .Field("shake", &DinoFeedback::shake, kNonNegative)
      .Field("shakeDuration", &DinoFeedback::shakeDuration, kPositive)
      .Field("particleColor", &DinoFeedback::particleColor)
      .Field("particleEndColor", &DinoFeedback::particleEndColor)
      .Field("particleBurst", &DinoFeedback::particleBurst, FieldRange{0, 10000})
      .Field("particleRate", &DinoFeedback::particleRate, kNonNegative)
      .Field("particleDuration", &DinoFeedback::particleDuration, kNonNegative)
      .Field("particleShape", &DinoFeedback::particleShape)
      .Field("particleAngle", &DinoFeedback::particleAngle, FieldRange{0, 90})
      .Field("particleRadius", &DinoFeedback::particleRadius, kNonNegative)
      .Field("particleSpeed", &DinoFeedback::particleSpeed)
      .Field("particleLifetime", &DinoFeedback::particleLifetime, kPositive)
      .Field("particleSize", &DinoFeedback::particleSize, kNonNegative)
      .Field("particleGrowth", &DinoFeedback::particleGrowth, kNonNegative)
      .Field("particleGravity", &DinoFeedback::particleGravity)
      .Field("maxParticles", &DinoFeedback::maxParticles, FieldRange{1, 100000})
      .Field("particleWorldSpace", &DinoFeedback::particleWorldSpace);
  // hideTime may be 0, while moveSpeed must be above it.
  r.Component<PackMember>("PackMember")
      .Field("animator", &PackMember::animator)
      .Field("hideTime", &PackMember::hideTime, kNonNegative)
      .Field("moveSpeed", &PackMember::moveSpeed, kPositive);
  // The animator and playerBody references are left out because DinoBody::Awake supplies them. An
  // asset may omit dashTrigger and obstacleAppearanceArea, which Awake creates, but omitting
  // attackTrigger or highlightTrigger leaves the dinosaur without that trigger as far as Awake is
  // concerned.
  r.Component<Player>("Player")
      .Field("mouthAnchor", &Player::mouthAnchor)
      .Field("cameraPoint", &Player::cameraPoint)
      .Field("attackTrigger", &Player::attackTrigger)
      .Field("highlightTrigger", &Player::highlightTrigger)
      .Field("dashTrigger", &Player::dashTrigger)
      .Field("flamethrowerArea", &Player::flamethrowerArea)
      .Field("earthquakeArea", &Player::earthquakeArea)
      .Field("packTacticsArea", &Player::packTacticsArea)
      .Field("obstacleAppearanceArea", &Player::obstacleAppearanceArea)
      .Field("dashParticles", &Player::dashParticles)
      .Field("powerUpLocations", &Player::powerUpLocations)
      .Field("feedbackBiteEnemy", &Player::feedbackBiteEnemy)
      .Field("feedbackDash", &Player::feedbackDash)
      .Field("feedbackTakeDamage", &Player::feedbackTakeDamage)
      .Field("godModeFeedback", &Player::godModeFeedback)
      .Field("godModeEndFeedback", &Player::godModeEndFeedback)
      .Field("eatOrganismSmall", &Player::eatOrganismSmall)
      .Field("eatOrganismLarge", &Player::eatOrganismLarge);
}
