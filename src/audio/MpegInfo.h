#pragma once
// MPEG audio frame headers, the first frame of an MP3 file (behind any ID3v2
// tag), its ID3v1 tag and an estimate of its playing time.

#include <cstdint>
#include <string>

#include "base/Streams.h"

struct TMpegFrame {
  int32_t Position = 0;
  int32_t Version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int32_t Layer = 0;
  int32_t SampleRate = 0;
  int32_t BitRate = 0;  // kbit/s
  int32_t ChannelMode = 0;  // 0 stereo, 1 joint, 2 dual, 3 single
  uint8_t Copyright = 0;
  uint8_t Original = 0;
  uint8_t ProtectionBit = 0;
  uint8_t Padding = 0;
  uint16_t FrameLength = 0;
};

struct TMp3FileInfo {
  std::string FileName;
  uint32_t FileSize = 0;
  int64_t FileDate = 0;
  uint32_t ReadOnly = 0;
  uint32_t Duration = 0;  // ms
  TMpegFrame Frame;
  bool HasTag = false;
  std::string Title, Artist, Album, Year, Comment;
  uint8_t Genre = 80;
  uint32_t Id3v2Size = 0;  // bytes of a leading ID3v2 tag (header and footer included)
};

bool MpegFrameValid(const TMpegFrame& f);
int32_t MpegFrameLength(int32_t version, int32_t layer, int32_t sampleRate, int32_t bitRate, int32_t padding);
bool DecodeMpegHeader(uint32_t header, TMpegFrame& frame);
// Searches from the stream position for at most limit bytes for two consecutive frames.
bool FindMpegFrame(TStream& s, int32_t limit, TMpegFrame& frame);
// The size of an ID3v2 tag at the stream's position (0 when there is none).
uint32_t Id3v2TagSize(TStream& s);
bool ReadMp3FileInfo(const std::string& fileName, bool& found, TMp3FileInfo& info);
bool ReadMp3Info(TStream& s, bool& found, TMp3FileInfo& info);
std::string GenreName(int genre);
