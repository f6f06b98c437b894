#include "base/CodePages.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

namespace {

long ThreadMinorFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// A callback's deep call: three quarters of the mapped stack in one frame.
__attribute__((noinline, no_sanitize_address)) void DeepCall() {
  uint8_t frame[kMappedStackBytes * 3 / 4];
  for (size_t i = 0; i < sizeof frame; i += 512) frame[i] = 1;
  __asm__ volatile("" : : "r"(frame) : "memory");
}

struct TRun {
  bool Map = false;
  long Faults = -1;
};

void* Body(void* arg) {
  auto& run = *static_cast<TRun*>(arg);
  if (run.Map) {
    MapThreadStack();
    MapThreadStack();  // a second call maps nothing more
  }
  const long before = ThreadMinorFaults();
  DeepCall();
  run.Faults = ThreadMinorFaults() - before;
  return nullptr;
}

// The deep call's page faults on a thread whose stack nobody has touched yet
// (its own fresh mapping, as a new thread's stack is).
long FaultsOnFreshStack(bool map) {
  constexpr size_t kStack = 1 << 20;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return -2;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kStack);
  TRun run{map, -1};
  pthread_t t;
  if (pthread_create(&t, &attr, &Body, &run) == 0) pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  munmap(stack, kStack);
  return run.Faults;
}

}  // namespace

TEST(CodePages, ThreadStackMappedBeforeADeepCallTakesNoFaultInIt) {
  // Without the mapping the deep call meets its pages' faults: the test can tell.
  EXPECT_GT(FaultsOnFreshStack(false), 0);
  EXPECT_EQ(FaultsOnFreshStack(true), 0);
}
