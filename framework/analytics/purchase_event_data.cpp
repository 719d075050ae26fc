/*
 * Reads a store receipt and decides, once, whether a purchase may be reported. The constructor
 * stores the fields, ParseReceipt turns the receipt text into the Receipt subclass for its store
 * or into an error message, and Validate checks everything in a fixed order. The first failed
 * check is logged and ends the validation, so one log line does not mean that just one field is
 * bad. Bad input leads to isValid being false; JSON parse errors are caught here and do not reach
 * the caller.
 */
#include "framework/analytics/purchase_event_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "framework/core/core.h"

namespace Korvel::Analytics {

namespace {

constexpr const char* kCategory = "AnalyticsCore";
constexpr std::size_t kMaxTextLength = 100;

bool Blank(const std::optional<std::string>& text) {
  // Missing, empty and all-whitespace texts count as blank, because all_of is true for an empty
  // range. The unsigned char parameter matters: isspace is undefined for negative values, which
  // bytes above 127 can be as plain char.
  return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Quotes keep a missing text (null) apart from one that reads 'null' in the log.
std::string Quoted(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "null"; }

std::string Invariant(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A member's text regardless of letter case; a number or bool is taken as its JSON text.
std::optional<std::string> Member(const nlohmann::json& object, const char* name) {
  // The first match wins. The JSON library keeps keys sorted, with capitals first, so if both
  // "Store" and "store" are present, "Store" is taken.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!EqualsIgnoreCase(it.key(), name)) continue;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_null()) return std::nullopt;
    // A number 12 becomes "12", and a nested object becomes its JSON text, so a payload given as
    // an object can still be parsed from the result.
    return it->dump();
  }
  return std::nullopt;
}

struct ReadReceipt {
  // Null whenever error is set; ParseReceipt fills one or the other.
  std::shared_ptr<const Receipt> receipt;
  std::string error;  // the JSON reader's message when the receipt could not be read
};

ReadReceipt ParseReceipt(const std::string& text) {
  ReadReceipt out;
  nlohmann::json envelope;
  try {
    envelope = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    out.error = e.what();
    return out;
  }
  if (!envelope.is_object()) {
    out.error = "the receipt is not a JSON object";
    return out;
  }
  StoreReceiptData data;
  // An envelope without a store gets an empty name and ends up as a plain Receipt below.
  data.store = Member(envelope, "store").value_or("");
  data.transactionId = Member(envelope, "transactionId");
  data.payload = Member(envelope, "payload");
  // Member names ignore letter case, but the store name itself must match exactly: "googleplay"
  // would be read as a plain Receipt.
  if (data.store == STORE_GOOGLE_PLAY) {
    std::optional<GooglePlayReceiptData> play;
    if (data.payload && !data.payload->empty()) {
      try {
        // The payload is a text that itself holds JSON, so it needs a second parse. A missing or
        // empty payload is no error here: play stays empty and Validate rejects it.
        const nlohmann::json payload = nlohmann::json::parse(*data.payload);
        if (!payload.is_object()) {
          out.error = "the Google Play payload is not a JSON object";
          return out;
        }
        play = GooglePlayReceiptData{Member(payload, "json"), Member(payload, "signature")};
      } catch (const nlohmann::json::exception& e) {
        out.error = e.what();
        return out;
      }
    }
    out.receipt = std::make_shared<GooglePlayReceipt>(std::move(data), std::move(play));
  } else if (data.store == STORE_APPLE_APP_STORE || data.store == STORE_MAC_APP_STORE) {
    out.receipt = std::make_shared<IOSAppStoreReceipt>(std::move(data));
  } else {
    out.receipt = std::make_shared<Receipt>(std::move(data));
  }
  return out;
}

// Returns false after logging, so that a check in Validate can report and leave in one statement.
bool Invalid(const std::string& reason, const std::string& expected, const std::string& got) {
  DevLog::LogError(kCategory, "[Analytics] Purchase event data not valid: {0} (expected: {1}, got: {2})", reason,
                   expected, got);
  return false;
}

}  // namespace

PurchaseEventData::PurchaseEventData(double price_, std::optional<std::string> productId_, int quantity_,
                                     std::optional<std::string> revenueType_, std::optional<std::string> currencyCode_,
                                     std::optional<std::string> receiptString, std::optional<EventParameters> extraInfo)
    : price(price_),
      productId(std::move(productId_)),
      quantity(quantity_),
      revenueType(std::move(revenueType_)),
      currencyCode(std::move(currencyCode_)),
      additionalInfo(std::move(extraInfo)) {
  std::string receiptError;
  // A missing or empty text sets no error; the receipt stays null and Validate rejects it under
  // its own message.
  if (receiptString && !receiptString->empty()) {
    ReadReceipt read = ParseReceipt(*receiptString);
    receipt = std::move(read.receipt);
    receiptError = std::move(read.error);
  }
  // Comes last because Validate reads the receipt member set just above.
  isValid = Validate(receiptError.empty() ? nullptr : &receiptError);
}

bool PurchaseEventData::Validate(const std::string* receiptError) const {
  // Zero is allowed, so a free item passes.
  if (price < 0) return Invalid("Invalid price", ">= 0", Invariant(price));
  if (Blank(productId)) return Invalid("Invalid product ID", "Not null or whitespace", Quoted(productId));
  // Runs after the blank check, which guarantees that there is a value to dereference. The size is
  // in bytes, so accented letters in UTF-8 count more than once.
  if (productId->size() > kMaxTextLength)
    return Invalid("Invalid product ID", "length <= 100", std::to_string(productId->size()));
  if (quantity <= 0) return Invalid("Invalid quantity", "> 0", std::to_string(quantity));
  if (Blank(revenueType)) return Invalid("Invalid revenue type", "Not null or whitespace", Quoted(revenueType));
  if (revenueType->size() > kMaxTextLength)
    return Invalid("Invalid revenue type", "length <= 100", std::to_string(revenueType->size()));
  if (Blank(currencyCode)) return Invalid("Invalid currency code", "Not null or whitespace", Quoted(currencyCode));
  // "^[A-Z]{3}$" checked by hand: std::regex trips g++'s uninitialised-use warning in the
  // sanitizer build.
  const bool threeCapitals = currencyCode->size() == 3 && std::all_of(currencyCode->begin(), currencyCode->end(),
                                                                      [](char c) { return c >= 'A' && c <= 'Z'; });
  if (!threeCapitals) return Invalid("Invalid currency code", "Three uppercase letters (e.g. \"EUR\")", *currencyCode);
  // Tested before the null check, since a failed parse leaves the receipt null as well and the
  // reader's message would otherwise be lost.
  if (receiptError != nullptr) return Invalid("Invalid receipt", "Receipt JSON", *receiptError);
  if (!receipt) return Invalid("Invalid receipt", "Not null ", "null");
  if (Blank(receipt->transactionId))
    return Invalid("Invalid transaction ID", "Not null or whitespace", Quoted(receipt->transactionId));
  // The extra checks follow the class ParseReceipt chose. A receipt from another store matches
  // neither cast and needs just its transaction ID.
  if (const auto* ios = dynamic_cast<const IOSAppStoreReceipt*>(receipt.get())) {
    if (Blank(ios->iOSAppStoreReceipt))
      return Invalid("Invalid iOS App Store Receipt", "Not null or whitespace", Quoted(ios->iOSAppStoreReceipt));
  }
  if (const auto* play = dynamic_cast<const GooglePlayReceipt*>(receipt.get())) {
    if (!play->googlePlayReceipt) return Invalid("Invalid Google Play Receipt", "Not null", "null");
    if (Blank(play->googlePlayReceipt->purchaseData))
      return Invalid("Invalid Google Play Receipt", "Purchase data JSON",
                     Quoted(play->googlePlayReceipt->purchaseData));
    if (Blank(play->googlePlayReceipt->dataSignature))
      return Invalid("Invalid Google Play Receipt", "Data signature", Quoted(play->googlePlayReceipt->dataSignature));
  }
  return true;
}

}  // namespace Korvel::Analytics
