// The special moves on the real engine: earthquake pulses, the flamethrower's sweep and the
// pack's circle and hunt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/actors/actor_types.h"
#include "game/actors/base_civilian.h"
#include "game/dinosaur/pack_member.h"
#include "game/dinosaur/special_move.h"
#include "template/template_types.h"
#include "tests/game/dinosaur/player_fixture.h"

namespace {

using dino_test::FakeConsumable;
using dino_test::PlayerTest;
using platform::GameObject;
using platform::Vector3;

// Far from the dinosaur, so only the test decides what a move's area holds.
constexpr float kAway = 60.0f;

// Ground for the special move tests: hunger is put off by 100 s, and InArea writes targets
// straight into a move's list instead of waiting for a trigger. The tests choose the move in
// dino.specialMove, build the dinosaur, fill the area, call UseSpecialMove and count frames until
// the effects are due.
class MoveTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    character.healthDepletionRate = platform::AnimationCurve({{0.0f, 100.0f}, {1.0f, 100.0f}});
  }
  // A consumable the move's area lists, in the order the test adds them.
  FakeConsumable& InArea(GenericTrigger& area, int tier, float health) {
    // The list's length sets the spot, so targets stand at x = 60, 63, 66 and do not overlap. It
    // is read before the new entry is added.
    FakeConsumable& target = MakeTarget(Vector3(kAway + static_cast<float>(area.objectsInArea.size()) * 3.0f, 1, 0));
    target.tier = tier;
    target.health = health;
    area.objectsInArea.emplace_back(&target);
    return target;
  }
};

// Overrides the fixture's frame length with the test parameter, so the same test runs at each
// rate. Waits have to be given in seconds through FramesFor, since a fixed number of frames would
// last a different time at each rate.
class EarthquakeFrameRateTest : public MoveTest, public testing::WithParamInterface<float> {
protected:
  float frameSeconds() const override { return GetParam(); }
  // Rounds instead of truncating: 1.4 s at 30 frames per second is 42 frames, but the float
  // division may land just below that and lose one.
  int FramesFor(float seconds) const { return static_cast<int>(std::lround(seconds / GetParam())); }
};

// Pulses come every 0.5 s and take 4 health each. The civilian with 10 health is left with 2 after
// two pulses and dies at the third, while the house outlasts the move and so counts every pulse.
TEST_P(EarthquakeFrameRateTest, PulsesDealTheirDamageWhateverTheFrameRate) {
  dino.specialMove = SpecialMove::Earthquake;
  character.earthDamage = 4.0f;
  Player& player = MakeDino();
  ASSERT_NE(player.earthquakeArea.Get(), nullptr);
  ASSERT_NE(player.earthquakeAreaCollider.Get(), nullptr);
  EXPECT_FLOAT_EQ(player.earthquakeAreaCollider->radius(), character.earthArea);
  FakeConsumable& civilian = InArea(*player.earthquakeArea, 1, 10.0f);
  civilian.flingable = true;
  FakeConsumable& house = InArea(*player.earthquakeArea, 5, 1000.0f);
  Frames(2);
  player.UseSpecialMove();
  ASSERT_TRUE(player.SpecialSkillActive());
  EXPECT_EQ(player.specialMovesFired, 1);

  // The pulses due at 0.5 s and 1.0 s have passed and the one at 1.5 s has not, with a margin of
  // at least 0.1 s at either rate.
  Frames(FramesFor(1.4f));  // two pulses
  EXPECT_FLOAT_EQ(civilian.health, 2.0f);
  EXPECT_FLOAT_EQ(house.health, 992.0f) << "a quake shakes every tier";
  // Brings the time to 1.75 s, between the third pulse and the fourth.
  Frames(FramesFor(0.35f));  // the third
  EXPECT_LE(civilian.health, 0.0f);
  EXPECT_EQ(civilian.yeeted, 1);
  EXPECT_EQ(civilian.consumed, 0) << "a flung body is not eaten as well";
  EXPECT_EQ(player.abilityKills, 1);
  // Brings the total to 4.75 s, past the end of the move.
  Frames(FramesFor(3.0f));
  EXPECT_FALSE(player.SpecialSkillActive());
  // Eight pulses fit in the four seconds, the last one on the edge of the duration.
  EXPECT_GE(house.health, 1000.0f - 8 * 4.0f);
  // Accepts seven or eight pulses, a final health of 972 or 968, because rounding decides whether
  // the one at exactly 4 s still counts.
  EXPECT_LE(house.health, 1000.0f - 7 * 4.0f);
}

INSTANTIATE_TEST_SUITE_P(ThirtyAndSixtyFps, EarthquakeFrameRateTest, testing::Values(1.0f / 30.0f, 1.0f / 60.0f));

// The tower is first in the list, so a sweep that stopped at the first thing too big for it would
// leave the person and the dog untouched.
TEST_F(MoveTest, FlamesPassOverATooBigObjectAndBurnTheSmallerOnesBehindIt) {
  dino.specialMove = SpecialMove::Flamethrower;
  character.fireCanAffectHigherTiers = false;
  character.flamethrowerLength = 14.0f;
  Player& player = MakeDino();
  ASSERT_NE(player.flamethrowerCollider.Get(), nullptr);
  // The depth of 14 comes from flamethrowerLength, which is why that is set before the dinosaur is
  // made.
  EXPECT_EQ(player.flamethrowerCollider->size(), Vector3(3.0f, 7.0f, 14.0f));
  EXPECT_EQ(player.flamethrowerCollider->center(), Vector3(0.0f, 2.5f, 3.0f));
  FakeConsumable& tower = InArea(*player.flamethrowerArea, 3, 100.0f);
  // Flames take 20 health per second, 0.4 per frame: 0.5 drops to 0.1 and then below zero, so it
  // dies on the second frame.
  FakeConsumable& person = InArea(*player.flamethrowerArea, 1, 0.5f);
  FakeConsumable& dog = InArea(*player.flamethrowerArea, 1, 100.0f);
  Frames(2);
  player.UseSpecialMove();
  Frames(10);
  EXPECT_EQ(tower.burning, 0);
  EXPECT_EQ(tower.hits, 0);
  EXPECT_GT(dog.burning, 0);
  // 10 frames at 0.4 each take 4, leaving 96; the tolerance of 0.5 allows for one frame more or
  // less.
  EXPECT_NEAR(dog.health, 100.0f - 10 * frameSeconds() * 20.0f, 0.5f);
  EXPECT_EQ(person.consumed, 1) << "roasted and eaten";
  EXPECT_EQ(player.abilityKills, 1);

  // With the tier rule off, the big one burns too.
  character.fireCanAffectHigherTiers = true;
  // The setting changes while the flames are running and the tower burns at once, so the rule is
  // read as the move goes on and not stored when it starts.
  Frames(5);
  EXPECT_GT(tower.burning, 0);
  EXPECT_LT(tower.health, 100.0f);
}

// The step between members is 360 / count in whole degrees: for seven it is 51 and not 51.43, so
// the last one stands at 6 * 51 = 306.
TEST_F(MoveTest, PackMembersStandOnTheOrbitCircleStartingBehindTheDino) {
  Player& player = MakeDino();
  // Turned away from the default facing, so a circle laid out from a fixed world direction would
  // fail.
  player.transform().SetRotation(platform::Quat::LookRotation(Vector3(1, 0, 0)));
  const Vector3 centre = player.transform().position();
  const Vector3 behind = -player.transform().forward();
  struct Case {
    int count;
    int index;
    float degrees;
  };
  for (const Case& c : {Case{3, 0, 0}, Case{3, 1, 120}, Case{3, 2, 240}, Case{7, 1, 51}, Case{7, 6, 306}}) {
    const Vector3 spoke = player.PackPosition(c.index, c.count) - centre;
    EXPECT_NEAR(glm::length(spoke), character.orbitDistance, 1e-4f) << c.count << "/" << c.index;
    const Vector3 expected =
        platform::Quat::AngleAxis(c.degrees, platform::Vectors::Up) * behind * character.orbitDistance;
    // The tolerance is far below the 2.6 degrees by which an untruncated step would shift the last
    // of seven.
    EXPECT_NEAR(glm::distance(spoke, expected), 0.0f, 1e-3f) << c.count << "/" << c.index;
  }
}

// An empty pack must not use up the move: it is neither marked active nor counted as fired, and
// its cooldown does not start.
TEST_F(MoveTest, PackOfSizeZeroSummonsNobodyAndKeepsTheMoveReady) {
  dino.specialMove = SpecialMove::PackTactics;
  character.packSize = 0;
  Player& player = MakeDino();
  Frames(2);
  player.UseSpecialMove();
  EXPECT_FALSE(player.SpecialSkillActive());
  EXPECT_TRUE(player.packMembers.empty());
  EXPECT_EQ(player.specialMovesFired, 0);
  EXPECT_TRUE(player.specialMoveCooldown.IsDone());
}

// The pack on its shipped member template.
class PackTest : public MoveTest {
protected:
  void SetUp() override {
    MoveTest::SetUp();
    // Registration has to come before Load, which needs these types to build the member template.
    RegisterTemplateTypes(registry);
    RegisterActorTypes(registry);
    RegisterDinosaurTypes(registry);
    const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
    database = std::make_unique<platform::AssetDatabase>(registry, std::string(source ? source : ".") + "/assets");
    const auto* member = database->Load<platform::Template>("dinos/pack_raptor.json");
    ASSERT_NE(member, nullptr) << (database->errors().empty() ? "" : database->errors().front().ToString());
    character.packMember.Set(member, "dinos/pack_raptor.json");
    // Set here because MakeDino, called in the test body, hands these settings to the player.
    dino.specialMove = SpecialMove::PackTactics;
  }
  // A real BaseCivilian instead of the fake, because GetNearbyEnemy returns that type.
  BaseCivilian& MakeEnemy(Vector3 position) {
    GameObject& object = GameObject::Create("Enemy");
    object.transform().SetPosition(position);
    object.AddComponent<platform::CapsuleCollider>();
    object.AddComponent<platform::Rigidbody>().SetIsKinematic(true);
    auto& enemy = object.AddComponent<BaseCivilian>();
    enemy.health = 10.0f;
    return enemy;
  }
  platform::AssetRegistry registry;
  std::unique_ptr<platform::AssetDatabase> database;
};

// Follows the pack through a whole life: summoned, one member lost, the rest dying and hidden,
// then a second summon that reuses them, and finally the end of the dinosaur. The waits are worked
// out from the settings, with a few frames added so that each timer has run out.
TEST_F(PackTest, SummonPlacesThreeMembersAroundAndTheyAreReusedAndGoWithTheDino) {
  Player& player = MakeDino();
  Frames(2);
  player.UseSpecialMove();
  ASSERT_EQ(player.packMembers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    PackMember* member = player.packMembers[static_cast<std::size_t>(i)].Get();
    ASSERT_NE(member, nullptr);
    EXPECT_NEAR(glm::distance(member->transform().position(), player.PackPosition(i, 3)), 0.0f, 1e-3f);
  }
  // A member destroyed by someone else does not stop the others' updates.
  PackMember* first = player.packMembers[0].Get();
  // The slot stays in the list with an empty reference; the list must not be walked as though each
  // entry were alive.
  platform::DestroyImmediate(first->gameObject());
  PackMember* second = player.packMembers[1].Get();
  Frames(static_cast<int>(character.packLifeTime / frameSeconds()) + 5);
  EXPECT_FALSE(player.SpecialSkillActive());
  EXPECT_TRUE(second->IsDying() || second->dead) << "the rest of the pack still heard the end";
  Frames(static_cast<int>(second->hideTime / frameSeconds()) + 2);
  // Hidden and not destroyed, which is what lets the next summon reuse the same object.
  EXPECT_FALSE(second->gameObject().activeSelf());

  // The next summon fills the gap and shows the hidden ones again.
  Frames(static_cast<int>(character.packCooldown / frameSeconds()) + 2);
  player.UseSpecialMove();
  ASSERT_EQ(player.packMembers.size(), 3u);
  // The same pointer as before shows that the member was shown again and not replaced.
  EXPECT_EQ(player.packMembers[1].Get(), second);
  EXPECT_TRUE(second->gameObject().activeSelf());
  ASSERT_NE(player.packMembers[0].Get(), nullptr);

  // A dinosaur remade for the next run takes its pack with it.
  const platform::Ref<PackMember> kept = player.packMembers[2];
  platform::Destroy(player.gameObject());
  // Destroy takes effect later, unlike DestroyImmediate above, so a frame must pass before the
  // reference turns empty.
  Frames(1);
  EXPECT_FALSE(kept);
}

// One enemy stands behind the dinosaur and one ahead. Member 0 starts directly behind, so its
// nearest prey is the enemy at z = -6.
TEST_F(PackTest, MembersHuntTheNearestEnemyOfTheAreaAndEachKillCounts) {
  character.packDamagePerSecond = 50.0f;
  Player& player = MakeDino();
  BaseCivilian& near = MakeEnemy(Vector3(2.0f, 0.0f, -6.0f));
  BaseCivilian& far = MakeEnemy(Vector3(-2.0f, 0.0f, 8.0f));
  Frames(2);
  ASSERT_EQ(player.packTacticsArea->objectsInArea.size(), 2u);
  // From z = -7 the first enemy is about 2.2 away and the second about 15.1; the next line asks
  // from the other side, so the answer has to change.
  EXPECT_EQ(player.GetNearbyEnemy(Vector3(0, 0, -7)), &near);
  EXPECT_EQ(player.GetNearbyEnemy(Vector3(0, 0, 9)), &far);
  player.UseSpecialMove();
  PackMember* behind = player.packMembers[0].Get();
  ASSERT_NE(behind, nullptr);
  EXPECT_EQ(behind->target.Get(), &near);
  // No path graph in this scene: walk the member onto its prey by hand.
  behind->PlaceAt(near.transform().position());
  // 10 health at 50 per second lasts 0.2 s, or 10 frames, so 30 leave a wide margin.
  Frames(30);
  EXPECT_LE(near.health, 0.0f);
  // At least one, because the other members hunt as well and may add a kill of their own.
  EXPECT_GE(player.abilityKills, 1);
}

}  // namespace
