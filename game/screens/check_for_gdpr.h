// Decides at start-up whether the consent prompt is needed: from the stored GDPR answer and,
// when checkRegionForGdpr is set, from the device's offset to UTC. Where no prompt is needed
// it consents on the player's behalf. Until the question is settled no run may start.
#pragma once

#include <cstdint>

#include "framework/analytics/analytics.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class UI_GDPRScreen;

class CheckForGDPR : public platform::Component, public IRunStartGate {
public:
  // Whole hours of the device's offset to UTC, truncated toward zero, in this band need the
  // prompt [hours].
  static constexpr int GDPR_MIN_OFFSET_HOURS = -1;
  static constexpr int GDPR_MAX_OFFSET_HOURS = 3;

  platform::VoidEvent onPushGdpr;       // the prompt is needed
  platform::VoidEvent onConsentToGdpr;  // the question is settled: go on
  bool checkRegionForGdpr = false;
  // The prompt shown on onPushGdpr; its answer is stored here.
  platform::Ref<UI_GDPRScreen> screen;
  // Optional: a button that consents directly.
  platform::Ref<platform::Button> consentButton;

  void Start() override;
  void OnDestroy() override;

  // Both questions Accepted, then onConsentToGdpr.
  void ConsentToGDPR();
  // Both questions Denied, then onConsentToGdpr: the game goes on with analytics off.
  void DeclineGDPR();

  static bool IsCountryWithinGdprTimezone();
  static bool IsWithinGdprTimezone(std::int64_t utcOffsetTicks);

  bool IsOpen() const override { return opened_; }
  platform::VoidEvent& Opened() override { return onOpened_; }
  bool PromptShown() const { return promptShown_; }

private:
  void Proceed();
  void ShowPrompt();
  void HidePrompt();

  Korvel::UserConsent::UserConsentService* service = nullptr;
  platform::VoidEvent onOpened_;
  bool opened_ = false;
  bool promptShown_ = false;
  bool wired_ = false;
};
