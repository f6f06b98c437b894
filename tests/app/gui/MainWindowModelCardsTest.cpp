// Cards with no chooser yet reached in the running program: a song whose
// rack holds the waveguide string, the tube, the multistring or a template
// ladder card is saved, opened again through "File/Open", and plays on
// Play: the output is audible and every sample finite.
#include <gtest/gtest.h>

#include <string>

#include "MainWindowTestSupport.h"
#include "cards/base/CardRegistrar.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "support/OneNoteClip.h"

namespace {

class MainWindowModelCards : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

TEST_F(MainWindowModelCards, ASongOnEachModelCardOpensAndPlays) {
  static const struct {
    const char* Unit;
    const char* ClassName;
  } kCards[] = {{"InstrBasicKPS1", "InstrBasicKPS1.TVIvevezUvori"},
                {"InstrBasicTube1", "InstrBasicTube1.TSynthCardInstrument"},
                {"InstrKPSSynthMulti1", "InstrKPSSynthMulti1.TSynthCardInstrument"},
                {"InstrTemplate2OSC", "InstrTemplate2OSC.TSCInstr2Osc"}};
  for (const auto& c : kCards) {
    SCOPED_TRACE(c.Unit);
    auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(synth, nullptr);
    const int32_t id = synth->NewCardId();
    {
      // As a new plug-in track makes its card: wired to the master.
      TAudioLockGuard lock;
      ASSERT_TRUE(synth->AddSynthCard(CardModuleIdOf(c.Unit), 0, 0, id, false));
      ASSERT_NE(synth->MasterSlot, nullptr);
      synth->ConnectCards(id, 0, synth->MasterSlot->Id, 0, 0, false);
    }
    TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    track->SetTrackType(ttSynth);
    track->SetPort(static_cast<int16_t>(id));
    track->RefreshOutput();
    ASSERT_NE(track->OutputCard, nullptr);
    AddOneNoteClip(*Seq, track, 57, 4 * Seq->TPQN);
    Seq->Modified = 1;
    const std::string song = Home.Path + c.Unit + ".cmc";
    QtUi.QueueText(song);
    Trigger("File/Save As ...");
    Trigger("File/New");
    ASSERT_EQ(Seq->Tracks->Count(), 0);

    QtUi.QueueText(song);
    Trigger("File/Open");
    ASSERT_EQ(Seq->FileName, song);
    ASSERT_EQ(Seq->Tracks->Count(), 1);
    TSequencerTrack* opened = Seq->Tracks->GetTrack(0);
    ASSERT_NE(opened->OutputCard, nullptr);
    synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(synth, nullptr);
    TDSPPLuginX* card = synth->CardObject(opened->Port);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->ClassName(), c.ClassName);

    const mainwindowtest::TPlayed played = mainwindowtest::PlayFor(*Window, *Seq, 1500);
    EXPECT_TRUE(played.Finite);
    EXPECT_GT(played.RmsDb, -60.0);
    EXPECT_GT(played.PositionAfter, 0);
    Seq->Modified = 0;
    Trigger("File/New");
  }
}

}  // namespace
