#include "sampler/DLS.h"

#include <gtest/gtest.h>

#include "sampler/DLSFixtures.h"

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
    if (!c.Loads) {
      EXPECT_TRUE(f.Waves.empty() && f.Instruments.empty());
    }
  }
  TMemoryStream big(cases[2].File);
  TDLSFile f;
  ASSERT_TRUE(f.LoadFromStream(big));
  EXPECT_EQ(f.Waves[0].Format.SamplesPerSec, 8000u);
  EXPECT_EQ(f.Waves[0].FormatArea[128], 0xEE);
  EXPECT_EQ(f.Waves[0].DataEnd - f.Waves[0].DataStart, 8);
  EXPECT_EQ(f.Waves[0].Info.Get("INAM"), "Big");

  // Every truncation of a good collection parses without reading past the end.
  TBytes whole = SmallCollection();
  for (size_t n = 0; n < whole.size(); n += 7) {
    TMemoryStream cut(TBytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    TDLSFile g;
    g.LoadFromStream(cut);
    for (const auto& w : g.Waves) EXPECT_LE(w.DataEnd, static_cast<int64_t>(n));
  }
}
