// The upload side of every client: endpoint checks, one HTTP POST, back-off, and the worker
// thread that moves queued events into the outbox and the outbox's batches to the service.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "platform/core/core.h"
#include "platform/services/services.h"
#include "platform/storage/storage.h"

namespace platform::services {

namespace {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Statuses that may clear up by themselves: a timeout, a rate limit or a server-side failure. Post
// adds redirects and 1xx to these, which leaves the remaining 4xx codes as final refusals.
bool RetryableStatus(int status) { return status == 408 || status == 429 || status >= 500; }

}  // namespace

std::optional<Endpoint> Endpoint::Parse(std::string_view url, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Endpoint> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  Endpoint e;
  std::string_view rest;
  if (url.rfind("https://", 0) == 0) {
    e.secure = true;
    rest = url.substr(8);
    // The scheme's default port, kept unless the address names its own further down.
    e.port = 443;
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
    e.port = 80;
  } else {
    return fail("the address must start with https:// (or http:// for a loopback collector)");
  }
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // The path keeps its leading slash and loses its trailing ones, because Post joins it directly
  // to a request path. A bare / therefore becomes an empty basePath.
  if (slash != std::string_view::npos) e.basePath = std::string(rest.substr(slash));
  while (!e.basePath.empty() && e.basePath.back() == '/') e.basePath.pop_back();
  // An IPv6 host has colons of its own, so it must stand in brackets to be told apart from the
  // port: [::1]:8080 gives host ::1 and leaves :8080 in authority.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return fail("unclosed [ in the host");
    e.host = std::string(authority.substr(1, close - 1));
    authority = authority.substr(close + 1);
    if (!authority.empty() && authority.front() != ':') return fail("unexpected text after the host");
  } else {
    const auto colon = authority.find(':');
    e.host = std::string(authority.substr(0, colon));
    // From here authority holds either nothing or a colon followed by the port, the same as after
    // the bracket branch, so the port check below serves both.
    authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (e.host.empty()) return fail("no host in the address");
  // User information before an @ is refused here, as is a query or fragment that follows the host
  // without a slash.
  if (e.host.find_first_of("@?# ") != std::string::npos) return fail("unexpected characters in the host");
  if (!authority.empty()) {
    const std::string digits(authority.substr(1));
    // The limit of five digits keeps std::stoi within int, so it cannot throw; 99999 still parses
    // and is then caught by the range check. A colon with nothing after it is refused too.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return fail("the port is not a number");
    }
    e.port = std::stoi(digits);
    if (e.port < 1 || e.port > 65535) return fail("the port is out of range");
  }
  // Checked last because it needs the finished host, without brackets or port.
  if (!e.secure && !IsLoopbackHost(e.host)) return fail("plain http is only allowed to a loopback address");
  return e;
}

// Makes one blocking request and sorts the answer into three outcomes; repeating is left to the
// caller. The worker calls it without holding its mutex. When detail is given, it receives the
// transport error or the status with the start of the reply.
SendOutcome Post(const Endpoint& endpoint, const WireRequest& request, std::string* detail) {
  httplib::Headers headers;
  for (const auto& [k, v] : request.headers) headers.emplace(k, v);
  const std::string path = endpoint.basePath + request.path;
  httplib::Result result{nullptr, httplib::Error::Unknown};
  // A generic lambda, since the two branches use different client types that need the same limits.
  // The arguments are seconds and microseconds.
  auto configure = [](auto& client) {
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(10, 0);
    client.set_keep_alive(false);
  };
  if (endpoint.secure) {
    httplib::SSLClient client(endpoint.host, endpoint.port);
    configure(client);
    client.enable_server_certificate_verification(true);
    result = client.Post(path.c_str(), headers, request.body, request.contentType.c_str());
  } else {
    httplib::Client client(endpoint.host, endpoint.port);
    configure(client);
    result = client.Post(path.c_str(), headers, request.body, request.contentType.c_str());
  }
  // No HTTP answer arrived at all, for example after a refused connection or a timeout. The events
  // may still be good, so they are kept for another try.
  if (!result) {
    if (detail != nullptr) *detail = httplib::to_string(result.error());
    return SendOutcome::Retry;
  }
  const int status = result->status;
  // The reply is cut to 200 bytes so that a long error page does not fill the log.
  if (detail != nullptr) *detail = std::to_string(status) + " " + result->body.substr(0, 200);
  if (status >= 200 && status < 300) return SendOutcome::Delivered;
  if (RetryableStatus(status) || status < 200 || (status >= 300 && status < 400)) return SendOutcome::Retry;
  return SendOutcome::Rejected;
}

// Doubles the wait with each failure in a row, caps it at retryMax, then scales it by the jitter.
// With a base of 1000 ms and a high enough cap, the third failure gives 1000 * 4 = 4000 ms, and a
// jitter of 0.5 makes that 2000 ms.
std::chrono::milliseconds RetryDelay(const UploadPolicy& policy, int failures, double jitter) {
  const double base = static_cast<double>(policy.retryBase.count());
  const double ceiling = static_cast<double>(policy.retryMax.count());
  // The first failure has exponent 0 and so waits the plain base. The upper clamp keeps the power
  // a modest finite number however long an outage lasts.
  const double raw = base * std::pow(2.0, std::clamp(failures - 1, 0, 40));
  const double scaled = std::min(raw, ceiling) * std::clamp(jitter, 0.5, 1.0);
  return std::chrono::milliseconds(static_cast<std::int64_t>(scaled));
}

// Commands from the frame thread, applied by the worker in the order they were queued.
struct Command {
  enum Kind { Insert, Release, Discard, Clear } kind = Insert;
  OutboxEvent event;
};

// A list of commands whose entries outlive their use: emptying it keeps every entry and the
// room of its texts, so the next command written into an entry copies into memory the list
// already has. The frame thread's list and the worker's are swapped whole at every wake, so
// after the first few events neither side allocates for a queued event.
class CommandList {
public:
  // Room for this many entries, each with its texts' usual room, made up front.
  static constexpr std::size_t kInitialEntries = 16;
  static constexpr std::size_t kIdRoom = 36;
  static constexpr std::size_t kBodyRoom = 768;

  CommandList() { Grow(kInitialEntries); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  Command& operator[](std::size_t i) { return entries_[i]; }
  // Resets the count alone; the entries and their string buffers stay for reuse.
  void clear() { size_ = 0; }
  void swap(CommandList& other) noexcept {
    entries_.swap(other.entries_);
    std::swap(size_, other.size_);
  }
  // The next entry, holding whatever an earlier command left in it: the caller sets every field.
  Command& Append() {
    // entries_.size() is the number of entries built and size_ the number in use. Growing can move
    // the entries, so a reference from Append or operator[] holds only until the next growth.
    if (size_ == entries_.size()) Grow(entries_.size() * 2);
    return entries_[size_++];
  }
  // The entry's event may still hold an old id and body, which is harmless because Apply reads the
  // event for Insert alone.
  void Push(Command::Kind kind) { Append().kind = kind; }
  void PushInsert(std::string_view id, std::string_view body, bool held) {
    Command& c = Append();
    c.kind = Command::Insert;
    c.event.seq = 0;
    c.event.id.assign(id);
    c.event.body.assign(body);
    c.event.held = held;
  }

private:
  void Grow(std::size_t count) {
    entries_.reserve(count);
    while (entries_.size() < count) {
      Command& c = entries_.emplace_back();
      c.event.id.reserve(kIdRoom);
      c.event.body.reserve(kBodyRoom);
    }
  }
  std::vector<Command> entries_;
  std::size_t size_ = 0;
};

// State shared between the client's callers and its one upload thread. The mutex guards the queue,
// the request counters and stopping; the retry state belongs to the thread. Commands flow from the
// queue through Apply into the outbox, and UploadOnce takes them from there to the service.
struct OutboxClient::Worker {
  OutboxClient& owner;
  Outbox outbox;
  // Set by Start before the thread exists, which is why the thread reads it without the lock.
  // Empty means events are stored but not sent.
  std::optional<Endpoint> endpoint;
  std::mutex mutex;
  std::condition_variable wake;
  // Signalled when a commit or flush count advances; Flush and Commit wait on it.
  std::condition_variable idle;
  CommandList queue;  // filled by the frame thread
  // Requests and completions are counted rather than flagged, so several waiters can share one
  // round: if callers hold targets 6 and 7 and a round starts with flushRequests at 7, its end
  // satisfies both.
  std::uint64_t flushRequests = 0;
  std::uint64_t flushesDone = 0;
  std::uint64_t commitRequests = 0;
  std::uint64_t commitsDone = 0;
  bool stopping = false;
  std::thread thread;
  std::mt19937_64 random{std::random_device{}()};
  int failures = 0;
  std::chrono::steady_clock::time_point nextAttempt{};
  // Starting at the present makes the first timed upload wait a full interval, unless a flush or a
  // full batch comes sooner.
  std::chrono::steady_clock::time_point lastUpload = std::chrono::steady_clock::now();
  // Atomic because SetUploading writes it without the mutex. It starts off, so events gather in
  // the outbox until a caller turns it on.
  std::atomic<bool> uploading{false};

  Worker(OutboxClient& o, const std::string& path, std::size_t capacity) : owner(o), outbox(path, capacity) {
    inserts.reserve(CommandList::kInitialEntries);
  }

  // The worker's batch of inserts: the queued entries themselves, which stay in the list.
  std::vector<const OutboxEvent*> inserts;

  // Runs the commands in order but groups neighbouring inserts into one Append. Insert A, Insert
  // B, Release, Insert C becomes Append(A, B), ReleaseHeld, Append(C).
  void Apply(CommandList& commands) {
    inserts.clear();
    auto flushInserts = [&] {
      outbox.Append(inserts);
      inserts.clear();
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
      Command& c = commands[i];
      switch (c.kind) {
        case Command::Insert:
          // The pointer refers into the command list, so the list must not grow or be reused
          // before the inserts are flushed.
          inserts.push_back(&c.event);
          break;
        case Command::Release:
          // Earlier inserts must reach the outbox first, or held events queued before this release
          // would miss it. Discard has the same need.
          flushInserts();
          outbox.ReleaseHeld();
          break;
        case Command::Discard:
          flushInserts();
          outbox.DiscardHeld();
          break;
        case Command::Clear:
          // Inserts queued before the clear would be deleted at once, so they are dropped without
          // being written.
          inserts.clear();
          outbox.Clear();
          break;
      }
    }
    flushInserts();
    commands.clear();
  }

  // One upload attempt of the oldest batch. True when it was delivered or rejected (so the
  // next batch may go at once).
  bool UploadOnce() {
    // At least one event is asked for, even if the client reports a batch size of 0.
    auto batch = outbox.Peek(std::max<std::size_t>(1, owner.MaxBatch()));
    if (batch.empty()) return false;
    std::string detail;
    const SendOutcome outcome = Post(*endpoint, owner.BuildRequest(batch), &detail);
    // Set whatever the outcome, so a failed attempt also restarts the flush interval.
    lastUpload = std::chrono::steady_clock::now();
    switch (outcome) {
      case SendOutcome::Delivered:
        outbox.Remove(batch, false);
        failures = 0;
        return true;
      case SendOutcome::Rejected:
        // The service will refuse these however often they are sent; keeping them would block
        // every later event behind them.
        Logger::Log(LogType::Error, owner.name_,
                    "dropped " + std::to_string(batch.size()) + " events the service refused: " + detail);
        outbox.Remove(batch, true);
        failures = 0;
        return true;
      case SendOutcome::Retry: {
        // Counts failures in a row, since both other outcomes reset it to zero.
        ++failures;
        std::uniform_real_distribution<double> jitter(0.5, 1.0);
        // The random factor spreads out clients that failed at the same moment, so they do not all
        // return together.
        nextAttempt = std::chrono::steady_clock::now() + RetryDelay(owner.policy_, failures, jitter(random));
        return false;
      }
    }
    return false;
  }

  // A flush overrides the back-off, but not a missing endpoint or uploading being switched off.
  bool ShouldUpload(bool flushing) const {
    if (!endpoint || !uploading.load()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!flushing && now < nextAttempt) return false;
    return true;
  }

  // Each round takes the whole queue and the request counts under the lock, then does its disk and
  // network work unlocked, so an enqueue does not wait for either.
  void Loop() {
    std::unique_lock lock(mutex);
    // Swapped with the queue at every wake, so both keep their room and an enqueue on the
    // game's thread does not grow a queue just emptied.
    CommandList work;
    while (true) {
      const auto now = std::chrono::steady_clock::now();
      auto until = now + owner.policy_.flushInterval;
      // During back-off the timed sleep lasts until the later moment: with a 30 s interval and the
      // next attempt 50 s away it is 50 s. New commands and requests still end it early.
      if (endpoint && nextAttempt > now) until = std::max(until, nextAttempt);
      wake.wait_until(lock, until, [&] {
        return stopping || !queue.empty() || flushRequests != flushesDone || commitRequests != commitsDone;
      });
      // Apply leaves the list filled if it throws, so it is emptied here before it becomes the
      // callers' queue; otherwise old commands would run again.
      work.clear();
      work.swap(queue);
      // Read under the same lock as the swap, so whatever was queued before a request is part of
      // the round that answers it.
      const std::uint64_t flushTarget = flushRequests;
      const std::uint64_t commitTarget = commitRequests;
      const bool stop = stopping;
      lock.unlock();
      try {
        Apply(work);
        {
          std::lock_guard committed(mutex);
          commitsDone = commitTarget;
        }
        // Sent before any upload starts, so Commit waits for storage and not for the network.
        idle.notify_all();
        // This thread is the one writer of flushesDone, so it can read it here without the lock.
        const bool flushing = flushTarget != flushesDone;
        // A stopping worker stores its commands but starts no upload, leaving the events for a
        // later run.
        if (!stop && ShouldUpload(flushing)) {
          const auto counts = outbox.Counts();
          const bool due = std::chrono::steady_clock::now() - lastUpload >= owner.policy_.flushInterval;
          // Three things start a round: a flush, an elapsed interval or a full batch. With a batch
          // size of 50, fifty waiting events go at once while ten wait for the interval.
          if (counts.waiting > 0 &&
              (flushing || due || counts.waiting >= static_cast<std::int64_t>(owner.MaxBatch()))) {
            // Drain while batches go through; one failure ends the round.
            while (UploadOnce()) {
              bool more;
              {
                std::lock_guard peek(mutex);
                // Looked at between batches, so Stop waits for at most the request in progress and
                // not for the whole backlog.
                more = !stopping;
              }
              if (!more) break;
            }
          }
        }
      } catch (const std::exception& e) {
        Logger::Log(LogType::Error, owner.name_, e.what());
      }
      lock.lock();
      // Advanced even if the upload failed or was skipped: it marks the round as over, and Flush
      // judges success by what is still waiting.
      flushesDone = flushTarget;
      idle.notify_all();
      // Commands that arrived during the last round get one more pass; the wait returns at once
      // because stopping stays set.
      if (stop && queue.empty()) return;
    }
  }
};

OutboxClient::OutboxClient(std::string name, const std::string& dataFolder, UploadPolicy policy)
    : name_(std::move(name)), policy_(policy) {
  // Uses name_ because the parameter name has already been moved from. The Worker keeps a
  // reference to this client, but its thread does not run until Start.
  worker_ = std::make_unique<Worker>(*this, Files::Join(Files::Join(dataFolder, "outbox"), name_ + ".sqlite3"),
                                     policy_.capacity);
}

OutboxClient::~OutboxClient() {
  // Derived classes must call Stop in their destructor while BuildRequest still exists; this
  // is the fallback for one that did not start.
  Stop();
}

// Launches the thread once; a call while it is running does nothing. With an empty or refused
// address the thread still runs and stores events.
void OutboxClient::Start(const std::string& url) {
  if (worker_->thread.joinable()) return;
  if (!url.empty()) {
    std::string why;
    worker_->endpoint = Endpoint::Parse(url, &why);
    if (!worker_->endpoint) Logger::Log(LogType::Error, name_, "endpoint refused, events stay queued: " + why);
  }
  // The raw pointer stays valid because the destructor calls Stop, which joins the thread before
  // worker_ is released.
  worker_->thread = std::thread([w = worker_.get()] { w->Loop(); });
}

// Asks the thread to finish and waits for it. A repeated call finds no joinable thread and just
// applies whatever is left in the queue.
void OutboxClient::Stop() {
  if (!worker_) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_all();
  if (worker_->thread.joinable()) {
    worker_->thread.join();
  } else {
    // Never started: commit what was queued so nothing is lost.
    CommandList work;
    work.swap(worker_->queue);
    try {
      worker_->Apply(work);
    } catch (const std::exception& e) {
      Logger::Log(LogType::Error, name_, e.what());
    }
  }
}

// Requests an immediate upload round and waits for it to end. True means the round ended in time
// and nothing is left waiting; a timeout does not cancel the round.
bool OutboxClient::Flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(worker_->mutex);
  if (!worker_->thread.joinable() || worker_->stopping) return false;
  const std::uint64_t target = ++worker_->flushRequests;
  worker_->wake.notify_all();
  worker_->idle.wait_for(lock, timeout, [&] { return worker_->flushesDone >= target; });
  const bool done = worker_->flushesDone >= target;
  // Released before the outbox is counted, so callers that enqueue are not held up by that read.
  lock.unlock();
  return done && worker_->outbox.Counts().waiting == 0;
}

// Waits until everything queued before the call has been applied to the outbox, whether or not it
// has been uploaded. False means a timeout or no running worker.
bool OutboxClient::Commit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(worker_->mutex);
  if (!worker_->thread.joinable() || worker_->stopping) return false;
  const std::uint64_t target = ++worker_->commitRequests;
  worker_->wake.notify_all();
  return worker_->idle.wait_for(lock, timeout, [&] { return worker_->commitsDone >= target; });
}

// Copies both texts into the queue under the lock, so the caller's buffers may be reused on
// return. Storage happens later on the worker.
void OutboxClient::Enqueue(std::string_view id, std::string_view body, bool held) {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.PushInsert(id, body, held);
  }
  worker_->wake.notify_one();
}

// Travels through the same queue as the events, so it covers those enqueued before it and not
// those that follow.
void OutboxClient::ReleaseHeld() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.Push(Command::Release);
  }
  worker_->wake.notify_one();
}

void OutboxClient::DiscardHeld() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.Push(Command::Discard);
  }
  worker_->wake.notify_one();
}

void OutboxClient::ClearOutbox() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.Push(Command::Clear);
  }
  worker_->wake.notify_one();
}

// Affects sending alone; events are still stored while it is off. The worker reads it at the start
// of a round, so a drain already under way continues.
void OutboxClient::SetUploading(bool uploading) {
  worker_->uploading.store(uploading);
  worker_->wake.notify_one();
}

bool OutboxClient::IsUploading() const { return worker_->uploading.load(); }

const std::string& OutboxClient::OutboxPath() const { return worker_->outbox.Path(); }
OutboxCounts OutboxClient::Counts() { return worker_->outbox.Counts(); }
bool OutboxClient::HasEndpoint() const { return worker_->endpoint.has_value(); }

// A non-empty environment variable wins over the fallback; one set to an empty text counts as
// unset.
std::string EndpointOverride(const std::string& fallback) {
  const char* value = std::getenv("CHOMPTON_ANALYTICS_URL");
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace platform::services
