/*
 * Connects the app-events client to the framework's start-up and to the player's consent. The
 * registered creator reads the settings, Initialize builds the client from them, and once the core
 * is up OnFacebookInitialized creates the consent handler and then runs the waiting listeners. The
 * handler reports one activation when GDPR consent is or becomes accepted, and keeps the automatic
 * logging switch equal to that answer. Callbacks left with the core or the consent service hold
 * weak pointers, so they do nothing after their owner is gone.
 */
#include "framework/analytics/facebook_service.h"

#include "framework/analytics/client_settings.h"
#include "framework/core/core.h"
#include "platform/core/core.h"

namespace Korvel::Facebook {

using UserConsent::ConsentStatus;
using UserConsent::ConsentTypes;

constexpr const char* kActivateApp = "fb_mobile_activate_app";
constexpr const char* kDeactivateApp = "fb_mobile_deactivate_app";

FacebookClient::FacebookClient(const std::string& dataFolder, const FacebookSettings& settings,
                               platform::services::UploadPolicy policy)
    : client_(dataFolder, {settings.graphUrl, settings.appId, settings.clientToken}, [&] {
        // The capacity from the settings replaces whatever the caller's policy carried; the rest
        // of the policy is passed on unchanged.
        policy.capacity = settings.outboxCapacity;
        return policy;
      }()) {}

void FacebookClient::Init(const std::function<void()>& onInitialized) {
  // Begin runs once per client, but a repeated Init still queues its callback. The flag says that
  // Begin was called, not that the callback has run.
  if (!initialized_) {
    client_.Begin();
    initialized_ = true;
  }
  // Ready once the core is up: the stored consent answer, which decides what may be sent, is
  // loaded with the save after the services start.
  if (onInitialized) Core::AddOnInitialized(onInitialized);
}

void FacebookClient::ActivateApp() { client_.RecordAppEvent(kActivateApp); }

void FacebookClient::DeactivateApp() {
  if (autoLog_) client_.RecordAppEvent(kDeactivateApp);
}

// --- consent handler ------------------------------------------------------------------------

FacebookConsentHandler::~FacebookConsentHandler() {
  // A pending activation listener would otherwise stay on the consent service for the life of
  // the process; the service may already be gone, which its lifetime tells.
  if (consentService == nullptr || consentLifetime_.expired()) return;
  // An id of 0 means that no listener is registered.
  if (changedListener_ != 0) consentService->ConsentChanged.Remove(changedListener_);
  if (activationListener_ && *activationListener_ != 0) consentService->ConsentChanged.Remove(*activationListener_);
}

void FacebookConsentHandler::Initialize() {
  consentService = Core::GetService<UserConsent::UserConsentService>();
  if (consentService == nullptr) {
    DevLog::LogError(FacebookService::LOG_CATEGORY, "No consent service: app events stay off");
    return;
  }
  gate_ = std::make_unique<Analytics::ConsentGate>(consentService, client_.Client());
  // If the consent service has no answer loaded yet, the switch keeps its initial false until a
  // consent change arrives.
  if (consentService->IsInitialized()) UpdateAutoLogAppEventsEnabled();
  consentLifetime_ = consentService->Lifetime();
  self_ = std::make_shared<FacebookConsentHandler*>(this);
  std::weak_ptr<FacebookConsentHandler*> weak = self_;
  changedListener_ = consentService->ConsentChanged.Add([weak](ConsentTypes type) {
    if (auto handler = weak.lock()) (*handler)->OnConsentChanged(type);
  });
  // Consent given in an earlier run is reported at once, and no one-shot listener is needed.
  if (consentService->GdprAccepted() == ConsentStatus::Accepted) {
    client_.ActivateApp();
    return;
  }
  // One activation per start: the one-shot listener removes itself after reporting.
  auto* service = consentService;
  // The listener must know its own id to remove itself, but Add returns that id only after the
  // lambda is made, so both share this cell and it is filled in afterwards.
  auto id = std::make_shared<platform::Event<ConsentTypes>::ListenerId>(0);
  std::weak_ptr<platform::Event<ConsentTypes>::ListenerId> weakId = id;
  *id = consentService->ConsentChanged.Add([service, weak, weakId](ConsentTypes) {
    // A change of another consent type also lands here; without GDPR acceptance the listener stays
    // registered and waits for the next change.
    if (service->GdprAccepted() != ConsentStatus::Accepted) return;
    if (auto handler = weak.lock()) (*handler)->client_.ActivateApp();
    if (auto own = weakId.lock()) {
      service->ConsentChanged.Remove(*own);
      *own = 0;
    }
  });
  // This keeps the cell alive. Without it the weak id would expire on return, the listener could
  // not remove itself, and later consent changes would report further activations.
  activationListener_ = id;
}

void FacebookConsentHandler::UpdateAutoLogAppEventsEnabled() {
  // Anything other than Accepted counts as off, so withdrawing consent stops the automatic events
  // too.
  const bool enabled = consentService->GdprAccepted() == ConsentStatus::Accepted;
  DevLog::Log(FacebookService::LOG_CATEGORY, std::string("Enabling AutoLogAppEvents: ") + (enabled ? "True" : "False"));
  client_.SetAutoLogAppEventsEnabled(enabled);
}

void FacebookConsentHandler::OnConsentChanged(ConsentTypes consentType) {
  DevLog::Log(FacebookService::LOG_CATEGORY,
              std::string("Consent Changed: ") + UserConsent::ConsentTypeName(consentType));
  UpdateAutoLogAppEventsEnabled();
}

// --- service --------------------------------------------------------------------------------

FacebookService::~FacebookService() {
  // The handler holds a reference to the client, so it has to go first.
  consentHandler.reset();
  client_.reset();
}

void FacebookService::Initialize() {
  if (!client_) {
    FacebookSettings resolved;
    resolved.graphUrl = Analytics::ClientEndpoint(settings_.graphUrl);
    resolved.appId = Analytics::ClientIdentifier(settings_.appId);
    resolved.clientToken = Analytics::ClientIdentifier(settings_.clientToken);
    resolved.outboxCapacity = settings_.outboxCapacity;
    client_ = std::make_unique<FacebookClient>(platform::Application::PersistentDataPath(), resolved);
  }
  if (client_->IsInitialized()) {
    OnFacebookInitialized();
  } else {
    alive_ = std::make_shared<FacebookService*>(this);
    // The core may call back after this service has been destroyed; the weak pointer then fails to
    // lock and nothing happens.
    client_->Init([weak = std::weak_ptr<FacebookService*>(alive_)] {
      if (auto self = weak.lock()) (*self)->OnFacebookInitialized();
    });
  }
}

void FacebookService::OnFacebookInitialized() {
  DevLog::Log(LOG_CATEGORY, "Facebook Initialized");
  // Set before the listeners run, so one that adds another listener has it called at once instead
  // of pushing it into the list.
  isInitialized = true;
  consentHandler = std::make_unique<FacebookConsentHandler>(*client_);
  consentHandler->Initialize();
  // The list is moved out first, so the loop works on its own copy and a listener is not called
  // again by a later initialisation.
  auto listeners = std::move(initialized);
  initialized.clear();
  for (auto& listener : listeners) listener();
}

void FacebookService::AddInitializedListener(std::function<void()> listener) {
  if (isInitialized) {
    listener();
  } else {
    initialized.push_back(std::move(listener));
  }
}

void FacebookService::Disable() {
  if (!client_) return;
  // Recorded before the flush, so that the event can still go out within the 1500 milliseconds
  // allowed.
  client_->DeactivateApp();
  client_->Client().Flush(std::chrono::milliseconds(1500));
}

void RegisterFacebookServiceCreator() {
  ServiceCreatorRegistry::Register("FacebookService", [](const AssetEntry& entry) {
    const auto texts = Analytics::ReadTextSettings(entry, "settings", {"graphUrl", "appId", "clientToken"});
    FacebookSettings settings;
    auto get = [&](const char* key) {
      auto it = texts.find(key);
      // A missing key becomes an empty string, the same as the default of the settings field.
      return it != texts.end() ? it->second : std::string();
    };
    settings.graphUrl = get("graphUrl");
    settings.appId = get("appId");
    settings.clientToken = get("clientToken");
    settings.outboxCapacity = Analytics::ReadOutboxCapacity(entry, "settings");
    return std::make_unique<FacebookService>(settings);
  });
}

}  // namespace Korvel::Facebook
