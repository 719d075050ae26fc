/*
 * Fans analytics calls out to the registered platforms, in the order they were given. Events and
 * properties go to platforms of the asked type that have consent; purchases need consent only, and
 * tracking changes need the type only. Without consent an event is held by the platform while the
 * pending flag is set, and otherwise dropped. Calls into a platform's actions run under Guarded,
 * so an exception is logged and the loop goes on to the next platform.
 */
#include "framework/analytics/analytics_handler.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "framework/core/core.h"
#include "platform/core/core.h"

namespace Korvel::Analytics {

// typeid on the object gives its most derived class, so adapters need not name themselves; a class
// A::B::C is reported as "A.B.C".
std::string IAnalyticsPlatform::PlatformName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used.
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  // The demangler allocates with malloc, so its buffer is released with free, after the text has
  // been copied.
  std::free(demangled);
  for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1))
    name.replace(at, 2, ".");
  return name;
}

bool AnalyticsSettings::LogAnalyticsEvents() const {
  return logAnalyticsEvents && platform::Application::IsDevelopmentBuild();
}

AnalyticsHandler::AnalyticsHandler(std::shared_ptr<const AnalyticsSettings> settings,
                                   std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms)
    : settings_(std::move(settings)), platforms_(std::move(platforms)) {
  if (!settings_) settings_ = std::make_shared<AnalyticsSettings>();
  // With null entries gone, the loops below can dereference each platform without a check.
  std::erase(platforms_, nullptr);
}

void AnalyticsHandler::LogFailure(const char* what) { DevLog::LogError(LOG_CATEGORY, what); }

void AnalyticsHandler::InitializePlatforms() {
  for (const auto& platform : platforms_) Guarded([&] { platform->Initialize(); });
}

void AnalyticsHandler::SendEvent(const std::string& name, const EventParameters& data, PlatformType type) {
  for (const auto& platform : platforms_) {
    if (platform->Type() != type) continue;
    if (platform->HasConsent()) {
      Deliver(*platform, "Sending '", name, "' event to", [&] { platform->SendEvent(name, data); });
    } else if (consentPending_) {
      // This skips Deliver because nothing is sent yet, so no "Sending" line is logged.
      Guarded([&] { platform->HoldEvent(name, data); });
    }
  }
}

void AnalyticsHandler::SetConsentPending(bool pending) {
  consentPending_ = pending;
  for (const auto& platform : platforms_) Guarded([&] { platform->SetConsentPending(pending); });
}

void AnalyticsHandler::SetProperty(const std::string& name, const ParameterValue& value, PlatformType type) {
  for (const auto& platform : platforms_) {
    // The pending flag plays no part here: without consent the value is skipped, not held.
    if (platform->Type() != type || !platform->HasConsent()) continue;
    Deliver(*platform, "Setting '", name, "' property for", [&] { platform->SetProperty(name, value); });
  }
}

void AnalyticsHandler::SendPurchaseEvent(const PurchaseEventData* purchaseData) {
  if (purchaseData == nullptr) {
    DevLog::LogError(LOG_CATEGORY, "Purchase event data is null, won't send event.");
    return;
  }
  if (!purchaseData->isValid) return;  // the reason was logged when it was made
  std::vector<const IAnalyticsPlatform*> all;
  for (const auto& platform : platforms_) all.push_back(platform.get());
  LogAnalyticsEvent("Sending purchase event to", all);
  for (const auto& platform : platforms_) {
    if (platform->HasConsent()) Guarded([&] { platform->SendPurchaseEvent(*purchaseData); });
  }
}

void AnalyticsHandler::SetTrackingStates(bool state, PlatformType type) {
  std::vector<IAnalyticsPlatform*> selected;
  for (const auto& platform : platforms_) {
    if (platform->Type() == type) selected.push_back(platform.get());
  }
  std::vector<const IAnalyticsPlatform*> named(selected.begin(), selected.end());
  LogAnalyticsEvent("Setting tracking state for", named);
  // Consent is not checked, so a platform that lacks it still receives the change.
  for (IAnalyticsPlatform* platform : selected) Guarded([&] { platform->SetTrackingState(state); });
}

void AnalyticsHandler::LogAnalyticsEvent(const std::string& logMessage,
                                         std::span<const IAnalyticsPlatform* const> platforms) const {
  // Leaving first avoids building text nobody asked for, and a line that names no platform. Two
  // platforms give "[Analytics] Setting tracking state for A.B, A.C."
  if (platforms.empty() || !settings_->LogAnalyticsEvents()) return;
  std::string line = "[Analytics] " + logMessage + " ";
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    if (i > 0) line += ", ";
    line += platforms[i]->PlatformName();
  }
  line += ".";
  // The developer log drops information lines; a development build asked for these, so they
  // go out at the platform log's plain level under the same tag.
  DevLog::LogDevelopment(LOG_CATEGORY, line);
}

}  // namespace Korvel::Analytics
