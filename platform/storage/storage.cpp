/*
 * Keeps text and integer preferences in one SQLite table and offers helpers for the files beside
 * it. Opening tries the file for writing, falls back to a copy in memory when it can only be read,
 * and moves a damaged file aside before starting afresh. The first change after a commit opens a
 * transaction; later changes join it, and reads on the same connection already see them. A write
 * that fails inside that transaction is remembered until Save, which then rolls back instead of
 * committing. Destroying a store saves it first, so closing or replacing the default store also
 * commits what is pending.
 */
#include "platform/storage/storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/core.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The database's memory from a kept heap: every statement and commit makes and frees the same
// small blocks, which a warm game then takes from the kept lists. Set before main, ahead of any
// database (the library takes its allocator only before it first starts).
KeptHeap& DatabaseHeap() {
  static KeptHeap* heap = new KeptHeap;  // never destroyed: databases close during the exit
  return *heap;
}

// Returns false, leaving SQLite on its own allocator, when kept heaps are switched off or
// sqlite3_config refuses because the library has already started.
bool KeepDatabaseMemory() {
  if constexpr (!kKeptHeapsForLibraries) return false;
  // The entries are positional: allocate, free, resize, size of a block, rounded size, start,
  // shutdown, and the pointer handed to the last two.
  static const sqlite3_mem_methods methods{
      [](int size) { return DatabaseHeap().Allocate(static_cast<std::size_t>(size)); },
      [](void* block) { DatabaseHeap().Release(block); },
      [](void* block, int size) -> void* {
        const auto wanted = static_cast<std::size_t>(size);
        if (block == nullptr) return DatabaseHeap().Allocate(wanted);
        const std::size_t held = KeptHeap::SizeOf(block);
        // A block is resized in place while it is large enough. If SizeOf reports 64, a request
        // for 48 returns the same block, while one for 100 allocates anew, copies 64 bytes and
        // releases the old block.
        if (wanted <= held) return block;
        void* grown = DatabaseHeap().Allocate(wanted);
        // The old block is not released here: after a failed resize SQLite still owns it and goes
        // on using it.
        if (grown == nullptr) return nullptr;
        std::memcpy(grown, block, held);
        DatabaseHeap().Release(block);
        return grown;
      },
      [](void* block) { return static_cast<int>(KeptHeap::SizeOf(block)); },
      [](int size) { return static_cast<int>(KeptHeap::RoundUp(static_cast<std::size_t>(size))); },
      [](void*) { return SQLITE_OK; },
      [](void*) {},
      nullptr,
  };
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}
[[maybe_unused]] const bool databaseMemoryKept = KeepDatabaseMemory();

constexpr const char* kLogTag = "Storage";

// Owns one prepared statement. Finalizing null does nothing, so an unused one is fine, but a copy
// would finalize the same statement twice: pass it by reference.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// A failure at open that says the file itself is damaged, as opposed to one that says it
// cannot be reached right now (locked by another process, unreadable folder). Only the first
// kind moves the file aside: moving a sound store that is merely busy would lose the save.
struct DamagedStore : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowFor(sqlite3* handle, const std::string& message) {
  // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff gives 11, SQLITE_CORRUPT. A null handle means SQLite could not even allocate the
  // connection.
  const int code = handle != nullptr ? (sqlite3_errcode(handle) & 0xff) : SQLITE_NOMEM;
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) throw DamagedStore(message);
  throw std::runtime_error(message);
}

}  // namespace

// One connection with the five statements reused for its whole life. They are filled by
// PrepareStatements, once the table prefs exists.
struct PreferencesStore::Db {
  sqlite3* handle = nullptr;
  Statement get, set, remove, removeAll, keys;
  ~Db() {
    // Statements first: a connection with live statements refuses to close.
    for (Statement* s : {&get, &set, &remove, &removeAll, &keys}) {
      sqlite3_finalize(s->stmt);
      // The members' own destructors run after this body and finalize again; null makes that
      // second call harmless.
      s->stmt = nullptr;
    }
    // Closing rolls back a transaction still open, so whoever wants the pending writes must commit
    // before the Db goes.
    sqlite3_close(handle);
  }

  void Exec(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // The text is copied before it is freed. SQLite may leave error null when memory runs out,
      // hence the second source.
      std::string message = error != nullptr ? error : sqlite3_errmsg(handle);
      sqlite3_free(error);
      ThrowFor(handle, message);
    }
  }
  // Expects an empty Statement, since the pointer is overwritten without finalizing what it held.
  // The persistent flag tells SQLite that the statement will be kept for long; -1 reads the SQL up
  // to its closing zero.
  void Prepare(Statement& s, const char* sql) const {
    if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr) != SQLITE_OK) {
      ThrowFor(handle, sqlite3_errmsg(handle));
    }
  }
};

namespace {

// Takes the first free number: with prefs.sqlite3.corrupt-1 present, the file becomes
// prefs.sqlite3.corrupt-2. Earlier damaged files are thus never overwritten.
std::string MoveAside(const std::string& path) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    const std::string target = path + ".corrupt-" + std::to_string(n);
    if (fs::exists(target, ec)) continue;
    fs::rename(path, target, ec);
    if (ec) throw std::runtime_error("cannot move damaged store " + path + " aside: " + ec.message());
    // A journal or WAL of the damaged file must not be replayed into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      // The suffix goes after the new name, where SQLite looks for the log of the moved database.
      // Failures here are ignored, unlike those of the main rename.
      if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
    }
    return target;
  }
}

// Every statement is stepped and reset while the bound text is alive, so SQLite reads it in
// place instead of copying it (a save's blob is the largest value written).
void Bind(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

PreferencesStore::PreferencesStore(const std::string& folder) : path_(Files::Join(folder, kFileName)) {
  // SQLite creates a missing file but not a missing folder, so the folder has to come first.
  if (!Files::EnsureFolder(folder)) throw std::runtime_error("cannot create the data folder " + folder);
  Open();
}

PreferencesStore::PreferencesStore(const std::string& folder, ReadingOnly) : path_(Files::Join(folder, kFileName)) {
  readOnly_ = true;
  std::error_code ec;
  if (fs::exists(path_, ec)) {
    db_ = OpenInMemoryCopy(path_);
    return;
  }
  // Without a file, an empty database in memory takes its place, so the read methods need no
  // special case. The table must exist before PrepareStatements, whose SQL names it.
  db_ = std::make_unique<Db>();
  if (sqlite3_open_v2(":memory:", &db_->handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    throw std::runtime_error("out of memory");
  }
  db_->Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
  PrepareStatements(*db_);
}

PreferencesStore::~PreferencesStore() {
  // Has to run before db_ is destroyed, which would roll the writes back. The result is dropped,
  // but a failed commit is still logged and may still call the failure callback from here.
  if (db_ != nullptr) Save();
}

namespace {
// The store's file exists but this process may not write it.
struct ReadOnlyStore : std::runtime_error {
  using std::runtime_error::runtime_error;
};
}  // namespace

// Throws with SQLite's message when the file is not a sound store.
std::unique_ptr<PreferencesStore::Db> PreferencesStore::OpenChecked(const std::string& path) {
  // Held by a unique_ptr from the start, so each throw below also closes the connection.
  auto db = std::make_unique<PreferencesStore::Db>();
  if (sqlite3_open_v2(path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::error_code ec;
    // A file that is there and readable, yet does not open for writing, is reported as read-only;
    // Open then tries the copy in memory. Other failures go to ThrowFor to be sorted.
    if (fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0) {
      throw ReadOnlyStore(sqlite3_errmsg(db->handle));
    }
    ThrowFor(db->handle, db->handle != nullptr ? sqlite3_errmsg(db->handle) : "out of memory");
  }
  // SQLite falls back to reading a file it may not write.
  if (sqlite3_db_readonly(db->handle, "main") == 1) throw ReadOnlyStore("the file cannot be written");
  // From here on sqlite3_errcode reports extended codes, so code that compares it with a primary
  // code masks it with 0xff first.
  sqlite3_extended_result_codes(db->handle, 1);
  // Waits up to five seconds for another connection's lock. A lock that outlasts this ends in a
  // plain runtime_error, not DamagedStore, so Open leaves the file in place.
  sqlite3_busy_timeout(db->handle, 5000);
  // Another program's database is refused before anything (journal mode, our table) is added to it.
  {
    // The block finalizes both statements before the journal mode changes: SQLite refuses to
    // switch to WAL while another statement is running, and columns is left standing on its row.
    Statement tables;
    // SQLite opens files lazily. Preparing this query makes it read the schema, so a file that is
    // no database typically fails here and becomes DamagedStore through ThrowFor.
    db->Prepare(tables, "SELECT name FROM sqlite_master WHERE type = 'table'");
    std::string foreign;
    while (sqlite3_step(tables.stmt) == SQLITE_ROW) {
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables.stmt, 0));
      if (name != "prefs") foreign += (foreign.empty() ? "" : ", ") + name;
    }
    Statement columns;
    db->Prepare(columns, "SELECT group_concat(name, ', ') FROM pragma_table_info('prefs')");
    std::string prefsColumns;
    // group_concat over no rows yields one row holding NULL. The type test therefore leaves
    // prefsColumns empty when prefs does not exist yet, and the check below lets such a new file
    // through.
    if (sqlite3_step(columns.stmt) == SQLITE_ROW && sqlite3_column_type(columns.stmt, 0) == SQLITE_TEXT) {
      prefsColumns = reinterpret_cast<const char*>(sqlite3_column_text(columns.stmt, 0));
    }
    if (!foreign.empty()) throw std::runtime_error("not a preferences store: it holds the tables " + foreign);
    if (!prefsColumns.empty() && prefsColumns != "key, value") {
      throw std::runtime_error("not a preferences store: its table prefs has the columns " + prefsColumns);
    }
  }
  // WAL with full sync: a commit is on disk when Save returns, and a killed process never
  // leaves a half-written page behind.
  try {
    db->Exec("PRAGMA journal_mode=WAL");
  } catch (const std::runtime_error& e) {
    // A store in a folder that cannot be written: its file opens, its journal cannot be made.
    const int code = sqlite3_errcode(db->handle) & 0xff;
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM) throw ReadOnlyStore(e.what());
    throw;
  }
  db->Exec("PRAGMA synchronous=FULL");
  // The column value has no declared type, so SQLite keeps what was bound: the text "12" stays
  // text and the integer 12 stays an integer. GetString, GetInt and TypeOf rely on that.
  db->Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
  PrepareStatements(*db);
  return db;
}

// Checks the database before preparing anything on it. DamagedStore thrown from here makes Open
// move the file aside when it came through OpenChecked; through OpenInMemoryCopy it is just
// another runtime_error.
void PreferencesStore::PrepareStatements(Db& db) {
  {
    Statement check;
    db.Prepare(check, "PRAGMA quick_check");
    std::string verdict;
    if (sqlite3_step(check.stmt) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    } else {
      verdict = sqlite3_errmsg(db.handle);
    }
    if (verdict != "ok") throw DamagedStore("integrity check failed: " + verdict);
  }
  db.Prepare(db.get, "SELECT value FROM prefs WHERE key = ?1");
  db.Prepare(db.set,
             "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  db.Prepare(db.remove, "DELETE FROM prefs WHERE key = ?1");
  db.Prepare(db.removeAll, "DELETE FROM prefs");
  db.Prepare(db.keys, "SELECT key FROM prefs ORDER BY key");
}

// The whole file copied into a private in-memory database. Commits still in the write-ahead log
// (a process killed before it folded them in) are read through it; without a log the file is
// read as immutable, since in a read-only folder SQLite could not make the files a log needs.
std::unique_ptr<PreferencesStore::Db> PreferencesStore::OpenInMemoryCopy(const std::string& path) {
  // Closed on return; by then the backup has finished and the result no longer depends on the
  // file.
  Db file;
  std::error_code ec;
  const bool logged = fs::exists(path + "-wal", ec);
  char* uri = sqlite3_mprintf(logged ? "file:%q" : "file:%q?immutable=1", path.c_str());
  const int opened = sqlite3_open_v2(uri, &file.handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_free(uri);
  if (opened != SQLITE_OK)
    ThrowFor(file.handle, file.handle != nullptr ? sqlite3_errmsg(file.handle) : "out of memory");
  auto db = std::make_unique<Db>();
  if (sqlite3_open_v2(":memory:", &db->handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    throw std::runtime_error("out of memory");
  }
  // The destination comes first, the source second, and an error in starting is recorded on the
  // destination.
  sqlite3_backup* copy = sqlite3_backup_init(db->handle, "main", file.handle, "main");
  if (copy == nullptr) ThrowFor(db->handle, sqlite3_errmsg(db->handle));
  // -1 copies all pages in a single step. The result is kept aside so that the backup is finished,
  // and its resources released, whether or not the copy worked.
  const int stepped = sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  if (stepped != SQLITE_DONE) ThrowFor(file.handle, sqlite3_errstr(stepped));
  db->Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
  PrepareStatements(*db);
  return db;
}

// ReadOnlyStore and DamagedStore derive from runtime_error, so their handlers must stay above the
// general one. An exception thrown inside one handler is not caught by its neighbours; it leaves
// the constructor.
void PreferencesStore::Open() {
  try {
    db_ = OpenChecked(path_);
    return;
  } catch (const ReadOnlyStore& why) {
    db_.reset();
    try {
      db_ = OpenInMemoryCopy(path_);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("cannot open the preferences store " + path_ + ": " + why.what() + "; " + e.what());
    }
    readOnly_ = true;
    Logger::Log(LogType::Error, kLogTag,
                "The preferences store " + path_ + " cannot be written (" + why.what() +
                    "); it was read as it is and nothing this session changes will be saved");
    return;
  } catch (const DamagedStore& first) {
    db_.reset();
    std::error_code ec;
    // With no file at the path there is nothing to set aside, and the rename in MoveAside would
    // only hide the real error.
    if (!fs::exists(path_, ec))
      throw std::runtime_error("cannot create the preferences store " + path_ + ": " + first.what());
    movedAside_ = MoveAside(path_);
    Logger::Log(LogType::Error, kLogTag,
                "The preferences store " + path_ + " could not be read (" + first.what() + "); it was moved to " +
                    movedAside_ + " and a fresh store was started");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot open the preferences store " + path_ + ": " + e.what());
  }
  // Reached only after the damaged file was moved away, so the path is free and a new database is
  // created. A second failure goes straight to the caller.
  db_ = OpenChecked(path_);
}

void PreferencesStore::BeginIfNeeded() {
  // Autocommit is non-zero while no transaction is open. IMMEDIATE takes the write lock now, so a
  // lock conflict shows before any change is made. It surfaces as an exception from Exec, whereas
  // a failing write statement goes to WriteFailed.
  if (sqlite3_get_autocommit(db_->handle) != 0) db_->Exec("BEGIN IMMEDIATE");
}

namespace {
// Readies a shared statement for its next use on each way out of a method. Without the reset, the
// next bind would be refused as misuse; clearing the bindings drops pointers into the caller's
// text, which Bind did not copy.
struct Reset {
  sqlite3_stmt* stmt;
  ~Reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};
}  // namespace

bool PreferencesStore::HasKey(std::string_view key) const {
  Reset r{db_->get.stmt};
  Bind(r.stmt, 1, key);
  return sqlite3_step(r.stmt) == SQLITE_ROW;
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
  Reset r{db_->get.stmt};
  Bind(r.stmt, 1, key);
  // An integer entry gives the default rather than its digits: nothing is converted between types.
  if (sqlite3_step(r.stmt) != SQLITE_ROW || sqlite3_column_type(r.stmt, 0) != SQLITE_TEXT)
    return std::string(defaultValue);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(r.stmt, 0));
  // The length comes from SQLite, so zero bytes inside the text survive. The copy is made before r
  // resets the statement, which would invalidate the pointer.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(r.stmt, 0)));
}

int PreferencesStore::GetInt(std::string_view key, int defaultValue) const {
  Reset r{db_->get.stmt};
  Bind(r.stmt, 1, key);
  if (sqlite3_step(r.stmt) != SQLITE_ROW || sqlite3_column_type(r.stmt, 0) != SQLITE_INTEGER) return defaultValue;
  return sqlite3_column_int(r.stmt, 0);
}

void PreferencesStore::SetString(std::string_view key, std::string_view value) {
  BeginIfNeeded();
  Reset r{db_->set.stmt};
  Bind(r.stmt, 1, key);
  Bind(r.stmt, 2, value);
  // A failed write does not throw; it is noted for Save. The call comes while r still holds the
  // statement, so the message read there belongs to this step.
  if (sqlite3_step(r.stmt) != SQLITE_DONE) WriteFailed("Could not write " + std::string(key));
}

void PreferencesStore::SetInt(std::string_view key, int value) {
  BeginIfNeeded();
  Reset r{db_->set.stmt};
  Bind(r.stmt, 1, key);
  sqlite3_bind_int(r.stmt, 2, value);
  if (sqlite3_step(r.stmt) != SQLITE_DONE) WriteFailed("Could not write " + std::string(key));
}

void PreferencesStore::DeleteKey(std::string_view key) {
  BeginIfNeeded();
  Reset r{db_->remove.stmt};
  Bind(r.stmt, 1, key);
  // Deleting an absent key changes no row but still ends in SQLITE_DONE, so it is no failure.
  if (sqlite3_step(r.stmt) != SQLITE_DONE) WriteFailed("Could not delete " + std::string(key));
}

bool PreferencesStore::CopyValue(std::string_view from, std::string_view to) {
  // Needed for the result: with no source row the INSERT below would insert nothing and still
  // report SQLITE_DONE.
  if (!HasKey(from)) return false;
  BeginIfNeeded();
  Statement copy;
  db_->Prepare(copy,
               "INSERT INTO prefs (key, value) SELECT ?2, value FROM prefs WHERE key = ?1 "
               "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  Bind(copy.stmt, 1, from);
  Bind(copy.stmt, 2, to);
  if (sqlite3_step(copy.stmt) != SQLITE_DONE) {
    WriteFailed("Could not copy " + std::string(from));
    return false;
  }
  return true;
}

bool PreferencesStore::SameValue(std::string_view a, std::string_view b) const {
  Statement same;
  // An absent key makes its subquery NULL, and IS treats two NULLs as equal where = would yield
  // NULL. The text '1' and the integer 1 compare as different.
  db_->Prepare(same, "SELECT (SELECT value FROM prefs WHERE key = ?1) IS (SELECT value FROM prefs WHERE key = ?2)");
  Bind(same.stmt, 1, a);
  Bind(same.stmt, 2, b);
  return sqlite3_step(same.stmt) == SQLITE_ROW && sqlite3_column_int(same.stmt, 0) == 1;
}

std::string PreferencesStore::TypeOf(std::string_view key) const {
  Reset r{db_->get.stmt};
  Bind(r.stmt, 1, key);
  if (sqlite3_step(r.stmt) != SQLITE_ROW) return "absent";
  switch (sqlite3_column_type(r.stmt, 0)) {
    case SQLITE_TEXT:
      return "text";
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    // Only a blob is left here, since the column is declared NOT NULL.
    default:
      return "blob";
  }
}

void PreferencesStore::DeleteAll() {
  BeginIfNeeded();
  Reset r{db_->removeAll.stmt};
  if (sqlite3_step(r.stmt) != SQLITE_DONE) WriteFailed("Could not delete every key");
}

void PreferencesStore::WriteFailed(const std::string& what) {
  const std::string reason = what + ": " + sqlite3_errmsg(db_->handle);
  Logger::Log(LogType::Error, kLogTag, reason);
  // Keeps the first reason until Save clears it. SQLite may roll back by itself after some errors,
  // and a later write then opens a new transaction; this string is what still makes Save discard
  // that one.
  if (failedWrite_.empty()) failedWrite_ = reason;
}

void PreferencesStore::OnFirstSaveFailure(std::function<void(const std::string&)> tell) {
  onFirstFailure_ = std::move(tell);
}

bool PreferencesStore::Save() {
  if (readOnly_) {
    // The session keeps its writes in memory; the disk has none of them.
    if (sqlite3_get_autocommit(db_->handle) == 0) sqlite3_exec(db_->handle, "COMMIT", nullptr, nullptr, nullptr);
    // Leaves LastSaveFailed and the callback alone: a read-only session shows through ReadOnly()
    // instead.
    return false;
  }
  std::string failure;
  if (!failedWrite_.empty()) {
    // A save that lost one of its writes is dropped whole: committing the rest could leave an
    // index naming an entry that was never written.
    failure = failedWrite_;
    failedWrite_.clear();
    // If A is written, B fails and C is written, A and C are dropped too. The test is needed
    // because SQLite may already have ended the transaction, and ROLLBACK without one is an error.
    if (sqlite3_get_autocommit(db_->handle) == 0) sqlite3_exec(db_->handle, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    // Nothing is pending, so nothing is committed or counted. An earlier failure stays visible in
    // LastSaveFailed until a real commit succeeds.
    if (sqlite3_get_autocommit(db_->handle) != 0) return true;
    char* error = nullptr;
    if (sqlite3_exec(db_->handle, "COMMIT", nullptr, nullptr, &error) != SQLITE_OK) {
      // SQLite either rolled the transaction back or kept it open for the next Save to commit.
      failure = error != nullptr ? error : "unknown error";
    } else {
      ++commits_;
    }
    sqlite3_free(error);
  }
  if (failure.empty()) {
    lastSaveFailed_ = false;
    return true;
  }
  lastSaveFailed_ = true;
  lastFailure_ = failure;
  Logger::Log(LogType::Error, kLogTag, "Could not write the preferences store " + path_ + ": " + failure);
  if (!toldFailure_ && onFirstFailure_) {
    // Set before the call, so a callback that itself calls Save is not called again. A failure
    // that occurs before a callback is installed does not use up the one call.
    toldFailure_ = true;
    onFirstFailure_(failure);
  }
  return false;
}

std::vector<std::string> PreferencesStore::Keys() const {
  std::vector<std::string> keys;
  Reset r{db_->keys.stmt};
  // Includes keys not yet committed. The order is by bytes, so "B" comes before "a".
  while (sqlite3_step(r.stmt) == SQLITE_ROW)
    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(r.stmt, 0)));
  return keys;
}

namespace {
struct DefaultStore {
  std::string folder;
  std::unique_ptr<PreferencesStore> store;
};
DefaultStore& TheDefault() {
  static DefaultStore s;
  return s;
}
}  // namespace

PreferencesStore& PreferencesStore::Default() {
  DefaultStore& d = TheDefault();
  const std::string& set = Application::PersistentDataPath();
  // The usual case: an explicitly set folder that has not changed returns at once, without working
  // out the default path.
  if (d.store != nullptr && !set.empty() && d.folder == set) return *d.store;
  const std::string folder = set.empty() ? Application::DefaultPersistentDataPath() : set;
  if (d.store == nullptr || d.folder != folder) {
    // The old store commits and closes before the new one opens, and references to it end here. If
    // the new one throws, store stays null and the next call tries again.
    d.store.reset();
    d.store = std::make_unique<PreferencesStore>(folder);
    d.folder = folder;
  }
  return *d.store;
}

// References obtained from Default() are dead after this. The remembered folder may stay, as a
// null store alone forces a new opening.
void PreferencesStore::CloseDefault() { TheDefault().store.reset(); }

// ---- files --------------------------------------------------------------------------------

namespace Files {

std::string DataPath(std::string_view relative) {
  const fs::path rel{std::string(relative)};
  if (rel.is_absolute()) throw std::invalid_argument("data path must be relative: " + std::string(relative));
  // Compares whole parts: "a..b" is accepted, while "a/../b" is refused even though it would end
  // up inside the folder.
  for (const auto& part : rel) {
    if (part == "..")
      throw std::invalid_argument("data path must stay inside the data folder: " + std::string(relative));
  }
  std::string folder = Application::PersistentDataPath();
  if (folder.empty()) folder = Application::DefaultPersistentDataPath();
  return Join(folder, relative);
}

std::string Join(std::string_view folder, std::string_view name) {
  // Returning the bare name keeps a relative path relative; adding the slash would turn "x" into
  // "/x".
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // With an error code passed, a path that cannot be examined counts as absent instead of
  // throwing.
  return fs::exists(path, ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool EnsureFolder(const std::string& path) { return Application::EnsureFolder(path); }

std::optional<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file inserts no characters, which sets the fail bit on content, not on in. The result
  // is then an empty string, distinct from nullopt for a file that cannot be read.
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

bool WriteAtomically(const std::string& path, std::string_view content) {
  // The process id keeps two processes from sharing a temporary file. It lies in the target's
  // folder because a rename cannot cross filesystems.
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t at = 0;
  bool ok = true;
  while (ok && at < content.size()) {
    // One call may write only part: of 10000 bytes, if 4096 go out, the next call asks for the
    // remaining 5904. A return of 0 counts as failure, which keeps the loop from spinning.
    const ssize_t n = ::write(fd, content.data() + at, content.size() - at);
    if (n <= 0)
      ok = false;
    else
      at += static_cast<std::size_t>(n);
  }
  // Flushed before the rename; otherwise a power cut could leave the new name pointing at content
  // that never reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failure; with ok in front, the descriptor
  // would leak.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool Delete(const std::string& path) {
  std::error_code ec;
  // False also when there was nothing to delete. An empty folder is removed like a file.
  return fs::remove(path, ec);
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop never starts and the list is empty.
  // Subfolders are not entered.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // suffix. For "save.json" and ".json", the comparison starts at 9 - 5 = 4.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace Files

}  // namespace platform
