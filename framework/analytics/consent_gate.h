// How the player's GDPR answer governs an outside client that has no consent calls of its own:
// while it is Accepted events are sent; before the first answer they wait, held, in the
// client's outbox; after Denied nothing is recorded and whatever still waits is deleted.
#pragma once

#include <memory>
#include <optional>

#include "framework/analytics/user_consent_service.h"
#include "platform/services/services.h"

namespace Korvel::Analytics {

enum class ConsentRoute { Send, Hold, Drop };

ConsentRoute RouteFor(UserConsent::ConsentStatus gdpr);

class ConsentGate {
public:
  // A null consent service means no answer can ever come: everything is dropped.
  ConsentGate(UserConsent::UserConsentService* consent, platform::services::OutboxClient& client);
  ~ConsentGate();
  ConsentGate(const ConsentGate&) = delete;
  ConsentGate& operator=(const ConsentGate&) = delete;

  // Also catches up with an answer that arrived without a change event (the stored answer is
  // loaded with the save, after the services started).
  ConsentRoute Route();

private:
  // Brings the client in line with the current answer when it differs from the last one seen.
  void Sync();
  UserConsent::UserConsentService* consent_;
  platform::services::OutboxClient& client_;
  std::optional<UserConsent::ConsentStatus> last_;  // none until the first Sync
  // The listener does nothing once this gate is gone, and leaves the consent service with the
  // gate unless the service went first.
  std::shared_ptr<ConsentGate*> self_;
  std::weak_ptr<const void> consentLifetime_;
  platform::Event<UserConsent::ConsentTypes>::ListenerId listener_ = 0;
};

}  // namespace Korvel::Analytics
