/*
 * Wraps two upload clients, one for game events and one for attribution, in services built from
 * asset settings. RegisterOutsideInitializers reads the settings and creates each service;
 * initialization then fills a config and an upload policy, starts the client and puts a consent
 * gate on it. From then on the gate's route decides whether an event is skipped, recorded as held
 * or recorded normally. Client and gate are set up in the same call, so the methods test client_
 * for both. Disable flushes but leaves the client in place.
 */
#include "game/analytics/outside_initializers.h"

#include "framework/core/core.h"
#include "game/analytics/ad_impression_hooks.h"
#include "platform/core/core.h"

using Korvel::Analytics::ConsentGate;
using Korvel::Analytics::ConsentRoute;
using Korvel::UserConsent::UserConsentService;

namespace {
constexpr std::chrono::milliseconds kQuitFlush{1500};

// An impression would only be logged: the game shows no ads and reports none.
ImpressionCallback LogImpression(const char* network) {
  // Captures the pointer, not the text, so network must outlive the callback; the literals passed
  // below last for the whole program.
  return [network](const std::string& impression) {
    Korvel::DevLog::Log("GameAnalytics", std::string("Ad impression from ") + network + ": " + impression);
  };
}

void ListenForAdImpressions() {
  GAAequusIntegration::ListenForImpressions(LogImpression("Aequus"));
  GAFyberIntegration::ListenForImpressions(LogImpression("Fyber"));
  GAIronSourceIntegration::ListenForImpressions(LogImpression("IronSource"));
  GAMaxIntegration::ListenForImpressions(LogImpression("Max"));
  GAMopubIntegration::ListenForImpressions(LogImpression("Mopub"));
  GATopOnIntegration::ListenForImpressions(LogImpression("TopOn"));
}
}  // namespace

GameAnalyticsInitializer::~GameAnalyticsInitializer() {
  // The gate was constructed on *client_, so it goes while that client still exists.
  gate_.reset();
  client_.reset();
}

void GameAnalyticsInitializer::Initialize() {
  if (client_) return;
  platform::services::DesignConfig config;
  config.url = Korvel::Analytics::ClientEndpoint(settings_.url);
  config.gameKey = Korvel::Analytics::ClientIdentifier(settings_.gameKey);
  config.secretKey = Korvel::Analytics::DesignSecretKey(settings_.secretKey);
  platform::services::UploadPolicy policy;
  policy.capacity = settings_.outboxCapacity;
  client_ =
      std::make_unique<platform::services::DesignClient>(platform::Application::PersistentDataPath(), config, policy);
  client_->Begin();
  gate_ = std::make_unique<ConsentGate>(Korvel::Core::GetService<UserConsentService>(), *client_);
  ListenForAdImpressions();
}

void GameAnalyticsInitializer::Disable() {
  // client_ survives the flush, so IsInitialized stays true and later events are still routed.
  if (client_) client_->Flush(kQuitFlush);
}

void GameAnalyticsInitializer::NewDesignEvent(const std::string& eventId, float value) {
  // An event arriving before Initialize is lost, not queued.
  if (!client_) return;
  const ConsentRoute route = gate_->Route();
  // Hold becomes true in the last argument; any other route but Drop becomes false.
  if (route != ConsentRoute::Drop) client_->RecordDesign(eventId, value, route == ConsentRoute::Hold);
}

void GameAnalyticsInitializer::NewProgressionEvent(const std::string& status, const std::string& progression,
                                                   int score) {
  if (!client_) return;
  const ConsentRoute route = gate_->Route();
  if (route != ConsentRoute::Drop) client_->RecordProgression(status, progression, score, route == ConsentRoute::Hold);
}

AdjustInitializer::~AdjustInitializer() {
  gate_.reset();
  client_.reset();
}

void AdjustInitializer::InitAdjust(const std::string& adjustAppToken) {
  // A repeated call changes nothing, even with a different token.
  if (client_) return;
  platform::services::AttributionConfig config;
  config.url = Korvel::Analytics::ClientEndpoint(settings_.url);
  config.appToken = adjustAppToken;
  platform::services::UploadPolicy policy;
  policy.capacity = settings_.outboxCapacity;
  client_ = std::make_unique<platform::services::AttributionClient>(platform::Application::PersistentDataPath(), config,
                                                                    policy);
  client_->Begin();
  gate_ = std::make_unique<ConsentGate>(Korvel::Core::GetService<UserConsentService>(), *client_);
  // self_ owns a heap copy of the this pointer, not the service itself. It serves as a lifetime
  // token: once the service is destroyed, lock() in the callback below returns null and the
  // session is skipped.
  self_ = std::make_shared<AdjustInitializer*>(this);
  Korvel::Core::AddOnInitialized([weak = std::weak_ptr<AdjustInitializer*>(self_)] {
    if (auto self = weak.lock()) (*self)->RecordSession();
  });
}

// Needs no null checks: its sole caller is the callback that InitAdjust registers after setting
// both client_ and gate_.
void AdjustInitializer::RecordSession() {
  const ConsentRoute route = gate_->Route();
  if (route != ConsentRoute::Drop) client_->RecordSession(route == ConsentRoute::Hold);
}

void AdjustInitializer::Disable() {
  if (client_) client_->Flush(kQuitFlush);
}

void RegisterOutsideInitializers() {
  Korvel::ServiceCreatorRegistry::Register("GameAnalyticsInitializer", [](const Korvel::AssetEntry& entry) {
    // A key absent from the asset leaves the struct's own default in place.
    const auto texts = Korvel::Analytics::ReadTextSettings(entry, "settings", {"url", "gameKey", "secretKey"});
    GameAnalyticsSettings s;
    if (auto it = texts.find("url"); it != texts.end()) s.url = it->second;
    if (auto it = texts.find("gameKey"); it != texts.end()) s.gameKey = it->second;
    if (auto it = texts.find("secretKey"); it != texts.end()) s.secretKey = it->second;
    s.outboxCapacity = Korvel::Analytics::ReadOutboxCapacity(entry, "settings");
    return std::make_unique<GameAnalyticsInitializer>(s);
  });
  Korvel::ServiceCreatorRegistry::Register("AdjustInitializer", [](const Korvel::AssetEntry& entry) {
    const auto texts = Korvel::Analytics::ReadTextSettings(entry, "settings", {"url", "appToken"});
    AdjustSettings s;
    if (auto it = texts.find("url"); it != texts.end()) s.url = it->second;
    if (auto it = texts.find("appToken"); it != texts.end()) {
      const std::string& token = it->second;
      // Only a token given in the asset is checked. Twelve characters such as "ABC123def456" still
      // fail, as capitals are outside the allowed set.
      if (token.size() != 12 || token.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
        throw Korvel::AssetError(entry.file, entry.pointer + "/settings/appToken",
                                 "expected 12 lowercase letters and digits");
      }
      s.appToken = token;
    }
    s.outboxCapacity = Korvel::Analytics::ReadOutboxCapacity(entry, "settings");
    return std::make_unique<AdjustInitializer>(s);
  });
}
