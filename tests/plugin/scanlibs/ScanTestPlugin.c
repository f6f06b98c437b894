/* Libraries for the plug-in scan tests, one per SCAN_VARIANT: a well-behaved
   effect and instrument, and entries that crash, hang, are missing or answer a
   bad magic, a card library, and one that asks the process to stop (SIGTERM)
   while it loads. Plain C so the test program's source glob
   (C++ only) leaves it alone. */
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#define SCAN_EFFECT 1
#define SCAN_SYNTH 2
#define SCAN_CRASH 3
#define SCAN_HANG 4
#define SCAN_NOENTRY 5
#define SCAN_BADMAGIC 6
#define SCAN_CARD 7
#define SCAN_STOP 8

typedef struct ScanEffect ScanEffect;
typedef intptr_t (*ScanCallback)(ScanEffect*, int32_t, int32_t, intptr_t, void*, float);

struct ScanEffect {
  int32_t magic;
  ScanCallback dispatcher;
  void* process;
  void* setParameter;
  void* getParameter;
  int32_t numPrograms, numParams, numInputs, numOutputs, flags;
  intptr_t reserved1, reserved2;
  int32_t initialDelay, realQualities, offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueId, version;
  void* processReplacing;
  void* processDoubleReplacing;
  char future[56];
};

#define SCAN_MAGIC (('V' << 24) | ('s' << 16) | ('t' << 8) | 'P')

// Unused by the variants without an entry point.
__attribute__((unused)) static ScanEffect scanEffect;

__attribute__((unused)) static intptr_t ScanDispatcher(ScanEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  (void)e; (void)index; (void)value; (void)opt;
  if (opcode == 48 && ptr) { /* product string */
#if SCAN_VARIANT == SCAN_SYNTH
    strcpy((char*)ptr, "  Scan Test Synth ");
#else
    strcpy((char*)ptr, "Scan Test Effect");
#endif
    return 1;
  }
  return 0;
}

#if SCAN_VARIANT != SCAN_NOENTRY && SCAN_VARIANT != SCAN_CARD
static ScanEffect* ScanEntry(ScanCallback host) {
  (void)host;
#if SCAN_VARIANT == SCAN_CRASH
  // Read back through a volatile pointer: the compiler cannot see the address.
  volatile int* volatile nowhere = (volatile int*)(uintptr_t)16;
  *nowhere = 1;
#elif SCAN_VARIANT == SCAN_HANG
  for (;;) pause();
#elif SCAN_VARIANT == SCAN_STOP
  raise(SIGTERM);
#endif
  memset(&scanEffect, 0, sizeof scanEffect);
  scanEffect.magic = SCAN_MAGIC;
#if SCAN_VARIANT == SCAN_BADMAGIC
  scanEffect.magic = ('X' << 24) | ('s' << 16) | ('t' << 8) | 'P';
#endif
  scanEffect.dispatcher = ScanDispatcher;
  scanEffect.numInputs = 2;
  scanEffect.numOutputs = 2;
#if SCAN_VARIANT == SCAN_SYNTH
  scanEffect.flags = 1 << 8;
#endif
  return &scanEffect;
}
#endif

#if SCAN_VARIANT == SCAN_SYNTH
/* The older entry name only. */
__attribute__((visibility("default"))) ScanEffect* ScanMainEntry(ScanCallback host) __asm__("main");
ScanEffect* ScanMainEntry(ScanCallback host) { return ScanEntry(host); }
#elif SCAN_VARIANT != SCAN_NOENTRY && SCAN_VARIANT != SCAN_CARD
__attribute__((visibility("default"))) ScanEffect* VSTPluginMain(ScanCallback host) { return ScanEntry(host); }
#endif

#if SCAN_VARIANT == SCAN_CARD
__attribute__((visibility("default"))) int issynthcard(void) { return 1; }
#endif

#if SCAN_VARIANT == SCAN_NOENTRY
__attribute__((visibility("default"))) int scan_nothing_here(void) { return 0; }
#endif
