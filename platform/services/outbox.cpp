// The outbox file: one table of events in insertion order and a few counters. WAL journaling
// makes every Append durable against the process dying at any moment without an fsync per
// event; the worker thread is the only writer.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/services/services.h"

namespace platform::services {

namespace {

// Owns one prepared statement: the constructor compiles it or throws, the destructor finalizes it.
// Copying is deleted because two owners would finalize the same statement twice. Parameters are
// numbered from 1, result columns from 0.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("outbox: ") + sqlite3_errmsg(db));
    }
  }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // False means the statement finished; any other result but a row throws. A reading loop
  // therefore can't mistake an error halfway for the end of the rows.
  bool Step() {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("outbox: ") + sqlite3_errmsg(sqlite3_db_handle(s)));
    return false;
  }
  void Text(int i, const std::string& v) {
    // SQLite must take its own copy: AddCounter and Counter pass a temporary string that is gone
    // before Step runs. The explicit length keeps embedded zero bytes.
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
  std::string ColText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p != nullptr ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
  }
  std::int64_t ColInt(int i) const { return sqlite3_column_int64(s, i); }
};

}  // namespace

// The connection and its lock. The methods here don't lock; the Outbox methods take the mutex
// first, and taking it again inside would deadlock.
struct Outbox::Db {
  sqlite3* handle = nullptr;
  mutable std::mutex mutex;  // the tool and tests read while the worker writes
  ~Db() { sqlite3_close(handle); }
  void Exec(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error != nullptr ? error : sqlite3_errmsg(handle);
      sqlite3_free(error);
      throw std::runtime_error("outbox: " + message);
    }
  }
  // Creates the counter on first use, then adds to it: 3 followed by 2 leaves 5. Called inside the
  // transaction that deletes the rows, so the count and the deletion commit or roll back together.
  void AddCounter(const char* name, std::int64_t by) const {
    Stmt st(handle,
            "INSERT INTO counters(name, value) VALUES(?1, ?2) "
            "ON CONFLICT(name) DO UPDATE SET value = value + ?2");
    st.Text(1, name);
    st.Int(2, by);
    st.Step();
  }
  std::int64_t Counter(const char* name) const {
    Stmt st(handle, "SELECT value FROM counters WHERE name = ?1");
    st.Text(1, name);
    return st.Step() ? st.ColInt(0) : 0;
  }
};

Outbox::Outbox(const std::string& path, std::size_t capacity)
    : path_(path), capacity_(capacity < 1 ? 1 : capacity), db_(std::make_unique<Db>()) {
  const auto folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  // A failure here is passed over because the open below then fails and throws with the path.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  if (sqlite3_open_v2(path.c_str(), &db_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    throw std::runtime_error("outbox: cannot open " + path);
  }
  sqlite3_busy_timeout(db_->handle, 2000);
  db_->Exec("PRAGMA journal_mode=WAL");
  // In WAL mode this skips the sync at each commit. A commit survives the process dying, though
  // the latest ones may be lost in a power cut.
  db_->Exec("PRAGMA synchronous=NORMAL");
  // AUTOINCREMENT never hands out a seq again, even after its row is deleted. Remove relies on
  // this: a number from an earlier Peek can't match a newer event.
  db_->Exec(
      "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
      "body TEXT NOT NULL, held INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
}

Outbox::~Outbox() = default;

void Outbox::Append(const std::vector<OutboxEvent>& events) {
  std::vector<const OutboxEvent*> pointers;
  pointers.reserve(events.size());
  for (const auto& e : events) pointers.push_back(&e);
  Append(pointers);
}

// All events go in or none do. An id already in the table is skipped, so the first body and held
// flag stay. The seq of the passed events is ignored; the table assigns it.
void Outbox::Append(std::span<const OutboxEvent* const> events) {
  if (events.empty()) return;
  std::lock_guard lock(db_->mutex);
  db_->Exec("BEGIN IMMEDIATE");
  try {
    Stmt st(db_->handle, "INSERT OR IGNORE INTO events(id, body, held) VALUES(?1, ?2, ?3)");
    for (const OutboxEvent* e : events) {
      st.Text(1, e->id);
      st.Text(2, e->body);
      st.Int(3, e->held ? 1 : 0);
      st.Step();
      sqlite3_reset(st.s);
    }
    // Trimming before COMMIT means the file never shows more rows than the cap after an append.
    Trim();
    db_->Exec("COMMIT");
  } catch (...) {
    // Called directly rather than through Exec, so a failing rollback can't replace the exception
    // being rethrown. Unwinding has already finalized the statement.
    sqlite3_exec(db_->handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Inside the caller's transaction: drops the oldest rows beyond the cap and counts them.
void Outbox::Trim() {
  Stmt count(db_->handle, "SELECT COUNT(*) FROM events");
  count.Step();
  // Held rows count towards the cap and can be dropped too. With a cap of 1000 and 1003 rows, over
  // is 3 and the three lowest seq go. The signed cast lets a table below the cap give a negative
  // number instead of wrapping.
  const std::int64_t over = count.ColInt(0) - static_cast<std::int64_t>(capacity_);
  if (over <= 0) return;
  Stmt drop(db_->handle, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)");
  drop.Int(1, over);
  drop.Step();
  db_->AddCounter("dropped", over);
}

// Leaves the rows in place, so the same events come back until Remove deletes them; a failed
// upload needs no undo.
std::vector<OutboxEvent> Outbox::Peek(std::size_t limit) const {
  std::lock_guard lock(db_->mutex);
  Stmt st(db_->handle, "SELECT seq, id, body FROM events WHERE held = 0 ORDER BY seq LIMIT ?1");
  st.Int(1, static_cast<std::int64_t>(limit));
  std::vector<OutboxEvent> out;
  while (st.Step()) out.push_back({st.ColInt(0), st.ColText(1), st.ColText(2), false});
  return out;
}

std::vector<OutboxEvent> Outbox::All() const {
  std::lock_guard lock(db_->mutex);
  Stmt st(db_->handle, "SELECT seq, id, body, held FROM events ORDER BY seq");
  std::vector<OutboxEvent> out;
  while (st.Step()) out.push_back({st.ColInt(0), st.ColText(1), st.ColText(2), st.ColInt(3) != 0});
  return out;
}

void Outbox::Remove(const std::vector<OutboxEvent>& events, bool rejected) {
  if (events.empty()) return;
  std::lock_guard lock(db_->mutex);
  db_->Exec("BEGIN IMMEDIATE");
  try {
    Stmt st(db_->handle, "DELETE FROM events WHERE seq = ?1");
    std::int64_t removed = 0;
    for (const auto& e : events) {
      st.Int(1, e.seq);
      st.Step();
      // Adds 0 for a row that has gone since it was peeked, by trimming or Clear. Removing three
      // events of which one was trimmed adds 2 to the counter.
      removed += sqlite3_changes(db_->handle);
      sqlite3_reset(st.s);
    }
    db_->AddCounter(rejected ? "rejected" : "sent", removed);
    db_->Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_->handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Released rows keep their seq, so they upload ahead of waiting events that were appended later.
void Outbox::ReleaseHeld() {
  std::lock_guard lock(db_->mutex);
  db_->Exec("UPDATE events SET held = 0 WHERE held = 1");
}

void Outbox::DiscardHeld() {
  std::lock_guard lock(db_->mutex);
  db_->Exec("DELETE FROM events WHERE held = 1");
}

// Deletes held and waiting rows alike, but leaves the counters and the seq numbering as they were.
void Outbox::Clear() {
  std::lock_guard lock(db_->mutex);
  db_->Exec("DELETE FROM events");
}

OutboxCounts Outbox::Counts() const {
  std::lock_guard lock(db_->mutex);
  OutboxCounts c;
  // Each comparison yields 1 or 0, so held values 0, 0, 1 give 2 waiting and 1 held. SUM over an
  // empty table is NULL, which COALESCE turns into 0.
  Stmt st(db_->handle, "SELECT COALESCE(SUM(held = 0), 0), COALESCE(SUM(held = 1), 0) FROM events");
  st.Step();
  c.waiting = st.ColInt(0);
  c.held = st.ColInt(1);
  c.dropped = db_->Counter("dropped");
  c.rejected = db_->Counter("rejected");
  c.sent = db_->Counter("sent");
  return c;
}

// A lower cap applies at once: ten rows under a new cap of 4 lose the oldest six, which are added
// to dropped. A cap of 0 becomes 1.
void Outbox::SetCapacity(std::size_t capacity) {
  std::lock_guard lock(db_->mutex);
  capacity_ = capacity < 1 ? 1 : capacity;
  db_->Exec("BEGIN IMMEDIATE");
  Trim();
  db_->Exec("COMMIT");
}

}  // namespace platform::services
