#pragma once
// SoundFont 2 file reader: the INFO texts, where the 16-bit sample data lies
// and the nine hydra record arrays exactly as the file has them (terminal
// records included). Zones and generators are interpreted by the import.
// Every count, size and index is checked against the bytes there are: a
// chunk that runs past its list, or a hydra whose indexes leave their arrays,
// is refused with a message naming the file. GUI thread or loader thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

// Generator numbers of pgen and igen records (the file format's own numbers).
enum class TSfGen : uint16_t {
  StartOffset = 0,
  EndOffset = 1,
  StartLoopOffset = 2,
  EndLoopOffset = 3,
  StartCoarseOffset = 4,
  ModLfoToPitch = 5,
  VibLfoToPitch = 6,
  ModEnvToPitch = 7,
  FilterCutoff = 8,  // absolute cents in instrument zones; cents added in preset zones
  FilterQ = 9,
  ModLfoToFilterCutoff = 10,
  ModEnvToFilterCutoff = 11,
  EndCoarseOffset = 12,
  ModLfoToVolume = 13,
  ChorusSend = 15,
  ReverbSend = 16,
  Pan = 17,  // tenths of a percent, -500 left .. 500 right
  ModLfoDelay = 21,
  ModLfoFreq = 22,
  VibLfoDelay = 23,
  VibLfoFreq = 24,
  ModEnvDelay = 25,
  ModEnvAttack = 26,
  ModEnvHold = 27,
  ModEnvDecay = 28,
  ModEnvSustain = 29,
  ModEnvRelease = 30,
  KeyToModEnvHold = 31,
  KeyToModEnvDecay = 32,
  VolEnvDelay = 33,
  VolEnvAttack = 34,
  VolEnvHold = 35,
  VolEnvDecay = 36,
  VolEnvSustain = 37,
  VolEnvRelease = 38,
  KeyToVolEnvHold = 39,
  KeyToVolEnvDecay = 40,
  Instrument = 41,  // preset zones: the instrument index
  KeyRange = 43,  // low and high byte
  VelocityRange = 44,  // low and high byte
  StartLoopCoarseOffset = 45,
  Key = 46,
  Velocity = 47,
  Attenuation = 48,  // centibels
  EndLoopCoarseOffset = 50,
  CoarseTune = 51,
  FineTune = 52,
  SampleId = 53,  // instrument zones: the sample index
  SampleModes = 54,
  ScaleTuning = 56,
  ExclusiveClass = 57,
  RootKey = 58,
};

#pragma pack(push, 1)
struct TsfPresetHeader {
  char Name[20];
  uint16_t Preset;
  uint16_t Bank;
  uint16_t BagIndex;
  uint32_t Library;
  uint32_t Genre;
  uint32_t Morphology;
};
// pbag and ibag records: first generator, first modulator.
struct TsfBag {
  uint16_t GenIndex;
  uint16_t ModIndex;
};
using TsfPresetBag = TsfBag;
using TsfInstBag = TsfBag;
struct TsfModList {
  uint16_t SrcOper;
  uint16_t DestOper;
  int16_t Amount;
  uint16_t AmtSrcOper;
  uint16_t TransOper;
};
// pgen and igen records; the amount is signed, unsigned or a low/high byte
// range according to the generator.
struct TsfGenList {
  uint16_t Oper;  // a TSfGen, or a number this reader does not know
  TSfGen Gen() const { return static_cast<TSfGen>(Oper); }
  uint16_t Amount;
  int16_t Signed() const { return static_cast<int16_t>(Amount); }
  uint8_t Lo() const { return static_cast<uint8_t>(Amount & 0xFF); }
  uint8_t Hi() const { return static_cast<uint8_t>(Amount >> 8); }
};
using TsfInstGenList = TsfGenList;
struct TsfInst {
  char Name[20];
  uint16_t BagIndex;
};
struct TsfSample {
  char Name[20];
  uint32_t Start;  // sample words from the start of the "smpl" data
  uint32_t End;
  uint32_t LoopStart;
  uint32_t LoopEnd;
  uint32_t SampleRate;
  uint8_t OriginalPitch;  // MIDI key at which the sample sounds at its own rate
  int8_t PitchCorrection;  // cents
  uint16_t SampleLink;
  uint16_t SampleType;
};
#pragma pack(pop)
static_assert(sizeof(TsfPresetHeader) == 38 && sizeof(TsfBag) == 4 && sizeof(TsfModList) == 10 &&
              sizeof(TsfGenList) == 4 && sizeof(TsfInst) == 22 && sizeof(TsfSample) == 46);

// The INFO texts keep the chunk's bytes (terminating zeros included).
struct TsfInfoList {
  uint16_t IfilMajor = 0, IfilMinor = 0;
  std::string isng, INAM, irom;
  uint16_t IverMajor = 0, IverMinor = 0;
  std::string ICRD, IENG, IPRD, ICOP, ICMT, ISFT;
};

// Sample types with the compressed-data bit of the later format revision.
constexpr uint16_t kSfSampleCompressed = 0x10;
constexpr uint16_t kSfSampleRom = 0x8000;

class TSoundFontFile {
 public:
  std::vector<TsfPresetHeader> phdr;
  std::vector<TsfPresetBag> pbag;
  std::vector<TsfModList> pmod;
  std::vector<TsfGenList> pgen;
  std::vector<TsfInst> inst;
  std::vector<TsfInstBag> ibag;
  std::vector<TsfModList> imod;
  std::vector<TsfInstGenList> igen;
  std::vector<TsfSample> shdr;
  TsfInfoList Info;
  uint32_t RiffSize = 0;
  int64_t SampleDataPos = 0;  // stream position of the first "smpl" byte; 0 when none
  int64_t SampleDataEnd = 0;  // end of the "smpl" bytes the stream really holds; 0 when none

  // Empties the arrays and the sample data position; the INFO texts stay.
  void Clear();
  // Parses from the stream's position. False, with a message box and
  // LastError(), when the stream is no RIFF file or its SoundFont structure is
  // broken (arrays emptied then). A RIFF file of another form answers true with
  // empty arrays (IsSoundFont() false).
  bool LoadFromStream(TStream& stream);
  // Opens the file read-only; false also when it cannot be opened.
  bool LoadFromFile(const std::string& fileName);

  // The file named in messages when the stream has no name of its own.
  std::string SourceName;

  // The form type was "sfbk".
  bool IsSoundFont() const { return IsSoundFont_; }
  // A "pdta" list was found and holds every hydra chunk.
  bool HasHydra() const { return HasHydra_; }
  const std::string& LastError() const { return Error_; }

  int32_t SampleCount() const { return static_cast<int32_t>(shdr.size()); }
  int32_t InstrumentCount() const { return static_cast<int32_t>(inst.size()); }
  TsfSample GetSampleHeader(int32_t index) const { return shdr.at(static_cast<size_t>(index)); }
  // How many 16-bit words of sample index lie inside the data (0 when its
  // range is reversed or outside it).
  uint32_t SampleWordsAvailable(int32_t index) const;
  // Reads up to byteCount bytes of the 16-bit data of sample index from the
  // parsed stream; never reads past the data chunk. False when the sample has
  // no data inside the chunk (the buffer is left as it was).
  bool ReadSampleData(int32_t index, void* buffer, size_t byteCount, TStream& stream) const;

  // A text made a file name: forbidden characters replaced, trimmed, ".wav".
  static std::string WaveFileName(const std::string& text);
  // The record name up to its first zero, trimmed (UTF-8).
  static std::string RecordName(const char (&name)[20]);

 private:
  void Parse(TStream& stream);
  void ReadInfo(TStream& s, int64_t listEnd);
  void ReadSdta(TStream& s, int64_t listEnd);
  void ReadPdta(TStream& s, int64_t listEnd);
  void CheckHydra() const;
  bool IsSoundFont_ = false;
  bool HasHydra_ = false;
  std::string Error_;
};
