/*
 * Settles the consent question at start-up and then opens the gate that holds back runs. Start
 * wires the widgets, then goes straight on, consents by region or shows the prompt, depending on
 * the service, the stored answer and the device's UTC offset. An answer from the prompt comes back
 * through ConsentToGDPR or DeclineGDPR, which store both statuses. Every path ends in Proceed,
 * which may run again, though Opened fires only the first time.
 */
#include "game/screens/check_for_gdpr.h"

#include "framework/core/core.h"
#include "game/screens/ui_gdpr_screen.h"

using Korvel::UserConsent::ConsentStatus;
using Korvel::UserConsent::ConsentTypes;
using Korvel::UserConsent::UserConsentService;

namespace {
constexpr std::int64_t kTicksPerHour = 3600 * KV::Time::DateTime::TicksPerSecond;
}  // namespace

void CheckForGDPR::Start() {
  if (platform::Button* button = consentButton.Get()) button->onClick.Add(this, &CheckForGDPR::ConsentToGDPR);
  if (UI_GDPRScreen* prompt = screen.Get()) {
    prompt->OnConsented.Add(this, &CheckForGDPR::ConsentToGDPR);
    prompt->OnDeclined.Add(this, &CheckForGDPR::DeclineGDPR);
  }
  wired_ = true;
  service = Korvel::Core::GetService<UserConsentService>();
  if (service == nullptr) {
    // Nothing can be asked or stored; analytics without the consent service never sends.
    Proceed();
    return;
  }
  const ConsentStatus status = service->GdprAccepted();
  // An answer the player gave is never replaced by one given on their behalf, and a player who
  // declined is not asked again at every launch; both can change it in the options.
  if (status != ConsentStatus::Undefined) {
    Proceed();
    return;
  }
  // With the region check off, everyone without a stored answer sees the prompt.
  if (checkRegionForGdpr && !IsCountryWithinGdprTimezone()) {
    ConsentToGDPR();
    return;
  }
  ShowPrompt();
}

void CheckForGDPR::OnDestroy() {
  if (!wired_) return;
  if (platform::Button* button = consentButton.Get()) button->onClick.Remove(this);
  if (UI_GDPRScreen* prompt = screen.Get()) {
    prompt->OnConsented.Remove(this);
    prompt->OnDeclined.Remove(this);
  }
}

void CheckForGDPR::ShowPrompt() {
  promptShown_ = true;
  if (UI_GDPRScreen* prompt = screen.Get()) {
    if (service != nullptr) {
      prompt->SetTexts(service->GetConsentText(ConsentTypes::GDPR),
                       service->GetConsentText(ConsentTypes::AgeRestricted));
    }
    prompt->gameObject().SetActive(true);
  }
  // Fires whether or not a screen is assigned; the gate stays closed until an answer arrives.
  onPushGdpr.Invoke();
}

void CheckForGDPR::HidePrompt() {
  if (UI_GDPRScreen* prompt = screen.Get()) prompt->gameObject().SetActive(false);
}

void CheckForGDPR::ConsentToGDPR() {
  if (service != nullptr) {
    // Both statuses are stored before Proceed, so listeners to its events find the answer already
    // in place.
    service->SetConsentStatus(ConsentTypes::AgeRestricted, true);
    service->SetConsentStatus(ConsentTypes::GDPR, true);
  }
  Proceed();
}

void CheckForGDPR::DeclineGDPR() {
  if (service != nullptr) {
    service->SetConsentStatus(ConsentTypes::AgeRestricted, false);
    service->SetConsentStatus(ConsentTypes::GDPR, false);
  }
  Proceed();
}

void CheckForGDPR::Proceed() {
  HidePrompt();
  onConsentToGdpr.Invoke();
  if (opened_) return;
  // Set before the event, so a listener that asks IsOpen gets true, and a repeated answer cannot
  // fire Opened again.
  opened_ = true;
  onOpened_.Invoke();
}

bool CheckForGDPR::IsWithinGdprTimezone(std::int64_t utcOffsetTicks) {
  const std::int64_t hours = utcOffsetTicks / kTicksPerHour;  // truncates toward zero
  // Both ends are inclusive after truncation: -1:30 becomes -1 and +3:30 becomes 3, so both are
  // inside, while -2:00 and +4:00 are outside.
  return hours >= GDPR_MIN_OFFSET_HOURS && hours <= GDPR_MAX_OFFSET_HOURS;
}

bool CheckForGDPR::IsCountryWithinGdprTimezone() {
  return IsWithinGdprTimezone(KV::Time::LocalUtcOffsetTicks(KV::Time::DateTime::DeviceUtcTicks()));
}
