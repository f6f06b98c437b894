#pragma once
// A stream on a POSIX descriptor for this program's own wave files, and the two
// in-place range edits. Share modes are open-file-description locks, so two
// opens in one process exclude each other like two programs do.

#include <cstdint>
#include <string>

#include "base/Streams.h"

enum TWaveFileMode : uint32_t {
  wfmOpenRead = 0,
  wfmOpenWrite = 1,
  wfmOpenReadWrite = 2,
  wfmShareExclusive = 0x10,
  wfmShareDenyWrite = 0x20,
  wfmShareDenyRead = 0x30,
  wfmShareDenyNone = 0x40,
  wfmCreate = 0xFF00,
};

class TWaveFileStream final : public TStream {
 public:
  // Create mode throws EStreamError when the file cannot be made. Any other
  // mode shows why an existing file cannot be opened and leaves Valid() false.
  TWaveFileStream(const std::string& fileName, uint32_t mode);
  ~TWaveFileStream() override;
  TWaveFileStream(const TWaveFileStream&) = delete;
  TWaveFileStream& operator=(const TWaveFileStream&) = delete;

  bool Valid() const { return Handle_ >= 0; }
  int LastError() const { return LastError_; }
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override { Position_ = position < 0 ? 0 : position; }
  int64_t GetSize() const override;
  std::string Name() const override { return FileName_; }
  bool SetSize(int64_t size);
  bool Flush();

 private:
  int Handle_ = -1;
  int LastError_ = 0;
  int64_t Position_ = 0;
  std::string FileName_;
};

// Removes bytes [startPos, endPos) of the file; the range is clamped to the file.
// Writes a complete copy and renames it over the file: a crash leaves the old
// file or the new one. False (with a message) when the file cannot be edited.
bool DeleteFileRange(const std::string& fileName, int64_t endPos, int64_t startPos);
// Inserts endPos - startPos silent bytes (128 for 8-bit data, else 0) at startPos.
// A start at or past the end changes nothing.
bool InsertFileSpace(const std::string& fileName, int silenceBits, int64_t endPos, int64_t startPos);

// Test hook: called after the copy is complete and before the rename.
void SetRangeEditBeforeRenameHook(void (*hook)(const std::string& tempName));
