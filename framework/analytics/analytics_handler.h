// Hands events, properties, purchases and tracking changes to the registered platforms of the
// matching type, only to those that have consent, and logs what it sends in development builds.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/analytics/analytics_platform.h"

namespace Korvel::Analytics {

struct AnalyticsSettings {
  bool logAnalyticsEvents = true;
  // Set and a development build.
  bool LogAnalyticsEvents() const;
};

class AnalyticsHandler {
public:
  static constexpr const char* LOG_CATEGORY = "AnalyticsCore";

  AnalyticsHandler(std::shared_ptr<const AnalyticsSettings> settings,
                   std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms);

  // One failing platform is logged and the next one still starts.
  void InitializePlatforms();
  // A platform that throws is logged and skipped: analytics never stops the game.
  void SendEvent(const std::string& name, const EventParameters& data, PlatformType type);
  void SetProperty(const std::string& name, const ParameterValue& value, PlatformType type);
  void SendPurchaseEvent(const PurchaseEventData* purchaseData);
  void SetTrackingStates(bool state, PlatformType type);
  // While set, events for a platform without consent are handed to its HoldEvent.
  void SetConsentPending(bool pending);

  // The single platform of class T; std::logic_error when there is none or several.
  template <typename T>
  T& PlatformOf() const {
    T* found = nullptr;
    int count = 0;
    for (const auto& platform : platforms_) {
      if (T* typed = dynamic_cast<T*>(platform.get())) {
        found = typed;
        ++count;
      }
    }
    if (count != 1) throw std::logic_error("Expected exactly one analytics platform of the requested class");
    return *found;
  }
  template <typename T>
  void SendEventToPlatform(const std::string& name, const EventParameters& data) {
    T& platform = PlatformOf<T>();
    if (platform.HasConsent())
      Deliver(platform, "Sending '", name, "' event to", [&] { platform.SendEvent(name, data); });
  }
  template <typename T>
  void SetPropertyToPlatform(const std::string& name, const ParameterValue& value) {
    T& platform = PlatformOf<T>();
    if (platform.HasConsent())
      Deliver(platform, "Setting '", name, "' property for", [&] { platform.SetProperty(name, value); });
  }

  const std::vector<std::unique_ptr<IAnalyticsPlatform>>& platforms() const { return platforms_; }
  const AnalyticsSettings& settings() const { return *settings_; }

private:
  // The log line names the event as before + name + after; it is only put together when the
  // settings ask for these lines, so a delivery costs no text work otherwise.
  template <typename Fn>
  void Deliver(IAnalyticsPlatform& platform, std::string_view before, std::string_view name, std::string_view after,
               Fn&& send) {
    if (settings_->LogAnalyticsEvents()) {
      const IAnalyticsPlatform* one[] = {&platform};
      LogAnalyticsEvent(std::string(before).append(name).append(after), one);
    }
    Guarded(send);
  }
  template <typename Fn>
  static void Guarded(Fn&& action) {
    try {
      action();
    } catch (const std::exception& e) {
      LogFailure(e.what());
    } catch (...) {
      LogFailure("unknown error");
    }
  }
  static void LogFailure(const char* what);
  void LogAnalyticsEvent(const std::string& logMessage, std::span<const IAnalyticsPlatform* const> platforms) const;

  std::shared_ptr<const AnalyticsSettings> settings_;
  std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms_;
  bool consentPending_ = false;
};

}  // namespace Korvel::Analytics
