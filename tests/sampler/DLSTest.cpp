/*
 * Tests DLS files at two levels: the reader, which turns a stream into waves, instruments and
 * regions with their stored values, and the bank import, which converts those into samples,
 * presets and zone generators. Both take their input from the in-memory fixtures, first a good
 * collection and then damaged ones. Damaged input must either be refused with a reason and leave
 * nothing behind, or load with its values limited.
 */
#include "sampler/DLS.h"

#include <gtest/gtest.h>

#include "base/UiServices.h"
#include "sampler/DLSFixtures.h"
#include "sampler/SamplerBank.h"

using namespace dlstest;

TEST(DLSReader, ReadsWavesInstrumentsRegionsAndTexts) {
  TMemoryStream m(SmallCollection());
  TDLSFile f;
  ASSERT_TRUE(f.LoadFromStream(m)) << f.LastError();
  EXPECT_EQ(f.InstrumentCount, 2u);
  EXPECT_EQ(f.VersionMS, 0x00020001u);
  EXPECT_EQ(f.Info.Get("INAM"), "Little Collection");
  ASSERT_EQ(f.Waves.size(), 2u);
  const TDLSWave& zeta = f.Waves[0];
  EXPECT_EQ(zeta.Info.Get("INAM"), "Zeta");
  EXPECT_EQ(zeta.Format.BitsPerSample, 16);
  EXPECT_EQ(zeta.Format.SamplesPerSec, 22050u);
  // Eight 16-bit values take 16 bytes; the 8-bit wave below has 6 values in 6 bytes.
  EXPECT_EQ(zeta.DataEnd - zeta.DataStart, 16);
  EXPECT_EQ(zeta.Wsmp.UnityNote, 60);
  ASSERT_EQ(zeta.Loops.size(), 2u);
  EXPECT_EQ(zeta.Loops[0].LoopStart, 2u);
  EXPECT_EQ(zeta.Loops[1].LoopType, 1u);
  EXPECT_EQ(f.Waves[1].Format.BitsPerSample, 8);
  EXPECT_EQ(f.Waves[1].DataEnd - f.Waves[1].DataStart, 6);
  ASSERT_EQ(f.Instruments.size(), 2u);
  const TDLSInstrument& piano = f.Instruments[0];
  EXPECT_EQ(piano.Info.Get("INAM"), "Piano");
  EXPECT_EQ(piano.Bank, 0x0100u);
  EXPECT_EQ(piano.Program, 5u);
  ASSERT_EQ(piano.Regions.size(), 2u);
  EXPECT_EQ(piano.Regions[1].KeyLow, 60);
  EXPECT_EQ(piano.Regions[1].KeyGroup, 3);
  EXPECT_EQ(piano.Regions[1].TableIndex, 1u);
  ASSERT_EQ(piano.Regions[0].Connections.size(), 3u);
  EXPECT_EQ(piano.Regions[0].Connections[2].Scale, 65536 * 50);
  // The reader keeps the bank number as stored, drum bit included; turning it into a MIDI bank is
  // left to the import.
  EXPECT_EQ(f.Instruments[1].Bank, 0x80000203u);
  EXPECT_EQ(m.GetPosition(), m.GetSize());
}

// Two collections back to back (a bundle): each read ends at its own RIFF end.
TEST(DLSReader, ParsingStopsAtTheEndOfItsForm) {
  TBytes one = SmallCollection();
  TBytes two = Riff({List("wvpl", {Wave("Other", Fmt(1, 8000, 16), Pcm16({9, 9}), Wsmp(60, 0, {}))})});
  TBytes both = one;
  both.insert(both.end(), two.begin(), two.end());
  TMemoryStream m(both);
  TDLSFile f;
  ASSERT_TRUE(f.LoadFromStream(m));
  EXPECT_EQ(f.Waves.size(), 2u);
  // The second read starts where the first one stopped, so stopping short of or beyond the form's
  // end would make it miss the next "RIFF".
  EXPECT_EQ(m.GetPosition(), static_cast<int64_t>(one.size()));
  TDLSFile g;
  ASSERT_TRUE(g.LoadFromStream(m));
  ASSERT_EQ(g.Waves.size(), 1u);
  EXPECT_EQ(g.Waves[0].Info.Get("INAM"), "Other");
}

TEST(DLSReader, HostileStructures) {
  struct TCase {
    const char* Name;
    TBytes File;
    bool Loads;
    const char* Reason;
  };
  TBytes wave16 = Pcm16({1, 2, 3, 4});
  // The loop count 0x10000000 times 16 bytes per loop is 2^32, which wraps to 0 in 32-bit
  // arithmetic, so a size check must not multiply in 32 bits. The last case claims 1 GiB of data
  // for 8 bytes and still loads.
  const TCase cases[] = {
      {"not RIFF", TBytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'D', 'L', 'S', ' '}, false, ""},
      {"another form", TBytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, ""},
      {"200-byte fmt", Riff({List("wvpl", {Wave("Big", Fmt(1, 8000, 16, 184), wave16, Wsmp(60, 0, {}))})}), true, ""},
      {"loop count beyond its chunk",
       Riff({List("wvpl", {Wave("L", Fmt(1, 8000, 16), wave16, Wsmp(60, 0, {{0, 0, 2}}, 0x10000000))})}), false,
       "wave sample loop count"},
      {"connection count beyond its chunk",
       Riff({List("lins", {Instrument("I", 0, 0, {Region(0, 127, 0, Art({{0, 4, 0}}, 0x7FFFFFFF))})})}), false,
       "articulation connection count"},
      {"data chunk past the end", Riff({List("wvpl", {List("wave", {Fmt(1, 8000, 16), Chunk("data", wave16, 1 << 30)})})}),
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream m(c.File);
    TDLSFile f;
    EXPECT_EQ(f.LoadFromStream(m), c.Loads);
    EXPECT_NE(f.LastError().find(c.Reason), std::string::npos) << f.LastError();
    // A refused file leaves no partly read waves or instruments.
    if (!c.Loads) {
      EXPECT_TRUE(f.Waves.empty() && f.Instruments.empty());
    }
  }
  // Takes the "200-byte fmt" case by position, so a case added above it in the table must move
  // this index.
  TMemoryStream big(cases[2].File);
  TDLSFile f;
  ASSERT_TRUE(f.LoadFromStream(big));
  EXPECT_EQ(f.Waves[0].Format.SamplesPerSec, 8000u);
  // Byte 128 lies in the 0xEE filler, so the format area holds more than the 16 standard bytes.
  // The right data size and name show that the chunks after it were still found.
  EXPECT_EQ(f.Waves[0].FormatArea[128], 0xEE);
  EXPECT_EQ(f.Waves[0].DataEnd - f.Waves[0].DataStart, 8);
  EXPECT_EQ(f.Waves[0].Info.Get("INAM"), "Big");

  // Every truncation of a good collection parses without reading past the end.
  TBytes whole = SmallCollection();
  // Starts with an empty stream and cuts at each multiple of 7, an odd step that lands on both odd
  // and even offsets. The result of the load is ignored, as a cut file may load or not; what
  // counts is that no wave's data ends beyond the n bytes present.
  for (size_t n = 0; n < whole.size(); n += 7) {
    TMemoryStream cut(TBytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    TDLSFile g;
    g.LoadFromStream(cut);
    for (const auto& w : g.Waves) EXPECT_LE(w.DataEnd, static_cast<int64_t>(n));
  }
}

namespace {

// The bank is returned even after a failed load, so that the caller can look at LastError and
// check that nothing was imported. The name passed here is the one the error messages must quote.
std::unique_ptr<TSamplerBank> ImportDls(const TBytes& bytes, bool expectOk = true) {
  auto bank = std::make_unique<TSamplerBank>();
  TMemoryStream m(bytes);
  EXPECT_EQ(bank->LoadFromStream(m, "test.dls") > 0, expectOk) << bank->LastError;
  return bank;
}

}  // namespace

TEST(DLSImport, CollectionBecomesSamplesInstrumentsAndPresets) {
  ScopedHeadlessUi ui;
  auto bank = ImportDls(SmallCollection());
  EXPECT_EQ(bank->BankName, "Little Collection");
  EXPECT_EQ(bank->VersionMajor, 2);
  EXPECT_EQ(bank->VersionMinor, 1);
  EXPECT_EQ(bank->VersionMajor2, 4);
  EXPECT_EQ(bank->VersionMinor2, 3);
  ASSERT_EQ(bank->Samples.Count(), 2);
  TSBSample* alpha = bank->Samples.Get(0);  // ordered by name
  TSBSample* zeta = bank->Samples.Get(1);
  EXPECT_EQ(alpha->Name(), "Alpha");
  // The file has Zeta first, so ids follow the sorted order and not the wave pool. The unary plus
  // passes a copy of the field, with small integers widened to int.
  EXPECT_EQ(+alpha->Header.SampleId, 1);
  // 8-bit data: one 16-bit value per 8-bit value.
  ASSERT_EQ(+alpha->Header.Length, 6u);
  EXPECT_EQ(alpha->Values()[0], 0);
  // 0xFF is 255 - 128 = 127 above silence, and is scaled by 256 to 16 bits.
  EXPECT_EQ(alpha->Values()[1], 127 * 256);
  EXPECT_EQ(alpha->Values()[3], 0);
  EXPECT_EQ(alpha->SampleRate(), 11025u);
  EXPECT_EQ(+alpha->Header.LoopType, 0);  // its first loop is no forward loop
  EXPECT_EQ(+alpha->Header.RootKey, 72);
  EXPECT_EQ(+alpha->Header.PitchCorrection, -3);
  EXPECT_EQ(+zeta->Header.Length, 8u);
  EXPECT_EQ(zeta->Values()[7], 8);
  EXPECT_EQ(+zeta->Header.LoopType, 1);  // the first of two loops
  EXPECT_EQ(+zeta->Header.LoopStart, 2u);
  // The end is start plus length, 2 + 4, one past the last looped value.
  EXPECT_EQ(+zeta->Header.LoopEnd, 6u);

  ASSERT_EQ(bank->Presets.Count(), 2);
  TSBPreset* piano = bank->Presets.Get(0);  // bank 1 before bank 128
  EXPECT_EQ(piano->Name, "Piano");
  EXPECT_EQ(piano->MidiBank, 1);  // MSB 1, LSB 0
  EXPECT_EQ(piano->Program, 5);
  EXPECT_EQ(bank->Presets.Get(1)->MidiBank, 128);  // drum bit wins over the bank bits
  TSBInstrument* ins = piano->Get(0)->Instrument;
  ASSERT_EQ(ins->Count(), 2);
  auto& low = ins->Get(0)->Generators;
  EXPECT_EQ(ins->Get(0)->Sample, zeta);
  EXPECT_FLOAT_EQ(+low.Pan, 0.5f);        // pan scale 0: centre
  EXPECT_EQ(+low.Env1Attack, 1000);       // 0 time cents
  // Source 1 into destination 3 is the LFO acting on pitch. Its scale is 50 cents, and the
  // generator counts in semitones.
  EXPECT_NEAR(+low.Lfo1ToPitch, 0.5, 1e-6);  // 50 cents
  auto& high = ins->Get(1)->Generators;
  EXPECT_EQ(ins->Get(1)->Sample, alpha);
  // Pan is stored in tenths of a percent and moved to a range of 0 to 1: 0.5 - 500 / 1000 = 0.
  EXPECT_NEAR(+high.Pan, 0.0, 1e-6);  // -50 %
  // Sustain has the same unit without the offset: 500 / 1000 = 0.5.
  EXPECT_FLOAT_EQ(+high.Env1Sustain, 0.5f);
  EXPECT_EQ(+high.KeyLow, 60);
  EXPECT_EQ(+high.ExclusiveClass, 3);
  EXPECT_EQ(+high.Env2On, 1);  // the DLS zone default block
}

// Hostile collections: clear refusals, or values kept in range.
TEST(DLSImport, HostileCollections) {
  struct TCase {
    const char* Name;
    TBytes File;
    const char* Error;
  };
  TBytes data = Pcm16({1, 2, 3, 4});
  // Makes a one-wave collection with four values and a loop from 1 to 101, so that a case varies
  // only the format or the articulation. Program 300 lies above the MIDI range.
  auto oneWave = [&](const TBytes& fmt, const TBytes& art) {
    return Riff({List("lins", {Instrument("I", 0, 300, {Region(0, 127, 0, art)})}),
                 List("wvpl", {Wave("W", fmt, data, Wsmp(60, 0, {{0, 1, 100}}))})});
  };
  // A null Error means that the collection must load, and its values are then checked against
  // their limits.
  const TCase cases[] = {
      {"4-bit wave", oneWave(Fmt(1, 8000, 4), Art({})), "cannot be read"},
      {"no channels", oneWave(Fmt(0, 8000, 16), Art({})), "cannot be read"},
      {"200-byte fmt", oneWave(Fmt(1, 8000, 16, 184), Art({})), nullptr},
      {"EG times far too long",
       oneWave(Fmt(1, 8000, 16), Art({{0, 518, 0x7FFFFFFF}, {0, 779, 0x7FFFFFFF}, {0, 261, 0x7FFFFFFF}})), nullptr},
      {"loop past the data and program 300", oneWave(Fmt(1, 8000, 16), Art({{0, 4, 0x7FFFFFFF}})), nullptr},
      {"not a collection", TBytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no DLS collection"},
      {"oversize loop count",
       Riff({List("wvpl", {Wave("L", Fmt(1, 8000, 16), data, Wsmp(60, 0, {}, 0x10000000))})}), "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Created anew for each case, so that the count of one error message belongs to this case
    // alone.
    ScopedHeadlessUi ui;
    auto bank = ImportDls(c.File, c.Error == nullptr);
    if (c.Error) {
      EXPECT_NE(bank->LastError.find(c.Error), std::string::npos) << bank->LastError;
      EXPECT_NE(bank->LastError.find("test.dls"), std::string::npos);
      EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
      EXPECT_EQ(bank->Samples.Count(), 0);
      continue;
    }
    TSBSample* s = bank->Samples.Get(0);
    EXPECT_EQ(+s->Header.Length, 4u);
    // The stored loop would end at 101, but the wave has only 4 values.
    EXPECT_LE(+s->Header.LoopEnd, 4u);
    auto& g = bank->Instruments.Get(0)->Get(0)->Generators;
    EXPECT_LE(+g.Env1Attack, 1024000);
    EXPECT_LE(+g.Env1Decay, 1024000);
    EXPECT_LE(+g.Lfo1Delay, 1024000.0f);
    EXPECT_GE(+g.Pan, 0.0f);
    EXPECT_LE(+g.Pan, 1.0f);
    // The program number, unlike the loop, times and pan, is passed on as stored.
    EXPECT_EQ(bank->Presets.Get(0)->Program, 300);
  }
}

// Times are 16.16 time cents relative to one second, 1200 to a doubling: ms = 1000 * 2^(value /
// 65536 / 1200). The largest input would be about 27 doublings and stops at 10, which is 1024000
// ms. The most negative one comes out near 0 and needs no lower limit.
TEST(DLSImport, EnvelopeTimesAreLimited) {
  EXPECT_DOUBLE_EQ(DlsTimeToMs(0), 1000.0);
  EXPECT_DOUBLE_EQ(DlsTimeToMs(1200 * 65536), 2000.0);
  EXPECT_DOUBLE_EQ(DlsTimeToMs(0x7FFFFFFF), 1024000.0);
  EXPECT_NEAR(DlsTimeToMs(-0x7FFFFFFF), 0.0, 1e-3);
}
