#include "framework/analytics/consent_gate.h"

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
    : consent_(consent), client_(client), last_(ConsentStatus::Undefined) {
  if (consent_ != nullptr) {
    last_ = consent_->GdprAccepted();
    self_ = std::make_shared<ConsentGate*>(this);
    std::weak_ptr<ConsentGate*> weak = self_;
    consent_->ConsentChanged.Add([weak](ConsentTypes type) {
      if (auto gate = weak.lock(); gate && type == ConsentTypes::GDPR) (*gate)->Apply();
    });
  }
  // At start a Denied answer leaves nothing to delete but what an earlier launch held.
  if (last_ == ConsentStatus::Denied) client_.DiscardHeld();
  client_.SetUploading(last_ == ConsentStatus::Accepted);
}

ConsentGate::~ConsentGate() = default;

ConsentRoute ConsentGate::Route() const {
  return RouteFor(consent_ != nullptr ? consent_->GdprAccepted() : ConsentStatus::Denied);
}

void ConsentGate::Apply() {
  const ConsentStatus now = consent_->GdprAccepted();
  if (now == ConsentStatus::Accepted) {
    client_.ReleaseHeld();
    client_.SetUploading(true);
  } else if (now == ConsentStatus::Denied) {
    client_.SetUploading(false);
    // A withdrawn consent takes back everything not yet delivered, held or not.
    if (last_ == ConsentStatus::Accepted) {
      client_.ClearOutbox();
    } else {
      client_.DiscardHeld();
    }
  }
  last_ = now;
}

}  // namespace Korvel::Analytics
