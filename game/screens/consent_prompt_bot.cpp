#include "game/screens/consent_prompt_bot.h"

#include "framework/analytics/analytics.h"
#include "framework/core/core.h"
#include "game/screens/check_for_gdpr.h"
#include "game/screens/ui_gdpr_screen.h"

using platform::UiTouch;

namespace {

constexpr int kFingerId = 7;

CheckForGDPR* FindCheck() {
  for (platform::GameObject* root : platform::SceneManager::GetActiveScene().GetRootGameObjects()) {
    if (auto* check = root->GetComponentInChildren<CheckForGDPR>(true)) return check;
  }
  return nullptr;
}

platform::BaseInputModule* Module(GameController* controller) {
  return controller != nullptr ? dynamic_cast<platform::BaseInputModule*>(controller->touchModule.Get()) : nullptr;
}

}  // namespace

ConsentPromptBot& ConsentPromptBot::Install(GameController& controller, Answer answer) {
  platform::GameObject& object = platform::GameObject::Create("ConsentPromptBot");
  ConsentPromptBot& bot = object.AddComponent<ConsentPromptBot>();
  bot.answer_ = answer;
  bot.controller_.Reset(&controller);
  bot.check_.Reset(FindCheck());
  return bot;
}

void ConsentPromptBot::OnDestroy() {
  if (started_ && !answered_) {
    if (platform::BaseInputModule* module = Module(controller_.Get())) module->SetInput(nullptr);
  }
}

void ConsentPromptBot::Press(platform::Component& target, UiTouch::Phase phase) {
  const auto* rect = target.GetComponent<platform::RectTransform>();
  if (rect == nullptr) return;
  fingers_->Touch(kFingerId, rect->ScreenRect().center(), phase);
}

void ConsentPromptBot::Update() {
  if (answered_) return;
  CheckForGDPR* check = check_.Get();
  UI_GDPRScreen* screen = check != nullptr ? check->screen.Get() : nullptr;
  if (!started_) {
    if (screen == nullptr || !screen->gameObject().activeInHierarchy()) return;
    platform::BaseInputModule* module = Module(controller_.Get());
    if (module == nullptr) return;
    fingers_ = std::make_shared<platform::ScriptedUiInput>();
    fingers_->hasMouse = false;
    module->SetInput(fingers_);
    if (answer_ == Answer::Accept) {
      taps_ = {{screen->toggle, 0}, {screen->toggle, 1}, {screen->accept, 0}, {screen->accept, 1}};
    } else {
      taps_ = {{screen->decline, 0}, {screen->decline, 1}};
    }
    if (auto* progress = dynamic_cast<IProgressionController*>(controller_->progression.Get()))
      runsBeforeAnswer_ = progress->RunsStarted();
    started_ = true;
    waitFrames_ = 1;  // the prompt's first frame lays it out
    return;
  }
  fingers_->EndFrame();
  if (check != nullptr && check->IsOpen()) {
    Finish();
    return;
  }
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (next_ >= taps_.size()) return;  // tapped everything; waiting for the answer to land
  const Tap& tap = taps_[next_++];
  if (platform::Component* target = tap.target.Get()) {
    Press(*target, tap.frame == 0 ? UiTouch::Phase::Began : UiTouch::Phase::Ended);
  }
  if (tap.frame == 1) waitFrames_ = 1;  // let the widget react before the next press
}

void ConsentPromptBot::Finish() {
  answered_ = true;
  if (platform::BaseInputModule* module = Module(controller_.Get())) module->SetInput(nullptr);
  std::string gdpr = "none";
  if (auto* service = Korvel::Core::GetService<Korvel::UserConsent::UserConsentService>()) {
    gdpr = Korvel::UserConsent::ConsentStatusName(service->GdprAccepted());
  }
  if (out != nullptr) {
    std::fprintf(out, "{\"consent\":\"%s\",\"gdpr\":\"%s\",\"frame\":%lld,\"runsStartedBeforeAnswer\":%d}\n",
                 answer_ == Answer::Accept ? "accept" : "deny", gdpr.c_str(),
                 static_cast<long long>(platform::Time::FrameCount()), runsBeforeAnswer_);
    std::fflush(out);
  }
}
