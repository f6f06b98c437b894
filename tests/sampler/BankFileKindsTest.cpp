/*
 * Builds sampler bank files in memory, loads them through TSamplerBank and checks the resulting
 * model, messages and byte counts. Two tests cover the legacy format: one walks through its
 * versions and the corrections applied to old data, the other feeds it damaged input. The rest
 * check how content and file extension select a reader or writer, how presets are made from
 * instruments, and a round trip through the batch tool. ScopedHeadlessUi stands in for the user
 * interface, so message boxes are counted instead of shown. The batch test needs an installed
 * SoundFont and is skipped without it.
 */
#include "sampler/BankFileKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "audio/AudioTestSupport.h"
#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "support/BatchRun.h"
#include "engine/ZlibWrappers.h"
#include "sampler/SamplerBank.h"
#include "sampler/LegacyBankFixtures.h"
#include "sampler/SoundFontFixtures.h"

using Kind = HeadlessUiServices::TCallKind;

using namespace legacytest;

namespace {

// Passes on LoadFromStream's result through consumed: the full input size after a successful load,
// 0 when the input is refused. The bank is returned in both cases, so a test can still inspect
// LastError and whatever the lists hold. The name matters as well as the bytes, because its
// extension takes part in choosing the reader.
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
    // Plain string comparison orders these versions correctly because they share the form digit,
    // dot, two digits. So 1.75 and 1.51 carry 16-bit sample values, and the four older ones carry
    // floats. A version such as "1.5" or "10.0" would break this ordering.
    const bool floats = version < "1.51";
    TBytes file = LegacyFile(version, Body(TwoSamples(), TwoInstruments(), floats));
    int32_t consumed = 0;
    auto bank = Load(file, "/x/Legacy Name.wbf", &consumed);
    // Reading must end exactly at the end of the file. A lower count would mean that a field was
    // skipped or has the wrong width for this version.
    ASSERT_EQ(consumed, static_cast<int32_t>(file.size())) << bank->LastError;
    EXPECT_EQ(bank->BankName, "Old Bank");
    EXPECT_EQ(bank->Comments, "A comment");
    EXPECT_EQ(bank->Author, "Someone");
    EXPECT_EQ(bank->SoundEngine, "Varnex Zarvo");
    EXPECT_TRUE(bank->DoubleVolume);
    // Loading float samples converts them, and the bank then counts as modified; banks with 16-bit
    // values load unmodified.
    EXPECT_EQ(bank->Modified, floats);
    ASSERT_EQ(bank->Samples.Count(), 2);
    TSBSample* alto = bank->Samples.Get(0);  // ordered by name
    TSBSample* bass = bank->Samples.Get(1);
    EXPECT_EQ(alto->Name(), "Alto");
    // The unary plus makes a temporary copy, so the macro's reference parameters do not bind to
    // the header field itself. It also promotes small integers to int, which makes a failure print
    // a number.
    EXPECT_EQ(+bass->Header.SampleId, 7);
    const bool oldPitch = version <= "1.03";
    // For 1.03 and 1.00 the expected root key is twelve semitones higher (48 + 12 = 60) and the
    // loop end one value later (30 + 1 = 31).
    EXPECT_EQ(+bass->Header.RootKey, oldPitch ? 60 : 48);
    EXPECT_EQ(+bass->Header.LoopEnd, oldPitch ? 31u : 30u);
    EXPECT_EQ(+alto->Header.LoopEnd, 19u);  // 19 + 1 reaches the length: length - 1
    EXPECT_EQ(bass->Values()[39], 39);      // floats x 10000 or 16-bit values
    // The scale turns stored integers back into amplitudes: a value of 39 stands for 0.0039 in a
    // float bank and for 39 / 32768, about 0.0012, in a 16-bit one.
    EXPECT_FLOAT_EQ(+bass->Header.Scale, floats ? 0.0001f : 1.0f / 32768);

    ASSERT_EQ(bank->Instruments.Count(), 2);
    TSBInstrument* keys = bank->Instruments.Get(0);
    ASSERT_EQ(keys->Count(), 2);
    // Zones must point at the right sample object even though the loaded list is ordered by name.
    EXPECT_EQ(keys->Get(0)->Sample, bass);
    auto& low = keys->Get(0)->Generators;
    EXPECT_FLOAT_EQ(+low.Volume, 0.5f);
    EXPECT_FLOAT_EQ(+low.Pan, 0.5f);
    EXPECT_EQ(+low.Env1Attack, 10);
    // Own loop settings from 1.50 on; older zones take their sample's loop type.
    EXPECT_EQ(+low.ZoneLoopType, 1);
    EXPECT_EQ(+low.ZoneLoopStart, version >= "1.50" ? 2 : 0);
    EXPECT_EQ(+low.ZoneLoopEnd, version >= "1.50" ? 40 : 0);  // limited to the sample
    // Only 1.00 among the tested versions yields no envelope-to-cutoff amount; the others keep the
    // stored 120.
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
    // A successful load, conversions included, must not open an error or information box.
    EXPECT_EQ(ui->Count(Kind::Error) + ui->Count(Kind::Info), 0u);
  }
}

// Every damaged file must be refused in the same way: nothing consumed, a message in LastError,
// one box of the expected kind and three empty lists.
TEST(LegacyBank, HostileFiles) {
  struct TCase {
    const char* Name;
    TBytes File;
    const char* Message;
    Kind Box;
  };
  TBytes good = Body(TwoSamples(), TwoInstruments(), false);
  // Works on a copy of the good body, so cases do not affect one another. The change is made
  // before LegacyFile wraps the body, which means the offsets below count from the start of the
  // body, not of the file.
  auto edit = [&](std::function<void(TBytes&)> f, const std::string& version = "1.51") {
    TBytes b = good;
    f(b);
    return LegacyFile(version, b);
  };
  // The body holds 16-bit values although 1.49 stores floats. That does not matter here, since
  // both 1.49 cases fail before the body is parsed.
  TBytes badZlib = LegacyFile("1.49", good);
  // XOR with 0xFF changes a byte whatever its value, so the damage cannot turn out to be a no-op.
  badZlib[20] ^= 0xFF;
  badZlib[21] ^= 0xFF;
  TBytes cutPacked = LegacyFile("1.49", good);
  // The packed size recorded in the file stays the same, so it now claims ten bytes more than are
  // left.
  cutPacked.resize(cutPacked.size() - 10);
  auto nanVolume = [](TBytes& r) { Set<float>(r, 0, NAN); };
  // The first two cases expect an information box, the others an error box. The length at 352 + 7
  // + 12 = 371 is patched twice to reach two different checks: -5 trips the sign check, while
  // 0x3FFFFFFF is positive and must be caught by comparing it with the remaining bytes.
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
  // This also proves the NaN is gone, because NaN compares unequal to everything, itself included.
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
  // RIFF content under the bank's own extension is refused: 0 bytes consumed and no samples added.
  auto riffAsOwn = Load(sf2, "a.mf2", &consumed);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(riffAsOwn->Samples.Count(), 0);
  auto unknown = Load({'O', 'g', 'g', 'S', 1, 2, 3, 4}, "a.sf2", &consumed);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(unknown->SoundEngine, "Varnex Zarvo");  // defaults kept

  // An own bank file named ".sf2" still reads as one.
  TMemoryStream own;
  // The extension of the name selects the writer, and 1 reports success. The bytes written here
  // are then loaded under the other extension.
  ASSERT_EQ(viaSf2->SaveToStream(own, "copy.mf2"), 1);
  auto ownAsSf2 = Load(own.Bytes(), "copy.sf2", &consumed);
  EXPECT_EQ(consumed, static_cast<int32_t>(own.Bytes().size()));
  EXPECT_EQ(ownAsSf2->Presets.Count(), 1);
  TMemoryStream none;
  // No writer exists for this extension, so the call returns 0 and must leave the stream empty.
  EXPECT_EQ(viaSf2->SaveToStream(none, "copy.dls"), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(BankFileKinds, PresetsFromInstruments) {
  TSamplerBank bank;
  for (const char* name : {"One", "Two", "Three"}) bank.Instruments.Add()->SetName(name);
  // This earlier preset shows that the call replaces the list: appending would give four presets
  // instead of three.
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

// zarvo-batch reads every bank kind: info lists counts and presets; convert
// goes SoundFont -> own bank -> SoundFont and keeps presets, zones and data.
TEST(BankFileKinds, BatchInfoAndConvert) {
  const char* source = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (FileSizeOf(source) <= 0) GTEST_SKIP() << "not installed (scripts/setup installs it)";
  audiotest::TTempDir dir;
  auto info = batchrun::Batch(dir.Path(), std::string("info ") + source);
  ASSERT_EQ(info.Code, 0) << info.Err;
  // Matching the three counts as one string also fixes their order and line breaks.
  EXPECT_NE(info.Out.find("Samples: 520\nInstruments: 210\nPresets: 136\n"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("\n0:0 Piano 1 keys "), std::string::npos);
  const std::string own = dir / "gm.mf2", back = dir / "gm.sf2";
  auto a = batchrun::Batch(dir.Path(), std::string("convert ") + source + " '" + own + "'");
  ASSERT_EQ(a.Code, 0) << a.Err;
  auto b = batchrun::Batch(dir.Path(), "convert '" + own + "' '" + back + "'");
  ASSERT_EQ(b.Code, 0) << b.Err;
  ScopedHeadlessUi ui;
  TSamplerBank first, last;
  ASSERT_GT(first.LoadFromFile(source), 0);
  ASSERT_GT(last.LoadFromFile(back), 0) << last.LastError;
  // Counts are asserted, not just expected, because the loops below use the first bank's indexes
  // on the second one.
  ASSERT_EQ(last.Presets.Count(), first.Presets.Count());
  ASSERT_EQ(last.Samples.Count(), first.Samples.Count());
  for (int i = 0; i < first.Presets.Count(); ++i) {
    TSBPreset* p = first.Presets.Get(i);
    TSBPreset* q = last.Presets.Get(i);
    EXPECT_EQ(q->Name, p->Name);
    EXPECT_EQ(q->MidiBank, p->MidiBank);
    EXPECT_EQ(q->Program, p->Program);
    ASSERT_EQ(q->Count(), p->Count());
    for (int z = 0; z < p->Count(); ++z) {
      // Both zones must agree on having an instrument before either pointer is followed; a failed
      // assertion leaves the test here.
      ASSERT_EQ(q->Get(z)->Instrument != nullptr, p->Get(z)->Instrument != nullptr);
      if (p->Get(z)->Instrument) {
        EXPECT_EQ(q->Get(z)->Instrument->Count(), p->Get(z)->Instrument->Count());
      }
    }
  }
  for (int i = 0; i < first.Samples.Count(); ++i) {
    TSBSample* s = first.Samples.Get(i);
    // Lookup by name lets the sample order differ between the banks. If two samples shared a name,
    // both would be compared with whichever one FindByName returns.
    TSBSample* t = last.Samples.FindByName(s->Name());
    ASSERT_NE(t, nullptr) << s->Name();
    // The lengths must match first, since std::equal takes its range from s alone and would read
    // past the end of a shorter t.
    ASSERT_EQ(+t->Header.Length, +s->Header.Length);
    EXPECT_TRUE(std::equal(s->Values(), s->Values() + s->Header.Length, t->Values())) << s->Name();
  }
}
