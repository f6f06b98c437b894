#pragma once
// What one audio file holds: its reader, its own format, the working format,
// where the samples lie and the sampler information; decoding into a work file
// and repairing a wave file after an in-place edit.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioStreams.h"
#include "audio/WaveFormat.h"

class TAudioFileInfo {
 public:
  TAudioFileInfo() = default;
  ~TAudioFileInfo() { Reset(); }
  TAudioFileInfo(const TAudioFileInfo&) = delete;
  TAudioFileInfo& operator=(const TAudioFileInfo&) = delete;

  void SetFileName(const std::string& name);
  void Analyse();
  void Reset();
  void ClearSamplerInfo();
  void SetLoop(uint32_t start, uint32_t end);
  bool OpenStream(const std::string& targetName, int bits);
  void SetDataBytes(uint32_t n);
  uint32_t SampleCount() const;
  void MakeNativeHeader(TWaveHeader& header) const;
  void MakeWorkHeader(TWaveHeader& header) const;
  int64_t FrameToFilePos(int64_t frames) const;
  int64_t SampleToFilePos(int64_t samples) const;
  int64_t ByteToFilePos(int64_t bytes) const;
  int64_t FramesToBytes(int64_t frames) const;
  bool IsPlainWave() const;
  bool GetCanEditInPlace() const { return CanEditInPlace; }
  // False (sampler information cleared) when the stream holds no "smpl" chunk here.
  bool ReadSamplerChunk(TStream& s);
  void WriteSamplerChunk(TStream& s) const;
  // In-place edits of the file itself (refused unless CanEditInPlace).
  bool DeleteRange(int64_t from, int64_t to);
  bool InsertSilence(int64_t from, int64_t to);
  bool FixHeaderAfterEdit(int64_t change);
  bool RewriteTrailer();
  // Multi-line description for tools: reader, formats, frames, loops and the reader's text.
  std::string Describe() const;

  TWaveFormatEx Format;
  TWaveFormatEx NativeFormat;
  std::string FileName;
  int32_t DataOffset = 0;
  int32_t DataEnd = 0;
  uint32_t DataBytes = 0;
  bool Valid = false;
  bool InPlace = false;
  std::unique_ptr<TAudioStream> Stream;
  TSamplerChunk SamplerInfo;
  TSampleLoops Loops;
  int32_t FrameCount = 0;
  int32_t SamplesPerMs = 0;
  bool CanEditInPlace = false;
  bool HasSamplerInfo = false;
  // Name of the reader class ("TPCMWaveFile", ...), empty when none.
  std::string ReaderName;
  // Why the last Analyse found no valid audio (no file name in it); empty when Valid.
  std::string Problem;

 private:
  bool Reanalyse();
};

// The summary `zarvo-batch info` prints for an audio file: reader, native and
// working format, frames and length after decoding, the sampler chunk and the
// reader's text; for MP3 also the first frame and the ID3v1 fields. Throws
// EStreamError naming the file and the reason when it cannot be read.
std::string DescribeAudioFile(const std::string& fileName);
// True for the extensions the audio readers take.
bool IsAudioFileName(const std::string& fileName);
