#include "platform/core/runtime_library.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// What Open opened, by the name it was asked for: IfOpen runs every frame in a window's input
// room and must neither map a library nor allocate, so it asks this list, never the loader.
struct Opened {
  std::mutex mutex;
  std::array<std::pair<const char*, void*>, 16> libraries{};
  std::size_t count = 0;
};

Opened& OpenedLibraries() {
  static Opened opened;
  return opened;
}

void* Lookup(const Opened& opened, const char* soname) {
  for (std::size_t i = 0; i < opened.count; ++i) {
    if (std::strcmp(opened.libraries[i].first, soname) == 0) return opened.libraries[i].second;
  }
  return nullptr;
}

}  // namespace

void* RuntimeLibrary::Open(const char* soname, std::string* why) {
  Opened& opened = OpenedLibraries();
  std::lock_guard<std::mutex> lock(opened.mutex);
  if (void* handle = Lookup(opened, soname)) return handle;
  // Lazy binding: the library's own calls are bound when first made, as they were when linked.
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    if (why != nullptr) {
      const char* error = dlerror();
      *why = error != nullptr ? error : std::string("cannot open ") + soname;
    }
    return nullptr;
  }
  if (opened.count < opened.libraries.size()) opened.libraries[opened.count++] = {soname, handle};
  return handle;
}

void* RuntimeLibrary::IfOpen(const char* soname) {
  Opened& opened = OpenedLibraries();
  std::lock_guard<std::mutex> lock(opened.mutex);
  return Lookup(opened, soname);
}

void* RuntimeLibrary::Find(void* handle, const char* name, std::string* why) {
  void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
  if (symbol == nullptr && why != nullptr && why->empty()) *why = std::string(name) + " is missing";
  return symbol;
}

}  // namespace platform
