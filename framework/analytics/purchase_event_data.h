// A purchase as analytics reports it: price, product, quantity, revenue type, currency and the
// store's receipt, checked once when it is made. An invalid purchase is never sent.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "framework/analytics/event_parameters.h"

namespace Korvel::Analytics {

// The store's receipt envelope: {"Store": ..., "TransactionID": ..., "Payload": ...}, members
// matched without regard to letter case.
struct StoreReceiptData {
  std::string store;
  std::optional<std::string> transactionId;
  std::optional<std::string> payload;
};

class Receipt {
public:
  explicit Receipt(StoreReceiptData data)
      : storeReceiptData(std::move(data)), transactionId(storeReceiptData.transactionId) {}
  virtual ~Receipt() = default;
  const StoreReceiptData storeReceiptData;
  const std::optional<std::string> transactionId;
};

// The payload of a Google Play receipt: {"json": ..., "signature": ...}.
struct GooglePlayReceiptData {
  std::optional<std::string> purchaseData;
  std::optional<std::string> dataSignature;
};

class GooglePlayReceipt : public Receipt {
public:
  GooglePlayReceipt(StoreReceiptData data, std::optional<GooglePlayReceiptData> playData)
      : Receipt(std::move(data)), googlePlayReceipt(std::move(playData)) {}
  const std::optional<GooglePlayReceiptData> googlePlayReceipt;
};

class IOSAppStoreReceipt : public Receipt {
public:
  explicit IOSAppStoreReceipt(StoreReceiptData data)
      : Receipt(std::move(data)), iOSAppStoreReceipt(storeReceiptData.payload) {}
  const std::optional<std::string> iOSAppStoreReceipt;
};

// Store names of the receipt envelope.
inline constexpr const char* STORE_GOOGLE_PLAY = "GooglePlay";
inline constexpr const char* STORE_APPLE_APP_STORE = "AppleAppStore";
inline constexpr const char* STORE_MAC_APP_STORE = "MacAppStore";

class PurchaseEventData {
public:
  // An empty or missing receipt text leaves receipt empty. A receipt is read by the store its
  // envelope names; a receipt text (or Google Play payload) that is not JSON makes the purchase
  // invalid with the reader's error in the log, instead of failing the caller.
  PurchaseEventData(double price, std::optional<std::string> productId, int quantity,
                    std::optional<std::string> revenueType, std::optional<std::string> currencyCode,
                    std::optional<std::string> receiptString, std::optional<EventParameters> extraInfo = std::nullopt);

  bool isValid = false;
  const double price;
  const std::optional<std::string> productId;
  const int quantity;
  const std::optional<std::string> revenueType;
  const std::optional<std::string> currencyCode;
  const std::optional<EventParameters> additionalInfo;
  std::shared_ptr<const Receipt> receipt;

private:
  bool Validate(const std::string* receiptError) const;
};

// An offer shown to the player: its tier, the step within it and the whole minutes left.
struct OfferEventData {
  OfferEventData(std::string offerTier, int step, std::chrono::duration<double> remaining)
      : tier(std::move(offerTier)),
        tierStep(step),
        minutesRemaining(static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(remaining).count())) {}
  std::string tier;
  int tierStep;
  int minutesRemaining;
};

}  // namespace Korvel::Analytics
