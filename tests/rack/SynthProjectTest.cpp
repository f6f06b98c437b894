// The program's projects make a real rack: a track on a card id plays it
// through the silent device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "sequencer/PluginTrack.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "../base/ProgramHome.h"
#include "support/OneNoteClip.h"
#include "support/TestInstrument.h"
#include "support/WaitFor.h"

namespace {

// The test thread stands in for the GUI thread, so posted work runs only when it is delivered
// here. Each poll therefore delivers the posts before it asks the condition.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  return WaitFor([&] {
    DeliverPostsToGui();
    return done();
  }, ms);
}

TEST(SynthProject, TrackOnACardPlaysThroughTheSilentDevice) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // Puts the test instrument behind a library name, so AddSynthCard builds it in-process without
  // loading a file. The registration outlives the project, which is why the test removes it after
  // shutdown.
  RegisterRackCard("TESTINSTRUMENT.DLL", [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TTestInstrument>(c);
  });
  ASSERT_TRUE(InitWholeSystemHeadless());
  {
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    auto* rack = dynamic_cast<TSynth*>(project->Synth());
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(rack->MasterCard, nullptr);
    const int32_t id = rack->NewCardId();
    ASSERT_TRUE(rack->AddSynthCard("TESTINSTRUMENT.DLL", -1000, -1000, id, true));  // wired to the master

    TSequencer& seq = *project->Sequencer();
    TSequencerTrack* t = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
    t->SetTrackType(ttSynth);
    // The port of a synth track is a card id. Once type and port are set, the track has found its
    // card, which the OutputCard check below confirms before any note is added.
    t->SetPort(static_cast<int16_t>(id));
    t->SetMIDIChannel(0);
    ASSERT_NE(t->OutputCard, nullptr);
    AddOneNoteClip(seq, t, 69, 100);

    ASSERT_TRUE(seq.Play());
    // The engine's driver thread renders the rack: its slices carry the note.
    auto loud = [&] {
      // The driver thread writes the slice under this lock, so reading without it could mix two
      // slices.
      TAudioLockGuard lock;
      const double* s = rack->MasterCard->Slice();
      double peak = 0;
      // The slice is one millisecond of interleaved stereo, hence two values per sample: 88 at
      // 44100 Hz.
      for (int i = 0; i < 2 * rack->RateContext().SamplesPerMs; ++i) peak = std::max(peak, std::fabs(s[i]));
      return peak > 0.01;
    };
    EXPECT_TRUE(WaitUntil(loud, 5000));
    // Posts caused by stopping are delivered while the project and its sequencer still exist.
    seq.Stop();
    DeliverPostsToGui();
  }
  ShutdownWholeSystemHeadless();
  UnregisterRackCard("TESTINSTRUMENT.DLL");
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A card the user adds is offered a track while the rack makes tracks
// automatically; a card made with that switch off is not.
TEST(SynthProject, AnAddedCardIsOfferedATrack) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  RegisterRackCard("TESTINSTRUMENT.DLL", [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TTestInstrument>(c);
  });
  ASSERT_TRUE(InitWholeSystemHeadless());
  {
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    auto* rack = dynamic_cast<TSynth*>(project->Synth());
    ASSERT_NE(rack, nullptr);
    TSequencer& seq = *project->Sequencer();
    const int tracks = seq.Tracks->Count();
    // The answer has to be queued first, because AddSynthCard opens the dialog before it returns.
    ui->QueueDialog(TNewPluginTrackFields{{}, 0, true, true});
    const int32_t id = rack->NewCardId();
    ASSERT_TRUE(rack->AddSynthCard("TESTINSTRUMENT.DLL", -1000, -1000, id, true));
    EXPECT_EQ(ui->Asked<TNewPluginTrackFields>(), 1u);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 1u);
    ASSERT_EQ(seq.Tracks->Count(), tracks + 1);
    // Indexes start at 0, so the old count is the index of the track just added.
    TSequencerTrack* t = seq.Tracks->GetTrack(tracks);
    EXPECT_EQ(t->Port, id);
    EXPECT_EQ(t->OutputCard, rack->CardById(id));

    // No answer is queued for this card. The dialog count staying at 1 and the unchanged track
    // count show that it was not offered a track.
    rack->AutoCreateTracks = false;
    ASSERT_TRUE(rack->AddSynthCard("TESTINSTRUMENT.DLL", -1000, -1000, rack->NewCardId(), true));
    rack->AutoCreateTracks = true;
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 1u);
    EXPECT_EQ(seq.Tracks->Count(), tracks + 1);
    seq.Modified = 0;
  }
  ShutdownWholeSystemHeadless();
  UnregisterRackCard("TESTINSTRUMENT.DLL");
}

}  // namespace
