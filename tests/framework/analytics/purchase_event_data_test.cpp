/*
 * Checks how purchase data is validated and how a store receipt is parsed into the type for its
 * store. Building a PurchaseEventData does all the work: it runs the checks, sets isValid, logs
 * the failed check with expected and found values, and keeps the parsed receipt. Bad input must
 * end in a flag and a log line, not in an exception. Offer data is covered only for its rounding
 * of the time left.
 */
#include "framework/analytics/purchase_event_data.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

using namespace Korvel::Analytics;

namespace {

class PurchaseEventDataTest : public testing_support::EngineTest {};

// Three layers of JSON: Payload is a string that holds an object, whose json member is again a
// string that holds an object. Each layer adds its own escaping, so edit this from the inside
// outwards.
const char* const kPlay =
    R"({"Store":"GooglePlay","TransactionID":"GPA.1","Payload":"{\"json\":\"{\\\"orderId\\\":1}\",\"signature\":\"c2ln\"}"})";
// Key names are in odd case on purpose, since the lookup must ignore case. Payload is plain text
// here, not nested JSON.
const char* const kApple = R"({"store":"AppleAppStore","transactionid":"1000","PAYLOAD":"MIIT"})";

TEST_F(PurchaseEventDataTest, EachCheckNamesWhatFailedWhatWasExpectedAndWhatWasFound) {
  // One character over the limit of 100. The table also has an id of exactly 100, which passes.
  const std::string longId(101, 'p');
  // Each failing row spoils one field and keeps the others good, so the logged text can come from
  // only one check. The edges are in here too: price 0 passes but quantity 0 does not, and an
  // empty receipt is reported as null. An unknown store needs no payload, only a transaction ID.
  const struct {
    const char* name;
    double price;
    std::optional<std::string> productId;
    int quantity;
    std::optional<std::string> revenueType;
    std::optional<std::string> currency;
    std::optional<std::string> receipt;
    const char* logged;  // null: valid
  } table[] = {
      {"valid google play", 1.99, "gems", 1, "iap", "EUR", kPlay, nullptr},
      {"valid apple, keys in any case", 0, "gems", 2, "iap", "USD", kApple, nullptr},
      {"other store passes after the transaction", 1, "gems", 1, "iap", "USD",
       R"({"Store":"fake","TransactionID":"x"})", nullptr},
      {"id of exactly 100", 1, std::string(100, 'p'), 1, "iap", "EUR", kPlay, nullptr},
      {"negative price", -1.5, "gems", 1, "iap", "EUR", kPlay, "Invalid price (expected: >= 0, got: -1.5)"},
      {"blank id", 1, "  ", 1, "iap", "EUR", kPlay, "Invalid product ID (expected: Not null or whitespace, got: '  ')"},
      {"missing id", 1, std::nullopt, 1, "iap", "EUR", kPlay,
       "Invalid product ID (expected: Not null or whitespace, got: null)"},
      {"id of 101", 1, longId, 1, "iap", "EUR", kPlay, "Invalid product ID (expected: length <= 100, got: 101)"},
      {"no quantity", 1, "gems", 0, "iap", "EUR", kPlay, "Invalid quantity (expected: > 0, got: 0)"},
      {"no revenue type", 1, "gems", 1, "", "EUR", kPlay,
       "Invalid revenue type (expected: Not null or whitespace, got: '')"},
      {"lower-case currency", 1, "gems", 1, "iap", "eur", kPlay,
       "Invalid currency code (expected: Three uppercase letters (e.g. \"EUR\"), got: eur)"},
      {"empty receipt", 1, "gems", 1, "iap", "EUR", "", "Invalid receipt (expected: Not null , got: null)"},
      {"no transaction", 1, "gems", 1, "iap", "EUR", R"({"Store":"GooglePlay","Payload":"{}"})",
       "Invalid transaction ID (expected: Not null or whitespace, got: null)"},
      {"apple without payload", 1, "gems", 1, "iap", "EUR", R"({"Store":"AppleAppStore","TransactionID":"1"})",
       "Invalid iOS App Store Receipt (expected: Not null or whitespace, got: null)"},
      {"play without payload", 1, "gems", 1, "iap", "EUR", R"({"Store":"GooglePlay","TransactionID":"1"})",
       "Invalid Google Play Receipt (expected: Not null, got: null)"},
      {"play without signature", 1, "gems", 1, "iap", "EUR",
       R"({"Store":"GooglePlay","TransactionID":"1","Payload":"{\"json\":\"{}\"}"})",
       "Invalid Google Play Receipt (expected: Data signature, got: null)"},
      {"play with empty data", 1, "gems", 1, "iap", "EUR",
       R"({"Store":"GooglePlay","TransactionID":"1","Payload":"{\"json\":\"\",\"signature\":\"s\"}"})",
       "Invalid Google Play Receipt (expected: Purchase data JSON, got: '')"},
      {"receipt not json", 1, "gems", 1, "iap", "EUR", "{Store:", "Invalid receipt (expected: Receipt JSON, got: "},
      {"play payload not json", 1, "gems", 1, "iap", "EUR",
       R"({"Store":"GooglePlay","TransactionID":"1","Payload":"{json"})",
       "Invalid receipt (expected: Receipt JSON, got: "},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    // Without this, a message from an earlier row could satisfy or spoil the search for this one.
    logs.clear();
    std::optional<PurchaseEventData> made;
    // Built inside the optional so that a throwing constructor fails this assertion by name. It
    // must be an ASSERT, because the next lines read made.
    ASSERT_NO_THROW(made.emplace(row.price, row.productId, row.quantity, row.revenueType, row.currency, row.receipt));
    EXPECT_EQ(made->isValid, row.logged == nullptr);
    if (row.logged != nullptr) {
      // The text is searched for as a part of the log. The two rows with unreadable JSON use that:
      // they stop after "got: ", so the rest of the message is left open.
      EXPECT_TRUE(Logged(std::string("[Analytics] Purchase event data not valid: ") + row.logged));
    } else {
      EXPECT_FALSE(Logged("not valid"));
    }
  }
}

TEST_F(PurchaseEventDataTest, AReceiptIsReadByTheStoreItNames) {
  const PurchaseEventData play(1, "gems", 1, "iap", "EUR", kPlay);
  // The cast gives null if the receipt was parsed as another store's type, and the assertion below
  // stops before it is used.
  const auto* google = dynamic_cast<const GooglePlayReceipt*>(play.receipt.get());
  ASSERT_NE(google, nullptr);
  EXPECT_EQ(google->transactionId, "GPA.1");
  // Payload and its json member have both been unwrapped, but the order itself stays text.
  EXPECT_EQ(google->googlePlayReceipt->purchaseData, R"({"orderId":1})");
  EXPECT_EQ(google->googlePlayReceipt->dataSignature, "c2ln");

  const PurchaseEventData apple(1, "gems", 1, "iap", "EUR", kApple);
  const auto* ios = dynamic_cast<const IOSAppStoreReceipt*>(apple.receipt.get());
  ASSERT_NE(ios, nullptr);
  EXPECT_EQ(ios->iOSAppStoreReceipt, "MIIT");
  EXPECT_EQ(ios->transactionId, "1000");
}

TEST(OfferEventData, RemainingTimeIsWholeMinutesTruncated) {
  // 179 s is 2 min 59 s and gives 2, so there is no rounding up.
  const OfferEventData offer("gold", 2, std::chrono::seconds(179));
  EXPECT_EQ(offer.minutesRemaining, 2);
  // Truncation goes towards zero: -61 s gives -1, where rounding down would give -2.
  EXPECT_EQ(OfferEventData("gold", 0, std::chrono::seconds(-61)).minutesRemaining, -1);
}

}  // namespace
