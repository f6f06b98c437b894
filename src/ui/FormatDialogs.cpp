/*
 * One atomic pointer selects which dialogs callers get, and while it is null a static headless
 * object stands in, so a lookup never yields null.
 */
#include "ui/FormatDialogs.h"

#include <atomic>

namespace {
std::atomic<FormatDialogs*> g_installed{nullptr};
}  // namespace

bool HeadlessFormatDialogs::EditExportFormat(std::vector<uint8_t>&, uintptr_t) { return false; }

FormatDialogs& FormatDialogServices() {
  static HeadlessFormatDialogs headless;
  FormatDialogs* d = g_installed.load(std::memory_order_acquire);
  return d ? *d : headless;
}

void InstallFormatDialogs(FormatDialogs* dialogs) { g_installed.store(dialogs, std::memory_order_release); }
