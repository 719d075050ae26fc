// The local collector: one loopback HTTP server with a route per service protocol. It checks
// what a real service would refuse (bad JSON, a missing key, a wrong signature) with the same
// kind of answer, so the clients' retry and drop paths run against it unchanged.
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/core.h"
#include "platform/services/services.h"

namespace platform::services {

using Json = nlohmann::ordered_json;

// Holds the collector's whole state. Server threads run the handlers, which validate a complete
// request and then hand its events to Store; the mutex guards the database steps, listener and
// repeats, which the Collector's readers touch from other threads. It isn't recursive, so code
// already holding it must not call anything that locks it again.
struct Collector::Impl {
  sqlite3* db = nullptr;
  std::string secret;
  mutable std::mutex mutex;
  std::function<void(const CollectorEvent&)> listener;
  // Lives in memory, so it starts from zero with every Collector even when the database file
  // already holds events.
  std::int64_t repeats = 0;
  httplib::Server server;
  std::thread thread;

  // Runs after serving has stopped, so no handler can still be using db. It also closes the handle
  // when the Collector constructor throws, because impl_ is by then a finished member.
  ~Impl() {
    if (db != nullptr) sqlite3_close(db);
  }

  // Copies the message before freeing SQLite's buffer, then throws. It takes no lock itself; Store
  // calls it with the mutex held.
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error != nullptr ? error : "sqlite error";
      sqlite3_free(error);
      throw std::runtime_error("collector: " + message);
    }
  }

  // Stores the events of one request in one transaction; reports each new one afterwards.
  void Store(const std::vector<CollectorEvent>& events) {
    // Points into the caller's vector, which outlives this call, so no event is copied for the
    // listener.
    std::vector<const CollectorEvent*> fresh;
    {
      std::lock_guard lock(mutex);
      Exec("BEGIN IMMEDIATE");
      sqlite3_stmt* st = nullptr;
      // The id alone is unique, across services too. OR IGNORE turns an id already stored into an
      // insert that changes nothing instead of an error.
      sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO events(id, service, name, body) VALUES(?1, ?2, ?3, ?4)", -1, &st,
                         nullptr);
      for (const auto& e : events) {
        sqlite3_bind_text(st, 1, e.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, e.service.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, e.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, e.body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        // An ignored insert reports 0 changes. A request with ids a, b, a on an empty table gives
        // two fresh events and raises repeats by 1.
        if (sqlite3_changes(db) > 0) {
          fresh.push_back(&e);
        } else {
          ++repeats;
        }
        // A stepped statement must be reset before new values can be bound for the next event.
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      Exec("COMMIT");
      // Runs after COMMIT, so a reported event is already stored. The mutex is still held here, so
      // a listener must not call OnEvent, StoredCount, RepeatCount or Events, and a slow one holds
      // up other requests.
      if (listener) {
        for (const auto* e : fresh) listener(*e);
      }
    }
  }

  // Building the body through Json escapes the quotes that some messages contain. The 400 and 401
  // used here count as Rejected for a client, which then gives the events up rather than retrying.
  static void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(Json{{"error", why}}.dump(), "application/json");
  }

  void Collect(const httplib::Request& req, httplib::Response& res) {
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // turns into a 400.
    const Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("eventList") || !body["eventList"].is_array()) {
      return Refuse(res, 400, "expected {\"eventList\":[...]}");
    }
    std::vector<CollectorEvent> events;
    for (const auto& e : body["eventList"]) {
      // The null default makes a missing key fail is_string just as a wrong type does. is_object
      // has to come first, because value() throws on anything but an object.
      if (!e.is_object() || !e.value("eventName", Json()).is_string() || !e.value("eventUUID", Json()).is_string() ||
          !e.value("userID", Json()).is_string()) {
        return Refuse(res, 400, "every event needs eventName, userID and eventUUID");
      }
      events.push_back({"collect", e["eventUUID"].get<std::string>(), e["eventName"].get<std::string>(), e.dump()});
    }
    // Reached after the whole list has passed, so one bad event refuses the request with none of
    // its events stored. An empty list is accepted and stores nothing.
    Store(events);
    res.status = 204;
  }

  void Design(const httplib::Request& req, httplib::Response& res) {
    // The signature covers the exact bytes received, so it is checked on the raw body; parsing and
    // dumping again could change spacing or number text.
    if (req.get_header_value("Authorization") != Wire::Signature(req.body, secret)) {
      return Refuse(res, 401, "signature does not match the body");
    }
    const Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_array()) return Refuse(res, 400, "expected a JSON array of events");
    std::vector<CollectorEvent> events;
    for (const auto& e : body) {
      if (!e.is_object() || !e.value("category", Json()).is_string() || !e.value("event_uuid", Json()).is_string()) {
        return Refuse(res, 400, "every event needs category and event_uuid");
      }
      // Category "design" with event_id "level:win" becomes "design:level:win". Without an
      // event_id the name ends in the colon.
      const std::string name = e["category"].get<std::string>() + ":" + e.value("event_id", std::string());
      events.push_back({"design", e["event_uuid"].get<std::string>(), name, e.dump()});
    }
    Store(events);
    res.status = 200;
    res.set_content("{}", "application/json");
  }

  void Session(const httplib::Request& req, httplib::Response& res) {
    std::string token, s2s, callback;
    // When a field appears twice, the last value wins, both here and in the stored object below.
    for (const auto& [k, v] : Wire::FormDecode(req.body)) {
      if (k == "app_token") token = v;
      if (k == "s2s") s2s = v;
      if (k == "callback_params") callback = v;
    }
    if (s2s != "1" || token.size() != 12) return Refuse(res, 400, "s2s=1 and a 12-character app_token are required");
    // callback_params is itself JSON text inside a form field, so it needs a second parse. An
    // absent field leaves callback empty, which fails to parse and is refused.
    const Json params = Json::parse(callback, nullptr, false);
    if (params.is_discarded() || !params.is_object() || !params.value("event_id", Json()).is_string()) {
      return Refuse(res, 400, "callback_params must carry the event id");
    }
    // The form is kept as one flat JSON object with its fields in arrival order; callback_params
    // stays a string within it.
    Json stored = Json::object();
    for (const auto& [k, v] : Wire::FormDecode(req.body)) stored[k] = v;
    Store({{"attribution", params["event_id"].get<std::string>(), "session", stored.dump()}});
    res.status = 200;
    res.set_content("{\"message\":\"Session tracked\"}", "application/json");
  }

  void Activities(const httplib::Request& req, httplib::Response& res) {
    std::string token, event, custom;
    for (const auto& [k, v] : Wire::FormDecode(req.body)) {
      if (k == "access_token") token = v;
      if (k == "event") event = v;
      if (k == "custom_events") custom = v;
    }
    // Tests for the separator alone: "123|abc" passes and "123" is refused.
    if (token.find('|') == std::string::npos) return Refuse(res, 400, "access_token must be app_id|client_token");
    if (event != "CUSTOM_APP_EVENTS") return Refuse(res, 400, "unsupported event type");
    const Json list = Json::parse(custom, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return Refuse(res, 400, "custom_events must be a JSON array");
    std::vector<CollectorEvent> events;
    for (const auto& e : list) {
      if (!e.is_object() || !e.value("_eventName", Json()).is_string() || !e.value("_eventId", Json()).is_string()) {
        return Refuse(res, 400, "every app event needs _eventName and _eventId");
      }
      events.push_back({"social", e["_eventId"].get<std::string>(), e["_eventName"].get<std::string>(), e.dump()});
    }
    Store(events);
    res.status = 200;
    res.set_content("{\"success\":true}", "application/json");
  }
};

Collector::Collector(const std::string& dbPath, std::string designSecret) : impl_(std::make_unique<Impl>()) {
  impl_->secret = std::move(designSecret);
  // SQLite can hand back a handle even when opening fails; ~Impl closes it after the throw.
  if (sqlite3_open_v2(dbPath.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    throw std::runtime_error("collector: cannot open " + dbPath);
  }
  sqlite3_busy_timeout(impl_->db, 2000);
  impl_->Exec("PRAGMA journal_mode=WAL");
  impl_->Exec(
      "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
      "service TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL)");
  // The raw pointer stays valid for the routes because the server that holds them is a member of
  // the same Impl.
  Impl* impl = impl_.get();
  auto route = [impl](void (Impl::*handler)(const httplib::Request&, httplib::Response&)) {
    return [impl, handler](const httplib::Request& req, httplib::Response& res) { (impl->*handler)(req, res); };
  };
  // Each pattern must match the whole path, and the leading .* takes in any base path, such as
  // /v17.0 before /123/activities.
  impl_->server.Post(R"(.*/v2/[^/]+/events)", route(&Impl::Design));
  // The hash part is optional, but when present it must be exactly 32 lower-case hex digits; 31
  // digits match no route.
  impl_->server.Post(R"(.*/[^/]+/bulk(/hash/[0-9a-f]{32})?)", route(&Impl::Collect));
  impl_->server.Post(R"(.*/session)", route(&Impl::Session));
  impl_->server.Post(R"(.*/[^/]+/activities)", route(&Impl::Activities));
}

// The server thread must be joined before impl_ goes, since it uses the Impl and destroying a
// joinable std::thread ends the process.
Collector::~Collector() { StopServing(); }

// Replaces the earlier listener; an empty function turns reporting off. Store calls the listener
// under this same mutex, so once this returns the old one is no longer running.
void Collector::OnEvent(std::function<void(const CollectorEvent&)> listener) {
  std::lock_guard lock(impl_->mutex);
  impl_->listener = std::move(listener);
}

// Binding happens on the calling thread, so a port already taken comes back as -1 before any
// thread exists. Call StopServing before starting again: assigning over a joinable std::thread
// ends the process.
int Collector::Start(int port) {
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (!impl_->server.bind_to_port("127.0.0.1", port)) {
    bound = -1;
  }
  if (bound < 0) return -1;
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // stop() before the loop runs would be lost and leave the thread serving forever.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

// The joinable check lets this run twice or without a Start. Stored events stay readable
// afterwards.
void Collector::StopServing() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Counts rows in the file, so events from earlier runs are included. Gives 0 when the query
// returns no row.
std::int64_t Collector::StoredCount() const {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(impl_->db, "SELECT COUNT(*) FROM events", -1, &st, nullptr);
  const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return n;
}

std::int64_t Collector::RepeatCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->repeats;
}

std::vector<CollectorEvent> Collector::Events() const {
  std::lock_guard lock(impl_->mutex);
  sqlite3_stmt* st = nullptr;
  // The column order follows the fields of CollectorEvent, service before id, unlike the order in
  // the INSERT.
  sqlite3_prepare_v2(impl_->db, "SELECT service, id, name, body FROM events ORDER BY seq", -1, &st, nullptr);
  std::vector<CollectorEvent> out;
  auto text = [st](int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p != nullptr ? std::string(p) : std::string();
  };
  while (sqlite3_step(st) == SQLITE_ROW) out.push_back({text(0), text(1), text(2), text(3)});
  sqlite3_finalize(st);
  return out;
}

}  // namespace platform::services
