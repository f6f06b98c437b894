// The sampler's bank information editor and MIDI bank number chooser in the
// running program: no menu command reaches them yet, so the test drives the
// model calls that will (a new bank without a number, a bank's EditInfo) with
// the real main window up, through the program's own dialog services.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "dialogs/gui/SamplerBankDialogs.h"
#include "sampler/SamplerEngine.h"
#include "../StartedSystem.h"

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

class MainWindowSamplerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (Window) {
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
  void ExpectAllAnswered() {
    EXPECT_TRUE(Answers.Done()) << Answers.Seen.join("; ").toStdString();
    EXPECT_TRUE(Answers.Unexpected.isEmpty()) << Answers.Unexpected.join("; ").toStdString();
  }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome Home;
  ScopedHeadlessUi Headless;
  QtUiServices QtUi;
  TAnswers Answers;
  std::unique_ptr<TAAForm_Main> Window;
};

}  // namespace

TEST_F(MainWindowSamplerDialogs, NewBankAsksForItsNumberAndEditInfoOpensTheEditor) {
  TSamplerEngine* engine = ProgramSamplerEngine();
  ASSERT_NE(engine, nullptr);
  Answers.Then([](TSeqDialog& d) {
    auto* w = qobject_cast<TfrmSBMidiBank*>(&d);
    ASSERT_NE(w, nullptr);
    w->DrawGrid1->setCurrentIndex(w->DrawGrid1->model()->index(77, 0));
    Screenshot(*w, "sampler_midi_bank_in_program.png");
    w->SetModalResult(kModalOk);
  });
  TSamplerBank* bank = engine->Banks.NewBank(-1, 0);
  ExpectAllAnswered();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->BankNumber, 77);

  Answers.Then([](TSeqDialog& d) {
    auto* w = qobject_cast<TfrmSoundFontInfo*>(&d);
    ASSERT_NE(w, nullptr);
    w->edtBankName->setText("Edited");
    w->moComments->setPlainText("two\nlines");
    Screenshot(*w, "sampler_bank_info_in_program.png");
    w->SetModalResult(kModalOk);
  });
  ASSERT_TRUE(bank->EditInfo());
  ExpectAllAnswered();
  EXPECT_EQ(bank->BankName, "Edited");
  EXPECT_EQ(bank->Comments, "two\nlines");
  EXPECT_TRUE(bank->Modified);

  // Cancel in the chooser makes no bank.
  const int count = engine->Banks.Count();
  Answers.Then([](TSeqDialog& d) { d.SetModalResult(kModalCancel); });
  EXPECT_EQ(engine->Banks.NewBank(-1, 0), nullptr);
  ExpectAllAnswered();
  EXPECT_EQ(engine->Banks.Count(), count);
}
