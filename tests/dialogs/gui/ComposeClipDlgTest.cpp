// The compose clip window over a headless song, opened the way the
// arrangement opens it: editing several parts at once, the part buttons, the
// menu's questions, typed values held to the part's rules, the caption, and
// composing with undo and redo, also after the clip was freed.
#include "dialogs/gui/ComposeClipDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../../base/ProgramHome.h"
#include "arrangement/TrackMaster.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UndoManager.h"
#include "sequencer/ClipComposition.h"
#include "sequencer/SeqTestSupport.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/xsMusic.h"

namespace {

// A plain copy of an event's values. Lists of these can still be compared after undo or redo has
// replaced the events they were read from.
struct TEv {
  int32_t Time, Type, Data1, Data2, Length;
  bool operator==(const TEv&) const = default;
};

// A null clip or one without a pattern gives an empty list, so a clip that was not found fails a
// comparison instead of crashing the test.
std::vector<TEv> Events(const TTrackClip* clip) {
  std::vector<TEv> out;
  if (!clip || !clip->Pattern) return out;
  for (int i = 0; i < clip->Pattern->Count(); ++i) {
    const TEventRecord* e = clip->Pattern->GetEvent(i);
    out.push_back({e->Time, e->EventType, e->Data1, e->Data2, e->Length});
  }
  return out;
}

// Text typed into a value edit, as the user's edit reports it.
void Type(TAudioEdit* e, const char* text) { e->Edit()->setText(text); }

// Marks the rows and makes one current, as clicks with Ctrl held leave them.
void Select(TQuickListBox* list, std::initializer_list<int> rows, int current) {
  // With the list's signals blocked, the window does not react to each mark on its way. A test
  // that needs the controls to follow calls Refresh() afterwards.
  const QSignalBlocker quiet(list);
  list->clearSelection();
  // NoUpdate moves the current row without marking it, so a row can be current and unmarked, as
  // MakeParts() leaves row 0.
  list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
  for (int r : rows) list->item(r)->setSelected(true);
}

QAction* MenuItem(QMenu* menu, const char* name) {
  // An action shown in a menu need not be its child, so the menu's own list of actions is searched
  // by name when this finds nothing.
  QAction* a = menu->findChild<QAction*>(name);
  if (!a)
    for (QAction* x : menu->actions())
      if (x->objectName() == name) a = x;
  EXPECT_NE(a, nullptr) << name;
  return a;
}

// Counts different colours on every second pixel of every second row. It stops at 17, as the
// caller just needs to know whether there are more than 4.
int Colours(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      seen.insert(image.pixel(x, y));
      if (seen.size() > 16) return static_cast<int>(seen.size());
    }
  return static_cast<int>(seen.size());
}

// The window at 1x and 2x as name@1x.png / name@2x.png; neither may be blank.
void Screenshots(QWidget& w, const std::string& name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  for (const qreal ratio : {1.0, 2.0}) {
    // The pixmap gets ratio times the pixels each way, and the next line keeps its logical size
    // equal to the window's. Without that line the 2x picture would have the window in one quarter
    // of it.
    QPixmap p(w.size() * ratio);
    p.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, and leftover pixels would spoil the colour count.
    p.fill(Qt::white);
    w.render(&p);
    const QImage image = p.toImage();
    EXPECT_EQ(image.width(), int(w.width() * ratio));
    EXPECT_GT(Colours(image), 4) << name << " is blank";
    EXPECT_TRUE(image.save(dir + "/" + QString::fromStdString(name) + "@" + QString::number(int(ratio)) + "x.png"));
  }
}

class ComposeClipDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The paths come first, because the settings file is opened in the system folder they give.
    InitPaths();
    OpenGlobalIni(DataFolders().SystemFolder + "Zarvo_L.ini");
    // The table is global and outlives a test, so it is built just once per process.
    if (ChordTable.empty()) BuildChordTable();
    Song = std::make_unique<TSongHarness>();
    Track = Song->AddTrack(ttMidi, 1, 0);
    Track->SetName("Bass");
    ClipA = Song->AddClip(Track, 0, {{0, 60, 100, 120}});
    // The blanks around the name are there on purpose; the caption test expects "Verse" without
    // them.
    ClipA->Pattern->SetName("  Verse ");
    TTrackMaster& tm = *Song->Seq->TrackMaster;
    // Installing ties the window to the track master, and ShowComposer() then opens it, so the
    // window can be fetched after both calls and not before.
    InstallComposeClipWindow(tm, Song->Seq.get());
    tm.ShowComposer(*ClipA, "", false);
    W = ComposeClipWindowOf(tm);
    ASSERT_NE(W, nullptr);
  }
  // Takes things down in the reverse order of SetUp(): the song with its window, then the settings
  // file, then the data folders.
  void TearDown() override {
    Song.reset();  // the window goes with its track master
    CloseGlobalIni();
    DoneDataFolderTreeUnit();
  }
  HeadlessUiServices& Ui() { return *Song->Ui; }
  TComposeParts& Parts() { return *W->Parts; }
  // n parts with the root keys 60, 61, ... (the list shows them by their roots).
  void MakeParts(int n) {
    Parts().Clear();
    for (int i = 0; i < n; ++i) Parts().AddPart()->SetRootKey(60 + i);
    Select(W->lbParts, {}, 0);
    // Refresh() brings the list to n rows. A test that marks rows by number relies on this, since
    // Select() reaches the rows by index.
    W->Refresh();
  }
  // The root keys in list order. As MakeParts() gives each part a different one, they show where a
  // part went: 61, 60, 62 means the first two changed places.
  std::vector<int> Roots() {
    std::vector<int> r;
    for (int i = 0; i < Parts().Count(); ++i) r.push_back(Parts().Part(i)->RootKey);
    return r;
  }

  // Members are destroyed in reverse order, so the program home outlives the song.
  TProgramHome Home;
  std::unique_ptr<TSongHarness> Song;
  // This pointer and the two below it own nothing. They lead into what the song holds and are dead
  // once Song is reset.
  TSequencerTrack* Track = nullptr;
  TTrackClip* ClipA = nullptr;
  TAForm_ComposeClip* W = nullptr;
};

}  // namespace

TEST_F(ComposeClipDlgTest, OpensAsAToolWindowOnTopCentredOnTheScreen) {
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(W->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(W->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const QRect area = W->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(W->frameGeometry())) << "off the screen";
  // Two pixels are allowed for rounding when the window or the screen has an odd size.
  EXPECT_LE(std::abs(W->frameGeometry().center().x() - area.center().x()), 2);
  EXPECT_LE(std::abs(W->frameGeometry().center().y() - area.center().y()), 2);
  EXPECT_TRUE(Song->Seq->TrackMaster->ComposerShowing());
  Screenshots(*W, "compose_clip_basic");
  W->pcPages->setCurrentIndex(2);
  Screenshots(*W, "compose_clip_cc1");
  W->Close1Click();
  EXPECT_FALSE(Song->Seq->TrackMaster->ComposerShowing());
}

TEST_F(ComposeClipDlgTest, ThreeSelectedPartsAllTakeANewStepCount) {
  MakeParts(4);
  // Row 2 is left out between marked rows, so the test tells the marked parts from a plain range
  // and from the current part alone.
  Select(W->lbParts, {0, 1, 3}, 1);
  W->Refresh();
  Type(W->aeNumSteps, "32");
  EXPECT_EQ(Parts().Part(0)->StepCount, 32);
  EXPECT_EQ(Parts().Part(1)->StepCount, 32);
  EXPECT_EQ(Parts().Part(2)->StepCount, 16) << "not selected";
  EXPECT_EQ(Parts().Part(3)->StepCount, 32);
  // Root key 60 is shown as "C 5", so 62 reads "D 5" and 63 reads "D#5".
  EXPECT_EQ(W->lbParts->item(0)->text(), "PART1: C 5, 32 step");
  EXPECT_EQ(W->lbParts->item(2)->text(), "PART3: D 5, 16 step");
  EXPECT_EQ(W->lbParts->item(3)->text(), "PART4: D#5, 32 step");
  EXPECT_TRUE(W->lbParts->item(3)->isSelected()) << "the marks survive the refresh";
}

TEST_F(ComposeClipDlgTest, PartButtonsKeepOrderAndSelectionAsTheRulesSay) {
  struct Row {
    const char* name;
    int parts, current;
    const char* button;  // the button pressed
    std::vector<int> roots;
    int current2;
  };
  // The last part cannot be removed, and moving past either end changes nothing. "++" puts a copy
  // right behind the current part, so 60, 61, 62 becomes 60, 61, 61, 62, while "+" adds a part
  // with root 60 at the end. Both leave the current row where it was; ">" takes it along.
  const Row rows[] = {
      {"- with one part", 1, 0, "QuickButton6", {60}, 0},
      {"- with three", 3, 1, "QuickButton6", {60, 62}, 1},
      {"> on the last", 3, 2, "QuickButton8", {60, 61, 62}, 2},
      {"> on the first", 3, 0, "QuickButton8", {61, 60, 62}, 1},
      {"< on the first", 3, 0, "QuickButton7", {60, 61, 62}, 0},
      {"++ on the second", 3, 1, "QuickButton9", {60, 61, 61, 62}, 1},
      {"+", 2, 1, "QuickButton5", {60, 61, 60}, 1},
  };
  for (const Row& r : rows) {
    MakeParts(r.parts);
    Select(W->lbParts, {r.current}, r.current);
    W->findChild<TQuickButton*>(r.button)->Click();
    EXPECT_EQ(Roots(), r.roots) << r.name;
    EXPECT_EQ(W->lbParts->count(), static_cast<int>(r.roots.size())) << r.name;
    EXPECT_EQ(W->lbParts->currentRow(), r.current2) << r.name;
    EXPECT_TRUE(W->lbParts->item(r.current2)->isSelected()) << r.name;
    // Counting the marks shows that a moved or removed part left no second mark behind.
    int marked = 0;
    for (int i = 0; i < W->lbParts->count(); ++i) marked += W->lbParts->item(i)->isSelected() ? 1 : 0;
    EXPECT_EQ(marked, 1) << r.name;
  }
}

TEST_F(ComposeClipDlgTest, SetDefaultsAndResetEachPartAskFirst) {
  struct Row {
    const char* item;
    bool yes;
    int parts, steps, keyAdd;
  };
  // No leaves everything as it was. Yes to "ResetSteps1" goes back to one part and clears KeyAdd,
  // while "ResetSteps2" resets the three parts and keeps KeyAdd at 7.
  const Row rows[] = {{"ResetSteps1", false, 3, 5, 7}, {"ResetSteps1", true, 1, 16, 0},
                      {"ResetSteps2", false, 3, 5, 7}, {"ResetSteps2", true, 3, 16, 7}};
  for (const Row& r : rows) {
    MakeParts(3);
    // 5 and 7 differ from the defaults 16 and 0, so a reset that did nothing would be noticed.
    for (int i = 0; i < 3; ++i) Parts().Part(i)->SetStepCount(5);
    Parts().KeyAdd = 7;
    W->Refresh();
    Ui().Clear();
    // The answer has to be queued first, because the question is asked inside trigger().
    Ui().QueueYesNo(r.yes);
    MenuItem(W->pmMenu, r.item)->trigger();
    ASSERT_EQ(Ui().Count(HeadlessUiServices::TCallKind::Confirm), 1u) << r.item;
    EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Confirm)[0],
              std::string(r.item) == "ResetSteps1" ? "Set Defaults?" : "Reset Each Part?");
    ASSERT_EQ(Parts().Count(), r.parts) << r.item << " " << r.yes;
    EXPECT_EQ(Parts().Part(0)->StepCount, r.steps) << r.item << " " << r.yes;
    EXPECT_EQ(Parts().KeyAdd, r.keyAdd) << r.item << " " << r.yes;
    EXPECT_EQ(W->aeNumSteps->IntValue(), r.steps) << "the controls follow";
  }
}

TEST_F(ComposeClipDlgTest, TypedValuesAreStoredByThePartsRules) {
  struct Row {
    const char* name;
    int page;  // shown page, as the user sees it
    // The lambdas in the table capture nothing, so they convert to plain function pointers, and a
    // row can name both its edit and the stored field to compare.
    TAudioEdit* (*edit)(TAForm_ComposeClip&);
    const char* before;
    const char* typed;
    int (*field)(const TComposePart&);
    int stored;
  };
  auto lane3Number = [](TAForm_ComposeClip& w) { return w.Lanes[2].CCNumber; };
  auto lane3NumberField = [](const TComposePart& p) { return int(p.Lanes[2].CCNumber); };
  auto rootKey = [](TAForm_ComposeClip& w) { return w.aeRootKey; };
  auto rootField = [](const TComposePart& p) { return int(p.RootKey); };
  auto center = [](TAForm_ComposeClip& w) { return w.Lanes[0].Center; };
  auto centerField = [](const TComposePart& p) { return int(p.Lanes[0].Center); };
  auto velRange = [](TAForm_ComposeClip& w) { return w.aeVelRange; };
  auto velRangeField = [](const TComposePart& p) { return int(p.VelRange); };
  // Low values are raised to 0 and the centre is cut at 100. A name is read as a key: "C 5" is 60,
  // so "G 5" is 60 + 7 = 67.
  const Row rows[] = {
      {"CC Number below 0", 4, lane3Number, "7", "-5", lane3NumberField, 0},
      {"root -12", 0, rootKey, "64", "-12", rootField, 0},
      {"root by name", 0, rootKey, "64", "G 5", rootField, 67},
      {"centre beyond 100", 2, center, "0", "150", centerField, 100},
      {"velocity range", 0, velRange, "0", "30", velRangeField, 30},
  };
  for (const Row& r : rows) {
    MakeParts(1);
    W->pcPages->setCurrentIndex(r.page);
    // The first text makes the second a visible change. A new part's CC Number is already 0, so
    // without the 7 a stored 0 would prove nothing.
    Type(r.edit(*W), r.before);
    Type(r.edit(*W), r.typed);
    EXPECT_EQ(r.field(*Parts().Part(0)), r.stored) << r.name;
    EXPECT_EQ(r.edit(*W)->IntValue(), r.stored) << r.name << ": the edit shows what was stored";
  }
  // A lane's edit changes that lane only.
  MakeParts(1);
  W->pcPages->setCurrentIndex(4);
  // 300 is stored as typed, while the -5 above became 0.
  Type(W->Lanes[2].CCNumber, "300");
  for (int lane = 0; lane < kComposeLaneCount; ++lane)
    EXPECT_EQ(Parts().Part(0)->Lanes[static_cast<size_t>(lane)].CCNumber, lane == 2 ? 300 : 0) << lane;
}

TEST_F(ComposeClipDlgTest, CaptionNamesClipAndTrack) {
  TSequencerTrack* second = Song->AddTrack(ttMidi, 1, 1);
  second->SetName("Lead");
  TTrackClip* unnamed = Song->AddClip(second, 480, {{0, 62, 90, 60}});
  // A clip that belongs to no track, for the "Unknown Track" caption.
  TTrackClip loose(nullptr);
  // The numbers are worked out from the track list, so the test does not depend on which tracks
  // the song starts with.
  const std::string bassAt = std::to_string(Song->Seq->Tracks->IndexOf(Track) + 1);
  const std::string leadAt = std::to_string(Song->Seq->Tracks->IndexOf(second) + 1);
  ASSERT_NE(bassAt, leadAt);
  const std::pair<TTrackClip*, std::string> rows[] = {
      {ClipA, "Compose Clip - Verse [ TRACK#" + bassAt + ":Bass ]"},
      {unnamed, "Compose Clip - Untitled Clip [ TRACK#" + leadAt + ":Lead ]"},
      {&loose, "Compose Clip - Untitled Clip [ TRACK#1:Unknown Track ]"},
      {nullptr, "Compose Clip - No Clip Selected For Composing"},
  };
  for (const auto& [clip, caption] : rows) {
    W->Clip = clip;
    W->Refresh();
    EXPECT_EQ(W->windowTitle().toStdString(), caption);
  }
  // The window outlives "loose", which ends with this test, so it may not be left pointing at it,
  // whatever the order of the rows.
  W->Clip = nullptr;
}

TEST_F(ComposeClipDlgTest, ComposeUndoRedoAndThePreviousGroove) {
  const std::vector<TEv> before = Events(ClipA);
  // Undo and redo may put another object in the clip's place, so from then on the clip is looked
  // up by its id and ClipA is not used.
  const int clipId = ClipA->ClipId;
  Parts().LastGroove.Clear();
  // The click opens the compose menu and brings its items up to date, so it is repeated after
  // composing to see the second item enabled.
  W->QuickButton03Click();
  EXPECT_FALSE(W->miComposeWithLast->isEnabled()) << "no groove yet";
  W->pmCompose->close();
  const int steps = Song->Seq->UndoManager->Count();

  W->miCompose->trigger();
  const std::vector<TEv> composed = Events(ClipA);
  ASSERT_FALSE(composed.empty());
  EXPECT_NE(composed, before);
  ASSERT_EQ(Song->Seq->UndoManager->Count(), steps + 1);
  // Steps count from 0, so the old count is the index of the new step.
  EXPECT_EQ(Song->Seq->UndoManager->GetStep(steps)->Caption, "Compose Clip");
  // One item for each of the part's 16 steps.
  EXPECT_EQ(Parts().LastGroove.Count(), 16);
  W->QuickButton03Click();
  EXPECT_TRUE(W->miComposeWithLast->isEnabled());
  W->pmCompose->close();
  // "Save Groove Preset..." keeps that composition's rhythm: 16 items of 14 bytes after the header.
  const std::string groove = Home.Path + "riff.cgv";
  // This is the answer to the file name question that the menu item asks.
  Ui().QueueText(groove);
  MenuItem(W->pmMenu, "SaveGroovePreset1")->trigger();
  ASSERT_TRUE(std::filesystem::exists(groove));
  // 10 + 14 * 16 = 234 bytes.
  EXPECT_EQ(std::filesystem::file_size(groove), 10u + 14u * 16u);

  ASSERT_TRUE(Song->Seq->Undo());
  EXPECT_EQ(Events(Song->Seq->TrackMaster->GetClipById(clipId)), before);
  ASSERT_TRUE(Song->Seq->Redo());
  EXPECT_EQ(Events(Song->Seq->TrackMaster->GetClipById(clipId)), composed);
}

TEST_F(ComposeClipDlgTest, WithoutAClipComposingOnlyTellsTheUser) {
  const std::vector<TEv> before = Events(ClipA);
  const int steps = Song->Seq->UndoManager->Count();
  W->Clip = nullptr;
  // Drops earlier messages, since the whole list of messages is compared below.
  Ui().Clear();
  EXPECT_FALSE(W->ComposeClip(""));
  EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kClipNotAssignedMessage});
  EXPECT_EQ(Song->Seq->UndoManager->Count(), steps);
  EXPECT_EQ(Events(ClipA), before);
}

// The clip goes while the window points at it: through the arrangement's
// notice, and behind its back (a window the arrangement does not know).
TEST_F(ComposeClipDlgTest, AFreedClipIsNeverComposedInto) {
  // The first round uses the fixture's window, which the track master knows. The second uses one
  // that was never installed and so hears nothing when the clip goes.
  for (const bool told : {true, false}) {
    TTrackClip* clip = Song->AddClip(Track, 960, {{0, 64, 100, 60}});
    std::unique_ptr<TAForm_ComposeClip> own;
    TAForm_ComposeClip* w = W;
    if (!told) {
      own = std::make_unique<TAForm_ComposeClip>();
      // No installer sets this for a window made by hand.
      own->Sequencer = Song->Seq.get();
      w = own.get();
    }
    w->Clip = clip;
    w->Refresh();
    delete clip;
    // This just compares the pointer with null. In the second round it still holds the old
    // address, which may not be read through.
    EXPECT_EQ(w->Clip == nullptr, told);
    Ui().Clear();
    const int steps = Song->Seq->UndoManager->Count();
    // Here the second window has to find out by itself that its clip is gone. It then tells the
    // user, adds no undo step and clears its pointer.
    EXPECT_FALSE(w->ComposeClip(""));
    EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kClipNotAssignedMessage})
        << (told ? "told" : "not told");
    EXPECT_EQ(Song->Seq->UndoManager->Count(), steps);
    EXPECT_EQ(w->Clip, nullptr);
  }
}

// The state survives the window: parts and globals are back in the next one.
TEST_F(ComposeClipDlgTest, TheNextWindowStartsWhereTheLastOneStopped) {
  MakeParts(2);
  Parts().Part(1)->SetStepCount(12);
  Parts().Repeats = 3;
  {
    // A second window of its own reads what this one saved as it went.
    Song.reset();
    // The first window went with the song, so what this one shows can come from the saved state
    // alone. The settings file is still open at this point; TearDown() closes it later, and its
    // own reset of the song then has nothing left to do.
    TAForm_ComposeClip next;
    ASSERT_EQ(next.Parts->Count(), 2);
    EXPECT_EQ(next.Parts->Part(1)->StepCount, 12);
    EXPECT_EQ(next.Parts->Repeats, 3);
    // The root key came back as well: 61 is "C#5".
    EXPECT_EQ(next.lbParts->item(1)->text(), "PART2: C#5, 12 step");
    EXPECT_EQ(next.aeGRepeat->IntValue(), 3);
  }
}
