// The clients' wire forms. Every body is built with an order-keeping JSON object so the same
// event always gives the same bytes; the tests pin them.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/codec/codec.h"
#include "platform/services/services.h"

namespace platform::services {

using Json = nlohmann::ordered_json;

std::string NewUuid() {
  Bytes b = RandomBytes(16);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0f]);
  }
  return out;
}

std::int64_t NowUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace Wire {

namespace {

int CurrencyExponent(std::string_view code) {
  static constexpr std::array<std::string_view, 17> kZero = {"BIF", "CLP", "DJF", "GNF", "ISK", "JPY",
                                                             "KMF", "KRW", "PYG", "RWF", "UGX", "UYI",
                                                             "VND", "VUV", "XAF", "XOF", "XPF"};
  static constexpr std::array<std::string_view, 7> kThree = {"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
  static constexpr std::array<std::string_view, 2> kFour = {"CLF", "UYW"};
  for (auto c : kZero)
    if (c == code) return 0;
  for (auto c : kThree)
    if (c == code) return 3;
  for (auto c : kFour)
    if (c == code) return 4;
  return 2;
}

// A float parameter as the number it prints as (0.1f goes out as 0.1, not 0.100000001...).
double FloatValue(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  double out = 0;
  std::from_chars(buffer, end, out);
  return out;
}

Json ToJson(const WireValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) {
          return Json(FloatValue(v));
        } else {
          return Json(v);
        }
      },
      value);
}

std::string CollectPlatform(const DeviceInfo& device) {
  if (device.platform == "android") return "ANDROID";
  if (device.platform == "ios") return "IOS";
  return "PC_CLIENT";
}

Json CollectEnvelope(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name) {
  Json j;
  j["eventName"] = name;
  j["userID"] = device.userId;
  j["sessionID"] = device.sessionId;
  j["eventUUID"] = eventId;
  j["eventTimestamp"] = CollectTimestamp(unixMs);
  return j;
}

Json DesignAnnotations(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs) {
  Json j;
  j["v"] = 2;
  j["user_id"] = device.userId;
  j["client_ts"] = unixMs / 1000;
  j["sdk_version"] = "rest api v2";
  j["os_version"] = device.osVersion;
  j["manufacturer"] = device.manufacturer;
  j["device"] = device.device;
  j["platform"] = device.platform;
  j["session_id"] = device.sessionId;
  j["session_num"] = device.sessionNumber;
  j["build"] = device.appVersion;
  j["event_uuid"] = eventId;
  return j;
}

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::int64_t MinorUnits(double price, std::string_view currencyCode) {
  const int exponent = CurrencyExponent(currencyCode);
  // Round the decimal the price prints as, not its binary value: 1.005 is stored as
  // 1.00499999... and must still give 101 cents.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, price < 0 ? -price : price, std::chars_format::fixed);
  if (ec != std::errc()) return 0;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  std::int64_t amount = 0;
  for (char c : whole) amount = amount * 10 + (c - '0');
  for (int i = 0; i < exponent; ++i) {
    amount =
        amount * 10 + (static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] - '0' : 0);
  }
  if (static_cast<std::size_t>(exponent) < fraction.size() && fraction[static_cast<std::size_t>(exponent)] >= '5')
    ++amount;
  return price < 0 ? -amount : amount;
}

std::string CollectTimestamp(std::int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMs % 1000));
  return buffer;
}

std::string CollectEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                         const WireParams& params) {
  Json j = CollectEnvelope(device, eventId, unixMs, name);
  Json p = Json::object();
  for (const auto& [key, value] : params) p[key] = ToJson(value);
  p["platform"] = CollectPlatform(device);
  j["eventParams"] = std::move(p);
  return Dump(j);
}

std::string CollectTransaction(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                               const Purchase& purchase) {
  Json j = CollectEnvelope(device, eventId, unixMs, "transaction");
  Json p;
  p["transactionName"] = purchase.productId;
  p["transactionType"] = "PURCHASE";
  p["productsReceived"] = Json::object();
  Json real;
  real["realCurrencyType"] = purchase.currencyCode;
  real["realCurrencyAmount"] = MinorUnits(purchase.price, purchase.currencyCode);
  p["productsSpent"]["realCurrency"] = std::move(real);
  p["transactionID"] = purchase.transactionId;
  p["transactionServer"] = purchase.server;
  p["transactionReceipt"] = purchase.receipt;
  p["platform"] = CollectPlatform(device);
  j["eventParams"] = std::move(p);
  return Dump(j);
}

std::string CollectForgetMe(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs) {
  Json j = CollectEnvelope(device, eventId, unixMs, "ddnaForgetMe");
  Json p;
  p["platform"] = CollectPlatform(device);
  j["eventParams"] = std::move(p);
  return Dump(j);
}

std::string CollectBulk(const std::vector<std::string>& events) {
  std::string out = "{\"eventList\":[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += events[i];
  }
  out += "]}";
  return out;
}

std::string CollectBulkPath(std::string_view environmentKey, std::string_view body, std::string_view hashSecret) {
  std::string path = "/" + std::string(environmentKey) + "/bulk";
  if (hashSecret.empty()) return path;
  std::string signedText(body);
  signedText += hashSecret;
  const Bytes digest = Md5(AsBytes(signedText));
  static constexpr char kHex[] = "0123456789abcdef";
  path += "/hash/";
  for (std::uint8_t b : digest) {
    path.push_back(kHex[b >> 4]);
    path.push_back(kHex[b & 0x0f]);
  }
  return path;
}

std::string DesignEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                        float value) {
  Json j;
  j["category"] = "design";
  j["event_id"] = name;
  j["value"] = FloatValue(value);
  j.update(DesignAnnotations(device, eventId, unixMs));
  return Dump(j);
}

std::string ProgressionEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                             std::string_view status, std::string_view progression, int score, int attempt) {
  Json j;
  j["category"] = "progression";
  j["event_id"] = std::string(status) + ":" + std::string(progression);
  if (status != "Start") j["attempt_num"] = attempt;
  j["score"] = score;
  j.update(DesignAnnotations(device, eventId, unixMs));
  return Dump(j);
}

std::string EventArray(const std::vector<std::string>& events) {
  std::string out = "[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += events[i];
  }
  out += "]";
  return out;
}

std::string Signature(std::string_view body, std::string_view secretKey) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secretKey.data(), static_cast<int>(secretKey.size()),
       reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest, &length);
  return Base64::Encode(ByteView(digest, length));
}

std::string AttributionSession(const DeviceInfo& device, std::string_view appToken, std::int64_t unixMs,
                               std::string_view eventId) {
  return FormEncode({{"s2s", "1"},
                     {"app_token", std::string(appToken)},
                     {"environment", "production"},
                     {"created_at_unix", std::to_string(unixMs / 1000)},
                     {"external_device_id", device.userId},
                     {"os_name", device.platform},
                     {"app_version", device.appVersion},
                     {"callback_params", Dump(Json{{"event_id", eventId}})}});
}

std::string SocialAppEvent(const DeviceInfo& device, std::string_view appId, std::string_view clientToken,
                           std::int64_t unixMs, std::string_view eventName, std::string_view eventId) {
  Json custom = Json::array();
  Json e;
  e["_eventName"] = eventName;
  e["_logTime"] = unixMs / 1000;
  e["_eventId"] = eventId;
  custom.push_back(std::move(e));
  return FormEncode({{"event", "CUSTOM_APP_EVENTS"},
                     {"advertiser_tracking_enabled", "0"},
                     {"application_tracking_enabled", "1"},
                     {"anon_id", device.userId},
                     {"custom_events", Dump(custom)},
                     {"access_token", std::string(appId) + "|" + std::string(clientToken)}});
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&](const std::string& text) {
    for (unsigned char c : text) {
      if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0f]);
      }
    }
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back('&');
    encode(fields[i].first);
    out.push_back('=');
    encode(fields[i].second);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> FormDecode(std::string_view body) {
  auto decode = [](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out.push_back(' ');
      } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const auto amp = body.find('&');
    const std::string_view part = body.substr(0, amp);
    const auto eq = part.find('=');
    fields.emplace_back(decode(part.substr(0, eq)), eq == std::string_view::npos ? "" : decode(part.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body = body.substr(amp + 1);
  }
  return fields;
}

}  // namespace Wire
}  // namespace platform::services
