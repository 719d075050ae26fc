// Shared libraries opened while the game runs instead of linked into the executable. Everything a
// linked library brings is mapped and relocated before main on every start; opened here, a
// library (and the libraries it needs) costs nothing in a process that never calls it: the
// window's and the devices' libraries in a headless run, say.
#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

class RuntimeLibrary {
public:
  // Opens soname once (the handle is kept for the life of the process; later calls return it).
  // Null, with the reason in *why, when it cannot be opened.
  static void* Open(const char* soname, std::string* why);
  // The handle when Open opened the library already, else null; never maps it, never allocates.
  // soname must live as long as the process (a literal).
  static void* IfOpen(const char* soname);
  // The symbol called name, or null and "<name> is missing" in *why when *why is still empty.
  static void* Find(void* handle, const char* name, std::string* why);
};

// A table of function pointers filled from one library the first time it is wanted, from any
// thread. Table holds the pointers and has `template <class F> void ForEach(F&& f)` calling
// f(slot, "symbol") for each of them. A library that is missing, or misses a function, is not
// tried again.
template <class Table>
class RuntimeFunctions {
public:
  constexpr explicit RuntimeFunctions(const char* soname) : soname_(soname) {}

  // Opens the library if no one has yet. Null, with the reason in *why (when given).
  const Table* Load(std::string* why = nullptr) { return Get(true, why); }
  // The table only if the library was opened already (by this table or another one): a process
  // that never opened it has nothing of it running.
  const Table* IfOpen() { return Get(false, nullptr); }
  // The table, for code that runs only once the library was opened (throws std::logic_error when
  // it was not).
  const Table& Opened() {
    const Table* table = IfOpen();
    if (table == nullptr) throw std::logic_error(std::string(soname_) + " is used before it was opened");
    return *table;
  }

private:
  const Table* Get(bool open, std::string* why) {
    if (const Table* table = ready_.load(std::memory_order_acquire)) return table;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const Table* table = ready_.load(std::memory_order_acquire)) return table;
    if (failure_.empty()) {
      void* handle = open ? RuntimeLibrary::Open(soname_, &failure_) : RuntimeLibrary::IfOpen(soname_);
      if (handle != nullptr) {
        Table found;
        found.ForEach([&](auto& slot, const char* name) {
          slot =
              reinterpret_cast<std::remove_reference_t<decltype(slot)>>(RuntimeLibrary::Find(handle, name, &failure_));
        });
        if (failure_.empty()) {
          table_ = found;
          ready_.store(&table_, std::memory_order_release);
          return &table_;
        }
      }
    }
    if (why != nullptr) *why = failure_.empty() ? std::string(soname_) + " is not open" : failure_;
    return nullptr;
  }

  const char* soname_;
  std::mutex mutex_;
  std::atomic<const Table*> ready_{nullptr};
  Table table_{};
  std::string failure_;
};

}  // namespace platform

// The table RuntimeFunctions fills for the SDL functions an X-list names without their prefix:
//   #define SDL_CALLS(X) X(GetError) X(PollEvent)
//   PLATFORM_SDL_TABLE(SdlCalls, SDL_CALLS);
// declares struct SdlCalls with a pointer of each function's own type, called as the function is.
#define PLATFORM_SDL_SLOT(name) decltype(&::SDL_##name) name = nullptr;
#define PLATFORM_SDL_VISIT(name) f(name, "SDL_" #name);
#define PLATFORM_SDL_TABLE(Table, CALLS) \
  struct Table {                         \
    CALLS(PLATFORM_SDL_SLOT)             \
    template <class F>                   \
    void ForEach(F&& f) {                \
      CALLS(PLATFORM_SDL_VISIT)          \
    }                                    \
  }
