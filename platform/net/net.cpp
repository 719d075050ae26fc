/*
 * Wraps IPv4 datagram sockets, name lookup, a worker pool and a steady clock. Addresses stay in
 * host byte order throughout and are swapped only where they meet the system's structures. Socket
 * calls report failure through their return value, mostly with a text in lastError_, and several
 * open the descriptor on demand. The pool's workers share one ring of jobs under a mutex, taking
 * them in order and running them outside the lock.
 */
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

sockaddr_in ToSockaddr(const IPv4Endpoint& endpoint) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(endpoint.port);
  addr.sin_addr.s_addr = htonl(endpoint.address);
  return addr;
}

IPv4Endpoint FromSockaddr(const sockaddr_in& addr) {
  return IPv4Endpoint{ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)};
}

}  // namespace

std::string IPv4Endpoint::ToString() const {
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF) + ":" + std::to_string(port);
}

namespace Dns {

std::optional<std::uint32_t> ParseIPv4(const std::string& text) {
  in_addr parsed{};
  // inet_pton returns 1 only for a well-formed address. Malformed text gives 0.
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::optional<std::uint32_t> ResolveIPv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  // A literal address skips the resolver and so does not block.
  if (auto literal = ParseIPv4(host)) return literal;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing each address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::optional<std::uint32_t> result;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      result = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(found);
  return result;
}

std::optional<std::uint32_t> CachedHost::Resolve(const std::string& host, double now) {
  if (host.empty()) return std::nullopt;
  if (auto literal = ParseIPv4(host)) return literal;
  // Failures are kept as well, so the value returned here may be empty. There is one entry: asking
  // for another host replaces it.
  if (known_ && host == host_ && now < until_) return address_;
  // The name's text keeps its room: a client asks for the same host every time.
  host_.assign(host);
  address_ = lookup_(host);
  ++lookups_;
  known_ = true;
  // Counted from the caller's `now`, with the default times an answer obtained at 100 lasts until
  // 3700 and a failure until 400.
  until_ = now + (address_ ? answerSeconds_ : failureSeconds_);
  return address_;
}

}  // namespace Dns

UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() { Close(); }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_), lastError_(std::move(other.lastError_)) {
  // The moved-from socket gives up the descriptor, so exactly one destructor closes it.
  other.fd_ = -1;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test, self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    lastError_ = std::move(other.lastError_);
    other.fd_ = -1;
  }
  return *this;
}

// Reads errno, so it must run right after the failing call. It returns false so that callers can
// return its result directly.
bool UdpSocket::Fail(const char* what) {
  lastError_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool UdpSocket::Open() {
  // Reopening starts afresh: binding, peer and receive time-out belong to the old descriptor and
  // must be set again.
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0) return Fail("socket");
  return true;
}

void UdpSocket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // A second Close then does nothing, rather than closing a number the system may have handed
    // out again.
    fd_ = -1;
  }
}

bool UdpSocket::Bind(const IPv4Endpoint& local) {
  if (fd_ < 0 && !Open()) return false;
  const sockaddr_in addr = ToSockaddr(local);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return Fail("bind");
  return true;
}

// Connecting a datagram socket sends nothing, so success does not show that the peer is there.
bool UdpSocket::Connect(const IPv4Endpoint& remote) {
  if (fd_ < 0 && !Open()) return false;
  const sockaddr_in addr = ToSockaddr(remote);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return Fail("connect");
  return true;
}

bool UdpSocket::SetReceiveTimeout(int milliseconds) {
  if (fd_ < 0) return Fail("setsockopt on a closed socket");
  if (milliseconds < 0) milliseconds = 0;
  timeval tv{};
  // Split into whole seconds and microseconds: 1500 becomes 1 s and 500000 us.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return Fail("setsockopt");
  return true;
}

bool UdpSocket::Send(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return Fail("send on a closed socket");
  const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent < 0) return Fail("send");
  return static_cast<std::size_t>(sent) == bytes.size();
}

bool UdpSocket::SendTo(std::span<const std::uint8_t> bytes, const IPv4Endpoint& to) {
  if (fd_ < 0 && !Open()) return false;
  const sockaddr_in addr = ToSockaddr(to);
  const ssize_t sent =
      ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (sent < 0) return Fail("sendto");
  return static_cast<std::size_t>(sent) == bytes.size();
}

ReceiveResult UdpSocket::Receive(std::span<std::uint8_t> buffer) {
  ReceiveResult result;
  if (fd_ < 0) {
    result.status = SocketStatus::Closed;
    return result;
  }
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ssize_t got;
  do {
    got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // An expired SO_RCVTIMEO shows up as one of these codes. It is an ordinary outcome and leaves
    // lastError_ as it was.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      result.status = SocketStatus::TimedOut;
    } else {
      Fail("recv");
      result.status = SocketStatus::Error;
    }
    return result;
  }
  result.status = SocketStatus::Ok;
  // Zero is valid with status Ok: a datagram may be empty.
  result.bytes = static_cast<std::size_t>(got);
  result.from = FromSockaddr(from);
  return result;
}

// After binding to port 0, this tells which port the system picked.
std::optional<IPv4Endpoint> UdpSocket::LocalEndpoint() const {
  if (fd_ < 0) return std::nullopt;
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return std::nullopt;
  return FromSockaddr(addr);
}

TaskPool::TaskPool(unsigned threads) {
  // With no workers, queued jobs would never run and their futures never become ready.
  if (threads == 0) threads = 1;
  workers_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so a worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
    // Dropping the queued jobs breaks their promises, so waiting futures wake up.
    jobs_.clear();
    head_ = 0;
    queued_ = 0;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

TaskPool& TaskPool::Shared() {
  static TaskPool* pool = new TaskPool(2);
  return *pool;
}

void TaskPool::Enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Dropping a job from Run destroys its task, so its future reports a broken promise instead of
    // waiting forever.
    if (stopping_) return;
    // Also true for the first job, when the ring has no slots, so the modulo below never divides
    // by zero.
    if (queued_ == jobs_.size()) {
      // Full: the ring doubles, its jobs moved to the front in order.
      std::vector<std::function<void()>> grown(std::max<std::size_t>(4, jobs_.size() * 2));
      // With 4 slots and head_ at 3, slots 3, 0, 1, 2 move to 0, 1, 2, 3, and the new job goes
      // into slot 4.
      for (std::size_t i = 0; i < queued_; ++i) grown[i] = std::move(jobs_[(head_ + i) % jobs_.size()]);
      jobs_ = std::move(grown);
      head_ = 0;
    }
    jobs_[(head_ + queued_) % jobs_.size()] = std::move(job);
    ++queued_;
  }
  wake_.notify_one();
}

void TaskPool::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || queued_ > 0; });
      // Stopping is tested before taking a job, so shutdown does not work through the queue.
      if (stopping_) return;
      job = std::move(jobs_[head_]);
      // Empties the slot, so nothing the job captured lingers in the ring.
      jobs_[head_] = nullptr;
      head_ = (head_ + 1) % jobs_.size();
      --queued_;
    }
    // Runs unlocked, so other workers can take jobs and this one may queue more. Exceptions from
    // Run jobs land in their futures; a posted job must not throw, as that would end the process.
    job();
  }
}

std::int64_t Stopwatch::GetTimestamp() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Matches the nanoseconds of GetTimestamp: a difference of 2,500,000 ticks is 0.0025 s.
std::int64_t Stopwatch::Frequency() { return 1'000'000'000; }

}  // namespace platform
