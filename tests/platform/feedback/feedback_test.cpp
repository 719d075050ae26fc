#include "platform/feedback/feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::Audio;
using platform::FeedbackAction;
using platform::FeedbackActionType;
using platform::FeedbackPlayer;
using platform::Input;
using platform::Vector3;

// Writes each effect request to a list instead of drawing it. A burst stores its count and a flash
// its amount in value, while a shake puts amplitude and seconds in position; its middle argument
// is not kept.
struct FakeEffects : platform::IFeedbackEffects {
  struct Call {
    std::string what;
    std::string object;
    Vector3 position{0.0f};
    float value = 0.0f;
  };
  std::vector<Call> calls;
  void EmitParticles(platform::GameObject& s, Vector3 p, int count) override {
    calls.push_back({"emit", s.name(), p, static_cast<float>(count)});
  }
  void PlayParticles(platform::GameObject& s, Vector3 p) override { calls.push_back({"play", s.name(), p}); }
  void StopParticles(platform::GameObject& s) override { calls.push_back({"stop", s.name()}); }
  void ShakeCamera(float amplitude, float, float seconds) override {
    calls.push_back({"shake", "", Vector3(amplitude, seconds, 0.0f)});
  }
  void StopCameraShake() override { calls.push_back({"unshake"}); }
  void SetFlash(platform::GameObject& t, platform::Color, float amount) override {
    calls.push_back({"flash", t.name(), {}, amount});
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c.what == what ? 1 : 0;
    return n;
  }
};

FeedbackAction Action(FeedbackActionType type, float delay, float duration) {
  FeedbackAction a;
  a.type = type;
  a.delay = delay;
  a.duration = duration;
  return a;
}

FeedbackAction Sound(const std::string& clip, float delay = 0.0f, bool loop = false) {
  FeedbackAction a = Action(FeedbackActionType::Sound, delay, 0.0f);
  a.sound = clip;
  a.loop = loop;
  return a;
}

class FeedbackTest : public testing_support::EngineTest {
protected:
  // The engine comes up first, then audio and input. The clip is added by hand so that its length
  // is known, and the effects pointer refers to a member of this fixture.
  void SetUp() override {
    EngineTest::SetUp();
    Audio::Initialize(platform::AudioBackend::Silent);
    Audio::AddClip(std::make_shared<platform::AudioClip>("tone", std::vector<float>(4410, 0.25f)));  // 0.1 s
    Input::Reset();
    platform::Feedback::SetEffects(&effects);
  }
  // Detaches the effects before the fixture and its recorder are gone, then clears audio and
  // input. The time scale goes back to 1 because one test sets it to 0.
  void TearDown() override {
    platform::Feedback::SetEffects(nullptr);
    Audio::Shutdown();
    Audio::ClearClips();
    Input::Reset();
    platform::Time::SetTimeScale(1.0f);
    EngineTest::TearDown();
  }
  // Makes a new object for each call, so two players in one test share neither transform nor list.
  FeedbackPlayer& Player(std::vector<FeedbackAction> actions) {
    auto& object = platform::GameObject::Create("dino");
    auto& player = object.AddComponent<FeedbackPlayer>();
    player.feedbacks.actions = std::move(actions);
    return player;
  }
  FakeEffects effects;
};

// Frames are 0.02 s; the rumble starts at 0.3 s and lasts 0.2 s, so the list ends at 0.5 s.
TEST_F(FeedbackTest, DelayedActionKeepsTheListPlayingUntilItEnds) {
  FeedbackPlayer& player = Player({Sound("tone"), Action(FeedbackActionType::Vibrate, 0.3f, 0.2f)});
  player.PlayFeedbacks();
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_TRUE(Audio::IsClipPlaying("tone"));  // no delay: starts inside the call
  // 14 frames reach 0.28 s, just short of the delay, and the next one reaches 0.30 s. A frame of
  // -1 means that no vibration was asked for.
  Frames(14);
  EXPECT_EQ(Input::lastVibration().frame, -1);
  Frames(1);
  EXPECT_EQ(Input::lastVibration().frame, 15);
  EXPECT_FLOAT_EQ(Input::lastVibration().seconds, 0.2f);
  // 24 frames in total are 0.48 s, with the rumble still running; the 25th reaches 0.50 s and ends
  // the list.
  Frames(9);
  EXPECT_TRUE(player.IsPlaying());
  Frames(1);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(FeedbackTest, StopCutsTheListShortAndUndoesItsEffects) {
  auto& sparks = platform::GameObject::Create("sparks");
  FeedbackAction fire = Action(FeedbackActionType::Particles, 0.0f, 0.0f);
  fire.particles = &sparks;
  fire.burstCount = 0;  // continuous
  FeedbackAction punch = Action(FeedbackActionType::ScalePunch, 0.0f, 1.0f);
  punch.punch = Vector3(1.0f);
  FeedbackPlayer& player =
      Player({Sound("tone", 0.0f, true), fire, punch, Action(FeedbackActionType::CameraShake, 0.0f, 2.0f),
              Action(FeedbackActionType::MaterialFlash, 0.0f, 1.0f), Action(FeedbackActionType::Vibrate, 0.5f, 0.2f)});
  player.transform().SetLocalScale(Vector3(2.0f));
  player.PlayFeedbacks();
  // At 0.2 s the punch, shake and flash are still under way and the rumble due at 0.5 s has not
  // begun, so the stop meets both running and waiting actions.
  Frames(10);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_GT(player.transform().localScale().x, 2.5f);

  player.StopFeedbacks();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(Audio::IsClipPlaying("tone"));
  // An exact match, since stopping has to put back the scale held before the punch, here 2 and not
  // the default 1.
  EXPECT_EQ(player.transform().localScale(), Vector3(2.0f));
  EXPECT_EQ(effects.Count("stop"), 1);
  EXPECT_EQ(effects.Count("unshake"), 1);
  // The flash is cleared by a final call with amount 0.
  EXPECT_EQ(effects.calls.back().what, "flash");
  EXPECT_EQ(effects.calls.back().value, 0.0f);
  // One more second goes well past the rumble's start time, so a delayed action that survived the
  // stop would show.
  Frames(50);
  EXPECT_EQ(Input::lastVibration().frame, -1);  // the delayed rumble never came
  EXPECT_EQ(player.transform().localScale(), Vector3(2.0f));
}

TEST_F(FeedbackTest, LoopingSoundPlaysUntilStopped) {
  FeedbackPlayer& player = Player({Sound("tone", 0.0f, true)});
  player.PlayFeedbacks();
  // Two seconds are twenty times the length of the clip, so only the loop can keep it sounding.
  Frames(100);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_TRUE(Audio::IsClipPlaying("tone"));
  player.gameObject().SetActive(false);  // deactivating stops it too
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(Audio::IsClipPlaying("tone"));
}

TEST_F(FeedbackTest, OneShotSoundKeepsTheListPlayingWhileItSounds) {
  FeedbackAction fast = Sound("tone");
  // Equal limits leave no random choice of pitch. Double pitch halves the clip's 0.1 s, so the
  // list still plays after two frames (0.04 s) and is over after three (0.06 s).
  fast.pitchMin = fast.pitchMax = 2.0f;  // 0.05 s
  FeedbackPlayer& player = Player({fast});
  player.PlayFeedbacks();
  Frames(2);
  EXPECT_TRUE(player.IsPlaying());
  Frames(1);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(Audio::History().back().pitch, 2.0f);
}

TEST_F(FeedbackTest, PunchPeaksHalfwayAndSettlesBack) {
  FeedbackAction punch = Action(FeedbackActionType::ScalePunch, 0.0f, 0.4f);
  punch.punch = Vector3(0.5f, 0.0f, 0.0f);
  FeedbackPlayer& player = Player({punch});
  player.PlayFeedbacks();
  // Ten frames are 0.2 s, half of the 0.4 s punch, where the scale peaks at 1 + 0.5 = 1.5. The
  // last ten bring it back to exactly 1.
  Frames(10);
  EXPECT_NEAR(player.transform().localScale().x, 1.5f, 1e-4f);
  Frames(10);
  EXPECT_EQ(player.transform().localScale(), Vector3(1.0f));
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(FeedbackTest, ParticlesBurstWhereTheListIsPlayed) {
  auto& dust = platform::GameObject::Create("dust");
  FeedbackAction burst = Action(FeedbackActionType::Particles, 0.1f, 0.0f);
  burst.particles = &dust;
  burst.burstCount = 12;
  FeedbackPlayer& player = Player({burst});
  // The player stands apart from the point passed to PlayFeedbacks, so the recorded position tells
  // which of the two was used.
  player.transform().SetPosition(Vector3(9.0f));
  player.PlayFeedbacks(Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effects.Count("emit"), 0);
  // Five frames are the 0.1 s delay.
  Frames(5);
  ASSERT_EQ(effects.Count("emit"), 1);
  EXPECT_EQ(effects.calls[0].object, "dust");
  EXPECT_EQ(effects.calls[0].position, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effects.calls[0].value, 12.0f);
  EXPECT_FALSE(player.IsPlaying());
  player.PlayFeedbacks();  // no position: the player's own
  Frames(5);
  EXPECT_EQ(effects.calls.back().position, Vector3(9.0f));
}

TEST_F(FeedbackTest, PlayingAgainRestartsTheTimeline) {
  FeedbackPlayer& player = Player({Action(FeedbackActionType::Vibrate, 0.2f, 0.1f)});
  player.PlayFeedbacks();
  // The first run would rumble at frame 10. Playing again at frame 8 starts the 0.2 s delay over,
  // so nothing has come by frame 16 and the rumble falls on frame 18.
  Frames(8);
  player.PlayFeedbacks();
  Frames(8);
  EXPECT_EQ(Input::lastVibration().frame, -1);
  Frames(2);
  EXPECT_EQ(Input::lastVibration().frame, 18);
}

TEST_F(FeedbackTest, UnscaledListsKeepTimeWhileTheGameIsPaused) {
  FeedbackPlayer& scaled = Player({Action(FeedbackActionType::MaterialFlash, 0.0f, 0.2f)});
  FeedbackPlayer& unscaled = Player({Action(FeedbackActionType::MaterialFlash, 0.0f, 0.2f)});
  unscaled.feedbacks.unscaledTime = true;
  platform::Time::SetTimeScale(0.0f);
  scaled.PlayFeedbacks();
  unscaled.PlayFeedbacks();
  // 0.4 s of real time is twice the flash's length, yet the scaled list has not moved on at all.
  Frames(20);
  EXPECT_TRUE(scaled.IsPlaying());
  EXPECT_FALSE(unscaled.IsPlaying());
}

TEST_F(FeedbackTest, MissingPiecesAreSkippedNotFatal) {
  // An unknown sound is reported once; a dead punch target and no effects room are skipped.
  auto& prop = platform::GameObject::Create("prop");
  FeedbackAction punch = Action(FeedbackActionType::ScalePunch, 0.0f, 0.2f);
  // The target is destroyed below, before the list plays. The punch must then be dropped and not
  // fall back to the player's own transform, which it uses when no target is set.
  punch.target = &prop.transform();
  FeedbackPlayer& player = Player({Sound("trumpet"), punch, Action(FeedbackActionType::CameraShake, 0.0f, 0.2f)});
  platform::DestroyImmediate(prop);
  platform::Feedback::SetEffects(nullptr);
  player.PlayFeedbacks();
  EXPECT_TRUE(Logged("no sound named \"trumpet\""));
  Frames(20);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.transform().localScale(), Vector3(1.0f));  // not punched in the prop's place

  // A disabled or inactive player plays nothing.
  player.SetEnabled(false);
  player.PlayFeedbacks();
  EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
