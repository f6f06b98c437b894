/*
 * Writes a bank to its own file format and reads it back, through helpers that mirror each other
 * field by field. After the tag, versions and eight texts come three tagged lists: samples,
 * instruments, presets. Zones refer to their sample or instrument by list index, so a list must be
 * loaded before the one that points into it. Need and CheckedCount compare sizes with the bytes
 * left, and Damaged turns a failure into an EStreamError. Most fields carry no label, so a change
 * of order on one side has to be made on the other.
 */
#include "sampler/BankFileMF2X.h"

#include <cmath>
#include <cstring>

#include "sampler/SamplerBank.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr int16_t kChunkVersion = 1;
// The generator struct is stored as its memory image, so a change to its size or layout changes
// the file format.
constexpr int32_t kBlockSize = static_cast<int32_t>(sizeof(TSBZoneGenerators));
// Smallest stored item of each kind, for the count checks.
constexpr int64_t kMinSampleChunk = 4 + 2 + 60 + 44;
// Tag, version, name length and zone count: 14 bytes for an unnamed instrument without zones.
constexpr int64_t kMinInstrumentChunk = 4 + 2 + 4 + 4;
constexpr int64_t kMinPresetChunk = 4 + 2 + 4 + 4 + 4 + 4;
// Global flag, name length, list index and block size stand before the block; an empty name adds
// no bytes.
constexpr int64_t kZoneRecord = 1 + 4 + 4 + 4 + kBlockSize;
constexpr uint32_t kWriteBlockValues = 32768;

std::string Where(TStream& s) {
  std::string name = s.Name();
  return (name.empty() ? std::string("bank stream") : "\"" + name + "\"") + " at byte " +
         std::to_string(s.GetPosition());
}

[[noreturn]] void Damaged(TStream& s, const std::string& what) {
  throw EStreamError("Damaged bank file " + Where(s) + ": " + what);
}

// Runs before the read it guards, so the position in the message is where the refused read would
// have begun.
void Need(TStream& s, int64_t bytes, const char* what) {
  if (bytes < 0 || bytes > s.Remaining()) Damaged(s, std::string(what) + " runs past the end of the file");
}

int16_t GetI16(TStream& s) {
  Need(s, 2, "a number");
  return ReadInt16(s);
}

int32_t GetI32(TStream& s) {
  Need(s, 4, "a number");
  return ReadInt32(s);
}

// The length counts the converted bytes, not the UTF-8 ones: "é" takes two bytes in UTF-8 but is
// stored with length 1.
void PutText(TStream& s, const std::string& text) {
  std::string bytes = Utf8ToCp1252(TrimControl(text));
  WriteInt32(s, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
}

std::string GetText(TStream& s) {
  int32_t n = GetI32(s);
  if (n < 0) Damaged(s, "a text has the negative length " + std::to_string(n));
  // Has to come before the string is built, or a wrong length could ask for up to 2 GB of memory.
  Need(s, n, "a text");
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0) s.ReadBuffer(bytes.data(), bytes.size());
  return TrimControl(Cp1252ToUtf8(bytes));
}

// Fewer than four bytes left counts as a missing tag, not as damage, so ReadMF2 accepts a file
// that ends right after its texts.
bool GetTag(TStream& s, const char* tag) {
  if (s.Remaining() < 4) return false;
  return ReadTag(s, tag);
}

void PutTag(TStream& s, const char* tag) { s.WriteBuffer(tag, 4); }

// Refuses a count before any item is added. With 1000 bytes left and 110 per sample at least, 9
// samples pass and 10 throw; zero passes.
int64_t CheckedCount(TStream& s, int32_t count, int64_t minBytes, const char* what) {
  if (count < 0) Damaged(s, std::string(what) + " count is negative");
  if (count > s.Remaining() / minBytes)
    Damaged(s, std::string(what) + " count " + std::to_string(count) + " needs more bytes than the file holds");
  return count;
}

// A zone's block: raw, with non-finite floats replaced by the kind's defaults.
void ReadBlock(TStream& s, TSBZoneGenerators& block, const TSBZoneGenerators& defaults) {
  Need(s, kBlockSize, "a zone block");
  s.ReadBuffer(&block, sizeof block);
  SanitizeGenerators(block, defaults);
}

void WriteSample(TStream& s, const TSBSample& sample) {
  PutTag(s, "smPl");
  WriteInt16(s, kChunkVersion);
  s.WriteBuffer(&sample.Header, sizeof sample.Header);
  // The sizes are patched into a copy, as the sample is const. Length counts 16-bit values: 1000
  // of them give 2000 data bytes at offset 40 and 2036 at offset 4.
  TWaveHeader header = sample.WaveHeader;
  uint32_t dataSize = sample.Header.Length * 2u;
  uint32_t riffSize = dataSize + 36;
  std::memcpy(header.data() + 40, &dataSize, 4);
  std::memcpy(header.data() + 4, &riffSize, 4);
  s.WriteBuffer(header.data(), header.size());
  uint32_t length = sample.Header.Length;
  // A sample whose buffer is shorter than its length (never filled) writes zeros.
  for (uint32_t k = 0; k < length; k += kWriteBlockValues) {
    uint32_t n = std::min(kWriteBlockValues, length - k);
    if (sample.Data.size() >= static_cast<size_t>(k) + n) {
      s.WriteBuffer(sample.Data.data() + k, n * 2u);
    } else {
      std::vector<int16_t> zeros(n, 0);
      // The block is only partly covered by Data. With Length 40000 and 35000 values in Data, the
      // second block has n = 7232 and have = 2232, so 5000 zeros follow the real values.
      size_t have = sample.Data.size() > k ? sample.Data.size() - k : 0;
      if (have) std::memcpy(zeros.data(), sample.Data.data() + k, have * 2);
      s.WriteBuffer(zeros.data(), n * 2u);
    }
  }
}

// Without its tag the sample stays empty but keeps its place in the list, so the indexes of later
// samples don't shift.
void ReadSample(TStream& s, TSBSample& sample) {
  if (!GetTag(s, "smPl")) return;
  GetI16(s);
  Need(s, 60 + 44, "a sample header");
  s.ReadBuffer(&sample.Header, sizeof sample.Header);
  s.ReadBuffer(sample.WaveHeader.data(), sample.WaveHeader.size());
  if (sample.Header.NameLength > sizeof sample.Header.Name) sample.Header.NameLength = sizeof sample.Header.Name;
  if (!std::isfinite(sample.Header.Scale)) sample.Header.Scale = kUnitySampleScale;
  // Widened to 64 bits before doubling, as a large Length would wrap in 32. It must precede
  // AllocateData, so that a false length throws instead of claiming memory.
  Need(s, static_cast<int64_t>(sample.Header.Length) * 2, "sample data");
  sample.AllocateData();
  if (sample.Header.Length) s.ReadBuffer(sample.Data.data(), static_cast<size_t>(sample.Header.Length) * 2);
}

template <class List, class WriteItem>
void WriteList(TStream& s, const char* tag, const List& list, WriteItem write) {
  PutTag(s, tag);
  WriteInt16(s, kChunkVersion);
  int64_t countAt = s.GetPosition();
  // Holds the place for the real count, which is patched in at countAt once the empty slots are
  // known: 5 slots with one empty first give 5, then 4. The stream must therefore allow seeking
  // back.
  WriteInt32(s, list.Count());
  int32_t written = 0;
  for (const auto& item : list) {
    if (!item) continue;
    write(*item);
    ++written;
  }
  int64_t end = s.GetPosition();
  s.SetPosition(countAt);
  WriteInt32(s, written);
  s.SetPosition(end);
}

template <class Zones, class IndexOf>
void WriteZones(TStream& s, const Zones& zones, IndexOf indexOf) {
  int64_t countAt = s.GetPosition();
  WriteInt32(s, zones.Count());
  int32_t written = 0;
  for (const auto& z : zones) {
    if (!z) continue;
    WriteByte(s, z->IsGlobal ? 1 : 0);
    PutText(s, z->Name);
    // The callers' indexOf gives -1 for a zone that has no sample or instrument.
    WriteInt32(s, indexOf(*z));
    WriteInt32(s, kBlockSize);
    s.WriteBuffer(&z->Generators, sizeof z->Generators);
    ++written;
  }
  int64_t end = s.GetPosition();
  s.SetPosition(countAt);
  WriteInt32(s, written);
  s.SetPosition(end);
}

void ReadInstrument(TStream& s, TSamplerBank& bank, TSBInstrument& ins) {
  if (s.Remaining() < 4) Damaged(s, "an instrument runs past the end of the file");
  char tag[4];
  s.ReadBuffer(tag, 4);
  if (std::memcmp(tag, "BiNS", 4) != 0) return;  // tag consumed, instrument stays empty
  GetI16(s);
  ins.Name = GetText(s);
  int64_t zones = CheckedCount(s, GetI32(s), kZoneRecord, "instrument zone");
  const TSBZoneGenerators& defaults =
      bank.GetKind() == TSBBankKind::SoundFont ? SoundFontDefaultGenerators() : InstrumentDefaultGenerators();
  for (int64_t i = 0; i < zones; ++i) {
    TSBInstrumentZone* z = ins.AddZone();
    Need(s, 1, "a zone");
    z->IsGlobal = ReadByte(s) != 0;
    z->SetName(GetText(s));
    int32_t index = GetI32(s);
    // Samples are already loaded here, so the index can be turned into a pointer at once. Where
    // Get finds nothing, the zone stays without a sample.
    if (TSBSample* sample = bank.Samples.Get(index)) z->SetSample(sample);
    // The stored block size is stepped over; ReadBlock takes kBlockSize bytes.
    GetI32(s);
    ReadBlock(s, z->Generators, defaults);
  }
}

void ReadPreset(TStream& s, TSamplerBank& bank, TSBPreset& preset) {
  if (s.Remaining() < 4) Damaged(s, "a preset runs past the end of the file");
  char tag[4];
  s.ReadBuffer(tag, 4);
  if (std::memcmp(tag, "BPsT", 4) != 0) return;
  GetI16(s);
  // Only the low 16 bits count. A Program of 65535 is written as -1 and comes back as 65535
  // through the mask.
  preset.MidiBank = static_cast<int16_t>(GetI32(s) & 0xFFFF);
  preset.Program = static_cast<uint16_t>(GetI32(s) & 0xFFFF);
  preset.Name = GetText(s);
  int64_t zones = CheckedCount(s, GetI32(s), kZoneRecord, "preset zone");
  for (int64_t i = 0; i < zones; ++i) {
    TSBPresetZone* z = preset.AddZone();
    Need(s, 1, "a zone");
    z->IsGlobal = ReadByte(s) != 0;
    z->SetName(GetText(s));
    int32_t index = GetI32(s);
    if (TSBInstrument* ins = bank.Instruments.Get(index)) z->SetInstrument(ins);
    GetI32(s);
    // Preset zones fall back to "not set" values, where instrument zones take real defaults chosen
    // by the bank's kind.
    ReadBlock(s, z->Generators, NotSetGenerators());
  }
}

}  // namespace

bool StartsWithMF2X(TStream& stream) {
  if (stream.Remaining() < 4) return false;
  int64_t at = stream.GetPosition();
  char tag[4];
  stream.ReadBuffer(tag, 4);
  stream.SetPosition(at);
  return std::memcmp(tag, kMF2XTag, 4) == 0;
}

int64_t TSamplerBank::WriteMF2(TStream& s) const {
  int64_t start = s.GetPosition();
  s.WriteBuffer(kMF2XTag, 4);
  WriteInt16(s, kChunkVersion);
  for (uint16_t v : {VersionMinor, VersionMajor, VersionMinor2, VersionMajor2}) WriteInt16(s, static_cast<int16_t>(v));
  WriteByte(s, DoubleVolume ? 1 : 0);
  for (const std::string* text : {&BankName, &SoundEngine, &Copyright, &CreationDate, &Comments, &Author, &Editor,
                                  &Product})
    PutText(s, *text);
  WriteList(s, "SmpS", Samples, [&](const TSBSample& sample) { WriteSample(s, sample); });
  WriteList(s, "IntS", Instruments, [&](const TSBInstrument& ins) {
    PutTag(s, "BiNS");
    WriteInt16(s, kChunkVersion);
    PutText(s, ins.Name);
    WriteZones(s, ins, [&](const TSBInstrumentZone& z) { return z.Sample ? Samples.IndexOf(z.Sample) : -1; });
  });
  WriteList(s, "PstS", Presets, [&](const TSBPreset& p) {
    PutTag(s, "BPsT");
    WriteInt16(s, kChunkVersion);
    WriteInt32(s, p.MidiBank);
    WriteInt32(s, static_cast<int16_t>(p.Program));
    PutText(s, p.Name);
    WriteZones(s, p, [&](const TSBPresetZone& z) { return z.Instrument ? Instruments.IndexOf(z.Instrument) : -1; });
  });
  return s.GetPosition() - start;
}

int64_t TSamplerBank::ReadMF2(TStream& s) {
  if (!StartsWithMF2X(s)) return 0;
  int64_t start = s.GetPosition();
  // Parsed into a bank of its own: a damaged file leaves this one untouched.
  TSamplerBank fresh;
  fresh.FileName = FileName;
  fresh.SetDefaults();
  s.Seek(4);
  GetI16(s);
  // Four 2-byte versions and the DoubleVolume byte, checked together because the reads below use
  // the unchecked functions.
  Need(s, 9, "the bank header");
  fresh.VersionMinor = static_cast<uint16_t>(ReadInt16(s));
  fresh.VersionMajor = static_cast<uint16_t>(ReadInt16(s));
  fresh.VersionMinor2 = static_cast<uint16_t>(ReadInt16(s));
  fresh.VersionMajor2 = static_cast<uint16_t>(ReadInt16(s));
  fresh.DoubleVolume = ReadByte(s) != 0;
  for (std::string* text : {&fresh.BankName, &fresh.SoundEngine, &fresh.Copyright, &fresh.CreationDate,
                            &fresh.Comments, &fresh.Author, &fresh.Editor, &fresh.Product})
    *text = GetText(s);
  if (GetTag(s, "SmpS")) {
    GetI16(s);
    int64_t n = CheckedCount(s, GetI32(s), kMinSampleChunk, "sample");
    // Each item is added before it is read, so its list index equals its place in the file, which
    // is what the zones store.
    for (int64_t i = 0; i < n; ++i) ReadSample(s, *fresh.Samples.Add());
  }
  if (GetTag(s, "IntS")) {
    GetI16(s);
    int64_t n = CheckedCount(s, GetI32(s), kMinInstrumentChunk, "instrument");
    for (int64_t i = 0; i < n; ++i) ReadInstrument(s, fresh, *fresh.Instruments.Add());
  }
  if (GetTag(s, "PstS")) {
    GetI16(s);
    int64_t n = CheckedCount(s, GetI32(s), kMinPresetChunk, "preset");
    for (int64_t i = 0; i < n; ++i) ReadPreset(s, fresh, *fresh.Presets.Add());
  }
  // Reached only when the whole file has been parsed; a throw above destroys fresh and skips this
  // step.
  TakeContents(fresh);
  return s.GetPosition() - start;
}
