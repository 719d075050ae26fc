// The runtime's networking room: IPv4 UDP sockets with a receive time-out, host-name
// resolution, a small pool of worker threads for blocking network work, and a
// high-resolution stopwatch for measuring round trips.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// An IPv4 address in host byte order plus a port.
struct IPv4Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::string ToString() const;  // "a.b.c.d:port"
  bool operator==(const IPv4Endpoint&) const = default;
};

namespace Dns {
// The first IPv4 address of a host name (a dotted quad resolves to itself); none when the
// name does not resolve. Blocks the calling thread, so call it from a worker.
std::optional<std::uint32_t> ResolveIPv4(const std::string& host);
// "a.b.c.d" -> address; none when the text is not a dotted quad.
std::optional<std::uint32_t> ParseIPv4(const std::string& text);

// A host name's address as last looked up, for a client that talks to the same host again and
// again: the resolver reads the hosts file and its settings anew on every lookup (and allocates
// for them), and a device without a network fails the same lookup a moment later as well. An
// answer is kept for answerSeconds, a failed lookup for failureSeconds; a dotted quad needs no
// lookup at all. Times are seconds on the owner's clock, which must not run backwards. One
// thread at a time.
class CachedHost {
public:
  using Lookup = std::optional<std::uint32_t> (*)(const std::string& host);
  static constexpr double kAnswerSeconds = 3600.0;
  static constexpr double kFailureSeconds = 300.0;

  explicit CachedHost(Lookup lookup = &ResolveIPv4, double answerSeconds = kAnswerSeconds,
                      double failureSeconds = kFailureSeconds)
      : lookup_(lookup), answerSeconds_(answerSeconds), failureSeconds_(failureSeconds) {}

  // The address of host at `now`: the kept one while it lasts, else a new lookup.
  std::optional<std::uint32_t> Resolve(const std::string& host, double now);
  // The kept answer no longer works (its server stopped answering): the next Resolve asks again.
  void Forget() { known_ = false; }
  // The next Resolve asks again if the last lookup failed (the network may be back).
  void ForgetFailure() {
    if (!address_) known_ = false;
  }
  // Lookups made so far.
  int lookups() const { return lookups_; }

private:
  Lookup lookup_;
  double answerSeconds_;
  double failureSeconds_;
  std::string host_;
  std::optional<std::uint32_t> address_;
  double until_ = 0.0;
  bool known_ = false;
  int lookups_ = 0;
};
}  // namespace Dns

enum class SocketStatus { Ok, TimedOut, Closed, Error };

struct ReceiveResult {
  SocketStatus status = SocketStatus::Error;
  std::size_t bytes = 0;  // bytes received when status is Ok
  IPv4Endpoint from;      // the sender
};

// A datagram socket. The descriptor closes when the object dies, on every path.
class UdpSocket {
public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Makes the descriptor. False (with lastError set) when the system refuses.
  bool Open();
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Binds to a local address (port 0 picks a free one). Servers and tests use this.
  bool Bind(const IPv4Endpoint& local);
  // Fixes the peer: Send goes there and Receive only accepts datagrams from it.
  bool Connect(const IPv4Endpoint& remote);
  // Milliseconds; 0 waits without limit.
  bool SetReceiveTimeout(int milliseconds);

  // Sends the whole datagram to the connected peer. False on any failure.
  bool Send(std::span<const std::uint8_t> bytes);
  bool SendTo(std::span<const std::uint8_t> bytes, const IPv4Endpoint& to);
  // Receives one datagram into buffer (a longer datagram is cut to the buffer's size).
  ReceiveResult Receive(std::span<std::uint8_t> buffer);

  std::optional<IPv4Endpoint> LocalEndpoint() const;
  const std::string& lastError() const { return lastError_; }

private:
  bool Fail(const char* what);
  int fd_ = -1;
  std::string lastError_;
};

// A fixed set of worker threads running queued jobs in order of submission. Results come
// back as futures that the main thread polls with IsReady and never has to wait on.
class TaskPool {
public:
  explicit TaskPool(unsigned threads = 2);
  // Runs no more queued jobs; waits for the running ones to finish.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // The process-wide pool. It is never torn down, so a job still blocked in a socket call
  // when the program ends does not hold up the exit.
  static TaskPool& Shared();

  template <typename F>
  auto Run(F job) -> std::future<decltype(job())> {
    using R = decltype(job());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    std::future<R> result = task->get_future();
    Enqueue([task] { (*task)(); });
    return result;
  }

  // Queues a job with no result to hand back. A job whose captures fit a pointer or two is held
  // inside the queue's own slots, and the queue keeps its memory: once it has grown, posting such
  // a job asks the heap for nothing (the network-time refresh posts one every period).
  void Post(std::function<void()> job) { Enqueue(std::move(job)); }

  unsigned threadCount() const { return static_cast<unsigned>(workers_.size()); }

private:
  void Enqueue(std::function<void()> job);
  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable wake_;
  // A ring of slots: jobs_[(head_ + i) % size] for i < queued_.
  std::vector<std::function<void()>> jobs_;
  std::size_t head_ = 0;
  std::size_t queued_ = 0;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

template <typename T>
bool IsReady(const std::future<T>& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A monotonic, high-resolution clock read as raw ticks of Frequency per second.
class Stopwatch {
public:
  static std::int64_t GetTimestamp();
  static std::int64_t Frequency();
};

}  // namespace platform
