#pragma once
// The audio format dialogs as model code reaches them. The program installs
// its windowed dialogs; until then (tests, zarvo-batch) every dialog answers
// Cancel at once, so nothing headless ever waits for a window.

#include <cstdint>
#include <vector>

// Threads: GUI thread only (the windowed dialogs are modal widgets).
class FormatDialogs {
 public:
  virtual ~FormatDialogs() = default;
  // The export-format dialog, modal, on a stored format record (the bytes of
  // the format file). True on OK, with the record as the user left it; on
  // Cancel the record is not to be used.
  virtual bool EditExportFormat(std::vector<uint8_t>& format, uintptr_t ownerWindow) = 0;
};

// Answers Cancel to every dialog.
class HeadlessFormatDialogs : public FormatDialogs {
 public:
  bool EditExportFormat(std::vector<uint8_t>& format, uintptr_t ownerWindow) override;
};

// The installed dialogs; a HeadlessFormatDialogs until a host installs its own.
FormatDialogs& FormatDialogServices();
// Installs dialogs (not owned; keep them alive while installed); nullptr restores the headless ones.
void InstallFormatDialogs(FormatDialogs* dialogs);
