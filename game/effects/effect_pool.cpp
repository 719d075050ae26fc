/*
 * Hands out pooled effects at a point and takes them back when their time is up. A request by name
 * goes through the current GameEffects to a pool, which takes an effect, places it, shows it,
 * starts its wait and only then tells its listeners. When the wait ends, the effect returns itself
 * through the parent set at hand-out. The pools must be initialised by the controller before
 * effects are asked for by name.
 */
#include "game/effects/effect_pool.h"

#include <algorithm>

#include "game/effects/camera_shake_array.h"

using platform::Vector3;

// ---- timed object ---------------------------------------------------------------------------

void EffectPoolTimedObject::Awake() { frames_ = platform::RoutineFrames(_ReleaseAfter(0.0f)); }

void EffectPoolTimedObject::Animate() { Animate(time); }

// The old handle is cleared even when no new wait starts, so IsAnimating is false for an inactive
// object.
void EffectPoolTimedObject::Animate(float t) {
  if (isAnimating) StopCoroutine(isAnimating);
  isAnimating = platform::Coroutine();
  if (!gameObject().activeInHierarchy()) return;
  isAnimating = StartCoroutine(_ReleaseAfter(t));
}

platform::Routine EffectPoolTimedObject::_ReleaseAfter(float t) {
  co_await platform::WaitForSeconds{std::max(0.0f, t)};
  // Cleared before the release, so the effect does not go back holding the handle of a finished
  // wait.
  isAnimating = platform::Coroutine();
  Release();
}

void EffectPoolTimedObject::Release() {
  if (EffectPool* pool = parent.Get()) {
    pool->Release(*this);
  } else {
    gameObject().SetActive(false);
  }
}

// ---- pool -----------------------------------------------------------------------------------

void EffectPool::OnInitialize() {
  // Effects live at the scene's root, not under the pool, so they stay put however the pool moves.
  ReleaseSpawnNodeInBuild();
  TemplatePool<EffectPoolTimedObject>::OnInitialize();
}

EffectPoolTimedObject* EffectPool::Take(Vector3 position) {
  EffectPoolTimedObject* effect = Activate();
  if (effect == nullptr) return nullptr;
  effect->transform().SetPosition(position);
  effect->parent.Reset(this);
  // Written into the effect itself: with a pool time of 2 and an effect time of 3, the effect's
  // own time becomes 2.
  if (overrideTime) effect->time = time;
  return effect;
}

void EffectPool::Start(EffectPoolTimedObject& effect) {
  // Shown first, because Animate starts no wait on an inactive object and the effect would then
  // not go back by itself.
  effect.gameObject().SetActive(true);
  effect.Animate();
  effect.onAnimate.Invoke();
}

void EffectPool::Handle(Vector3 position) {
  if (EffectPoolTimedObject* effect = Take(position)) Start(*effect);
}

void EffectPool::Handle(Vector3 position, Vector3 localEulerAngles) {
  EffectPoolTimedObject* effect = Take(position);
  if (effect == nullptr) return;
  effect->transform().SetLocalEulerAngles(localEulerAngles);
  Start(*effect);
}

EffectPoolTimedObject* EffectPool::SpawnEffect(Vector3 position) {
  EffectPoolTimedObject* effect = Take(position);
  if (effect != nullptr) Start(*effect);
  return effect;
}

void EffectPool::Release(EffectPoolTimedObject& effect) { Deactivate(&effect, hideEffectWhenDone); }

// ---- array ----------------------------------------------------------------------------------

EffectPool* EffectPoolArray::PoolFor(int index) const {
  // Also guards the clamp, whose upper bound would be -1. With three pools and offset 1, index 1
  // picks entry 0, index 0 is raised to entry 0 and index 5 is lowered to entry 2.
  if (array.empty()) return nullptr;
  const int last = static_cast<int>(array.size()) - 1;
  return array[static_cast<std::size_t>(std::clamp(index - offset, 0, last))].Get();
}

void EffectPoolArray::Handle(const EffectPoolArrayInfo& info) {
  if (EffectPool* pool = PoolFor(info.index)) pool->Handle(info.position);
}

// ---- controller -----------------------------------------------------------------------------

namespace {
platform::Ref<GameEffects>& CurrentRef() {
  static platform::Ref<GameEffects> current;
  return current;
}
}  // namespace

void GameEffects::OnInitialize() {
  for (auto& ref : pools) {
    if (EffectPool* pool = ref.Get()) pool->Initialize(*this);
  }
  CurrentRef().Reset(this);
}

GameEffects* GameEffects::Current() { return CurrentRef().Get(); }

// Names must match exactly, case included; when two pools share a name, the earlier one in the
// list wins.
EffectPool* GameEffects::Find(const std::string& effectName) const {
  for (const auto& ref : pools) {
    if (EffectPool* pool = ref.Get(); pool != nullptr && pool->effectName == effectName) return pool;
  }
  return nullptr;
}

bool GameEffects::Play(const std::string& effectName, Vector3 position) {
  GameEffects* controller = Current();
  // An empty name is refused here, since it would match a pool whose effectName was left empty.
  // True means a pool was found, even if that pool had no effect to hand out.
  EffectPool* pool = controller != nullptr && !effectName.empty() ? controller->Find(effectName) : nullptr;
  if (pool == nullptr) return false;
  pool->Handle(position);
  return true;
}

bool GameEffects::Play(const std::string& effectName, Vector3 position, Vector3 localEulerAngles) {
  GameEffects* controller = Current();
  EffectPool* pool = controller != nullptr && !effectName.empty() ? controller->Find(effectName) : nullptr;
  if (pool == nullptr) return false;
  pool->Handle(position, localEulerAngles);
  return true;
}

void GameEffects::Shake(int index) {
  GameEffects* controller = Current();
  if (controller == nullptr) return;
  if (CameraShakeArray* shakes = controller->cameraShake.Get()) shakes->Shake(index);
}
