// The services room: our clients of the outside services the game reports to (two analytics
// services, an attribution service and a social service). Each client keeps what it has to send
// in a durable outbox of its own in the data folder and a worker thread uploads it in batches,
// so the frame thread only ever appends to a short in-memory queue. Nothing here decides about
// consent: the layers above enqueue only what the player allowed, hold what waits for an answer
// and clear what must be forgotten.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::services {

// One event parameter: text, 32-bit signed or unsigned integer, bool or 32-bit float.
using WireValue = std::variant<std::string, std::int32_t, std::uint32_t, bool, float>;
using WireParam = std::pair<std::string, WireValue>;
// Parameters in the order they were added; the wire forms keep that order.
using WireParams = std::vector<WireParam>;
// Parameters someone else keeps (a list, or the live part of a reused event record).
using WireParamsView = std::span<const WireParam>;

// A version-4 UUID's lower-case 8-4-4-4-12 text, kept in place (no heap).
struct Uuid {
  std::array<char, 36> text{};
  std::string_view View() const { return {text.data(), text.size()}; }
  std::string ToString() const { return std::string(View()); }
  bool operator==(const Uuid&) const = default;
};
// A random version-4 UUID.
Uuid RandomUuid();
// The same as a string.
std::string NewUuid();
// Milliseconds since the Unix epoch, UTC.
std::int64_t NowUnixMs();

// ---------------------------------------------------------------------------------------------
// Outbox: the events one client still has to deliver, in one SQLite file.

struct OutboxEvent {
  std::int64_t seq = 0;  // insertion order
  std::string id;        // unique per event; the receiver drops repeats by it
  std::string body;      // the event in the client's wire form
  bool held = false;     // kept back until the layer above releases it
};

struct OutboxCounts {
  std::int64_t waiting = 0;   // ready to upload
  std::int64_t held = 0;      // kept back
  std::int64_t dropped = 0;   // pushed out by the size cap since the file was made
  std::int64_t rejected = 0;  // refused for good by the service (a 4xx answer)
  std::int64_t sent = 0;      // delivered
};

class Outbox {
public:
  // Opens (creating when missing) the outbox file. capacity: the most events kept
  // [Limit: >= 1]; beyond it the oldest are dropped first and counted. Throws
  // std::runtime_error when no database can be made at path.
  Outbox(const std::string& path, std::size_t capacity);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Appends events in one transaction; on return they are committed to disk.
  void Append(const std::vector<OutboxEvent>& events);
  // The same for events the caller keeps elsewhere (the worker's queue entries).
  void Append(std::span<const OutboxEvent* const> events);
  // The oldest events that are not held, at most limit.
  std::vector<OutboxEvent> Peek(std::size_t limit) const;
  // Removes delivered (or rejected) events by sequence number.
  void Remove(const std::vector<OutboxEvent>& events, bool rejected);
  void ReleaseHeld();
  void DiscardHeld();
  void Clear();
  OutboxCounts Counts() const;
  // Every event, held ones included, oldest first (the outbox listing of the tool).
  std::vector<OutboxEvent> All() const;
  void SetCapacity(std::size_t capacity);
  const std::string& Path() const { return path_; }

private:
  struct Db;
  void Trim();
  std::string path_;
  std::size_t capacity_;
  std::unique_ptr<Db> db_;
};

// ---------------------------------------------------------------------------------------------
// Uploading.

// One HTTP request a client wants sent.
struct WireRequest {
  std::string path;  // appended to the endpoint's base path
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

enum class SendOutcome {
  Delivered,  // 2xx
  Retry,      // no answer, 5xx, 408 or 429: try again later
  Rejected,   // any other 4xx: the service will never take it
};

// A parsed endpoint. Only https, or plain http to a loopback address, is accepted.
struct Endpoint {
  bool secure = false;
  std::string host;
  int port = 0;
  std::string basePath;  // without a trailing slash
  // "https://host[:port][/path]" or "http://127.x.x.x|localhost|[::1][:port][/path]". None,
  // with why in error, for anything else.
  static std::optional<Endpoint> Parse(std::string_view url, std::string* error = nullptr);
};

// Sends one request and says what became of it. Certificates of https endpoints are checked
// against the system's trust store; there is no way to turn that off.
SendOutcome Post(const Endpoint& endpoint, const WireRequest& request, std::string* detail = nullptr);

struct UploadPolicy {
  std::size_t capacity = 1000;                    // events kept in the outbox [Limit: >= 1]
  std::size_t batchSize = 50;                     // events per request [Limit: >= 1]
  std::chrono::milliseconds flushInterval{2000};  // upload at least this often while events wait
  std::chrono::milliseconds retryBase{1000};      // first back-off after a failed upload
  std::chrono::milliseconds retryMax{300000};     // back-off ceiling
};

// The back-off before attempt number `failures` (1 = after the first failure): base * 2^(n-1),
// capped at max, then scaled by jitter in [0.5, 1] so many clients do not retry in step.
std::chrono::milliseconds RetryDelay(const UploadPolicy& policy, int failures, double jitter);

// A client of one service: its outbox, its worker thread, its wire form. Enqueue and the
// commands below only append to an in-memory queue that the worker applies in order.
class OutboxClient {
public:
  // name: the log tag and the outbox file name (<dataFolder>/outbox/<name>.sqlite3).
  OutboxClient(std::string name, const std::string& dataFolder, UploadPolicy policy);
  virtual ~OutboxClient();
  OutboxClient(const OutboxClient&) = delete;
  OutboxClient& operator=(const OutboxClient&) = delete;

  // Starts the worker. With no endpoint (empty url) events stay in the outbox. An endpoint
  // that Parse refuses is logged once and treated as none.
  void Start(const std::string& url);
  // Applies every queued command, commits, and tries one upload of what waits when an
  // endpoint is set; waits at most timeout. True when nothing waits afterwards.
  bool Flush(std::chrono::milliseconds timeout);
  // Applies every queued command and commits it, without uploading; waits at most timeout
  // (a few milliseconds in practice). True when it was committed.
  bool Commit(std::chrono::milliseconds timeout);
  // Stops the worker after committing what is queued (the destructor does the same).
  void Stop();
  // Uploads happen only while this is on (off at creation): the layer above turns it on when
  // the player's consent allows sending, and off again when it is withdrawn.
  void SetUploading(bool uploading);
  bool IsUploading() const;

  const std::string& Name() const { return name_; }
  const std::string& OutboxPath() const;
  OutboxCounts Counts();
  bool HasEndpoint() const;

  // Held events become ready to upload; or are deleted; or everything queued is deleted.
  void ReleaseHeld();
  void DiscardHeld();
  void ClearOutbox();

protected:
  // Queues one event body. held: kept back until ReleaseHeld. Both texts are copied into a
  // queue entry that keeps its room from earlier events, so a warm queue does not allocate.
  void Enqueue(std::string_view id, std::string_view body, bool held = false);

  // The request that delivers these events, in order.
  virtual WireRequest BuildRequest(const std::vector<OutboxEvent>& batch) const = 0;
  // How many events one request may carry (some services take one per request).
  virtual std::size_t MaxBatch() const { return policy_.batchSize; }

private:
  struct Worker;
  std::string name_;
  UploadPolicy policy_;
  std::unique_ptr<Worker> worker_;
};

// ---------------------------------------------------------------------------------------------
// Who the device is, as every client reports it.
struct DeviceInfo {
  std::string userId;     // the installation's random id
  std::string sessionId;  // new every launch
  int sessionNumber = 1;
  std::string appVersion;
  std::string platform;   // "linux", "windows", "mac_osx", "android", "ios"
  std::string osVersion;  // "linux 6.1"
  std::string device = "unknown";
  std::string manufacturer = "unknown";
};

// The installation id kept in <dataFolder>/outbox/installation_id, made on first use.
std::string InstallationId(const std::string& dataFolder);
// Forgets the installation id; the next InstallationId makes a new one.
void ForgetInstallationId(const std::string& dataFolder);
// The device of this process: installation id, a new session id, the application's version and
// platform. sessionNumber counts launches in the data folder.
DeviceInfo CurrentDevice(const std::string& dataFolder);

// ---------------------------------------------------------------------------------------------
// The wire forms, apart from the clients so they can be pinned byte for byte.
namespace Wire {

// A currency's amount in its smallest unit (ISO 4217 exponent: 2 for most, 0 for JPY/KRW/...,
// 3 for BHD/KWD/...), rounded half away from zero. 19.99 USD -> 1999, 1.005 USD -> 101.
std::int64_t MinorUnits(double price, std::string_view currencyCode);

// "yyyy-mm-dd hh:mm:ss.SSS" in UTC.
std::string CollectTimestamp(std::int64_t unixMs);

// One event of the first analytics service's collect form.
std::string CollectEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                         const WireParams& params);
// The same bytes written into out (replacing what it held; its room is kept and reused).
void WriteCollectEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                       std::string_view name, WireParamsView params);
struct Purchase {
  std::string productId;
  std::string currencyCode;
  double price = 0;
  std::string transactionId;
  std::string server;   // "GOOGLE", "APPLE", "INVALID"
  std::string receipt;  // the receipt text or "INVALID"
};
std::string CollectTransaction(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                               const Purchase& purchase);
std::string CollectForgetMe(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs);
// {"eventList":[...]} of already encoded events.
std::string CollectBulk(const std::vector<std::string>& events);
// The bulk path: /<key>/bulk, or /<key>/bulk/hash/<md5 hex of body + secret> with a secret.
std::string CollectBulkPath(std::string_view environmentKey, std::string_view body, std::string_view hashSecret);

// Events of the second analytics service (its v2 collector form).
std::string DesignEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs, std::string_view name,
                        float value);
// status: "Start", "Complete" or "Fail".
std::string ProgressionEvent(const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                             std::string_view status, std::string_view progression, int score, int attempt);
// The same bytes written into out (replacing what it held; its room is kept and reused).
void WriteDesignEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                      std::string_view name, float value);
void WriteProgressionEvent(std::string& out, const DeviceInfo& device, std::string_view eventId, std::int64_t unixMs,
                           std::string_view status, std::string_view progression, int score, int attempt);
// A JSON array of already encoded events.
std::string EventArray(const std::vector<std::string>& events);
// Base64 of HMAC-SHA256(body) keyed with the secret: the Authorization header.
std::string Signature(std::string_view body, std::string_view secretKey);

// The attribution service's session form (application/x-www-form-urlencoded).
std::string AttributionSession(const DeviceInfo& device, std::string_view appToken, std::int64_t unixMs,
                               std::string_view eventId);

// The social service's app-event form; eventName "fb_mobile_activate_app" is the activation.
std::string SocialAppEvent(const DeviceInfo& device, std::string_view appId, std::string_view clientToken,
                           std::int64_t unixMs, std::string_view eventName, std::string_view eventId);

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);
std::vector<std::pair<std::string, std::string>> FormDecode(std::string_view body);

}  // namespace Wire

// ---------------------------------------------------------------------------------------------
// The four clients. Each takes its endpoint and keys from the settings the layer above reads;
// an empty endpoint keeps events in the outbox.

struct CollectConfig {
  std::string url;             // collect base url, e.g. https://<id>.deltadna.net/collect/api
  std::string environmentKey;  // the environment's key (dev or live)
  std::string hashSecret;      // empty: unhashed uploads
};

// The first analytics service: game events, PURCHASE transactions and the forget-me request.
class CollectClient : public OutboxClient {
public:
  CollectClient(const std::string& dataFolder, CollectConfig config, UploadPolicy policy = {});
  ~CollectClient() override;
  void Begin();  // starts uploading to the configured endpoint
  // Each Record returns the event's id.
  Uuid RecordEvent(std::string_view name, WireParamsView params, bool held = false);
  Uuid RecordPurchase(const Wire::Purchase& purchase, bool held = false);
  // Clears every queued event, then queues the forget-me request with the current user id and
  // makes a new installation id for anything recorded afterwards.
  void ForgetMe();

protected:
  WireRequest BuildRequest(const std::vector<OutboxEvent>& batch) const override;

private:
  std::string dataFolder_;
  CollectConfig config_;
  DeviceInfo device_;
};

struct DesignConfig {
  std::string url;  // https://api.gameanalytics.com
  std::string gameKey;
  std::string secretKey;
};

// The second analytics service: design and progression events, signed batches.
class DesignClient : public OutboxClient {
public:
  DesignClient(const std::string& dataFolder, DesignConfig config, UploadPolicy policy = {});
  ~DesignClient() override;
  // Without a game key and secret key nothing can be signed: logged, and events stay queued.
  void Begin();
  Uuid RecordDesign(std::string_view name, float value, bool held = false);
  Uuid RecordProgression(std::string_view status, std::string_view progression, int score, bool held = false);

protected:
  WireRequest BuildRequest(const std::vector<OutboxEvent>& batch) const override;

private:
  DesignConfig config_;
  DeviceInfo device_;
};

struct AttributionConfig {
  std::string url;       // https://s2s.adjust.com
  std::string appToken;  // 12 lowercase letters and digits
};

// The attribution service: one session per start, one request each.
class AttributionClient : public OutboxClient {
public:
  AttributionClient(const std::string& dataFolder, AttributionConfig config, UploadPolicy policy = {});
  ~AttributionClient() override;
  void Begin();
  Uuid RecordSession(bool held = false);

protected:
  WireRequest BuildRequest(const std::vector<OutboxEvent>& batch) const override;
  std::size_t MaxBatch() const override { return 1; }

private:
  AttributionConfig config_;
  DeviceInfo device_;
};

struct SocialConfig {
  std::string url;  // https://graph.facebook.com/v17.0
  std::string appId;
  std::string clientToken;
};

// The social service: app activation and the automatically logged app events.
class SocialClient : public OutboxClient {
public:
  SocialClient(const std::string& dataFolder, SocialConfig config, UploadPolicy policy = {});
  ~SocialClient() override;
  void Begin();
  Uuid RecordAppEvent(std::string_view eventName, bool held = false);

protected:
  WireRequest BuildRequest(const std::vector<OutboxEvent>& batch) const override;
  std::size_t MaxBatch() const override { return 1; }

private:
  SocialConfig config_;
  DeviceInfo device_;
};

// CHOMPTON_ANALYTICS_URL when set (every client then talks to that collector), else fallback.
std::string EndpointOverride(const std::string& fallback);

// ---------------------------------------------------------------------------------------------
// A local collector that speaks the four clients' protocols, for development and tests. It
// stores every event it accepts in SQLite (one row per event id; a repeat is counted, not
// stored) and reports each new one.
struct CollectorEvent {
  std::string service;  // "collect", "design", "attribution", "social"
  std::string id;
  std::string name;  // event name, category:event_id, "session" or the app event
  std::string body;  // the event as received
};

class Collector {
public:
  // dbPath: the SQLite file (":memory:" keeps nothing). designSecret: the key the second
  // service's signatures are checked with; a batch with a wrong or missing signature gets 401.
  Collector(const std::string& dbPath, std::string designSecret);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // Called on the server's threads for every newly stored event.
  void OnEvent(std::function<void(const CollectorEvent&)> listener);
  // Binds 127.0.0.1:port (0 picks one) and serves on a thread of its own. The port, or -1.
  int Start(int port = 0);
  void StopServing();
  std::int64_t StoredCount() const;
  std::int64_t RepeatCount() const;
  std::vector<CollectorEvent> Events() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::services
