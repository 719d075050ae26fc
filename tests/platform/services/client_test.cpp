// The clients against loopback servers: delivery, retry, rejection, holding and forgetting.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/core.h"
#include "platform/services/services.h"
#include "tests/platform/services/services_fixture.h"

namespace platform::services {
namespace {

using namespace std::chrono_literals;

UploadPolicy FastPolicy() {
  UploadPolicy p;
  p.flushInterval = 20ms;
  p.retryBase = 10ms;
  p.retryMax = 40ms;
  return p;
}

// Has no trailing slash, so a caller can append its own path, as with "/collect/api". Plain http
// passes the endpoint check because the host is loopback.
std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// A server whose answers a test scripts, counting requests.
struct ScriptedServer {
  httplib::Server server;
  std::thread thread;
  // Atomic because the handler raises it on a server thread while the test thread reads it.
  std::atomic<int> requests{0};
  int port = -1;
  explicit ScriptedServer(const std::function<int(int)>& statusForRequest) {
    // The pattern matches any path, so a client's POST is counted wherever it is sent. The script
    // is captured by copy, since the handler outlives the constructor's argument.
    server.Post(R"(.*)", [this, statusForRequest](const httplib::Request&, httplib::Response& res) {
      // Incremented before the call, so the script sees 1 for the first request.
      res.status = statusForRequest(++requests);
    });
    // Binding before the thread starts means the port is known, and can go into a URL, as soon as
    // the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  // Stopping comes first: it makes listen_after_bind return, and without that the join would wait
  // forever.
  ~ScriptedServer() {
    server.stop();
    thread.join();
  }
};

// A single false from Flush is no failure here, since a batch may be waiting for its next retry.
// Up to 100 tries with 10 ms between them give the retries time, and the limit keeps a broken
// client from hanging the test.
bool FlushUntilEmpty(OutboxClient& client) {
  for (int i = 0; i < 100; ++i) {
    if (client.Flush(2s)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

using ClientTest = DataFolderTest;

TEST_F(ClientTest, EveryClientDeliversItsEventsToTheCollectorOnce) {
  // The secret matches the one given to the DesignClient below; a batch signed with another one is
  // refused.
  Collector collector(":memory:", "design-secret");
  const int port = collector.Start();
  ASSERT_GT(port, 0);
  CollectClient collect(folder, {Url(port) + "/collect/api", "env-key", "hash-secret"}, FastPolicy());
  DesignClient design(folder, {Url(port), "game-key", "design-secret"}, FastPolicy());
  AttributionClient attribution(folder, {Url(port), "q4tm0rvx2kd9"}, FastPolicy());
  SocialClient social(folder, {Url(port), "1234", "token"}, FastPolicy());
  collect.Begin();
  collect.SetUploading(true);
  design.Begin();
  design.SetUploading(true);
  attribution.Begin();
  attribution.SetUploading(true);
  social.Begin();
  social.SetUploading(true);
  for (int i = 0; i < 120; ++i) collect.RecordEvent("runStarted", WireParams{{"n", std::int32_t{i}}});
  collect.RecordPurchase({"pack", "EUR", 0.99, "t-1", "INVALID", "INVALID"});
  design.RecordDesign("runEnded", 1.0f);
  design.RecordProgression("Start", "unlockedDino", 2);
  attribution.RecordSession();
  social.RecordAppEvent("fb_mobile_activate_app");
  for (OutboxClient* c : std::initializer_list<OutboxClient*>{&collect, &design, &attribution, &social}) {
    EXPECT_TRUE(FlushUntilEmpty(*c)) << c->Name();
  }
  // 120 runStarted + 1 purchase + 2 design events + 1 session + 1 social event = 125.
  EXPECT_EQ(collector.StoredCount(), 125);
  EXPECT_EQ(collector.RepeatCount(), 0);
  // Counts are per client: 120 events and the purchase, without those of the other three.
  EXPECT_EQ(collect.Counts().sent, 121);
  std::map<std::string, int> byName;
  for (const auto& e : collector.Events()) ++byName[e.service + "/" + e.name];
  EXPECT_EQ(byName["collect/runStarted"], 120);
  EXPECT_EQ(byName["collect/transaction"], 1);
  EXPECT_EQ(byName["design/design:runEnded"], 1);
  EXPECT_EQ(byName["design/progression:Start:unlockedDino"], 1);
  EXPECT_EQ(byName["attribution/session"], 1);
  EXPECT_EQ(byName["social/fb_mobile_activate_app"], 1);
}

TEST_F(ClientTest, EventsQueuedWhileTheCollectorIsDownArriveOnceAfterARelaunch) {
  // The probe only finds a free port. Once it is destroyed nothing listens there, so the first
  // client's uploads fail, and the later collector can take the same port.
  int port;
  {
    Collector probe(":memory:", "s");
    port = probe.Start();
  }
  {
    CollectClient client(folder, {Url(port), "env", ""}, FastPolicy());
    client.Begin();
    client.SetUploading(true);
    for (int i = 0; i < 30; ++i) client.RecordEvent("e", {});
    EXPECT_FALSE(client.Flush(2s));
    // A failed connection keeps the events: none is counted out of the queue, and all 30 are there
    // for the next client on this folder.
    EXPECT_EQ(client.Counts().waiting, 30);
  }
  Collector collector(":memory:", "s");
  // Must be the very port the first client was given; if something else has taken it meanwhile,
  // the test stops here.
  ASSERT_EQ(collector.Start(port), port);
  CollectClient relaunched(folder, {Url(port), "env", ""}, FastPolicy());
  relaunched.Begin();
  relaunched.SetUploading(true);
  relaunched.RecordEvent("after", {});
  EXPECT_TRUE(FlushUntilEmpty(relaunched));
  // 30 events left by the first client plus the one recorded after the relaunch.
  EXPECT_EQ(collector.StoredCount(), 31);
  EXPECT_EQ(collector.RepeatCount(), 0);
}

TEST_F(ClientTest, TransientFailuresAreRetriedUntilDelivered) {
  // Requests 1 and 2 get 503 and the third 204, so one event takes exactly three requests and is
  // still counted as sent once.
  ScriptedServer server([](int n) { return n <= 2 ? 503 : 204; });
  CollectClient client(folder, {Url(server.port), "env", ""}, FastPolicy());
  client.Begin();
  client.SetUploading(true);
  client.RecordEvent("e", {});
  EXPECT_TRUE(FlushUntilEmpty(client));
  EXPECT_EQ(server.requests.load(), 3);
  EXPECT_EQ(client.Counts().sent, 1);
}

TEST_F(ClientTest, APermanentRefusalDropsTheBatchWithOneLogLine) {
  struct Case {
    int status;
    bool dropped;
  };
  // 400, 403 and 404 would fail again on every try, so the batch is dropped. 429 and 500 may pass
  // later, so the events must stay.
  for (const Case c : {Case{400, true}, Case{403, true}, Case{404, true}, Case{429, false}, Case{500, false}}) {
    ScriptedServer server([&](int) { return c.status; });
    std::atomic<int> errors{0};
    const int listener = Logger::AddListener([&](const LogEntry& e) {
      if (e.type == LogType::Error && e.text.find("refused") != std::string::npos) ++errors;
    });
    {
      // Each status gets its own folder; otherwise events kept by the 429 case would be counted
      // again in the 500 case.
      CollectClient client(folder + "/" + std::to_string(c.status), {Url(server.port), "env", ""}, FastPolicy());
      client.Begin();
      client.SetUploading(true);
      for (int i = 0; i < 3; ++i) client.RecordEvent("e", {});
      // The result is ignored because it differs by case: with 429 or 500 the queue cannot become
      // empty.
      client.Flush(2s);
      const auto counts = client.Counts();
      EXPECT_EQ(counts.rejected, c.dropped ? 3 : 0) << c.status;
      EXPECT_EQ(counts.waiting, c.dropped ? 0 : 3) << c.status;
    }
    // Removed before errors goes out of scope, as the listener holds a reference to it, but after
    // the client is gone, so its last messages are still counted.
    Logger::RemoveListener(listener);
    EXPECT_EQ(errors.load(), c.dropped ? 1 : 0) << c.status;
  }
}

TEST_F(ClientTest, ABatchSignedWithTheWrongSecretIsRefused) {
  Collector collector(":memory:", "the-real-secret");
  const int port = collector.Start();
  DesignClient client(folder, {Url(port), "game", "a-wrong-secret"}, FastPolicy());
  client.Begin();
  client.SetUploading(true);
  client.RecordDesign("runEnded", 2.0f);
  client.Flush(2s);
  EXPECT_EQ(collector.StoredCount(), 0);
  // The refusal counts as permanent: the event leaves the queue as rejected and is not retried.
  EXPECT_EQ(client.Counts().rejected, 1);
}

// Queue entries are reused from event to event: a short event written where a long one was, and
// bursts longer than the queue held before, still reach the outbox whole, in order, each once.
TEST_F(ClientTest, ReusedQueueEntriesCarryEachEventWhole) {
  // With an empty address nothing can be uploaded, so the events stay in the outbox for the
  // comparison below.
  CollectClient client(folder, {"", "env", ""}, FastPolicy());
  client.Begin();
  const std::string longText(3000, 'x');
  std::vector<Uuid> ids;
  std::vector<std::string> texts;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) {
      // Even entries get 100 * i characters, from none at i = 0 up to 3000 (substr stops at the
      // end for i above 30); odd ones get just the number. Long and short texts so follow each
      // other, and leftovers of a longer one would show.
      texts.push_back(i % 2 == 0 ? longText.substr(0, static_cast<std::size_t>(100 * i)) : std::to_string(i));
      ids.push_back(client.RecordEvent("e", WireParams{{"t", texts.back()}}));
    }
    // Waits until the round is in the outbox, so that the next round can meet entries already
    // used.
    ASSERT_TRUE(client.Commit(2s));
  }
  client.Stop();
  // The cap of 1000 is well above the 3 * 40 events recorded, so none is dropped on opening.
  const auto stored = Outbox(client.OutboxPath(), 1000).All();
  ASSERT_EQ(stored.size(), ids.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].id, ids[i].View()) << i;
    const auto body = nlohmann::json::parse(stored[i].body);
    EXPECT_EQ(body["eventUUID"], ids[i].ToString()) << i;
    // The recorded "t" and the "platform" parameter that is added to each event.
    EXPECT_EQ(body["eventParams"].size(), 2u) << i;
    EXPECT_EQ(body["eventParams"]["t"], texts[i]) << i;
  }
}

TEST_F(ClientTest, HeldEventsGoOnlyAfterReleaseAndForgetMeReplacesTheQueue) {
  Collector collector(":memory:", "s");
  const int port = collector.Start();
  CollectClient client(folder, {Url(port), "env", ""}, FastPolicy());
  client.Begin();
  client.SetUploading(true);
  // The third argument records the event as held: it is stored, but a flush passes it over until
  // ReleaseHeld.
  client.RecordEvent("startVersion", {}, true);
  client.Flush(2s);
  EXPECT_EQ(collector.StoredCount(), 0);
  client.ReleaseHeld();
  EXPECT_TRUE(FlushUntilEmpty(client));
  EXPECT_EQ(collector.StoredCount(), 1);

  // Read before ForgetMe, which replaces the id.
  const std::string userBefore = InstallationId(folder);
  client.RecordEvent("held", {}, true);
  client.ForgetMe();
  EXPECT_TRUE(FlushUntilEmpty(client));
  const auto events = collector.Events();
  // startVersion and the forget notice; the event held just before ForgetMe never arrives.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "ddnaForgetMe");
  // The notice must name the old user, since that is whose data it concerns, while the folder
  // already has a new id.
  EXPECT_NE(events[1].body.find(userBefore), std::string::npos);
  EXPECT_NE(InstallationId(folder), userBefore);
  EXPECT_EQ(client.Counts().held, 0);
}

TEST_F(ClientTest, NothingIsUploadedUntilUploadingIsSwitchedOn) {
  Collector collector(":memory:", "s");
  const int port = collector.Start();
  CollectClient client(folder, {Url(port), "env", ""}, FastPolicy());
  client.Begin();
  client.RecordEvent("e", {});
  // False because the event is still waiting, although the collector is up and the event is not
  // held.
  EXPECT_FALSE(client.Flush(1s));
  EXPECT_EQ(collector.StoredCount(), 0);
  client.SetUploading(true);
  EXPECT_TRUE(FlushUntilEmpty(client));
  EXPECT_EQ(collector.StoredCount(), 1);
}

TEST_F(ClientTest, WithoutAnEndpointEventsStayQueued) {
  {
    CollectClient client(folder, {"", "env", ""}, FastPolicy());
    client.Begin();
    client.SetUploading(true);
    client.RecordEvent("e", {});
    client.Flush(1s);
    EXPECT_FALSE(client.HasEndpoint());
  }
  // Opened after the client's scope has ended, so this reads what was left on disk.
  Outbox box(folder + "/outbox/DeltaDNA.sqlite3", 10);
  EXPECT_EQ(box.Counts().waiting, 1);
}

TEST(EndpointTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
  struct Case {
    const char* url;
    bool accepted;
    bool secure;
    const char* host;
    int port;
    const char* base;
  };
  const Case cases[] = {
      {"https://collect.example.net/collect/api/", true, true, "collect.example.net", 443, "/collect/api"},
      {"https://api.example.com:8443", true, true, "api.example.com", 8443, ""},
      {"http://127.0.0.1:9000/x", true, false, "127.0.0.1", 9000, "/x"},
      {"http://localhost", true, false, "localhost", 80, ""},
      {"http://[::1]:81", true, false, "::1", 81, ""},
      {"http://collect.example.net", false, false, "", 0, ""},
      {"http://127.0.0.1.evil.example", false, false, "", 0, ""},
      {"ftp://127.0.0.1", false, false, "", 0, ""},
      {"https://user@host", false, false, "", 0, ""},
      {"https://host:99999", false, false, "", 0, ""},
      {"https://:80", false, false, "", 0, ""},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto e = Endpoint::Parse(c.url, &why);
    ASSERT_EQ(e.has_value(), c.accepted) << c.url << " " << why;
    if (!e) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(e->secure, c.secure) << c.url;
    EXPECT_EQ(e->host, c.host) << c.url;
    EXPECT_EQ(e->port, c.port) << c.url;
    EXPECT_EQ(e->basePath, c.base) << c.url;
  }
}

TEST(EndpointTest, AnHttpsServerWithoutATrustedCertificateIsNotDelivered) {
  // A plain server behind an https address: the handshake fails, so the batch waits.
  httplib::Server plain;
  plain.Post(R"(.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  const int port = plain.bind_to_any_port("127.0.0.1");
  std::thread t([&] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::sleep_for(1ms);
  const auto e = Endpoint::Parse("https://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(e);
  // The server would answer 204 to a plain request, so Retry shows that the request never got
  // through. It must not be a refusal, which would drop the events.
  EXPECT_EQ(Post(*e, {"/x", "application/json", "{}", {}}), SendOutcome::Retry);
  plain.stop();
  t.join();
}

TEST(RetryDelayTest, DoublesFromTheBaseUpToTheCeilingScaledByJitter) {
  UploadPolicy p;
  p.retryBase = 1000ms;
  p.retryMax = 60000ms;
  struct Case {
    int failures;
    double jitter;
    std::int64_t ms;
  };
  // The delay is base * 2^(failures - 1), capped, then multiplied by the jitter: 3 failures at 0.5
  // give 4000 * 0.5 = 2000, and 7 give 64000, capped to 60000. 200 failures must not overflow:
  // 60000 * 0.75 = 45000. A jitter of 0.1 gives 500 rather than 100, so the scaling has a lower
  // limit.
  for (const Case c : {Case{1, 1.0, 1000}, Case{2, 1.0, 2000}, Case{3, 0.5, 2000}, Case{6, 1.0, 32000},
                       Case{7, 1.0, 60000}, Case{200, 0.75, 45000}, Case{1, 0.1, 500}}) {
    EXPECT_EQ(RetryDelay(p, c.failures, c.jitter).count(), c.ms) << c.failures << " " << c.jitter;
  }
}

}  // namespace
}  // namespace platform::services
