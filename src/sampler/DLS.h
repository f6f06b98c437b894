#pragma once
// DLS level 1 collection reader: the wave pool (formats, loops, where the
// data lies), the instruments with their regions and articulation, and the
// INFO texts. Parsing ends at the end of the RIFF form, so a bundle's later
// files stay unread; every count is checked against the bytes of its chunk
// and every list is kept inside its parent. GUI thread or loader thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

struct TDLSInfo {
  // IARL, IART, ICMS, ICMT, ICOP, ICRD, IENG, IGNR, IKEY, IMED, INAM, IPRD,
  // ISBJ, ISFT, ISRC, ISRF, ITCH, trimmed (UTF-8).
  static constexpr int kCount = 17;
  std::array<std::string, kCount> Texts;
  std::string& Get(const char* id);
  const std::string& Get(const char* id) const;
  void Clear() {
    for (auto& t : Texts) t.clear();
  }
};

struct TDLSWsmp {
  uint32_t Size = 0;
  uint16_t UnityNote = 0;
  int16_t FineTune = 0;
  int32_t Attenuation = 0;
  uint32_t Options = 0;
  uint32_t LoopCount = 0;
};

struct Trloop {
  uint32_t Size = 0;
  uint32_t LoopType = 0;  // 0 forward
  uint32_t LoopStart = 0;
  uint32_t LoopLength = 0;
};

struct TCONNECTION {
  uint16_t Source = 0;
  uint16_t Control = 0;
  uint16_t Destination = 0;
  uint16_t Transform = 0;
  int32_t Scale = 0;
};

struct TDLSWaveFormat {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
};

struct TDLSWave {
  TDLSWsmp Wsmp;
  std::vector<Trloop> Loops;
  std::array<uint8_t, 129> FormatArea{};  // the "fmt " bytes, at most 129 kept
  TDLSWaveFormat Format;                  // decoded from the area
  std::array<uint8_t, 16> Dlid{};
  int64_t DataStart = 0;  // stream position of the first data byte
  int64_t DataEnd = 0;    // after the last data byte the stream really holds
  TDLSInfo Info;
};

struct TDLSRegion {
  uint16_t KeyLow = 0, KeyHigh = 0, VelocityLow = 0, VelocityHigh = 0, Options = 0, KeyGroup = 0;
  uint16_t WlnkOptions = 0, PhaseGroup = 0;
  uint32_t Channel = 0, TableIndex = 0;
  TDLSWsmp Wsmp;
  std::vector<Trloop> Loops;
  uint32_t ArtSize = 0, ArtCount = 0;
  std::vector<TCONNECTION> Connections;
};

struct TDLSInstrument {
  uint32_t RegionCount = 0, Bank = 0, Program = 0;
  std::array<uint8_t, 16> Dlid{};
  std::vector<TDLSRegion> Regions;
  uint32_t ArtSize = 0, ArtCount = 0;
  std::vector<TCONNECTION> Connections;
  TDLSInfo Info;
};

class TDLSFile {
 public:
  std::vector<TDLSWave> Waves;
  std::vector<TDLSInstrument> Instruments;
  uint32_t InstrumentCount = 0;  // from "colh"
  uint32_t VersionMS = 0, VersionLS = 0;
  TDLSInfo Info;

  void Clear();
  // False when the stream is no RIFF "DLS " form (no message), or, with
  // LastError(), when its structure is broken (a count beyond its chunk).
  bool LoadFromStream(TStream& stream);
  const std::string& LastError() const { return Error_; }

 private:
  std::string Error_;
};

class TSamplerBank;
// Fills the bank (set to its defaults by the caller) from a DLS collection:
// waves become samples, each instrument one instrument with a zone per region
// and one preset. False, with bank.LastError and one message, for a stream
// that is no DLS collection, a broken structure or a wave format that cannot
// be read (compressed, or not 8, 16, 24 or 32 bits per sample).
bool ReadDLS(TSamplerBank& bank, TStream& stream);

// EG times of the articulation (absolute time cents in 1/65536) to ms,
// limited to 0..1,024,000 ms.
double DlsTimeToMs(int32_t scale);
