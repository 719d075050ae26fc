/*
 * On wake adds a light here and overwrites the shared ambient colour.
 */
#include "game/run/town_sun.h"

void TownSun::Awake() {
  auto& light = gameObject().AddComponent<platform::Light>();
  light.color = color;
  light.intensity = intensity;
  platform::RenderSettings::ambientLight = ambient;
}
