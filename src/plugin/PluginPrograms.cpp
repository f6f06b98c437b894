// Program chunks, the program list, the plug-in chunk, parameter blocks, and
// the .fxp/.fxb files of TDSPBasePlugin, with the legacy ".pch" import.

#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "plugin/CardProgramUndo.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/SubPresets.h"
#include "plugin/SynthCardFile.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

// ---- big-endian record fields ----------------------------------------------------------

void WriteBE32(TStream& s, uint32_t v) {
  // Shifting instead of copying memory makes the result independent of the host's byte order:
  // 0x00000102 is written as 00 00 01 02.
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  s.WriteBuffer(b, 4);
}

uint32_t ReadBE32(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  // Each byte is widened to uint32_t before the shift; left as a promoted int, a first byte of 128
  // or more would be shifted into the sign bit.
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

void WriteBEFloat(TStream& s, float v) {
  // Copies the bits through memcpy, since reading a float through an integer pointer would break
  // the aliasing rules.
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteBE32(s, u);
}

float ReadBEFloat(TStream& s) {
  const uint32_t u = ReadBE32(s);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

void WriteVstName(TStream& s, const std::string& utf8) {
  // The field has a fixed width of 28 bytes. At most 26 are filled, so at least two zero bytes
  // always end the name, and the zeroed buffer pads shorter ones.
  char raw[28] = {};
  const std::string b = Utf8ToCp1252(CutTo8BitLength(utf8, 26));
  std::memcpy(raw, b.data(), std::min<size_t>(b.size(), 26));
  s.WriteBuffer(raw, 28);
}

std::string ReadVstName(TStream& s) {
  char raw[28];
  s.ReadBuffer(raw, 28);
  // A name may fill all 28 bytes without a terminator, so the scan is bounded by the field as well
  // as by the zero.
  size_t n = 0;
  while (n < 28 && raw[n] != 0) ++n;
  return Cp1252ToUtf8(std::string(raw, n));
}

namespace {

// Reverses the byte order: 0x00000080 (128) becomes 0x80000000. ReadFxCk uses it to recognise a
// count stored the other way round.
uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// Tests for a tag without consuming it: the position is put back whether or not it matches, and a
// tag that would run past the end is simply absent. The buffer limits n to 16.
bool PeekTag(TStream& s, int64_t at, const char* tag, size_t n) {
  const int64_t pos = s.GetPosition();
  if (at < 0 || at + static_cast<int64_t>(n) > s.GetSize()) return false;
  char b[16];
  s.SetPosition(at);
  const bool ok = s.Read(b, n) == n && std::memcmp(b, tag, n) == 0;
  s.SetPosition(pos);
  return ok;
}

// Moves past the tag when it matches and rewinds when it doesn't, so callers can try another
// layout from the same place. A short read counts as no match.
bool ReadTagN(TStream& s, const char* tag, size_t n) {
  const int64_t pos = s.GetPosition();
  char b[16];
  if (s.Read(b, n) == n && std::memcmp(b, tag, n) == 0) return true;
  s.SetPosition(pos);
  return false;
}

// Writes the float as it lies in memory, without any swap, so the file is little-endian on a
// little-endian host.
void WriteFloatLE(TStream& s, float v) { s.WriteBuffer(&v, 4); }
float ReadFloatLE(TStream& s) {
  float v;
  s.ReadBuffer(&v, 4);
  return v;
}

// One "FxCk" record from the current position; the stream ends after it.
struct TVstRecord {
  std::string Name;
  // As read from the file; the parsers pass them through ClampStoredValue before use.
  std::vector<float> Values;
  int32_t Id = 0, Version = 0;
};

TVstRecord ReadFxCk(TStream& s, size_t maxValues) {
  // The byte size doesn't count the tag and the size field themselves, so the record ends at start
  // + 8 + byteSize.
  const int64_t start = s.GetPosition();
  if (s.Remaining() < kVstProgramHeadSize) throw EStreamError("program record cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("program record without \"CcnK\"");
  const uint32_t byteSize = ReadBE32(s);
  if (ReadBE32(s) != FourCC("FxCk")) throw EStreamError("program record without \"FxCk\"");
  ReadBE32(s);  // format version
  TVstRecord r;
  r.Id = static_cast<int32_t>(ReadBE32(s));
  r.Version = static_cast<int32_t>(ReadBE32(s));
  const uint32_t countField = ReadBE32(s);
  r.Name = ReadVstName(s);
  // The record's extent comes from its byte size; the count field is taken in
  // either byte order when it fits.
  if (byteSize < kVstProgramHeadSize - 8 || byteSize - (kVstProgramHeadSize - 8) > static_cast<uint64_t>(s.Remaining()))
    throw EStreamError("program record size " + std::to_string(byteSize) + " does not fit the file");
  // The check above keeps this subtraction from wrapping. A record of 10 values has byte size 88,
  // so room is (88 - 48) / 4 = 10. A count of 10 is taken directly, 0x0A000000 is taken as 10
  // after swapping, and 500 fits neither way, so all 10 values are used.
  const uint32_t room = (byteSize - (kVstProgramHeadSize - 8)) / 4;
  uint32_t n = room;
  if (countField <= room) n = countField;
  else if (Swap32(countField) <= room) n = Swap32(countField);
  // Values beyond what the caller asked for are never allocated, only skipped.
  const size_t keep = std::min<size_t>(n, maxValues);
  r.Values.resize(keep);
  for (auto& v : r.Values) v = ReadBEFloat(s);
  // Going by the byte size rather than the values read leaves the stream on the next record even
  // when some values were skipped.
  s.SetPosition(start + 8 + byteSize);
  return r;
}

void WriteFxCk(TStream& s, int32_t id, int32_t version, const std::string& name, const std::vector<float>& values,
               bool countLittleEndianField = false) {
  // The 48 below is five 4-byte fields plus the 28-byte name, that is, everything after the size
  // field except the values. Ten values give 88, in a record of 96 bytes.
  const uint32_t n = static_cast<uint32_t>(values.size());
  WriteBE32(s, FourCC("CcnK"));
  WriteBE32(s, 48 + 4 * n);
  WriteBE32(s, FourCC("FxCk"));
  WriteBE32(s, 1);
  WriteBE32(s, static_cast<uint32_t>(id));
  WriteBE32(s, static_cast<uint32_t>(version));
  WriteBE32(s, countLittleEndianField ? Swap32(n) : n);
  WriteVstName(s, name);
  for (float v : values) WriteBEFloat(s, v);
}

// The dot is kept, so results compare with ".pch" and ".fxb"; a path without extension gives an
// empty string.
std::string LowerExt(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Tied to scope so that the cursor is restored when a parser throws as well.
class TBusyCursor {
 public:
  TBusyCursor() { Ui().SetBusyCursor(true); }
  ~TBusyCursor() { Ui().SetBusyCursor(false); }
};

}  // namespace

// ---- summaries for tools ----------------------------------------------------------------

TVstFileSummary SummariseVstFile(TStream& s) {
  // Describes a file from its headers alone, without a plug-in to load it into. Sizes that
  // contradict the stream raise EStreamError instead of giving a partial summary.
  TVstFileSummary r;
  if (s.Remaining() < 28) throw EStreamError("file too short for a VST header");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("no \"CcnK\" magic");
  const uint32_t byteSize = ReadBE32(s);
  char magic[4];
  s.ReadBuffer(magic, 4);
  r.Magic.assign(magic, 4);
  r.FormatVersion = static_cast<int32_t>(ReadBE32(s));
  r.PluginId = static_cast<int32_t>(ReadBE32(s));
  r.PluginVersion = static_cast<int32_t>(ReadBE32(s));
  const uint32_t countField = ReadBE32(s);
  r.Count = static_cast<int32_t>(countField);
  if ((r.Magic == "FPCh" || r.Magic == "FBCh") && r.Count < 0) throw EStreamError("negative program count");
  if (r.FormatVersion < 0) throw EStreamError("negative format version");
  if (r.Magic == "FxCk") {
    // The record reader takes the header itself, so the stream goes back to the start; the file
    // must therefore begin at position 0.
    s.SetPosition(0);
    TVstRecord rec = ReadFxCk(s, SIZE_MAX);
    r.ValueCount = static_cast<int32_t>(rec.Values.size());
    // Replaces the raw header field, which may be in either byte order, with the number of values
    // really read.
    r.Count = r.ValueCount;
    r.Names.push_back(rec.Name);
  } else if (r.Magic == "FPCh") {
    r.Names.push_back(ReadVstName(s));
    // The chunk is measured but not opened, as its contents depend on the plug-in.
    r.ChunkSize = ReadBE32(s);
    if (r.ChunkSize > s.Remaining()) throw EStreamError("program chunk size runs past the end");
  } else if (r.Magic == "FxBk") {
    if (r.Count < 0) throw EStreamError("negative program count");
    int64_t first = kVstBankHeaderSize;
    // Both tags of the first record must match at the usual offset before it is accepted;
    // otherwise the older, longer header is assumed. A bank without programs has no record to
    // test.
    if (r.Count > 0 && !(PeekTag(s, first, "CcnK", 4) && PeekTag(s, first + 8, "FxCk", 4))) first = kOldVstBankHeaderSize;
    if (s.GetSize() < first) throw EStreamError("bank header cut short");
    s.SetPosition(first);
    CheckCount(s, r.Count, kVstProgramHeadSize, "program count");
    for (int32_t i = 0; i < r.Count; ++i) {
      TVstRecord rec = ReadFxCk(s, SIZE_MAX);
      // The first program stands for the whole bank here; later ones may hold a different number.
      if (i == 0) r.ValueCount = static_cast<int32_t>(rec.Values.size());
      r.Names.push_back(rec.Name);
    }
  } else if (r.Magic == "FBCh") {
    // The size field sits at 156, after seven 4-byte fields and 128 reserved bytes, and ends at
    // 160.
    if (s.GetSize() < 160) throw EStreamError("bank header cut short");
    s.SetPosition(156);
    r.ChunkSize = ReadBE32(s);
    if (r.ChunkSize > s.Remaining()) throw EStreamError("bank chunk size runs past the end");
  } else {
    throw EStreamError("unknown magic \"" + r.Magic + "\"");
  }
  (void)byteSize;
  return r;
}

// ---- program chunk "PgCn" ------------------------------------------------------------------

int64_t TDSPBasePlugin::SaveProgramChunk(int32_t program, TStream& s) {
  // Layout: tag, 16-bit version, name, 32-bit count, then the floats. Takes no lock itself, so
  // callers hold the audio lock for a consistent copy.
  const int64_t start = s.GetPosition();
  WriteTag(s, "PgCn");
  WriteInt16(s, kPluginChunkVersion);
  const std::string name = program >= 0 && program < static_cast<int32_t>(Programs.size())
                               ? TrimControl(Programs[static_cast<size_t>(program)].Name)
                               : std::string();
  WriteAnsiStrToStream(s, name);
  // A program without a name is written with a count of 0 and no values. An index outside the
  // table ends up the same way, since its name is empty.
  const int32_t count = name.empty() ? 0 : ParameterCount;
  WriteInt32(s, count);
  for (int32_t j = 0; j < count; ++j) {
    // A parameter without a slot still writes a zero, so that the count and the data agree.
    const float* v = ProgramValueSlot(program, j);
    WriteFloatLE(s, v ? *v : 0.0f);
  }
  return s.GetPosition() - start;
}

void TDSPBasePlugin::ParseProgramChunk(TStream& s, TParsedProgram& out, bool programOnly) {
  // Everything goes into a local first and is moved to the caller's object at the very end, so a
  // throw leaves that object untouched.
  if (!ReadTagN(s, "PgCn", 4)) {
    // Some writers put a 4-byte length before the tag.
    const int64_t pos = s.GetPosition();
    char skip[4];
    if (s.Read(skip, 4) != 4 || !ReadTagN(s, "PgCn", 4)) {
      s.SetPosition(pos);
      throw EStreamError("Invalid program for " + GetDisplayName() + ", will not load.");
    }
  }
  TParsedProgram p;
  p.Version = ReadInt16(s);
  ReadAnsiStrFromStream(s, p.Name);
  const int32_t c = ReadInt32(s);
  CheckCount(s, c, 4, "program value count");
  // A file may hold more or fewer values than the plug-in has parameters. With 40 stored and 32
  // known, 32 are kept and the seek below passes over the other 8, which is 32 bytes.
  const int32_t keep = std::min(c, ParameterCount);
  p.Values.resize(static_cast<size_t>(std::max(keep, 0)));
  for (int32_t j = 0; j < keep; ++j) {
    // The parameter's own default stands in for a value that can't be used; an index without a
    // table entry falls back to 0.
    const float fallback = IsParamIndex(j) && TableItem && j < TableItem->Count() ? Descriptor(j).DefaultNorm : 0.0f;
    p.Values[static_cast<size_t>(j)] = ClampStoredValue(ReadFloatLE(s), fallback);
  }
  // Must come before the extra data is read, which begins right behind the last stored value.
  s.Seek(4 * static_cast<int64_t>(c - keep));
  p.Extra = ReadProgramExtra(s, programOnly);
  out = std::move(p);
}

// ---- program list "DcHnK" -----------------------------------------------------------------------

int64_t TDSPBasePlugin::SaveProgram(TStream& s, bool onlyCurrent) {
  // The caller must hold the audio lock, as SaveBank and SaveProgramFile do, because programs and
  // options are read here directly.
  const int64_t start = s.GetPosition();
  // A single program is a bare "PgCn" chunk with its extra data, without the list header, so
  // LoadProgram must be called with the same flag.
  if (onlyCurrent) {
    SaveProgramChunk(CurrentProgram, s);
    WriteProgramExtra(CurrentProgram, s, true);
    return s.GetPosition() - start;
  }
  s.WriteBuffer("DcHnK", 5);
  WriteInt16(s, kPluginChunkVersion);
  // The order of these four fields and the controller map is fixed by ParseProgramList; a new
  // field needs a higher chunk version and a matching test there.
  WriteInt16(s, static_cast<int16_t>(ResetCCMode));
  WriteInt16(s, ThemeIndex);
  WriteInt16(s, TempoSyncOption);
  WriteInt16(s, ModulationResolution);
  ControllerMap().WriteToStream(s);
  WriteInt32(s, static_cast<int32_t>(Programs.size()));
  for (int32_t i = 0; i < static_cast<int32_t>(Programs.size()); ++i) {
    SaveProgramChunk(i, s);
    WriteProgramExtra(i, s, false);
  }
  WriteBankExtra(s);
  return s.GetPosition() - start;
}

void TDSPBasePlugin::ParseProgramList(TStream& s, TParsedBank& bank) {
  if (!ReadTagN(s, "DcHnK", 5)) {
    // The tag may stand behind a 4-byte length. If it isn't there either, the position is restored
    // before the throw.
    const int64_t pos = s.GetPosition();
    char skip[4];
    if (s.Read(skip, 4) != 4 || !ReadTagN(s, "DcHnK", 5)) {
      s.SetPosition(pos);
      throw EStreamError("no program list (\"DcHnK\") in the bank");
    }
  }
  // Makes ApplyParsedBank reset every program first, so programs that the file doesn't hold do not
  // keep their old sounds.
  bank.ResetsAllPrograms = true;
  const int16_t v = ReadInt16(s);
  // Each setting exists only from a certain version on. A list of version 17 has the CC mode and
  // the theme, but goes straight on to the controller map without tempo sync or modulation
  // resolution.
  if (v >= 15) bank.ResetCCMode = ReadInt16(s);
  if (v >= 17) bank.ThemeIndex = static_cast<uint8_t>(ReadInt16(s));
  if (v >= 18) bank.TempoSyncOption = static_cast<uint8_t>(ReadInt16(s));
  if (v >= 23) bank.ModulationResolution = static_cast<uint8_t>(ReadInt16(s));
  // Read into a map of its own, with no plug-in attached, so a damaged one is rejected before the
  // live map is touched.
  auto map = std::make_unique<TParamCtrlMap>(nullptr);
  const int64_t mapBytes = map->ReadFromStream(s);
  if (!map->ReadProblem().empty()) throw EStreamError("controller map: " + map->ReadProblem());
  // When nothing was read, bank.Map stays unset and the plug-in keeps the map it has.
  if (mapBytes > 0) bank.Map = std::move(map);
  const int32_t count = ReadInt32(s);
  CheckCount(s, count, 14, "program count");
  const int32_t table = static_cast<int32_t>(Programs.size());
  bank.Programs.resize(static_cast<size_t>(std::min(count, table)));
  // Programs carry no overall length, so surplus ones must still be parsed to reach the bank's
  // extra data behind them.
  for (int32_t i = 0; i < count; ++i) {
    TParsedProgram p;
    ParseProgramChunk(s, p, false);
    if (i < table) bank.Programs[static_cast<size_t>(i)] = std::move(p);  // beyond the table: read past
  }
  bank.Extra = ReadBankExtra(s);
}

int64_t TDSPBasePlugin::LoadProgram(TStream& s, bool onlyCurrent) {
  // Both branches parse completely before they apply anything: bad data throws with the plug-in
  // unchanged, and the audio thread never waits for parsing. ApplyParsedBank takes the lock
  // itself.
  const int64_t start = s.GetPosition();
  if (onlyCurrent) {
    TParsedProgram p;
    ParseProgramChunk(s, p, true);
    TAudioLockGuard lock;
    ApplyParsedProgram(CurrentProgram, p, true);
    ProgramPending = true;
  } else {
    TParsedBank bank;
    ParseProgramList(s, bank);
    ApplyParsedBank(bank);
  }
  return s.GetPosition() - start;
}

// The image keeps every value and the name as they stand (a program chunk
// leaves out the values of an unnamed program), then the card's extra data.
std::vector<uint8_t> CardProgramImage(TDSPBasePlugin& card, int32_t program) {
  // An invalid index gives an empty image, which RestoreCardProgramImage refuses.
  if (program < 0 || program >= static_cast<int32_t>(card.Programs.size())) return {};
  TMemoryStream s;
  const int32_t count = card.ParamCount();
  // Stored so that a restore can refuse an image taken with a different number of parameters.
  WriteInt32(s, count);
  for (int32_t j = 0; j < count; ++j) WriteFloatLE(s, card.GetProgramParamNormalized(program, j));
  WriteAnsiStrToStream(s, card.Programs[static_cast<size_t>(program)].Name);
  card.WriteProgramExtra(program, s, true);
  return std::move(s.Bytes());
}

bool RestoreCardProgramImage(TDSPBasePlugin& card, int32_t program, const std::vector<uint8_t>& image) {
  if (program < 0 || program >= static_cast<int32_t>(card.Programs.size()) || image.empty()) return false;
  TMemoryStream s(image);
  TParsedProgram p;
  // The whole image is read into p before the card is touched, so a short or mismatched one
  // returns false and changes nothing.
  try {
    const int32_t count = ReadInt32(s);
    if (count != card.ParamCount()) return false;
    p.Values.resize(static_cast<size_t>(count));
    // Put back exactly as taken, without the clamping that the file parsers apply.
    for (float& v : p.Values) v = ReadFloatLE(s);
    ReadAnsiStrFromStream(s, p.Name);
    p.Extra = card.ReadProgramExtra(s, true);
  } catch (const std::exception&) {
    return false;
  }
  {
    // The inner scope releases the lock before SetProgram is called.
    TAudioLockGuard lock;
    card.ApplyParsedProgram(program, p, true);
  }
  // The card and its panel take the program anew, as when it is chosen.
  if (program == card.CurrentProgram) card.SetProgram(program);
  return true;
}

// ---- applying what was read -----------------------------------------------------------------------

void TDSPBasePlugin::ApplyParsedProgram(int32_t program, TParsedProgram& p, bool reset) {
  // The caller must hold the audio lock. An index outside the table is ignored.
  if (program < 0 || program >= static_cast<int32_t>(Programs.size())) return;
  // False in two cases: ApplyParsedBank has already done any reset, and a plain record must leave
  // the parameters below its first value as they are.
  if (reset) ResetProgramData(program, false);
  Programs[static_cast<size_t>(program)].Name = p.Name;
  // FirstValue shifts the list: if it is 2, the first value goes to parameter 2. A parameter
  // without a slot is skipped.
  for (size_t j = 0; j < p.Values.size(); ++j)
    if (float* slot = ProgramValueSlot(program, p.FirstValue + static_cast<int32_t>(j))) *slot = p.Values[j];
  if (p.Extra) ApplyProgramExtra(program, *p.Extra);
  // Comes last, when the values and extra data are in place; a negative version skips it.
  if (p.Version >= 0) UpdateDependentParams(program, p.Version);
}

void TDSPBasePlugin::ApplyParsedBank(TParsedBank& bank) {
  // Taken out of the bank first, because it is installed only after the lock is released.
  std::unique_ptr<TParamCtrlMap> map = std::move(bank.Map);
  {
    TAudioLockGuard lock;
    // A bank of plain records skips this block, so programs it doesn't hold and the plug-in's
    // options stay as they were.
    if (bank.ResetsAllPrograms) {
      for (int32_t i = 0; i < static_cast<int32_t>(Programs.size()); ++i) ResetProgramData(i, false);
      // A negative value means the file had no such field, and the present setting is kept.
      if (bank.ResetCCMode >= 0) ResetCCMode = bank.ResetCCMode;
      if (bank.ThemeIndex >= 0) ThemeIndex = static_cast<uint8_t>(bank.ThemeIndex);
      if (bank.TempoSyncOption >= 0) TempoSyncOption = static_cast<uint8_t>(bank.TempoSyncOption);
      if (bank.ModulationResolution >= 0) {
        ModulationResolution = static_cast<uint8_t>(bank.ModulationResolution);
        // The effective resolution is derived, so it is refreshed while the lock is still held.
        UpdateModRes();
      }
    }
    // No reset per program here; for a program list it was done above, over the whole table.
    for (int32_t i = 0; i < static_cast<int32_t>(bank.Programs.size()); ++i)
      ApplyParsedProgram(i, bank.Programs[static_cast<size_t>(i)], false);
    if (bank.Extra) ApplyBankExtra(*bank.Extra);
    ParamsApplied();
    ProgramPending = true;
  }
  if (map) InstallControllerMap(std::move(map));
  PostRefresh2();
}

// ---- plug-in chunk "FxPlUgIn" ---------------------------------------------------------------------

int64_t TDSPBasePlugin::SavePluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  s.WriteBuffer("FxPlUgIn", 8);
  WriteInt16(s, kPluginChunkVersion);
  WriteInt16(s, CurrentProgram);
  WriteAnsiStrToStream(s, BankName);
  // Only the part before the bank is measured and returned: tag, version, current program and bank
  // name.
  const int64_t head = s.GetPosition() - start;
  SaveBank(s);
  return head;
}

int64_t TDSPBasePlugin::LoadPluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  // Without either tag nothing is consumed and the result is 0.
  if (!ReadTagN(s, "FxPlUgIn", 8)) {
    // An older project carries a block of patch banks here; it is passed over.
    if (s.Remaining() >= 12 && PeekTag(s, s.GetPosition(), "FXPATCHBANKS", 12)) {
      s.Seek(12);
      ReadInt32(s);
      const int32_t c = ReadInt32(s);
      CheckCount(s, c, 8, "legacy patch bank count");
      for (int32_t i = 0; i < c; ++i) {
        ReadInt32(s);
        ReadRawAnsiStr(s);
      }
    }
    return s.GetPosition() - start;
  }
  // This version belongs to the surrounding chunk, and ParseBank uses it to recognise the oldest
  // bank layout.
  const int16_t version = ReadInt16(s);
  const int16_t current = ReadInt16(s);
  std::string bankName;
  ReadAnsiStrFromStream(s, bankName);
  TParsedBank bank;
  ParseBank(s, version, bank);
  ApplyParsedBank(bank);
  {
    // Done after the bank has been applied. A stored program number outside the table is ignored,
    // leaving the current one.
    TAudioLockGuard lock;
    BankName = bankName;
    if (current >= 0 && current < static_cast<int32_t>(Programs.size())) CurrentProgram = current;
    ProgramPending = true;
  }
  return s.GetPosition() - start;
}

// ---- parameter block "BpRm" --------------------------------------------------------------------------

int64_t TDSPBasePlugin::SaveParamBlock(TStream& s, int32_t count) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "BpRm");
  WriteInt16(s, kPluginChunkVersion);
  WriteInt32(s, count);
  for (int32_t i = 0; i < count; ++i) WriteFloatLE(s, GetParamNormalized(i));
  return s.GetPosition() - start;
}

int64_t TDSPBasePlugin::LoadParamBlock(TStream& s) {
  const int64_t start = s.GetPosition();
  // Zero tells the caller that there was no block here.
  if (!ReadTag(s, "BpRm")) return 0;
  ReadInt16(s);
  const int32_t c = ReadInt32(s);
  CheckCount(s, c, 4, "parameter count");
  // The values are read before the lock is taken, so a stream that ends early throws without any
  // parameter changed.
  std::vector<float> values(static_cast<size_t>(c));
  for (auto& v : values) v = ReadFloatLE(s);
  TAudioLockGuard lock;
  for (int32_t i = 0; i < c; ++i) {
    const float fallback = IsParamIndex(i) && TableItem && i < TableItem->Count() ? Descriptor(i).DefaultNorm : 0.0f;
    SetParamNormalized(i, ClampStoredValue(values[static_cast<size_t>(i)], fallback));
  }
  return s.GetPosition() - start;
}

// ---- banks -------------------------------------------------------------------------------------------------

void TDSPBasePlugin::SaveBank(TStream& s) {
  // Must come first: SaveProgramChunk writes no values for a program without a name.
  EnsureProgramNames();
  const int32_t P = static_cast<int32_t>(Programs.size());
  if (ChunkBanks) {
    TMemoryStream chunk;
    // Reserved ahead of the lock to cut down on allocations while it is held.
    if (ParameterCount > 0) chunk.Reserve(static_cast<size_t>(ParameterCount) * 256);
    {
      TAudioLockGuard lock;
      // Serialised to memory under the lock; the target stream is written afterwards, so a slow
      // disk can't hold up the audio.
      SaveProgram(chunk, false);
    }
    const uint32_t size = static_cast<uint32_t>(chunk.GetSize());
    WriteBE32(s, FourCC("CcnK"));
    // The size leaves out the first 8 bytes of the 160-byte header, so a chunk of 1000 bytes gives
    // 1152.
    WriteBE32(s, size + 160 - 8);
    WriteBE32(s, FourCC("FBCh"));
    WriteBE32(s, 1);
    WriteBE32(s, static_cast<uint32_t>(UniqueId));
    WriteBE32(s, static_cast<uint32_t>(Version));
    WriteBE32(s, static_cast<uint32_t>(P));
    // Reserved space: after the seven fields (28 bytes) it places the chunk size at 156, where
    // ParseBank looks for it.
    const uint8_t zero[128] = {};
    s.WriteBuffer(zero, 128);
    WriteBE32(s, size);
    s.WriteBuffer(chunk.Bytes().data(), chunk.Bytes().size());
    return;
  }
  const int32_t n = std::max(ParameterCount - FirstStoredParam, 0);
  // Names and values are copied under the lock, so all the records come from one moment while the
  // writing is done without it.
  std::vector<TDSPPluginProgram> snapshot;
  {
    TAudioLockGuard lock;
    snapshot.resize(static_cast<size_t>(P));
    for (int32_t i = 0; i < P; ++i) {
      snapshot[static_cast<size_t>(i)].Name = Programs[static_cast<size_t>(i)].Name;
      auto& values = snapshot[static_cast<size_t>(i)].Values;
      values.resize(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) {
        const float* v = ProgramValueSlot(i, FirstStoredParam + j);
        values[static_cast<size_t>(j)] = v ? *v : 0.0f;
      }
    }
  }
  WriteBE32(s, FourCC("CcnK"));
  // Each record takes 56 bytes plus 4 per value. Two programs of ten values make 192 bytes, added
  // to the header less its first 8 bytes.
  WriteBE32(s, static_cast<uint32_t>((56 + 4 * n) * P + kVstBankHeaderSize - 8));
  WriteBE32(s, FourCC("FxBk"));
  WriteBE32(s, 1);
  WriteBE32(s, static_cast<uint32_t>(UniqueId));
  WriteBE32(s, static_cast<uint32_t>(Version));
  WriteBE32(s, static_cast<uint32_t>(P));
  const uint8_t zero[128] = {};
  s.WriteBuffer(zero, 128);
  for (const auto& p : snapshot) WriteFxCk(s, UniqueId, Version, p.Name, p.Values);
}

void TDSPBasePlugin::ParseBank(TStream& s, int16_t version, TParsedBank& bank) {
  // Every offset is counted from here, because a bank may sit inside a plug-in chunk and not at
  // the start of the stream.
  const int64_t start = s.GetPosition();
  if (s.Remaining() < 28) throw EStreamError("bank header cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("not a bank (no \"CcnK\" magic)");
  ReadBE32(s);  // byte size: not trusted, the records say their own
  const uint32_t magic = ReadBE32(s);
  ReadBE32(s);  // format version
  bank.PluginId = static_cast<int32_t>(ReadBE32(s));
  bank.PluginVersion = static_cast<int32_t>(ReadBE32(s));
  const int32_t count = static_cast<int32_t>(ReadBE32(s));
  if (magic == FourCC("FBCh")) {
    bank.ChunkForm = true;
    if (s.GetSize() - start < 160) throw EStreamError("bank header cut short");
    s.SetPosition(start + 156);
    int64_t size = ReadBE32(s);
    if (size > s.Remaining()) size = s.Remaining();  // a cut chunk: what the stream holds
    // Very old banks put a 4-byte length before the program list.
    if (PeekTag(s, s.GetPosition() + 4, "DcHn", 4) || version < 3) {
      // A version below 3 takes this path even when the tag isn't found 4 bytes on.
      if (size < 4) throw EStreamError("bank chunk cut short");
      s.Seek(4);
      size -= 4;
    }
    // Parsed from a separate copy, so the list parser can't run into whatever follows the bank,
    // and the outer stream ends right behind the chunk.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    s.ReadBuffer(bytes.data(), bytes.size());
    TMemoryStream chunk(std::move(bytes));
    ParseProgramList(chunk, bank);
    return;
  }
  if (magic != FourCC("FxBk")) throw EStreamError("not a bank (no \"FxBk\" or \"FBCh\" magic)");
  bank.ChunkForm = false;
  if (count < 0) throw EStreamError("negative program count");
  int64_t first = start + kVstBankHeaderSize;
  // The published layout puts the first record at 156, older writers at 212.
  if (count > 0 && !(PeekTag(s, first, "CcnK", 4) && PeekTag(s, first + 8, "FxCk", 4)))
    first = start + kOldVstBankHeaderSize;
  if (s.GetSize() < first) throw EStreamError("bank header cut short");
  s.SetPosition(first);
  CheckCount(s, count, kVstProgramHeadSize, "program count");
  const int32_t table = static_cast<int32_t>(Programs.size());
  const size_t n = static_cast<size_t>(std::max(ParameterCount - FirstStoredParam, 0));
  // Sized by the smaller of the file and the table; a shorter bank leaves the remaining programs
  // out.
  bank.Programs.resize(static_cast<size_t>(std::min(count, table)));
  for (int32_t i = 0; i < count; ++i) {
    TVstRecord rec = ReadFxCk(s, n);
    // Surplus records are still read, so that the stream ends behind the bank.
    if (i >= table) continue;
    TParsedProgram& p = bank.Programs[static_cast<size_t>(i)];
    p.Name = rec.Name;
    p.FirstValue = FirstStoredParam;
    p.Values.resize(rec.Values.size());
    for (size_t j = 0; j < rec.Values.size(); ++j) {
      // Records begin at FirstStoredParam, so the index is shifted before the default is looked
      // up.
      const int32_t k = FirstStoredParam + static_cast<int32_t>(j);
      const float fallback = IsParamIndex(k) && TableItem && k < TableItem->Count() ? Descriptor(k).DefaultNorm : 0.0f;
      p.Values[j] = ClampStoredValue(rec.Values[j], fallback);
    }
  }
}

void TDSPBasePlugin::LoadBank(TStream& s, int16_t version) {
  TBusyCursor busy;
  TParsedBank bank;
  // Throws on bad data before the plug-in has been told of a load or changed in any way.
  ParseBank(s, version, bank);
  if (!bank.ChunkForm) {
    // Announces a plain-record bank with the plug-in's own id, version and program count, not with
    // those in the file.
    const int32_t info[4] = {1, UniqueId, Version, static_cast<int32_t>(Programs.size())};
    BeginLoadBank(info);
  }
  ApplyParsedBank(bank);
}

// ---- program files -------------------------------------------------------------------------------------

void TDSPBasePlugin::SaveProgramFile(TStream& s) {
  const std::string name =
      CurrentProgram < static_cast<int32_t>(Programs.size()) ? Programs[static_cast<size_t>(CurrentProgram)].Name : "";
  if (ChunkBanks) {
    // The chunk is built in memory under the lock, which is released before the target stream is
    // written.
    TMemoryStream chunk;
    {
      TAudioLockGuard lock;
      SaveProgram(chunk, true);
    }
    const uint32_t size = static_cast<uint32_t>(chunk.GetSize());
    WriteBE32(s, FourCC("CcnK"));
    // The header is seven 4-byte fields, the 28-byte name and the chunk size; its first 8 bytes
    // aren't counted.
    WriteBE32(s, size + kVstProgramChunkHeaderSize - 8);
    WriteBE32(s, FourCC("FPCh"));
    WriteBE32(s, 1);
    WriteBE32(s, static_cast<uint32_t>(UniqueId));
    WriteBE32(s, static_cast<uint32_t>(Version));
    WriteBE32(s, static_cast<uint32_t>(Programs.size()));
    WriteVstName(s, name);
    WriteBE32(s, size);
    s.WriteBuffer(chunk.Bytes().data(), chunk.Bytes().size());
    return;
  }
  const int32_t n = std::max(ParameterCount - FirstStoredParam, 0);
  std::vector<float> values(static_cast<size_t>(n));
  {
    // Only the values are gathered under the lock; the record is written after it.
    TAudioLockGuard lock;
    for (int32_t j = 0; j < n; ++j) values[static_cast<size_t>(j)] = GetParamNormalized(FirstStoredParam + j);
  }
  WriteFxCk(s, UniqueId, Version, name, values);
}

bool TDSPBasePlugin::ParseProgramFile(TStream& s, TParsedProgram& p) {
  // Returns true for the chunk form and false for a plain record, which the caller uses to decide
  // on the reset.
  const int64_t start = s.GetPosition();
  if (s.Remaining() < kVstProgramHeadSize) throw EStreamError("program file cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("not a program file (no \"CcnK\" magic)");
  ReadBE32(s);
  const uint32_t magic = ReadBE32(s);
  if (magic == FourCC("FxCk")) {
    // ReadFxCk expects the whole record, including the fields already read here.
    s.SetPosition(start);
    const size_t n = static_cast<size_t>(std::max(ParameterCount - FirstStoredParam, 0));
    TVstRecord rec = ReadFxCk(s, n);
    p.Name = rec.Name;
    p.FirstValue = FirstStoredParam;
    p.Values.resize(rec.Values.size());
    for (size_t j = 0; j < rec.Values.size(); ++j) {
      const int32_t k = FirstStoredParam + static_cast<int32_t>(j);
      const float fallback = IsParamIndex(k) && TableItem && k < TableItem->Count() ? Descriptor(k).DefaultNorm : 0.0f;
      p.Values[j] = ClampStoredValue(rec.Values[j], fallback);
    }
    return false;
  }
  if (magic != FourCC("FPCh")) throw EStreamError("not a program file (no \"FxCk\" or \"FPCh\" magic)");
  if (s.Remaining() < kVstProgramChunkHeaderSize - 12) throw EStreamError("program file cut short");
  // The name follows the seven 4-byte header fields.
  s.SetPosition(start + 28);
  const std::string headerName = ReadVstName(s);
  int64_t size = ReadBE32(s);
  if (size > s.Remaining()) size = s.Remaining();
  // Some files carry a 4-byte length before the tag; it is dropped here and taken off the size.
  if (PeekTag(s, s.GetPosition() + 4, "PgCn", 4)) {
    if (size < 4) throw EStreamError("program chunk cut short");
    s.Seek(4);
    size -= 4;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  s.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream chunk(std::move(bytes));
  ParseProgramChunk(chunk, p, true);
  p.Name = headerName;  // the header's name overrides the chunk's
  return true;
}

void TDSPBasePlugin::LoadProgramFile(TStream& s) {
  TParsedProgram p;
  const bool chunkForm = ParseProgramFile(s, p);
  if (!chunkForm) {
    const int32_t info[4] = {1, UniqueId, Version, static_cast<int32_t>(Programs.size())};
    BeginLoadProgram(info);
  }
  {
    TAudioLockGuard lock;
    // A chunk replaces the whole program and therefore resets it first. A record only covers
    // parameters from FirstStoredParam on, so the others keep their values.
    ApplyParsedProgram(CurrentProgram, p, chunkForm);
    ProgramPending = true;
  }
  PostRefresh2();
}

// ---- file wrappers ------------------------------------------------------------------------------------------

namespace {

// Turns any exception from the body into a message and a false result, so the file loaders below
// never throw on a damaged file.
template <class F>
bool ReportingFailure(const std::string& path, F&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot load \"" + path + "\": " + e.what());
    return false;
  }
}

// A path that can't be examined counts as no file instead of throwing.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

bool TDSPBasePlugin::SaveBankFile(const std::string& path) {
  try {
    WriteFileSafely(path, [this](TStream& s) { SaveBank(s); });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

bool TDSPBasePlugin::SaveProgramFileTo(const std::string& path) {
  try {
    WriteFileSafely(path, [this](TStream& s) { SaveProgramFile(s); });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

bool TDSPBasePlugin::LoadProgramFileFrom(const std::string& path) {
  // A missing file fails silently, while one that exists but can't be read is reported.
  if (!IsFile(path)) return false;
  return ReportingFailure(path, [&] {
    TFileStream f(path, TFileMode::OpenRead);
    LoadProgramFile(f);
  });
}

bool TDSPBasePlugin::LoadBankFile(const std::string& path, bool recover) {
  // For a missing "Lead.fxb", "Lead.pch" beside it is imported and saved as "Lead.fxb". With
  // neither present, the current bank is written to "Lead.fxb", so the call creates the file.
  const std::string ext = LowerExt(path);
  if (IsFile(path) && ext != ".pch") {
    return ReportingFailure(path, [&] {
      TFileStream f(path, TFileMode::OpenRead);
      // Recovery passes version 2, which makes ParseBank skip 4 bytes before the program list
      // whether or not it sees the tag there.
      LoadBank(f, recover ? 2 : kPluginChunkVersion);
      // Reached only after a successful load, so a failed one keeps the old bank name.
      BankName = ExtractFileTitle(path);
    });
  }
  const std::string legacy = ext == ".pch" ? path : ChangeFileExtension(path, ".pch");
  if (IsFile(legacy)) {
    if (!ImportLegacyBank(legacy)) return false;
    // The legacy file stays; the bank beside it is found first next time.
    return SaveBankFile(ChangeFileExtension(path, ".fxb"));
  }
  if (ext == ".fxb") return SaveBankFile(path);
  return false;
}

bool TDSPBasePlugin::ImportLegacyBank(const std::string& path) {
  TSynthCardFile file;
  file.FileName = path;
  file.SkipValues = 4;
  // The file is read in full before the lock is taken.
  if (!file.Read()) {
    ShowErrorMessage("Cannot load \"" + path + "\": " + file.Problem);
    return false;
  }
  TBusyCursor busy;
  TAudioLockGuard lock;
  // Limited by 128, by the file and by the program table, whichever is smallest.
  const int32_t programs = std::min<int32_t>({128, file.PresetCount, static_cast<int32_t>(Programs.size())});
  for (int32_t s = 0; s < programs; ++s) {
    const TSynthCardPreset& preset = file.Presets[static_cast<size_t>(s)];
    const std::string name = TrimControl(preset.Name);
    // Entries without a name or named "!e" are passed over, leaving the program in that slot as it
    // is.
    if (name.empty() || name == "!e") continue;
    auto& program = Programs[static_cast<size_t>(s)];
    program.Name = name;
    for (size_t j = 0; j < preset.Values.size(); ++j) {
      // Legacy values start at parameter kLegacyFirstParam, not at 0; the loop ends at the first
      // index that has no place in the program.
      const int32_t k = static_cast<int32_t>(j) + kLegacyFirstParam;
      if (k >= static_cast<int32_t>(program.Values.size()) || k >= ParameterCountCopy || !IsParamIndex(k)) break;
      const TParamDescriptor& d = Descriptor(k);
      program.Values[static_cast<size_t>(k)] = LegacyToNormalised(d, preset.Values[j]);
      CtrlChanged(k);
    }
  }
  ProgramPending = true;
  BankName = ExtractFileTitle(path);
  return true;
}

float LegacyToNormalised(const TParamDescriptor& d, int32_t v) {
  double x;
  // A range of zero width would divide by zero, so those branches give NaN, and the final clamp is
  // handed the parameter's default as its fallback.
  const double widthF = static_cast<double>(d.MaxValue) - d.MinValue;
  switch (d.LegacyConversion) {
    // Timecents from -13160 to 12000 are spread over 0 to 1.
    case 1: x = (MsToTimecents(static_cast<float>(v)) + 13160.0) / 25160.0; break;
    case 2: x = widthF == 0 ? std::nan("") : (v - d.MinValue) / widthF; break;
    case 3: case 4: case 5: case 6: case 7: {
      // First scaled to an amplitude (100 becomes 1.0 in case 3), then taken to decibels. An
      // amplitude of 1 is 0 dB and gives 1000, while -60 dB gives 0; the sign is set aside for the
      // logarithm and put back afterwards.
      double y = d.LegacyConversion == 3   ? v * 0.01
                 : d.LegacyConversion == 4 ? v * 0.015625
                 : d.LegacyConversion == 5 ? v * 0.001
                 : d.LegacyConversion == 6 ? v / 127.0
                                           : 2.0 * v;
      const double sign = y < 0 ? -1.0 : 1.0;
      y = sign * ((AmpToDbSingle(static_cast<float>(std::fabs(y))) + 60.0) / 60.0) * 1000.0;
      x = widthF == 0 ? std::nan("") : (y - d.MinValue) / widthF;
      break;
    }
    default: {
      // The remaining conversions use the integer range: 64 in a range of 0 to 127 gives about
      // 0.504.
      const double widthI = static_cast<double>(d.IntMax) - d.IntMin;
      x = widthI == 0 ? std::nan("") : (v - d.IntMin) / widthI;
      break;
    }
  }
  return ClampStoredValue(static_cast<float>(x), d.DefaultNorm);
}

std::string TDSPBasePlugin::GetPresetFolder() {
  const std::string data = GetDataFolder();
  // Without a data folder the result is empty, which AddPresetFolderMenu takes as nothing to show.
  if (data.empty()) return {};
  // The display name may hold characters that a file name can't, so it is converted first. The
  // closing slash lets callers append a file name directly.
  const std::string folder = data + "fx/" + MakeValidFileName(DisplayName) + "/";
  ForceFolderPath(folder);
  return folder;
}
