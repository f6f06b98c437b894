#pragma once
// The sound bank model every bank lives in, whatever file it came from: a bank
// owns lists of samples, instruments, presets and (derived) MIDI banks;
// instruments and presets are lists of zones, every zone carries one fixed
// 429-byte block of generator values. Instrument zones hold absolute values
// and point to a sample, preset zones hold relative values (or "not set") and
// point to an instrument.
//
// The model has no lock of its own: the audio thread reads banks, zones and the
// preset zones' caches while it plays, so every change is made under the
// program-wide audio lock (see SamplerEngine.h for the registry).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/WaveFormat.h"
#include "base/Streams.h"

class TSamplerBank;
class TSamplerBanks;  // the registry (SamplerEngine.h)
class TSBSample;
class TSBInstrument;
class TSBPreset;

// ---- the generator block --------------------------------------------------------
// Stored raw in own bank files: the offsets are a file format.
#pragma pack(push, 1)
struct TSBZoneGenerators {
  float Volume;  // linear gain, 1 = unity
  float Lfo1ToVolume;
  float Lfo2ToVolume;
  float Lfo3ToVolume;
  float Pan;  // 0 left, 0.5 centre, 1 right
  float Lfo1ToPan;
  float Lfo2ToPan;
  float Lfo3ToPan;
  float Lfo1ToPitch;  // semitones
  float Lfo2ToPitch;
  float Lfo3ToPitch;
  float FineTune;  // semitones
  int32_t Env1Attack;  // times in ms
  int32_t Env1Decay;
  int32_t Env1Hold2;
  int32_t Env1Attack2;
  int32_t Env1Decay2;
  int32_t Env1Hold3;
  float Env1Sustain;  // 0..1
  int32_t Env1Release;
  int32_t Env2Attack;
  int32_t Env2Decay;
  int32_t Env2Hold2;
  int32_t Env2Attack2;
  int32_t Env2Decay2;
  int32_t Env2Hold3;
  float Env2Sustain;
  int32_t Env2Release;
  float Filter1Cutoff;  // instrument zones: Hz; preset zones: cents the cutoff moves by (-7973..7973)
  float Filter1Q;
  float Filter1Bandwidth;
  float Filter1Lfo1ToCutoff;  // semitones
  float Filter1Lfo2ToCutoff;
  float Filter1Lfo3ToCutoff;
  float Filter1Env1ToCutoff;
  float Filter1Env2ToCutoff;
  float Filter2Cutoff;
  float Filter2Q;
  float Filter2Bandwidth;
  float Filter2Lfo1ToCutoff;
  float Filter2Lfo2ToCutoff;
  float Filter2Lfo3ToCutoff;
  float Filter2Env1ToCutoff;
  float Filter2Env2ToCutoff;
  float Lfo1Rate;  // fractional MIDI note number of the frequency (69 = 440 Hz)
  float Lfo1Amount;
  float Lfo1Delay;  // ms
  float Lfo1Env1ToAmount;
  float Lfo1Env2ToAmount;
  float Lfo2Rate;
  float Lfo2Amount;
  float Lfo2Delay;
  float Lfo2Env1ToAmount;
  float Lfo2Env2ToAmount;
  float Lfo3Rate;
  float Lfo3Amount;
  float Lfo3Delay;
  float Lfo3Env1ToAmount;
  float Lfo3Env2ToAmount;
  float DistPosClamp;
  float DistNegClamp;
  float DistPosThreshold;
  float DistNegThreshold;
  float DistAmount;
  float Shape1Amount;
  float Shape2Amount;
  float PitchAttackStart;  // semitones
  float PitchAttackEnd;
  float PitchAttackLength;  // ms
  float PitchReleaseEnd;
  float PitchReleaseLength;
  float GlideLength;
  float Env2ToVolume;
  int32_t Env1Delay;
  int32_t Env2Delay;
  int32_t Env1Hold;
  int32_t Env2Hold;
  int32_t ZoneLoopStart;  // frames, with OwnLoopPoints
  int32_t ZoneLoopEnd;
  int32_t SampleStartOffset;  // sample points, with OwnSampleOffsets
  int32_t SampleEndOffset;
  float KeyToVolume;
  float KeyToFilter1Cutoff;
  float KeyToFilter2Cutoff;
  float KeyToEnv1Hold;  // timecents per key / 100
  float KeyToEnv1Decay;
  float KeyToEnv2Hold;
  float KeyToEnv2Decay;
  float ZoneSampleScale;  // with OwnSampleScale; 1/32768 = unity
  float ChorusSend;
  float ReverbSend;
  float Env1ToPitch;
  float Env2ToPitch;
  int32_t ZoneSampleId;
  uint16_t Shape1Type;
  uint16_t Shape2Type;
  int16_t ScaleTuning;  // cents per key
  uint8_t ExclusiveClass;
  uint8_t ForceVelocity;  // 128 = none
  uint8_t ForceKey;       // 128 = none
  uint8_t Env1LogAmount;
  uint8_t Env2LogAmount;
  uint8_t ZoneLoopType;  // with OwnLoopType: 0 none, 1 forward, 2 backward, 3 ping-pong
  uint8_t Env1DbLog;
  uint8_t Env2DbLog;
  uint8_t OwnSampleScale;
  uint8_t Filter2On;
  uint8_t KeyLow;
  uint8_t KeyHigh;
  uint8_t VelocityLow;
  uint8_t VelocityHigh;
  int8_t CoarseTune;
  uint8_t LegacyFlag;
  uint8_t Env1SustainOn;
  uint8_t Env2On;
  uint8_t Env2SustainOn;
  uint8_t Filter1On;
  uint8_t Filter1Type;
  uint8_t Filter2Type;
  uint8_t Lfo1On;
  uint8_t Lfo1Wave;
  uint8_t Lfo1Reset;
  uint8_t Lfo2On;
  uint8_t Lfo2Wave;
  uint8_t Lfo2Reset;
  uint8_t Lfo3On;
  uint8_t Lfo3Wave;
  uint8_t Lfo3Reset;
  uint8_t DistOn;
  uint8_t Shape1On;
  uint8_t Shape2On;
  uint8_t PitchAttackOn;
  uint8_t PitchReleaseOn;
  uint8_t GlideOn;
  uint8_t OwnSampleOffsets;
  uint8_t OwnLoopType;
  uint8_t OwnLoopPoints;
  uint8_t OwnRootKey;
  uint8_t ZoneRootKey;
  uint8_t Filter1ModMode;  // 0 add, 1 scale
  uint8_t Filter2ModMode;
  uint8_t Lfo1PitchMode;
  uint8_t Lfo2PitchMode;
  uint8_t Lfo3PitchMode;
};
#pragma pack(pop)
static_assert(sizeof(TSBZoneGenerators) == 429);
static_assert(offsetof(TSBZoneGenerators, Env1Attack) == 48);
static_assert(offsetof(TSBZoneGenerators, Filter1Cutoff) == 112);
static_assert(offsetof(TSBZoneGenerators, Lfo1Rate) == 176);
static_assert(offsetof(TSBZoneGenerators, Env1Delay) == 292);
static_assert(offsetof(TSBZoneGenerators, ZoneSampleId) == 372);
static_assert(offsetof(TSBZoneGenerators, ExclusiveClass) == 382);
static_assert(offsetof(TSBZoneGenerators, KeyLow) == 392);
static_assert(offsetof(TSBZoneGenerators, ZoneRootKey) == 423);
static_assert(offsetof(TSBZoneGenerators, Lfo3PitchMode) == 428);

// One field of the block, for code that walks every field (combination, file checks).
enum class TSBFieldType : uint8_t { Float32, Int32, UInt16, Int16, UInt8, Int8 };
struct TSBGeneratorField {
  const char* Name;
  uint16_t Offset;
  TSBFieldType Type;
};
// Every field of the block in offset order.
std::span<const TSBGeneratorField> GeneratorFields();
const TSBGeneratorField* FindGeneratorField(std::string_view name);

// The fixed blocks, built once.
const TSBZoneGenerators& InstrumentDefaultGenerators();
// The instrument default with the envelope 2, filter 1 and both LFOs (triangle) on.
const TSBZoneGenerators& SoundFontDefaultGenerators();
// The start of every preset zone: a preset field applies only while it differs from this.
const TSBZoneGenerators& NotSetGenerators();
// The instrument default with envelope 2 and LFO1 (triangle) on.
const TSBZoneGenerators& DlsDefaultGenerators();
// The not-set bit pattern of the float fields (9.0e14).
constexpr uint32_t kNotSetFloatBits = 0x584CA2E5;
// Replaces every non-finite float field with the value in `defaults`; true when any was.
bool SanitizeGenerators(TSBZoneGenerators& block, const TSBZoneGenerators& defaults);

// ---- bank kinds ----------------------------------------------------------------------
enum class TSBBankKind : int { Own = 0, SoundFont = 1, Dls = 2 };
// By the file name's extension: ".sf2" SoundFont, ".dls" DLS, anything else own bank.
TSBBankKind BankKindOfFileName(const std::string& fileName);

// ---- lists ----------------------------------------------------------------------------
// A list that owns its items; entries may be empty (null) until Pack.
template <class T>
class TSBOwnedList {
 public:
  int Count() const { return static_cast<int>(Items_.size()); }
  bool Empty() const { return Items_.empty(); }
  // Null for an index outside the list.
  T* Get(int index) const {
    return index >= 0 && index < Count() ? Items_[static_cast<size_t>(index)].get() : nullptr;
  }
  T* operator[](int index) const { return Get(index); }
  // Position of an item, -1 when it is not in the list.
  int IndexOf(const T* item) const {
    for (size_t i = 0; i < Items_.size(); ++i)
      if (Items_[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  T* Append(std::unique_ptr<T> item) {
    Items_.push_back(std::move(item));
    return Items_.back().get();
  }
  T* Insert(int index, std::unique_ptr<T> item) {
    if (index < 0) index = 0;
    if (index > Count()) index = Count();
    return Items_.insert(Items_.begin() + index, std::move(item))->get();
  }
  // Takes the item out without freeing it.
  std::unique_ptr<T> Extract(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    auto item = std::move(Items_[static_cast<size_t>(index)]);
    Items_.erase(Items_.begin() + index);
    return item;
  }
  // Frees the item and removes its entry.
  void Delete(int index) { Extract(index); }
  void Exchange(int a, int b) { std::swap(Items_[static_cast<size_t>(a)], Items_[static_cast<size_t>(b)]); }
  // Exchanges the entries of two lists (the owners' back references are the caller's).
  void SwapItems(TSBOwnedList& other) noexcept { Items_.swap(other.Items_); }
  // Removes every empty entry.
  void Pack() { std::erase(Items_, nullptr); }
  // Frees every item, front to back.
  void Clear() {
    for (auto& item : Items_) item.reset();
    Items_.clear();
  }
  auto begin() const { return Items_.begin(); }
  auto end() const { return Items_.end(); }

 protected:
  std::vector<std::unique_ptr<T>> Items_;
};

// ---- samples --------------------------------------------------------------------------
#pragma pack(push, 1)
// Stored byte for byte in own bank files.
struct TSBSampleHeader {
  uint32_t LoopStart;  // frames
  uint32_t LoopEnd;
  uint32_t Length;  // 16-bit values in the data (frames x channels)
  int32_t SampleId;  // unique within the bank; zones refer to samples by it
  float Scale;  // 16-bit value to audio; 1/32768 = unity
  uint8_t RootKey;
  uint8_t LoopType;  // 0 none, 1 forward, 2 backward, 3 ping-pong
  int8_t PitchCorrection;  // cents
  int16_t SampleType;  // SoundFont sample type, 1 = mono
  int16_t SampleLink;
  uint8_t NameLength;
  char Name[32];
};
#pragma pack(pop)
static_assert(sizeof(TSBSampleHeader) == 60);
static_assert(offsetof(TSBSampleHeader, SampleType) == 23);
static_assert(offsetof(TSBSampleHeader, NameLength) == 27);

// Memory of sample values. A bank being loaded may open a TSampleArenaScope:
// its samples then come out of one block on huge pages (a large bank touches
// far fewer pages that way), freed when the last of them is.
void* AllocateSampleMemory(size_t bytes);
void FreeSampleMemory(void* p);

// Sample value storage: a resize without values leaves them unset, so that a
// loader writes every value once instead of zeroing it first.
template <class T>
struct TSampleAllocator {
  using value_type = T;
  TSampleAllocator() = default;
  template <class U>
  TSampleAllocator(const TSampleAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateSampleMemory(n * sizeof(T))); }
  void deallocate(T* p, size_t) { FreeSampleMemory(p); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  template <class U>
  bool operator==(const TSampleAllocator<U>&) const {
    return true;
  }
};
using TSampleValues = std::vector<int16_t, TSampleAllocator<int16_t>>;

// GUI thread: while one lives, this thread's sample allocations are carved
// from one block of `bytes` (a plain allocation once it is used up).
class TSampleArenaScope {
 public:
  explicit TSampleArenaScope(size_t bytes);
  ~TSampleArenaScope();
  TSampleArenaScope(const TSampleArenaScope&) = delete;
  TSampleArenaScope& operator=(const TSampleArenaScope&) = delete;

 private:
  void* Arena_ = nullptr;
};

constexpr float kUnitySampleScale = 1.0f / 32768.0f;
// Values allocated behind the data so interpolating readers may read past the end.
constexpr uint32_t kSampleGuardValues = 160;

class TSBSamples;

class TSBSample {
 public:
  explicit TSBSample(TSBSamples* owner = nullptr);

  TSBSamples* Owner;
  TSBSampleHeader Header{};
  // The canonical 44-byte WAVE header: 16-bit PCM, channels, rate, data size.
  TWaveHeader WaveHeader{};
  // Length + guard values, zero-filled; interleaved for stereo.
  TSampleValues Data;
  // Where in the bank's file the values wait while they are not read yet
  // (LoadDeferredSample); -1 once they are in Data. While a render may
  // start notes on several threads it is read through SampleDeferred.
  int64_t DeferredPos = -1;

  TSamplerBank* Bank() const;
  // Frees the data and allocates Length + guard values, zeroed.
  void AllocateData();
  // The same with only the guard values zeroed: the caller writes the rest.
  void AllocateDataUnset();
  // The same with nothing written, not even the guards: the caller writes all
  // of it (a loader may do so on other threads).
  void AllocateDataUntouched();
  const int16_t* Values() const { return Data.data(); }
  int16_t* Values() { return Data.data(); }

  std::string Name() const;
  void SetName(const std::string& name);  // cut to 32 characters
  int Channels() const;  // 1 or 2 (from the WAVE header; 1 when none)
  uint32_t SampleRate() const;
  uint32_t Frames() const;  // Length / channels
  // Writes a 16-bit PCM header for the channels and rate with the data size 2 x Length.
  void SetFormat(int channels, uint32_t sampleRate);
  // Header, WAVE header and data of another sample.
  void CopyFrom(const TSBSample& source);
  // Same length, loop, scale, root key, loop type, pitch correction, trimmed name and data.
  bool SameAs(const TSBSample& other) const;
};

class TSBSamples : public TSBOwnedList<TSBSample> {
 public:
  explicit TSBSamples(TSamplerBank* bank) : Bank(bank) {}
  TSamplerBank* Bank;
  // A new sample (header defaults, no data) appended.
  TSBSample* Add();
  TSBSample* FindById(int32_t sampleId) const;
  int IndexOfId(int32_t sampleId) const;
  TSBSample* FindByName(const std::string& name) const;
  // A random unused number in 1..32000; throws EStreamError when all are taken.
  int32_t NewSampleId() const;
  bool HasStereo() const;
  TSBSample* FindEqual(const TSBSample& sample) const;
  // Null when the sample is in this list; else an equal sample or a new copy.
  TSBSample* ImportSample(const TSBSample* sample);
  void SortByName();
  // Removes the zones on it, then frees it.
  bool DeleteSample(TSBSample* sample);
  bool PurgeUnused();
  // Stereo into a left and a right mono sample linked to each other.
  bool SplitStereo(TSBSample* sample, bool makeZones);
  bool SplitAllStereo(bool makeZones);
  void ApplyLoopTypesToZones();
  void ItemsChanged() {}
};

// ---- zones --------------------------------------------------------------------------
// A SoundFont modulator record as the file has it. Two are the same modulator
// when source, destination and amount source agree.
struct TSBModulator {
  uint16_t Source = 0;
  uint16_t Destination = 0;
  int16_t Amount = 0;
  uint16_t AmountSource = 0;
  uint16_t Transform = 0;
};

class TSBZone {
 public:
  virtual ~TSBZone() = default;
  std::string Name;
  bool IsGlobal = false;
  TSBZoneGenerators Generators{};
  // A SoundFont zone's modulators, its global zone's merged in; kept beside the block.
  std::vector<TSBModulator> Modulators;

  void SetName(const std::string& name) { Name = name; }
  void SetIsGlobal(bool flag) { IsGlobal = flag; }
  // Copies the block and the name; IsGlobal stays.
  virtual void Assign(const TSBZone& source);
  virtual void Changed() {}
};

class TSBInstrumentZone : public TSBZone {
 public:
  // Starts with the default block of the instrument's bank kind.
  explicit TSBInstrumentZone(TSBInstrument* instrument = nullptr);
  TSBInstrument* Instrument;
  TSBSample* Sample = nullptr;

  TSBSample* GetSample() const { return Sample; }
  // Also writes the sample's id into ZoneSampleId when the sample differs.
  void SetSample(TSBSample* sample);
  void Assign(const TSBZone& source) override;
};

class TSBPresetZone : public TSBZone {
 public:
  explicit TSBPresetZone(TSBPreset* preset = nullptr);  // not-set block
  TSBPreset* Preset;
  TSBInstrument* Instrument = nullptr;

  TSBInstrument* GetInstrument() const { return Instrument; }
  void SetInstrument(TSBInstrument* instrument) { Instrument = instrument; }
  void Assign(const TSBZone& source) override;
  // Builds what combining reads at note starts (off the audio thread).
  void Changed() override;
};

// ---- instruments and presets --------------------------------------------------------
class TSBInstruments;
class TSBPresets;

// The zone pairs of a preset whose key ranges hold a key, in the preset's
// zone order: a note start checks these instead of every pair of the preset.
// Built with the players' sizing for the banks (off the audio thread).
struct TPresetKeyTable {
  struct TPair {
    uint16_t PresetZone, InstrumentZone;  // indexes into the preset and into the zone's instrument
    uint16_t Record;                      // its entry in Records
  };
  std::array<uint16_t, 129> First{};  // key k's pairs: Pairs[First[k]] up to Pairs[First[k + 1]]
  std::vector<TPair> Pairs;
  // A pair's combination, made with the table from the two blocks it points
  // at (copies kept in Blocks, each zone's once): a note start copies the
  // combination while both blocks still hold those bytes (an edit since makes
  // it combine them anew), and no combining runs there.
  struct TRecord {
    TSBZoneGenerators Combined;
    const TSBZoneGenerators* Preset;
    const TSBZoneGenerators* Instrument;
    bool DoubleVolume;
    bool Holds(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument, bool doubleVolume) const;
  };
  std::vector<TRecord> Records;
  std::vector<TSBZoneGenerators> Blocks;  // never resized once the records point into it
  int32_t ZoneCount = 0;  // the preset's zones when built: another count means the table is not used
};

class TSBInstrument : public TSBOwnedList<TSBInstrumentZone> {
 public:
  explicit TSBInstrument(TSamplerBank* bank = nullptr);
  TSamplerBank* Bank;
  std::string Name;

  void Put(int index, std::unique_ptr<TSBInstrumentZone> zone);
  void RemoveZone(TSBInstrumentZone* zone);
  TSBInstrumentZone* AddZone();
  TSBInstrumentZone* AddZoneForSample(TSBSample* sample);
  void DeleteZone(int index);
  bool DuplicateZone(int index);
  // Direction 1 moves towards the front, any other towards the back.
  void MoveZone(int index, int direction);
  void GlobalZoneFirst();
  bool HasGlobalZone() const;
  bool UsesSample(const TSBSample* sample) const;
  bool RemoveSampleZones(const TSBSample* sample);
  void NameZonesFromSamples();
  void SetName(const std::string& name) { Name = name; }
  void ZonesChanged();
  void ItemsChanged() { ZonesChanged(); }
  void AddRightChannelZones(const TSBSample* left, TSBSample* right);
  bool CopyFrom(const TSBInstrument* source, bool replace);
  void CopyZonesFrom(const TSBInstrument& source);
  void ApplyFormatDefaults();
};

class TSBPreset : public TSBOwnedList<TSBPresetZone> {
 public:
  explicit TSBPreset(TSamplerBank* bank = nullptr);
  TSamplerBank* Bank;
  std::string Name;
  int16_t MidiBank = 0;  // 128 and above: percussion
  uint16_t Program = 0;  // 0..127 to be playable

  void Put(int index, std::unique_ptr<TSBPresetZone> zone);
  void RemoveZone(TSBPresetZone* zone);
  TSBPresetZone* AddZone();
  bool DuplicateZone(int index);
  void MoveZone(int index, int direction);
  void GlobalZoneFirst();
  bool HasGlobalZone() const;
  void CollectInstruments(std::vector<TSBInstrument*>& list) const;
  bool RemoveInstrumentZones(const TSBInstrument* instrument);
  void InstrumentChanged(const TSBInstrument* instrument);
  void ZonesChanged();
  void ItemsChanged() { ZonesChanged(); }
  void SetName(const std::string& name) { Name = name; }
  void SetMidiBank(int16_t bank) { MidiBank = bank; }
  void SetProgram(uint16_t program) { Program = program; }
  bool IsUsable() const { return true; }
  bool CopyFrom(const TSBPreset* source, bool replace);
  bool CopyFrom(const TSBInstrument* source, bool replace);

  // Null until the players size for the banks; replaced under the audio lock.
  std::unique_ptr<const TPresetKeyTable> KeyTable;
};

class TSBInstruments : public TSBOwnedList<TSBInstrument> {
 public:
  explicit TSBInstruments(TSamplerBank* bank) : Bank(bank) {}
  TSamplerBank* Bank;
  TSBInstrument* Add();
  bool DeleteInstrument(TSBInstrument* instrument);
  void RemoveSampleZones(const TSBSample* sample);
  bool UsesSample(const TSBSample* sample) const;
  void AddRightChannelZones(const TSBSample* left, TSBSample* right);
  // Null when it is in this list; else a new instrument copied from it.
  TSBInstrument* ImportInstrument(const TSBInstrument* instrument);
  TSBInstrument* InsertCopy(const TSBInstrument* source, int index);
  void SortByName();
  void ItemsChanged();
};

class TSBPresets : public TSBOwnedList<TSBPreset> {
 public:
  explicit TSBPresets(TSamplerBank* bank) : Bank(bank) {}
  TSamplerBank* Bank;
  TSBPreset* Add();
  void ItemsChanged();
  void InstrumentChanged(const TSBInstrument* instrument);
  bool DeletePreset(TSBPreset* preset);
  void RemoveInstrumentZones(const TSBInstrument* instrument);
  void ZonesChanged() { ItemsChanged(); }
  void CollectUsedInstruments(std::vector<TSBInstrument*>& list) const;
  TSBPreset* InsertCopy(const TSBPreset* source, int index);
  TSBPreset* InsertCopy(const TSBInstrument* source, int index);
  void SortByName();
  void SortByBankAndProgram();
  void Renumber(bool resort);
};

// ---- MIDI banks (derived) ------------------------------------------------------------
constexpr int kMaxGlobalMidiBank = 16383;

class TSBMidiBank {
 public:
  explicit TSBMidiBank(TSamplerBank* bank = nullptr) : Bank(bank) {}
  TSamplerBank* Bank;
  int32_t GlobalNumber = 0;
  int32_t LocalNumber = 0;
  int32_t LocalKey = 0;
  std::array<TSBPreset*, 128> Presets{};

  void SetDefaults() { Presets.fill(nullptr); }
  std::string GetBankName() const;
  void SetGlobalNumber(int32_t n) { GlobalNumber = n; }
  void SetLocalNumber(int32_t n) { LocalNumber = n; }
  void SetLocalKey(int32_t n) { LocalKey = n; }
};

class TSBMidiBanks : public TSBOwnedList<TSBMidiBank> {
 public:
  explicit TSBMidiBanks(TSamplerBank* bank) : Bank(bank) {}
  TSamplerBank* Bank;
  TSBMidiBank* FindByNumber(int32_t n) const;
  TSBMidiBank* FindByKey(int32_t n) const;
  TSBMidiBank* AddNew();
  // Recreates the table and the bank's drum presets from the presets; a preset
  // with a program above 127 is left out.
  void Rebuild();
  void ItemsChanged() { Rebuild(); }
};

// ---- the bank -----------------------------------------------------------------------
class TSamplerBank {
 public:
  explicit TSamplerBank(TSamplerBanks* owner = nullptr);
  ~TSamplerBank();
  TSamplerBank(const TSamplerBank&) = delete;
  TSamplerBank& operator=(const TSamplerBank&) = delete;

  TSamplerBanks* Owner;
  // Freed in the order samples, instruments, presets, MIDI banks (see the destructor).
  TSBInstruments Instruments{this};
  TSBMidiBanks MidiBanks{this};
  TSBPresets Presets{this};
  TSBSamples Samples{this};
  uint16_t VersionMinor = 11;
  uint16_t VersionMajor = 2;
  uint16_t VersionMinor2 = 0;
  uint16_t VersionMajor2 = 0;
  std::string SoundEngine;
  std::string CreationDate;
  std::string Comments;
  std::string Author;
  std::string Copyright;
  std::string BankName;
  std::string Editor;
  std::string Product;
  std::string FileName;
  bool DoubleVolume = false;
  // Zones pan and run their envelopes as SoundFonts define it; Changed sets it from the file kind.
  bool SoundFontRules = false;
  bool ReadOnlyFile = false;
  bool Modified = false;
  bool IsNew = false;
  int32_t BankNumber = 0;
  std::array<TSBPreset*, 128> DrumPresets{};
  int32_t EditorPresetIndex = 0;
  int32_t EditorInstrumentIndex = 0;
  int32_t UseCount = 0;
  // The file its deferred samples are read from, open while the bank lives; -1 when none waits.
  int DeferredFd = -1;

  // Texts and versions to their defaults, every list emptied; the file name and
  // the flags other than DoubleVolume stay.
  void SetDefaults();
  // After loading and edits: read-only attribute, zone caches, MIDI bank table,
  // and the registry's global map when the bank has an owner.
  void Changed();

  TSBBankKind GetKind() const { return BankKindOfFileName(FileName); }
  bool IsNewBank() const;
  bool IsModifiedBank() const;
  bool IsReadOnly() const;
  std::string DisplayName() const;
  std::string VersionText() const;  // "2,11,0,0" for the defaults

  void SetModified(bool flag) { Modified = flag; }
  void SetIsNew(bool flag) { IsNew = flag; }
  void SetBankNumber(int32_t n) { BankNumber = n; }
  void SetFileName(const std::string& text) { FileName = text; }
  void SetAuthor(const std::string& text) { Author = text; }
  void SetComments(const std::string& text) { Comments = text; }
  void SetBankName(const std::string& text) { BankName = text; }
  void SetCopyright(const std::string& text) { Copyright = text; }
  // The bank info dialog; true on OK.
  bool EditInfo();

  bool PurgeUnusedInstruments();
  bool PurgeUnusedSamples();
  void InstrumentChanged(const TSBInstrument* instrument) { Presets.InstrumentChanged(instrument); }
  bool NormalizeVolumesForSoundFont();

  // ---- files --------------------------------------------------------------------
  // Own bank file: bytes written / consumed; ReadMF2 answers 0 without the tag and
  // throws EStreamError for a damaged file.
  int64_t WriteMF2(TStream& stream) const;
  int64_t ReadMF2(TStream& stream);
  // Any bank kind by its first bytes (and extension); bytes consumed, 0 when
  // nothing was read. Defined with the bank file kinds.
  int32_t LoadFromStream(TStream& stream, const std::string& fileName);
  // The writer chosen by the extension: 1 when one was called, 0 without one.
  int SaveToStream(TStream& stream, const std::string& fileName);
  // Whole files (registry side): LoadFromFile answers what LoadFromStream does;
  // SaveToFile writes through a temporary file, never truncating the old one.
  int32_t LoadFromFile(const std::string& fileName);
  int SaveToFile(const std::string& fileName);
  // The reason of the last failed load or save, for messages.
  std::string LastError;

  // Takes the texts, versions, DoubleVolume and the three item lists of another
  // bank (a reader's scratch bank); that bank is left empty. Call Changed after.
  void TakeContents(TSamplerBank& other);
};
