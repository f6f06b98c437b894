/*
 * Turns a bank into a SoundFont 2 file in two stages. WriteSF2 flattens samples, presets and
 * instruments into record lists and one run of 16-bit sample words, then WriteSoundFontChunks lays
 * them out as nested RIFF chunks. For each zone a TGenWriter compares the generator block with a
 * reference block and appends the fields that differ, converted from the engine's units to 16-bit
 * amounts. Records point at each other by index, so a list's size just before an append is the
 * link its parent stores. The lists are finished before the first byte is written, so limits hit
 * while building throw ESoundFontWrite with the stream untouched.
 */
#include "sampler/SoundFont2Writer.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include <algorithm>

#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "dsp/DSPCurves.h"
#include "sampler/SamplerBank.h"
#include "song/xsStreamUtils.h"

namespace {

// Patches four bytes at an earlier place and returns to where writing stood, so the stream must be
// seekable. The value goes out in the host's byte order.
void PutU32At(TStream& s, int64_t at, uint32_t v) {
  int64_t end = s.GetPosition();
  s.SetPosition(at);
  s.WriteBuffer(&v, 4);
  s.SetPosition(end);
}

// Opens a chunk (or list) and answers where its size field lies.
int64_t BeginChunk(TStream& s, const char* id, const char* listType = nullptr) {
  WriteTag(s, id);
  int64_t at = s.GetPosition();
  uint32_t zero = 0;
  s.WriteBuffer(&zero, 4);
  // The list type follows the size field, so EndChunk counts it as part of the chunk's content.
  if (listType) WriteTag(s, listType);
  return at;
}

// Takes the position BeginChunk answered and fills in the size, leaving out the 4 bytes of the
// size field itself. With the field at 16 and only a list type after it, the stream stands at 24
// and the size is 24 - 16 - 4 = 4. Nested chunks must be ended innermost first, or the outer size
// misses bytes. No pad byte is added here, so the content must already have an even length.
void EndChunk(TStream& s, int64_t sizeAt) {
  int64_t size = s.GetPosition() - sizeAt - 4;
  if (size > std::numeric_limits<uint32_t>::max()) throw ESoundFontWrite("the SoundFont file would exceed 4 GB");
  PutU32At(s, sizeAt, static_cast<uint32_t>(size));
}

// The stored size includes at least one closing zero and is rounded up to even: "ab" takes 4 bytes
// with two zeros, "abc" takes 4 with one, and an empty text takes 2. So one or two zeros are
// needed, which is what the small array holds.
void WriteText(TStream& s, const char* id, const std::string& raw) {
  std::string t = TrimControl(TrimAtNul(raw));
  uint32_t size = static_cast<uint32_t>(t.size() + 1);
  if (size & 1) ++size;
  WriteTag(s, id);
  s.WriteBuffer(&size, 4);
  s.WriteBuffer(t.data(), t.size());
  uint8_t zeros[2] = {0, 0};
  s.WriteBuffer(zeros, size - t.size());
}

// The size is known beforehand, so nothing is patched later. The records go out as they lie in
// memory, so each T must have exactly the file's layout, without padding between fields.
template <typename T>
void WriteRecords(TStream& s, const char* id, const std::vector<T>& records) {
  uint64_t bytes = records.size() * sizeof(T);
  if (bytes > std::numeric_limits<uint32_t>::max()) throw ESoundFontWrite(std::string("too many \"") + id + "\" records");
  WriteTag(s, id);
  uint32_t size = static_cast<uint32_t>(bytes);
  s.WriteBuffer(&size, 4);
  if (!records.empty()) s.WriteBuffer(records.data(), size);
}

}  // namespace

// Rounds to the nearest integer (halves go to the even one in the default rounding mode) and
// limits to the signed 16-bit range, so 40000 becomes 32767. The limits come before the cast
// because casting an out-of-range double is undefined; NaN passes no comparison and is caught
// first as 0.
int16_t SaturateAmount(double value) {
  if (!(value == value)) return 0;
  double r = std::nearbyint(value);
  if (r > 32767) return 32767;
  if (r < -32768) return -32768;
  return static_cast<int16_t>(r);
}

// Writes the lists as given and checks no indices; the caller supplies the terminal records. A
// size error can surface here only after part of the file has been written.
void WriteSoundFontChunks(TStream& s, const TSoundFontFile& h, const std::vector<int16_t>& sampleWords) {
  int64_t riff = BeginChunk(s, "RIFF", "sfbk");
  int64_t info = BeginChunk(s, "LIST", "INFO");
  WriteTag(s, "ifil");
  uint32_t four = 4;
  s.WriteBuffer(&four, 4);
  uint16_t ver[2] = {h.Info.IfilMajor, h.Info.IfilMinor};
  s.WriteBuffer(ver, 4);
  WriteText(s, "isng", h.Info.isng);
  WriteText(s, "INAM", h.Info.INAM);
  // The ROM version is written only together with a ROM name, tested after the same trimming that
  // WriteText applies.
  if (!TrimControl(TrimAtNul(h.Info.irom)).empty()) {
    WriteText(s, "irom", h.Info.irom);
    WriteTag(s, "iver");
    s.WriteBuffer(&four, 4);
    uint16_t rom[2] = {h.Info.IverMajor, h.Info.IverMinor};
    s.WriteBuffer(rom, 4);
  }
  WriteText(s, "ICRD", h.Info.ICRD);
  WriteText(s, "IENG", h.Info.IENG);
  WriteText(s, "IPRD", h.Info.IPRD);
  WriteText(s, "ICOP", h.Info.ICOP);
  WriteText(s, "ICMT", h.Info.ICMT);
  WriteText(s, "ISFT", h.Info.ISFT);
  EndChunk(s, info);

  int64_t sdta = BeginChunk(s, "LIST", "sdta");
  int64_t smpl = BeginChunk(s, "smpl");
  if (!sampleWords.empty()) s.WriteBuffer(sampleWords.data(), sampleWords.size() * 2);
  EndChunk(s, smpl);
  EndChunk(s, sdta);

  int64_t pdta = BeginChunk(s, "LIST", "pdta");
  WriteRecords(s, "phdr", h.phdr);
  WriteRecords(s, "pbag", h.pbag);
  WriteRecords(s, "pmod", h.pmod);
  WriteRecords(s, "pgen", h.pgen);
  WriteRecords(s, "inst", h.inst);
  WriteRecords(s, "ibag", h.ibag);
  WriteRecords(s, "imod", h.imod);
  WriteRecords(s, "igen", h.igen);
  WriteRecords(s, "shdr", h.shdr);
  EndChunk(s, pdta);
  EndChunk(s, riff);
}

// Reads the whole sample area in one go and puts the stream back where it was. Missing or reversed
// bounds give an empty result, and an odd last byte is dropped by the division.
std::vector<int16_t> ReadAllSampleWords(const TSoundFontFile& file, TStream& stream) {
  std::vector<int16_t> words;
  if (file.SampleDataPos <= 0 || file.SampleDataEnd <= file.SampleDataPos) return words;
  words.resize(static_cast<size_t>((file.SampleDataEnd - file.SampleDataPos) / 2));
  int64_t saved = stream.GetPosition();
  stream.SetPosition(file.SampleDataPos);
  stream.ReadBuffer(words.data(), words.size() * 2);
  stream.SetPosition(saved);
  return words;
}

// ---- the bank writer ----------------------------------------------------------
namespace {

constexpr const char* kEngineName = "Varnex Zarvo";

// The text is cut after conversion, when each character is one byte, so the limit of 20 cannot
// split a character. The rest of the field is zeroed, so no stray memory reaches the file.
void SetRecordName(char (&dst)[20], const std::string& utf8) {
  std::string b = Utf8ToCp1252(utf8);
  std::memset(dst, 0, 20);
  std::memcpy(dst, b.data(), std::min<size_t>(b.size(), 20));
}

// Guards the format's 16-bit indices: 65535 still passes, 65536 throws instead of wrapping round
// to the wrong record. The second argument only names the kind of record in the message.
uint16_t Index16(size_t v, const char* what) {
  if (v > 0xFFFF) throw ESoundFontWrite(std::string("the bank has too many ") + what + " for a SoundFont file");
  return static_cast<uint16_t>(v);
}

// One field of the block: where it lies (the block is packed, so fields are
// compared as bytes and read by value, never bound to references).
struct TField {
  // The same offset serves both the zone's block and the reference block; the value is the zone's
  // own, copied out as a double.
  size_t Offset;
  size_t Size;
  double Value;
};
constexpr uint16_t Gen(TSfGen g) { return static_cast<uint16_t>(g); }

// Reads the zone through a variable that must be called w, so it works only inside functions that
// have a TGenWriter by that name.
#define ZF(name) \
  TField { offsetof(TSBZoneGenerators, name), sizeof(TSBZoneGenerators::name), static_cast<double>(w.G.name) }

// Generators of one zone, appended to a side's generator list.
class TGenWriter {
 public:
  // Keeps references only: both blocks and the output list must outlive the writer.
  TGenWriter(const TSBZoneGenerators& g, const TSBZoneGenerators& d, std::vector<TsfGenList>& out)
      : G(g), D(d), Out(out) {}
  const TSBZoneGenerators& G;
  const TSBZoneGenerators& D;
  std::vector<TsfGenList>& Out;

  // Compares bytes, not numbers: a NaN equals a NaN of the same bits, while 0.0 and -0.0 count as
  // different.
  bool Differs(const TField& f) const {
    return std::memcmp(reinterpret_cast<const uint8_t*>(&G) + f.Offset, reinterpret_cast<const uint8_t*>(&D) + f.Offset,
                       f.Size) != 0;
  }
  // A negative amount is stored as its two's complement bits: -1 becomes 65535.
  void Put(TSfGen oper, int16_t amount) { Out.push_back({Gen(oper), static_cast<uint16_t>(amount)}); }
  // Low end in the low byte, high end in the high byte: keys 36 to 60 give 36 + 60 * 256 = 15396.
  void PutRange(TSfGen oper, uint8_t lo, uint8_t hi) {
    Out.push_back({Gen(oper), static_cast<uint16_t>(lo | (hi << 8))});
  }
  // The caller has already computed the amount when the test is made, so for a field equal to the
  // reference it may be meaningless; it is then dropped. With "on" false nothing is written even
  // when the field differs.
  void If(TSfGen oper, const TField& f, double amount, bool on = true) {
    if (on && Differs(f)) Put(oper, SaturateAmount(amount));
  }
  void Time(TSfGen oper, const TField& f, bool on = true) {
    if (on && Differs(f)) Put(oper, SaturateAmount(RoundMsToTimecents(static_cast<float>(f.Value))));
  }
  // For fields whose file unit is a hundredth of the engine's: 1.5 is written as 150.
  void Hundredths(TSfGen oper, const TField& f, bool on = true) { If(oper, f, f.Value * 100, on); }
  // The block holds the rate as a note number, so it goes to a frequency first and from there to
  // absolute cents.
  void Rate(TSfGen oper, const TField& f, bool on = true) {
    If(oper, f, HzToAbsCents(NoteToFreqSingle(static_cast<float>(f.Value))), on);
  }
};

// The coarse and fine parts of a loop offset: bits 15 and up, and the low 15 bits.
std::pair<uint16_t, uint16_t> LoopOffsetParts(int64_t offset) {
  // The bounds keep the coarse part within a signed 16-bit value. The fine part is never negative:
  // 40000 splits into 1 and 7232, and -1 into 65535 (that is -1) and 32767, which add up again as
  // -32768 + 32767.
  if (offset < -(int64_t{1} << 30) || offset >= (int64_t{1} << 30))
    throw ESoundFontWrite("a zone's loop lies too far from its sample's loop for a SoundFont file");
  uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(offset));
  return {static_cast<uint16_t>(u >> 15), static_cast<uint16_t>(u & 32767)};
}

// Unlike LoopOffsetParts, the division truncates toward zero, so both parts carry the offset's
// sign: -40000 becomes -1 and -7232. Parts that are zero are left out.
void PutAddressOffset(TGenWriter& w, TSfGen coarse, TSfGen fine, int32_t o) {
  if (o == 0) return;
  int32_t c = o / 32768, f = o % 32768;
  if (c < -32768 || c > 32767) throw ESoundFontWrite("a zone's sample offset is too large for a SoundFont file");
  if (c) w.Put(coarse, static_cast<int16_t>(c));
  if (f) w.Put(fine, static_cast<int16_t>(f));
}

// Expects the reference block to be NotSetGenerators, so a generator is written for what the
// preset zone sets. The values are offsets added to the instrument's, hence plain scaling without
// a base: a volume of -0.1 becomes 144 and a sustain of -0.25 becomes 250. The range generators
// come first, as the format demands.
void PresetGenerators(TGenWriter& w) {
  const TSBZoneGenerators& g = w.G;
  // One generator carries both ends, so an end that is not set must be filled in with its widest
  // value: a lone low key of 36 gives 36 to 127.
  if (w.Differs(ZF(KeyLow)) || w.Differs(ZF(KeyHigh)))
    w.PutRange(TSfGen::KeyRange, w.Differs(ZF(KeyLow)) ? g.KeyLow : 0, w.Differs(ZF(KeyHigh)) ? g.KeyHigh : 127);
  if (w.Differs(ZF(VelocityLow)) || w.Differs(ZF(VelocityHigh)))
    w.PutRange(TSfGen::VelocityRange, w.Differs(ZF(VelocityLow)) ? g.VelocityLow : 0,
               w.Differs(ZF(VelocityHigh)) ? g.VelocityHigh : 127);
  w.If(TSfGen::Attenuation, ZF(Volume), -static_cast<double>(g.Volume) * 1440);
  w.Time(TSfGen::VolEnvDelay, ZF(Env1Delay));
  w.Time(TSfGen::VolEnvAttack, ZF(Env1Attack));
  w.Time(TSfGen::VolEnvHold, ZF(Env1Hold));
  w.Time(TSfGen::VolEnvDecay, ZF(Env1Decay));
  w.If(TSfGen::VolEnvSustain, ZF(Env1Sustain), -static_cast<double>(g.Env1Sustain) * 1000);
  w.Time(TSfGen::VolEnvRelease, ZF(Env1Release));
  w.Time(TSfGen::ModEnvDelay, ZF(Env2Delay));
  w.Time(TSfGen::ModEnvAttack, ZF(Env2Attack));
  w.Time(TSfGen::ModEnvHold, ZF(Env2Hold));
  w.Time(TSfGen::ModEnvDecay, ZF(Env2Decay));
  w.If(TSfGen::ModEnvSustain, ZF(Env2Sustain), -static_cast<double>(g.Env2Sustain) * 1000);
  w.Time(TSfGen::ModEnvRelease, ZF(Env2Release));
  w.Hundredths(TSfGen::ModLfoToPitch, ZF(Lfo1ToPitch));
  w.Hundredths(TSfGen::VibLfoToPitch, ZF(Lfo2ToPitch));
  w.Hundredths(TSfGen::ModEnvToPitch, ZF(Env2ToPitch));
  w.If(TSfGen::FilterCutoff, ZF(Filter1Cutoff), std::clamp<double>(g.Filter1Cutoff, -7973, 7973));
  w.If(TSfGen::FilterQ, ZF(Filter1Q), static_cast<double>(g.Filter1Q) * 960);
  w.Hundredths(TSfGen::ModLfoToFilterCutoff, ZF(Filter1Lfo1ToCutoff));
  w.Hundredths(TSfGen::ModEnvToFilterCutoff, ZF(Filter1Env2ToCutoff));
  w.If(TSfGen::ModLfoToVolume, ZF(Lfo1ToVolume), static_cast<double>(g.Lfo1ToVolume) * 120);
  w.If(TSfGen::ChorusSend, ZF(ChorusSend), static_cast<double>(g.ChorusSend) * 1000);
  w.If(TSfGen::ReverbSend, ZF(ReverbSend), static_cast<double>(g.ReverbSend) * 1000);
  w.If(TSfGen::Pan, ZF(Pan), static_cast<double>(g.Pan) * 1000);
  w.Time(TSfGen::ModLfoDelay, ZF(Lfo1Delay));
  w.Rate(TSfGen::ModLfoFreq, ZF(Lfo1Rate));
  w.Time(TSfGen::VibLfoDelay, ZF(Lfo2Delay));
  w.Rate(TSfGen::VibLfoFreq, ZF(Lfo2Rate));
  w.Hundredths(TSfGen::KeyToVolEnvHold, ZF(KeyToEnv1Hold));
  w.Hundredths(TSfGen::KeyToVolEnvDecay, ZF(KeyToEnv1Decay));
  w.Hundredths(TSfGen::KeyToModEnvHold, ZF(KeyToEnv2Hold));
  w.Hundredths(TSfGen::KeyToModEnvDecay, ZF(KeyToEnv2Decay));
  w.If(TSfGen::CoarseTune, ZF(CoarseTune), g.CoarseTune);
  w.Hundredths(TSfGen::FineTune, ZF(FineTune));
}

// Writes absolute values where they differ from the SoundFont defaults, so a reader filling in
// those defaults gets the zone back.
void InstrumentGenerators(TGenWriter& w) {
  const TSBZoneGenerators& g = w.G;
  // Settings of a second envelope, filter or LFO that is switched off are not written, even when
  // they differ from the defaults.
  const bool e = g.Env2On == 1, f = g.Filter1On == 1, l = g.Lfo1On == 1, v = g.Lfo2On == 1;
  if (w.Differs(ZF(KeyLow)) || w.Differs(ZF(KeyHigh))) w.PutRange(TSfGen::KeyRange, g.KeyLow, g.KeyHigh);
  if (w.Differs(ZF(VelocityLow)) || w.Differs(ZF(VelocityHigh)))
    w.PutRange(TSfGen::VelocityRange, g.VelocityLow, g.VelocityHigh);
  // The volume goes back through the curve to a level from 0 to 1, and the distance from full
  // level is the attenuation: 1 gives 0, 0.9 gives 144.
  w.If(TSfGen::Attenuation, ZF(Volume), (1 - std::clamp(InverseCurve1(g.Volume), 0.0, 1.0)) * 1440);
  w.Time(TSfGen::VolEnvDelay, ZF(Env1Delay));
  w.Time(TSfGen::VolEnvAttack, ZF(Env1Attack));
  w.Time(TSfGen::VolEnvHold, ZF(Env1Hold));
  w.Time(TSfGen::VolEnvDecay, ZF(Env1Decay));
  w.If(TSfGen::VolEnvSustain, ZF(Env1Sustain), (1 - static_cast<double>(g.Env1Sustain)) * 1000);
  w.Time(TSfGen::VolEnvRelease, ZF(Env1Release));
  w.Time(TSfGen::ModEnvDelay, ZF(Env2Delay), e);
  w.Time(TSfGen::ModEnvAttack, ZF(Env2Attack), e);
  w.Time(TSfGen::ModEnvHold, ZF(Env2Hold), e);
  w.Time(TSfGen::ModEnvDecay, ZF(Env2Decay), e);
  w.If(TSfGen::ModEnvSustain, ZF(Env2Sustain), (1 - static_cast<double>(g.Env2Sustain)) * 1000, e);
  w.Time(TSfGen::ModEnvRelease, ZF(Env2Release), e);
  w.Hundredths(TSfGen::ModLfoToPitch, ZF(Lfo1ToPitch), l);
  w.Hundredths(TSfGen::VibLfoToPitch, ZF(Lfo2ToPitch), v);
  w.Hundredths(TSfGen::ModEnvToPitch, ZF(Env2ToPitch), e);
  // The braces copy the packed field, because std::clamp takes references. The limits also keep
  // zero or negative frequencies away from the conversion to cents.
  w.If(TSfGen::FilterCutoff, ZF(Filter1Cutoff), HzToAbsCents(std::clamp(float{g.Filter1Cutoff}, 20.0f, 20000.0f)), f);
  w.If(TSfGen::FilterQ, ZF(Filter1Q), static_cast<double>(g.Filter1Q) * 960, f);
  w.Hundredths(TSfGen::ModLfoToFilterCutoff, ZF(Filter1Lfo1ToCutoff), f);
  w.Hundredths(TSfGen::ModEnvToFilterCutoff, ZF(Filter1Env2ToCutoff), f);
  w.If(TSfGen::ModLfoToVolume, ZF(Lfo1ToVolume), static_cast<double>(g.Lfo1ToVolume) * 120, l);
  w.If(TSfGen::ChorusSend, ZF(ChorusSend), static_cast<double>(g.ChorusSend) * 1000);
  w.If(TSfGen::ReverbSend, ZF(ReverbSend), static_cast<double>(g.ReverbSend) * 1000);
  // The engine's pan runs from 0 to 1 with the centre at 0.5, the file's from -500 to 500, so 0.5
  // becomes 0.
  w.If(TSfGen::Pan, ZF(Pan), static_cast<double>(g.Pan) * 1000 - 500);
  w.Time(TSfGen::ModLfoDelay, ZF(Lfo1Delay), l);
  w.Rate(TSfGen::ModLfoFreq, ZF(Lfo1Rate), l);
  w.Time(TSfGen::VibLfoDelay, ZF(Lfo2Delay), v);
  w.Rate(TSfGen::VibLfoFreq, ZF(Lfo2Rate), v);
  w.Hundredths(TSfGen::KeyToVolEnvHold, ZF(KeyToEnv1Hold));
  w.Hundredths(TSfGen::KeyToVolEnvDecay, ZF(KeyToEnv1Decay));
  w.Hundredths(TSfGen::KeyToModEnvHold, ZF(KeyToEnv2Hold), e);
  w.Hundredths(TSfGen::KeyToModEnvDecay, ZF(KeyToEnv2Decay), e);
  w.If(TSfGen::Key, ZF(ForceKey), g.ForceKey);
  w.If(TSfGen::Velocity, ZF(ForceVelocity), g.ForceVelocity);
  w.If(TSfGen::CoarseTune, ZF(CoarseTune), g.CoarseTune);
  w.Hundredths(TSfGen::FineTune, ZF(FineTune));
  w.If(TSfGen::ScaleTuning, ZF(ScaleTuning), g.ScaleTuning);
  w.If(TSfGen::ExclusiveClass, ZF(ExclusiveClass), g.ExclusiveClass);
  w.If(TSfGen::RootKey, ZF(ZoneRootKey), g.ZoneRootKey);
}

// Must run after InstrumentGenerators for the same zone, because the sample id it ends with has to
// be the zone's last generator. The position is the one in the written sample list.
void SampleGenerators(TGenWriter& w, const TSBSample& s, size_t position) {
  const TSBZoneGenerators& g = w.G;
  const uint8_t loop = g.OwnLoopType == 1 ? g.ZoneLoopType : s.Header.LoopType;
  // Loop types 1 to 3 are all written as mode 1; for others no generator is written and the
  // format's default, no loop, applies.
  if (loop >= 1 && loop <= 3) w.Put(TSfGen::SampleModes, 1);
  int64_t ls = 0, le = 0;
  // The file stores loop points relative to the sample's own: a zone loop at 1200 on a sample loop
  // at 1000 gives 200. Widening to 64 bits first lets the difference go negative without wrapping.
  if (g.OwnLoopPoints == 1) {
    ls = int64_t{g.ZoneLoopStart} - s.Header.LoopStart;
    le = int64_t{g.ZoneLoopEnd} - s.Header.LoopEnd;
  }
  auto [startCoarse, startFine] = LoopOffsetParts(ls);
  auto [endCoarse, endFine] = LoopOffsetParts(le);
  // These parts are finished bit patterns, so they are appended directly, without saturation.
  if (startCoarse) w.Out.push_back({Gen(TSfGen::StartLoopCoarseOffset), startCoarse});
  if (endCoarse) w.Out.push_back({Gen(TSfGen::EndLoopCoarseOffset), endCoarse});
  if (startFine) w.Out.push_back({Gen(TSfGen::StartLoopOffset), startFine});
  if (endFine) w.Out.push_back({Gen(TSfGen::EndLoopOffset), endFine});
  if (g.OwnSampleOffsets == 1) {
    PutAddressOffset(w, TSfGen::StartCoarseOffset, TSfGen::StartOffset, g.SampleStartOffset);
    PutAddressOffset(w, TSfGen::EndCoarseOffset, TSfGen::EndOffset, g.SampleEndOffset);
  }
  w.Put(TSfGen::SampleId, static_cast<int16_t>(Index16(position, "samples")));
}

}  // namespace

// Fills in a blank engine or bank name in the caller's bank itself, not just in the file. Success
// is always true; failure comes as an exception.
bool WriteSF2(TSamplerBank& bank, TStream& stream) {
  if (TrimControl(bank.SoundEngine).empty()) bank.SoundEngine = kEngineName;
  if (TrimControl(bank.BankName).empty()) bank.BankName = ExtractFileTitle(bank.FileName);
  TSoundFontFile h;
  h.Info.IfilMajor = 2;
  h.Info.IfilMinor = 11;
  h.Info.isng = Utf8ToCp1252(bank.SoundEngine);
  h.Info.INAM = Utf8ToCp1252(bank.BankName);
  h.Info.ICRD = Utf8ToCp1252(bank.CreationDate);
  h.Info.IENG = Utf8ToCp1252(bank.Author);
  h.Info.IPRD = Utf8ToCp1252(bank.Product);
  h.Info.ICOP = Utf8ToCp1252(bank.Copyright);
  h.Info.ICMT = Utf8ToCp1252(bank.Comments);
  h.Info.ISFT = Utf8ToCp1252(bank.Editor);

  // Sample data: 46 zero values before each sample's data and after the last.
  std::vector<int16_t> words(46, 0);
  // Empty slots are skipped, so positions here can be lower than in the bank: with the second of
  // three slots empty, the third sample gets position 1. Links and sample ids must use these
  // positions.
  std::vector<const TSBSample*> samples;
  for (const auto& s : bank.Samples)
    if (s) samples.push_back(s.get());
  auto samplePosition = [&](const TSBSample* s) -> int {
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i] == s) return static_cast<int>(i);
    return -1;
  };

  for (const TSBSample* s : samples) {
    // Offsets count words from the start of the sample data. A first sample of 100 values lies at
    // 46 to 146, and after its 46 zeros the next one starts at 192.
    const uint64_t p = words.size();
    const uint32_t n = s->Header.Length;
    // Half the 32-bit range, because each word takes two bytes and the chunk size counts bytes.
    // The sum is made in 64 bits and cannot wrap.
    if (p + n + 46 > std::numeric_limits<uint32_t>::max() / 2)
      throw ESoundFontWrite("the bank's samples are too large for a SoundFont file");
    TsfSample r{};
    SetRecordName(r.Name, TrimControl(s->Name()));
    r.Start = static_cast<uint32_t>(p);
    r.End = static_cast<uint32_t>(p + n);
    // Loop points are limited to the sample's length before they become absolute, so they cannot
    // reach into the next sample.
    r.LoopStart = static_cast<uint32_t>(p + std::min(s->Header.LoopStart, n));
    r.LoopEnd = static_cast<uint32_t>(p + std::min(s->Header.LoopEnd, n));
    r.SampleRate = s->SampleRate();
    r.OriginalPitch = s->Header.RootKey;
    r.PitchCorrection = s->Header.PitchCorrection;
    int link = samplePosition(bank.Samples.FindById(s->Header.SampleLink));
    // A link to no written sample becomes 0.
    r.SampleLink = link < 0 ? 0 : Index16(static_cast<size_t>(link), "samples");
    const uint16_t type = static_cast<uint16_t>(s->Header.SampleType);
    switch (type) {
      // Only 1, 2, 4, 8 and the same values with bit 15 set are kept; anything else is written as
      // 1.
      case 1: case 2: case 4: case 8: case 32769: case 32770: case 32772: case 32776: r.SampleType = type; break;
      default: r.SampleType = 1;
    }
    h.shdr.push_back(r);
    // The data held may be shorter than the header's length. The gap is filled with zeros so that
    // the positions above stay right: with 60 of 100 values held, 40 + 46 = 86 zeros follow.
    // Values beyond the length are cut off.
    const size_t have = std::min<size_t>(n, s->Data.size());
    words.insert(words.end(), s->Data.begin(), s->Data.begin() + static_cast<long>(have));
    words.resize(words.size() + (n - have) + 46, 0);
  }
  // Closing record of the sample list; only its name is set.
  TsfSample eos{};
  SetRecordName(eos.Name, "EOS");
  h.shdr.push_back(eos);

  for (const auto& p : bank.Presets) {
    if (!p) continue;
    TsfPresetHeader r{};
    std::string name = TrimControl(p->Name);
    SetRecordName(r.Name, name.empty() ? "Untitled Preset" : name);
    r.Preset = p->Program;
    r.Bank = static_cast<uint16_t>(p->MidiBank);
    // Index of the preset's first zone. No zone count is stored: the next header's index ends the
    // list, so the index must be taken before any zone is added.
    r.BagIndex = Index16(h.pbag.size(), "preset zones");
    h.phdr.push_back(r);
    for (const auto& z : *p) {
      if (!z) continue;
      h.pbag.push_back({Index16(h.pgen.size(), "preset generators"), 0});
      TGenWriter w(z->Generators, NotSetGenerators(), h.pgen);
      PresetGenerators(w);
      // The instrument index closes the zone's generators, so it must follow PresetGenerators. A
      // zone without an instrument in the bank's list gets none.
      if (z->Instrument) {
        int at = bank.Instruments.IndexOf(z->Instrument);
        if (at >= 0) w.Put(TSfGen::Instrument, static_cast<int16_t>(Index16(static_cast<size_t>(at), "instruments")));
      }
    }
  }
  // The closing zone marks where the last real zone's generators end, so it is added before the
  // dummy generator: after 5 generators it holds 5.
  h.pbag.push_back({Index16(h.pgen.size(), "preset generators"), 0});
  h.pgen.push_back({0, 0});
  h.pmod.push_back({});
  TsfPresetHeader eop{};
  SetRecordName(eop.Name, "EOP");
  // The closing zone is already in the list, hence the minus one: with 3 real zones the size is 4
  // and the closing header points at 3.
  eop.BagIndex = Index16(h.pbag.size() - 1, "preset zones");
  h.phdr.push_back(eop);

  for (const auto& ins : bank.Instruments) {
    if (!ins) continue;
    TsfInst r{};
    SetRecordName(r.Name, ins->Name);
    r.BagIndex = Index16(h.ibag.size(), "instrument zones");
    h.inst.push_back(r);
    for (const auto& z : *ins) {
      if (!z) continue;
      h.ibag.push_back({Index16(h.igen.size(), "instrument generators"), 0});
      TGenWriter w(z->Generators, SoundFontDefaultGenerators(), h.igen);
      InstrumentGenerators(w);
      // A zone whose sample is absent or not among those written keeps its other generators but
      // gets no sample id.
      int at = z->Sample ? samplePosition(z->Sample) : -1;
      if (at >= 0) SampleGenerators(w, *z->Sample, static_cast<size_t>(at));
    }
  }
  // Same closing order as for the presets: zone, then dummy generator, then the header that points
  // at the closing zone.
  h.ibag.push_back({Index16(h.igen.size(), "instrument generators"), 0});
  h.igen.push_back({0, 0});
  h.imod.push_back({});
  TsfInst eoi{};
  SetRecordName(eoi.Name, "EOI");
  eoi.BagIndex = Index16(h.ibag.size() - 1, "instrument zones");
  h.inst.push_back(eoi);

  WriteSoundFontChunks(stream, h, words);
  return true;
}
