// What the analytics service needs from one outside analytics service: an adapter that
// starts its client, records events, properties and purchases, and follows the tracking
// state the service sets from the player's consent.
#pragma once

#include <string>

#include "framework/analytics/event_parameters.h"
#include "framework/analytics/purchase_event_data.h"

namespace Korvel::Analytics {

// Standard events and properties go to Standard platforms, special events to Special ones;
// purchases and tracking changes go to both.
enum class PlatformType : int { Standard = 0, Special = 1 };

class IAnalyticsPlatform {
public:
  virtual ~IAnalyticsPlatform() = default;
  virtual void Initialize() = 0;
  // Parameters arrive in the order they were added.
  virtual void SendEvent(const std::string& name, const EventParameters& data) = 0;
  virtual void SetProperty(const std::string& name, const ParameterValue& value) = 0;
  virtual void SendPurchaseEvent(const PurchaseEventData& purchaseData) = 0;
  // Switches tracking on or off; HasConsent follows it.
  virtual void SetTrackingState(bool state) = 0;
  virtual bool HasConsent() const = 0;
  // While the player has not answered the consent question yet, events are offered here instead
  // of being dropped: an adapter may keep them back, send them after an Accepted answer and
  // must delete them after a Denied one. The default drops them.
  virtual void HoldEvent(const std::string& name, const EventParameters& data) {
    (void)name;
    (void)data;
  }
  // Whether the answer is still outstanding; set before every SetTrackingState.
  virtual void SetConsentPending(bool pending) { (void)pending; }
  virtual PlatformType Type() const = 0;
  // The adapter's full class name with dots ("Korvel.Analytics.DeltaDna.DeltaDnaAnalyticsPlatform"),
  // as the analytics log lines name it.
  virtual std::string PlatformName() const;
};

}  // namespace Korvel::Analytics
