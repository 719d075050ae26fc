// The dinosaur's components as templates name them, and the body builder that gives a
// template-made dinosaur its physics: the asset files cannot declare engine bodies directly.
#pragma once

#include "platform/assets/assets.h"
#include "platform/core/core.h"

// On wake: a dynamic capsule body (X and Z rotation frozen, so contacts never tip it over),
// the bite, highlight, dash and appearance volumes on the children that the player names (made
// when it names none), and the links
// from the player to all of them.
class DinoBody : public platform::Component {
public:
  float radius = 0.8f;  // world units
  float height = 2.6f;  // world units, caps included
  platform::Vector3 center{0.0f, 1.3f, 0.0f};
  float mass = 80.0f;       // kg
  float dashRadius = 2.0f;  // sphere of the dash sweep, world units
  // Obstacles inside this sphere show their models; those outside hide them (the level shows
  // the enemies within it the same way). It should reach past the edges of the camera's view.
  float appearanceRadius = 45.0f;

  void Awake() override;
};

void RegisterDinosaurTypes(platform::AssetRegistry& registry);
