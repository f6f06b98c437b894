#include "sampler/BankFileKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "base/UiServices.h"
#include "engine/ZlibWrappers.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFontFixtures.h"

using Kind = HeadlessUiServices::TCallKind;
using TBytes = std::vector<uint8_t>;

namespace {

template <typename T>
void Set(TBytes& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
void SetString(TBytes& b, size_t at, const std::string& s) {
  b[at] = static_cast<uint8_t>(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}
template <typename T>
void Append(TBytes& b, T v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

struct TLegacySample {
  std::string Name;
  int16_t Id;
  int32_t Length, LoopStart, LoopEnd;
  uint8_t Key, LoopType;
};

struct TLegacyZone {
  std::string Name;
  int16_t SampleId;
  std::function<void(TBytes&)> Edit;  // changes to the 804-byte record
};

struct TLegacyInstrument {
  std::string Name;
  int16_t StoredZoneCount;
  std::vector<TLegacyZone> Zones;
};

// The body of a legacy bank: header, samples, instruments, trailer.
TBytes Body(const std::vector<TLegacySample>& samples, const std::vector<TLegacyInstrument>& instruments,
            bool floats) {
  TBytes b(352, 0);
  std::memcpy(b.data(), "BANKKNAB", 8);
  SetString(b, 12, "Old Bank");
  SetString(b, 77, "A comment");
  SetString(b, 142, "Someone");
  Set<uint16_t>(b, 208, static_cast<uint16_t>(samples.size()));
  Set<int16_t>(b, 216, static_cast<int16_t>(instruments.size()));
  Append<uint32_t>(b, 3);  // header extension
  b.insert(b.end(), {9, 9, 9});
  for (const auto& s : samples) {
    TBytes r(116, 0);
    r[0] = s.LoopType;
    Set<int32_t>(r, 4, s.LoopStart);
    Set<int32_t>(r, 8, s.LoopEnd);
    Set<int32_t>(r, 12, s.Length);
    r[16] = s.Key;
    SetString(r, 17, s.Name);
    Set<int16_t>(r, 82, s.Id);
    Set<float>(r, 88, 1.0f / 32768);
    b.insert(b.end(), r.begin(), r.end());
    TWaveFormatEx fmt;
    MakePCMWaveFormat(1, 22050, 16, fmt);
    TWaveHeader h;
    MakeWaveHeader(fmt, h, static_cast<uint32_t>(std::max(0, s.Length) * 2));
    b.insert(b.end(), h.begin(), h.end());
    for (int32_t i = 0; i < s.Length; ++i) {
      if (floats)
        Append<float>(b, static_cast<float>(i) / 10000.0f);
      else
        Append<int16_t>(b, static_cast<int16_t>(i));
    }
  }
  for (const auto& ins : instruments) {
    b.push_back(0);
    TBytes name(48, 0);
    SetString(name, 0, ins.Name);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);          // no extra record
    Append<uint32_t>(b, 0);  // extension
    Append<int16_t>(b, ins.StoredZoneCount);
    for (const auto& z : ins.Zones) {
      TBytes r(804, 0);
      Set<float>(r, 0, 1.0f);
      r[44] = 0;
      r[45] = 127;
      Set<float>(r, 16, 0.5f);
      Set<int32_t>(r, 56, 10);  // Env1Attack
      SetString(r, 476, z.Name);
      Set<int16_t>(r, 542, z.SampleId);
      Set<int16_t>(r, 600, 100);
      if (z.Edit) z.Edit(r);
      b.insert(b.end(), r.begin(), r.end());
      Append<uint32_t>(b, 0);
    }
  }
  Append<uint32_t>(b, 0);  // trailer
  return b;
}

TBytes Deflate(const TBytes& body) {
  std::vector<uint8_t> out;
  size_t n = 0;
  EXPECT_EQ(CompressBuffer(body.data(), body.size(), out, 3, n), 0);
  out.resize(n);
  return out;
}

// A whole legacy file of a version; before 1.51 the body is packed (1.50 in two blocks).
TBytes LegacyFile(const std::string& version, const TBytes& body) {
  TBytes f = {'K', 'V', 'R', 'M', 'S', 'B', 'N', 'K'};
  f.insert(f.end(), version.begin(), version.end());
  if (version >= "1.51") {
    f.insert(f.end(), body.begin(), body.end());
  } else if (version >= "1.50") {
    size_t half = body.size() / 2;
    TBytes a = Deflate(TBytes(body.begin(), body.begin() + static_cast<long>(half)));
    TBytes c = Deflate(TBytes(body.begin() + static_cast<long>(half), body.end()));
    Append<uint32_t>(f, static_cast<uint32_t>(a.size() + c.size() + 8));
    Append<uint32_t>(f, static_cast<uint32_t>(a.size()));
    f.insert(f.end(), a.begin(), a.end());
    Append<uint32_t>(f, static_cast<uint32_t>(c.size()));
    f.insert(f.end(), c.begin(), c.end());
  } else {
    TBytes packed = Deflate(body);
    Append<uint32_t>(f, static_cast<uint32_t>(packed.size()));
    f.insert(f.end(), packed.begin(), packed.end());
  }
  return f;
}

std::vector<TLegacySample> TwoSamples() { return {{"Bass", 7, 40, 4, 30, 48, 1}, {"Alto", 3, 20, 0, 19, 60, 0}}; }

std::vector<TLegacyInstrument> TwoInstruments() {
  auto loops = [](TBytes& r) {
    r[576] = 1;  // OwnLoopType
    r[577] = 1;
    r[578] = 1;
    Set<int32_t>(r, 580, 2);
    Set<int32_t>(r, 584, 500);  // past the sample: kept inside
    Set<float>(r, 152, 3.0f);   // filter env: x100, limited to 120
  };
  return {{"Keys", 2, {{"Low", 7, loops}, {"High", 3, nullptr}}}, {"Empty", 0, {{"Only", 99, nullptr}}}};
}

std::unique_ptr<TSamplerBank> Load(const TBytes& bytes, const std::string& name, int32_t* consumed = nullptr) {
  auto bank = std::make_unique<TSamplerBank>();
  TMemoryStream m(bytes);
  int32_t n = bank->LoadFromStream(m, name);
  if (consumed) *consumed = n;
  return bank;
}

}  // namespace

// Each version reads: 1.51 unpacked, 1.50 in blocks, 1.49 and 1.03 as one zlib stream.
TEST(LegacyBank, VersionsReadWithTheirCorrections) {
  for (const std::string version : {"1.75", "1.51", "1.50", "1.49", "1.03", "1.00"}) {
    SCOPED_TRACE(version);
    ScopedHeadlessUi ui;
    const bool floats = version < "1.51";
    TBytes file = LegacyFile(version, Body(TwoSamples(), TwoInstruments(), floats));
    int32_t consumed = 0;
    auto bank = Load(file, "/x/Legacy Name.wbf", &consumed);
    ASSERT_EQ(consumed, static_cast<int32_t>(file.size())) << bank->LastError;
    EXPECT_EQ(bank->BankName, "Old Bank");
    EXPECT_EQ(bank->Comments, "A comment");
    EXPECT_EQ(bank->Author, "Someone");
    EXPECT_EQ(bank->SoundEngine, "Varnex Zarvo");
    EXPECT_TRUE(bank->DoubleVolume);
    EXPECT_EQ(bank->Modified, floats);
    ASSERT_EQ(bank->Samples.Count(), 2);
    TSBSample* alto = bank->Samples.Get(0);  // ordered by name
    TSBSample* bass = bank->Samples.Get(1);
    EXPECT_EQ(alto->Name(), "Alto");
    EXPECT_EQ(+bass->Header.SampleId, 7);
    const bool oldPitch = version <= "1.03";
    EXPECT_EQ(+bass->Header.RootKey, oldPitch ? 60 : 48);
    EXPECT_EQ(+bass->Header.LoopEnd, oldPitch ? 31u : 30u);
    EXPECT_EQ(+alto->Header.LoopEnd, 19u);  // 19 + 1 reaches the length: length - 1
    EXPECT_EQ(bass->Values()[39], 39);      // floats x 10000 or 16-bit values
    EXPECT_FLOAT_EQ(+bass->Header.Scale, floats ? 0.0001f : 1.0f / 32768);

    ASSERT_EQ(bank->Instruments.Count(), 2);
    TSBInstrument* keys = bank->Instruments.Get(0);
    ASSERT_EQ(keys->Count(), 2);
    EXPECT_EQ(keys->Get(0)->Sample, bass);
    auto& low = keys->Get(0)->Generators;
    EXPECT_FLOAT_EQ(+low.Volume, 0.5f);
    EXPECT_FLOAT_EQ(+low.Pan, 0.5f);
    EXPECT_EQ(+low.Env1Attack, 10);
    // Own loop settings from 1.50 on; older zones take their sample's loop type.
    EXPECT_EQ(+low.ZoneLoopType, 1);
    EXPECT_EQ(+low.ZoneLoopStart, version >= "1.50" ? 2 : 0);
    EXPECT_EQ(+low.ZoneLoopEnd, version >= "1.50" ? 40 : 0);  // limited to the sample
    EXPECT_FLOAT_EQ(+low.Filter1Env1ToCutoff, version == "1.00" ? 0.0f : 120.0f);
    EXPECT_EQ(+low.ScaleTuning, 100);
    EXPECT_EQ(+low.LegacyFlag, version < "1.50" ? 1 : 0);
    // A zone count of 0 still stores one zone; its sample number names none.
    TSBInstrument* empty = bank->Instruments.Get(1);
    ASSERT_EQ(empty->Count(), 1);
    EXPECT_EQ(empty->Get(0)->Sample, nullptr);
    EXPECT_EQ(empty->Get(0)->Name, "Only");
    // One preset per instrument: bank 0, programs in instrument order.
    ASSERT_EQ(bank->Presets.Count(), 2);
    EXPECT_EQ(bank->Presets.Get(1)->Program, 1);
    EXPECT_EQ(bank->Presets.Get(1)->Get(0)->Instrument, empty);
    EXPECT_EQ(ui->Count(Kind::Error) + ui->Count(Kind::Info), 0u);
  }
}

TEST(LegacyBank, HostileFiles) {
  struct TCase {
    const char* Name;
    TBytes File;
    const char* Message;
    Kind Box;
  };
  TBytes good = Body(TwoSamples(), TwoInstruments(), false);
  auto edit = [&](std::function<void(TBytes&)> f, const std::string& version = "1.51") {
    TBytes b = good;
    f(b);
    return LegacyFile(version, b);
  };
  TBytes badZlib = LegacyFile("1.49", good);
  badZlib[20] ^= 0xFF;
  badZlib[21] ^= 0xFF;
  TBytes cutPacked = LegacyFile("1.49", good);
  cutPacked.resize(cutPacked.size() - 10);
  auto nanVolume = [](TBytes& r) { Set<float>(r, 0, NAN); };
  const TCase cases[] = {
      {"wrong signature", TBytes{'K', 'V', 'R', 'M', 'X', 'X', 'X', 'X', '1', '.', '5', '1'},
       "Invalid sampler bank found. Corrupt file.", Kind::Info},
      {"both markers wrong", edit([](TBytes& b) { std::memcpy(b.data(), "XXXXYYYY", 8); }),
       "Invalid header chunk in bank file", Kind::Info},
      {"inflate fails", badZlib, "could not be unpacked", Kind::Error},
      {"packed size past the end", cutPacked, "runs past the end", Kind::Error},
      {"sample count past the end", edit([](TBytes& b) { Set<uint16_t>(b, 208, 60000); }), "sample count", Kind::Error},
      {"negative sample length", edit([](TBytes& b) { Set<int32_t>(b, 352 + 7 + 12, -5); }), "negative length",
       Kind::Error},
      {"sample length past the end", edit([](TBytes& b) { Set<int32_t>(b, 352 + 7 + 12, 0x3FFFFFFF); }),
       "sample value count", Kind::Error},
      {"zone count past the end", edit([](TBytes& b) { b.erase(b.end() - 900, b.end()); }), "count", Kind::Error},
      {"truncated", LegacyFile("1.51", TBytes(good.begin(), good.begin() + 500)), "count", Kind::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedHeadlessUi ui;
    int32_t consumed = -1;
    auto bank = Load(c.File, "bad.wbf", &consumed);
    EXPECT_EQ(consumed, 0);
    EXPECT_NE(bank->LastError.find(c.Message), std::string::npos) << bank->LastError;
    EXPECT_EQ(ui->Count(c.Box), 1u);
    EXPECT_EQ(bank->Samples.Count() + bank->Instruments.Count() + bank->Presets.Count(), 0);
  }
  // Non-finite zone floats take their defaults.
  ScopedHeadlessUi ui;
  auto instruments = TwoInstruments();
  instruments[0].Zones[1].Edit = nanVolume;
  auto bank = Load(LegacyFile("1.51", Body(TwoSamples(), instruments, false)), "nan.wbf");
  EXPECT_EQ(+bank->Instruments.Get(0)->Get(1)->Generators.Volume, +InstrumentDefaultGenerators().Volume);
}

// The kind comes from the first bytes (and for RIFF files the extension); the
// writer from the extension alone.
TEST(BankFileKinds, RecognisedByContentAndExtension) {
  ScopedHeadlessUi ui;
  TBytes sf2 = sf2test::SmallBank().Bytes();
  auto viaSf2 = Load(sf2, "a.sf2");
  EXPECT_EQ(viaSf2->Presets.Count(), 1);
  int32_t consumed = -1;
  auto riffAsOwn = Load(sf2, "a.mf2", &consumed);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(riffAsOwn->Samples.Count(), 0);
  auto unknown = Load({'O', 'g', 'g', 'S', 1, 2, 3, 4}, "a.sf2", &consumed);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(unknown->SoundEngine, "Varnex Zarvo");  // defaults kept

  // An own bank file named ".sf2" still reads as one.
  TMemoryStream own;
  ASSERT_EQ(viaSf2->SaveToStream(own, "copy.mf2"), 1);
  auto ownAsSf2 = Load(own.Bytes(), "copy.sf2", &consumed);
  EXPECT_EQ(consumed, static_cast<int32_t>(own.Bytes().size()));
  EXPECT_EQ(ownAsSf2->Presets.Count(), 1);
  TMemoryStream none;
  EXPECT_EQ(viaSf2->SaveToStream(none, "copy.dls"), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(BankFileKinds, PresetsFromInstruments) {
  TSamplerBank bank;
  for (const char* name : {"One", "Two", "Three"}) bank.Instruments.Add()->SetName(name);
  bank.Presets.Add()->SetName("Old");
  CreatePresetsFromInstruments(bank);
  ASSERT_EQ(bank.Presets.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TSBPreset* p = bank.Presets.Get(i);
    EXPECT_EQ(p->MidiBank, 0);
    EXPECT_EQ(p->Program, i);
    EXPECT_EQ(p->Name, bank.Instruments.Get(i)->Name);
    ASSERT_EQ(p->Count(), 1);
    EXPECT_EQ(p->Get(0)->Instrument, bank.Instruments.Get(i));
    EXPECT_EQ(p->Get(0)->Name, p->Name);
  }
}
