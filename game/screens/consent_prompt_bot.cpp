/*
 * Answers the consent prompt with scripted touches and writes one line about the outcome. Update
 * works as a small state machine: it waits for the prompt to become active, queues the widgets to
 * tap, taps them one by one with pauses, and calls Finish once the check's gate is open. The check
 * is looked up once, in Install, so it must already be in the active scene by then.
 */
#include "game/screens/consent_prompt_bot.h"

#include "framework/analytics/analytics.h"
#include "framework/core/core.h"
#include "game/screens/check_for_gdpr.h"
#include "game/screens/ui_gdpr_screen.h"
#include "platform/input/input.h"

namespace {

CheckForGDPR* FindCheck() {
  for (platform::GameObject* root : platform::SceneManager::GetActiveScene().GetRootGameObjects()) {
    if (auto* check = root->GetComponentInChildren<CheckForGDPR>(true)) return check;
  }
  return nullptr;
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

void ConsentPromptBot::Press(platform::Component& target) {
  const auto* rect = target.GetComponent<platform::RectTransform>();
  // A widget without a rectangle gets no tap, but Update has already moved past it in the list.
  if (rect == nullptr) return;
  // The touch lands this frame and lifts two frames later, as the menu bot's taps do.
  platform::ScriptedInput& fingers = platform::Input::Script();
  fingers.EndTouch(fingers.BeginTouch(rect->ScreenRect().center()), 2);
}

void ConsentPromptBot::Update() {
  if (answered_) return;
  CheckForGDPR* check = check_.Get();
  if (check != nullptr && check->IsOpen()) {
    // A gate that opened before the bot began, for instance on a stored answer, leaves nothing to
    // report.
    if (started_) Finish();
    return;
  }
  UI_GDPRScreen* screen = check != nullptr ? check->screen.Get() : nullptr;
  if (screen == nullptr || !screen->gameObject().activeInHierarchy()) return;
  if (!started_) {
    if (answer_ == Answer::Accept) {
      // List order is tap order: the toggle goes first, then the accept button.
      taps_ = {screen->toggle, screen->accept};
    } else {
      taps_ = {screen->decline};
    }
    // Read before the first tap, so the report can show whether a run had started while the
    // question was still open.
    if (GameController* c = controller_.Get()) {
      if (auto* progress = dynamic_cast<IProgressionController*>(c->progression.Get()))
        runsBeforeAnswer_ = progress->RunsStarted();
    }
    started_ = true;
    waitFrames_ = 1;  // the prompt's first frame lays it out
    return;
  }
  // If the prompt is seen on frame 10, frame 11 is spent waiting, the first tap falls on 12,
  // frames 13 to 16 count down, and the second tap falls on 17.
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (next_ >= taps_.size()) return;  // tapped everything; waiting for the answer to land
  if (platform::Component* target = taps_[next_++].Get()) Press(*target);
  waitFrames_ = 4;  // the tap lifts and the widget reacts before the next one
}

void ConsentPromptBot::Finish() {
  // Makes Update return early from now on, so the result is written once.
  answered_ = true;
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
