// The analytics platform of the first outside analytics service: the adapter the analytics
// service routes Standard events and purchases to, on our client of the service's collect
// protocol (platform/services).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/analytics/analytics_platform.h"
#include "platform/services/services.h"

namespace Korvel::Analytics::DeltaDna {

// The client's log levels, least severe first.
enum class DdnaLogLevel : int { DEBUG = 0, INFO = 1, WARNING = 2, ERROR = 3 };

struct DeltaDnaSettings {
  DdnaLogLevel debugLogLevel = DdnaLogLevel::DEBUG;
  DdnaLogLevel releaseLogLevel = DdnaLogLevel::ERROR;
  // Where and as which environment the events go. Empty url: events stay in the outbox.
  std::string collectUrl;
  std::string environmentKey;
  std::string hashSecret;  // empty: uploads are not hashed
  // The most events the outbox keeps; beyond it the oldest are dropped and counted.
  std::size_t outboxCapacity = 1000;

  DdnaLogLevel DebugLogLevel() const { return debugLogLevel; }
  DdnaLogLevel ReleaseLogLevel() const { return releaseLogLevel; }
};

// The one client of the service the adapter drives: started and stopped, its stored data
// cleared, the user forgotten. Its outbox lives in the data folder.
class DeltaDnaClient {
public:
  // The outbox is capped at the settings' outboxCapacity, whatever policy.capacity says.
  DeltaDnaClient(const std::string& dataFolder, const DeltaDnaSettings& settings,
                 platform::services::UploadPolicy policy = {});
  void SetLoggingLevel(DdnaLogLevel level) { logLevel_ = level; }
  DdnaLogLevel LoggingLevel() const { return logLevel_; }
  bool IsStarted() const { return started_; }
  void StartSDK();
  void StopSDK();
  // Deletes every event not yet delivered, held ones included.
  void ClearPersistentData();
  // Sends the forget-me request for the current user (after clearing what waits) and takes a
  // new user id for anything later.
  void StopTrackingMe();
  // Recorded only while started.
  void RecordEvent(const std::string& name, platform::services::WireParamsView params);
  void RecordTransaction(const platform::services::Wire::Purchase& purchase);
  // Kept in the outbox until ReleaseHeld (sent) or ClearPersistentData (deleted).
  void HoldEvent(const std::string& name, platform::services::WireParamsView params);
  void ReleaseHeld();
  // The integer amount of price in the currency's smallest unit, rounded.
  static std::int64_t ConvertCurrency(const std::string& currencyCode, double price);

  // Whether this data folder's user was ever tracked with consent (kept beside the outbox), so
  // a withdrawal sends the forget-me request exactly once, in this launch or a later one.
  bool WasTracked() const;
  void SetWasTracked(bool tracked);

  platform::services::CollectClient& Client() { return client_; }

private:
  std::string dataFolder_;
  platform::services::CollectClient client_;
  DdnaLogLevel logLevel_ = DdnaLogLevel::ERROR;
  bool started_ = false;
};

class DeltaDnaAnalyticsPlatform : public IAnalyticsPlatform {
public:
  static constexpr const char* LOG_CATEGORY = "DeltaDNA";

  // The client is made at Initialize in the application's data folder.
  explicit DeltaDnaAnalyticsPlatform(std::shared_ptr<const DeltaDnaSettings> settings);
  // Tests hand in a client of their own.
  DeltaDnaAnalyticsPlatform(std::shared_ptr<const DeltaDnaSettings> settings, std::unique_ptr<DeltaDnaClient> client);
  ~DeltaDnaAnalyticsPlatform() override;

  void Initialize() override;
  void SendEvent(const std::string& name, const EventParameters& data) override;
  void SetProperty(const std::string& name, const ParameterValue& value) override;
  void SendPurchaseEvent(const PurchaseEventData& purchaseData) override;
  void SetTrackingState(bool state) override;
  bool HasConsent() const override { return hasConsent_; }
  PlatformType Type() const override { return PlatformType::Standard; }
  std::string PlatformName() const override { return "Korvel.Analytics.DeltaDna.DeltaDnaAnalyticsPlatform"; }
  void HoldEvent(const std::string& name, const EventParameters& data) override;
  void SetConsentPending(bool pending) override { consentPending_ = pending; }

  bool IsInitialized() const { return isInitialized; }
  DeltaDnaClient* Client() { return client_.get(); }
  // Commits what is queued and gives the uploader a last chance (the quit path).
  void Flush(std::chrono::milliseconds timeout);

  static std::string GetPurchaseServer(const PurchaseEventData& purchaseData);
  static std::string GetPurchaseReceipt(const PurchaseEventData& purchaseData);

private:
  bool CanContinue() const;

  std::shared_ptr<const DeltaDnaSettings> settings;
  std::unique_ptr<DeltaDnaClient> client_;
  bool isInitialized = false;
  bool hasConsent_ = false;
  bool consentPending_ = false;
};

}  // namespace Korvel::Analytics::DeltaDna
