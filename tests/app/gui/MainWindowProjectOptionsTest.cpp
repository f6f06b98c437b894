// The project's option dialogs reached as the user reaches them: the real
// main window's Project menu, each dialog answered through its own widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/CustomSamplerateDlg.h"
#include "dialogs/gui/ProjSettingsDlg.h"
#include "dialogs/gui/ProjectInfoDlg.h"
#include "dialogs/gui/QtSequencerDialogs.h"
#include "sequencer/SongFileData.h"
#include "dialogs/ProjectInfoModel.h"
#include "sequencer/Sequencer.h"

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

class MainWindowProjectOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    InstallQtSequencerDialogs();  // as the program's start does: the time base dialog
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
    SetSequencerDialogs(nullptr);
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

TEST_F(MainWindowProjectOptions, OptionsOpensTheProjectSettings) {
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_ProjSettings*>(&d);
    ASSERT_NE(f, nullptr);
    qobject_cast<QComboBox*>(f->Control("cbxMidiInMode"))->setCurrentIndex(1);
    Screenshot(*f, "project_settings_from_menu.png");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Options");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->ProjectSettings.Byte(psMidiInMode), 1);
}

TEST_F(MainWindowProjectOptions, TimebaseRescalesInOneStep) {
  const int steps = Steps();
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_TimeBase*>(&d);
    ASSERT_NE(f, nullptr);
    f->TicksBox->setCurrentText("480");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Timebase");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->TPQN, 480);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->CurrentIndex)->Caption, "Change TPQN");
}

TEST_F(MainWindowProjectOptions, CustomSamplerateSetsTheProjectRate) {
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TfrmCustomSamplerate*>(&d);
    ASSERT_NE(f, nullptr);
    f->edtSamplerate->setText("50001");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Custom Samplerate/Custom Samplerate...");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->ProjectSettings.Int32At(psSampleRate), 50002);
}

// Project Info edits the texts, keeps the notes in the project's kept state
// and the show-on-load flag in its settings.
TEST_F(MainWindowProjectOptions, ProjectInfoKeepsNotesAndTheShowFlag) {
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_ProjectInfo*>(&d);
    ASSERT_NE(f, nullptr);
    f->Edits[0]->setText("Night Drive");
    f->moInfo->setPlainText("Bridge twice");
    f->cbxShow->setChecked(true);
    EXPECT_FALSE(f->StatLabels.empty());
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Project Info");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->InfoTexts[0], "Night Drive");
  const std::vector<uint8_t>& notes = Window->FileProject()->Kept().Project.Notes;
  EXPECT_EQ(std::string(notes.begin(), notes.end()), "Bridge twice");
  EXPECT_EQ(Seq->ProjectSettings.Byte(kShowInfoOnLoadByte), 1);
}
