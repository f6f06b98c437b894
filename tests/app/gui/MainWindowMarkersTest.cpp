// The song's markers and meter/key lists and the new-song templates, reached
// as the user reaches them: the real main window's menus, each window answered
// through its own widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/MarkerDialogs.h"
#include "dialogs/gui/MeterKeyDialogs.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileData.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"

namespace fs = std::filesystem;

namespace {

// Answers the sequencer dialogs as they open, in order; one with no answer
// left is cancelled and named in Unexpected, so a fault never hangs the test.
class TAnswers : public QObject {
 public:
  using TAnswer = std::function<void(TSeqDialog&)>;
  TAnswers() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Poll(); });
    Timer_.start();
  }
  void Then(TAnswer a) { Queue_.push_back(std::move(a)); }
  bool Done() const { return Queue_.empty(); }
  QStringList Seen, Unexpected;

 private:
  void Poll() {
    auto* d = qobject_cast<TSeqDialog*>(QApplication::activeModalWidget());
    if (!d || !d->Running() || d == Current_) return;
    Current_ = d;
    Seen << d->metaObject()->className();
    if (Queue_.empty()) {
      Unexpected << d->metaObject()->className();
      d->SetModalResult(kModalCancel);
      return;
    }
    TAnswer a = std::move(Queue_.front());
    Queue_.pop_front();
    QPointer<TSeqDialog> target = d;
    QTimer::singleShot(0, this, [target, a = std::move(a)] {
      if (target) a(*target);
    });
  }
  QTimer Timer_;
  std::deque<TAnswer> Queue_;
  QPointer<TSeqDialog> Current_;
};

void Screenshot(QWidget& w, const char* name) {
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().save(dir + "/" + name));
}

class MainWindowMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    Window->show();
    QApplication::processEvents();
    ASSERT_NE(Window->FileProject(), nullptr);
    Seq = Window->FileProject()->Sequencer();
  }
  void TearDown() override {
    if (Window) {
      if (Seq) Seq->Modified = 0;
      InstallUiServices(&*Headless);
      Window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Window.reset();
      ShutdownSequence();
      FinalizeUnits();
    }
    ProjectFactories() = SavedFactories;
    ShutdownHooks() = SavedShutdownHooks;
  }
  void Trigger(const char* path) {
    const QStringList parts = QString(path).split('/');
    for (int i = 1; i < parts.size(); ++i)
      if (QAction* m = Window->FindAction(parts.mid(0, i).join('/')); m && m->menu()) emit m->menu()->aboutToShow();
    QAction* a = Window->FindAction(path);
    ASSERT_NE(a, nullptr) << path;
    ASSERT_TRUE(a->isEnabled()) << path;
    a->trigger();
    QApplication::processEvents();
  }
  void ExpectAllAnswered() {
    EXPECT_TRUE(Answers.Done()) << Answers.Seen.join("; ").toStdString();
    EXPECT_TRUE(Answers.Unexpected.isEmpty()) << Answers.Unexpected.join("; ").toStdString();
  }
  int Steps() { return Seq->UndoManager->Count(); }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome Home;
  ScopedHeadlessUi Headless;
  QtUiServices QtUi;
  TAnswers Answers;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
};

}  // namespace

TEST_F(MainWindowMarkers, ViewMarkersAddsAMarkerInOneUndoStep) {
  const int steps = Steps();
  Answers.Then([this](TSeqDialog& d) {
    auto* w = qobject_cast<TModalForm_Markers*>(&d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), Window.get());  // its own window, above the main one
    w->ButtonNew->click();
    EXPECT_EQ(w->SG_Markers->rowCount(), 1);
    Screenshot(*w, "markers_window.png");
    w->SetModalResult(kModalOk);
  });
  Answers.Then([](TSeqDialog& d) {
    auto* m = qobject_cast<TAForm_Marker*>(&d);
    ASSERT_NE(m, nullptr);
    m->SetModalResult(kModalOk);
  });
  Trigger("View/Markers");
  ExpectAllAnswered();
  ASSERT_EQ(Seq->Markers->Count(), 1);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->CurrentIndex)->Caption, "Edit Markers");
}

TEST_F(MainWindowMarkers, ViewMeterKeyOpensTheListAndCancelLeavesNoStep) {
  const int steps = Steps();
  Answers.Then([](TSeqDialog& d) {
    auto* l = qobject_cast<TAForm_MeterKeyList*>(&d);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->LBMeterKeys->count(), 1);
    Screenshot(*l, "meter_key_list.png");
    l->SetModalResult(kModalCancel);
  });
  Trigger("View/Meter Key");
  ExpectAllAnswered();
  EXPECT_EQ(Steps(), steps);
}

TEST_F(MainWindowMarkers, NewFromTemplateOpensTheTemplateAsUntitled) {
  // A template: a song with one marker, saved in the program's Templates folder.
  const std::string folder = DataFolders().DataRoot + "Templates/";
  fs::create_directories(folder);
  AddMarker(480, "From the template", *Seq->Markers);
  TSongFileData kept;
  ASSERT_TRUE(SaveSequencerProjectCommand(*Seq, kept, folder + "Band.CMC", true));
  Seq->Markers->Clear();
  Seq->Modified = 0;
  Answers.Then([](TSeqDialog& d) {
    auto* n = qobject_cast<TAForm_NewSong*>(&d);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->lbSongs->count(), 2);
    EXPECT_EQ(n->lbSongs->item(1)->text(), "Band");
    n->lbSongs->setCurrentRow(1);
    n->SetModalResult(kModalOk);
  });
  Trigger("File/New from Template...");
  ExpectAllAnswered();
  ASSERT_EQ(Seq->Markers->Count(), 1);
  EXPECT_EQ(Seq->Markers->GetMarker(0)->Name, "From the template");
  EXPECT_EQ(Seq->FileName, "Untitled");
  EXPECT_EQ(Seq->Untitled, 1);
  EXPECT_TRUE(fs::exists(folder + "Band.CMC"));
}
