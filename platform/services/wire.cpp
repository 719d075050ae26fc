// The clients' wire forms. Every body is built with an order-keeping JSON object so the same
// event always gives the same bytes; the tests pin them.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/codec/codec.h"
#include "platform/services/services.h"

namespace platform::services {

using Json = nlohmann::ordered_json;

// Builds a version 4 UUID from two 64-bit draws, fixes its version and variant bits, and prints it
// in lower-case hex grouped 8-4-4-4-12.
Uuid RandomUuid() {
  // One seed from the operating system per thread, then a fast generator: ids must be unique,
  // not secret, and the frame thread makes one per event.
  thread_local std::mt19937_64 generator([] {
    // The seed is made inside the initializer, so it runs once per thread, and threads share no
    // generator state that would need a lock.
    const Bytes seed = RandomBytes(16);
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }());
  std::uint8_t b[16];
  const std::uint64_t hi = generator();
  const std::uint64_t lo = generator();
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<std::uint8_t>(hi >> (8 * i));
    b[8 + i] = static_cast<std::uint8_t>(lo >> (8 * i));
  }
  // The high half of byte 6 carries the version: 0xab becomes 0x4b.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  // The top two bits of byte 8 carry the variant and must be 10: 0xff becomes 0xbf, so the printed
  // digit is 8, 9, a or b.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  Uuid out;
  out.text.fill('-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // The text was filled with dashes beforehand, so a group boundary just steps over one. The
    // steps land on positions 8, 13, 18 and 23.
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    out.text[at++] = kHex[b[i] >> 4];
    out.text[at++] = kHex[b[i] & 0x0f];
  }
  return out;
}

std::string NewUuid() { return RandomUuid().ToString(); }

// Wall-clock time, which can jump when the system clock is set, so it suits event stamps and not
// measured intervals.
std::int64_t NowUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace Wire {

namespace {

// Prints the time in UTC with milliseconds: 1700000000123 gives 2023-11-14 22:13:20.123. The
// result does not depend on the device's time zone.
void WriteCollectTimestamp(char* buffer, std::size_t size, std::int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  // The reentrant form fills the caller's own struct, so threads do not share a static result.
  gmtime_r(&seconds, &utc);
  std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMs % 1000));
}

// Number of decimal digits in a currency's minor unit: 0 for JPY, 3 for KWD, and 2 for a code in
// none of the lists. The match is exact, so a lower-case code also gets 2.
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

// Writes one JSON object into a string, in the exact form the order-keeping JSON library
// prints (so the pinned vectors hold). The string is emptied first and keeps its room, so a
// caller that reuses one buffer writes a usual event without allocating.
class Writer {
public:
  // Keeps a reference to the caller's string, which must outlive the writer. The reserve is a
  // starting size and not a limit.
  Writer(std::string& out, std::size_t reserve) : out_(out) {
    out_.clear();
    out_.reserve(reserve);
  }
  Writer& Open() {
    out_.push_back('{');
    // A new object has no members yet, so its first key takes no comma.
    first_ = true;
    return *this;
  }
  Writer& Close() {
    out_.push_back('}');
    // Once a nested object closes, its parent has at least that one member, so the next key needs
    // a comma, as in {"a":{},"b":1}. This is why a single flag serves every depth of nesting.
    first_ = false;
    return *this;
  }
  // Writes the comma if one is due, the name and the colon, and leaves the value to the next call.
  // Open or QuotedPair may follow it directly.
  Writer& Key(std::string_view key) {
    if (!first_) out_.push_back(',');
    first_ = false;
    Quoted(key);
    out_.push_back(':');
    return *this;
  }
  Writer& Text(std::string_view key, std::string_view value) {
    Key(key);
    Quoted(value);
    return *this;
  }
  Writer& Int(std::string_view key, std::int64_t value) {
    Key(key);
    Number(value);
    return *this;
  }
  // Picks the JSON form from the type the variant holds. Bool needs its own branch, because the
  // integer branch would print it as 1 or 0.
  Writer& Value(std::string_view key, const WireValue& value) {
    Key(key);
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            Quoted(v);
          } else if constexpr (std::is_same_v<T, bool>) {
            out_ += v ? "true" : "false";
          } else if constexpr (std::is_same_v<T, float>) {
            Float(v);
          } else {
            Number(static_cast<std::int64_t>(v));
          }
        },
        value);
    return *this;
  }
  // "<first><separator><second>", escaped as one text.
  Writer& QuotedPair(std::string_view first, char separator, std::string_view second) {
    out_.push_back('"');
    Escaped(first);
    Escaped(std::string_view(&separator, 1));
    Escaped(second);
    out_.push_back('"');
    return *this;
  }
  Writer& FloatValue(std::string_view key, float value) {
    Key(key);
    Float(value);
    return *this;
  }

private:
  void Number(std::int64_t value) {
    // The longest 64-bit value, with its sign, takes 20 characters, so the conversion always fits
    // and ec needs no check.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
  }
  // The shortest text that reads back as the same float, with ".0" on whole numbers; a value
  // JSON cannot carry (infinity, NaN) goes out as null.
  void Float(float value) {
    if (!std::isfinite(value)) {
      out_ += "null";
      return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out_ += text;
    // Keeps whole numbers recognisable as floats: 3 prints as 3.0, while 0.5 and 1e+20 already
    // contain a dot or an exponent and stay as they are.
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }
  void Quoted(std::string_view text) {
    out_.push_back('"');
    Escaped(text);
    out_.push_back('"');
  }
  void Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
    // control-character branch. They are copied through unchanged.
    for (unsigned char c : text) {
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (c < 0x20) {
            out_ += "\\u00";
            out_.push_back(kHex[c >> 4]);
            out_.push_back(kHex[c & 0x0f]);
          } else {
            out_.push_back(static_cast<char>(c));
          }
      }
    }
  }
  std::string& out_;
  // True while the object being written has no member yet.
  bool first_ = true;
};

// Maps the device's platform to the collector's names. The comparison is exact, and anything but
// android or ios counts as a PC client.
const char* CollectPlatform(const DeviceInfo& device) {
  if (device.platform == "android") return "ANDROID";
  if (device.platform == "ios") return "IOS";
  return "PC_CLIENT";
}

// Writes the fields common to collect events and returns with two objects open, the event and its
// eventParams. The caller adds its parameters and must call Close twice.
void CollectEnvelope(Writer& w, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                     std::string_view name) {
  char stamp[64];
  WriteCollectTimestamp(stamp, sizeof stamp, unixMs);
  w.Open()
      .Text("eventName", name)
      .Text("userID", device.userId)
      .Text("sessionID", device.sessionId)
      .Text("eventUUID", eventId)
      .Text("eventTimestamp", stamp)
      .Key("eventParams")
      .Open();
}

// Adds the fields that design and progression events share to an object the caller has already
// opened and will close. The time goes out in whole seconds, unlike the milliseconds passed in.
void DesignAnnotations(Writer& w, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs) {
  w.Int("v", 2)
      .Text("user_id", device.userId)
      .Int("client_ts", unixMs / 1000)
      .Text("sdk_version", "rest api v2")
      .Text("os_version", device.osVersion)
      .Text("manufacturer", device.manufacturer)
      .Text("device", device.device)
      .Text("platform", device.platform)
      .Text("session_id", device.sessionId)
      .Int("session_num", device.sessionNumber)
      .Text("build", device.appVersion)
      .Text("event_uuid", eventId);
}

// Compact output with no indentation. Invalid UTF-8 is replaced with the Unicode replacement
// character, where the library's default would throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Converts a price to whole minor units using its decimal digits: 4.99 USD gives 499, and 4.5 KWD
// gives 4500. Halves round away from zero for both signs, because the sign is removed first and
// put back at the end.
std::int64_t MinorUnits(double price, std::string_view currencyCode) {
  const int exponent = CurrencyExponent(currencyCode);
  // Round the decimal the price prints as, not its binary value: 1.005 is stored as
  // 1.00499999... and must still give 101 cents.
  char buffer[400];
  // Without a precision argument, to_chars gives the shortest text that reads back as the same
  // double, so the price 1.005 comes out as exactly those digits. Fixed format rules out an
  // exponent, which the digit loops could not read.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, price < 0 ? -price : price, std::chars_format::fixed);
  if (ec != std::errc()) return 0;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  std::int64_t amount = 0;
  for (char c : whole) amount = amount * 10 + (c - '0');
  // Moves one fraction digit at a time into the amount and uses 0 once they run out, so a price of
  // 5 in USD becomes 500.
  for (int i = 0; i < exponent; ++i) {
    amount =
        amount * 10 + (static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] - '0' : 0);
  }
  // The first digit left out decides the rounding. For 1.005 in USD the amount is 100 and the next
  // digit is 5, giving 101; for 99.5 in JPY it is 99 and then 100.
  if (static_cast<std::size_t>(exponent) < fraction.size() && fraction[static_cast<std::size_t>(exponent)] >= '5')
    ++amount;
  return price < 0 ? -amount : amount;
}

std::string CollectTimestamp(std::int64_t unixMs) {
  char buffer[64];
  WriteCollectTimestamp(buffer, sizeof buffer, unixMs);
  return buffer;
}

// Replaces the contents of out with one complete event. Parameters keep the order they were given
// in, which the stable bytes depend on, and the platform follows them. Repeated names are not
// merged.
void WriteCollectEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                       std::string_view name, WireParamsView params) {
  // A size estimate with some room per parameter; a longer event just makes the string grow.
  Writer w(out, 320 + 32 * params.size());
  CollectEnvelope(w, device, eventId, unixMs, name);
  for (const auto& [key, value] : params) w.Value(key, value);
  w.Text("platform", CollectPlatform(device)).Close().Close();
}

// The same event in a string of its own, for callers without a buffer to reuse.
std::string CollectEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                         const WireParams& params) {
  std::string out;
  WriteCollectEvent(out, device, eventId, unixMs, name, params);
  return out;
}

// A purchase as a transaction event: nothing listed as received, and real money listed as spent.
// The amount is an integer in minor units, so 4.99 USD is sent as 499.
std::string CollectTransaction(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                               const Purchase& purchase) {
  std::string out;
  // A receipt can be far longer than the other fields, so its size is added to the reserve.
  Writer w(out, 640 + purchase.receipt.size());
  CollectEnvelope(w, device, eventId, unixMs, "transaction");
  w.Text("transactionName", purchase.productId)
      .Text("transactionType", "PURCHASE")
      .Key("productsReceived")
      .Open()
      .Close()
      .Key("productsSpent")
      .Open()
      .Key("realCurrency")
      .Open()
      .Text("realCurrencyType", purchase.currencyCode)
      .Int("realCurrencyAmount", MinorUnits(purchase.price, purchase.currencyCode))
      .Close()
      .Close()
      .Text("transactionID", purchase.transactionId)
      .Text("transactionServer", purchase.server)
      .Text("transactionReceipt", purchase.receipt)
      .Text("platform", CollectPlatform(device))
      .Close()
      .Close();
  return out;
}

// The envelope with a fixed event name and no parameter but the platform. The user is identified
// by the userID that the envelope already carries.
std::string CollectForgetMe(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs) {
  std::string out;
  Writer w(out, 320);
  CollectEnvelope(w, device, eventId, unixMs, "ddnaForgetMe");
  w.Text("platform", CollectPlatform(device)).Close().Close();
  return out;
}

// Joins finished events by plain text, without parsing them, so each entry must already be a
// complete JSON object. No events gives an empty eventList.
std::string CollectBulk(const std::vector<std::string>& events) {
  std::string out = "{\"eventList\":[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += events[i];
  }
  out += "]}";
  return out;
}

// Gives /key/bulk, or /key/bulk/hash/ followed by 32 lower-case hex digits when a secret is set.
// The digest covers the body, so body must be the very bytes that are posted.
std::string CollectBulkPath(std::string_view environmentKey, std::string_view body, std::string_view hashSecret) {
  std::string path = "/" + std::string(environmentKey) + "/bulk";
  if (hashSecret.empty()) return path;
  std::string signedText(body);
  // The secret goes after the body; the order is part of what is hashed, so swapping them would
  // give a different digest.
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

// Puts the event's name in event_id and its unique id in event_uuid, so the two must not be mixed
// up. A value that is infinite or not a number is written as null.
void WriteDesignEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                      std::string_view name, float value) {
  Writer w(out, 400);
  w.Open().Text("category", "design").Text("event_id", name).FloatValue("value", value);
  DesignAnnotations(w, device, eventId, unixMs);
  w.Close();
}

std::string DesignEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                        float value) {
  std::string out;
  WriteDesignEvent(out, device, eventId, unixMs, name, value);
  return out;
}

// Builds the event id from two parts, so status Complete and progression world1 give
// Complete:world1. The score is sent for every status, zero included.
void WriteProgressionEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                           std::string_view status, std::string_view progression, int score, int attempt) {
  Writer w(out, 420);
  // The event id is "status:progression".
  w.Open().Text("category", "progression").Key("event_id").QuotedPair(status, ':', progression);
  // A start event carries no attempt number. The comparison is exact, so another spelling such as
  // start would include it.
  if (status != "Start") w.Int("attempt_num", attempt);
  w.Int("score", score);
  DesignAnnotations(w, device, eventId, unixMs);
  w.Close();
}

std::string ProgressionEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                             std::string_view status, std::string_view progression, int score, int attempt) {
  std::string out;
  WriteProgressionEvent(out, device, eventId, unixMs, status, progression, score, attempt);
  return out;
}

// Like CollectBulk but with a bare array as the outer form; no events gives [].
std::string EventArray(const std::vector<std::string>& events) {
  std::string out = "[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += events[i];
  }
  out += "]";
  return out;
}

// HMAC-SHA256 of the body under the secret key, with the raw 32-byte digest in Base64, which makes
// 44 characters. It must be computed over the exact bytes sent, so the body cannot be rebuilt or
// reformatted afterwards.
std::string Signature(std::string_view body, std::string_view secretKey) {
  // Sized for the largest digest OpenSSL produces; length then reports how many bytes were really
  // written.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secretKey.data(), static_cast<int>(secretKey.size()),
       reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest, &length);
  return Base64::Encode(ByteView(digest, length));
}

// Produces a form body rather than JSON. The event id travels as a small JSON object inside
// callback_params, which FormEncode then percent-encodes like any other value. The time is sent in
// whole seconds.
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

// Wraps a single event in a JSON array, because custom_events holds a list, and sends that as one
// field of a form body.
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

// Joins name=value pairs with & in the order given and percent-encodes both sides. A space becomes
// %20 and not a plus: the value a b&c is written as a%20b%26c.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&](const std::string& text) {
    // Unsigned because std::isalnum does not accept negative values and the shift below is used as
    // an index. Text beyond ASCII is encoded byte by byte, so é in UTF-8 becomes %C3%A9.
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

// Reads a form body back into pairs, keeping their order and any repeated names. It also accepts a
// plus as a space, which FormEncode does not write itself.
std::vector<std::pair<std::string, std::string>> FormDecode(std::string_view body) {
  auto decode = [](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out.push_back(' ');
      } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
        // Skips the two hex digits; the loop's own step moves past the percent sign.
        i += 2;
      } else {
        // A percent sign without two hex digits after it is kept as it stands, so 100% decodes to
        // itself rather than failing.
        out.push_back(text[i]);
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const auto amp = body.find('&');
    // Split before decoding, so an encoded %26 or %3D inside a value is not taken for a separator.
    const std::string_view part = body.substr(0, amp);
    const auto eq = part.find('=');
    // Splits at the first equals sign: a=b=c gives the name a and the value b=c. A part with no
    // equals sign becomes a name with an empty value.
    fields.emplace_back(decode(part.substr(0, eq)), eq == std::string_view::npos ? "" : decode(part.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    // A trailing & leaves the body empty and ends the loop with no extra pair, while two in a row
    // give a pair with both texts empty.
    body = body.substr(amp + 1);
  }
  return fields;
}

}  // namespace Wire
}  // namespace platform::services
