// The universal card's patch data in a project: a card made by Track ›
// Universal, given drawn curves, maps and note texts in programs 0, 5 and 127,
// six pictures and a sampler bank, comes back byte for byte after the project
// is saved and opened again through the File menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "MainWindowTestSupport.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "cards/universal/UniversalPatchFill.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowuniversalpatch {
namespace {

namespace fs = std::filesystem;
using namespace universalpatch;

class MainWindowUniversalPatch : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  // The universal card on the rack (the last one made), or null.
  TPAMSynth2* UniversalCard() {
    TSynth* synth = dynamic_cast<TSynth*>(Seq->Synth);
    if (!synth) return nullptr;
    TPAMSynth2* found = nullptr;
    for (int32_t k = 0; k < synth->CardCount(); ++k)
      if (auto* c = dynamic_cast<TPAMSynth2*>(synth->SlotAt(k).Card())) found = c;
    return found;
  }
  static std::vector<uint8_t> CardChunk(TPAMSynth2& card) {
    TMemoryStream s;
    card.SavePluginChunk(s);
    return s.Bytes();
  }
};

TEST_F(MainWindowUniversalPatch, EveryProgramsCurvesNotesPicturesAndBankComeBackWithTheProject) {
  const int tracks = Seq->Tracks->Count();
  Trigger("Track/Universal");
  ASSERT_EQ(Seq->Tracks->Count(), tracks + 1);
  TPAMSynth2* card = UniversalCard();
  ASSERT_NE(card, nullptr);
  FillPrograms(*card);
  FillImages(*card, fs::path(Home.Path) / "pictures");
  const fs::path bank = fs::path(Home.Path) / "banks" / "project.mf2";
  fs::create_directories(bank.parent_path());
  ASSERT_GE(MakeSineBank(0)->SaveToFile(bank.string()), 1);
  ASSERT_TRUE(card->LoadSamplerBank(bank.string()));
  card->SetProgram(5);
  const std::vector<uint8_t> before = CardChunk(*card);

  const std::string project = Home.Path + "universal.cmc";
  QtUi.QueueText(project);
  Seq->Modified = 1;
  Trigger("File/Save As ...");
  ASSERT_TRUE(fs::exists(project));
  Trigger("File/New");
  ASSERT_EQ(Seq->Tracks->Count(), 0);
  QtUi.QueueText(project);
  Trigger("File/Open");
  ASSERT_EQ(Seq->FileName, project);
  DeliverPostsToGui();
  QApplication::processEvents();

  // The card the reopened track plays, not one the rack kept from before.
  ASSERT_EQ(Seq->Tracks->Count(), tracks + 1);
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  card = dynamic_cast<TPAMSynth2*>(synth->CardObject(Seq->Tracks->GetTrack(tracks)->Port));
  ASSERT_NE(card, nullptr);
  EXPECT_GT(card->LoadedBank, 0);
  EXPECT_EQ(card->BankFileName, bank.string());
  for (int32_t p : kFilledPrograms) {
    EXPECT_EQ(card->ProgramNoteText(p), "note of program " + std::to_string(p));
    EXPECT_NE(card->OscEnvelope(p, p % 8, false, 1), nullptr) << p;
  }
  for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(card->Image(i)->HasImage) << i;
  EXPECT_EQ(CardChunk(*card), before);
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace
}  // namespace mainwindowuniversalpatch
