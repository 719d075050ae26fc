#include "framework/analytics/delta_dna_platform.h"

#include <stdexcept>
#include <type_traits>

#include "framework/core/core.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace Korvel::Analytics::DeltaDna {

namespace services = platform::services;

namespace {

// An event's parameters are already in the wire's form: the client reads them in place.
static_assert(std::is_same_v<EventParameters::Entry, services::WireParam>);
services::WireParamsView ToWire(const EventParameters& data) { return data.Entries(); }

services::UploadPolicy Capped(services::UploadPolicy policy, std::size_t capacity) {
  policy.capacity = capacity;
  return policy;
}

std::string TrackedMarkPath(const std::string& dataFolder) {
  return platform::Files::Join(platform::Files::Join(dataFolder, "outbox"), "DeltaDNA.tracked");
}

}  // namespace

// --- the client -----------------------------------------------------------------------------

DeltaDnaClient::DeltaDnaClient(const std::string& dataFolder, const DeltaDnaSettings& settings,
                               services::UploadPolicy policy)
    : dataFolder_(dataFolder),
      client_(dataFolder, {settings.collectUrl, settings.environmentKey, settings.hashSecret},
              Capped(policy, settings.outboxCapacity)) {
  // The worker runs from the start so held events reach the disk; it uploads only once started.
  client_.Begin();
}

void DeltaDnaClient::StartSDK() {
  started_ = true;
  client_.SetUploading(true);
  if (logLevel_ <= DdnaLogLevel::INFO) DevLog::Log("DeltaDNA", "client started");
}

void DeltaDnaClient::StopSDK() {
  started_ = false;
  client_.SetUploading(false);
}

void DeltaDnaClient::ClearPersistentData() { client_.ClearOutbox(); }

void DeltaDnaClient::StopTrackingMe() {
  client_.ForgetMe();
  // The request itself must still go out, even with the client stopped.
  client_.SetUploading(true);
}

void DeltaDnaClient::RecordEvent(const std::string& name, services::WireParamsView params) {
  if (started_) client_.RecordEvent(name, params);
}

void DeltaDnaClient::RecordTransaction(const services::Wire::Purchase& purchase) {
  if (started_) client_.RecordPurchase(purchase);
}

void DeltaDnaClient::HoldEvent(const std::string& name, services::WireParamsView params) {
  client_.RecordEvent(name, params, true);
}

void DeltaDnaClient::ReleaseHeld() { client_.ReleaseHeld(); }

std::int64_t DeltaDnaClient::ConvertCurrency(const std::string& currencyCode, double price) {
  return services::Wire::MinorUnits(price, currencyCode);
}

bool DeltaDnaClient::WasTracked() const { return platform::Files::Exists(TrackedMarkPath(dataFolder_)); }

void DeltaDnaClient::SetWasTracked(bool tracked) {
  const std::string path = TrackedMarkPath(dataFolder_);
  if (tracked == platform::Files::Exists(path)) return;
  if (tracked) {
    platform::Files::WriteAtomically(path, "1");
  } else {
    platform::Files::Delete(path);
  }
}

// --- the adapter ----------------------------------------------------------------------------

DeltaDnaAnalyticsPlatform::DeltaDnaAnalyticsPlatform(std::shared_ptr<const DeltaDnaSettings> settings)
    : settings(std::move(settings)) {}

DeltaDnaAnalyticsPlatform::DeltaDnaAnalyticsPlatform(std::shared_ptr<const DeltaDnaSettings> settings,
                                                     std::unique_ptr<DeltaDnaClient> client)
    : settings(std::move(settings)), client_(std::move(client)) {}

DeltaDnaAnalyticsPlatform::~DeltaDnaAnalyticsPlatform() = default;

void DeltaDnaAnalyticsPlatform::Initialize() {
  if (isInitialized) {
    DevLog::LogWarning(LOG_CATEGORY, "DeltaDNA Analytics Platform has already been initialized");
    return;
  }
  if (!settings) {
    DevLog::LogError(LOG_CATEGORY, "No settings available");
    // The handler reports this failure; the adapter stays uninitialised instead of reading
    // settings that are not there.
    throw std::runtime_error("DeltaDNA Analytics Platform has no settings");
  }
  if (!client_) client_ = std::make_unique<DeltaDnaClient>(platform::Application::PersistentDataPath(), *settings);
  client_->SetLoggingLevel(settings->ReleaseLogLevel());
  if (hasConsent_ && !client_->IsStarted()) client_->StartSDK();
  isInitialized = true;
}

bool DeltaDnaAnalyticsPlatform::CanContinue() const {
  if (!hasConsent_) return false;
  if (!isInitialized) {
    DevLog::LogWarning(LOG_CATEGORY, "Unable to send event, SDK has not been initialized");
    return false;
  }
  return true;
}

void DeltaDnaAnalyticsPlatform::SendEvent(const std::string& name, const EventParameters& data) {
  if (CanContinue()) client_->RecordEvent(name, ToWire(data));
}

void DeltaDnaAnalyticsPlatform::SetProperty(const std::string&, const ParameterValue&) {}

void DeltaDnaAnalyticsPlatform::SendPurchaseEvent(const PurchaseEventData& purchaseData) {
  if (!CanContinue()) return;
  services::Wire::Purchase purchase;
  purchase.productId = purchaseData.productId.value_or("");
  purchase.currencyCode = purchaseData.currencyCode.value_or("");
  purchase.price = purchaseData.price;
  purchase.transactionId = purchaseData.receipt ? purchaseData.receipt->transactionId.value_or("") : "";
  purchase.server = GetPurchaseServer(purchaseData);
  purchase.receipt = GetPurchaseReceipt(purchaseData);
  client_->RecordTransaction(purchase);
}

std::string DeltaDnaAnalyticsPlatform::GetPurchaseServer(const PurchaseEventData& purchaseData) {
  if (dynamic_cast<const GooglePlayReceipt*>(purchaseData.receipt.get()) != nullptr) return "GOOGLE";
  if (dynamic_cast<const IOSAppStoreReceipt*>(purchaseData.receipt.get()) != nullptr) return "APPLE";
  return "INVALID";
}

std::string DeltaDnaAnalyticsPlatform::GetPurchaseReceipt(const PurchaseEventData& purchaseData) {
  if (const auto* google = dynamic_cast<const GooglePlayReceipt*>(purchaseData.receipt.get())) {
    if (google->googlePlayReceipt && google->googlePlayReceipt->purchaseData) {
      return *google->googlePlayReceipt->purchaseData;
    }
    return "INVALID";
  }
  if (const auto* ios = dynamic_cast<const IOSAppStoreReceipt*>(purchaseData.receipt.get())) {
    return ios->iOSAppStoreReceipt.value_or("INVALID");
  }
  return "INVALID";
}

void DeltaDnaAnalyticsPlatform::SetTrackingState(bool state) {
  hasConsent_ = state;
  if (!state) {
    // No answer yet: what was held waits for it.
    if (consentPending_) return;
    if (!client_) {
      if (!settings) return;
      client_ = std::make_unique<DeltaDnaClient>(platform::Application::PersistentDataPath(), *settings);
    }
    if (client_->IsStarted()) client_->StopSDK();
    // Forget the user once, on the withdrawal of a consent that was given, not on every start
    // without consent; and start nothing again that would send. Without an earlier consent
    // there is nothing to clear but what waited for the answer (and perhaps a forget-me still
    // on its way, which must stay).
    if (client_->WasTracked()) {
      client_->ClearPersistentData();
      client_->StopTrackingMe();
      // The mark goes only once the clearing and the request are on disk: a process killed
      // in between clears and forgets again at its next start.
      if (client_->Client().Commit(std::chrono::seconds(2))) client_->SetWasTracked(false);
    } else {
      client_->Client().DiscardHeld();
      // Without a consent, anything ready to go can only be a forget-me still owed.
      client_->Client().SetUploading(true);
    }
    return;
  }
  if (!isInitialized) {
    try {
      Initialize();
    } catch (const std::exception& e) {
      DevLog::LogError(LOG_CATEGORY, e.what());
      return;
    }
  }
  if (!client_->IsStarted()) client_->StartSDK();
  client_->ReleaseHeld();
  client_->SetWasTracked(true);
}

void DeltaDnaAnalyticsPlatform::HoldEvent(const std::string& name, const EventParameters& data) {
  if (!client_) {
    if (!settings) return;
    client_ = std::make_unique<DeltaDnaClient>(platform::Application::PersistentDataPath(), *settings);
  }
  client_->HoldEvent(name, ToWire(data));
}

void DeltaDnaAnalyticsPlatform::Flush(std::chrono::milliseconds timeout) {
  if (client_) client_->Client().Flush(timeout);
}

}  // namespace Korvel::Analytics::DeltaDna
