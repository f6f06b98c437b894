// Cards with no chooser yet reached in the running program: a song whose
// rack holds the waveguide string, the tube, the multistring, a template
// ladder card or a design card is saved, opened again through "File/Open",
// and plays on Play: the output is audible and every sample finite.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "MainWindowTestSupport.h"
#include "cards/base/CardRegistrar.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/gui/DesignPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/gui/RackWindow.h"
#include "designer/CardSums.h"
#include "designer/DesignFile.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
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

// A design opened from its file becomes a card of the rack; the song keeps the
// design itself, so it opens again without the file and plays; automating the
// fader to half changes the level by 6 dB.
TEST_F(MainWindowModelCards, ADesignCardSongKeepsItsDesignAndPlays) {
  RegisterDesignerModules();
  const std::string designFile = Home.Path + "voice.scd";
  {
    TSPList design;
    design.SetTopLevel(true);
    auto add = [&](int32_t code) { return design.AddNewProcessor(code, 0, 0); };
    TSPBase* out = add(mcOutputChannelSum);
    TSPBase* pitch = add(mcNotePitch);
    TSPBase* sine = add(92);
    TSPBase* mul = add(mcMultiply2);
    TSPBase* voices = add(TSPVoiceCombiner::kModule.Code);
    auto* fader = static_cast<TSPFader*>(add(mcFader));
    TSPBase* sw = add(mcSwitch);
    TSPBase* meter = add(mcVUMeter);
    fader->Values = {1.0f};
    fader->PanelX = 10;
    fader->PanelY = 10;
    sw->PanelX = 90;
    sw->PanelY = 10;
    static_cast<TSPGuiControl*>(meter)->PanelX = 170;
    static_cast<TSPGuiControl*>(meter)->PanelY = 10;
    sine->ConnectInput(0, 0, pitch);
    sw->ConnectInput(0, 0, fader);
    sw->ConnectInput(1, 0, fader);
    mul->ConnectInput(0, 0, sine);
    mul->ConnectInput(1, 0, sw);
    voices->ConnectInput(0, 0, mul);
    out->ConnectInput(0, 0, voices);
    out->ConnectInput(1, 0, voices);
    meter->ConnectInput(0, 0, voices);
    TMemoryStream bytes;
    WriteDesignFile(bytes, design);
    std::ofstream(designFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
  }
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  Window->OpenFileByExtension(designFile);
  TPBPlugin* card = nullptr;
  for (int32_t i = 0; i < synth->CardCount() && !card; ++i) card = dynamic_cast<TPBPlugin*>(synth->SlotAt(i).Card());
  ASSERT_NE(card, nullptr);
  int32_t id = -1;
  for (int32_t i = 0; i < synth->CardCount(); ++i)
    if (synth->SlotAt(i).Card() == card) id = synth->SlotAt(i).Id;
  {
    TAudioLockGuard lock;
    synth->ConnectCards(id, 0, synth->MasterSlot->Id, 0, 0, false);
  }
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  track->SetTrackType(ttSynth);
  track->SetPort(static_cast<int16_t>(id));
  track->RefreshOutput();
  AddOneNoteClip(*Seq, track, 69, 8 * Seq->TPQN);
  Seq->Modified = 1;
  const std::string song = Home.Path + "design.cmc";
  QtUi.QueueText(song);
  Trigger("File/Save As ...");
  Trigger("File/New");
  std::remove(designFile.c_str());  // the song alone carries the design

  QtUi.QueueText(song);
  Trigger("File/Open");
  ASSERT_EQ(Seq->Tracks->Count(), 1);
  synth = dynamic_cast<TSynth*>(Seq->Synth);
  card = dynamic_cast<TPBPlugin*>(synth->CardObject(Seq->Tracks->GetTrack(0)->Port));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(QtUi.Count(HeadlessUiServices::TCallKind::Error), 0u);
  ASSERT_EQ(card->DesignParamCount(), 2);
  EXPECT_EQ(card->Master().BoundMeters.size(), 1u);

  const mainwindowtest::TPlayed full = mainwindowtest::PlayFor(*Window, *Seq, 1200);
  EXPECT_TRUE(full.Finite);
  EXPECT_GT(full.RmsDb, -40.0);
  Seq->SetSongPosition(0);
  card->SetParamValueAutomated(TPBPlugin::BaseParamCount(), 0.5);
  const mainwindowtest::TPlayed half = mainwindowtest::PlayFor(*Window, *Seq, 1200);
  EXPECT_NEAR(full.RmsDb - half.RmsDb, 20.0 * std::log10(2.0), 0.5);

  // The rack window's "Panel" opens the card's window on the design's front panel, played with the mouse.
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  rack->PrepareCardMenu(Seq->Tracks->GetTrack(0)->Port);
  for (QAction* a : rack->pmSynthCards->actions())
    if (a->objectName() == "miSynthCardPanel") a->trigger();
  QApplication::processEvents();
  TAAForm_InternalPlugin* editor = CardWindowOf(*card);
  ASSERT_NE(editor, nullptr);
  auto* front = qobject_cast<TDesignPanel*>(editor->FrontPanel());
  ASSERT_NE(front, nullptr);
  EXPECT_TRUE(front->isVisible());
  EXPECT_EQ(&front->List(), card->Master().List());
  TSPGuiControl* knob = front->ControlAt(14, 14);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->Index, TPBPlugin::BaseParamCount());
  mainwindowtest::Screenshot(*editor, "design-card-panel.png");
  const float before = card->GetParamValue(TPBPlugin::BaseParamCount());
  QTest::mouseClick(front, Qt::LeftButton, Qt::NoModifier, QPoint(14, 14));
  EXPECT_GT(card->GetParamValue(TPBPlugin::BaseParamCount()), before);
  editor->close();

  // The rack as a ".dsc" file: saved, cleared and loaded again through the rack
  // window's menu, the design card comes back wired to the master and plays.
  SaveClearAndReloadRack(*rack, *synth, "design-rack.dsc");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(synth->CardCount(), 2);
  card = dynamic_cast<TPBPlugin*>(synth->SlotAt(1).Card());
  ASSERT_NE(card, nullptr);
  // Clearing the rack let the track go; it plays the loaded card again once pointed at it.
  Seq->Tracks->GetTrack(0)->SetPort(static_cast<int16_t>(synth->SlotAt(1).Id));
  Seq->Tracks->GetTrack(0)->RefreshOutput();
  ASSERT_EQ(card->DesignParamCount(), 2);
  Seq->SetSongPosition(0);
  const mainwindowtest::TPlayed fromSetup = mainwindowtest::PlayFor(*Window, *Seq, 1200);
  EXPECT_TRUE(fromSetup.Finite);
  EXPECT_GT(fromSetup.RmsDb, -40.0);
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace
