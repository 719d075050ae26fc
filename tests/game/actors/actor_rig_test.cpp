// The actors' walk rig: every frame while a camera has it in view, a pose now and then while
// nobody does, and never thinned where something the game aims from hangs under its body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/actors/actor_parts.h"
#include "game/actors/actor_types.h"
#include "platform/assets/assets.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/template_types.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;

class ActorRigTest : public testing_support::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Screen::Reset();
    platform::Graphics::Install();
  }
  void TearDown() override {
    EngineTest::TearDown();
    platform::Graphics::Uninstall();
    platform::Screen::Reset();
  }

  // A walking figure: a body that bobs and two legs that swing, as the actor templates build it.
  ActorRig& MakeWalker(Vector3 at, int unseenInterval) {
    GameObject& root = GameObject::Create("Walker");
    root.SetActive(false);
    root.transform().SetPosition(at);
    GameObject& body = GameObject::Create("Body", &root.transform());
    body.transform().SetLocalPosition(Vector3(0.0f, 1.1f, 0.0f));
    body.AddComponent<ActorPart>().size = Vector3(0.5f, 0.9f, 0.5f);
    auto& rig = root.AddComponent<ActorRig>();
    rig.body.Reset(&body.transform());
    for (float side : {-0.15f, 0.15f}) {
      GameObject& leg = GameObject::Create("Leg", &root.transform());
      leg.transform().SetLocalPosition(Vector3(side, 0.7f, 0.0f));
      GameObject& mesh = GameObject::Create("Leg Mesh", &leg.transform());
      mesh.transform().SetLocalPosition(Vector3(0.0f, -0.35f, 0.0f));
      mesh.AddComponent<ActorPart>().size = Vector3(0.18f, 0.7f, 0.18f);
      rig.legs.emplace_back(&leg.transform());
    }
    rig.unseenInterval = unseenInterval;
    root.SetActive(true);
    auto* animator = root.GetComponent<platform::Animator>();
    animator->SetBool(platform::Animator::StringToHash("isWalking"), true);
    return rig;
  }

  static GameObject& MakeCamera(Vector3 position, Vector3 lookAt) {
    GameObject& go = GameObject::Create("Camera");
    go.SetTag("MainCamera");
    go.transform().SetPosition(position);
    go.transform().LookAt(lookAt);
    go.AddComponent<platform::Camera>();
    return go;
  }

  static void Walk(ActorRig& rig, Vector3 step) { rig.transform().SetPosition(rig.transform().position() + step); }
};

TEST_F(ActorRigTest, InViewEveryFrameIsPosedOutOfViewOnlyEveryFewFramesWithTheTimeSinceItsLastPose) {
  struct Case {
    const char* name;
    Vector3 lookAt;  // the camera stands at (0, 8, -12)
    bool inView;
  };
  const Case cases[] = {{"in view", Vector3(0.0f, 1.0f, 0.0f), true},
                        {"out of view", Vector3(0.0f, 1.0f, -40.0f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine().Reset();
    engine().UseManualClock(frameSeconds());
    MakeCamera(Vector3(0.0f, 8.0f, -12.0f), c.lookAt);
    // Two figures walking side by side: one posed every frame wherever it is, one that thins out.
    ActorRig& always = MakeWalker(Vector3(-0.5f, 0.0f, 0.0f), 1);
    ActorRig& thrifty = MakeWalker(Vector3(0.5f, 0.0f, 0.0f), 6);
    platform::Transform& alwaysBody = *always.body;
    platform::Transform& thriftyBody = *thrifty.body;
    Frames(1);  // a first frame for the camera to have drawn
    always.Rest();
    thrifty.Rest();
    int posed = 0;
    bool bobbed = false;
    constexpr int kFrames = 36;
    for (int i = 0; i < kFrames; ++i) {
      Walk(always, Vector3(0.0f, 0.0f, 0.05f));
      Walk(thrifty, Vector3(0.0f, 0.0f, 0.05f));
      Frames(1);
      EXPECT_TRUE(always.posedLastUpdate());
      bobbed = bobbed || alwaysBody.localPosition().y > 1.1f + 1e-4f;
      if (!thrifty.posedLastUpdate()) continue;
      ++posed;
      // Posed with all the time since its last pose: where the every-frame figure is now.
      EXPECT_NEAR(thriftyBody.localPosition().y, alwaysBody.localPosition().y, 1e-4f) << "frame " << i;
      for (std::size_t leg = 0; leg < 2; ++leg) {
        const float dot = glm::dot(thrifty.legs[leg]->localRotation(), always.legs[leg]->localRotation());
        EXPECT_NEAR(std::abs(dot), 1.0f, 1e-5f) << "frame " << i << " leg " << leg;
      }
    }
    EXPECT_TRUE(bobbed) << "the figures walk";
    EXPECT_EQ(posed, c.inView ? kFrames : kFrames / 6);
  }
}

TEST_F(ActorRigTest, AFigureMovedIntoViewIsPosedEveryFrameFromTheFirstOn) {
  MakeCamera(Vector3(0.0f, 8.0f, -12.0f), Vector3(0.0f, 1.0f, 0.0f));
  ActorRig& rig = MakeWalker(Vector3(60.0f, 0.0f, 0.0f), 6);
  Frames(1);
  int posedOutside = 0;
  for (int i = 0; i < 12; ++i) {
    Frames(1);
    posedOutside += rig.posedLastUpdate() ? 1 : 0;
  }
  EXPECT_EQ(posedOutside, 2);
  rig.transform().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  for (int i = 0; i < 6; ++i) {
    Frames(1);
    EXPECT_TRUE(rig.posedLastUpdate()) << "frame " << i;
  }
}

// A rig moves what hangs under its body and legs. Where that is a socket (a muzzle shots leave
// from), a thinned pose would move the aim with the camera, so such rigs pose every frame.
TEST_F(ActorRigTest, OnlyShippedRigsWithNothingButModelsUnderThemThinOutOfView) {
  const char* source = std::getenv("CHOMPTON_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  platform::AssetRegistry registry;
  RegisterTemplateTypes(registry);
  RegisterActorTypes(registry);
  platform::AssetDatabase database(registry, std::string(source) + "/assets");
  int modelsOnly = 0, everyFrame = 0;
  for (const char* path : {"actors/civilian_person.json", "actors/civilian_animal.json", "actors/civilian_big.json",
                           "actors/soldier_rifle.json", "actors/soldier_gunner.json", "actors/soldier_mortar.json"}) {
    SCOPED_TRACE(path);
    const platform::Template* tmpl = database.Load<platform::Template>(path);
    ASSERT_NE(tmpl, nullptr);
    GameObject& object = platform::Instantiate(*tmpl, nullptr);
    auto* rig = object.GetComponent<ActorRig>();
    ASSERT_NE(rig, nullptr);
    // A socket: a transform under a posed part with nothing drawn on it or under it.
    bool socket = false;
    const auto visit = [&](const auto& self, const platform::Transform& t) -> bool {
      bool drawn = t.gameObject().GetComponent<platform::Renderer>() != nullptr;
      for (const platform::Transform* child : t.children()) drawn = self(self, *child) || drawn;
      socket = socket || !drawn;
      return drawn;
    };
    if (rig->body) visit(visit, *rig->body);
    for (const auto& leg : rig->legs) {
      if (leg) visit(visit, *leg);
    }
    if (socket) {
      EXPECT_EQ(rig->unseenInterval, 1);
      ++everyFrame;
    } else {
      ++modelsOnly;
    }
  }
  // The soldiers' muzzles hang under their bodies; the civilians carry nothing but models.
  EXPECT_EQ(modelsOnly, 3);
  EXPECT_EQ(everyFrame, 3);
}

}  // namespace
