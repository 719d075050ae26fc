// Start-up of the game's two other outside clients, as services the core asset lists after the
// consent service: the second analytics client (design and progression events) and the
// attribution client (one session per start). Both follow the GDPR answer through a consent
// gate: sent when Accepted, held until the first answer, dropped when Denied.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/analytics/analytics.h"
#include "framework/core/core.h"

struct GameAnalyticsSettings {
  std::string url;  // e.g. https://api.gameanalytics.com; empty keeps events queued
  std::string gameKey;
  std::string secretKey;              // also CHOMPTON_GAMEANALYTICS_SECRET; never shipped in the assets
  std::size_t outboxCapacity = 1000;  // events kept in the outbox; the oldest go first
};

class GameAnalyticsInitializer : public Korvel::ServiceCreator, public Korvel::ITarpService {
public:
  explicit GameAnalyticsInitializer(GameAnalyticsSettings settings) : settings_(std::move(settings)) {}
  ~GameAnalyticsInitializer() override;
  Korvel::ITarpService* CreateService() override { return this; }
  // Initialises the client on every platform: nothing in the game asks the operating system
  // for a tracking authorization, and every answer to it would initialise the client anyway.
  void Initialize() override;
  void Disable() override;
  bool IsInitialized() const override { return client_ != nullptr; }

  void NewDesignEvent(const std::string& eventId, float value);
  // status: "Start", "Complete" or "Fail".
  void NewProgressionEvent(const std::string& status, const std::string& progression, int score);

private:
  GameAnalyticsSettings settings_;
  std::unique_ptr<platform::services::DesignClient> client_;
  std::unique_ptr<Korvel::Analytics::ConsentGate> gate_;
};

struct AdjustSettings {
  std::string url;                        // e.g. https://s2s.adjust.com; empty keeps sessions queued
  std::string appToken = "q4tm0rvx2kd9";  // 12 lowercase letters and digits, issued by the service
  std::size_t outboxCapacity = 1000;      // sessions kept in the outbox; the oldest go first
};

class AdjustInitializer : public Korvel::ServiceCreator, public Korvel::ITarpService {
public:
  explicit AdjustInitializer(AdjustSettings settings) : settings_(std::move(settings)) {}
  ~AdjustInitializer() override;
  Korvel::ITarpService* CreateService() override { return this; }
  void Initialize() override { InitAdjust(settings_.appToken); }
  void Disable() override;
  bool IsInitialized() const override { return client_ != nullptr; }
  // Starts the client (production environment); this start's session is recorded once the
  // core is up and the stored consent answer is known.
  void InitAdjust(const std::string& adjustAppToken);

private:
  void RecordSession();
  AdjustSettings settings_;
  std::shared_ptr<AdjustInitializer*> self_;
  std::unique_ptr<platform::services::AttributionClient> client_;
  std::unique_ptr<Korvel::Analytics::ConsentGate> gate_;
};

// Registers "GameAnalyticsInitializer" and "AdjustInitializer" with their settings objects.
void RegisterOutsideInitializers();
