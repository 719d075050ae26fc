// The framework's single entry point for analytics: events and properties go to every
// registered platform of the matching type, only after StartTracking and only to platforms
// whose consent follows an Accepted GDPR answer. It also owns the standard events and
// properties and the play-time tracker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/analytics/analytics_handler.h"
#include "framework/analytics/play_time_tracker.h"
#include "framework/analytics/standard_events.h"
#include "framework/analytics/standard_properties.h"
#include "framework/analytics/user_consent_service.h"
#include "framework/core/core.h"

namespace Korvel::Analytics {

class AnalyticsService : public ITarpService {
public:
  static constexpr const char* PROPERTIES_SAVE_KEY = StandardProperties::SAVE_KEY;

  // Default settings.
  explicit AnalyticsService(std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms);
  // Throws std::invalid_argument naming "settings" when settings is null.
  AnalyticsService(std::shared_ptr<const AnalyticsSettings> settings,
                   std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms);
  ~AnalyticsService() override;
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // Needs the consent service to be initialized first (the core asset lists it before).
  void Initialize() override;
  void Disable() override;
  bool IsInitialized() const override { return isInitialized_; }

  void StartTracking();
  void StopTracking();
  bool IsTracking() const { return isTracking; }
  // Counts play time whether or not tracking is on; reports only while it is.
  void UpdatePlayTime(float deltaTime);

  void SendCustomEvent(const std::string& name, const EventParameters& data);
  void SendSpecialEvent(const std::string& name, const EventParameters& data);
  void SetProperty(const std::string& name, const ParameterValue& value);
  void SendPurchaseEvent(const PurchaseEventData* purchaseData);
  template <typename T>
  void SendCustomEventToPlatform(const std::string& name, const EventParameters& data) {
    if (isTracking) handler.SendEventToPlatform<T>(name, data);
  }
  template <typename T>
  void SetPropertyToPlatform(const std::string& name, const ParameterValue& value) {
    if (isTracking) handler.SetPropertyToPlatform<T>(name, value);
  }
  template <typename T>
  void SetPropertyToSpecificPlatform(const std::string& name, const ParameterValue& value) {
    SetPropertyToPlatform<T>(name, value);
  }

  StandardEvents& GetStandardEvents() { return standardEvents_; }
  StandardProperties& GetStandardProperties() { return standardProperties_; }
  const AnalyticsHandler& Handler() const { return handler; }

private:
  void SetTrackingState();
  void OnConsentChanged(UserConsent::ConsentTypes consentType);

  std::shared_ptr<const AnalyticsSettings> settings;
  AnalyticsHandler handler;
  StandardEvents standardEvents_;
  StandardProperties standardProperties_;
  PlayTimeTracker playTimeTracker;
  bool isTracking = false;
  UserConsent::UserConsentService* userConsentService = nullptr;
  platform::Event<UserConsent::ConsentTypes>::ListenerId consentListener_ = 0;
  bool isInitialized_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Korvel::Analytics
