/*
 * Ties text names to the run's component types and, through member pointers, to the fields that
 * data may set, with a numeric range where one applies. One function makes all the registrations
 * in a single pass over the registry it is given and keeps no state of its own. The strings are
 * separate from the C++ names, so renaming a member leaves its field name as it was, while editing
 * a string changes the name that data has to use.
 */
#include "game/run/run_types.h"

#include "game/actors/base_enemy.h"
#include "game/actors/base_obstacle.h"
#include "game/effects/color_effects.h"
#include "game/progression/pop_up_text.h"
#include "game/progression/progression_controller.h"
#include "game/progression/score_pop_up_controller.h"
#include "game/run/gameplay_controller.h"
#include "game/run/lazy_unloader.h"
#include "game/run/level.h"
#include "game/run/level_enemy_spawn_point.h"
#include "game/run/player_stick.h"
#include "game/run/run_camera_rig.h"
#include "game/run/threat_controller.h"
#include "game/run/town_block.h"
#include "game/run/town_sun.h"
#include "platform/physics/physics.h"

using platform::FieldRange;

namespace {
// The top lies just under the largest float, about 3.403e38, so in practice only the lower bound
// of zero restricts a value.
constexpr FieldRange kNonNegative{0, 3.4e38};
}

void RegisterRunTypes(platform::AssetRegistry& r) {
  using GC = GameplayController;
  r.Component<GC>("GameplayController")
      .Field("level", &GC::level)
      .Field("threat", &GC::threat)
      .Field("scorePopUps", &GC::scorePopUps)
      .Field("healthBars", &GC::healthBars)
      .Field("sizeNeeded", &GC::sizeNeeded)
      .Field("sizeIndicator", &GC::sizeIndicator);

  r.Component<ThreatController>("ThreatController").Field("waveSpread", &ThreatController::waveSpread, kNonNegative);
  // Registered without fields: its position and captured flag are private run state.
  r.Component<LevelEnemySpawnPoint>("LevelEnemySpawnPoint");
  // The entries of neighbours are region numbers, so they share the 0 to 1023 range of region;
  // widen both together.
  r.Component<LevelRegion>("LevelRegion")
      .Field("collider", &LevelRegion::collider)
      .Field("enemies", &LevelRegion::enemies)
      .Field("playerLayer", &LevelRegion::playerLayer, FieldRange{0, 31})
      .Field("region", &LevelRegion::region, FieldRange{0, 1023})
      .Field("neighbours", &LevelRegion::neighbours, FieldRange{0, 1023})
      .Field("size", &LevelRegion::size);
  // A plain struct held by value in Level::visualRegions, hence a record and not a component.
  // isShowing has no field, so a new entry starts from its default, true.
  r.Record<Level::VisualRegion>("VisualRegion")
      .Field("centerPoint", &Level::VisualRegion::centerPoint)
      .Field("children", &Level::VisualRegion::children);
  // Only the level's setup is named here. The active region, the scanned regions and the lists of
  // sleeping and awake actors change during a run and have no fields.
  r.Component<Level>("Level")
      .Field("enemies", &Level::enemies)
      .Field("obstacles", &Level::obstacles)
      .Field("powerUpCrates", &Level::powerUpCrates)
      .Field("enemySpawnPoints", &Level::enemySpawnPoints)
      .Field("graphWidth", &Level::graphWidth)
      .Field("graphDepth", &Level::graphDepth)
      .Field("pathAreaCenter", &Level::pathAreaCenter)
      .Field("spawnPoint", &Level::spawnPoint)
      .Field("regions", &Level::regions)
      .Field("visualDistance", &Level::visualDistance, kNonNegative)
      .Field("wakeDistance", &Level::wakeDistance, kNonNegative)
      .Field("visualRegions", &Level::visualRegions)
      .Field("gatherOnLoad", &Level::gatherOnLoad)
      .Field("threatPalette", &Level::threatPalette);
  // pathFinder is public but has no field; BuildPathGraphs covers the case where none was
  // supplied.
  r.Component<LevelController>("LevelController")
      .Field("levelSocket", &LevelController::levelSocket)
      .Field("currentLevel", &LevelController::currentLevel);

  // A shape added to the enum needs a pair here too, or it has no name in the registry.
  r.Enum<TownBlockShape>(
      "TownBlockShape",
      {{"Box", TownBlockShape::Box}, {"Cylinder", TownBlockShape::Cylinder}, {"Sphere", TownBlockShape::Sphere}});
  r.Component<TownBlock>("TownBlock")
      .Field("shape", &TownBlock::shape)
      .Field("size", &TownBlock::size)
      .Field("color", &TownBlock::color)
      .Field("solid", &TownBlock::solid)
      .Field("castShadows", &TownBlock::castShadows);
  r.Component<TownSun>("TownSun")
      .Field("color", &TownSun::color)
      .Field("intensity", &TownSun::intensity, kNonNegative)
      .Field("ambient", &TownSun::ambient);
  // The field of view is in degrees and stays inside 0 and 180: a perspective view depends on the
  // tangent of half the angle, which is zero at one end and unbounded at the other.
  r.Component<RunCameraRig>("RunCameraRig")
      .Field("followOffset", &RunCameraRig::followOffset)
      .Field("damping", &RunCameraRig::damping)
      .Field("fieldOfView", &RunCameraRig::fieldOfView, FieldRange{1, 179});
  r.Component<PlayerStick>("PlayerStick").Field("touchStick", &PlayerStick::touchStick);
  r.Component<LazyUnloader>("LazyUnloader").Field("memoryPurgeDelay", &LazyUnloader::memoryPurgeDelay, kNonNegative);

  r.Component<ProgressionController>("ProgressionController");
  r.Component<PopUpText>("PopUpText")
      .Field("digitHeight", &PopUpText::digitHeight, FieldRange{0.01, 100})
      .Field("stroke", &PopUpText::stroke, FieldRange{0.01, 10});
  r.Component<ScorePopUp>("ScorePopUp").Field("text", &ScorePopUp::text);
  // The member ends in an underscore because template is a C++ keyword; the field name, being a
  // string, can do without it.
  r.Component<ScorePopUpController>("ScorePopUpController")
      .Field("template", &ScorePopUpController::template_)
      .Field("preWarm", &ScorePopUpController::preWarm);
}
