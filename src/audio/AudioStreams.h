#pragma once
// The readers of audio files, one class per way of getting samples out: WAVE
// (plain PCM/float, or compressed through the codec layer), everything
// libsndfile reads, MP3 and Ogg Vorbis. Decoding writes raw samples (16-bit
// integer or 32-bit float, interleaved, no header) into a new file.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/CodecLibraries.h"
#include "audio/MpegInfo.h"
#include "audio/WaveFormat.h"

struct TStreamInfo {
  uint32_t FileSize = 0;
  uint8_t Kind = 0;  // 1 WAVE reader, 4 libsndfile
  int32_t SampleRate = 0;
  uint32_t BitRate = 0;
  uint32_t Duration = 0;  // ms
  uint16_t Channels = 0;
  std::string Title, FileName, Artist, Album, Genre;
};

class TAudioStream {
 public:
  TAudioStream();
  virtual ~TAudioStream();
  TAudioStream(const TAudioStream&) = delete;
  TAudioStream& operator=(const TAudioStream&) = delete;

  virtual int32_t GetPosition();
  virtual void SetPosition(int32_t frames);
  virtual int32_t GetPositionMs() { return 0; }
  virtual void SetPositionMs(int32_t) {}
  virtual int32_t GetProgress() { return 0; }
  virtual bool DecodeTo32Bit(const std::string& fileName);
  virtual bool DecodeToFile(const std::string& fileName);
  // The file size on success, 0 when the file cannot be read.
  virtual int32_t Open(const std::string& fileName);
  virtual bool ReadHeader() { return false; }
  virtual bool Close();
  virtual std::string GetInfoText() const;
  // Count in 16-bit samples for the MP3 and Ogg readers, frames for PCM WAVE.
  virtual int32_t Read(void* buffer, int32_t count) { (void)buffer; (void)count; return 0; }
  virtual int32_t Write(const void*, int32_t) { return 0; }

  const TWaveFormatEx& Format() const { return *reinterpret_cast<const TWaveFormatEx*>(FormatArea.data()); }
  TWaveFormatEx& Format() { return *reinterpret_cast<TWaveFormatEx*>(FormatArea.data()); }
  const TWaveChunk* FindDataChunk() const;

  std::string FileName;
  int32_t SampleBytes = 2;
  int32_t Channels = 0;
  int32_t SampleRate = 0;
  TStreamInfo StreamInfo;
  bool Opened = false;
  TSampleLoops Loops;
  uint32_t FactValue = 0;
  TWaveChunks Chunks;
  TSamplerChunk SamplerChunk;
  bool HasSamplerChunk = false;
  std::array<uint8_t, kFormatAreaSize> FormatArea{};
  int64_t DecodedSize = 0;
  // Bytes of sample data the file really holds (whole frames; WAVE readers).
  uint32_t DataBytes = 0;
  // Why the last open or decode failed (empty when it did not).
  std::string LastError;

 protected:
  // Interleaved 16-bit samples decoded but not handed out yet (MP3, Ogg).
  std::vector<int16_t> Pending_;
  size_t PendingRead_ = 0;
  size_t PendingCount() const { return Pending_.size() - PendingRead_; }
  void TakePending(int16_t* out, size_t n);
  bool DecodeSamples(const std::string& fileName, bool toFloat);
};

class TWaveFile : public TAudioStream {
 public:
  bool ReadHeader() override;
  bool DecodeTo32Bit(const std::string& fileName) override;
  bool DecodeToFile(const std::string& fileName) override;
  bool Close() override;

 protected:
  std::unique_ptr<TStream> File_;
};

class TPCMWaveFile : public TWaveFile {
 public:
  // Plain integer PCM (8/16/24/32) or 32-bit float; refuses any other format.
  bool ReadHeader() override;
  int32_t Read(void* buffer, int32_t frames) override;
  int32_t Write(const void* buffer, int32_t frames) override;
  TStream* Stream() { return File_.get(); }
};

// Compressed WAVE (ADPCM, A/u-law, GSM) decoded through libsndfile.
class TACMWaveFile : public TWaveFile {
 public:
  bool ReadHeader() override;
  bool DecodeTo32Bit(const std::string& fileName) override;
  bool DecodeToFile(const std::string& fileName) override;
  const TWaveFormatEx& DecodedFormat() const { return Decoded_; }

 private:
  bool Decode(const std::string& fileName, bool toFloat);
  TWaveFormatEx Decoded_;
};

class TLibSndFile : public TAudioStream {
 public:
  ~TLibSndFile() override;
  bool ReadHeader() override;
  bool Close() override;
  bool DecodeTo32Bit(const std::string& fileName) override;
  bool DecodeToFile(const std::string& fileName) override { return DecodeTo32Bit(fileName); }
  bool DecodeTo16Bit(const std::string& fileName);
  sndfile::SF_INFO Info;
  // Frames to decode at most (a compressed WAVE's "fact" count); 0 = all.
  int64_t MaxFrames = 0;

 private:
  bool Decode(const std::string& fileName, bool toFloat);
  sndfile::SNDFILE* Handle_ = nullptr;
};

class TMP3File : public TAudioStream {
 public:
  ~TMP3File() override;
  bool ReadHeader() override;
  bool Close() override;
  int32_t Read(void* buffer, int32_t count) override;
  void SetPositionMs(int32_t ms) override;
  int32_t GetProgress() override;
  TMp3FileInfo MpegInfo;
  int64_t AudioStart = 0;
  int64_t AudioEnd = 0;
  bool DecodeFailed() const { return Failed_; }

 private:
  bool Refill(size_t want);
  std::unique_ptr<TStream> File_;
  TMpgLibStream Decoder_ = nullptr;
  bool InputDone_ = false;
  bool Failed_ = false;
  std::vector<uint8_t> Out_;
};

class TOGGFile : public TAudioStream {
 public:
  ~TOGGFile() override;
  bool ReadHeader() override;
  bool Close() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t GetPositionMs() override;
  void SetPositionMs(int32_t ms) override;
  int32_t GetProgress() override;
  TVorbisInfo Info;

 private:
  TVorbisDecoder* Decoder_ = nullptr;
  bool InputDone_ = false;
  bool Failed_ = false;
  std::vector<uint8_t> Out_;
};
