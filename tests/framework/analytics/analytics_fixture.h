// A real core with the consent service and an analytics service whose platforms record what
// reaches them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/analytics/analytics.h"
#include "tests/framework/core/core_fixture.h"

namespace analytics_testing {

using namespace Korvel::Analytics;
using Korvel::UserConsent::ConsentStatus;
using Korvel::UserConsent::ConsentTypes;
using Korvel::UserConsent::UserConsentService;
using Korvel::UserConsent::UserConsentSettings;

// Stands in for an outside client: it keeps what the service passes on and can be told to throw,
// so tests can check both delivery and failure.
class FakePlatform : public IAnalyticsPlatform {
public:
  explicit FakePlatform(PlatformType type = PlatformType::Standard) : type_(type) {}
  void Initialize() override {
    // Counted before the throw, so a refused start still shows up as an attempt.
    ++initialized;
    if (failInitialize) throw std::runtime_error("client refused to start");
  }
  void SendEvent(const std::string& name, const EventParameters& data) override {
    // Throws before recording, so the list holds just the events that went through.
    if (failSend) throw std::runtime_error("upload queue is gone");
    events.emplace_back(name, data);
  }
  void SetProperty(const std::string& name, const ParameterValue& value) override {
    properties.emplace_back(name, value);
  }
  void SendPurchaseEvent(const PurchaseEventData& purchase) override {
    if (failSend) throw std::runtime_error("upload queue is gone");
    // A purchase without a product id is recorded as an empty string and still counts.
    purchases.push_back(purchase.productId.value_or(""));
  }
  void SetTrackingState(bool state) override {
    // The latest state answers HasConsent; the list keeps repeated calls too, so a test can see
    // whether the service called again with the same value.
    consent = state;
    trackingStates.push_back(state);
  }
  bool HasConsent() const override { return consent; }
  PlatformType Type() const override { return type_; }

  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& [name, data] : events) names.push_back(name);
    return names;
  }

  std::vector<std::pair<std::string, EventParameters>> events;
  std::vector<std::pair<std::string, ParameterValue>> properties;
  std::vector<std::string> purchases;
  std::vector<bool> trackingStates;
  int initialized = 0;
  bool consent = false;
  bool failInitialize = false;
  bool failSend = false;

private:
  PlatformType type_;
};

// Holds the core, the two services and plain pointers to the fakes. A test calls Start before it
// uses them, and Relaunch or Wipe when it needs a later launch or a new install.
class AnalyticsTest : public core_testing::CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    StandardProperties::IsFirstSession = true;  // as at every program start
  }
  // Consent service first, then analytics with the given platforms (each kept for the test).
  void Start(int standard = 1, int special = 0) {
    MakeCore();
    consent = &AddCreated<UserConsentService>(&consentSettings);
    std::vector<std::unique_ptr<IAnalyticsPlatform>> platforms;
    for (int i = 0; i < standard + special; ++i) {
      // Standard platforms come first: Start(1, 1) makes Fake(0) standard and Fake(1) special.
      auto platform = std::make_unique<FakePlatform>(i < standard ? PlatformType::Standard : PlatformType::Special);
      // The pointer is taken before the move below hands ownership to the service; it must not be
      // used once that service is gone.
      fakes.push_back(platform.get());
      platforms.push_back(std::move(platform));
    }
    analytics = &AddCreated<AnalyticsService>(std::make_shared<AnalyticsSettings>(), std::move(platforms));
    core->Initialize();
  }
  // Quits as the game does and starts again on the same data folder.
  void Relaunch() {
    core->OnQuit();
    // The old pointers have to go, or Fake(0) would still name a platform of the previous launch.
    fakes.clear();
    core.reset();
    // Uses the default arguments, so a relaunch has one standard platform whatever the first start
    // had.
    Start();
  }
  // A new install: no core, an empty data folder.
  void Wipe() {
    core.reset();
    fakes.clear();
    platform::PreferencesStore::CloseDefault();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // A static flag outlives the core and the folder, so it is set back by hand.
    StandardProperties::IsFirstSession = true;
  }
  FakePlatform& Fake(std::size_t i = 0) { return *fakes.at(i); }

  UserConsentSettings consentSettings;
  UserConsentService* consent = nullptr;
  AnalyticsService* analytics = nullptr;
  std::vector<FakePlatform*> fakes;
};

}  // namespace analytics_testing
