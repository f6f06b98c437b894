// A new card's track: the dialog's record, the remembered choices when the
// dialog is not shown, one undo step, and nothing while recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "SeqTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "base/GlobalSettings.h"
#include "base/UndoManager.h"
#include "sequencer/PluginTrack.h"

namespace {

class PluginTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-plugtrack-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
    Song.Seq->UndoManager->SetFolder(Dir);
    Song.AddTrack(ttMidi, 1, 0);
    Song.AddTrack(ttMidi, 1, 1);
    Song.Synth.Cards[7] = std::make_unique<TRecordingCard>(7);
    Card = Song.Synth.Cards[7].get();
  }
  void TearDown() override {
    Song.Seq->UndoManager->Clear();
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  TTrackObject* RootChild(int i) { return Song.Seq->TrackMaster->GetChild(i); }
  int RootCount() { return Song.Seq->TrackMaster->Children.Count(); }

  TSongHarness Song;
  TRecordingCard* Card = nullptr;  // the rack's card 7
  std::string Dir;
};

TEST_F(PluginTrackTest, TheDialogPlacesTheTrackAndIsRemembered) {
  struct TCase {
    bool AtEnd;
    int Index;  // where the new track lands in the root folder
  } cases[] = {{false, 0}, {true, 3}};
  int steps = 0;
  for (const TCase& c : cases) {
    Song.Ui->QueueDialog(TNewPluginTrackFields{{}, 0, c.AtEnd, true});
    ASSERT_TRUE(NewPluginTrack(*Song.Seq, Card, false));
    auto* t = dynamic_cast<TSequencerTrack*>(RootChild(c.Index));
    ASSERT_NE(t, nullptr) << c.AtEnd;
    EXPECT_EQ(t->OutputCard, Card);
    EXPECT_EQ(t->Port, 7);
    EXPECT_EQ(t->TrackType, ttSynth);
    EXPECT_EQ(t->Bank, -1);
    EXPECT_EQ(t->Patch, -1);
    EXPECT_EQ(t->Name, "");  // shown by its card's name
    EXPECT_EQ(ReadGlobalBool("NEWPLUGINTRACKDLG", "INSERTATEND", false), c.AtEnd);
    ASSERT_EQ(Song.Seq->UndoManager->Count(), ++steps);
    EXPECT_EQ(Song.Seq->UndoManager->GetStep(steps - 1)->Caption, "Insert Plugin Track");
  }
  // Cancel: no track, no step.
  Song.Ui->QueueDialogCancel<TNewPluginTrackFields>();
  EXPECT_FALSE(NewPluginTrack(*Song.Seq, Card, false));
  EXPECT_EQ(RootCount(), 4);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);
}

// Unticking "Show these options every time..." still gives every new card its
// track, where the user last chose; forcing shows the dialog again.
TEST_F(PluginTrackTest, WithoutTheDialogTheRememberedChoicesMakeTheTrack) {
  WriteGlobalBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);
  WriteGlobalBool("NEWPLUGINTRACKDLG", "INSERTATEND", true);
  ASSERT_TRUE(NewPluginTrack(*Song.Seq, Card, false));
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Dialog), 0u);
  ASSERT_EQ(RootCount(), 3);
  auto* t = dynamic_cast<TSequencerTrack*>(RootChild(2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->OutputCard, Card);

  Song.Ui->QueueDialog(TNewPluginTrackFields{{}, 0, false, true});
  ASSERT_TRUE(NewPluginTrack(*Song.Seq, Card, true));
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Dialog), 1u);
  EXPECT_TRUE(ReadGlobalBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false));
}

TEST_F(PluginTrackTest, NothingWhileRecordingOrWithoutACard) {
  EXPECT_FALSE(NewPluginTrack(*Song.Seq, nullptr, true));
  Song.Seq->Recording = 1;
  EXPECT_FALSE(NewPluginTrack(*Song.Seq, Card, true));
  Song.Seq->Recording = 0;
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"NOT WHILE RECORDING ."});
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Dialog), 0u);
  EXPECT_EQ(RootCount(), 2);
}

}  // namespace
