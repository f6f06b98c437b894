#include "base/RealTime.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Plain thread-locals: no constructor, so operator new may read them at any time.
thread_local const char* t_routine = nullptr;
thread_local uint64_t t_allocations = 0;

}  // namespace

TRealTimeScope::TRealTimeScope(const char* routine) noexcept : Previous_(t_routine) {
  t_routine = routine ? routine : "real-time entry";
}

TRealTimeScope::~TRealTimeScope() { t_routine = Previous_; }

bool IsRealTimeThread() noexcept { return t_routine != nullptr; }
const char* RealTimeRoutine() noexcept { return t_routine; }
uint64_t ThreadAllocationCount() noexcept { return t_allocations; }

TRealTimeAllocationPermit::TRealTimeAllocationPermit() noexcept : Saved_(t_routine) { t_routine = nullptr; }
TRealTimeAllocationPermit::~TRealTimeAllocationPermit() { t_routine = Saved_; }

#if ZARVO_REALTIME_CHECKS

// The checking operator new: counts, refuses on a marked thread, forwards to
// malloc (which the sanitizers watch) so it coexists with them.
namespace {

void WriteText(const char* s) {
  if (s) (void)!write(2, s, std::strlen(s));
}

void CheckAllocation() {
  ++t_allocations;
  if (const char* routine = t_routine) {
    t_routine = nullptr;  // the report itself must not recurse
    WriteText("real-time violation: heap allocation inside ");
    WriteText(routine);
    WriteText("\n");
    std::abort();
  }
}

void* Allocate(std::size_t n) {
  CheckAllocation();
  if (n == 0) n = 1;
  for (;;) {
    if (void* p = std::malloc(n)) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
  CheckAllocation();
  const std::size_t align = static_cast<std::size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(a);
  if (n == 0) n = 1;
  for (;;) {
    void* p = nullptr;
    if (posix_memalign(&p, align, n) == 0) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(n, a);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
