// The four clients: what each records and the request that carries a batch of it.
#include <sys/utsname.h>

#include <map>
#include <mutex>

#include "platform/codec/codec.h"
#include "platform/core/core.h"
#include "platform/services/services.h"
#include "platform/storage/storage.h"

namespace platform::services {

namespace {

// Holds the installation id and session count files too, so code that removes this folder also
// resets the user's identity and launch count.
std::string OutboxFolder(const std::string& dataFolder) { return Files::Join(dataFolder, "outbox"); }

// Where this thread writes an event's body before it is copied into the queue: one buffer per
// thread, emptied for every event and keeping its room, so a warm recorder does not allocate.
std::string& BodyBuffer() {
  // The reference is to shared storage: the next recording on the same thread overwrites the text,
  // so no caller may keep it.
  thread_local std::string body;
  return body;
}

// Platforms without a case of their own report as linux. OsVersion starts with the same word,
// which keeps the two fields in agreement.
std::string PlatformName() {
  switch (Application::Platform()) {
    case RuntimePlatform::Android:
      return "android";
    case RuntimePlatform::IPhonePlayer:
      return "ios";
    case RuntimePlatform::WindowsPlayer:
      return "windows";
    case RuntimePlatform::OSXPlayer:
      return "mac_osx";
    default:
      return "linux";
  }
}

// For the release in the example below, the first character outside the set is at index 5, so a
// Linux player reports "linux 6.1.0". A release of digits and dots alone is kept whole. If uname
// fails, the platform name stands alone.
std::string OsVersion() {
  utsname name{};
  if (uname(&name) != 0) return PlatformName();
  std::string release = name.release;
  // "6.1.0-18-amd64" -> "6.1.0": the collector accepts digits and dots only.
  const auto end = release.find_first_not_of("0123456789.");
  return PlatformName() + " " + release.substr(0, end);
}

}  // namespace

// A UUID in text form has 36 characters, so a missing, cut-off or padded file (37 with a trailing
// newline) is replaced by a new id. When storing fails, the id is still returned, but a later call
// will not find it and makes another.
std::string InstallationId(const std::string& dataFolder) {
  const std::string path = Files::Join(OutboxFolder(dataFolder), "installation_id");
  if (auto text = Files::ReadAll(path); text && text->size() == 36) return *text;
  Files::EnsureFolder(OutboxFolder(dataFolder));
  std::string id = NewUuid();
  if (!Files::WriteAtomically(path, id)) Logger::Log(LogType::Error, "Services", "cannot store the installation id");
  return id;
}

void ForgetInstallationId(const std::string& dataFolder) {
  Files::Delete(Files::Join(OutboxFolder(dataFolder), "installation_id"));
}

// The lock covers the file work as well as the map, so clients built at the same time on one data
// folder cannot count the launch twice.
DeviceInfo CurrentDevice(const std::string& dataFolder) {
  // One session per process and data folder, however many clients ask.
  static std::mutex mutex;
  static std::map<std::string, DeviceInfo> sessions;
  std::lock_guard lock(mutex);
  if (auto it = sessions.find(dataFolder); it != sessions.end()) {
    DeviceInfo d = it->second;
    // The user id is read again rather than taken from the cache, since ForgetInstallationId may
    // have removed it. The session id and number stay as they were.
    d.userId = InstallationId(dataFolder);
    return d;
  }
  DeviceInfo d;
  d.userId = InstallationId(dataFolder);
  d.sessionId = NewUuid();
  // Launch count of this data folder, kept beside the outboxes.
  const std::string countPath = Files::Join(OutboxFolder(dataFolder), "session_count");
  // A missing or non-numeric file counts as 0, making this session number 1; a stored 7 makes it
  // 8.
  int count = 0;
  if (auto text = Files::ReadAll(countPath)) count = std::atoi(text->c_str());
  d.sessionNumber = count + 1;
  // InstallationId ran above and sees to the outbox folder, so this write must stay after it.
  Files::WriteAtomically(countPath, std::to_string(d.sessionNumber));
  d.appVersion = Application::Version();
  d.platform = PlatformName();
  d.osVersion = OsVersion();
  sessions.emplace(dataFolder, d);
  return d;
}

// --- the first analytics service -----------------------------------------------------------

CollectClient::CollectClient(const std::string& dataFolder, CollectConfig config, UploadPolicy policy)
    : OutboxClient("DeltaDNA", dataFolder, policy),
      dataFolder_(dataFolder),
      config_(std::move(config)),
      device_(CurrentDevice(dataFolder)) {}

// Stops here because config_ and device_, which BuildRequest and the recorders use, are destroyed
// before the base class destructor runs.
CollectClient::~CollectClient() { Stop(); }

// A missing key is an error only when an address is set. Starting with an empty address instead of
// returning early keeps the client recording, with its events left in the queue.
void CollectClient::Begin() {
  if (!config_.url.empty() && config_.environmentKey.empty()) {
    Logger::Log(LogType::Error, Name(), "no environment key set, events stay queued");
    Start({});
    return;
  }
  Start(config_.url);
}

// The same id goes into the event body, identifies the entry in the queue and is returned to the
// caller.
Uuid CollectClient::RecordEvent(std::string_view name, WireParamsView params, bool held) {
  const Uuid id = RandomUuid();
  std::string& body = BodyBuffer();
  Wire::WriteCollectEvent(body, device_, id.View(), NowUnixMs(), name, params);
  Enqueue(id.View(), body, held);
  return id;
}

Uuid CollectClient::RecordPurchase(const Wire::Purchase& purchase, bool held) {
  const Uuid id = RandomUuid();
  Enqueue(id.View(), Wire::CollectTransaction(device_, id.View(), NowUnixMs(), purchase), held);
  return id;
}

// The order matters. Clearing first drops the old user's waiting events without dropping the
// request itself, and the request must be written while device_ still carries the old user id.
void CollectClient::ForgetMe() {
  ClearOutbox();
  const Uuid id = RandomUuid();
  Enqueue(id.View(), Wire::CollectForgetMe(device_, id.View(), NowUnixMs()));
  // Whatever is recorded after this belongs to a user the service has never seen.
  ForgetInstallationId(dataFolder_);
  device_.userId = InstallationId(dataFolder_);
}

// The body must be complete before the path is built, because CollectBulkPath takes the body along
// with the hash secret. Editing the body afterwards would leave the path made for different text.
WireRequest CollectClient::BuildRequest(const std::vector<OutboxEvent>& batch) const {
  std::vector<std::string> bodies;
  bodies.reserve(batch.size());
  for (const auto& e : batch) bodies.push_back(e.body);
  WireRequest r;
  r.body = Wire::CollectBulk(bodies);
  r.path = Wire::CollectBulkPath(config_.environmentKey, r.body, config_.hashSecret);
  r.contentType = "application/json";
  return r;
}

// --- the second analytics service ----------------------------------------------------------

DesignClient::DesignClient(const std::string& dataFolder, DesignConfig config, UploadPolicy policy)
    : OutboxClient("GameAnalytics", dataFolder, policy),
      config_(std::move(config)),
      device_(CurrentDevice(dataFolder)) {}

DesignClient::~DesignClient() { Stop(); }

// Both keys are required: the game key forms part of the request path and the secret key signs the
// body.
void DesignClient::Begin() {
  if (!config_.url.empty() && (config_.gameKey.empty() || config_.secretKey.empty())) {
    Logger::Log(LogType::Error, Name(), "no game key or secret key set, events stay queued");
    Start({});
    return;
  }
  Start(config_.url);
}

// The event is written with the device data and time of this call, so a delay in sending does not
// alter its time stamp.
Uuid DesignClient::RecordDesign(std::string_view name, float value, bool held) {
  const Uuid id = RandomUuid();
  std::string& body = BodyBuffer();
  Wire::WriteDesignEvent(body, device_, id.View(), NowUnixMs(), name, value);
  Enqueue(id.View(), body, held);
  return id;
}

Uuid DesignClient::RecordProgression(std::string_view status, std::string_view progression, int score, bool held) {
  const Uuid id = RandomUuid();
  std::string& body = BodyBuffer();
  Wire::WriteProgressionEvent(body, device_, id.View(), NowUnixMs(), status, progression, score, 1);
  Enqueue(id.View(), body, held);
  return id;
}

// The signature is computed over the finished body, so nothing may change r.body after the header
// is added. A game key of "abc" gives the path "/v2/abc/events".
WireRequest DesignClient::BuildRequest(const std::vector<OutboxEvent>& batch) const {
  std::vector<std::string> bodies;
  bodies.reserve(batch.size());
  for (const auto& e : batch) bodies.push_back(e.body);
  WireRequest r;
  r.body = Wire::EventArray(bodies);
  r.path = "/v2/" + config_.gameKey + "/events";
  r.contentType = "application/json";
  r.headers.emplace_back("Authorization", Wire::Signature(r.body, config_.secretKey));
  return r;
}

// --- the attribution service ---------------------------------------------------------------

AttributionClient::AttributionClient(const std::string& dataFolder, AttributionConfig config, UploadPolicy policy)
    : OutboxClient("Adjust", dataFolder, policy), config_(std::move(config)), device_(CurrentDevice(dataFolder)) {}

AttributionClient::~AttributionClient() { Stop(); }

// Needs no key check of the kind the other clients make: the app token is used when a session is
// recorded, not when the request is built.
void AttributionClient::Begin() { Start(config_.url); }

Uuid AttributionClient::RecordSession(bool held) {
  const Uuid id = RandomUuid();
  Enqueue(id.View(), Wire::AttributionSession(device_, config_.appToken, NowUnixMs(), id.View()), held);
  return id;
}

// The request is one event's form-encoded body, taken as it stands from the front of the batch.
// The batch must not be empty, since front() on an empty vector is undefined.
WireRequest AttributionClient::BuildRequest(const std::vector<OutboxEvent>& batch) const {
  WireRequest r;
  r.path = "/session";
  r.contentType = "application/x-www-form-urlencoded";
  r.body = batch.front().body;
  return r;
}

// --- the social service --------------------------------------------------------------------

SocialClient::SocialClient(const std::string& dataFolder, SocialConfig config, UploadPolicy policy)
    : OutboxClient("Facebook", dataFolder, policy), config_(std::move(config)), device_(CurrentDevice(dataFolder)) {}

SocialClient::~SocialClient() { Stop(); }

// The app id is needed for the request path, and both values are written into each event's body.
void SocialClient::Begin() {
  if (!config_.url.empty() && (config_.appId.empty() || config_.clientToken.empty())) {
    Logger::Log(LogType::Error, Name(), "no app id or client token set, events stay queued");
    Start({});
    return;
  }
  Start(config_.url);
}

// The app id and client token are fixed in the body at recording time, so a queued event keeps the
// values it was recorded with.
Uuid SocialClient::RecordAppEvent(std::string_view eventName, bool held) {
  const Uuid id = RandomUuid();
  Enqueue(id.View(),
          Wire::SocialAppEvent(device_, config_.appId, config_.clientToken, NowUnixMs(), eventName, id.View()), held);
  return id;
}

// Sends the first event's form body unchanged, so here too the batch must hold at least one event.
// The path takes the app id from the current config_, not from the stored event.
WireRequest SocialClient::BuildRequest(const std::vector<OutboxEvent>& batch) const {
  WireRequest r;
  r.path = "/" + config_.appId + "/activities";
  r.contentType = "application/x-www-form-urlencoded";
  r.body = batch.front().body;
  return r;
}

}  // namespace platform::services
