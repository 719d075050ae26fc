// The social service's layer in the framework: FacebookService starts our client of the
// service's app-events protocol as a framework service, and FacebookConsentHandler reports the
// app activation and switches the automatic app events, both only under GDPR consent.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/analytics/consent_gate.h"
#include "framework/analytics/user_consent_service.h"
#include "framework/core/core.h"
#include "platform/services/services.h"

namespace Korvel::Facebook {

struct FacebookSettings {
  std::string graphUrl;  // e.g. https://graph.facebook.com/v17.0; empty keeps events queued
  std::string appId;
  std::string clientToken;
  std::size_t outboxCapacity = 1000;  // events kept in the outbox; the oldest go first
};

// The client the layer drives: initialised once, reports app events and keeps the automatic
// logging switch.
class FacebookClient {
public:
  FacebookClient(const std::string& dataFolder, const FacebookSettings& settings,
                 platform::services::UploadPolicy policy = {});
  bool IsInitialized() const { return initialized_; }
  void Init(const std::function<void()>& onInitialized);
  void ActivateApp();
  void SetAutoLogAppEventsEnabled(bool enabled) { autoLog_ = enabled; }
  bool AutoLogAppEventsEnabled() const { return autoLog_; }
  // The automatic "app left" event, logged only while automatic logging is on.
  void DeactivateApp();
  platform::services::SocialClient& Client() { return client_; }

private:
  platform::services::SocialClient client_;
  bool initialized_ = false;
  bool autoLog_ = false;
};

class FacebookConsentHandler {
public:
  explicit FacebookConsentHandler(FacebookClient& client) : client_(client) {}
  ~FacebookConsentHandler();  // Dispose
  FacebookConsentHandler(const FacebookConsentHandler&) = delete;
  FacebookConsentHandler& operator=(const FacebookConsentHandler&) = delete;

  void Initialize();

private:
  void UpdateAutoLogAppEventsEnabled();
  void OnConsentChanged(UserConsent::ConsentTypes consentType);

  FacebookClient& client_;
  UserConsent::UserConsentService* consentService = nullptr;
  // Listeners stay with the consent service (which may be torn down first) and do nothing
  // once this handler is disposed.
  std::shared_ptr<FacebookConsentHandler*> self_;
  // Both listeners, the change listener and a pending one-shot activation, leave with Dispose.
  std::weak_ptr<const void> consentLifetime_;
  platform::Event<UserConsent::ConsentTypes>::ListenerId changedListener_ = 0;
  std::shared_ptr<platform::Event<UserConsent::ConsentTypes>::ListenerId> activationListener_;
  std::unique_ptr<Analytics::ConsentGate> gate_;
};

class FacebookService : public ServiceCreator, public ITarpService {
public:
  static constexpr const char* LOG_CATEGORY = "Facebook";

  explicit FacebookService(FacebookSettings settings) : settings_(std::move(settings)) {}
  ~FacebookService() override;

  ITarpService* CreateService() override { return this; }
  // Needs the consent service initialised first (the core asset lists it before).
  void Initialize() override;
  // Logs the automatic "app left" event when allowed, then gives the uploader a last chance.
  void Disable() override;
  bool IsInitialized() const override { return isInitialized; }

  // A listener added after initialisation is called at once.
  void AddInitializedListener(std::function<void()> listener);
  FacebookClient* Client() { return client_.get(); }

private:
  void OnFacebookInitialized();

  FacebookSettings settings_;
  std::unique_ptr<FacebookClient> client_;
  std::unique_ptr<FacebookConsentHandler> consentHandler;
  std::vector<std::function<void()>> initialized;
  bool isInitialized = false;
  std::shared_ptr<FacebookService*> alive_;
};

// Registers "FacebookService" with its {"settings": {"graphUrl", "appId", "clientToken",
// "outboxCapacity"}}.
void RegisterFacebookServiceCreator();

}  // namespace Korvel::Facebook
