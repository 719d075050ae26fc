// The options screen in the shipped scene: opened with a finger on the menu's gear, every change
// applies at once and is there again after a relaunch; a confirmed reset starts the progression
// over and leaves the consent answers and the options alone.
#include <gtest/gtest.h>

#include <memory>

#include "framework/analytics/analytics.h"
#include "game/input/tarput_module.h"
#include "game/progression/progression_controller.h"
#include "game/screens/ui_main_menu.h"
#include "game/screens/ui_options.h"
#include "platform/audio/audio.h"
#include "platform/feedback/feedback.h"
#include "platform/ui/ui.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;
using platform::UiTouch;
using platform::Vector2;

// Plays a run to its defeat to reach the main menu, then works the options screen through scripted
// touches and checks the stored options, the platform settings and the progression. A tap travels
// through the game's touch module and the frame loop instead of calling a button directly.
// Persistence is checked by Kill and Launch, after which Wire has to run again: the screen pointer
// and the scripted input belong to the launch they were made for. A few frames then pass before
// anything is read.
class OptionsTest : public GameWorld {
protected:
  void SetUp() override {
    GameWorld::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this check stops the
    // rest from using a game that did not start.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Wire());
    ASSERT_NO_FATAL_FAILURE(EnterGameplay());
    // Ten more than the current health is enough to end the run whatever the dinosaur has left.
    Dino().LoseHealth(Dino().CurrentHealth() + 10);
    ASSERT_TRUE(ContinueToMenu());
    Step(30);
  }

  // Its asserts return only from here, so callers wrap it in ASSERT_NO_FATAL_FAILURE before they
  // use screen or touches.
  void Wire() {
    screen = FindScreen();
    ASSERT_NE(screen, nullptr) << "the scene holds the options screen";
    ASSERT_TRUE(screen->options && screen->openButton);
    auto* module = dynamic_cast<TarputModule*>(controller->touchModule.Get());
    ASSERT_NE(module, nullptr);
    touches = std::make_shared<platform::ScriptedUiInput>();
    touches->hasMouse = false;
    module->SetInput(touches);
  }

  static UIOptions* FindScreen() {
    for (platform::GameObject* root : platform::SceneManager::GetActiveScene().GetRootGameObjects()) {
      // The true includes inactive objects; a closed options screen would otherwise be missed.
      if (UIOptions* found = root->GetComponentInChildren<UIOptions>(true)) return found;
    }
    return nullptr;
  }

  // A touch is set before the call, read by the game during Frames, and its frame is closed by
  // EndFrame. The input therefore has to be advanced once per game frame, not once per call.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      touches->EndFrame();
    }
  }

  // Presses and releases at the centre of the target's screen rectangle, with a frame between the
  // two so that the game sees both phases. The target must be active in the hierarchy, as a finger
  // cannot reach a hidden button.
  void Tap(platform::Component* target) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->gameObject().activeInHierarchy()) << target->gameObject().name() << " is on screen";
    const Vector2 at = target->GetComponent<platform::RectTransform>()->ScreenRect().center();
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step(45);  // past the buttons' click guard
  }

  // Reads the live state of the current screen, so after a relaunch it is valid only once Wire has
  // found the new one.
  const OptionsState& Stored() const { return screen->options->State(); }

  UIOptions* screen = nullptr;
  std::shared_ptr<platform::ScriptedUiInput> touches;
};

TEST_F(OptionsTest, ChangesApplyAtOnceAndSurviveARelaunch) {
  Tap(screen->openButton.Get());
  ASSERT_TRUE(screen->IsOpen());
  // A tap lowers a volume by 0.1. Two taps bring the music to 0.6, while the single tap in the
  // reset test leaves 0.7; one tap on the effects gives 0.9.
  Tap(screen->musicDown.Get());
  Tap(screen->musicDown.Get());
  Tap(screen->effectsDown.Get());
  Tap(screen->vibrationButton.Get());
  Tap(screen->reducedMotionButton.Get());
  Tap(screen->frameRateButton.Get());
  EXPECT_FLOAT_EQ(Stored().musicVolume, 0.6f);
  EXPECT_FLOAT_EQ(platform::Audio::Volume(platform::AudioCategory::Music), 0.6f);
  EXPECT_FLOAT_EQ(platform::Audio::Volume(platform::AudioCategory::Effects), 0.9f);
  EXPECT_FALSE(platform::Feedback::VibrationEnabled());
  EXPECT_TRUE(platform::Feedback::ReducedMotion());
  EXPECT_EQ(screen->vibrationLabel->lastText(), "OFF");
  EXPECT_EQ(screen->frameRateLabel->lastText(), "ON");
  Tap(screen->closeButton.Get());
  EXPECT_FALSE(screen->IsOpen());

  // The answers were written when they changed: a relaunch that never saved at quit still has them.
  platform::Feedback::SetVibrationEnabled(true);
  // Both platform flags now hold the opposite of the saved answers, so the checks after the
  // relaunch pass only if starting the game applies the stored options.
  platform::Feedback::SetReducedMotion(false);
  Kill();
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(3);
  EXPECT_FLOAT_EQ(Stored().musicVolume, 0.6f);
  EXPECT_FLOAT_EQ(Stored().effectsVolume, 0.9f);
  EXPECT_FALSE(Stored().vibration);
  EXPECT_TRUE(Stored().reducedMotion);
  EXPECT_TRUE(Stored().showFrameRate);
  EXPECT_FLOAT_EQ(platform::Audio::Volume(platform::AudioCategory::Music), 0.6f) << "applied at start";
  EXPECT_FALSE(platform::Feedback::VibrationEnabled());
  EXPECT_TRUE(platform::Feedback::ReducedMotion());
  // These flags are static and outlive the fixture; putting them back keeps this test from
  // changing the ones that run after it.
  platform::Feedback::SetVibrationEnabled(true);
  platform::Feedback::SetReducedMotion(false);
}

TEST_F(OptionsTest, BothConsentAnswersCanBeChangedAtAnyTimeEachOnItsOwnAndAreKept) {
  using Korvel::UserConsent::ConsentStatus;
  auto* consent = core->GetService<Korvel::UserConsent::UserConsentService>();
  ASSERT_NE(consent, nullptr);
  // Both answers start as accepted, so the first tap on either row must turn it to denied.
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, true);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::AgeRestricted, true);
  Tap(screen->openButton.Get());
  EXPECT_EQ(screen->privacyLabel->lastText(), "ON");
  EXPECT_EQ(screen->ageLabel->lastText(), "YES");
  Tap(screen->privacyButton.Get());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Denied);
  EXPECT_EQ(consent->AgeRestrictedAccepted(), ConsentStatus::Accepted) << "one row, one answer";
  EXPECT_EQ(screen->privacyLabel->lastText(), "OFF");
  Tap(screen->ageButton.Get());
  EXPECT_EQ(consent->AgeRestrictedAccepted(), ConsentStatus::Denied);
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Denied);
  EXPECT_EQ(screen->ageLabel->lastText(), "NO");
  // Two taps go from denied to accepted and back, which shows that the row toggles both ways and
  // leaves denied as the answer to find after the relaunch.
  Tap(screen->ageButton.Get());
  Tap(screen->ageButton.Get());
  EXPECT_EQ(consent->AgeRestrictedAccepted(), ConsentStatus::Denied);
  Kill();
  consentAnswered = false;  // the relaunch reads what was stored
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(3);
  // The service is looked up again because the earlier pointer belongs to the game that was
  // killed.
  auto* again = core->GetService<Korvel::UserConsent::UserConsentService>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GdprAccepted(), ConsentStatus::Denied) << "saved when it changed";
  EXPECT_EQ(again->AgeRestrictedAccepted(), ConsentStatus::Denied);
}

TEST_F(OptionsTest, AConfirmedResetStartsOverAndKeepsConsentAndOptions) {
  auto* consent = core->GetService<Korvel::UserConsent::UserConsentService>();
  ASSERT_NE(consent, nullptr);
  consent->SetConsentStatus(Korvel::UserConsent::ConsentTypes::GDPR, true);
  // All three values differ from the zeros expected after the reset, so each later check proves a
  // change.
  progression->SetMilestonesCompleted(2);
  progression->SetMaxScore(9000);
  progression->SetCurrentDinoSelected(1);
  Tap(screen->openButton.Get());
  // One step down to 0.7 gives the options a value that the reset must leave alone.
  Tap(screen->musicDown.Get());

  // The reset button only opens the confirmation; the progression changes when confirmYes is
  // tapped.
  Tap(screen->resetButton.Get());
  ASSERT_TRUE(screen->confirmPanel->activeSelf());
  Tap(screen->confirmNo.Get());
  EXPECT_EQ(progression->MilestonesCompleted(), 2) << "KEEP changes nothing";

  Tap(screen->resetButton.Get());
  Tap(screen->confirmYes.Get());
  EXPECT_FALSE(screen->confirmPanel->activeSelf());
  EXPECT_EQ(progression->MilestonesCompleted(), 0);
  EXPECT_EQ(progression->MaxScore(), 0);
  EXPECT_EQ(progression->CurrentDinoSelected(), 0);
  Tap(screen->closeButton.Get());
  auto* menu = dynamic_cast<UIMainMenu*>(controller->uiController->mainMenu.Get());
  ASSERT_NE(menu, nullptr);
  // The menu keeps a selection of its own, which has to follow the progression from dinosaur 1
  // back to 0.
  EXPECT_EQ(menu->CurrentSelection(), 0);
  EXPECT_FALSE(menu->IsBusy()) << "a reset is not a run's progress to animate";

  Kill();
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(3);
  EXPECT_EQ(progression->MilestonesCompleted(), 0) << "the reset was saved";
  EXPECT_EQ(progression->MaxScore(), 0);
  EXPECT_FLOAT_EQ(Stored().musicVolume, 0.7f);
  auto* again = core->GetService<Korvel::UserConsent::UserConsentService>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GdprAccepted(), Korvel::UserConsent::ConsentStatus::Accepted);
}

TEST_F(OptionsTest, ASaveSlotLoadedInTheGameIsWhatTheGameHoldsAndKeeps) {
  Tap(screen->openButton.Get());
  ASSERT_TRUE(screen->saveSlotsButton && screen->saveSlotsScreen);
  // Outside a development build the button must be hidden, and the test ends there because the
  // slots cannot be reached.
  if (!platform::Application::IsDevelopmentBuild()) {
    EXPECT_FALSE(screen->saveSlotsButton->gameObject().activeSelf()) << "a developer's tool, not the player's";
    return;
  }
  // This reference is good for the current launch only; after the relaunch the list is reached
  // through screen again.
  Korvel::UI_SaveSlots& slots = *screen->saveSlotsScreen;
  // The slot will hold 1 milestone, a score of 4000 and music at 0.7. Later play moves on to 2,
  // 9000 and 0.6, so no value can match by chance after loading.
  progression->SetMilestonesCompleted(1);
  progression->SetMaxScore(4000);
  Tap(screen->musicDown.Get());  // saves at once, with the progression
  Tap(screen->saveSlotsButton.Get());
  ASSERT_TRUE(slots.gameObject().activeSelf());
  EXPECT_TRUE(slots.rows.empty());
  Tap(slots.saveNewButton.Get());
  EXPECT_FALSE(slots.gameObject().activeSelf()) << "saving a slot closes the list";

  // Later play that the slot does not hold.
  progression->SetMilestonesCompleted(2);
  progression->SetMaxScore(9000);
  Tap(screen->musicDown.Get());
  ASSERT_FLOAT_EQ(Stored().musicVolume, 0.6f);

  Tap(screen->saveSlotsButton.Get());
  // The list was empty when first opened, so the one row is the slot just saved.
  ASSERT_EQ(slots.rows.size(), 1u);
  Tap(slots.rows[0]->loadButton.Get());
  EXPECT_FALSE(slots.gameObject().activeSelf());
  EXPECT_EQ(progression->MilestonesCompleted(), 1) << "the game holds the slot's progression at once";
  EXPECT_EQ(progression->MaxScore(), 4000);
  EXPECT_FLOAT_EQ(Stored().musicVolume, 0.7f);
  EXPECT_FLOAT_EQ(platform::Audio::Volume(platform::AudioCategory::Music), 0.7f) << "and applies its options";

  // The next save writes the slot's records, not the older copies the game held before.
  controller->SaveData();
  Kill();
  Launch();
  ASSERT_NO_FATAL_FAILURE(Wire());
  Step(3);
  EXPECT_EQ(progression->MilestonesCompleted(), 1);
  EXPECT_EQ(progression->MaxScore(), 4000);
  EXPECT_FLOAT_EQ(Stored().musicVolume, 0.7f);
  // The save the slot replaced went into a slot of its own.
  Tap(screen->openButton.Get());
  Tap(screen->saveSlotsButton.Get());
  // One row is the slot saved by hand, the other holds the 2 milestones and 9000 points that
  // loading it replaced.
  EXPECT_EQ(screen->saveSlotsScreen->rows.size(), 2u);
}

}  // namespace
