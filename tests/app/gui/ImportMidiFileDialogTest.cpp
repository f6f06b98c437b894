// "Convert Midi File" as the user sees it, and File > Open of a MIDI file
// in the main window putting the song on a General MIDI card.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/ImportMidiFileDlg.h"
#include "engine/CallbackLists.h"
#include "engine/SilentAudioDriver.h"
#include "engine/SoundEngine.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class ImportMidiFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed (scripts/setup)";
    Ini = home.Path + "importmidi.ini";
    std::ofstream(Ini) << "";
    OpenGlobalIni(Ini);
  }
  void TearDown() override {
    CloseGlobalIni();
    SetMidiOutputProbe({});
  }
  TProgramHome home;
  ScopedHeadlessUi ui;
  std::string Ini;
};

TEST_F(ImportMidiFileDialogTest, ModesShowTheOptionsAndOkChecksTheSoundFont) {
  TfrmImportMidiFile dlg;
  TMidiToCardsOptions ports = ImportMidiDefaults();
  ports.How = 2;
  dlg.Load(ports);
  EXPECT_TRUE(dlg.gbOptions->isHidden());
  dlg.cmbxHow->setCurrentIndex(1);
  EXPECT_FALSE(dlg.gbOptions->isHidden());
  dlg.cmbxHow->setCurrentIndex(2);
  dlg.Button5->click();  // Defaults: one multi-channel card
  EXPECT_EQ(dlg.cmbxHow->currentIndex(), 0);
  EXPECT_FALSE(dlg.gbOptions->isHidden());
  EXPECT_EQ(dlg.Caption(), DialogCaption("003", "Convert Midi File"));

  TDialogDriver driver;
  driver.Raw([](TSeqDialog& d) {
    auto& f = static_cast<TfrmImportMidiFile&>(d);
    f.InstrBank->setText("/no/such.sf2");
    f.SetModalResult(kModalOk);
    EXPECT_TRUE(f.Running());  // refused: stays open, nothing written
    EXPECT_EQ(ReadGlobalInt(kImportMidiSection, "HOW", -1), -1);
    f.InstrBank->setText(kTimGM);
    f.aeDrumChannel->setValue(11);
    f.SetModalResult(kModalOk);
  });
  TImportMidiFields fields{ImportMidiDefaults()};
  ASSERT_TRUE(ExecImportMidiFileDialog(fields));
  EXPECT_EQ((*ui).Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"The specified SoundFont does not exist!"});
  EXPECT_EQ(fields.Options.InstrBank, kTimGM);
  EXPECT_EQ(fields.Options.DrumChannel, 11);
  EXPECT_EQ(ReadGlobalString(kImportMidiSection, "SoundFont", ""), kTimGM);
  EXPECT_EQ(ReadGlobalInt(kImportMidiSection, "DRUMCHANNEL", 0), 11);

  // Cancel writes nothing.
  driver.Then([](TSeqDialog& d) { static_cast<TfrmImportMidiFile&>(d).aeDrumChannel->setValue(3); }, false);
  EXPECT_FALSE(ExecImportMidiFileDialog(fields));
  EXPECT_EQ(ReadGlobalInt(kImportMidiSection, "DRUMCHANNEL", 0), 11);
}

TEST_F(ImportMidiFileDialogTest, TheHintNamesThisSystemsSoundFont) {
  TfrmImportMidiFile dlg;
  dlg.QuickButton1->click();
  const auto info = (*ui).Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("/usr/share/sounds/sf2/"), std::string::npos) << info[0];
  EXPECT_EQ(info[0].find("Windows"), std::string::npos) << info[0];
}

// File > Open takes a MIDI file; the conversion's answers put every track on
// one GM card that plays the SoundFont, and Load SoundFont says where a
// second one went.
TEST_F(ImportMidiFileDialogTest, FileOpenOfAMidiFileConvertsItOntoAGmCard) {
  struct TShutDown {
    ~TShutDown() {
      ShutdownSequence();
      FinalizeUnits();
    }
  } shutDown;
  TAAForm_Main window{QStringList{}};
  ASSERT_TRUE(window.InitWholeSystem());
  TSequencer* seq = window.FileProject()->Sequencer();
  const std::string mid = std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid";
  (*ui).QueueText(mid);
  (*ui).QueueDialogEdit<TImportMidiFields>([](TImportMidiFields& f) {
    f.Options.How = 0;
    f.Options.InstrBank = kTimGM;
  });
  QAction* open = window.FindAction("File/Open");
  ASSERT_NE(open, nullptr);
  open->trigger();
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Error), 0u);
  EXPECT_EQ((*ui).Texts(HeadlessUiServices::TCallKind::Dialog), std::vector<std::string>{"TImportMidiFields"});
  ASSERT_GE(seq->Tracks->Count(), 2);
  TSynthCardLink* card = nullptr;
  for (int i = 0; i < seq->Tracks->Count(); ++i) {
    TSequencerTrack* t = seq->Tracks->GetTrack(i);
    if (t->ClipList.Count() == 0) continue;
    EXPECT_EQ(t->TrackType, ttSynth) << t->Name;
    ASSERT_NE(t->OutputCard, nullptr) << t->Name;
    if (!card) card = t->OutputCard;
    EXPECT_EQ(t->OutputCard, card);
  }
  auto* sampler = dynamic_cast<TSamplerEngine*>(window.FileProject()->SamplerEngine());
  ASSERT_NE(sampler, nullptr);
  EXPECT_TRUE(sampler->Banks.IsBankNumberUsed(0));
  EXPECT_EQ(seq->Untitled, 1);

  // Play is heard: the silent device's buffers, rendered here one by one.
  ASSERT_NE(SoundEngine, nullptr);
  auto* device = dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(seq->Play());
  device->StopOutput();  // its thread rests; this test pulls the buffers
  // The song's clock runs on the engine's timer, in real time, while a
  // buffer here renders in a fraction of its length: each buffer is taken
  // once the clock has reached it, so the five seconds heard are the song's.
  double sum = 0.0;
  size_t count = 0;
  device->SetObserver([&](const float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i) sum += double(v[i]) * v[i];
    count += static_cast<size_t>(n);
  });
  int32_t renderedMs = 0;
  EXPECT_TRUE(WaitFor([&] {
    const double songMs = seq->PlayTicks() * seq->PlayPosition->MsPerTick;
    for (; renderedMs < 5000 && renderedMs <= songMs; renderedMs += device->BufferMs) device->RenderOneBuffer();
    return renderedMs >= 5000;
  }, 60000)) << "the song's clock stopped";
  device->SetObserver(nullptr);
  seq->Stop();
  ASSERT_GT(count, 0u);
  EXPECT_GT(20.0 * std::log10(std::sqrt(sum / double(count)) + 1e-12), -50.0);
  EXPECT_GT(seq->SongPosition(), 0);

  (*ui).Clear();
  (*ui).QueueText("/usr/share/sounds/sf2/TimGM6mb.sf2");
  QAction* load = window.FindAction("File/Load SoundFont");
  ASSERT_NE(load, nullptr);
  load->trigger();
  const auto info = (*ui).Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("Loaded \"TimGM6mb.sf2\" as sampler bank 1."), std::string::npos) << info[0];
  EXPECT_NE(info[0].find("General MIDI card"), std::string::npos) << info[0];
  seq->Modified = 0;
  EXPECT_TRUE(window.close());
}

}  // namespace
