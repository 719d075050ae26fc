/*
 * Gives the rest of the program a static front to the one simulation world, which does the work
 * behind nearly every call. Queries first turn their trigger option into a plain yes or no, then
 * pass output pointers or vectors that the world fills. The layer matrix and the global trigger
 * flag sit outside the world object, so code here edits them directly. After a matrix edit the
 * world has to be told through LayerMatrixChanged, or its objects would go on under the old pairs.
 */
#include "platform/physics/physics.h"

#include <stdexcept>

#include "platform/physics/world.h"

namespace platform {

namespace {
physics_detail::World& W() { return physics_detail::World::Get(); }

// Runs before a layer is used as an index into the masks and as a shift count; shifting a 32-bit
// value by 32 or by a negative amount is undefined in C++.
void CheckLayer(int layer) {
  if (layer < 0 || layer >= kLayerCount) throw std::out_of_range("Physics: layer must be in 0..31");
}

// Settles the option at call time, so a UseGlobal query follows the flag as it stands at that
// moment. Ignore and Collide override the flag for that one query.
bool HitTriggers(QueryTriggerInteraction triggers) {
  switch (triggers) {
    case QueryTriggerInteraction::Ignore:
      return false;
    case QueryTriggerInteraction::Collide:
      return true;
    case QueryTriggerInteraction::UseGlobal:
      break;
  }
  return physics_detail::QueriesHitTriggers();
}
}  // namespace

Vector3 Physics::gravity() { return W().gravity(); }
void Physics::SetGravity(Vector3 value) { W().SetGravity(value); }
bool Physics::queriesHitTriggers() { return physics_detail::QueriesHitTriggers(); }
void Physics::SetQueriesHitTriggers(bool value) { physics_detail::QueriesHitTriggers() = value; }

namespace {

// Sets one pair of the matrix; true when that changed it.
bool SetLayerPair(int layer1, int layer2, bool ignore) {
  auto& m = physics_detail::Layers().masks;
  const bool collides = !ignore;
  // Leaving early when the pair already has the wanted state lets callers skip the costly world
  // update.
  if (physics_detail::Layers().Collides(layer1, layer2) == collides) return false;
  if (collides) {
    // The matrix is kept symmetric: for layers 2 and 5, bit 5 is set in masks[2] and bit 2 in
    // masks[5]. A layer paired with itself just writes the same bit twice.
    m[layer1] |= 1u << layer2;
    m[layer2] |= 1u << layer1;
  } else {
    m[layer1] &= ~(1u << layer2);
    m[layer2] &= ~(1u << layer1);
  }
  return true;
}

}  // namespace

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  CheckLayer(layer1);
  CheckLayer(layer2);
  if (SetLayerPair(layer1, layer2, ignore)) W().LayerMatrixChanged();
}

void Physics::IgnoreLayerCollisions(const std::vector<std::pair<int, int>>& pairs, bool ignore) {
  // A separate pass checks the whole list first, so a bad layer in the last pair throws before the
  // first pair has altered the matrix.
  for (const auto& [layer1, layer2] : pairs) {
    CheckLayer(layer1);
    CheckLayer(layer2);
  }
  bool changed = false;
  // SetLayerPair must stay on the left of ||. With the operands swapped, the first change would
  // short-circuit the rest and leave the later pairs unset.
  for (const auto& [layer1, layer2] : pairs) changed = SetLayerPair(layer1, layer2, ignore) || changed;
  if (changed) W().LayerMatrixChanged();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  CheckLayer(layer1);
  CheckLayer(layer2);
  return !physics_detail::Layers().Collides(layer1, layer2);
}

// Also turns the global trigger flag back on, but leaves auto simulation alone. Unlike the setters
// above, it notifies the world even if the matrix was already at its defaults.
void Physics::ResetSettings() {
  physics_detail::Layers().Reset();
  physics_detail::QueriesHitTriggers() = true;
  W().LayerMatrixChanged();
  W().SetGravity(Vector3(0.0f, -9.81f, 0.0f));
}

bool Physics::autoSimulation() { return Engine::Instance().autoSimulation(); }
void Physics::SetAutoSimulation(bool value) { Engine::Instance().SetAutoSimulation(value); }
// Steps directly without looking at autoSimulation, so a manual call while that is on adds a step
// to the engine's own.
void Physics::Simulate(float step) { W().Step(step); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  // The last two arguments choose the output: a single hit, a list, or neither when only the yes
  // or no matters.
  return W().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), &hit, nullptr);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  return W().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), nullptr, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  W().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), nullptr, &out);
  return out;
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               int layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  W().SphereCast(origin, radius, direction, maxDistance, layerMask, HitTriggers(triggers), out);
  return out;
}

int Physics::SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::vector<RaycastHit>& results,
                                float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  W().SphereCast(origin, radius, direction, maxDistance, layerMask, HitTriggers(triggers), results);
  // This is the size of the whole vector, so it equals the number of hits only because results is
  // emptied before being filled.
  return static_cast<int>(results.size());
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  W().SphereCast(origin, radius, direction, maxDistance, layerMask, HitTriggers(triggers), out);
  // Gathers the full list and keeps its front, which is the nearest hit by the sorted order. On a
  // miss, hit keeps whatever the caller had in it.
  if (out.empty()) return false;
  hit = out.front();
  return true;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  W().OverlapSphere(position, radius, layerMask, HitTriggers(triggers), out);
  return out;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::vector<Collider*>& results, int layerMask,
                                   QueryTriggerInteraction triggers) {
  W().OverlapSphere(position, radius, layerMask, HitTriggers(triggers), results);
  return static_cast<int>(results.size());
}

void Physics::GetStaticColliders(std::vector<ColliderShape>& out, int layerMask) {
  W().GetStaticColliders(out, layerMask);
}
std::uint32_t Physics::staticGeometryVersion() { return W().staticGeometryVersion(); }
int Physics::bodyCount() { return W().bodyCount(); }
int Physics::colliderCount() { return W().colliderCount(); }

}  // namespace platform
