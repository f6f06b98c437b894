/*
 * Checks when a voice reducer lets a released voice end: its watched input must be silent, and
 * every reducer in the design must have reported the voice. The fixture connects, compiles and
 * runs once so that the source has put out its value; a test then plays and releases a note and
 * calls CheckVoices itself instead of waiting for the master's idle check. The last test covers
 * the range of the timeout, both when set and when loaded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Streams.h"
#include "designer/DesignVoices.h"
#include "designer/modules/MathAndControlHarness.h"
#include "designer/modules/VoiceReduction.h"
#include "song/xsStreamUtils.h"

using namespace modules_test;

namespace {

struct TReductionDesign {
  THarness H{2};
  TSequenceSource* Watched = nullptr;
  TSPVoiceReduction* Reducer = nullptr;

  explicit TReductionDesign(double watchedValue, bool connect = true) {
    Watched = H.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{watchedValue}));
    Reducer = H.Add<TSPVoiceReduction>(TSPVoiceReduction::kModule.Code);
    // Must come before the compile, as that is when a connected reducer enters the master's idle
    // list.
    if (connect) Reducer->ConnectInput(0, 0, Watched);
    // The design listens to the source and not to the reducer, so leaving the reducer unconnected
    // does not take the source out of the design.
    H.Listen(Watched);
    H.Compile();
    H.Run();
  }
  TSPVoice& Voice(int i) { return H.List().CurrentVoices()->Voice(i); }
  // Plays and releases a note; answers the voice that played it.
  int Release() {
    H.Master->NoteOn(60, 100, 0);
    H.Master->NoteOff(60, 0);
    // The voice is looked up after the release, which works because a released voice keeps its
    // Note.
    TSPVoices* set = H.List().CurrentVoices();
    for (int i = 0; i < set->VoiceCount(); ++i)
      if (set->Voice(i).Note == 60) return i;
    return 0;
  }
};

TEST(VoiceReduction, ReleasedSilentVoiceIsReportedAtTheFirstCheck) {
  TReductionDesign d(0.0);
  EXPECT_EQ(d.H.Master->IdleModules.size(), 1u);
  const int v = d.Release();
  // The release alone does not end the voice; only the check that follows does.
  EXPECT_EQ(d.Voice(v).Finished, 0);
  d.Reducer->CheckVoices();
  EXPECT_EQ(d.Voice(v).Finished, 1);
}

TEST(VoiceReduction, NonZeroSignalKeepsTheVoice) {
  // Silence means exactly zero, not below some threshold: even 1e-300 keeps the silence count at 0
  // through five checks.
  TReductionDesign d(1e-300);
  const int v = d.Release();
  for (int i = 0; i < 5; ++i) d.Reducer->CheckVoices();
  EXPECT_EQ(d.Voice(v).Finished, 0);
  EXPECT_EQ(d.Reducer->SilenceCount(v), 0.0);
}

TEST(VoiceReduction, UnconnectedRegistersNothing) {
  TReductionDesign d(0.0, false);
  EXPECT_TRUE(d.H.Master->IdleModules.empty());
  const int v = d.Release();
  d.Reducer->CheckVoices();
  EXPECT_EQ(d.Voice(v).Finished, 0);
}

// With two reducers a voice ends only when both found it silent, however often one checks.
TEST(VoiceReduction, ReportsAVoiceOncePerNote) {
  THarness h(2);
  auto* quiet = h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{0.0}));
  auto* loud = h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{1.0}));
  auto* a = h.Add<TSPVoiceReduction>(105);
  auto* b = h.Add<TSPVoiceReduction>(105);
  a->ConnectInput(0, 0, quiet);
  b->ConnectInput(0, 0, loud);
  h.Listen(quiet);
  h.Out->ConnectInput(1, 0, loud);
  h.Compile();
  h.Run();
  h.Master->NoteOn(60, 100, 0);
  h.Master->NoteOff(60, 0);
  TSPVoices* set = h.List().CurrentVoices();
  TSPVoice& v = set->Voice(set->Voice(0).Note == 60 ? 0 : 1);
  ASSERT_EQ(v.Note, 60);
  // Four checks by the silent reducer still make one report, and the loud one makes none. If
  // repeated checks counted, the silent reducer could end the voice alone.
  for (int i = 0; i < 4; ++i) {
    a->CheckVoices();
    b->CheckVoices();
  }
  EXPECT_EQ(v.ReductionCount, 1);
  EXPECT_EQ(v.Finished, 0);
  // The same voice's next note may be reported again.
  v.State = 144;
  // The counters are cleared by hand, and a check at State 144 comes before the one at 128. The
  // two together must give exactly one new report.
  v.ReductionCount = 0;
  v.Finished = 0;
  a->CheckVoices();
  v.State = 128;
  a->CheckVoices();
  EXPECT_EQ(v.ReductionCount, 1);
}

TEST(VoiceReduction, TimeoutStaysWithinItsRange) {
  TSPVoiceReduction r;
  // The timeout is held between 1 and 10000, and the test reads it after ForwardRefresh: 0 becomes
  // 1 and 20000 becomes 10000.
  r.SetVoiceTimeout(0);
  r.ForwardRefresh();
  EXPECT_EQ(r.VoiceTimeout, 1);
  r.SetVoiceTimeout(20000);
  r.ForwardRefresh();
  EXPECT_EQ(r.VoiceTimeout, 10000);
  // A stored timeout out of range is taken as the properties dialog would leave it.
  for (auto [stored, expected] : {std::pair{-7, 1}, std::pair{99999, 10000}, std::pair{250, 250}}) {
    TMemoryStream s;
    WriteInt32(s, stored);
    // Writing left the position at the end, so it must go back to the start before loading.
    s.SetPosition(0);
    TSPVoiceReduction loaded;
    loaded.LoadFromStream(s, "1.63");
    EXPECT_EQ(loaded.VoiceTimeout, expected) << stored;
  }
  TSPVoiceReduction old;
  TMemoryStream none;
  // A design of version 1.62 stores no timeout, so loading from an empty stream must work and
  // leave the default of 10.
  old.LoadFromStream(none, "1.62");
  EXPECT_EQ(old.VoiceTimeout, 10);
}

}  // namespace
