// The sampler window on a song's engine: the no-bank notice, opening and
// choosing banks, the read-only state, the level switch, the samples page's
// wave and loop markers, and playing a sample through the rack's audition card.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "SongWindowsFixture.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerDialogs.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestBanks.cpp"  // the sampler tests' small banks, built into this program too
#include "views/SamplerWaveView.h"
#include "views/gui/SamplerWindow.h"
#include "views/gui/SamplerZonePanel.h"
#include "cards/instruments/Mireval.h"
#include "engine/DSPBase.h"
#include "rack/OnScreenKeyboard.h"
#include "sampler/ZonePanelModel.h"
#include "support/LoopedTestSample.h"

namespace {

// Records what the window asks of the rack's audition card.
class TAuditionRack : public TSynthRackLink {
 public:
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook) override {}
  void ClearClockHook() override {}
  void BroadcastHostMessage(int32_t message, int32_t v1, int32_t v2, int32_t v3) override {
    Broadcasts.push_back(message);
    if (Forward) Forward(message, v1, v2, v3);
  }
  void TriggerClick(bool, double) override {}
  bool SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index) override {
    Log.push_back("target " + std::to_string(kind) + " " + std::to_string(bank) + " " + std::to_string(presets) + " " +
                  std::to_string(index));
    return true;
  }
  void AuditionNote(int16_t key, int16_t velocity) override {
    Log.push_back("note " + std::to_string(key) + " " + std::to_string(velocity));
  }
  void ResetAuditionCard() override { Log.push_back("reset"); }
  std::vector<std::string> Log;
  std::vector<int32_t> Broadcasts;
  std::function<void(int32_t, int32_t, int32_t, int32_t)> Forward;  // to a real card
};

class SamplerWindowTest : public SongWindowsFixture {
 protected:
  void SetUp() override {
    SongWindowsFixture::SetUp();
    InitAudioLocks();
    Engine.SetSynth(&Rack);
    Song.Seq->SamplerEngine = &Engine;
  }
  void TearDown() override {
    delete FindSamplerWindow(&Engine);
    Song.Seq->SamplerEngine = nullptr;
    SongWindowsFixture::TearDown();
  }
  TSamplerWindow* Show() { return ShowSamplerWindow(*Song.Seq, Owner.get(), nullptr); }
  // A test bank under the name, installed as the bank number.
  void Install(const std::string& name, int32_t number) {
    auto bank = MakeTestBank(Dir + "/" + name);
    bank->BankNumber = number;
    Engine.Banks.InstallBank(std::move(bank));
  }
  template <class T>
  T* Find(TSamplerWindow* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The zone list's pop-up menu item with the caption, triggered as the user would.
  void TriggerZoneItem(TSamplerWindow* w, const char* caption) {
    QMenu* menu = w->findChild<QMenu*>("pmInstr");
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->text() == caption) {
        ASSERT_TRUE(a->isEnabled()) << caption;
        a->trigger();
        return;
      }
    FAIL() << caption;
  }
  // The command menu's item with the caption, opened and triggered as the user would.
  void TriggerCommand(TSamplerWindow* w, const QString& caption) {
    QMenu* menu = w->findChild<QMenu*>("pmCommand");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text() == caption) {
        ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
        a->trigger();
        return;
      }
    FAIL() << caption.toStdString();
  }
  TAuditionRack Rack;
  TSamplerEngine Engine;
  ScopedHeadlessUi Ui;
};

TEST_F(SamplerWindowTest, WithoutBanksTheNoticeShows) {
  TSamplerWindow* w = Show();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Engine.EditorVisible);
  EXPECT_EQ(ShowSamplerWindow(*Song.Seq, Owner.get(), nullptr), w);
  EXPECT_TRUE(Find<QPushButton>(w, "QuickButton2")->isVisible());
  EXPECT_FALSE(Find<QTabWidget>(w, "PC_Banks")->isVisible());
  EXPECT_EQ(Find<QComboBox>(w, "cbBanks")->count(), 0);
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(Engine.EditorVisible);
  EXPECT_EQ(FindSamplerWindow(&Engine), w);  // closing only hides it
}

TEST_F(SamplerWindowTest, OpenChooseAndReadOnlyState) {
  const std::string file = Dir + "/Own.mf2";
  {
    const std::vector<uint8_t> bytes = WriteMF2Bytes(*MakeTestBank(file));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  TSamplerWindow* w = Show();
  ASSERT_TRUE(w->OpenBank(file));
  auto* banks = Find<QComboBox>(w, "cbBanks");
  ASSERT_EQ(banks->count(), 1);
  EXPECT_TRUE(Find<QTabWidget>(w, "PC_Banks")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(w, "QuickButton2")->isVisible());
  EXPECT_EQ(Find<QLabel>(w, "lblSoundFontAuthor")->text(), "Author - Someone");
  EXPECT_EQ(Find<QListWidget>(w, "lbSamples")->count(), 2);

  Install("Font.sf2", 9);
  WriteGlobalBool("SAMPLER", "ALLOWSAVESF2", false);
  w->FullRefresh();
  ASSERT_EQ(banks->count(), 2);
  EXPECT_TRUE(banks->itemText(1).endsWith(" [Read Only]")) << banks->itemText(1).toStdString();
  EXPECT_FALSE(banks->itemText(0).endsWith(" [Read Only]"));
  banks->setCurrentIndex(1);
  w->ShowPage(2);
  auto* stack = w->ZonePanelHost()->findChild<QStackedWidget*>();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->currentWidget()->objectName(), "lblDLSEdit");
  EXPECT_TRUE(Find<QPushButton>(w, "btnExportSample")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(w, "btnOpenSample")->isEnabled());
  EXPECT_FALSE(Find<QWidget>(w, "Panel10")->isEnabled());
  banks->setCurrentIndex(0);
  EXPECT_EQ(stack->currentWidget()->objectName(), "PG_InstrSample");
  EXPECT_TRUE(Find<QPushButton>(w, "btnOpenSample")->isEnabled());
}

TEST_F(SamplerWindowTest, LevelSwitchRestoresTheLastChoice) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  std::vector<TSamplerSelection> told;
  w->OnZoneSelection = [&](const TSamplerSelection& s) { told.push_back(s); };
  auto* owners = Find<QComboBox>(w, "cbInstr");
  auto* level = Find<QComboBox>(w, "cbZoneLevel");
  ASSERT_EQ(owners->count(), 2);
  owners->setCurrentIndex(1);
  level->setCurrentIndex(1);
  ASSERT_EQ(owners->count(), 3);
  EXPECT_EQ(owners->itemText(1), "128-005 Kit");
  owners->setCurrentIndex(2);
  level->setCurrentIndex(0);
  EXPECT_EQ(owners->currentIndex(), 1);
  EXPECT_EQ(owners->currentText(), "1-Empty zone");
  level->setCurrentIndex(1);
  EXPECT_EQ(owners->currentIndex(), 2);
  EXPECT_EQ(Find<QListWidget>(w, "lbISamples")->item(0)->text(), "no instrument");
  // The zone panel's place is told what to show: the third preset's one zone.
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(told.back().Presets);
  EXPECT_EQ(told.back().Owner, 2);
  EXPECT_EQ(told.back().Zones, std::vector<int>{0});
  EXPECT_NE(w->ZonePanelPage()->layout(), nullptr);
}

TEST_F(SamplerWindowTest, SamplesPageShowsTheWaveAndItsLoopMarkers) {
  Install("Own.mf2", 1);
  TSamplerBank* bank = Engine.Banks.Get(0);
  TSBSample* s = bank->Samples[0];  // stereo, 500 frames: a sine on the left, silence on the right
  for (uint32_t f = 0; f < 500; ++f) {
    s->Data[2 * f] = static_cast<int16_t>(30000 * std::sin(f * 2 * M_PI / 100));
    s->Data[2 * f + 1] = 0;
  }
  s->Header.LoopStart = 125;
  s->Header.LoopEnd = 375;
  TSamplerWindow* w = Show();
  w->resize(824, 552);
  w->ShowPage(1);
  Find<QListWidget>(w, "lbSamples")->setCurrentRow(0);
  EXPECT_EQ(Find<QSpinBox>(w, "aeLoopEnd")->maximum(), 500);  // frames, not values
  EXPECT_EQ(Find<QLabel>(w, "lblLength")->text(), "Length: 1000 samples");
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(w->grab().save(QString(ZARVO_TEST_OUTPUT) + "/sampler_window_samples.png"));

  QWidget* view = w->WaveView();
  const QImage img = view->grab().toImage();
  const TWaveViewPicture pic =
      LayOutSampleWave(s->Values(), s->Header.Length, 2, 125, 375, view->width(), view->height());
  ASSERT_GT(pic.LoopStartX, 0);
  ASSERT_GT(pic.LoopEndX, pic.LoopStartX);
  // The markers: white columns a quarter and three quarters across.
  EXPECT_NEAR(pic.LoopStartX, view->width() / 4, 3);
  EXPECT_NEAR(pic.LoopEndX, 3 * view->width() / 4, 3);
  for (int x : {pic.LoopStartX, pic.LoopEndX})
    for (int y : {2, view->height() / 2, view->height() - 3})
      EXPECT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  // The left trace swings about its centre line; the silent right one stays on its own.
  auto greenIn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < view->width(); ++x)
        if (img.pixelColor(x, y) == QColor(0, 255, 0)) ++n;
    return n;
  };
  const int h = view->height();
  EXPECT_GT(greenIn(h / 4 - 12, h / 4 - 2), 50);
  EXPECT_GT(greenIn(h / 4 + 2, h / 4 + 13), 50);
  EXPECT_EQ(greenIn(3 * h / 4 + 2, 3 * h / 4 + 13), 0);
  EXPECT_EQ(img.pixelColor(view->width() / 8, 3 * h / 4), QColor(0, 255, 0));
}

TEST_F(SamplerWindowTest, PlayAndStopGoThroughTheAuditionCard) {
  Install("Own.mf2", 4);
  TSamplerWindow* w = Show();
  w->ShowPage(1);
  Find<QListWidget>(w, "lbSamples")->setCurrentRow(1);
  Find<QSpinBox>(w, "aeWavePitch")->setValue(72);
  Rack.Log.clear();
  Find<QPushButton>(w, "btnPlaySample")->click();
  EXPECT_EQ(Rack.Log, (std::vector<std::string>{"target 1 4 0 1", "note 72 100"}));
  Rack.Log.clear();
  Find<QPushButton>(w, "btnStopSample")->click();
  EXPECT_EQ(Rack.Log, (std::vector<std::string>{"reset"}));
}

TEST_F(SamplerWindowTest, TheOnScreenKeyboardFollowsWhatTheWindowShows) {
  Install("Own.mf2", 1);
  const bool wasAuto = KeyboardOutputAuto();
  SetKeyboardOutputAuto(true);
  KeyboardDestination() = kKeyboardToTrack;
  TSamplerWindow* w = Show();
  w->ShowPage(1);
  Find<QListWidget>(w, "lbSamples")->setCurrentRow(0);
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSampler);
  // An instrument, then a preset.
  w->ShowPage(2);
  auto* owners = Find<QComboBox>(w, "cbInstr");
  owners->setCurrentIndex(1);
  EXPECT_EQ(KeyboardDestination(), 2);
  Find<QComboBox>(w, "cbZoneLevel")->setCurrentIndex(1);
  owners->setCurrentIndex(1);
  EXPECT_EQ(KeyboardDestination(), 3);
  // "Auto" off: the keyboard stays where the user put it.
  SetKeyboardOutputAuto(false);
  KeyboardDestination() = kKeyboardToTrack;
  w->ShowPage(1);
  Find<QPushButton>(w, "btnPlaySample")->click();
  EXPECT_EQ(KeyboardDestination(), kKeyboardToTrack);
  SetKeyboardOutputAuto(wasAuto);
}

TEST_F(SamplerWindowTest, LoopEditsStayInsideTheSampleAndOrdered) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  w->ShowPage(1);
  Find<QListWidget>(w, "lbSamples")->setCurrentRow(0);
  TSBSample* s = Engine.Banks.Get(0)->Samples[0];
  auto* start = Find<QSpinBox>(w, "aeLoopStart");
  auto* end = Find<QSpinBox>(w, "aeLoopEnd");
  end->setValue(400);
  start->setValue(450);
  EXPECT_EQ(s->Header.LoopStart, 399u);
  EXPECT_EQ(start->value(), 399);
  end->setValue(100);
  EXPECT_EQ(s->Header.LoopEnd, 400u);  // below the start: one past it
  EXPECT_EQ(end->value(), 400);
}

// Filling the widgets reads the model without the audio lock; an update
// takes it once, around the model's caches only.
TEST_F(SamplerWindowTest, RefreshFillsTheWidgetsWithoutTheAudioLock) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  TSamplerEditBracket::ResetStatistics();
  w->RefreshWindow();
  w->ChooseLevel(true);
  w->ChooseOwner(1);
  EXPECT_EQ(TSamplerEditBracket::Count(), 0);
  w->UpdateWindow(true, true, false);
  EXPECT_EQ(TSamplerEditBracket::Count(), 1);
}

// The zone commands ask their numbers, change the selected zones only and
// leave the bank modified.
TEST_F(SamplerWindowTest, ZoneCommandsWorkOnTheSelectedZones) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  w->ShowPage(2);
  auto* zones = Find<QListWidget>(w, "lbISamples");
  ASSERT_EQ(zones->count(), 3);  // Piano: the global zone and two sample zones
  zones->item(1)->setSelected(true);
  zones->item(2)->setSelected(true);
  zones->item(0)->setSelected(false);
  Ui->QueueText("36");
  Ui->QueueText("12");
  TriggerZoneItem(w, "Number Sequentially (Key Splits)");
  TSBInstrument* piano = Engine.Banks.Get(0)->Instruments[0];
  EXPECT_EQ(int{piano->Get(1)->Generators.KeyLow}, 36);
  EXPECT_EQ(int{piano->Get(1)->Generators.KeyHigh}, 47);
  EXPECT_EQ(int{piano->Get(2)->Generators.KeyLow}, 48);
  EXPECT_EQ(int{piano->Get(2)->Generators.KeyHigh}, 59);
  EXPECT_EQ(int{piano->Get(0)->Generators.KeyLow}, 0);  // not selected
  EXPECT_TRUE(Engine.Banks.Get(0)->Modified);
  // An answer out of range is refused with its message and changes nothing.
  Ui->QueueText("200");
  TriggerZoneItem(w, "Number Sequentially (Key Splits)");
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Valid range is 0 .. 127");
  EXPECT_EQ(int{piano->Get(1)->Generators.KeyLow}, 36);
  // The selection survives the refresh: tune both by 100 semitones, clamped.
  Ui->QueueText("100");
  TriggerZoneItem(w, "Tune");
  EXPECT_EQ(int{piano->Get(1)->Generators.CoarseTune}, 100);
  EXPECT_EQ(int{piano->Get(2)->Generators.CoarseTune}, 100);
  Ui->QueueText("100");
  TriggerZoneItem(w, "Tune");
  EXPECT_EQ(int{piano->Get(2)->Generators.CoarseTune}, 127);
  EXPECT_EQ(int{piano->Get(0)->Generators.CoarseTune}, 0);
}

// The zone panel sits in the window and follows its zone list: a dragged pan
// slider writes every selected zone, marks the bank and tells the rack; a
// typed name renames the current zone's list entry only.
TEST_F(SamplerWindowTest, ZonePanelDragWritesTheSelectedZonesAndTellsTheRack) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  w->ShowPage(2);
  auto* zones = Find<QListWidget>(w, "lbISamples");
  ASSERT_EQ(zones->count(), 3);
  zones->setCurrentRow(1);
  zones->selectAll();
  TSamplerZonePanel* panel = w->ZonePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Selection().Selected, (std::vector<int>{0, 1, 2}));
  TSBInstrument* piano = Engine.Banks.Get(0)->Instruments[0];
  EXPECT_EQ(panel->Position(161), int{piano->Get(1)->Generators.KeyLow});
  auto* pan = qobject_cast<QSlider*>(panel->Control(52));
  ASSERT_NE(pan, nullptr);
  Rack.Broadcasts.clear();
  emit pan->sliderPressed();
  pan->setValue(750);
  pan->setValue(800);
  emit pan->sliderReleased();
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(piano->Get(i)->Generators.Pan, 0.8f) << i;
  EXPECT_TRUE(Engine.Banks.Get(0)->Modified);
  EXPECT_EQ(std::count(Rack.Broadcasts.begin(), Rack.Broadcasts.end(), kHostMessageBanksChanged), 2);
  EXPECT_EQ(pan->value(), 800);
  EXPECT_TRUE(w->grab().save(QString(ZARVO_TEST_OUTPUT) + "/sampler_window_zone_panel.png"));

  zones->clearSelection();
  zones->setCurrentRow(2);
  zones->item(2)->setSelected(true);
  auto* name = panel->findChild<QLineEdit*>("edtISampleName");
  ASSERT_NE(name, nullptr);
  name->clear();
  QTest::keyClicks(name, "Bright");
  EXPECT_EQ(zones->item(2)->text(), "Bright");
  EXPECT_NE(piano->Get(1)->Name, "Bright");
  EXPECT_EQ(name->text(), "Bright");
}

// The zone list's add and remove buttons and the command menu's item commands
// change the bank and leave the window on what they made.
TEST_F(SamplerWindowTest, ZoneButtonsAndItemCommandsChangeTheBank) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  w->ShowPage(2);
  TSamplerBank* bank = Engine.Banks.Get(0);
  auto* zones = Find<QListWidget>(w, "lbISamples");
  auto* owners = Find<QComboBox>(w, "cbInstr");
  auto command = [&](const char* caption) {
    QMenu* menu = w->findChild<QMenu*>("pmCommand");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text() == caption) {
        ASSERT_TRUE(a->isEnabled()) << caption;
        a->trigger();
        return;
      }
    FAIL() << caption;
  };
  zones->setCurrentRow(1);
  Ui->QueueYesNo(true);
  Find<QToolButton>(w, "btnRemoveSample")->click();
  ASSERT_EQ(zones->count(), 2);
  EXPECT_EQ(zones->item(1)->text(), "Long");
  Ui->QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {0}; });
  Find<QToolButton>(w, "btnAddSample")->click();
  ASSERT_EQ(zones->count(), 3);
  EXPECT_EQ(zones->item(2)->text(), "Piano C4");

  Ui->QueueText("Strings");
  command("New Instrument");
  ASSERT_EQ(bank->Instruments.Count(), 3);
  EXPECT_EQ(owners->currentText(), "2-Strings");
  owners->setCurrentIndex(0);
  command("Copy Instrument");
  owners->setCurrentIndex(1);
  command("Paste Insert");
  ASSERT_EQ(bank->Instruments.Count(), 4);
  EXPECT_EQ(bank->Instruments[1]->Name, "Piano");
  EXPECT_EQ(owners->currentIndex(), 1);
  Ui->QueueText("Keys");
  command("Rename Instrument");
  EXPECT_EQ(bank->Instruments[1]->Name, "Keys");
  EXPECT_EQ(owners->itemText(1), "1-Keys");
  EXPECT_TRUE(bank->Modified);
}

// Every item of the command menu enabled for an own bank and acting on it;
// for a read-only bank the ones that change it are disabled.
TEST_F(SamplerWindowTest, CommandMenuItemsAreEnabledAndChangeTheBank) {
  Install("Own.mf2", 1);
  TSamplerWindow* w = Show();
  w->ShowPage(2);
  TSamplerBank* bank = Engine.Banks.Get(0);
  auto* owners = Find<QComboBox>(w, "cbInstr");
  auto* level = Find<QComboBox>(w, "cbZoneLevel");
  bank->Instruments[0]->Get(2)->Generators.Volume = 2.0f;
  const struct {
    const char* Caption;
    int Level, Owner;  // chosen first (-1: as it is)
    std::function<void()> Answer;
    std::function<void()> Check;
  } steps[] = {
      {"Copy Instrument", 0, 0, [] {}, [] {}},
      {"Paste Mix", 0, 1, [] {}, [&] { EXPECT_EQ(bank->Instruments[1]->Count(), 4); }},
      {"Paste Replace", -1, -1, [] {}, [&] {
         EXPECT_EQ(bank->Instruments[1]->Count(), 3);
         EXPECT_EQ(bank->Instruments[1]->Name, "Piano");
       }},
      {"Paste New", -1, -1, [] {}, [&] {
         ASSERT_EQ(bank->Instruments.Count(), 3);
         EXPECT_EQ(owners->currentText(), "2-Piano");
       }},
      {"Purge Unused Instruments", -1, -1, [&] { Ui->QueueYesNo(true); },
       [&] { EXPECT_EQ(bank->Instruments.Count(), 2); }},  // the pasted one plays in no preset
      {"Delete Instrument", 0, 1, [&] { Ui->QueueYesNo(true); }, [&] {
         EXPECT_EQ(bank->Instruments.Count(), 1);
         EXPECT_EQ(bank->Presets[1]->Count(), 0);  // Kit played it
       }},
      {"Create Instruments For Samples...", -1, -1, [&] { Ui->QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1}; }); },
       [&] { EXPECT_EQ(bank->Instruments[1]->Name, "Long"); }},
      {"Normalize Volume For Instruments And Samples", -1, -1, [&] { Ui->QueueYesNo(true); },
       [&] { EXPECT_EQ(static_cast<float>(bank->Instruments[0]->Get(2)->Generators.Volume), 1.0f); }},
      {"Auto Number Preset Bank And Patch Numbers", 1, -1, [&] { Ui->QueueYesNo(true), Ui->QueueYesNo(false); },
       [&] { EXPECT_EQ(owners->itemText(2), "000-001 Orphan"); }},
      {"Delete Preset", 1, 2, [&] { Ui->QueueYesNo(true); }, [&] { EXPECT_EQ(bank->Presets.Count(), 2); }},
      {"Create Instruments For Samples...", 1, 0, [&] { Ui->QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1}; }); }, [&] {
         ASSERT_EQ(bank->Presets.Count(), 3);
         EXPECT_EQ(bank->Presets[2]->Name, "Long");
       }},
      {"Clear Presets And Create A Preset For Each Instrument", 1, -1, [] {}, [&] {
         ASSERT_EQ(owners->count(), 2);
         EXPECT_EQ(owners->itemText(1), "000-001 Long");
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Caption);
    if (step.Level >= 0) level->setCurrentIndex(step.Level);
    if (step.Owner >= 0) owners->setCurrentIndex(step.Owner);
    step.Answer();
    TriggerCommand(w, step.Caption);
    step.Check();
  }
  EXPECT_TRUE(bank->Modified);

  // A read-only bank: shown, but nothing that would change it.
  Install("Font.sf2", 9);
  WriteGlobalBool("SAMPLER", "ALLOWSAVESF2", false);
  w->FullRefresh();
  Find<QComboBox>(w, "cbBanks")->setCurrentIndex(1);
  level->setCurrentIndex(0);  // where Retune shows
  QMenu* menu = w->findChild<QMenu*>("pmCommand");
  emit menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    if (a->menu() || a->isSeparator() || a->text().startsWith("Copy")) continue;
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  WriteGlobalBool("SAMPLER", "ALLOWSAVESF2", true);
}

// A bank whose one sample loops, played by a real sampler card of the rack.
class SamplerWindowCardTest : public SamplerWindowTest {
 protected:
  void SetUp() override {
    SamplerWindowTest::SetUp();
    InitPostToGui();
    UpdateRateContext(Rate, 44100, 44);
    Rack.Forward = [this](int32_t m, int32_t a, int32_t b, int32_t c) {
      if (Card) Card->HostMessage(m, nullptr, a, b, c);
    };
  }
  // A fresh bank and card.
  void StartLoop() {
    Card.reset();
    Engine.Banks.Clear();
    auto bank = std::make_unique<TSamplerBank>();
    bank->FileName = Dir + "/Loop.mf2";
    bank->SetDefaults();
    TSBSample* s = AddLoopedTestSample(*bank, "Loop", [](uint32_t i) { return static_cast<int16_t>(8000 * std::sin(i * 0.05)); });
    TSBInstrument* ins = bank->Instruments.Add();
    ins->AddZoneForSample(s)->Generators.ZoneLoopType = 1;
    bank->Presets.Add()->AddZone()->SetInstrument(ins);
    bank->Changed();
    bank->BankNumber = 0;
    Engine.Banks.InstallBank(std::move(bank));
    Engine.Banks.RebuildGlobalMidiBanks();
    Card = std::make_unique<smpcard1::TMirevalBase>();
    Card->Initialize();
    Card->SetRateContext(&Rate);
    Card->ApplyAllParameters();
    Card->RebuildPool();
    Card->SetCardEngine(&Engine);
  }
  void TearDown() override {
    Rack.Forward = nullptr;
    delete FindSamplerWindow(&Engine);
    Card.reset();
    SamplerWindowTest::TearDown();
  }
  void Play(int blocks) {
    for (int i = 0; i < blocks; ++i) {
      TAudioLockGuard lock;
      Card->Process();
    }
  }
  TDSPRateContext Rate;
  std::unique_ptr<smpcard1::TMirevalBase> Card;
};

// Deleting or replacing, from the window, the sample a card of the rack loops,
// or clearing its bank: the card's voices stop before the data goes (ASan
// watches the next blocks).
TEST_F(SamplerWindowCardTest, DeleteReplaceAndClearWhileACardLoopsTheSample) {
  const std::string wave = Dir + "/replace.wav";
  {
    std::ofstream out(wave, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const int frames = 500;
    out.write("RIFF", 4), u32(36 + 2 * frames), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(44100),
        u32(88200), u16(2), u16(16), out.write("data", 4), u32(2 * frames);
    for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
  }
  const struct {
    const char* Item;
    std::vector<std::string> Answers;  // file name, then "Normalize sample?"
    int SamplesLeft;
  } cases[] = {
      {"Replace Sample", {wave}, 1},
      {"Delete Sample", {}, 0},
  };
  TSamplerWindow* w = Show();
  w->ShowPage(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    StartLoop();
    w->FullRefresh();
    TSamplerBank* bank = Engine.Banks.Get(0);
    ASSERT_NE(bank, nullptr);
    Card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
    Play(40);  // well into the loop
    ASSERT_GT(Card->ActiveVoices, 0);
    for (const std::string& a : c.Answers) Ui->QueueText(a);
    Ui->QueueYesNo(c.Answers.empty());  // Delete: "Delete sample?"; Replace: not normalised
    QMenu* menu = w->findChild<QMenu*>("pmSamples");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == c.Item) item = a;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(Card->ActiveVoices, 0);
    EXPECT_EQ(bank->Samples.Count(), c.SamplesLeft);
    Play(40);  // nothing reads freed sample data
  }
  EXPECT_EQ(Find<QListWidget>(w, "lbSamples")->count(), 0);

  // The whole bank cleared from the window's bank menu.
  StartLoop();
  w->FullRefresh();
  Card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
  Play(40);
  ASSERT_GT(Card->ActiveVoices, 0);
  auto* clear = w->findChild<QAction*>("DeleteBank1");
  ASSERT_NE(clear, nullptr);
  Ui->QueueYesNo(true);
  clear->trigger();
  EXPECT_EQ(Engine.Banks.Count(), 0);
  EXPECT_EQ(Card->ActiveVoices, 0);
  Play(40);
}

// The command menu's items that free the instrument or preset a card of the
// rack is playing stop its voices first (ASan watches the next blocks).
TEST_F(SamplerWindowCardTest, CommandsThatFreeWhatACardPlaysStopItFirst) {
  const struct {
    const char* Caption;
    int Level;
    bool Asks;
  } cases[] = {
      {"Delete Instrument", 0, true},
      {"Delete Preset", 1, true},
      {"Clear Presets And Create A Preset For Each Instrument", 1, false},
  };
  TSamplerWindow* w = Show();
  w->ShowPage(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    StartLoop();
    w->FullRefresh();
    Find<QComboBox>(w, "cbZoneLevel")->setCurrentIndex(c.Level);
    Card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
    Play(40);
    ASSERT_GT(Card->ActiveVoices, 0);
    if (c.Asks) Ui->QueueYesNo(true);
    TriggerCommand(w, c.Caption);
    EXPECT_EQ(Card->ActiveVoices, 0);
    Play(40);
  }
}

}  // namespace
