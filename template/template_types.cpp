/*
 * Tells an asset registry under which names the game's enums, settings and components appear in
 * data files, and ties these names to C++ values and members. One function does it all and keeps
 * nothing itself; the result sits in the registry, so it has to run before data that uses these
 * names is read. Numeric fields may carry a range, mostly one of four shared constants. A record
 * that inherits comes after its base. Two lambdas go beyond plain tables and work as a pair: one
 * loads the core file into an asset, the other finds that asset again and gives a component the
 * core inside.
 */
#include "template/template_types.h"

#include "framework/core/core.h"
#include "template/game_controller.h"
#include "template/game_save_slots.h"
#include "template/ranges.h"
#include "template/settings.h"
#include "template/timed_combo_counter.h"
#include "template/timer.h"

using platform::FieldRange;

namespace {
// The upper end lies just below the largest float, about 3.4028e38, so in effect only the lower
// end limits a float field. Zero is within the range, which makes this the choice for durations
// and sizes that may be switched off with 0.
constexpr FieldRange kNonNegative{0, 3.4e38};
// For fields where zero must not pass, such as intervals and maxima. The smallest value is 1e-6,
// so 0.001 is in range while 0 and 1e-7 are not.
constexpr FieldRange kPositive{1e-6, 3.4e38};
// For fields that are a share of a whole, from 0 for nothing to 1 for all of it.
constexpr FieldRange kUnit{0, 1};
// The upper end is the largest 32-bit int. Whole-number fields need this constant rather than
// kNonNegative, whose 3.4e38 is far above what an int can hold.
constexpr FieldRange kNonNegativeInt{0, 2147483647};
}  // namespace

// The quoted name is what the data uses, and the member pointer is what the code uses. Renaming a
// C++ member breaks the build here until the pointer is changed, but the quoted name should stay
// as it is unless the data files change with it. A wrong quoted name is not noticed by the
// compiler.
void RegisterTemplateTypes(platform::AssetRegistry& r) {
  // Names are paired with enumerators one by one, so the enum can be reordered or renumbered
  // without touching data that uses the names. A new move needs its own pair here before data can
  // name it.
  r.Enum<SpecialMove>("SpecialMove", {{"INVALID", SpecialMove::INVALID},
                                      {"Dash", SpecialMove::Dash},
                                      {"Flamethrower", SpecialMove::Flamethrower},
                                      {"Earthquake", SpecialMove::Earthquake},
                                      {"PackTactics", SpecialMove::PackTactics}});
  // Random and INVALID are names like the others, so a field of this type can be given either;
  // code that reads such a field has to expect them as well as the two weapons.
  r.Enum<PowerUpType>("PowerUpType", {{"INVALID", PowerUpType::INVALID},
                                      {"RocketLauncher", PowerUpType::RocketLauncher},
                                      {"MachineGun", PowerUpType::MachineGun},
                                      {"Random", PowerUpType::Random}});

  // The two ends are separate fields without a range, and nothing here compares them. Keeping min
  // at or below max is up to the data.
  r.Record<MinMaxFloat>("MinMaxFloat").Field("min", &MinMaxFloat::min).Field("max", &MinMaxFloat::max);
  r.Record<MinMaxInt>("MinMaxInt").Field("min", &MinMaxInt::min).Field("max", &MinMaxInt::max);
  // Inherits brings in the fields of the base record, so a FloatSetting has min, max and start.
  // That start lies between the other two is not checked here.
  r.Record<FloatSetting>("FloatSetting").Inherits<MinMaxFloat>().Field("start", &FloatSetting::start);
  r.Record<IntSetting>("IntSetting").Inherits<MinMaxInt>().Field("start", &IntSetting::start);
  // A duration of 0 is in range, so code that divides by it must handle zero. notStartedValue has
  // no range and may be negative.
  r.Record<Timer>("Timer")
      .Field("duration", &Timer::duration, kNonNegative)
      .Field("notStartedValue", &Timer::notStartedValue);
  // Adds no fields of its own: a GameTimer is written with the same duration and notStartedValue
  // as a Timer, under the same range.
  r.Record<GameTimer>("GameTimer").Inherits<Timer>();

  // Layer numbers run from 0 to 31, 32 in all. The range applies to each number alone, so a pair
  // that names the same layer twice passes as well.
  r.Record<LayerCollision>("LayerCollision")
      .Field("layerA", &LayerCollision::layerA, FieldRange{0, 31})
      .Field("layerB", &LayerCollision::layerB, FieldRange{0, 31});
  // startXp begins at 1, so a level can't be set to cost nothing at the start. expIncrease only
  // has to be above zero: 0.5 is as much in range as 1.5.
  r.Asset<GameplaySettings>("GameplaySettings")
      .Field("delayLevelStart", &GameplaySettings::delayLevelStart, kNonNegative)
      .Field("enemyLayer", &GameplaySettings::enemyLayer)
      .Field("playerLayer", &GameplaySettings::playerLayer)
      .Field("ignoreLayerCollisions", &GameplaySettings::ignoreLayerCollisions)
      .Field("startXp", &GameplaySettings::startXp, FieldRange{1, 2147483647})
      .Field("expIncrease", &GameplaySettings::expIncrease, kPositive)
      .Field("healOnGrowUp", &GameplaySettings::healOnGrowUp)
      .Field("enemyDeathLength", &GameplaySettings::enemyDeathLength, kNonNegative)
      .Field("startRunningOnTouch", &GameplaySettings::startRunningOnTouch);

  r.Asset<LevelControllerSettings>("LevelControllerSettings")
      .Field("defaultLevel", &LevelControllerSettings::defaultLevel);

  // Room for exactly three dinos, each with a switch, a dino and a size. The three parts are
  // independent here, so a switch can be on while its dino is left unset. A fourth slot needs
  // three more members and three more lines.
  r.Record<SizeData>("SizeData")
      .Field("name", &SizeData::name)
      .Field("canEat", &SizeData::canEat)
      .Field("icon", &SizeData::icon)
      .Field("iconText", &SizeData::iconText)
      .Field("isApexPredator", &SizeData::isApexPredator)
      .Field("useDino1", &SizeData::useDino1)
      .Field("dino1", &SizeData::dino1)
      .Field("dino1Size", &SizeData::dino1Size)
      .Field("useDino2", &SizeData::useDino2)
      .Field("dino2", &SizeData::dino2)
      .Field("dino2Size", &SizeData::dino2Size)
      .Field("useDino3", &SizeData::useDino3)
      .Field("dino3", &SizeData::dino3)
      .Field("dino3Size", &SizeData::dino3Size);

  using CS = CharacterSettings;
  // A range covers one field by itself, never a sum. The per-level gains here have no range and
  // may be negative, so a base such as dashSpeed can be in range and still be taken below zero by
  // its gain. The two interval fields for repeated damage, dotInterval and earthInterval, use
  // kPositive and so can't be 0, while the durations beside them can.
  r.Asset<CS>("CharacterSettings")
      .Field("useAutoWalk", &CS::useAutoWalk)
      .Field("useAcceleration", &CS::useAcceleration)
      .Field("animatorSpeedChangeOnMaxSpeed", &CS::animatorSpeedChangeOnMaxSpeed)
      .Field("cameraFrontPointMaxDistance", &CS::cameraFrontPointMaxDistance, kNonNegative)
      .Field("suddenTurnLock", &CS::suddenTurnLock, FieldRange{0, 180})
      .Field("cameraTurnStep", &CS::cameraTurnStep, kUnit)
      .Field("startingHealth", &CS::startingHealth, kUnit)
      .Field("healthDepletionRate", &CS::healthDepletionRate)
      .Field("hungerTickDamage", &CS::hungerTickDamage)
      .Field("hungerTickDamageIncreasePerLevel", &CS::hungerTickDamageIncreasePerLevel)
      .Field("iFramesAfterHit", &CS::iFramesAfterHit, kNonNegative)
      .Field("enableDamageOnColliderStay", &CS::enableDamageOnColliderStay)
      .Field("startingSize", &CS::startingSize)
      .Field("sizeIncreasePerLv", &CS::sizeIncreasePerLv)
      .Field("startingVisualSize", &CS::startingVisualSize)
      .Field("visualSizeGainedPerLv", &CS::visualSizeGainedPerLv)
      .Field("sizeText", &CS::sizeText)
      .Field("duration", &CS::duration, kNonNegative)
      .Field("sizeDownDuration", &CS::sizeDownDuration, kNonNegative)
      .Field("cameraDistance", &CS::cameraDistance)
      .Field("godModeDuration", &CS::godModeDuration, kNonNegative)
      .Field("godModeDamageMultiplier", &CS::godModeDamageMultiplier, kNonNegative)
      .Field("godModeSpeedMultiplier", &CS::godModeSpeedMultiplier, kNonNegative)
      .Field("godModeSizeIncrease", &CS::godModeSizeIncrease, kNonNegative)
      .Field("attackMinimumTime", &CS::attackMinimumTime, kNonNegative)
      .Field("highlightArea", &CS::highlightArea, kNonNegative)
      .Field("scoreMultiplierTimer", &CS::scoreMultiplierTimer, kNonNegative)
      .Field("scoreMultiplierInterval", &CS::scoreMultiplierInterval, FieldRange{1, 2147483647})
      .Field("multiplierIncrease", &CS::multiplierIncrease)
      .Field("resetMultiplierOnHit", &CS::resetMultiplierOnHit)
      .Field("attackAnimationSpeed", &CS::attackAnimationSpeed, kNonNegative)
      .Field("startWithFullAbility", &CS::startWithFullAbility)
      .Field("dashSpeed", &CS::dashSpeed, kNonNegative)
      .Field("dashSpeedGainedPerLevel", &CS::dashSpeedGainedPerLevel)
      .Field("dashDuration", &CS::dashDuration, kNonNegative)
      .Field("dashCooldown", &CS::dashCooldown, kNonNegative)
      .Field("flamethrowerWidth", &CS::flamethrowerWidth, kNonNegative)
      .Field("flamethrowerLength", &CS::flamethrowerLength, kNonNegative)
      .Field("flamethrowerDamagePerSecond", &CS::flamethrowerDamagePerSecond, kNonNegativeInt)
      .Field("flameDuration", &CS::flameDuration, kNonNegative)
      .Field("flameCooldown", &CS::flameCooldown, kNonNegative)
      .Field("dotDuration", &CS::dotDuration, kNonNegative)
      .Field("dotInterval", &CS::dotInterval, kPositive)
      .Field("fireDotDamage", &CS::fireDotDamage, kNonNegative)
      .Field("fireCanAffectHigherTiers", &CS::fireCanAffectHigherTiers)
      .Field("earthDamage", &CS::earthDamage, kNonNegative)
      .Field("earthInterval", &CS::earthInterval, kPositive)
      .Field("earthDuration", &CS::earthDuration, kNonNegative)
      .Field("earthCooldown", &CS::earthCooldown, kNonNegative)
      .Field("earthArea", &CS::earthArea, kNonNegative)
      .Field("packLifeTime", &CS::packLifeTime, kNonNegative)
      .Field("packDamagePerSecond", &CS::packDamagePerSecond, kNonNegative)
      .Field("orbitDistance", &CS::orbitDistance, kNonNegative)
      .Field("packMaxDistanceFromPlayer", &CS::packMaxDistanceFromPlayer, kNonNegative)
      .Field("packSize", &CS::packSize, kNonNegativeInt)
      .Field("packMember", &CS::packMember)
      .Field("packCooldown", &CS::packCooldown, kNonNegative);

  using DS = DinoSettings;
  // baseHealth starts at 1, so a dino can't be configured with no health. Among the per-level
  // gains, slotsGainedPerLevel alone is kept from going negative; the others may lower a value as
  // levels rise.
  r.Asset<DS>("DinoSettings")
      .Field("isUnlockable", &DS::isUnlockable)
      .Field("name", &DS::name)
      .Field("size", &DS::size)
      .Field("playerTemplate", &DS::playerTemplate)
      .Field("uiTemplate", &DS::uiTemplate)
      .Field("icon", &DS::icon)
      .Field("maxSize", &DS::maxSize)
      .Field("walkSpeed", &DS::walkSpeed, kNonNegative)
      .Field("extraWalkSpeed", &DS::extraWalkSpeed, kNonNegative)
      .Field("timeToReachPeakMovement", &DS::timeToReachPeakMovement, kNonNegative)
      .Field("walkSpeedGainedPerLevel", &DS::walkSpeedGainedPerLevel)
      .Field("baseHealth", &DS::baseHealth, FieldRange{1, 2147483647})
      .Field("healthIncreasedPerLv", &DS::healthIncreasedPerLv)
      .Field("attackInitialDamage", &DS::attackInitialDamage, kNonNegative)
      .Field("initialDamageGainedPerLevel", &DS::initialDamageGainedPerLevel)
      .Field("attackDamage", &DS::attackDamage, kNonNegative)
      .Field("damageGainedPerLevel", &DS::damageGainedPerLevel)
      .Field("attackTriggerArea", &DS::attackTriggerArea, kNonNegative)
      .Field("attackTriggerHeight", &DS::attackTriggerHeight, kNonNegative)
      .Field("attackFrontDistance", &DS::attackFrontDistance)
      .Field("specialMove", &DS::specialMove)
      .Field("startingPowerUpSlots", &DS::startingPowerUpSlots, kNonNegativeInt)
      .Field("slotsGainedPerLevel", &DS::slotsGainedPerLevel, kNonNegative)
      .Field("maxPowerUps", &DS::maxPowerUps, kNonNegativeInt);

  using PS = PowerUpStats;
  // baseDamage and both per-rarity increases have no range, unlike baseFireRate, which may be 0
  // but not negative. Code that turns a rate into a delay has to deal with 0.
  r.Record<PS>("PowerUpStats")
      .Field("type", &PS::type)
      .Field("baseFireRate", &PS::baseFireRate, kNonNegative)
      .Field("increasedFireRatePerRarity", &PS::increasedFireRatePerRarity)
      .Field("baseDamage", &PS::baseDamage)
      .Field("increasedDamagePerRarity", &PS::increasedDamagePerRarity)
      .Field("bulletSpeed", &PS::bulletSpeed, kNonNegative)
      .Field("bulletSize", &PS::bulletSize, kNonNegative)
      .Field("bulletLifetime", &PS::bulletLifetime, kNonNegative)
      .Field("range", &PS::range, kNonNegativeInt)
      .Field("areaOfEffect", &PS::areaOfEffect, kNonNegative)
      .Field("maxLevel", &PS::maxLevel, kNonNegativeInt)
      .Field("projectile", &PS::projectile);
  r.Asset<PowerUpSettings>("PowerUpSettings")
      .Field("powerUps", &PowerUpSettings::powerUps)
      .Field("machineGun", &PowerUpSettings::machineGun)
      .Field("rocketLauncher", &PowerUpSettings::rocketLauncher);

  // Both values are kept above zero, but milestoneIncrease may be less than 1, for example 0.5.
  r.Asset<ProgressionControllerSettings>("ProgressionControllerSettings")
      .Field("startMilestone", &ProgressionControllerSettings::startMilestone, FieldRange{1, 2147483647})
      .Field("milestoneIncrease", &ProgressionControllerSettings::milestoneIncrease, kPositive);

  // chance has no upper limit of 1: 3 is in range. Nothing here makes the chances in one list add
  // up to a fixed total either.
  r.Record<ThreatLevelEnemy>("ThreatLevelEnemy")
      .Field("enemy", &ThreatLevelEnemy::enemy)
      .Field("chance", &ThreatLevelEnemy::chance, kNonNegative);
  // Levels carry a threatScore without a range, and their order in the list is not checked here.
  r.Record<ThreatLevel>("ThreatLevel")
      .Field("threatScore", &ThreatLevel::threatScore)
      .Field("spawnEnemyCount", &ThreatLevel::spawnEnemyCount, kNonNegativeInt)
      .Field("spawnEnemyTimer", &ThreatLevel::spawnEnemyTimer, kNonNegativeInt)
      .Field("enemies", &ThreatLevel::enemies);
  // At least one enemy must be allowed, so spawning can't be turned off by setting
  // maxSpawnedEnemies to 0.
  r.Asset<ThreatSettings>("ThreatSettings")
      .Field("enemySpawnDistance", &ThreatSettings::enemySpawnDistance, kNonNegative)
      .Field("maxSpawnedEnemies", &ThreatSettings::maxSpawnedEnemies, FieldRange{1, 2147483647})
      .Field("threatLevel", &ThreatSettings::threatLevel);

  r.Asset<TutorialSettings>("TutorialSettings")
      .Field("controlsShowCount", &TutorialSettings::controlsShowCount)
      .Field("controlsInteractionDelay", &TutorialSettings::controlsInteractionDelay, kNonNegative);

  r.Record<ColorScore>("ColorScore").Field("score", &ColorScore::score).Field("color", &ColorScore::color);
  // lifetime can't be 0, but the sizes can. initialSize and endSize are not compared, so a pop-up
  // may be set to grow or to shrink.
  r.Record<PopUpSettings>("PopUpSettings")
      .Field("scoresByColor", &PopUpSettings::scoresByColor)
      .Field("lifetime", &PopUpSettings::lifetime, kPositive)
      .Field("initialSize", &PopUpSettings::initialSize, kNonNegative)
      .Field("endSize", &PopUpSettings::endSize, kNonNegative)
      .Field("extraSizePerPoint", &PopUpSettings::extraSizePerPoint, kNonNegative)
      .Field("maxExtraSize", &PopUpSettings::maxExtraSize, kNonNegative);
  r.Record<SkillArtSettings>("SkillArtSettings")
      .Field("type", &SkillArtSettings::type)
      .Field("icon", &SkillArtSettings::icon)
      .Field("inactiveIcon", &SkillArtSettings::inactiveIcon)
      .Field("name", &SkillArtSettings::name)
      .Field("backgroundColor", &SkillArtSettings::backgroundColor);
  r.Record<ProgressBarArtSettings>("ProgressBarArtSettings")
      .Field("fillSpeed", &ProgressBarArtSettings::fillSpeed, kNonNegative);
  r.Record<TargetingArtSettings>("TargetingArtSettings")
      .Field("targetableOutlineColor", &TargetingArtSettings::targetableOutlineColor)
      .Field("targetableFillColor", &TargetingArtSettings::targetableFillColor)
      .Field("untargetableOutlineColor", &TargetingArtSettings::untargetableOutlineColor)
      .Field("untargetableFillColor", &TargetingArtSettings::untargetableFillColor);

  using GS = BaseGameSettings;
  // The member pointers come from BaseGameSettings while the record is GameSettings, so the
  // members have to stay reachable through that base. The three maxima can't be 0, which keeps
  // them usable as divisors.
  r.Record<GameSettings>("GameSettings")
      .Field("gameplay", &GS::gameplay)
      .Field("levelController", &GS::levelController)
      .Field("player", &GS::player)
      .Field("dinos", &GS::dinos)
      .Field("dinoLockAfter", &GS::dinoLockAfter)
      .Field("healthMax", &GS::healthMax, kPositive)
      .Field("movementMax", &GS::movementMax, kPositive)
      .Field("damageMax", &GS::damageMax, kPositive)
      .Field("powerUps", &GS::powerUps)
      .Field("progression", &GS::progression)
      .Field("threat", &GS::threat)
      .Field("tutorials", &GS::tutorials);
  using AS = BaseArtSettings;
  // Registered like GameSettings, with the members named through the base type. Render and compute
  // distances are separate fields, and no rule here ties one to the other.
  r.Record<ArtSettings>("ArtSettings")
      .Field("targetingArtSettings", &AS::targetingArtSettings)
      .Field("renderDistanceVertical", &AS::renderDistanceVertical, kNonNegative)
      .Field("renderDistanceHorizontal", &AS::renderDistanceHorizontal, kNonNegative)
      .Field("computeDistanceVertical", &AS::computeDistanceVertical, kNonNegative)
      .Field("computeDistanceHorizontal", &AS::computeDistanceHorizontal, kNonNegative)
      .Field("biteInterval", &AS::biteInterval, kNonNegative)
      .Field("popUpSettings", &AS::popUpSettings)
      .Field("showDuration", &AS::showDuration, kNonNegative)
      .Field("skills", &AS::skills)
      .Field("progressBar", &AS::progressBar);
  // Only data is registered, so the settings sit one level down in the file, under that name, and
  // not at its top.
  r.Asset<AssetGameSettings>("AssetGameSettings").Field("data", &AssetGameSettings::data);
  r.Asset<AssetArtSettings>("AssetArtSettings").Field("data", &AssetArtSettings::data);

  // This one path gets its own loader instead of a field table. The lambda captures nothing, so
  // the registry can keep it and call it after this function has returned.
  r.File("core/core.json", [](const std::string& fullPath) -> std::unique_ptr<platform::SettingsAsset> {
    auto asset = std::make_unique<CoreSettingsAsset>();
    // The loaded core is stored inside a settings asset because the loader must return that base
    // type; the wrapper then owns the core.
    asset->core = Korvel::LoadCoreAsset(fullPath);
    return asset;
  });
  // Custom is used because the data names an asset while the member takes the core held inside it.
  // A plain Field has no place for that extra step.
  r.Component<Korvel::CoreBehaviour>("CoreBehaviour")
      .Custom("core", [](const platform::ValueReader& reader, Korvel::CoreBehaviour& behaviour) {
        platform::AssetRef<CoreSettingsAsset> ref;
        platform::ReadValue(reader, ref);
        // get() passes on a bare pointer without a share in ownership, so the asset must stay
        // loaded for as long as the behaviour uses its core. An unset reference gives null, as
        // does an asset whose core is null, so users of behaviour.core must allow for it.
        behaviour.core = ref ? ref->core.get() : nullptr;
      });
  // Registered without fields: the data can name the component but has nothing to set on it.
  r.Component<Korvel::DebugOnly>("DebugOnly");

  using GC = GameController;
  // The registry fills just the members listed here. A member added to the class keeps its C++
  // default until it gets a line of its own.
  r.Component<GC>("GameController")
      .Field("additionalInitializers", &GC::additionalInitializers)
      .Field("uiController", &GC::uiController)
      .Field("gameSettingsAsset", &GC::gameSettingsAsset)
      .Field("artSettingsAsset", &GC::artSettingsAsset)
      .Field("callSaveData", &GC::callSaveData)
      .Field("touchModule", &GC::touchModule)
      .Field("camera", &GC::camera)
      .Field("effects", &GC::effects)
      .Field("saveSlots", &GC::saveSlots)
      .Field("runStartGate", &GC::runStartGate)
      .Field("gameplay", &GC::gameplay)
      .Field("input", &GC::input)
      .Field("progression", &GC::progression);
  r.Component<UIController>("UIController")
      .Field("joystick", &UIController::joystick)
      .Field("endScreen", &UIController::endScreen)
      .Field("hud", &UIController::hud)
      .Field("mainMenu", &UIController::mainMenu);
  r.Component<CameraController>("CameraController")
      .Field("cameraBrain", &CameraController::cameraBrain)
      .Field("playerCamera", &CameraController::playerCamera)
      .Field("cameraTarget", &CameraController::cameraTarget)
      .Field("active", &CameraController::active)
      .Field("mainMenuView", &CameraController::mainMenuView);
  r.Component<InputController>("InputController");
  r.Component<GameSaveSlots>("GameSaveSlots");
  r.Component<EffectController>("EffectController");

  // Neither field has a range at this level; limits on the values inside them have to come from
  // the registration of their own types.
  r.Component<TimedComboCounter>("TimedComboCounter")
      .Field("timeSettings", &TimedComboCounter::timeSettings)
      .Field("comboSettings", &TimedComboCounter::comboSettings);
}
