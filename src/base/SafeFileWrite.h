#pragma once
// The one routine that writes a user or settings file. It writes a temporary
// file with a short name (".zarvo-XXXXXX.tmp") in the folder of the final
// target (symbolic links followed, a dangling link writes the file it names),
// flushes it to the disk, gives it the mode (and owner, where permitted) of the
// file it replaces, renames it over the target and flushes the folder. A
// target whose permission bits say read-only (file or folder) is refused, even
// for root. Leftover temporary files of killed writes in that folder, older
// than a few seconds and held by no running write, are removed on the next
// save there. On any failure the old file is intact and no temporary file is
// left. GUI thread or any worker; never the audio thread.

#include <functional>
#include <string>
#include <string_view>

#include "base/Streams.h"

// The target or its folder may not be written (permission bits, a read-only
// file system); every other failure is a plain EStreamError.
class EFileWriteProtected : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

struct TSafeWriteOptions {
  // Flush the data and the folder to the disk (off only for the trace log).
  bool Durable = true;
};

// Throws EStreamError naming the file and the reason when the file cannot be
// written; the write callback may throw too (the old file stays then).
void WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write,
                     const TSafeWriteOptions& options = {});
void WriteFileSafely(const std::string& fileName, std::string_view data, const TSafeWriteOptions& options = {});

// The same without exceptions: false on failure, with the reason in *error.
bool TryWriteFileSafely(const std::string& fileName, std::string_view data, std::string* error = nullptr,
                        const TSafeWriteOptions& options = {});

// The file a write of fileName replaces: symbolic links followed, a dangling
// link gives the path it names. Throws EStreamError on a link loop.
std::string ResolveWriteTarget(const std::string& fileName);

// True when a name is one of this program's temporary write files.
bool IsSafeWriteTempName(std::string_view name);

// Test hook: called with the temporary file's path after its data reached the
// disk and before the rename. Null (the default) does nothing.
void SetSafeWriteBeforeRenameHook(std::function<void(const std::string& tempPath)> hook);
