/*
 * Runs weapons that shoot at enemies within a sphere, and the rack that makes, lends and takes
 * back those weapons. Trigger callbacks fill a weapon's enemy list in order of entry, and its
 * update fires on the first one still alive while the timer sets the pace. The rack registers
 * kinds in Prepare, builds weapons a few per frame outside gameplay, hands one out in Take and
 * stores it again in Return. OnInitialize resets level, sockets and targets, and must run before
 * SetUpKind, which derives the fire interval from the level.
 */
#include "game/actors/power_up.h"

#include <algorithm>
#include <cmath>

#include "framework/core/core.h"
#include "game/actors/base_enemy.h"
#include "game/actors/base_projectile.h"
#include "platform/assets/assets.h"
#include "platform/physics/physics.h"

using platform::Vector3;

void BasePowerUp::Awake() {
  if (!areaOfAttack) areaOfAttack.Reset(GetComponent<platform::SphereCollider>());
  if (!areaOfAttack) {
    auto& sphere = gameObject().AddComponent<platform::SphereCollider>();
    // A trigger reports overlaps without pushing anything, which a sensing volume needs.
    sphere.SetIsTrigger(true);
    areaOfAttack.Reset(&sphere);
  }
  if (!projectileSocket) projectileSocket.Reset(&transform());
  // Room for a crowd in range, so entries arriving during play allocate nothing.
  enemies.reserve(64);
  sockets.reserve(4 + upgradeVisuals.size());
}

void BasePowerUp::OnInitialize() {
  powerUpLevel = 0;
  volleys_ = 0;
  enemies.clear();
  if (platform::Transform* gun = visuals.Get()) gun->SetLocalRotation(platform::Quat::Identity);
  sockets.clear();
  // The main socket is always the first; UpgradePowerUp appends the others as their levels open.
  sockets.push_back(projectileSocket);
  for (const UpgradeSettings& upgrade : upgradeVisuals) {
    if (platform::GameObject* part = upgrade.visuals.Get()) part->SetActive(false);
  }
}

void BasePowerUp::SetUpKind(PowerUpType kind) {
  const GameSettings& game = GetGameSettings();
  const PowerUpStats* stats = game.powerUps ? game.powerUps->GetPowerUpSettings(kind) : nullptr;
  // When the lookup finds nothing, stats given earlier, such as those the rack assigns in Take,
  // stay in force.
  if (stats != nullptr) settings = stats;
  if (settings == nullptr) {
    // Without its stats the weapon cannot aim or fire; it stays mounted and idle.
    Korvel::DevLog::LogError(this, "PowerUp", "The power-up settings list no stats for this weapon.");
    fireTimer = Timer(1.0f, true);
    return;
  }
  fireTimer = Timer(FireInterval(), true);
  if (platform::SphereCollider* sphere = areaOfAttack.Get()) {
    sphere->SetRadius(static_cast<float>(settings->range));
    // Only enemies matter to the sights; the scenery and the crowds of other layers pass unseen.
    if (game.gameplay && game.gameplay->enemyLayer != 0) sphere->SetTriggerLayers(game.gameplay->enemyLayer);
  }
  fireTimer.Start();
}

float BasePowerUp::FireInterval() const {
  const float perSecond = settings != nullptr ? settings->GetBulletsPerSecond(powerUpLevel) : 0.0f;
  // Four volleys per second give 0.25 s. A rate of zero gives a billion seconds, which in practice
  // means never, and avoids the division by zero.
  return perSecond > 0.0f ? 1.0f / perSecond : 1e9f;
}

// Works from the top level, whatever the present one, so the reserve still suffices after
// upgrades. At 4 volleys per second and a lifetime of 2 s, a socket has 4 * 3 = 12 shots out; the
// main socket and two reachable upgrades make 36.
int BasePowerUp::PeakShotsInFlight() const {
  if (settings == nullptr) return 0;
  int sockets = 1;
  for (const UpgradeSettings& upgrade : upgradeVisuals) {
    if (upgrade.projectileSocket && upgrade.upgradeUnlock <= settings->maxLevel) ++sockets;
  }
  // A spent shot shows its explosion for well under a second before it goes back to the pool.
  constexpr float kPutAwaySeconds = 1.0f;
  const float perSecond = std::max(0.0f, settings->GetBulletsPerSecond(settings->maxLevel));
  const float airborne = std::max(0.0f, settings->bulletLifetime) + kPutAwaySeconds;
  return static_cast<int>(std::ceil(perSecond * airborne)) * sockets;
}

void MachinegunPowerUp::OnInitialize() {
  BasePowerUp::OnInitialize();
  SetUpKind(PowerUpType::MachineGun);
}

void RocketLauncherPowerUp::OnInitialize() {
  BasePowerUp::OnInitialize();
  SetUpKind(PowerUpType::RocketLauncher);
}

// Drops destroyed, dead and inactive enemies from the front until a live one is found. The target
// is therefore the one that entered first, not the nearest, and it is kept until it dies, is
// switched off or leaves.
BaseEnemy* BasePowerUp::GetCurrentEnemy() {
  while (!enemies.empty()) {
    BaseEnemy* first = enemies.front().Get();
    if (first != nullptr && first->alive && first->gameObject().activeInHierarchy()) return first;
    enemies.erase(enemies.begin());
  }
  return nullptr;
}

void BasePowerUp::HandleUpdate() {
  if (settings == nullptr) return;
  BaseEnemy* target = GetCurrentEnemy();
  if (target == nullptr) return;
  if (fireTimer.IsDone()) {
    fireTimer.Start();
    // Called before the gun turns below and before the count goes up, so Fire sees the earlier
    // heading and the number of volleys before this one, 0 for the first.
    Fire();
    ++volleys_;
  }
  if (platform::Transform* gun = visuals.Get()) {
    Vector3 to = target->transform().position() - gun->position();
    to.y = 0.0f;  // the gun turns about its up axis only
    if (glm::length(to) > 1e-4f) gun->SetRotation(platform::Quat::LookRotation(to));
  }
}

bool BasePowerUp::UpgradePowerUp() {
  if (settings == nullptr || powerUpLevel >= settings->maxLevel) return false;
  powerUpLevel += 1;
  for (const UpgradeSettings& upgrade : upgradeVisuals) {
    const bool open = powerUpLevel >= upgrade.upgradeUnlock;
    if (platform::GameObject* part = upgrade.visuals.Get()) part->SetActive(open);
    if (open && upgrade.projectileSocket &&
        std::find(sockets.begin(), sockets.end(), upgrade.projectileSocket) == sockets.end()) {
      sockets.push_back(upgrade.projectileSocket);
    }
  }
  // The faster rate of the new level takes effect from the next volley on.
  fireTimer.duration = FireInterval();
  return true;
}

namespace {
BaseEnemy* EnemyOf(platform::Collider& other) { return other.gameObject().GetComponentInParent<BaseEnemy>(); }
}  // namespace

void BasePowerUp::OnTriggerEnter(platform::Collider& other) {
  if (BaseEnemy* enemy = EnemyOf(other)) enemies.emplace_back(enemy);
}

void BasePowerUp::OnTriggerExit(platform::Collider& other) {
  BaseEnemy* enemy = EnemyOf(other);
  if (enemy == nullptr) return;
  // Removes one entry only, matching the one that each entering collider added.
  auto it = std::find(enemies.begin(), enemies.end(), platform::Ref<BaseEnemy>(enemy));
  if (it != enemies.end()) enemies.erase(it);
  // With nobody left in range the gun swings back to its rest heading.
  if (enemies.empty()) {
    if (platform::Transform* gun = visuals.Get()) gun->SetLocalRotation(platform::Quat::Identity);
  }
}

// ---- rack ---------------------------------------------------------------------------------------

PowerUpRack& PowerUpRack::Instance() {
  // Held as a handle, so if the rack is destroyed with its scene the next call finds it empty and
  // builds a new one.
  static platform::Ref<PowerUpRack> instance;
  if (PowerUpRack* rack = instance.Get()) return *rack;
  platform::GameObject& object = platform::GameObject::Create("Weapons");
  PowerUpRack& rack = object.AddComponent<PowerUpRack>();
  instance.Reset(&rack);
  return rack;
}

PowerUpRack::Kind* PowerUpRack::KindOf(const platform::Template& tmpl) {
  for (Kind& kind : kinds_) {
    if (kind.tmpl == &tmpl) return &kind;
  }
  return nullptr;
}

void PowerUpRack::Prepare(const PowerUpSettings& powerUps, int slots) {
  // The slot count only ever grows; a later call with fewer slots keeps the larger stock.
  slots_ = std::max(slots_, std::max(0, slots));
  for (const PowerUpStats& stats : powerUps.powerUps) {
    const platform::Template* tmpl = powerUps.GetPowerUpTemplate(stats.type);
    if (tmpl == nullptr) continue;
    Kind* kind = KindOf(*tmpl);
    if (kind == nullptr) {
      kinds_.push_back(Kind{tmpl, &stats, {}, 0, false});
      kind = &kinds_.back();
    }
    // A kind already known keeps its weapons and just gets the new stats.
    kind->stats = &stats;
    kind->waiting.reserve(static_cast<std::size_t>(slots_));
    kind->kept.reserve(static_cast<std::size_t>(slots_));
  }
}

// Leaves the new weapon switched off and out of the waiting list; the caller decides whether to
// store it, as Update does, or hand it out, as Take does.
BasePowerUp* PowerUpRack::Make(Kind& kind) {
  platform::GameObject& made = platform::Instantiate(*kind.tmpl, &transform());
  auto* weapon = made.GetComponent<BasePowerUp>();
  if (weapon == nullptr) {
    Korvel::DevLog::LogError(this, "PowerUp", "A power-up template has no weapon on its root.");
    platform::Destroy(made);
    return nullptr;
  }
  made.SetActive(false);
  weapon->ReserveSights(sights_);
  weapon->rackKind_ = kind.tmpl;
  ++kind.made;
  kind.kept.emplace_back(weapon);
  if (!kind.shotsReserved && kind.stats != nullptr) {
    // Every slot carrying this kind at its top level: the shots they can have out at once.
    kind.shotsReserved = true;
    // PeakShotsInFlight returns 0 without stats, so they must be set first. A peak of 36 shots
    // with 3 slots reserves 108, once per kind.
    weapon->settings = kind.stats;
    if (const platform::Template* shot = kind.stats->projectile.Get()) {
      ProjectilePool::Instance().ReserveBetweenFrames(*shot, weapon->PeakShotsInFlight() * std::max(1, slots_));
    }
  }
  return weapon;
}

void PowerUpRack::Update() {
  if (!ProjectilePool::OutsideGameplay()) return;
  // The budget is shared by the kinds, which spreads the cost of building over several frames.
  int budget = kMadePerFrame;
  for (Kind& kind : kinds_) {
    // Topped up between runs too: a dinosaur made anew takes its weapons' objects with it. The
    // ones a dinosaur still carries come back at its next run start or when it is switched off.
    while (budget > 0 && Existing(kind) < slots_) {
      --budget;
      BasePowerUp* weapon = Make(kind);
      if (weapon == nullptr) {
        kind.made = slots_;
        break;
      }
      kind.waiting.emplace_back(weapon);
    }
  }
}

int PowerUpRack::Existing(Kind& kind) {
  // Destroyed weapons are swept out first, so the count covers those waiting and those carried,
  // and Update replaces the lost ones.
  std::erase_if(kind.kept, [](const platform::Ref<BasePowerUp>& ref) { return !ref; });
  return static_cast<int>(kind.kept.size());
}

BasePowerUp* PowerUpRack::Take(const platform::Template& tmpl, const PowerUpStats& stats) {
  Kind* kind = KindOf(tmpl);
  if (kind == nullptr) {
    kinds_.push_back(Kind{&tmpl, &stats, {}, 0, false});
    kind = &kinds_.back();
  }
  BasePowerUp* weapon = nullptr;
  while (weapon == nullptr && !kind->waiting.empty()) {
    weapon = kind->waiting.back().Get();  // one destroyed with its dinosaur is skipped
    kind->waiting.pop_back();
  }
  // An empty stock means building one on the spot, even during play.
  if (weapon == nullptr) weapon = Make(*kind);
  if (weapon == nullptr) return nullptr;
  // Set before the weapon is switched on, so that it wakes with the right stats.
  weapon->settings = &stats;
  weapon->gameObject().SetActive(true);
  return weapon;
}

void PowerUpRack::Return(BasePowerUp& weapon) {
  weapon.StopAllCoroutines();
  weapon.gameObject().SetActive(false);
  // Moved back under the rack so that it no longer shares the fate of the dinosaur that carried
  // it.
  weapon.transform().SetParent(&transform());
  Kind* kind = weapon.rackKind_ != nullptr ? KindOf(*weapon.rackKind_) : nullptr;
  // A weapon that is not of a registered kind has no list to wait in, so it is destroyed.
  if (kind == nullptr) {
    platform::Destroy(weapon.gameObject());
    return;
  }
  kind->waiting.emplace_back(&weapon);
}

void PowerUpRack::ReserveSights(std::size_t population) {
  sights_ = std::max(sights_, population);
  for (Kind& kind : kinds_) {
    // Goes through kept rather than waiting, so carried weapons gain the room too; later ones get
    // it in Make.
    for (const platform::Ref<BasePowerUp>& ref : kind.kept) {
      if (BasePowerUp* weapon = ref.Get()) weapon->ReserveSights(sights_);
    }
  }
}

int PowerUpRack::WaitingOf(const platform::Template& tmpl) const {
  for (const Kind& kind : kinds_) {
    if (kind.tmpl == &tmpl) return static_cast<int>(kind.waiting.size());
  }
  return 0;
}

int PowerUpRack::MadeOf(const platform::Template& tmpl) const {
  for (const Kind& kind : kinds_) {
    // Unlike Existing, this number does not fall when a weapon is destroyed.
    if (kind.tmpl == &tmpl) return kind.made;
  }
  return 0;
}
