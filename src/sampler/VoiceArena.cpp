#include "sampler/VoiceArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VOICE_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VOICE_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VOICE_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define VOICE_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace voicearena {
namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Regions are carved in turn; a request above a quarter of one gets its own mapping.
constexpr std::size_t kRegion = 4 * kHugePage;
constexpr std::size_t kOwnMapping = kRegion / 4;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kGiveBackBytes = 16 * kPage;

// Writes every page of [p, p + n) once, keeping its bytes: fresh regions and
// pages given back below would otherwise be faulted in by the audio thread at
// the first note that reaches them.
void Touch(char* p, std::size_t n) {
  for (char* q = p; q < p + n;) {
    volatile char* c = q;
    *c = *c;
    q = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(q) + kPage) & ~(kPage - 1));
  }
}

std::size_t Rounded(std::size_t bytes) { return (std::max<std::size_t>(bytes, 1) + kLine - 1) & ~(kLine - 1); }

// `bytes` of fresh zeroed memory at a huge-page boundary, asked for huge pages
// when `huge` (not for cold memory: seldom read, it gains nothing from them,
// and a huge page is held in memory whole from the first byte written).
char* Map(std::size_t bytes, bool huge) {
  const std::size_t span = bytes + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  char* p = reinterpret_cast<char*>(aligned);
  if (huge && bytes >= kHugePage) madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

struct TArena {
  std::mutex Lock;
  char* Next = nullptr;
  char* End = nullptr;
  // Released blocks by size: a voice sized again takes its old place back.
  std::unordered_map<std::size_t, std::vector<char*>> Spare;
};

// Never destroyed: voices of static objects may outlive every other static.
TArena& Arena(bool cold) {
  static TArena* hot = new TArena;
  static TArena* coldArena = new TArena;
  return cold ? *coldArena : *hot;
}

// The bytes the arenas hold from the system, both kinds.
std::atomic<std::size_t>& Mapped() {
  static std::atomic<std::size_t> bytes{0};
  return bytes;
}

}  // namespace

void* Allocate(std::size_t bytes, bool cold) {
  const std::size_t n = Rounded(bytes);
  TArena& a = Arena(cold);
  std::lock_guard<std::mutex> lock(a.Lock);
  if (n > kOwnMapping) {
    const std::size_t whole = (n + kHugePage - 1) & ~(kHugePage - 1);
    char* p = Map(whole, !cold);
    Mapped() += whole;
    Touch(p, n);
    return p;
  }
  auto spare = a.Spare.find(n);
  if (spare != a.Spare.end() && !spare->second.empty()) {
    char* p = spare->second.back();
    spare->second.pop_back();
    VOICE_ARENA_UNPOISON(p, n);
    Touch(p, n);
    return p;
  }
  if (static_cast<std::size_t>(a.End - a.Next) < n) {
    // The rest of the old region stays unused: blocks of one size fill it again.
    a.Next = Map(kRegion, !cold);
    a.End = a.Next + kRegion;
    Mapped() += kRegion;
  }
  char* p = a.Next;
  a.Next += n;
  Touch(p, n);
  return p;
}

void Release(void* p, std::size_t bytes, bool cold) {
  if (!p) return;
  const std::size_t n = Rounded(bytes);
  TArena& a = Arena(cold);
  std::lock_guard<std::mutex> lock(a.Lock);
  if (n > kOwnMapping) {
    const std::size_t whole = (n + kHugePage - 1) & ~(kHugePage - 1);
    munmap(p, whole);
    Mapped() -= whole;
    return;
  }
  // A pool rebuilt at another size leaves its old voices' blocks unused until
  // blocks of their size are asked for again: their whole pages go back.
  if (n >= kGiveBackBytes) {
    const auto from = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kPage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  VOICE_ARENA_POISON(p, n);
  a.Spare[n].push_back(static_cast<char*>(p));
}

std::size_t MappedBytes() { return Mapped().load(); }

}  // namespace voicearena
