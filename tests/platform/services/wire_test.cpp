// The clients' wire forms, byte for byte: what a real service receives must not drift.
#include <gtest/gtest.h>

#include "platform/services/services.h"

namespace platform::services {
namespace {

// Compares the text built for each service with the exact text expected. A fixed device, event id
// and time go into the builders, so nothing in the output varies from run to run. The tests move
// from single events to the batches, paths and signatures wrapped around them, then to the
// form-encoded services and the decoder that reads such forms back.
DeviceInfo FixedDevice() {
  DeviceInfo d;
  d.userId = "7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14";
  d.sessionId = "e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60";
  d.sessionNumber = 3;
  d.appVersion = "0.1.0";
  d.platform = "linux";
  d.osVersion = "linux 6.1.0";
  return d;
}

constexpr const char* kEventId = "0f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9";
// In milliseconds. Game events print all of it as text, while the design, attribution and social
// forms carry whole seconds, 1798142103.
constexpr std::int64_t kTime = 1798142103123;  // 2026-12-24 19:55:03.123 UTC

TEST(WireFormTest, GameEventKeepsParameterOrderAndTypes) {
  // The floats are the delicate part: 1.0f must keep its ".0" to stay a float for the receiver,
  // and 0.1f must come out as 0.1, not as the longer digits it gets when widened to double.
  // "platform" is added after the caller's parameters.
  const WireParams params = {{"score", std::int32_t{1200}}, {"wasKilledBy", std::string("Starvation")},
                             {"isFirstRun", true},          {"totalPlaytime", 1.0f},
                             {"rvCount", std::uint32_t{7}}, {"ratio", 0.1f}};
  EXPECT_EQ(Wire::CollectEvent(FixedDevice(), kEventId, kTime, "runEnded", params),
            R"({"eventName":"runEnded","userID":"7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14",)"
            R"("sessionID":"e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60","eventUUID":"0f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9",)"
            R"("eventTimestamp":"2026-12-24 19:55:03.123","eventParams":{"score":1200,"wasKilledBy":"Starvation",)"
            R"("isFirstRun":true,"totalPlaytime":1.0,"rvCount":7,"ratio":0.1,"platform":"PC_CLIENT"}})");
}

TEST(WireFormTest, TextsAreEscapedAndNonFiniteFloatsGoOutAsNull) {
  const std::string body = Wire::CollectEvent(FixedDevice(), kEventId, kTime, "say \"hi\"",
                                              {{"t", std::string("a\\b\n\x01\xc3\xa9")}, {"f", 1.0f / 0.0f}});
  EXPECT_NE(body.find(R"("eventName":"say \"hi\"")"), std::string::npos) << body;
  EXPECT_NE(body.find(R"("eventParams":{"t":"a\\b\n\u0001é","f":null,)"), std::string::npos) << body;
}

TEST(WireFormTest, PurchaseIsATransactionWithTheMinorUnitAmount) {
  // 1.005 dollars become 101 cents. The receipt is itself JSON but travels as a string, so its
  // quotes are escaped.
  Wire::Purchase p{"gem_pack_small", "USD", 1.005, "GPA.1234-5678", "GOOGLE", R"({"orderId":"GPA.1234-5678"})"};
  EXPECT_EQ(Wire::CollectTransaction(FixedDevice(), kEventId, kTime, p),
            R"({"eventName":"transaction","userID":"7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14",)"
            R"("sessionID":"e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60","eventUUID":"0f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9",)"
            R"("eventTimestamp":"2026-12-24 19:55:03.123","eventParams":{"transactionName":"gem_pack_small",)"
            R"("transactionType":"PURCHASE","productsReceived":{},"productsSpent":{"realCurrency":)"
            R"({"realCurrencyType":"USD","realCurrencyAmount":101}},"transactionID":"GPA.1234-5678",)"
            R"("transactionServer":"GOOGLE","transactionReceipt":"{\"orderId\":\"GPA.1234-5678\"}",)"
            R"("platform":"PC_CLIENT"}})");
}

TEST(WireFormTest, MinorUnitsRoundTheDecimalPriceInTheCurrencysExponent) {
  struct Case {
    double price;
    const char* currency;
    std::int64_t expected;
  };
  // 1.005 and 2.675 have no exact double and lie just below the written price, so multiplying by
  // 100 and rounding could give 100 and 267. The expected 101 and 268 follow the decimal digits,
  // halves going up. The yen has no minor digits (120.5 gives 121), the Kuwaiti dinar has three
  // (1.2345 gives 1235).
  const Case cases[] = {
      {19.99, "USD", 1999}, {1.005, "USD", 101}, {0.994, "EUR", 99},    {0.995, "EUR", 100}, {4.99, "GBP", 499},
      {120, "JPY", 120},    {120.5, "JPY", 121}, {1.2345, "KWD", 1235}, {0, "USD", 0},       {2.675, "USD", 268},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wire::MinorUnits(c.price, c.currency), c.expected) << c.price << " " << c.currency;
  }
}

TEST(WireFormTest, ForgetMeAndBulkEnvelope) {
  const std::string forget = Wire::CollectForgetMe(FixedDevice(), kEventId, kTime);
  EXPECT_EQ(forget,
            R"({"eventName":"ddnaForgetMe","userID":"7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14",)"
            R"("sessionID":"e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60","eventUUID":"0f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9",)"
            R"("eventTimestamp":"2026-12-24 19:55:03.123","eventParams":{"platform":"PC_CLIENT"}})");
  // The events are already JSON text and go into the list unchanged.
  EXPECT_EQ(Wire::CollectBulk({"{\"a\":1}", "{\"b\":2}"}), R"({"eventList":[{"a":1},{"b":2}]})");
  // An empty secret leaves the hash part out of the path.
  EXPECT_EQ(Wire::CollectBulkPath("12345", "{}", ""), "/12345/bulk");
  // The hash is md5 of the body followed by the secret.
  EXPECT_EQ(Wire::CollectBulkPath("12345", "{}", "secret"), "/12345/bulk/hash/27c48657ade44c9eb1a76d47c863006e");
}

TEST(WireFormTest, SignedDesignBatch) {
  const std::string design = Wire::DesignEvent(FixedDevice(), kEventId, kTime, "runEnded", 3.0f);
  // The last two arguments are the score, 2, and the attempt number, 1.
  const std::string progression = Wire::ProgressionEvent(FixedDevice(), "5b6c7d8e-9f0a-4b1c-8d2e-3f4a5b6c7d8e", kTime,
                                                         "Complete", "unlockedDino", 2, 1);
  EXPECT_EQ(design,
            R"({"category":"design","event_id":"runEnded","value":3.0,"v":2,)"
            R"("user_id":"7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14","client_ts":1798142103,"sdk_version":"rest api v2",)"
            R"("os_version":"linux 6.1.0","manufacturer":"unknown","device":"unknown","platform":"linux",)"
            R"("session_id":"e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60","session_num":3,"build":"0.1.0",)"
            R"("event_uuid":"0f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9"})");
  EXPECT_EQ(progression,
            R"({"category":"progression","event_id":"Complete:unlockedDino","attempt_num":1,"score":2,"v":2,)"
            R"("user_id":"7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14","client_ts":1798142103,"sdk_version":"rest api v2",)"
            R"("os_version":"linux 6.1.0","manufacturer":"unknown","device":"unknown","platform":"linux",)"
            R"("session_id":"e2b8c6d0-5f3a-4c71-9d2e-8a4b1f7c3e60","session_num":3,"build":"0.1.0",)"
            R"("event_uuid":"5b6c7d8e-9f0a-4b1c-8d2e-3f4a5b6c7d8e"})");
  const std::string batch = Wire::EventArray({design, progression});
  // The batch is the plain joining of its events. The signature is taken over this text, so the
  // very same bytes must be sent.
  EXPECT_EQ(batch, "[" + design + "," + progression + "]");
  EXPECT_EQ(Wire::Signature(batch, "16813a12f718bc5c620f56944e1abc3ea13ccbac"),
            "H+WdTUlhRRyZmrF29VGklXL3v4fRno0trQVNxqTohWo=");
  // A start event carries no attempt number.
  EXPECT_EQ(Wire::ProgressionEvent(FixedDevice(), kEventId, kTime, "Start", "unlockedDino", 2, 1).find("attempt_num"),
            std::string::npos);
}

TEST(WireFormTest, AttributionSessionForm) {
  // The event id travels inside callback_params as percent-encoded JSON, {"event_id":"..."}, and
  // the time is in whole seconds.
  EXPECT_EQ(Wire::AttributionSession(FixedDevice(), "q4tm0rvx2kd9", kTime, kEventId),
            "s2s=1&app_token=q4tm0rvx2kd9&environment=production&created_at_unix=1798142103"
            "&external_device_id=7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14&os_name=linux&app_version=0.1.0"
            "&callback_params=%7B%22event_id%22%3A%220f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9%22%7D");
}

TEST(WireFormTest, SocialActivationForm) {
  // custom_events is a JSON array with one event, percent-encoded as a whole. The access token is
  // the app id and the token joined by "|", which is written as %7C.
  EXPECT_EQ(Wire::SocialAppEvent(FixedDevice(), "1234567890", "abc123", kTime, "fb_mobile_activate_app", kEventId),
            "event=CUSTOM_APP_EVENTS&advertiser_tracking_enabled=0&application_tracking_enabled=1"
            "&anon_id=7c1f4a2e-0b9d-4e55-8a31-2f6d9c0e7b14"
            "&custom_events=%5B%7B%22_eventName%22%3A%22fb_mobile_activate_app%22%2C%22_logTime%22%3A1798142103"
            "%2C%22_eventId%22%3A%220f5e3d2c-1b4a-4987-a6b5-c4d3e2f1a0b9%22%7D%5D"
            "&access_token=1234567890%7Cabc123");
}

TEST(WireFormTest, FormDecodeReadsWhatFormEncodeWrote) {
  // Each pair holds something that could break the form: a space, the separators & and =, an empty
  // value, bytes outside ASCII, and a plus sign, which would read as a space if left bare.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"a b", "x&y=z"}, {"empty", ""}, {"utf8", "d\xc3\xa9j\xc3\xa0"}, {"plus", "1+1"}};
  EXPECT_EQ(Wire::FormDecode(Wire::FormEncode(fields)), fields);
  // %zz is no valid escape and stays as it is rather than failing the decode; %41 becomes A, in a
  // key as well as in a value, and a bare plus becomes a space.
  EXPECT_EQ(Wire::FormDecode("k=%zz&%41=b+c"),
            (std::vector<std::pair<std::string, std::string>>{{"k", "%zz"}, {"A", "b c"}}));
}

TEST(WireFormTest, UuidsAreVersionFourAndDistinct) {
  const std::string a = NewUuid();
  const std::string b = NewUuid();
  // Stops the test on a wrong length, because the checks below index into the text.
  ASSERT_EQ(a.size(), 36u);
  // Position 14 is the version digit. Position 19 holds the variant, whose top bits 10 leave only
  // 8, 9, a or b.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace platform::services
