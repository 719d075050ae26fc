// The consent prompt of the shipped scene on a new install: shown before any run, answered with a
// finger through the real event system, stored at once, and never shown again once answered.
#include <gtest/gtest.h>

#include <memory>

#include "framework/analytics/analytics.h"
#include "game/screens/check_for_gdpr.h"
#include "game/screens/ui_gdpr_screen.h"
#include "platform/ui/ui.h"
#include "tests/game/integration/game_world.h"

namespace {

using game_testing::GameWorld;
using Korvel::UserConsent::ConsentStatus;
using Korvel::UserConsent::UserConsentService;
using platform::UiTouch;

// Drives the consent prompt with scripted touches and checks what each answer does to the consent
// service, the run state and the store. After the game has launched, Wire() finds the service, the
// check that gates the controller's runs and its prompt, and gives the input module a scripted
// source. TapOn() turns a widget's place on the screen into a press and a release. The time zone
// rule is tested apart, from a table of offsets in ticks.
constexpr std::int64_t kHour = 3600 * KV::Time::DateTime::TicksPerSecond;
constexpr std::int64_t kMinute = 60 * KV::Time::DateTime::TicksPerSecond;

class ConsentPromptTest : public GameWorld {
protected:
  void SetUp() override {
    consentAnswered = false;
    // The device's zone must not decide here: these tests are about the prompt itself.
    timeZone = "CET-1";
    // The launch happens in here, so both fields above must be set first. CET-1 is POSIX notation
    // for one hour ahead of UTC, which lies inside the range that needs the prompt.
    GameWorld::SetUp();
    // A fatal assertion only leaves the function it stands in, so a failed launch has to be
    // noticed here before Wire() uses the controller.
    if (HasFatalFailure()) return;
    Wire();
  }
  // Has to run after every launch, since the pointers it stores belong to the objects of that
  // launch.
  void Wire() {
    consent = Korvel::Core::GetService<UserConsentService>();
    ASSERT_NE(consent, nullptr);
    check = dynamic_cast<CheckForGDPR*>(controller->runStartGate.Get());
    ASSERT_NE(check, nullptr) << "the scene's controller waits for the consent check";
    prompt = check->screen.Get();
    ASSERT_NE(prompt, nullptr);
    auto* module = dynamic_cast<platform::BaseInputModule*>(controller->touchModule.Get());
    ASSERT_NE(module, nullptr);
    touches = std::make_shared<platform::ScriptedUiInput>();
    // Without a mouse the scripted touches are the only pointer.
    touches->hasMouse = false;
    module->SetInput(touches);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      // Called after the frame, so the game has seen the touch before the script moves on.
      touches->EndFrame();
    }
  }
  void TapOn(const platform::Component* target) {
    ASSERT_NE(target, nullptr);
    // The rectangle is read at the time of the tap, so it follows the current screen size. Press
    // and release use the same finger and point, each in a frame of its own.
    const auto at = target->GetComponent<platform::RectTransform>()->ScreenRect().center();
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step();
  }
  bool Shown() const { return prompt->gameObject().activeInHierarchy(); }
  bool AcceptShown() const { return prompt->accept->gameObject().activeInHierarchy(); }

  UserConsentService* consent = nullptr;
  CheckForGDPR* check = nullptr;
  UI_GDPRScreen* prompt = nullptr;
  std::shared_ptr<platform::ScriptedUiInput> touches;
};

TEST_F(ConsentPromptTest, ANewInstallAsksFirstAndTheTickedAcceptStartsTheRun) {
  Step(30);
  ASSERT_TRUE(Shown());
  EXPECT_FALSE(check->IsOpen());
  EXPECT_EQ(controller->CurrentRunState(), RunState::MainMenu) << "no run before the answer";
  EXPECT_EQ(progression->RunsStarted(), 0);
  EXPECT_NE(prompt->consentText->text().find("<link=\"https://"), std::string::npos);
  EXPECT_FALSE(prompt->toggleLabel->text().empty());

  // Accept appears only while the box is ticked.
  EXPECT_FALSE(AcceptShown());
  TapOn(prompt->toggle.Get());
  EXPECT_TRUE(AcceptShown());
  TapOn(prompt->toggle.Get());
  EXPECT_FALSE(AcceptShown());
  // The third tap leaves the box ticked again (on, off, on), which is what brings Accept back for
  // the next tap.
  TapOn(prompt->toggle.Get());
  TapOn(prompt->accept.Get());

  EXPECT_FALSE(Shown());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Accepted);
  EXPECT_EQ(consent->AgeRestrictedAccepted(), ConsentStatus::Accepted);
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);
  // Already in the store, without waiting for a save.
  const auto stored = core->save.ReadWrapper("UserConsent");
  ASSERT_TRUE(stored && stored->data);
  // Accepted is stored as 1, and a single press of Accept sets both answers.
  EXPECT_EQ(*stored->data, R"({"GdprAccepted":1,"AgeRestrictedAccepted":1})");
}

TEST_F(ConsentPromptTest, DecliningIsStoredTheGamePlaysOnAndTheNextLaunchDoesNotAskAgain) {
  Step(5);
  ASSERT_TRUE(Shown());
  TapOn(prompt->decline.Get());
  EXPECT_FALSE(Shown());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Denied);
  // Refusing opens the gate just as accepting does; only the stored status differs.
  EXPECT_EQ(controller->CurrentRunState(), RunState::GameplayStart);

  Quit();
  Launch();
  // The relaunch replaced the scene, so the prompt, the check and the touch source must be looked
  // up and set again.
  Wire();
  Step(5);
  EXPECT_FALSE(Shown());
  // The gate is open without a prompt because a stored refusal counts as an answer.
  EXPECT_TRUE(check->IsOpen());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Denied) << "a refusal is never turned into consent";
}

TEST_F(ConsentPromptTest, KeysAndTheBotCannotStartARunUnderThePrompt) {
  Step(5);
  ASSERT_TRUE(Shown());
  EXPECT_FALSE(controller->RunsMayStart());
  // The menu's start button, pressed by Enter or a gamepad, is refused meanwhile.
  if (auto* menu = controller->uiController->mainMenu.Get()) {
    // Invoking the handler directly goes round the touch system, so it is the run gate that has to
    // refuse and not just the prompt covering the button. The argument true finds the button even
    // if it is inactive.
    if (auto* button = menu->GetComponentInChildren<platform::Button>(true)) button->onClick.Invoke();
  }
  Step(2);
  EXPECT_EQ(progression->RunsStarted(), 0);
}

TEST_F(ConsentPromptTest, OnPhoneAndDesktopScreensThePromptIsWholeAndAnswersToTouch) {
  const struct { int width, height; } screens[] = {{540, 960}, {1280, 720}, {1920, 1080}};
  struct ScreenBack {
    // Runs even when an assertion leaves the test early; otherwise the changed screen size would
    // carry over into later tests.
    ~ScreenBack() { platform::UiScreen::Reset(); }
  } screenBack;
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    platform::UiScreen::SetSize(screen.width, screen.height);
    // Gives the layout time to follow the new size before any rectangle is read.
    Step(2);
    ASSERT_TRUE(Shown());
    const platform::Transform* panel = prompt->toggle->transform().parent();  // the prompt's card
    ASSERT_NE(panel, nullptr);
    const platform::Rect whole{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // Everything the player reads or presses lies on the screen, the accept button included once
    // it shows.
    TapOn(prompt->toggle.Get());
    ASSERT_TRUE(AcceptShown());
    const platform::Component* parts[] = {panel, prompt->toggle.Get(), prompt->accept.Get(), prompt->decline.Get(),
                                          prompt->consentText.Get()};
    for (const platform::Component* part : parts) {
      const platform::Rect at = part->GetComponent<platform::RectTransform>()->ScreenRect();
      EXPECT_TRUE(whole.Contains(at.min()) && whole.Contains(at.max()))
          << part->gameObject().name() << " at " << at.x << "," << at.y << " size " << at.width << "x" << at.height;
    }
    // Unticks the box again. Left ticked, the first tap on the next screen size would clear it and
    // hide Accept.
    TapOn(prompt->toggle.Get());
    ASSERT_FALSE(AcceptShown());
  }
  // The taps land where the scaled widgets are drawn.
  TapOn(prompt->toggle.Get());
  TapOn(prompt->accept.Get());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Accepted);
}

TEST_F(ConsentPromptTest, TappingALinkOfTheShippedTextOpensItsHttpsAddressAndAnswersNothing) {
  Step(2);
  ASSERT_TRUE(Shown());
  std::vector<std::string> opened;
  // Records the address in place of opening it and reports success, so no browser starts during
  // the test.
  prompt->hyperlink->urlOpener = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  auto* text = dynamic_cast<platform::RichText*>(prompt->consentText.Get());
  ASSERT_NE(text, nullptr);
  const auto links = text->linkInfo();
  ASSERT_EQ(links.size(), 2u) << "the privacy policy and the terms of use";
  for (const auto& link : links) {
    ASSERT_FALSE(link.boxes.empty());
    // The link's boxes are in the text's own coordinates, so the centre is transformed before it
    // can serve as a touch position. The first box is enough for a tap.
    const platform::Vector2 at(text->transform().TransformPoint(platform::Vector3(link.boxes[0].center(), 0.0f)));
    touches->Touch(1, at, UiTouch::Phase::Began);
    Step();
    touches->Touch(1, at, UiTouch::Phase::Ended);
    Step();
  }
  // Comparing the whole list shows that each tap opened its own link, once and in order.
  EXPECT_EQ(opened, (std::vector<std::string>{links[0].id, links[1].id}));
  for (const std::string& url : opened) EXPECT_TRUE(Korvel::OpenHyperlinks::IsHttpsAddress(url)) << url;
  // Reading the policy is no answer: the prompt stays and no run starts.
  EXPECT_TRUE(Shown());
  EXPECT_EQ(consent->GdprAccepted(), ConsentStatus::Undefined);
  EXPECT_EQ(progression->RunsStarted(), 0);
}

// Dropping the fraction of an hour toward zero widens the range at both ends: an offset counts as
// inside when it lies strictly between -2 and 4 hours. So 3 h 30 min becomes 3 and passes, while
// exactly 4 h does not.
TEST(GdprTimezone, WholeHoursOfTheOffsetFromMinusOneToThreeNeedThePrompt) {
  const struct {
    std::int64_t offset;
    bool inside;
  } table[] = {
      {0, true},
      {2 * kHour, true},
      {-1 * kHour, true},
      {3 * kHour + 30 * kMinute, true},   // whole hours: 3
      {-1 * kHour - 59 * kMinute, true},  // truncated toward zero: -1
      {4 * kHour, false},
      {-2 * kHour, false},
      {-5 * kHour, false},
      {9 * kHour, false},
  };
  for (const auto& row : table) EXPECT_EQ(CheckForGDPR::IsWithinGdprTimezone(row.offset), row.inside) << row.offset;
}

}  // namespace
