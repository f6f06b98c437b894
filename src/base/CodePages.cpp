#include "base/CodePages.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The main program, the program's own libraries and the maths library.
bool IsProgramObject(const char* name) {
  return !name || !*name || std::strstr(name, "libzarvo") != nullptr || std::strstr(name, "/libm.so") != nullptr;
}

// A frame of kMappedStackBytes, a byte of each page written; a real stack
// frame under the address sanitizer too, not one of its heap-made frames.
__attribute__((noinline, no_sanitize_address)) void TouchStack() {
  uint8_t pages[kMappedStackBytes];
  for (int i = 0; i < kMappedStackBytes; i += 1024) pages[i] = 0;
  pages[kMappedStackBytes - 1] = 0;
  // The writes are kept: the barrier may read them.
  __asm__ volatile("" : : "r"(pages) : "memory");
}

// Every page is read whole, red zones of the address sanitizer's globals among them.
__attribute__((no_sanitize_address)) int MapObjectPages(dl_phdr_info* info, size_t, void* pageSize) {
  if (!IsProgramObject(info->dlpi_name)) return 0;
  const auto page = *static_cast<const uintptr_t*>(pageSize);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    // Code and read-only data; written segments are touched as they are written.
    if (h.p_type != PT_LOAD || (h.p_flags & PF_W) || h.p_memsz == 0) continue;
    const uintptr_t from = (info->dlpi_addr + h.p_vaddr) & ~(page - 1);
    const uintptr_t to = info->dlpi_addr + h.p_vaddr + h.p_filesz;
    for (uintptr_t p = from; p < to; p += page) static_cast<void>(*reinterpret_cast<const volatile uint8_t*>(p));
  }
  return 0;
}

}  // namespace

void MapThreadStack() noexcept {
  thread_local bool mapped = false;
  if (mapped) return;
  mapped = true;
  TouchStack();
}

void MapProgramCode() {
  const long size = sysconf(_SC_PAGESIZE);
  uintptr_t page = size > 0 ? static_cast<uintptr_t>(size) : 4096;
  dl_iterate_phdr(&MapObjectPages, &page);
}
