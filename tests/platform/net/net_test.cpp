/*
 * Exercises UDP sockets, IPv4 lookup with its cache, the worker pool and the stopwatch, with
 * socket traffic kept on loopback. Socket tests bind to a port the system picks and read it back
 * before a peer connects or sends. The cache test replaces the resolver with FakeLookup, steered
 * and counted through two globals, and passes the time in as a number, so an hour costs nothing.
 * Two pool tests hold a single worker on a shared future while further jobs queue behind it.
 */
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using platform::IPv4Endpoint;
using platform::SocketStatus;
using platform::UdpSocket;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Port 0 lets the system choose a free port, so two servers in one test cannot collide; callers
// must read the real port from LocalEndpoint. The check is an EXPECT because gtest's ASSERT macros
// need a function returning void.
UdpSocket BoundServer() {
  UdpSocket server;
  EXPECT_TRUE(server.Bind({kLoopback, 0})) << server.lastError();
  return server;
}

TEST(UdpSocketTest, RoundTripOverLoopback) {
  UdpSocket server = BoundServer();
  const IPv4Endpoint serverAt = *server.LocalEndpoint();
  EXPECT_EQ(serverAt.address, kLoopback);
  EXPECT_NE(serverAt.port, 0);

  UdpSocket client;
  ASSERT_TRUE(client.Open());
  ASSERT_TRUE(client.Connect(serverAt));
  // Bounds the wait, so a missing reply fails the test instead of hanging it.
  ASSERT_TRUE(client.SetReceiveTimeout(2000));
  const std::array<std::uint8_t, 3> hello{1, 2, 3};
  ASSERT_TRUE(client.Send(hello));

  std::array<std::uint8_t, 16> buffer{};
  ASSERT_TRUE(server.SetReceiveTimeout(2000));
  const auto got = server.Receive(buffer);
  ASSERT_EQ(got.status, SocketStatus::Ok);
  ASSERT_EQ(got.bytes, 3u);
  EXPECT_EQ(buffer[2], 3);
  // The client was never bound by hand, so its address and port come from connecting; the server
  // must see exactly that endpoint as the sender.
  EXPECT_EQ(got.from, *client.LocalEndpoint());

  const std::array<std::uint8_t, 2> reply{9, 8};
  ASSERT_TRUE(server.SendTo(reply, got.from));
  std::array<std::uint8_t, 16> answer{};
  const auto back = client.Receive(answer);
  ASSERT_EQ(back.status, SocketStatus::Ok);
  EXPECT_EQ(back.bytes, 2u);
  EXPECT_EQ(answer[0], 9);
}

TEST(UdpSocketTest, ReceiveTimesOutWhenNothingArrives) {
  UdpSocket server = BoundServer();
  UdpSocket client;
  // No Open comes before this: Connect has to work on a freshly constructed socket.
  ASSERT_TRUE(client.Connect(*server.LocalEndpoint()));
  ASSERT_TRUE(client.SetReceiveTimeout(20));
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(client.Receive(buffer).status, SocketStatus::TimedOut);
}

TEST(UdpSocketTest, ClosedSocketRefusesWork) {
  UdpSocket socket;
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(socket.Receive(buffer).status, SocketStatus::Closed);
  EXPECT_FALSE(socket.Send(buffer));
  EXPECT_FALSE(socket.SetReceiveTimeout(10));
  EXPECT_FALSE(socket.LocalEndpoint().has_value());
}

TEST(UdpSocketTest, ConnectedSocketIgnoresOtherSenders) {
  UdpSocket server = BoundServer();
  UdpSocket stranger = BoundServer();
  UdpSocket client;
  ASSERT_TRUE(client.Bind({kLoopback, 0}));
  ASSERT_TRUE(client.Connect(*server.LocalEndpoint()));
  ASSERT_TRUE(client.SetReceiveTimeout(20));
  const std::array<std::uint8_t, 1> junk{7};
  // The datagram goes to the client's real port, but from an endpoint other than the connected
  // one, so the client's Receive must time out rather than return it.
  ASSERT_TRUE(stranger.SendTo(junk, *client.LocalEndpoint()));
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(client.Receive(buffer).status, SocketStatus::TimedOut);
}

TEST(DnsTest, ResolvesLiteralsAndLocalhost) {
  EXPECT_EQ(platform::Dns::ResolveIPv4("127.0.0.1"), kLoopback);
  EXPECT_EQ(platform::Dns::ParseIPv4("10.1.2.3"), 0x0A010203u);
  EXPECT_FALSE(platform::Dns::ParseIPv4("10.1.2").has_value());
  EXPECT_FALSE(platform::Dns::ParseIPv4("localhost").has_value());
  EXPECT_FALSE(platform::Dns::ResolveIPv4("").has_value());
  EXPECT_EQ(platform::Dns::ResolveIPv4("localhost"), kLoopback);
  EXPECT_EQ((IPv4Endpoint{kLoopback, 123}.ToString()), "127.0.0.1:123");
}

// A resolver that knows one name while the network is "up", and counts what it is asked.
std::atomic<bool> networkUp{true};
std::atomic<int> asked{0};
std::optional<std::uint32_t> FakeLookup(const std::string& host) {
  ++asked;
  if (networkUp && host == "time.example") return 0x0A000001u;
  return std::nullopt;
}

TEST(DnsTest, CachedHostKeepsAnswersAnHourAndFailuresFiveMinutes) {
  platform::Dns::CachedHost cache(&FakeLookup);
  // The counter is a global, so it is cleared before the table's running totals are compared.
  asked = 0;
  struct Step {
    const char* what;
    void (*before)(platform::Dns::CachedHost&);
    const char* host;
    double now;
    std::optional<std::uint32_t> address;
    int lookups;  // asked of the resolver so far
  };
  const auto nothing = [](platform::Dns::CachedHost&) {};
  // The steps share one cache, so their order matters. The answer from 0 holds at 3599 and is
  // asked again at 3600; that failure holds at 3899 and lapses at 3900, 300 seconds later. The
  // lookups for "other.example" and then "time.example" show that one name is kept at a time.
  const Step steps[] = {
      {"first lookup", nothing, "time.example", 0.0, 0x0A000001u, 1},
      {"kept answer", [](auto&) { networkUp = false; }, "time.example", 3599.0, 0x0A000001u, 1},
      {"answer expired, network down", nothing, "time.example", 3600.0, std::nullopt, 2},
      {"kept failure", [](auto&) { networkUp = true; }, "time.example", 3899.0, std::nullopt, 2},
      {"failure expired", nothing, "time.example", 3900.0, 0x0A000001u, 3},
      {"another name is looked up", nothing, "other.example", 3901.0, std::nullopt, 4},
      {"and so is the first again", nothing, "time.example", 3902.0, 0x0A000001u, 5},
      {"forgetting a failure keeps an answer", [](auto& c) { c.ForgetFailure(); }, "time.example", 3903.0, 0x0A000001u,
       5},
      {"a forgotten answer is asked again", [](auto& c) { c.Forget(); }, "time.example", 3904.0, 0x0A000001u, 6},
      {"a dotted quad needs no resolver", nothing, "10.1.2.3", 3905.0, 0x0A010203u, 6},
      {"nor does an empty name", nothing, "", 3906.0, std::nullopt, 6},
      {"the answer survived both", nothing, "time.example", 3907.0, 0x0A000001u, 6},
      {"failure",
       [](auto& c) {
         // The network goes down before the answer is forgotten, so the next Resolve must ask
         // again and store a failure.
         networkUp = false;
         c.Forget();
       },
       "time.example", 3908.0, std::nullopt, 7},
      {"forgotten failure",
       [](auto& c) {
         networkUp = true;
         c.ForgetFailure();
       },
       "time.example", 3909.0, 0x0A000001u, 8},
  };
  for (const Step& step : steps) {
    step.before(cache);
    EXPECT_EQ(cache.Resolve(step.host, step.now), step.address) << step.what;
    EXPECT_EQ(asked.load(), step.lookups) << step.what;
    EXPECT_EQ(cache.lookups(), step.lookups) << step.what;
  }
}

TEST(TaskPoolTest, RunsJobsAndHandsBackResults) {
  platform::TaskPool pool(2);
  std::vector<std::future<int>> results;
  for (int i = 0; i < 8; ++i) results.push_back(pool.Run([i] { return i * i; }));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(results[i].get(), i * i);
  // An exception thrown in the job is kept in its future and comes out of get(), not on the worker
  // thread.
  auto failing = pool.Run([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
}

// The queue is a ring that grows when full: jobs run in the order posted, through growth and
// through the ring's wrap-around.
TEST(TaskPoolTest, PostedJobsRunInOrderThroughGrowthAndWrapAround) {
  // With a single worker, the order in which jobs finish is the order in which they were taken
  // from the queue.
  platform::TaskPool pool(1);
  std::mutex mutex;
  std::vector<int> ran;
  std::promise<void> release;
  auto gate = release.get_future().share();
  // Occupies the worker until release is set, so the 11 jobs posted next pile up in the queue.
  pool.Post([gate] { gate.wait(); });
  for (int i = 0; i < 11; ++i) {
    pool.Post([&, i] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(i);
    });
  }
  release.set_value();
  for (int round = 0; round < 3; ++round) {
    std::vector<std::future<int>> waits;
    for (int i = 0; i < 5; ++i) {
      // Numbering continues after the first 11 jobs: round 2, i 4 gives 11 + 10 + 4 = 25, hence
      // the 26 expected values.
      const int n = 11 + round * 5 + i;
      pool.Post([&, n] {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(n);
      });
    }
    // Acts as a barrier: the one worker reaches this job after the five before it, so get()
    // returns once they have run.
    waits.push_back(pool.Run([] { return 0; }));
    waits.back().get();
  }
  std::vector<int> expected(26);
  for (int i = 0; i < 26; ++i) expected[i] = i;
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(ran, expected);
}

TEST(TaskPoolTest, ShutdownDropsQueuedJobsAndBreaksTheirPromises) {
  // Declared outside the block because they are used after the pool is destroyed, and the gate
  // must outlive the job waiting on it.
  std::future<void> blocked;
  std::future<int> queued;
  std::promise<void> release;
  std::atomic<bool> started{false};
  std::thread opener;
  {
    platform::TaskPool pool(1);
    auto gate = release.get_future().share();
    blocked = pool.Run([gate, &started] {
      started = true;
      gate.wait();
    });
    queued = pool.Run([] { return 1; });
    EXPECT_FALSE(platform::IsReady(queued));
    while (!started) std::this_thread::yield();
    // The destructor must not run the queued job; it waits for the running one.
    opener = std::thread([&release] { release.set_value(); });
  }
  opener.join();
  EXPECT_TRUE(platform::IsReady(blocked));
  // The dropped job never set a value, so its future reports a broken promise.
  EXPECT_THROW(queued.get(), std::future_error);
}

TEST(StopwatchTest, MonotonicWithNanosecondFrequency) {
  EXPECT_EQ(platform::Stopwatch::Frequency(), 1'000'000'000);
  const auto a = platform::Stopwatch::GetTimestamp();
  const auto b = platform::Stopwatch::GetTimestamp();
  // Two readings may fall on the same tick, so equality is allowed.
  EXPECT_LE(a, b);
}

}  // namespace
