/*
 * Takes a breakable object from its placed state through damage and fire to being finished off,
 * and back again. OnInitialize resolves the parts and records the starting health and destroyable
 * flag, which Restart later puts back. TakeDamage lowers health and stops at zero without hiding
 * the object; OnConsume is the separate step that gives the credit and switches it off, and the
 * fire routine calls it when a burn tick leaves no health. OnInitialize has to run before damage
 * or Restart, since both read the recorded maximum health.
 */
#include "game/actors/base_obstacle.h"

#include "game/actors/actor_parts.h"
#include "platform/feedback/feedback.h"
#include "platform/physics/physics.h"

BaseObstacle::BaseObstacle() = default;
BaseObstacle::~BaseObstacle() = default;

void BaseObstacle::ResolveParts() {
  if (!yeetMe) yeetMe.Reset(GetComponent<YeetMe>());
  // References already set are kept; for an empty one the first feedback found with that slot
  // wins.
  for (ActorFeedback* f : GetComponentsInChildren<ActorFeedback>(true)) {
    if (f->slot == ActorFeedbackSlot::Consume && !feedbackOnConsume) feedbackOnConsume.Reset(f->Player());
    if (f->slot == ActorFeedbackSlot::Burning && !burningFeedback) burningFeedback.Reset(f->Player());
  }
  if (!mesh) mesh.Reset(GetComponentInChildren<platform::MeshRenderer>(true));
  if (!baseMat) {
    if (platform::MeshRenderer* r = mesh.Get()) baseMat = r->sharedMaterial();
  }
  // Tints a clone, because other meshes may share baseMat and must keep their colour. It needs
  // baseMat, so the mesh and its material are looked up first.
  if (!redHighlightMat && baseMat) {
    redHighlightMat = baseMat->Clone();
    redHighlightMat->SetColor(platform::Color(0.9f, 0.15f, 0.1f, 1.0f));
  }
  if (!explosionParticles) explosionParticles.Reset(GetComponentInChildren<platform::ParticleSystem>(true));
  // Debris needs somewhere to appear; the obstacle itself will do.
  if (explosionParticles && explosionPositions.empty()) explosionPositions.emplace_back(&transform());
}

void BaseObstacle::OnInitialize() {
  ResolveParts();
  respawnTimer = Timer(respawnTime);
  // Recorded before play changes them, because Restart restores from these two values.
  baseCanBeDestroyed = canBeDestroyed;
  maxHealth = health;
  explosionProgression.Start();
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(false);
}

void BaseObstacle::StopFire() {
  if (fire) {
    StopCoroutine(fire);
    // An empty handle makes a second call do nothing.
    fire = platform::Coroutine();
    if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
  }
}

void BaseObstacle::Restart() {
  onFire = false;
  consumed = false;
  health = maxHealth;
  gameObject().SetActive(true);
  canBeConsumed = true;
  canBeDestroyed = baseCanBeDestroyed;
  healthBar.Forget();
  ChangeMat(false, false);
  if (platform::Transform* v = visuals.Get()) v->gameObject().SetActive(false);
  StopFire();
}

void BaseObstacle::HandleUpdate() {
  // The exact comparison works because TakeDamage stores 0 itself instead of leaving a negative
  // rest.
  if (health == 0.0f && canRespawn && respawnTimer.IsDone()) Restart();
}

void BaseObstacle::TakeDamage(float damage, bool /*consumeDamage*/) {
  health -= damage;
  // A hit of 15 on 10 health leaves 0, not -5, and skips the puff and the bar. A further hit on
  // the broken obstacle starts the respawn timer again.
  if (health <= 0.0f) {
    respawnTimer.Start();
    health = 0.0f;
    return;
  }
  if (explosionProgression.IsDone()) {
    platform::ParticleSystem* particles = explosionParticles.Get();
    if (particles != nullptr && !explosionPositions.empty()) {
      const int index = platform::Random::Range(0, static_cast<int>(explosionPositions.size()));
      if (platform::Transform* at = explosionPositions[static_cast<std::size_t>(index)].Get()) {
        particles->transform().SetPosition(at->position());
      }
      particles->Play();
      explosionProgression.Start();
    }
  }
  // With a maximum of 50, 30 health left fills 0.6 of the bar. A zero maximum gives an empty bar
  // instead of a division by zero.
  if (IHealthBar* bar = healthBar.Borrow(*this, *this)) bar->SetFill(maxHealth > 0.0f ? health / maxHealth : 0.0f);
}

void BaseObstacle::OnConsume() {
  if (consumed) return;
  // Marked first: the calls below (score, healing) may lead back here.
  consumed = true;
  StopFire();
  if (platform::FeedbackPlayer* f = feedbackOnConsume.Get()) f->PlayFeedbacks(transform().position());
  CreditKill(*this, KillCredit{.heal = healsOnDestroy ? healthGainedOnDestroyed : 0,
                               .score = scoreOnDestroy,
                               .creditZeroScore = true,
                               .shown = showHealthIcon ? healthGainedOnDestroyed : scoreOnDestroy,
                               .healthIcon = showHealthIcon});
  canBeConsumed = false;
  canBeDestroyed = false;
  healthBar.Release(*this);
  if (IRun* run = RunOf(*this)) run->HideSizeInPosition(this);
  onFire = false;
  gameObject().SetActive(false);
}

void BaseObstacle::OnDestruction() {
  healthBar.Release(*this);
  if (IRun* run = RunOf(*this)) run->HideSizeInPosition(this);
  StopFire();
}

void BaseObstacle::SetOnFlames(float damage, float dotInterval, float burnDuration) {
  // An obstacle already burning keeps its first fire: the new damage, interval and duration are
  // ignored.
  if (onFire) return;
  fireDotInterval = dotInterval;
  fireDotDuration = burnDuration;
  fireDamage = damage;
  duration = 0.0f;
  dot = 0.0f;
  if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->PlayFeedbacks();
  TakeDamage(damage, true);
  onFire = true;
  if (gameObject().activeInHierarchy()) fire = StartCoroutine(_OnFlames());
}

// The first pass adds no time, so both counts begin at zero. With an interval of 0.5 s, a duration
// of 2 s and frames of 0.25 s, damage falls at 0.5, 1.0, 1.5 and 2.0 s, after the hit SetOnFlames
// gave at once. The tick is tested before the end of the burn, which is why the one at 2.0 s still
// counts.
platform::Routine BaseObstacle::_OnFlames() {
  bool first = true;
  while (true) {
    if (!first) {
      dot += platform::Time::DeltaTime();
      duration += platform::Time::DeltaTime();
    }
    first = false;
    if (!onFire) break;
    if (fireDotInterval <= dot) {
      TakeDamage(fireDamage, true);
      if (health <= 0.0f) {
        fire = platform::Coroutine();  // consuming hides the object, which ends this routine
        OnConsume();
        co_return;
      }
      // Overshoot is dropped: an interval of 0.25 s with 0.1 s frames ticks at 0.3 s.
      dot = 0.0f;
    }
    if (fireDotDuration <= duration) {
      onFire = false;
      duration = 0.0f;
      if (platform::FeedbackPlayer* f = burningFeedback.Get()) f->StopFeedbacks();
    }
    co_await platform::NextFrame{};
  }
  fire = platform::Coroutine();
}

void BaseObstacle::ChangeMat(bool highlight, bool canConsume) {
  platform::MeshRenderer* r = mesh.Get();
  if (r == nullptr) return;
  if (!highlight) {
    if (baseMat) r->SetSharedMaterial(baseMat);
  } else if (!canConsume && redHighlightMat) {
    r->SetSharedMaterial(redHighlightMat);
  }
}

void BaseObstacle::OnConsumableTargeted() {
  IPredator* predator = Predator();
  // An equal size is enough: tier 3 needs a predator of size 3, while size 2 gets the red material
  // and the text for tier 3.
  if (canBeConsumed && predator != nullptr && predator->CurrentSize() >= sizeTier) {
    ChangeMat(true, true);
    return;
  }
  ChangeMat(true, false);
  if (UIController* ui = UI()) {
    if (auto* hud = dynamic_cast<IDinoTextHud*>(ui->hud.Get())) hud->ShowDinoText(sizeTier);
  }
}

void BaseObstacle::OnConsumableUntargeted() {
  if (platform::Component* outline = outlinable.Get()) outline->SetEnabled(false);
  // After OnConsume this flag is false, and that method has already made the same call.
  if (canBeConsumed) {
    if (IRun* run = RunOf(*this)) run->HideSizeInPosition(this);
  }
  ChangeMat(false, false);
}

bool BaseObstacle::TryToYeet() {
  if (!CanYeet()) return false;
  if (YeetMe* yeet = yeetMe.Get()) yeet->Yeet();
  return true;
}
