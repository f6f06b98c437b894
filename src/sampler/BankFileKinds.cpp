/*
 * Loads a sampler bank from a stream by its first four bytes, and for RIFF data by the file
 * extension too, and saves one by extension alone. SF2, DLS and MF2X data go to readers elsewhere;
 * the "KVRM" legacy format is decoded here. That path checks the signature, unpacks older bodies
 * into memory, then reads header, samples, instruments and zones in file order, since zones look
 * up samples already read. Presets are not read from a legacy file but built from its instruments.
 * Stream errors become LastError plus a message, and a failed load leaves a default bank with the
 * stream back at its start.
 */
#include "sampler/BankFileKinds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <zlib.h>

#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "engine/ZlibWrappers.h"
#include "sampler/BankFileMF2X.h"
#include "sampler/DLS.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2Import.h"
#include "sampler/SoundFont2Writer.h"
#include "song/xsStreamUtils.h"

namespace {

// Derives from EStreamError so that one catch in ReadLegacyBank takes both the format faults found
// here and the stream's own errors.
class ELegacyBank : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// ---- legacy bank ---------------------------------------------------------------
constexpr size_t kHeaderBytes = 352;
// Both record sizes are fixed by the file. The numeric offsets used with At, ShortString and
// ReadZoneRecord count from the start of such a record, so they stay below these sizes.
constexpr size_t kSampleRecordBytes = 116;
constexpr size_t kZoneRecordBytes = 804;

// Copies the bytes instead of casting the pointer, because a record is a plain byte array with no
// alignment promise for T. The caller keeps offset + sizeof(T) inside the record; nothing is
// checked here.
template <typename T>
T At(const uint8_t* rec, size_t offset) {
  T v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}

// Reads a length byte followed by up to capacity characters. A length byte above capacity is cut
// to it, so the read stays in the field. In the bank header a capacity of 64 takes 65 bytes: the
// name at 12 ends where the comments at 77 begin. The cut counts Cp1252 bytes, before the
// conversion to UTF-8 can lengthen the text.
std::string ShortString(const uint8_t* rec, size_t offset, size_t capacity) {
  size_t n = std::min<size_t>(rec[offset], capacity);
  return TrimControl(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(rec + offset + 1), n)));
}

uint32_t ReadU32(TStream& s) {
  uint32_t v;
  s.ReadBuffer(&v, 4);
  return v;
}

// A length-prefixed extension the program does not read.
void SkipExtension(TStream& s, const char* what) {
  uint32_t n = ReadU32(s);
  if (n > static_cast<uint64_t>(s.Remaining())) throw ELegacyBank(std::string("the ") + what + " runs past the end");
  s.Seek(n);
}

// Rejects a count the remaining bytes cannot hold, before the caller loops or allocates by it. The
// size given is the least one item can take, so passing does not prove that the items fit; later
// reads still need their own checks. The product is 64-bit, so a 32-bit count times a record size
// cannot wrap.
void Need(TStream& s, uint64_t count, uint64_t each, const char* what) {
  if (count * each > static_cast<uint64_t>(s.Remaining()))
    throw ELegacyBank(std::string("the ") + what + " count " + std::to_string(count) + " exceeds the file");
}

// The body of versions before 1.51: one zlib stream (before 1.50) or a series
// of blocks (1.50). A failed inflate fails the load: no partial body is parsed.
std::vector<uint8_t> Unpack(TStream& s, bool blocks) {
  const uint32_t packed = ReadU32(s);
  // Tested before the vector is made, so a wrong size field cannot ask for up to 4 GB.
  if (packed > static_cast<uint64_t>(s.Remaining())) throw ELegacyBank("the packed body runs past the end");
  std::vector<uint8_t> in(packed);
  s.ReadBuffer(in.data(), packed);
  std::vector<uint8_t> body;
  // One zlib stream appended to the body; the whole body stays below the
  // unpacking limit. Any zlib error fails the load (the caller names the file).
  auto inflate = [&](const uint8_t* p, size_t n) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw ELegacyBank("the packed body could not be unpacked");
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    int rc = Z_OK;
    // Output goes through a 64 KB buffer because the unpacked size is not known beforehand.
    uint8_t chunk[65536];
    while (rc == Z_OK) {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = ::inflate(&z, Z_NO_FLUSH);
      body.insert(body.end(), chunk, chunk + (sizeof chunk - z.avail_out));
      // The limit covers the body so far, earlier blocks included, and overrides even a finished
      // stream. The body can pass it by at most one chunk before the loop stops.
      if (body.size() > kMaxDecompressedSize) rc = Z_MEM_ERROR;
      // Turns a truncated stream into an error. Input used up with room left in the chunk means
      // that no more output can come. If the chunk was exactly full, zlib may still hold output,
      // so the loop runs again and ends on Z_BUF_ERROR when there was none.
      if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) rc = Z_DATA_ERROR;
    }
    // Runs before the throw below, so zlib's state is released on failure too.
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw ELegacyBank("the packed body could not be unpacked (zlib error " + std::to_string(rc) + ")");
  };
  if (!blocks) {
    inflate(in.data(), in.size());
    return body;
  }
  size_t at = 0;
  // Each block is a 4-byte size and a complete zlib stream of its own. One to three bytes left at
  // the end are ignored, and an empty input gives an empty body.
  while (at + 4 <= in.size()) {
    uint32_t n;
    std::memcpy(&n, in.data() + at, 4);
    at += 4;
    // Written as a subtraction so that a huge n cannot wrap; at never exceeds in.size() here.
    if (n > in.size() - at) throw ELegacyBank("a packed block runs past the end");
    inflate(in.data() + at, n);
    at += n;
  }
  return body;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The 804-byte zone record into the block, as the table of the format says.
void ReadZoneRecord(const uint8_t* r, TSBZoneGenerators& g) {
  // Bytes are brought to 0 or 1 by flag, while pos treats a byte as signed and turns negatives
  // into 0: 60 stays 60, 200 becomes 0. Multi-byte raw calls fill several neighbouring members
  // starting at the named one, so the member order and packing of TSBZoneGenerators must match the
  // record; inserting or moving a member there shifts every value after it.
  auto flag = [&](size_t o) -> uint8_t { return r[o] != 0 ? 1 : 0; };
  auto pos = [&](size_t o) -> uint8_t { return static_cast<int8_t>(r[o]) < 0 ? 0 : r[o]; };
  auto raw = [&](size_t o, void* field, size_t n = 4) { std::memcpy(field, r + o, n); };
  auto f = [&](size_t o) { return At<float>(r, o); };
  // Applied after the scaling, so a stored 0.5 gives 50 and a stored 1.5 gives 120 instead of 150.
  // A NaN passes through clamp; SanitizeGenerators runs on the block later.
  auto lim = [](float v) { return std::clamp(v, -120.0f, 120.0f); };
  g.Volume = f(0) * 0.5f;
  raw(4, &g.Lfo1ToVolume, 28);  // Lfo1ToVolume .. Lfo3ToPan
  g.Lfo1ToPitch = f(32) * 10;
  g.Lfo2ToPitch = f(36) * 10;
  g.Lfo3ToPitch = f(40) * 10;
  g.KeyLow = pos(44);
  g.KeyHigh = pos(45);
  g.CoarseTune = static_cast<int8_t>(r[46]);
  g.FineTune = f(48);
  g.LegacyFlag = flag(52);
  raw(56, &g.Env1Attack, 32);  // Env1Attack .. Env1Release
  g.Env1SustainOn = flag(88);
  g.Env2On = flag(89);
  raw(92, &g.Env2Attack, 32);
  g.Env2SustainOn = flag(124);
  g.Filter1On = flag(125);
  g.Filter1Type = r[126];
  raw(128, &g.Filter1Cutoff, 12);
  g.Filter1Lfo1ToCutoff = f(140) * 100;
  g.Filter1Lfo2ToCutoff = f(144) * 100;
  g.Filter1Lfo3ToCutoff = f(148) * 100;
  g.Filter1Env1ToCutoff = lim(f(152) * 100);
  g.Filter1Env2ToCutoff = lim(f(156) * 100);
  g.Filter2On = flag(160);
  g.Filter2Type = r[161];
  raw(164, &g.Filter2Cutoff, 12);
  g.Filter2Lfo1ToCutoff = f(176) * 100;
  g.Filter2Lfo2ToCutoff = f(180) * 100;
  g.Filter2Lfo3ToCutoff = f(184) * 100;
  g.Filter2Env1ToCutoff = lim(f(188) * 100);
  g.Filter2Env2ToCutoff = lim(f(192) * 100);
  g.Lfo1On = flag(196);
  g.Lfo1Wave = r[197];
  raw(200, &g.Lfo1Rate, 12);  // rate, amount, delay
  g.Lfo1Reset = flag(212);
  raw(216, &g.Lfo1Env1ToAmount, 8);
  g.Lfo2On = flag(224);
  g.Lfo2Wave = r[225];
  raw(228, &g.Lfo2Rate, 12);
  g.Lfo2Reset = flag(240);
  raw(244, &g.Lfo2Env1ToAmount, 8);
  g.Lfo3On = flag(252);
  g.Lfo3Wave = r[253];
  raw(256, &g.Lfo3Rate, 12);
  g.Lfo3Reset = flag(268);
  raw(272, &g.Lfo3Env1ToAmount, 8);
  g.DistOn = flag(280);
  raw(284, &g.DistPosClamp, 20);
  g.Shape1On = flag(324);
  raw(328, &g.Shape1Amount);
  raw(332, &g.Shape1Type, 2);
  g.Shape2On = flag(356);
  raw(360, &g.Shape2Amount);
  raw(364, &g.Shape2Type, 2);
  g.PitchAttackOn = flag(388);
  raw(392, &g.PitchAttackStart, 12);
  g.PitchReleaseOn = flag(404);
  raw(408, &g.PitchReleaseEnd, 8);
  g.GlideOn = flag(416);
  raw(420, &g.GlideLength);
  // Holds the id from the sample record, not an index; ReadLegacyBody resolves it with FindById.
  g.ZoneSampleId = At<int16_t>(r, 542);
  raw(552, &g.Env2ToVolume);
  g.Env1LogAmount = r[556];
  g.Env2LogAmount = r[557];
  raw(560, &g.Env1Delay, 16);  // Env1Delay, Env2Delay, Env1Hold, Env2Hold
  g.OwnLoopType = flag(576);
  g.ZoneLoopType = r[577];
  g.OwnLoopPoints = flag(578);
  raw(580, &g.ZoneLoopStart, 8);
  g.OwnRootKey = flag(588);
  g.ZoneRootKey = pos(589);
  raw(590, &g.Filter1ModMode, 5);
  // The whole part and the hundredths are two signed bytes, hundredths second: -2 at 595 and 50 at
  // 596 give -1.5. The next line does the same for the second envelope.
  g.Env1ToPitch = static_cast<int8_t>(r[596]) * 0.01f + static_cast<int8_t>(r[595]);
  g.Env2ToPitch = static_cast<int8_t>(r[598]) * 0.01f + static_cast<int8_t>(r[597]);
  g.ScaleTuning = std::clamp<int16_t>(At<int16_t>(r, 600), 0, 1200);
  raw(604, &g.KeyToVolume, 28);
  g.Env1DbLog = flag(632);
  g.Env2DbLog = flag(633);
  g.OwnSampleScale = flag(634);
  raw(636, &g.ZoneSampleScale);
}

// Replaces fields with fixed values according to the file's version, whatever the record held. The
// tests are cumulative: "1.00" goes through all four blocks, "1.49" through the last two, "1.51"
// through none. Comparing as strings works because the versions are four characters of the form
// digit, point, two digits. It must follow ReadZoneRecord, which would overwrite these values.
void CorrectZone(TSBZoneGenerators& g, const std::string& version) {
  if (version == "1.00") {
    g.Env2ToVolume = 0;
    g.Env1Hold2 = g.Env1Attack2 = g.Env1Decay2 = g.Env1Hold3 = 0;
    g.Env2On = 0;
    g.Env2Attack = g.Env2Decay = g.Env2Hold2 = g.Env2Attack2 = g.Env2Decay2 = g.Env2Hold3 = g.Env2Release = 0;
    g.Env2Sustain = 1.0f;
    g.Filter1Env1ToCutoff = g.Filter1Env2ToCutoff = g.Filter2Env1ToCutoff = g.Filter2Env2ToCutoff = 0;
  }
  if (version < "1.49") {
    g.Env1LogAmount = g.Env2LogAmount = 0;
    g.Env1Delay = g.Env2Delay = g.Env1Hold = g.Env2Hold = 0;
    g.Lfo1Env1ToAmount = g.Lfo1Env2ToAmount = g.Lfo2Env1ToAmount = g.Lfo2Env2ToAmount = 0;
    g.Lfo3Env1ToAmount = g.Lfo3Env2ToAmount = 0;
    g.Lfo1Delay = g.Lfo2Delay = g.Lfo3Delay = 0;
  }
  if (version < "1.50") {
    g.OwnLoopType = g.OwnLoopPoints = g.OwnRootKey = 0;
    g.ZoneLoopType = 0;
    g.ZoneLoopStart = g.ZoneLoopEnd = 0;
    g.Env1ToPitch = g.Env2ToPitch = 0;
    g.ScaleTuning = 100;
    g.KeyToVolume = g.KeyToFilter1Cutoff = g.KeyToFilter2Cutoff = 0;
    g.KeyToEnv1Hold = g.KeyToEnv1Decay = g.KeyToEnv2Hold = g.KeyToEnv2Decay = 0;
    g.ZoneRootKey = 60;
    g.LegacyFlag = 1;
    g.Filter1ModMode = g.Filter2ModMode = g.Lfo1PitchMode = g.Lfo2PitchMode = g.Lfo3PitchMode = 1;
    g.Env1DbLog = g.Env2DbLog = 0;
  }
  if (version < "1.51") {
    g.ZoneSampleScale = 0.0001f;
    g.OwnSampleScale = 0;
  }
}

void ReadLegacyBody(TSamplerBank& bank, TStream& s, const std::string& version) {
  // True only when the whole version text parses as a number up to 1.03; text with stray
  // characters counts as newer.
  const bool oldPitch = [&] {
    char* end = nullptr;
    double v = std::strtod(version.c_str(), &end);
    return end == version.c_str() + version.size() && v <= 1.03;
  }();
  const int64_t start = s.GetPosition();
  char marks[8] = {};
  s.ReadBuffer(marks, 8);
  if (std::memcmp(marks, "BANK", 4) != 0 && std::memcmp(marks + 4, "KNAB", 4) != 0)
    throw ELegacyBank("Invalid header chunk in bank file");
  // The eight mark bytes are part of the 352-byte header, so the stream goes back before the
  // header is read whole.
  s.SetPosition(start);
  uint8_t h[kHeaderBytes];
  s.ReadBuffer(h, kHeaderBytes);
  SkipExtension(s, "header extension");
  bank.Modified = version < "1.51";
  bank.IsNew = false;
  bank.BankName = ShortString(h, 12, 64);
  bank.Comments = ShortString(h, 77, 64);
  bank.Author = ShortString(h, 142, 64);
  bank.Editor = bank.SoundEngine = "Varnex Zarvo";
  bank.VersionMajor = 2;
  bank.VersionMinor = 11;
  bank.DoubleVolume = true;

  const bool floats = version < "1.51";
  const uint16_t sampleCount = At<uint16_t>(h, 208);
  // Each sample takes at least its 116-byte record and 44 bytes of wave header, so 100 samples
  // need 16000 bytes before any sound data.
  Need(s, sampleCount, kSampleRecordBytes + 44, "sample");
  for (uint32_t i = 0; i < sampleCount; ++i) {
    uint8_t r[kSampleRecordBytes];
    s.ReadBuffer(r, sizeof r);
    TSBSample* smp = bank.Samples.Add();
    const int32_t length = At<int32_t>(r, 12);
    // Checked while still signed; after the cast to unsigned below, -1 would be a length of over
    // four billion.
    if (length < 0) throw ELegacyBank("sample " + std::to_string(i) + " has a negative length");
    TSBSampleHeader& sh = smp->Header;
    sh.LoopType = r[0];
    sh.Length = static_cast<uint32_t>(length);
    sh.RootKey = r[16];
    smp->SetName(ShortString(r, 17, 32));
    sh.SampleId = At<int16_t>(r, 82);
    sh.Scale = Finite(At<float>(r, 88), kUnitySampleScale);
    sh.PitchCorrection = 0;
    sh.SampleType = 1;
    sh.SampleLink = 0;
    // Overrides the scale from the record, since float data is stored below as integers multiplied
    // by 10000 and this factor undoes that.
    if (floats) sh.Scale = 0.0001f;
    int64_t loopStart = At<int32_t>(r, 4), loopEnd = At<int32_t>(r, 8);
    // Old files get the root key raised by 12 and the loop end moved up by one, but not past the
    // last value. With length 1000, an end of 500 becomes 501 and an end of 999 stays 999. Length
    // 0 gives -1 here, which the clamp below lifts to 0.
    if (oldPitch) {
      sh.RootKey = static_cast<uint8_t>(sh.RootKey + 12);
      ++loopEnd;
      if (loopEnd >= length) loopEnd = length - 1;
    }
    // Loops stay inside the sample.
    loopStart = std::clamp<int64_t>(loopStart, 0, length);
    // Uses the start already clamped, which keeps start <= end <= length: with length 1000, a loop
    // of 1200 to 300 becomes 1000 to 1000.
    loopEnd = std::clamp<int64_t>(loopEnd, loopStart, length);
    sh.LoopStart = static_cast<uint32_t>(loopStart);
    sh.LoopEnd = static_cast<uint32_t>(loopEnd);
    s.ReadBuffer(smp->WaveHeader.data(), smp->WaveHeader.size());
    if (smp->SampleRate() == 0) smp->SetFormat(smp->Channels(), 44100);
    // Length counts values, not bytes: 1000 values need 4000 bytes as floats and 2000 as 16-bit
    // integers. The check precedes AllocateData, so a length beyond the file fails before memory
    // is taken for it.
    Need(s, sh.Length, floats ? 4 : 2, "sample value");
    smp->AllocateData();
    if (!floats) {
      if (length) s.ReadBuffer(smp->Values(), size_t{sh.Length} * 2);
    } else {
      std::vector<float> values(sh.Length);
      if (length) s.ReadBuffer(values.data(), values.size() * 4);
      int16_t* d = smp->Values();
      for (size_t k = 0; k < values.size(); ++k) {
        float v = Finite(values[k], 0.0f);
        // A float of 0.5 is stored as 5000, and 5000 times the 0.0001 scale gives 0.5 again.
        // Values beyond about 3.2767 in size are clipped; non-finite ones become silence.
        d[k] = static_cast<int16_t>(std::clamp(RoundToInt(v * 10000.0), -32768, 32767));
      }
    }
  }
  // Reordering does no harm to the zones read below, as they find their sample by id and not by
  // position.
  bank.Samples.SortByName();

  const int16_t instrumentCount = At<int16_t>(h, 216);
  if (instrumentCount < 0) throw ELegacyBank("the instrument count is negative");
  // The least an instrument can take is 864 bytes: the 50-byte head, a 4-byte extension size, a
  // 2-byte zone count, and one zone with its own extension size.
  Need(s, static_cast<uint64_t>(instrumentCount), 1 + 48 + 1 + 4 + 2 + kZoneRecordBytes + 4, "instrument");
  for (int i = 0; i < instrumentCount; ++i) {
    uint8_t head[50];
    s.ReadBuffer(head, sizeof head);
    TSBInstrument* ins = bank.Instruments.Add();
    ins->SetName(ShortString(head, 1, 47));
    // A nonzero byte 49 means that an extra zone-sized record follows. It is passed over unread,
    // and needs its own length test because the minimum checked above leaves it out.
    if (head[49] != 0) {
      if (s.Remaining() < static_cast<int64_t>(kZoneRecordBytes)) throw ELegacyBank("an instrument runs past the end");
      s.Seek(kZoneRecordBytes);
    }
    SkipExtension(s, "instrument extension");
    int16_t zones = 0;
    s.ReadBuffer(&zones, 2);
    const int zoneCount = std::max<int>(zones, 1);  // a count of 0 still stores one zone
    Need(s, static_cast<uint64_t>(zoneCount), kZoneRecordBytes + 4, "zone");
    for (int z = 0; z < zoneCount; ++z) {
      uint8_t r[kZoneRecordBytes];
      s.ReadBuffer(r, sizeof r);
      TSBInstrumentZone* zone = ins->AddZone();
      zone->SetName(ShortString(r, 476, 65));
      ReadZoneRecord(r, zone->Generators);
      CorrectZone(zone->Generators, version);
      // Non-finite floats and loops outside the sample would reach the voice.
      SanitizeGenerators(zone->Generators, InstrumentDefaultGenerators());
      SkipExtension(s, "zone extension");
      // The order matters: version fixes and sanitizing come first, then the loop is clamped to
      // the sample's length. With no matching sample there is no length to clamp to, so the loop
      // points stay as sanitized.
      TSBSample* smp = bank.Samples.FindById(zone->Generators.ZoneSampleId);
      zone->SetSample(smp);
      if (smp) {
        auto& g = zone->Generators;
        const int64_t len = smp->Header.Length;
        g.ZoneLoopStart = static_cast<int32_t>(std::clamp<int64_t>(g.ZoneLoopStart, 0, len));
        g.ZoneLoopEnd = static_cast<int32_t>(std::clamp<int64_t>(g.ZoneLoopEnd, g.ZoneLoopStart, len));
      }
    }
  }
  bank.Samples.ApplyLoopTypesToZones();
  CreatePresetsFromInstruments(bank);
  // Trailing data is optional and handled leniently: a size larger than what remains just moves to
  // the end, where the other extensions would fail the load.
  if (s.Remaining() >= 4) {
    uint32_t n = ReadU32(s);
    s.Seek(std::min<int64_t>(n, s.Remaining()));
  }
}

}  // namespace

// Returns the extension in lower case with its dot, or an empty string. A dot before the last
// slash belongs to a folder: "Bank.SF2" gives ".sf2", "my.banks/piano" gives nothing. Both slash
// kinds count as separators.
std::string BankFileExtension(const std::string& fileName) {
  std::string name = TrimControl(fileName);
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Judges the name only. LoadFromStream may still refuse such a file, and it reads "MF2X" and
// "KVRM" data under any extension.
bool IsBankFileName(const std::string& fileName) {
  const std::string ext = BankFileExtension(fileName);
  return ext == ".sf2" || ext == ".dls" || ext == ".mf2" || ext == ".wbf";
}

// Writes the totals, then a line per preset such as "0:5 Piano keys 0-60,61-127". Ranges appear in
// zone order without merging, so equal ones repeat. A preset with no sounding zone gets no "keys"
// part.
std::string DescribeBank(const TSamplerBank& bank) {
  std::string out = "Bank: " + bank.BankName + "\n";
  out += "Samples: " + std::to_string(bank.Samples.Count()) + "\n";
  out += "Instruments: " + std::to_string(bank.Instruments.Count()) + "\n";
  out += "Presets: " + std::to_string(bank.Presets.Count()) + "\n";
  for (const auto& p : bank.Presets) {
    if (!p) continue;
    out += std::to_string(p->MidiBank) + ":" + std::to_string(p->Program) + " " + p->Name;
    // The key ranges that sound: each instrument zone's, inside its preset zone's.
    std::string ranges;
    for (const auto& pz : *p) {
      if (!pz || !pz->Instrument || pz->IsGlobal) continue;
      const uint8_t plo = pz->Generators.KeyLow, phi = pz->Generators.KeyHigh;
      for (const auto& iz : *pz->Instrument) {
        if (!iz || iz->IsGlobal || !iz->Sample) continue;
        int lo = iz->Generators.KeyLow, hi = iz->Generators.KeyHigh;
        // Intersects the two ranges: preset keys 40-60 over instrument keys 50-80 give 50-60.
        // Ranges that do not meet are left out.
        if (plo <= 127) lo = std::max<int>(lo, plo);  // a preset byte above 127 is not set
        if (phi <= 127) hi = std::min<int>(hi, phi);
        if (lo > hi) continue;
        ranges += (ranges.empty() ? " " : ",") + std::to_string(lo) + "-" + std::to_string(hi);
      }
    }
    out += (ranges.empty() ? std::string() : " keys" + ranges) + "\n";
  }
  return out;
}

// Discards the existing presets and makes one per instrument in bank 0, with a single zone
// pointing at it. The program number is the instrument's list index, so a null entry leaves a gap:
// with entry 1 null, entries 0 and 2 become programs 0 and 2.
void CreatePresetsFromInstruments(TSamplerBank& bank) {
  bank.Presets.Clear();
  for (int i = 0; i < bank.Instruments.Count(); ++i) {
    TSBInstrument* ins = bank.Instruments.Get(i);
    if (!ins) continue;
    TSBPreset* p = bank.Presets.Add();
    p->SetMidiBank(0);
    p->SetProgram(static_cast<uint16_t>(i));
    p->SetName(ins->Name);
    TSBPresetZone* z = p->AddZone();
    z->SetInstrument(ins);
    z->SetName(ins->Name);
  }
}

// Expects the stream at the 8-byte signature, which a 4-character version follows. Returns false
// on failure with LastError set; the bank may then be partly filled, and LoadFromStream resets it.
bool ReadLegacyBank(TSamplerBank& bank, TStream& s) {
  const std::string name = s.Name().empty() ? bank.FileName : s.Name();
  // Always returns false, so callers can return its result directly. LastError gets the file name
  // when there is one; the info message shows the bare reason, the error message the full text.
  auto fail = [&](const std::string& why, bool info) {
    bank.LastError = name.empty() ? why : "\"" + name + "\": " + why;
    if (info)
      ShowInfoMessage(why);
    else
      ShowErrorMessage(bank.LastError);
    return false;
  };
  char sig[8] = {};
  if (s.Read(sig, 8) != 8 || std::memcmp(sig, "KVRMSBNK", 8) != 0)
    return fail("Invalid sampler bank found. Corrupt file.", true);
  try {
    char v[4];
    s.ReadBuffer(v, 4);
    // The length is passed because the four bytes have no terminating null.
    const std::string version(v, 4);
    if (version < "1.51") {
      TMemoryStream body(Unpack(s, version >= "1.50"));
      ReadLegacyBody(bank, body, version);
    } else {
      ReadLegacyBody(bank, s, version);
    }
    return true;
  } catch (const EStreamError& e) {
    std::string why = e.what();
    // Matches the text thrown by ReadLegacyBody, so the two strings must stay identical; otherwise
    // this case is reported as a damaged bank.
    if (why == "Invalid header chunk in bank file") return fail(why, true);
    return fail("damaged legacy bank: " + why, false);
  }
}

// Returns the number of bytes read, capped at INT32_MAX, or 0 on failure. The previous content is
// dropped at once, so a failed load does not bring it back.
int32_t TSamplerBank::LoadFromStream(TStream& stream, const std::string& fileName) {
  SetDefaults();
  IsNew = false;
  LastError.clear();
  const int64_t start = stream.GetPosition();
  const std::string ext = BankFileExtension(fileName);
  FileName = fileName;
  char id[4] = {};
  const size_t got = stream.Read(id, 4);
  // The signature is only peeked at: each reader starts from the bank's first byte again.
  stream.SetPosition(start);
  bool ok = false;
  try {
    if (got == 4 && std::memcmp(id, "RIFF", 4) == 0) {
      if (ext == ".sf2")
        ok = ReadSF2(*this, stream);
      else if (ext == ".dls")
        ok = ReadDLS(*this, stream);
    } else if (got == 4 && std::memcmp(id, "MF2X", 4) == 0) {
      ok = ReadMF2(stream) > 0;
    } else if (got == 4 && std::memcmp(id, "KVRM", 4) == 0) {
      // Stands in as the name until the legacy header supplies its own, which replaces it even
      // when empty.
      BankName = ExtractFileTitle(fileName);
      ok = ReadLegacyBank(*this, stream);
    }
  } catch (const EStreamError& e) {
    LastError = (fileName.empty() ? std::string() : "\"" + fileName + "\": ") + e.what();
    ShowErrorMessage(LastError);
    ok = false;
  }
  // Reached only when no reader left a message, so a more exact one is not overwritten. This
  // reason goes to LastError without a message box.
  if (!ok && LastError.empty()) {
    // Why no reader took the file.
    std::string why;
    if (got == 0)
      why = "the file is empty";
    else if (got < 4)
      why = "the file is too short for a sound bank (" + std::to_string(got) + " bytes)";
    else if (std::memcmp(id, "RIFX", 4) == 0)
      why = "a big-endian RIFF file (\"RIFX\"), which no bank reader takes";
    else if (std::memcmp(id, "MF2X", 4) == 0)
      why = "an \"MF2X\" signature with no bank header after it";
    else if (std::memcmp(id, "RIFF", 4) == 0)
      why = "a RIFF file, but only .sf2 and .dls files are read as RIFF banks";
    else
      why = "no sound bank header (\"RIFF\", \"MF2X\" or \"KVRM\")";
    LastError = (fileName.empty() ? std::string() : "\"" + fileName + "\": ") + why;
  }
  if (!ok) {
    // Nothing half-read stays in the bank.
    const std::string error = LastError;
    // SetDefaults runs again to drop partly read content, so the file name and the saved error are
    // put back after it.
    SetDefaults();
    FileName = fileName;
    LastError = error;
    stream.SetPosition(start);
    return 0;
  }
  const int64_t consumed = stream.GetPosition() - start;
  if (consumed > 0) Changed();
  return static_cast<int32_t>(std::min<int64_t>(consumed, INT32_MAX));
}

// Returns 1 after handing the bank to a writer and 0, with nothing written, for other extensions.
// That includes ".dls", which can be loaded but not saved. The three lists are packed first in
// either case, so even a refused save can change them.
int TSamplerBank::SaveToStream(TStream& stream, const std::string& fileName) {
  Samples.Pack();
  Instruments.Pack();
  Presets.Pack();
  const std::string ext = BankFileExtension(fileName);
  if (ext == ".sf2") {
    WriteSF2(*this, stream);
    return 1;
  }
  if (ext == ".wbf" || ext == ".mf2") {
    WriteMF2(stream);
    return 1;
  }
  return 0;
}
