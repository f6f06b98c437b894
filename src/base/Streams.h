#pragma once
// Seekable byte streams: the base every chunk reader and writer works on,
// a growable memory stream and a file stream.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Any failure to read or write a stream, and any stored value a reader refuses.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Raw transfers: answer how many bytes moved.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t GetSize() const = 0;
  // The file behind the stream, for error messages; empty for memory streams.
  virtual std::string Name() const { return {}; }

  int64_t Remaining() const {
    int64_t r = GetSize() - GetPosition();
    return r < 0 ? 0 : r;
  }
  // Exact transfers: throw EStreamError when short.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  void Seek(int64_t offset) { SetPosition(GetPosition() + offset); }
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : Data_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return static_cast<int64_t>(Data_.size()); }

  const std::vector<uint8_t>& Bytes() const { return Data_; }
  std::vector<uint8_t>& Bytes() { return Data_; }
  void Clear() {
    Data_.clear();
    Position_ = 0;
  }
  void Reserve(size_t n) { Data_.reserve(n); }

 private:
  std::vector<uint8_t> Data_;
  int64_t Position_ = 0;
};

enum class TFileMode { OpenRead, OpenReadWrite, Create };

class TFileStream : public TStream {
 public:
  // Throws EStreamError when the file cannot be opened.
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return Size_; }
  std::string Name() const override { return FileName_; }
  // Flushes and closes; throws EStreamError when the data could not be written.
  void Close();

 private:
  void Reposition();
  std::FILE* File_ = nullptr;
  std::string FileName_;
  int64_t Position_ = 0;
  int64_t Size_ = 0;
  enum class TLastOp { None, Read, Write } Last_ = TLastOp::None;
  bool NeedsSeek_ = false;
};
