// The collision layers the actors live on. Projectiles tell the two sides apart by these
// numbers; the settings' collision matrix and hit masks are written against them.
#pragma once

namespace ActorLayers {
inline constexpr int Scenery = 0;     // ground, buildings, walls
inline constexpr int Dinosaur = 8;    // the dinosaur and its pack
inline constexpr int Enemies = 10;    // civilians, soldiers and fortresses
inline constexpr int Obstacles = 11;  // cars, booths, fences: stop shots, take no damage from them
inline constexpr int Projectiles = 12;
inline constexpr int Debris = 13;  // rubble: falls on the scenery, passes everything else

inline constexpr int Mask(int layer) { return 1 << layer; }
}  // namespace ActorLayers
