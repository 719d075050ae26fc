#include "game/game_types.h"

#include "game/actors/actor_types.h"
#include "game/analytics/game_analytics.h"
#include "game/dinosaur/dinosaur_types.h"
#include "game/effects/effect_types.h"
#include "game/input/interface_types.h"
#include "game/run/run_types.h"
#include "game/screens/screen_types.h"
#include "template/template_types.h"

void RegisterGameTypes(platform::AssetRegistry& registry) {
  // Before anything reads the core asset, which names the service creators.
  RegisterGameServiceCreators();
  RegisterTemplateTypes(registry);
  RegisterEffectTypes(registry);
  RegisterActorTypes(registry);
  RegisterDinosaurTypes(registry);
  RegisterRunTypes(registry);
  RegisterInterfaceTypes(registry);
  // Last: it registers shared interface types only where nothing has yet.
  RegisterScreenTypes(registry);
}
