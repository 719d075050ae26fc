#include "framework/analytics/consent_gate.h"

#include "framework/core/core.h"

namespace Korvel::Analytics {

using UserConsent::ConsentStatus;
using UserConsent::ConsentTypes;

ConsentRoute RouteFor(ConsentStatus gdpr) {
  switch (gdpr) {
    case ConsentStatus::Accepted:
      return ConsentRoute::Send;
    case ConsentStatus::Undefined:
      return ConsentRoute::Hold;
    case ConsentStatus::Denied:
      break;
  }
  return ConsentRoute::Drop;
}

ConsentGate::ConsentGate(UserConsent::UserConsentService* consent, platform::services::OutboxClient& client)
    : consent_(consent), client_(client) {
  self_ = std::make_shared<ConsentGate*>(this);
  std::weak_ptr<ConsentGate*> weak = self_;
  if (consent_ != nullptr) {
    consentLifetime_ = consent_->Lifetime();
    listener_ = consent_->ConsentChanged.Add([weak](ConsentTypes type) {
      if (auto gate = weak.lock(); gate && type == ConsentTypes::GDPR) (*gate)->Sync();
    });
  }
  // The stored answer is known once the core has loaded the save.
  Core::AddOnInitialized([weak] {
    if (auto gate = weak.lock()) (*gate)->Sync();
  });
}

ConsentGate::~ConsentGate() {
  if (consent_ != nullptr && listener_ != 0 && !consentLifetime_.expired()) consent_->ConsentChanged.Remove(listener_);
}

ConsentRoute ConsentGate::Route() {
  Sync();
  return RouteFor(consent_ != nullptr ? consent_->GdprAccepted() : ConsentStatus::Denied);
}

void ConsentGate::Sync() {
  const ConsentStatus now = consent_ != nullptr ? consent_->GdprAccepted() : ConsentStatus::Denied;
  if (last_ == now) return;
  if (now == ConsentStatus::Accepted) {
    client_.ReleaseHeld();
    client_.SetUploading(true);
  } else if (now == ConsentStatus::Denied) {
    client_.SetUploading(false);
    // Nothing recorded before a denial may go: what waited for the first answer, and what an
    // earlier consent left undelivered, whether this gate saw that consent withdrawn or the
    // answer changed while the game was not running.
    client_.ClearOutbox();
  }
  last_ = now;
}

}  // namespace Korvel::Analytics
