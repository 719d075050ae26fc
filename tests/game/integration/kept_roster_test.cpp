// Runs in a row with the dinosaurs of the roster. Each dinosaur, its volumes and the weapons it
// mounts are made once and reused; every run of a dinosaur must start as its first run did, when
// it had never played, whatever the runs in between left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/actors/consumable.h"
#include "game/actors/power_up.h"
#include "game/dinosaur/pack_member.h"
#include "platform/physics/physics.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;
using platform::Quaternion;
using platform::Vector3;

// What a run starts from, read right after the run's set-up (before any physics step).
struct RunStart {
  // The dinosaur.
  int health = 0;
  int maxHealth = 0;
  float hungerTick = 0.0f;
  int size = 0;
  Vector3 scale{0.0f};
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f};
  float multiplier = 0.0f;
  int multiplierKills = 0;
  bool invincible = false, godMode = false, growing = false, dashing = false;
  bool moveActive = false, moveCoolingDown = false, attacking = false, preyInMouth = false, biting = false;
  float moveCooldown = 0.0f;
  int movesFired = 0, abilityKills = 0, damageTaken = 0;
  std::size_t weapons = 0, onSockets = 0, targets = 0, inVolumes = 0, inMouth = 0, packOut = 0;
  // The run.
  int score = 0, gained = 0, growthLevel = 0, expNeeded = 0, destroyed = 0;
  bool operator==(const RunStart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunStart& s) {
  out.precision(9);
  return out << "{health " << s.health << "/" << s.maxHealth << ", hunger tick " << s.hungerTick << ", size " << s.size
             << ", scale " << s.scale.x << ", at (" << s.position.x << ", " << s.position.y << ", " << s.position.z
             << "), turned (" << s.rotation.w << ", " << s.rotation.x << ", " << s.rotation.y << ", " << s.rotation.z
             << "), speed " << glm::length(s.velocity) << ", multiplier " << s.multiplier << " (" << s.multiplierKills
             << " kills), invincible " << s.invincible << ", god mode " << s.godMode << ", growing " << s.growing
             << ", dashing " << s.dashing << ", move active " << s.moveActive << ", cooling down " << s.moveCoolingDown
             << " for " << s.moveCooldown << ", attacking " << s.attacking << ", in mouth " << s.preyInMouth << "/"
             << s.biting << ", fired " << s.movesFired << ", ability kills " << s.abilityKills << ", damage "
             << s.damageTaken << ", weapons " << s.weapons << ", on sockets " << s.onSockets << ", targets "
             << s.targets << ", in volumes " << s.inVolumes << ", mouth children " << s.inMouth << ", pack out "
             << s.packOut << ", score " << s.score << ", gained " << s.gained << ", growth " << s.growthLevel
             << ", exp needed " << s.expNeeded << ", destroyed " << s.destroyed << "}";
}

// The volumes a dinosaur senses with; the ones its move does not use are null.
struct Volumes {
  GenericTrigger* dash = nullptr;
  GenericTrigger* flame = nullptr;
  GenericTrigger* quake = nullptr;
  GenericTrigger* appearance = nullptr;
  EnemyAreaTrigger* pack = nullptr;
  bool operator==(const Volumes&) const = default;
  std::size_t Held() const {
    std::size_t held = pack != nullptr ? pack->objectsInArea.size() : 0;
    for (GenericTrigger* t : {dash, flame, quake, appearance}) held += t != nullptr ? t->objectsInArea.size() : 0;
    return held;
  }
};

Volumes VolumesOf(Player& dino) {
  return Volumes{dino.dashTrigger.Get(), dino.flamethrowerArea.Get(), dino.earthquakeArea.Get(),
                 dino.obstacleAppearanceArea.Get(), dino.packTacticsArea.Get()};
}

// A mounted weapon as a crate leaves it.
struct Mount {
  int level = -1;
  int volleys = -1;
  std::size_t sockets = 0;
  bool onSocket = false;
  bool operator==(const Mount&) const = default;
};

class KeptRosterTest : public GameWorld {
protected:
  int IndexOf(const std::string& name) const {
    const GameSettings& settings = controller->GetGameSettings();
    for (int i = 0; i < settings.DinosAvailable(); ++i) {
      if (settings.GetDinoSettings(i)->name == name) return i;
    }
    return -1;
  }

  RunStart Capture(Player& dino) const {
    RunStart s;
    s.health = dino.CurrentHealth();
    s.maxHealth = dino.MaxHealth();
    // Timers hold the clock's times; their lengths, to the millisecond, are the state.
    const auto length = [](const Timer& t) { return std::round((t.end - t.start) * 1000.0f) / 1000.0f; };
    s.hungerTick = length(dino.hungerTimer);
    s.size = dino.CurrentSize();
    s.scale = dino.transform().localScale();
    s.position = dino.transform().position();
    s.rotation = dino.transform().rotation();
    if (platform::Rigidbody* body = dino.playerBody.Get()) s.velocity = body->velocity();
    s.multiplier = dino.CurrentMultiplier();
    s.multiplierKills = dino.ScoreMultiplierKills();
    s.invincible = dino.IsInvincible();
    s.godMode = dino.godMode;
    s.growing = dino.IsGrowing();
    s.dashing = dino.IsDashing();
    s.moveActive = dino.SpecialSkillActive();
    s.moveCoolingDown = dino.specialMoveCooldown.IsRunning();
    s.moveCooldown = length(dino.specialMoveCooldown);
    s.attacking = dino.IsAttacking();
    s.preyInMouth = dino.TargetIsInMouth();
    s.biting = dino.AttackingTarget() != nullptr;
    s.movesFired = dino.specialMovesFired;
    s.abilityKills = dino.abilityKills;
    for (DamageCause cause : {DamageCause::Hunger, DamageCause::Contact, DamageCause::Projectile}) {
      s.damageTaken += dino.DamageTaken(cause);
    }
    s.weapons = dino.activePowerUps.size();
    for (const auto& socket : dino.powerUpLocations) s.onSockets += static_cast<std::size_t>(socket->childCount());
    s.targets = dino.TargetsInRange().size();
    s.inVolumes = VolumesOf(dino).Held();
    if (platform::Transform* mouth = dino.mouthAnchor.Get()) s.inMouth = static_cast<std::size_t>(mouth->childCount());
    for (const auto& member : dino.packMembers) s.packOut += member && member->gameObject().activeSelf() ? 1 : 0;
    s.score = run->Score();
    s.gained = run->totalScoreGained;
    s.growthLevel = run->GrowthLevel();
    s.expNeeded = run->ExpNeededToNextLevel();
    s.destroyed = run->Destruction();
    return s;
  }

  // Takes a machine-gun crate: the weapon it mounts and whether the rack had to make one for it.
  Mount TakeGun(Player& dino, bool& made) {
    const GameSettings& settings = controller->GetGameSettings();
    const platform::Template* gun = settings.powerUps->GetPowerUpTemplate(PowerUpType::MachineGun);
    const int before = PowerUpRack::Instance().MadeOf(*gun);
    dino.ObtainPowerUp(PowerUpType::MachineGun);
    made = PowerUpRack::Instance().MadeOf(*gun) != before;
    if (dino.activePowerUps.empty()) return Mount{};
    BasePowerUp& weapon = *dino.activePowerUps.back();
    bool onSocket = false;
    for (const auto& socket : dino.powerUpLocations) onSocket |= weapon.transform().parent() == socket.Get();
    return Mount{weapon.PowerUpLevel(), weapon.Volleys(), weapon.Sockets().size(), onSocket};
  }
};

TEST_F(KeptRosterTest, EveryRunOfARosterDinosaurStartsAsItsFirstDidWithItsOwnVolumesAndRackedWeapons) {
  // The launch's own run, with the first dinosaur, goes first: every other dinosaur below starts
  // its first run unplayed, and the first dinosaur's later runs are held to its second.
  ASSERT_NO_FATAL_FAILURE(EnterGameplay());
  Dino().ReceiveSilentDamage(Dino().CurrentHealth() + 10, DamageCause::Hunger);
  ASSERT_TRUE(ContinueToMenu());

  // Every dinosaur twice or more, one twice in a row, another after a long gap.
  const std::vector<std::string> order = {"Howler", "Cinder", "Howler", "Howler", "Rumble", "Magmaw",
                                          "Cinder", "Rumble", "Magmaw", "Rex",    "Rex"};
  struct First {
    Player* dino = nullptr;
    Volumes volumes;
    RunStart start;
    std::vector<PackMember*> pack;
  };
  std::map<std::string, First> firsts;
  Mount firstMount;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const std::string& name = order[n];
    SCOPED_TRACE("run " + std::to_string(n) + " with " + name);
    const int index = IndexOf(name);
    ASSERT_GE(index, 0);
    run->dinoOverride = index;
    const std::size_t objects = platform::ObjectRegistry::LiveCount();
    run->StartNewLevel();
    // Nothing is made for a run, not even for a dinosaur's first: the roster, its volumes and
    // its pack were made with the scene.
    EXPECT_EQ(platform::ObjectRegistry::LiveCount(), objects);
    ASSERT_TRUE(run->player);
    Player& dino = Dino();
    ASSERT_EQ(dino.Dino().name, name);
    const RunStart start = Capture(dino);
    std::vector<PackMember*> pack;
    for (const auto& member : dino.packMembers) pack.push_back(member.Get());

    // Fresh or kept, a run starts clean: nothing held, nothing earned, full health.
    EXPECT_EQ(start.inVolumes, 0u);
    EXPECT_EQ(start.targets, 0u);
    EXPECT_EQ(start.weapons, 0u);
    EXPECT_EQ(start.onSockets, 0u);
    EXPECT_EQ(start.packOut, 0u);
    EXPECT_EQ(start.gained, 0);
    EXPECT_GT(start.health, 0);
    auto [first, isFirst] = firsts.try_emplace(name, First{&dino, VolumesOf(dino), start, pack});
    if (!isFirst) {
      EXPECT_EQ(&dino, first->second.dino) << "the kept dinosaur, not a new one";
      EXPECT_EQ(VolumesOf(dino), first->second.volumes) << "its own volumes, not new ones";
      EXPECT_EQ(start, first->second.start);
      EXPECT_EQ(pack, first->second.pack) << "its own pack";
    }
    // Each move has the volumes it needs.
    const SpecialMove move = dino.CurrentSpecialMove();
    EXPECT_EQ(dino.flamethrowerArea.Get() != nullptr, move == SpecialMove::Flamethrower);
    EXPECT_EQ(dino.earthquakeArea.Get() != nullptr, move == SpecialMove::Earthquake);
    EXPECT_EQ(dino.packTacticsArea.Get() != nullptr, move == SpecialMove::PackTactics);

    // The run leaves all it can behind: the move under way, a gun upgraded once, hits, a
    // streak, score, the rush; and it ends in the middle of it.
    ASSERT_NO_FATAL_FAILURE(EnterGameplay());
    Frames(20);
    dino.UseSpecialMove();
    bool made = false;
    const Mount mount = TakeGun(dino, made);
    EXPECT_FALSE(made) << "the rack had a gun waiting";
    if (n == 0) firstMount = mount;
    EXPECT_EQ(mount, firstMount) << "a racked gun mounts as the first one did";
    EXPECT_TRUE(mount.onSocket);
    dino.ObtainPowerUp(PowerUpType::MachineGun);
    ASSERT_FALSE(dino.activePowerUps.empty());
    EXPECT_EQ(dino.activePowerUps.back()->PowerUpLevel(), 1);
    dino.LoseHealth(5, DamageCause::Projectile);
    dino.IncreaseKillCount();
    dino.IncreaseKillCount();
    run->IncreaseScore(10);
    run->GrowALevel();
    Frames(30);
    dino.ReceiveSilentDamage(dino.CurrentHealth() + 10, DamageCause::Hunger);
    ASSERT_TRUE(ContinueToMenu());
  }
  EXPECT_EQ(firsts.size(), 5u) << "the whole roster played";
}

}  // namespace
