// The storage room: the key-value preferences store (one SQLite database in the persistent data
// folder) and file helpers for that folder. Writes collect in an open transaction that Save()
// commits, so a crash at any moment leaves either the old or the new values, never a mix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PreferencesStore {
public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Opens (creating when missing) <folder>/prefs.sqlite3. A file that is not a readable
  // database is moved aside to <file>.corrupt-<n> (kept, never deleted), reported once through
  // the log with that path, and a fresh store starts. A store that can be read but not
  // written (a read-only folder or file) is read into memory: the session sees its own writes,
  // Save returns false and the file stays as it was. Throws std::runtime_error, touching
  // nothing, when no store can be used there (the path is a folder, another program's
  // database, a folder that cannot be written without a store in it, a full disk).
  explicit PreferencesStore(const std::string& folder);
  // For tools that only look: the store read into memory as it is on disk; nothing is created,
  // moved or written (an absent store reads as empty). Throws std::runtime_error, touching
  // nothing, when the file is not a readable store.
  struct ReadingOnly {};
  PreferencesStore(const std::string& folder, ReadingOnly);
  ~PreferencesStore();  // commits pending writes
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  // The store of the application's persistent data folder, opened on first use; re-opened when
  // the data folder changed since.
  static PreferencesStore& Default();
  // Commits and closes the default store (tests and the quit path); the next Default() re-opens.
  static void CloseDefault();

  bool HasKey(std::string_view key) const;
  // A text entry, or defaultValue when absent or stored as an integer.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  // An integer entry, or defaultValue when absent or stored as a text.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, int value);
  void DeleteKey(std::string_view key);
  // Copies the value under from, whatever its type, to to (replacing it). False when from is absent.
  bool CopyValue(std::string_view from, std::string_view to);
  // True when both keys hold the same value of the same type (two absent keys are equal).
  bool SameValue(std::string_view a, std::string_view b) const;
  // "text", "integer", "blob", "real" or "absent".
  std::string TypeOf(std::string_view key) const;
  void DeleteAll();
  // Commits every write since the last Save to disk. False (and logged) when the commit failed
  // or one of those writes did (a full disk, say): then a save is never committed in part; what
  // the disk holds is the last good Save, and the next Save tries again with what follows.
  bool Save();
  // The latest Save failed; cleared by the next one that commits.
  bool LastSaveFailed() const { return lastSaveFailed_; }
  // Transactions committed to disk since the store was opened (benchmarks count them per save).
  std::uint64_t CommitCount() const { return commits_; }
  const std::string& LastSaveFailure() const { return lastFailure_; }
  // Called once in the store's life, with the reason, the first time a Save fails.
  void OnFirstSaveFailure(std::function<void(const std::string&)> tell);

  // Every key in the store, sorted (tools and tests).
  std::vector<std::string> Keys() const;
  const std::string& Path() const { return path_; }
  // Path the damaged database was moved to at open, empty when it opened cleanly.
  const std::string& MovedAsidePath() const { return movedAside_; }
  // The file could be read but not written: nothing this session writes reaches the disk.
  bool ReadOnly() const { return readOnly_; }

private:
  struct Db;
  static std::unique_ptr<Db> OpenChecked(const std::string& path);
  static std::unique_ptr<Db> OpenInMemoryCopy(const std::string& path);
  static void PrepareStatements(Db& db);
  void Open();
  void BeginIfNeeded();
  void WriteFailed(const std::string& what);
  std::string path_;
  std::string movedAside_;
  bool readOnly_ = false;
  std::string failedWrite_;  // the first write that failed in the open transaction
  bool lastSaveFailed_ = false;
  std::uint64_t commits_ = 0;
  std::string lastFailure_;
  bool toldFailure_ = false;
  std::function<void(const std::string&)> onFirstFailure_;
  std::unique_ptr<Db> db_;
};

// File and folder helpers. Paths are plain filesystem paths; DataPath() builds one inside the
// persistent data folder and refuses names that would leave it.
namespace Files {
// <persistent data folder>/<relative>. Throws std::invalid_argument for an absolute name or
// one with a ".." part.
std::string DataPath(std::string_view relative);
std::string Join(std::string_view folder, std::string_view name);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// Creates the folder and its parents, owner-only. True when it exists afterwards.
bool EnsureFolder(const std::string& path);
std::optional<std::string> ReadAll(const std::string& path);
// Writes a temporary file beside the target, flushes it to disk and renames it over the target,
// so readers see the old or the new content. False on any failure (the target is untouched).
bool WriteAtomically(const std::string& path, std::string_view content);
bool Delete(const std::string& path);
// Names (not paths) of the regular files in the folder whose names end with suffix, in the
// order the folder lists them.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix = {});
}  // namespace Files

}  // namespace platform
