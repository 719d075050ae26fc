/*
 * Decides when analytics calls may pass and passes the player's GDPR answer on to the platforms.
 * Initialize looks up the consent service and listens for changes; StartTracking then opens the
 * isTracking flag that the Send and Set methods check before they reach the handler.
 * StartTracking, StopTracking and a changed GDPR answer all end in SetTrackingState, which reads
 * the current answer afresh and pushes it to both platform types.
 */
#include "framework/analytics/analytics_service.h"

#include <stdexcept>

#include "framework/core/core.h"

namespace Korvel::Analytics {

using UserConsent::ConsentStatus;
using UserConsent::ConsentTypes;
using UserConsent::UserConsentService;

namespace {
// Called from the initializer list, so null settings throw before the handler is built from them.
std::shared_ptr<const AnalyticsSettings> Required(std::shared_ptr<const AnalyticsSettings> settings) {
  if (!settings) throw std::invalid_argument("settings");
  return settings;
}
}  // namespace

AnalyticsService::AnalyticsService(std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms)
    : AnalyticsService(std::make_shared<AnalyticsSettings>(), std::move(platforms)) {}

// Members are initialised in the header's declaration order: settings before the handler that
// reads it, standardProperties_ before the tracker that takes it. The tracker gets a callback and
// not a copy of isTracking, so it sees later changes of the flag.
AnalyticsService::AnalyticsService(std::shared_ptr<const AnalyticsSettings> settings_,
                                   std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms)
    : settings(Required(std::move(settings_))),
      handler(settings, std::move(platforms)),
      standardEvents_(*this),
      standardProperties_(*this),
      playTimeTracker(handler, standardProperties_, [this] { return isTracking; }) {}

AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::Initialize() {
  if (!settings) return;
  userConsentService = Core::GetService<UserConsentService>();
  // A listener id of 0 means none is registered, which keeps a repeated Initialize from adding a
  // second one.
  if (userConsentService != nullptr && consentListener_ == 0) {
    // Either service may be destroyed first (the core owns both); the listener checks that
    // this one still lives instead of either reaching into the other at destruction.
    std::weak_ptr<int> alive = alive_;
    consentListener_ = userConsentService->ConsentChanged.Add([this, alive](ConsentTypes type) {
      if (!alive.expired()) OnConsentChanged(type);
    });
  }
  isInitialized_ = true;
  if (Core* core = Core::Instance()) core->save.RegisterSaveGameHandler(standardProperties_);
}

void AnalyticsService::Disable() {
  isTracking = false;
  isInitialized_ = false;
  if (userConsentService != nullptr && consentListener_ != 0)
    userConsentService->ConsentChanged.Remove(consentListener_);
  consentListener_ = 0;
  userConsentService = nullptr;
}

void AnalyticsService::StartTracking() {
  if (!isInitialized_) return;
  isTracking = true;
  standardProperties_.CheckSession();
  // Platforms are initialised before the state goes out, because DeltaDnaAnalyticsPlatform
  // initialises itself on a positive state and would log a warning at a second Initialize.
  handler.InitializePlatforms();
  SetTrackingState();
}

void AnalyticsService::StopTracking() {
  if (!isInitialized_) return;
  isTracking = false;
  SetTrackingState();
}

void AnalyticsService::SetTrackingState() {
  // Without a consent service there is no answer, and no answer means no consent.
  const bool state = userConsentService != nullptr && userConsentService->GdprAccepted() == ConsentStatus::Accepted;
  // Until the first answer, events are held by the platforms that can hold them, not dropped.
  handler.SetConsentPending(userConsentService != nullptr &&
                            userConsentService->GdprAccepted() == ConsentStatus::Undefined);
  // The pending flag has to be set by now: on a false state DeltaDnaAnalyticsPlatform keeps its
  // held events while pending and discards them otherwise. Undefined therefore gives false with
  // pending, Denied false without it.
  handler.SetTrackingStates(state, PlatformType::Standard);
  handler.SetTrackingStates(state, PlatformType::Special);
}

void AnalyticsService::OnConsentChanged(ConsentTypes consentType) {
  if (consentType == ConsentTypes::GDPR) SetTrackingState();
}

void AnalyticsService::UpdatePlayTime(float deltaTime) {
  if (isInitialized_) playTimeTracker.Update(deltaTime);
}

void AnalyticsService::SendCustomEvent(const std::string& name, const EventParameters& data) {
  if (isTracking) handler.SendEvent(name, data, PlatformType::Standard);
}

void AnalyticsService::SendSpecialEvent(const std::string& name, const EventParameters& data) {
  if (isTracking) handler.SendEvent(name, data, PlatformType::Special);
}

// While isTracking is false the value is dropped and not remembered.
void AnalyticsService::SetProperty(const std::string& name, const ParameterValue& value) {
  if (isTracking) handler.SetProperty(name, value, PlatformType::Standard);
}

void AnalyticsService::SendPurchaseEvent(const PurchaseEventData* purchaseData) {
  if (isTracking) handler.SendPurchaseEvent(purchaseData);
}

}  // namespace Korvel::Analytics
