#include "bench/alloc_counter.h"

#include <link.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/core.h"

extern "C" {
// glibc's own allocator, under the names it exports for allocators that wrap it.
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_libraryAllocations{0};
std::atomic<bool> g_traceArmed{false};
// Capturing and tallying a stack allocates too; those inner allocations must not be traced.
thread_local bool t_inTrace = false;

std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, std::uint64_t>& TraceTally() {
  static auto* tally = new std::map<std::string, std::uint64_t>();
  return *tally;
}

void Count(std::atomic<std::uint64_t>& counter, bool library) {
  counter.fetch_add(1, std::memory_order_relaxed);
  if (!g_traceArmed.load(std::memory_order_relaxed) || t_inTrace) return;
  t_inTrace = true;
  // Skips this function and operator new or malloc itself. Every build type carries line tables,
  // so our own frames are told from the libraries' ones and named.
  std::string stack = platform::Logger::CaptureStackTrace(platform::StackTraceLogType::ScriptOnly, 2);
  if (library) stack.insert(0, "  [malloc]\n");
  {
    std::lock_guard<std::mutex> lock(TraceMutex());
    ++TraceTally()[std::move(stack)];
  }
  t_inTrace = false;
}

void Count() { Count(g_allocations, false); }
void CountLibrary() { Count(g_libraryAllocations, true); }
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t LibraryAllocationCount() { return g_libraryAllocations.load(std::memory_order_relaxed); }

void ArmAllocationTrace(bool armed) { g_traceArmed.store(armed, std::memory_order_relaxed); }

void PrintAllocationTrace(std::FILE* out, int top, int depth) {
  std::vector<std::pair<std::string, std::uint64_t>> rows;
  {
    std::lock_guard<std::mutex> lock(TraceMutex());
    rows.assign(TraceTally().begin(), TraceTally().end());
    TraceTally().clear();
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::uint64_t total = 0;
  for (const auto& row : rows) total += row.second;
  std::fprintf(out, "allocations traced: %llu from %zu stacks\n", static_cast<unsigned long long>(total), rows.size());
  // Without debug information the frames are bare addresses; the executable's load address turns
  // them into offsets that nm or addr2line can name.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* file) {
        std::fprintf(static_cast<std::FILE*>(file), "executable loaded at 0x%lx\n",
                     static_cast<unsigned long>(info->dlpi_addr));
        return 1;  // the first entry is the executable
      },
      out);
  for (int i = 0; i < top && i < static_cast<int>(rows.size()); ++i) {
    std::fprintf(out, "#%d: %llu allocations\n", i + 1, static_cast<unsigned long long>(rows[i].second));
    const std::string& stack = rows[i].first;
    std::size_t start = 0;
    for (int line = 0; line < depth && start < stack.size(); ++line) {
      std::size_t end = stack.find('\n', start);
      if (end == std::string::npos) end = stack.size();
      std::fprintf(out, "%.*s\n", static_cast<int>(end - start), stack.data() + start);
      start = end + 1;
    }
  }
}
}  // namespace bench

// operator new takes its memory from glibc directly, so that it is counted once, as new.
void* operator new(std::size_t size) {
  Count();
  if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }

// The C allocator replaced in the whole process (glibc lets a program define these), counting
// every allocation a library makes; freeing and sizes stay glibc's.
extern "C" {
void* malloc(std::size_t size) {
  CountLibrary();
  return __libc_malloc(size);
}
void free(void* p) { __libc_free(p); }
void* calloc(std::size_t count, std::size_t size) {
  CountLibrary();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  if (size != 0) CountLibrary();  // it may move the block: a new allocation as far as a frame goes
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  CountLibrary();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  CountLibrary();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  CountLibrary();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
