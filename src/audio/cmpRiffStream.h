#pragma once
// Stream access to a RIFF file with a descent into chunks by name.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Streams.h"

class ERiffStream : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// File modes as callers pass them: create, access bits and sharing bits.
constexpr uint32_t kFmCreate = 0xFF00;
constexpr uint32_t kFmOpenRead = 0x0000;
constexpr uint32_t kFmOpenWrite = 0x0001;
constexpr uint32_t kFmOpenReadWrite = 0x0002;
constexpr uint32_t kFmShareExclusive = 0x0010;
constexpr uint32_t kFmShareDenyWrite = 0x0020;
constexpr uint32_t kFmShareDenyNone = 0x0040;

// Descend flags.
constexpr uint32_t kFindChunk = 0x10;
constexpr uint32_t kFindRiff = 0x20;
constexpr uint32_t kFindList = 0x40;

// One descended chunk: identifier, size, form/list type, data offset, flags.
struct TRiffChunkRecord {
  uint32_t ckid = 0;
  uint32_t cksize = 0;
  uint32_t fccType = 0;
  uint32_t dwDataOffset = 0;
  uint32_t dwFlags = 0;
};

class TRiffChunkInfo {
 public:
  // Id is four characters or empty, else "RIFF Chunk ID must be four characters long".
  explicit TRiffChunkInfo(const std::string& id);
  std::string Name;
  TRiffChunkRecord Info;
};

std::string FourCCToText(uint32_t code);
uint32_t TextToFourCC(const std::string& text);

class TRiffStream : public TStream {
 public:
  ~TRiffStream() override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override;
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override;
  std::string Name() const override;
  // origin 1: from the current position, 2: from the end, else from the start.
  int64_t Seek(int64_t offset, int origin);
  void Descend(const std::string& chunkName, uint32_t flags);
  const std::vector<std::unique_ptr<TRiffChunkInfo>>& Chunks() const { return Chunks_; }
  // Access flags the file was opened with (read 0, write 1, read-write 2, create 0x1000, plus sharing).
  uint32_t OpenFlags() const { return OpenFlags_; }

 protected:
  std::unique_ptr<TFileStream> File_;
  uint32_t OpenFlags_ = 0;

 private:
  std::vector<std::unique_ptr<TRiffChunkInfo>> Chunks_;
};

class TRiffFileStream : public TRiffStream {
 public:
  // Raises "Unable to create %s" / "Unable to open %s".
  TRiffFileStream(const std::string& fileName, uint32_t mode);
};
