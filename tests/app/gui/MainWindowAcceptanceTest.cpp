// The program as a new user meets it: the real main window with its menus and
// the windowed UI services, on the silent device. Every modal window is
// answered through its own widgets: file names typed into the file dialog,
// buttons pressed. Sound is pulled from the silent device buffer by buffer,
// so the run does not depend on the clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "../StartedSystem.h"
#include "MainWindowTestSupport.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "arrangement/FrozenTrack.h"
#include "audio/WaveFile.h"
#include "dialogs/gui/DialogConventions.h"
#include "dialogs/gui/ExportToAudioDlg.h"
#include "dialogs/gui/FreezeTracksDlg.h"
#include "dialogs/gui/ImportMidiFileDlg.h"
#include "engine/MMTimer.h"
#include "engine/SilentAudioDriver.h"
#include "engine/SoundEngine.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/AudioExport.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/SongAudioPool.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "support/LoudnessCompare.h"
#include "ui/gui/QuickButtons.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/MixerWindow.h"
#include "views/gui/SequencerWindows.h"
#include "views/gui/WaveEditorWindow.h"

namespace fs = std::filesystem;

namespace {

const char* const kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// ---- modal windows answered through their widgets ----

// Answers the modal windows as they open, in order, each by its own routine
// (run from the event loop once the window is up). A modal window with no
// answer left is closed and named in Unexpected; one that an answer did not
// close is closed after a while and named in Stuck, so a fault never hangs the test.
class TAcceptanceModalAnswers : public QObject {
 public:
  using TAnswer = std::function<void(QWidget& modal)>;
  TAcceptanceModalAnswers() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Poll(); });
    Timer_.start();
  }
  // mayStay: the window stays up by itself after its answer (a progress window).
  void Then(const QString& what, TAnswer answer, bool mayStay = false) {
    Queue_.push_back({what, std::move(answer), mayStay});
  }
  bool Done() const { return Queue_.empty(); }
  QStringList Answered, Unexpected, Stuck;

  static QString Describe(QWidget* w) { return QString(w->metaObject()->className()) + " \"" + w->windowTitle() + "\""; }
  // Closes a modal window the way its Cancel / Escape does.
  static void Dismiss(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (QAbstractButton* b = box->escapeButton())
        b->click();
      else
        box->reject();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    } else if (auto* s = qobject_cast<TSeqDialog*>(w)) {
      s->SetModalResult(kModalCancel);
    } else {
      w->close();
    }
  }

 private:
  struct TStep {
    QString What;
    TAnswer Answer;
    bool MayStay;
  };
  void Poll() {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !m->isVisible()) return;
    if (m == Current_) {
      if (!CurrentMayStay_ && ++Polls_ == 20000) {
        Stuck << Describe(m);
        Dismiss(m);
      }
      return;
    }
    Current_ = m;
    Polls_ = 0;
    if (Queue_.empty()) {
      CurrentMayStay_ = false;
      Unexpected << Describe(m);
      Dismiss(m);
      return;
    }
    TStep step = std::move(Queue_.front());
    Queue_.pop_front();
    CurrentMayStay_ = step.MayStay;
    Answered << step.What + ": " + Describe(m);
    // From a fresh timer: this one does not fire again while its slot runs,
    // and the answer may open the next modal window.
    QPointer<QWidget> target = m;
    QTimer::singleShot(0, this, [target, answer = std::move(step.Answer)] {
      if (target) answer(*target);
    });
  }
  QTimer Timer_;
  std::deque<TStep> Queue_;
  QPointer<QWidget> Current_;
  bool CurrentMayStay_ = false;
  int Polls_ = 0;
};

// The file dialog: the name typed into its name field, then its accept button pressed.
TAcceptanceModalAnswers::TAnswer TypeFileName(const std::string& path) {
  return [path](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(name && buttons);
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, QString::fromStdString(path));
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();  // the completer's list
    QPushButton* accept = nullptr;
    for (QAbstractButton* b : buttons->buttons())
      if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(accept->isEnabled()) << path;
    QTest::mouseClick(accept, Qt::LeftButton);
  };
}

// The sequencer dialog's OK button, after fill has set its fields.
TAcceptanceModalAnswers::TAnswer PressOk(std::function<void(QWidget&)> fill = {}) {
  return [fill](QWidget& modal) {
    if (fill) fill(modal);
    auto* ok = modal.findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
  };
}

// "Convert Midi File": one multi-channel card playing the SoundFont typed in.
TAcceptanceModalAnswers::TAnswer ConvertOntoOneCard(const std::string& soundFont, std::function<void(QWidget&)> look = {}) {
  return PressOk([soundFont, look](QWidget& modal) {
    auto* dialog = qobject_cast<TfrmImportMidiFile*>(&modal);
    ASSERT_NE(dialog, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    dialog->cmbxHow->setCurrentIndex(0);
    dialog->InstrBank->selectAll();
    QTest::keyClick(dialog->InstrBank, Qt::Key_Delete);
    QTest::keyClicks(dialog->InstrBank, QString::fromStdString(soundFont));
    if (look) look(modal);
  });
}

// The export dialog: the target typed over the proposed file name, then OK.
TAcceptanceModalAnswers::TAnswer ExportTo(const std::string& target, std::function<void(QWidget&)> look = {}) {
  return [target, look](QWidget& modal) {
    if (look) look(modal);
    QLineEdit* name = nullptr;
    for (QLineEdit* e : modal.findChildren<QLineEdit*>())
      if (e->isVisible() && e->isEnabled() && e->text().endsWith(".wav", Qt::CaseInsensitive)) name = e;
    ASSERT_NE(name, nullptr) << "no file name field in " << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, QString::fromStdString(target));
    QPushButton* ok = modal.findChild<QPushButton*>("btnOK");
    for (QPushButton* b : modal.findChildren<QPushButton*>()) {
      const QString text = b->text().remove('&');
      if (!ok && b->isVisible() && (text == "OK" || text == "Export" || text == "Start")) ok = b;
    }
    ASSERT_NE(ok, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
  };
}

// ---- pictures ----

std::string ScreenshotFolder() {
  const QByteArray env = qgetenv("ZARVO_SCREENSHOT_DIR");
  const std::string dir = env.isEmpty() ? std::string(ZARVO_TEST_OUTPUT) + "/screenshots" : env.toStdString();
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

// The widget as drawn at the pixel ratio (1: as on the screen).
QImage Picture(QWidget& w, qreal ratio) {
  if (ratio == 1.0) return w.grab().toImage();
  QPixmap p(w.size() * ratio);
  p.setDevicePixelRatio(ratio);
  p.fill(Qt::white);
  w.render(&p);
  return p.toImage();
}

int Colours(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      seen.insert(image.pixel(x, y));
      if (seen.size() > 64) return static_cast<int>(seen.size());
    }
  return static_cast<int>(seen.size());
}

// Saves the widget at 1x and 2x as name@1x.png / name@2x.png; neither may be blank.
void Screenshots(QWidget& w, const std::string& name) {
  for (const qreal ratio : {1.0, 2.0}) {
    const QImage image = Picture(w, ratio);
    const std::string file = ScreenshotFolder() + "/" + name + "@" + std::to_string(int(ratio)) + "x.png";
    ASSERT_FALSE(image.isNull()) << file;
    EXPECT_GE(image.width(), int(w.width() * ratio)) << file;
    EXPECT_GT(Colours(image), 4) << file << " is blank";
    EXPECT_TRUE(image.save(QString::fromStdString(file))) << file;
  }
}

// ---- sound ----

using mainwindowtest::PlayFor;
using mainwindowtest::SilentDevice;
using mainwindowtest::TEnginePump;
using mainwindowtest::TPlayed;
using mainwindowtest::TransportButton;

// The song from its start through the transport: Rewind, Play, ms of the
// device's output (mono), Stop.
std::vector<double> PlayedFromStart(TAAForm_Main& w, int ms) {
  std::vector<double> mono;
  QWidget* rewind = TransportButton(w, "btnFullRewind");
  QWidget* play = TransportButton(w, "btnPlay");
  QWidget* stop = TransportButton(w, "btnStop");
  EXPECT_TRUE(rewind && play && stop);
  if (!rewind || !play || !stop) return mono;
  QTest::mouseClick(rewind, Qt::LeftButton);
  QTest::mouseClick(play, Qt::LeftButton);
  {
    TEnginePump pump;
    pump.Run(ms, [&](const float* v, int32_t n) {
      for (int32_t i = 0; i + 1 < n; i += 2) mono.push_back(0.5 * (double(v[i]) + v[i + 1]));
    });
  }
  QTest::mouseClick(stop, Qt::LeftButton);
  QApplication::processEvents();
  return mono;
}

double RmsDb(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return x.empty() ? -200.0 : 10.0 * std::log10(sum / double(x.size()) + 1e-24);
}

// ---- files of sound ----

// A WAV file (integer PCM or 32-bit float) as mono samples; empty when it does not read.
std::vector<double> ReadWaveMono(const std::string& path, int& rate) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u = [&](size_t p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[p + static_cast<size_t>(i)]);
    return v;
  };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {};
  int tag = 0, channels = 0, bits = 0;
  for (size_t p = 12; p + 8 <= b.size();) {
    const std::string id = b.substr(p, 4);
    const size_t len = u(p + 4, 4);
    const size_t body = p + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      tag = static_cast<int>(u(body, 2));
      channels = static_cast<int>(u(body + 2, 2));
      rate = static_cast<int>(u(body + 4, 4));
      bits = static_cast<int>(u(body + 14, 2));
      if (tag == 0xFFFE && body + 26 <= b.size()) tag = static_cast<int>(u(body + 24, 2));
    } else if (id == "data" && channels > 0 && bits % 8 == 0 && bits > 0) {
      const size_t bytes = static_cast<size_t>(bits / 8);
      const size_t frames = std::min(len, b.size() - body) / (bytes * static_cast<size_t>(channels));
      std::vector<double> mono(frames);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
          const size_t at = body + (f * static_cast<size_t>(channels) + static_cast<size_t>(c)) * bytes;
          const uint32_t raw = u(at, static_cast<int>(bytes));
          if (tag == 3 && bits == 32) {
            float v;
            std::memcpy(&v, &raw, 4);
            sum += v;
          } else {
            const int shift = 32 - bits;
            sum += static_cast<double>(static_cast<int32_t>(raw << shift)) / 2147483648.0;
          }
        }
        mono[f] = sum / channels;
      }
      return mono;
    }
    p = body + len + (len & 1);
  }
  return {};
}

// ---- the song ----

std::vector<TTrackClip*> AllClips(TSequencer& seq) {
  std::vector<TTrackClip*> clips;
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i))
      for (int c = 0; c < t->Clips().Count(); ++c) clips.push_back(t->Clips().GetClip(c));
  return clips;
}

TSequencerTrack* TrackNamed(TSequencer& seq, const std::string& name) {
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i); t && t->Name == name) return t;
  return nullptr;
}

TTrackClip* ClipOfTrack(TSequencer& seq, const std::string& name) {
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i); t && t->Name == name && t->Clips().Count() > 0)
      return t->Clips().GetClip(0);
  return nullptr;
}

QAction* EditItem(TAAForm_Main& w, int place) {
  QMenu* edit = w.FindMenu("Edit");
  if (!edit) return nullptr;
  emit edit->aboutToShow();
  return edit->actions().value(place);
}

// The windowed services, remembering what the export dialog left in its fields.
class TWatchedQtUi : public QtUiServices {
 public:
  std::optional<TExportSettings> ExportLeft;
  bool RunDialog(std::type_index type, void* fields) override {
    const bool ok = QtUiServices::RunDialog(type, fields);
    if (ok && type == typeid(TExportAudioFields)) ExportLeft = static_cast<TExportAudioFields*>(fields)->Settings;
    return ok;
  }
};

class MainWindowAcceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTestSoundFont)) GTEST_SKIP() << kTestSoundFont << " is needed (scripts/setup)";
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    Mid = home.Path + "trio.mid";
    fs::copy_file(std::string(ZARVO_TEST_DATA) + "/midi/gmtrio.mid", Mid);
    // The windowed services answer from the first moment, as in the program.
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
      if (Seq) {
        if (Seq->Playing) Seq->Stop();
        Seq->Modified = 0;
      }
      InstallUiServices(&*Headless);  // no questions while it shuts down
      Window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Window.reset();
      ShutdownSequence();
      FinalizeUnits();
    }
    // The program's services are left as the next test expects them.
    ProjectFactories() = SavedFactories;
    ShutdownHooks() = SavedShutdownHooks;
  }

  // The item as the user reaches it: each menu on the way is opened first.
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
    EXPECT_TRUE(Answers.Done()) << "answered: " << Answers.Answered.join("; ").toStdString();
    EXPECT_TRUE(Answers.Unexpected.isEmpty()) << "unexpected: " << Answers.Unexpected.join("; ").toStdString();
    EXPECT_TRUE(Answers.Stuck.isEmpty()) << "did not close: " << Answers.Stuck.join("; ").toStdString();
  }
  // File > Open of the MIDI file through the open dialog, converted onto one GM card.
  void OpenMidiFile(std::function<void(QWidget&)> lookAtConvert = {}) {
    Answers.Then("open", TypeFileName(Mid));
    Answers.Then("convert", ConvertOntoOneCard(kTestSoundFont, std::move(lookAtConvert)));
    Trigger("File/Open");
    ExpectAllAnswered();
  }
  TAForm_Sequencer* Arrangement() {
    for (TAForm_Sequencer* s : Window->findChildren<TAForm_Sequencer*>())
      if (s->isVisible()) return s;
    return nullptr;
  }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome home;
  ScopedHeadlessUi Headless;
  TWatchedQtUi QtUi;
  TAcceptanceModalAnswers Answers;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
  std::string Mid;
};

}  // namespace

TEST_F(MainWindowAcceptance, OpenConvertPlayEditSaveAndReopen) {
  TSequencer& seq = *Seq;
  Screenshots(*Window, "main_window");
  OpenMidiFile([](QWidget& convert) { Screenshots(convert, "import_midi_dialog"); });

  // One General MIDI card with the test SoundFont plays every track.
  std::set<std::string> names;
  TSynthCardLink* card = nullptr;
  for (int i = 0; i < seq.Tracks->Count(); ++i) {
    TSequencerTrack* t = seq.Tracks->GetTrack(i);
    if (t->Clips().Count() == 0) continue;
    names.insert(t->Name);
    ASSERT_NE(t->OutputCard, nullptr) << t->Name;
    if (!card) card = t->OutputCard;
    EXPECT_EQ(t->OutputCard, card) << t->Name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"Piano", "Bass", "Drums"}));
  auto* sampler = dynamic_cast<TSamplerEngine*>(Window->FileProject()->SamplerEngine());
  ASSERT_NE(sampler, nullptr);
  TSamplerBank* bank = sampler->Banks.FindById(0);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(fs::path(bank->FileName).filename(), fs::path(kTestSoundFont).filename());

  // The arrangement shows each track's row and its clip inside the clip area.
  Trigger("View/Sequencer");
  TAForm_Sequencer* arrangement = Arrangement();
  ASSERT_NE(arrangement, nullptr);
  arrangement->resize(1000, 500);
  QApplication::processEvents();
  TArrangementWindow* view = TArrangementWindow::Of(*arrangement);
  ASSERT_NE(view, nullptr);
  TTrackMaster& tm = *seq.TrackMaster;
  const std::vector<TTrackClip*> clips = AllClips(seq);
  ASSERT_EQ(clips.size(), 3u);
  int trackRows = 0;
  for (const TArrRow& r : tm.Lay.Rows) trackRows += r.IsTrack && r.Shown;
  EXPECT_GE(trackRows, 3);
  for (TTrackClip* c : clips) {
    const TArrClipBox* box = nullptr;
    for (const TArrClipBox& b : tm.Lay.Clips)
      if (b.Clip == c) box = &b;
    ASSERT_NE(box, nullptr) << "clip " << c->ClipId << " not drawn";
    EXPECT_FALSE(box->Visible.IsEmpty());
    EXPECT_TRUE(tm.Lay.ClipArea.Contains(box->Visible.Left, box->Visible.Top));
  }
  Screenshots(*arrangement, "arrangement");

  // Play is heard from the first seconds and moves the song position.
  TPlayed played = PlayFor(*Window, seq, 5000);
  EXPECT_GT(played.RmsDb, -50.0);
  EXPECT_GT(played.PositionAfter, 0);

  // The piano clip dragged one bar to the right with the mouse.
  TTrackClip* piano = ClipOfTrack(seq, "Piano");
  ASSERT_NE(piano, nullptr);
  const int64_t start = piano->GetStart();
  const int32_t bar = seq.TPQN * 4;
  const int32_t pianoId = piano->ClipId;
  QWidget* area = arrangement->ClientArea();
  TArrRect box;
  for (const TArrClipBox& b : tm.Lay.Clips)
    if (b.Clip == piano) box = b.Visible;
  const QPoint from(box.Left + 10, (box.Top + box.Bottom) / 2);
  QTest::mouseMove(area, from);
  QTest::mouseClick(area, Qt::LeftButton, {}, from);
  QApplication::processEvents();
  ASSERT_TRUE(piano->Selected);
  const int dx = tm.TickToX(static_cast<int32_t>(start + bar)) - tm.TickToX(static_cast<int32_t>(start));
  const QPoint to(from.x() + dx, from.y());
  QTest::mousePress(area, Qt::LeftButton, {}, from);
  QTest::mouseMove(area, QPoint(from.x() + dx / 2, from.y()));
  QTest::mouseMove(area, to);
  QTest::mouseRelease(area, Qt::LeftButton, {}, to);
  QApplication::processEvents();
  ASSERT_EQ(piano->GetStart(), start + bar) << view->StatusText().toStdString();

  // Undone and redone from the Edit menu.
  QAction* undo = EditItem(*Window, 0);
  ASSERT_TRUE(undo && undo->isEnabled());
  undo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(piano->GetStart(), start);
  QAction* redo = EditItem(*Window, 1);
  ASSERT_TRUE(redo && redo->isEnabled());
  redo->trigger();
  QApplication::processEvents();
  ASSERT_EQ(ClipOfTrack(seq, "Piano")->GetStart(), start + bar);

  // The piano roll of the selected clip, from the transport's "Clips" button.
  QWidget* clipsButton = TransportButton(*Window, "btnEditTrack");
  ASSERT_NE(clipsButton, nullptr);
  QTest::mouseClick(clipsButton, Qt::LeftButton);
  QApplication::processEvents();
  TAForm_ClipEditor* editor = nullptr;
  for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  Screenshots(*editor, "piano_roll");
  editor->close();
  QApplication::processEvents();

  // The mixer from the transport's "Mixer" button: one strip per track, each metering its card.
  QWidget* mixerButton = TransportButton(*Window, "QuickButtonMixer");
  ASSERT_NE(mixerButton, nullptr);
  QTest::mouseClick(mixerButton, Qt::LeftButton);
  QApplication::processEvents();
  TAAForm_Mixer* mixer = Window->findChild<TAAForm_Mixer*>("AAForm_Mixer");
  ASSERT_NE(mixer, nullptr);
  ASSERT_TRUE(mixer->isVisible());
  ASSERT_EQ(static_cast<int>(mixer->Strips().size()), seq.Tracks->Count());
  for (const auto& strip : mixer->Strips()) EXPECT_GE(strip.CardId, 0);
  Screenshots(*mixer, "mixer");
  mixer->close();
  QApplication::processEvents();

  // Saved (the imported song has no name yet: the save dialog asks), closed, reopened.
  const std::string song = home.Path + "trio.cmc";
  Answers.Then("save", TypeFileName(song));
  Trigger("File/Save");
  ExpectAllAnswered();
  ASSERT_TRUE(fs::exists(song));
  EXPECT_EQ(seq.Modified, 0);
  Trigger("File/New");
  ASSERT_EQ(AllClips(seq).size(), 0u);
  Answers.Then("reopen", TypeFileName(song));
  Trigger("File/Open");
  ExpectAllAnswered();
  EXPECT_EQ(seq.FileName, song);
  TTrackClip* moved = ClipOfTrack(seq, "Piano");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetStart(), start + bar);
  EXPECT_EQ(moved->ClipId, pianoId);
  ASSERT_EQ(AllClips(seq).size(), 3u);
  played = PlayFor(*Window, seq, 5000);
  EXPECT_GT(played.RmsDb, -50.0);
  EXPECT_GT(played.PositionAfter, 0);
}

// File > Export Audio through its dialog and its progress window, which keeps
// the main window from taking input while it is up; the WAV has the length of
// the range the dialog chose and sounds as zarvo-batch renders the same file.
TEST_F(MainWindowAcceptance, ExportAudioWritesTheSongAsTheBatchRenderDoes) {
  if (!DialogAvailable<TExportAudioFields>()) GTEST_SKIP() << "the export dialog is not registered";
  TSequencer& seq = *Seq;
  OpenMidiFile();
  ASSERT_EQ(AllClips(seq).size(), 3u);

  const std::string wav = home.Path + "trio.wav";
  bool probed = false, startedWhileUp = false;
  Answers.Then("export", ExportTo(wav, [](QWidget& dialog) { Screenshots(dialog, "export_dialog"); }));
  Answers.Then(
      "progress",
      [&](QWidget& progress) {
        if (!progress.isVisible()) return;
        Screenshots(progress, "export_progress");
        // A click on Play through the window system, as the user's would come.
        QWidget* play = TransportButton(*Window, "btnPlay");
        ASSERT_TRUE(play && Window->windowHandle());
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, play->mapTo(Window.get(), play->rect().center()));
        startedWhileUp = seq.Playing;
        probed = true;
      },
      true);
  Trigger("File/Export Audio...");
  ExpectAllAnswered();
  EXPECT_TRUE(probed) << "the progress window was not up while the export ran";
  EXPECT_FALSE(startedWhileUp) << "the main window took a click while the progress window was up";
  if (seq.Playing) seq.Stop();

  ASSERT_TRUE(QtUi.ExportLeft);
  const TExportSettings& settings = *QtUi.ExportLeft;
  EXPECT_EQ(settings.FileName, wav);
  int rate = 0;
  const std::vector<double> ours = ReadWaveMono(wav, rate);
  ASSERT_GT(rate, 0) << wav << " does not read";
  const double seconds = double(ours.size()) / rate;
  EXPECT_NEAR(seconds, ExportRenderLengthMs(seq, settings) / 1000.0, 0.5);
  EXPECT_GE(seconds, 11.5);  // the six bars at 120 BPM

  const std::string batch = home.Path + "batch.wav";
  const std::string cmd = "ZARVO_HOME='" + home.Path + "batch-home' '" + ZARVO_BATCH_EXE + "' render '" + Mid + "' '" +
                          batch + "' --soundfont '" + kTestSoundFont + "' --rate " + std::to_string(rate) +
                          " --tail " + std::to_string(settings.Tail) + " 2>/dev/null";
  fs::create_directories(home.Path + "batch-home");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  int batchRate = 0;
  const std::vector<double> theirs = ReadWaveMono(batch, batchRate);
  ASSERT_EQ(batchRate, rate);
  EXPECT_GE(Correlation(LoudnessPerSecond(ours, rate), LoudnessPerSecond(theirs, rate)), 0.9);
}

// File > Export Audio with "Import into audio files" and "Open in editor after
// import" ticked: the written file joins the song's audio files and opens in
// the wave editor.
TEST_F(MainWindowAcceptance, ExportAudioOpensTheImportedFileInTheWaveEditor) {
  if (!DialogAvailable<TExportAudioFields>()) GTEST_SKIP() << "the export dialog is not registered";
  TSequencer& seq = *Seq;
  OpenMidiFile();
  const std::string wav = home.Path + "edited.wav";
  Answers.Then("export", ExportTo(wav, [](QWidget& dialog) {
                 auto* form = qobject_cast<TModalForm_ExportToAudioFile*>(&dialog);
                 ASSERT_NE(form, nullptr) << TAcceptanceModalAnswers::Describe(&dialog).toStdString();
                 if (!form->cbxAutoImportFile->isChecked()) form->cbxAutoImportFile->click();
                 ASSERT_TRUE(form->cbxAutoEditFile->isEnabled()) << "Open in editor after import";
                 if (!form->cbxAutoEditFile->isChecked()) form->cbxAutoEditFile->click();
               }));
  Answers.Then("progress", [](QWidget&) {}, true);
  QString caption;
  uint32_t frames = 0;
  Answers.Then("editor", [&](QWidget& modal) {
    auto* editor = qobject_cast<TWaveEditorWindow*>(&modal);
    ASSERT_NE(editor, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    caption = editor->windowTitle();
    frames = editor->View()->ViewPort()->Panel()->Wave()->FrameCount();
    editor->close();
  });
  Answers.Then("progress again", [](QWidget&) {}, true);  // in front again once the editor is closed
  Trigger("File/Export Audio...");
  ExpectAllAnswered();
  EXPECT_TRUE(caption.contains("edited.wav")) << caption.toStdString();
  EXPECT_GT(frames, 10u * 44100u) << "the six bars of the song";
  ASSERT_NE(seq.AudioFiles, nullptr);
  EXPECT_GE(seq.AudioFiles->FindFile(wav), 0) << "the file is not in the song's audio files";
}

// Piano and bass of the imported song frozen from the track menu: played from
// the start, the song sounds as it did live (the drums still play live). The
// freeze undone, its file stays while Redo can bring it back and goes with the song.
TEST_F(MainWindowAcceptance, FrozenTracksPlayAsTheLiveSong) {
  TSequencer& seq = *Seq;
  OpenMidiFile();
  ASSERT_EQ(AllClips(seq).size(), 3u);
  Trigger("View/Sequencer");
  TAForm_Sequencer* arrangement = Arrangement();
  ASSERT_NE(arrangement, nullptr);
  arrangement->resize(1000, 500);
  QApplication::processEvents();
  const int rate = SilentDevice()->Rate;
  const std::vector<double> live = PlayedFromStart(*Window, 12000);

  TTrackMaster& tm = *seq.TrackMaster;
  tm.Layout();
  const TArrRow* row = tm.RowOf(TrackNamed(seq, "Piano"));
  ASSERT_NE(row, nullptr);
  const QPoint at(tm.TickToX(2 * seq.TPQN), (row->Lane.Top + row->Lane.Bottom) / 2);
  Answers.Then("freeze", [](QWidget& modal) {
    auto* dialog = qobject_cast<TfrmOfflineTracks*>(&modal);
    ASSERT_NE(dialog, nullptr) << TAcceptanceModalAnswers::Describe(&modal).toStdString();
    for (int i = 0; i < dialog->lbTracks->count(); ++i) {
      const QString name = dialog->lbTracks->item(i)->text();
      dialog->lbTracks->item(i)->setSelected(name == "Piano" || name == "Bass");
    }
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
  });
  QString seen;
  EXPECT_TRUE(mainwindowtest::ChooseFromPopup(arrangement->ClientArea(), at, {"Track", "Freeze Track/s..."}, seen))
      << seen.toStdString();
  ExpectAllAnswered();
  ASSERT_TRUE(TrackNamed(seq, "Piano")->OfflineTrack && TrackNamed(seq, "Bass")->OfflineTrack);
  EXPECT_FALSE(TrackNamed(seq, "Drums")->OfflineTrack);
  ASSERT_EQ(seq.FrozenTracks->Count(), 1);
  ASSERT_FALSE(seq.FrozenTracks->Get(0)->Clips.empty());
  const std::string file = seq.FrozenTracks->Get(0)->Clips[0]->FileName;
  ASSERT_TRUE(fs::exists(file));

  const std::vector<double> frozen = PlayedFromStart(*Window, 12000);
  EXPECT_GE(Correlation(LoudnessPerSecond(live, rate), LoudnessPerSecond(frozen, rate)), 0.99);
  // As loud as live: not the whole song again over the drums still playing
  // live, nor the master's volume twice (once in the file, once on playback).
  EXPECT_NEAR(RmsDb(frozen), RmsDb(live), 0.5);

  QAction* undo = EditItem(*Window, 0);
  ASSERT_TRUE(undo && undo->isEnabled());
  undo->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(TrackNamed(seq, "Piano")->OfflineTrack);
  EXPECT_TRUE(fs::exists(file));
  seq.Modified = 0;
  Trigger("File/New");
  EXPECT_FALSE(fs::exists(file));
}

namespace {

// A format-1 MIDI file at 96 ticks a quarter and 120 BPM; each track's
// events are (tick, bytes) in time order.
using TMidiEvents = std::vector<std::pair<uint32_t, std::string>>;
std::string MidiFileBytes(const std::vector<TMidiEvents>& tracks) {
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  auto varLen = [](uint32_t v) {
    std::string s(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) s.insert(s.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return s;
  };
  std::string out = "MThd" + be(6, 4) + be(1, 2) + be(static_cast<uint32_t>(tracks.size()), 2) + be(96, 2);
  for (const TMidiEvents& events : tracks) {
    std::string body;
    uint32_t at = 0;
    for (const auto& [tick, bytes] : events) {
      body += varLen(tick - at) + bytes;
      at = tick;
    }
    body += varLen(0) + std::string("\xFF\x2F\x00", 3);
    out += "MTrk" + be(static_cast<uint32_t>(body.size()), 4) + body;
  }
  return out;
}

std::string Midi(int status, int a, int b = -1) {
  std::string s{static_cast<char>(status), static_cast<char>(a)};
  if (b >= 0) s += static_cast<char>(b);
  return s;
}

}  // namespace

// A MIDI file opened with the "Convert Midi File" defaults, saved as a song
// and opened again exports the same samples: a hard-right melody whose chords
// hold more notes than a channel's own voices, its volume changing as it plays.
TEST_F(MainWindowAcceptance, AnImportedSongSavedAndReopenedExportsTheSameSamples) {
  if (!DialogAvailable<TExportAudioFields>()) GTEST_SKIP() << "the export dialog is not registered";
  TMidiEvents melody = {{0, "\xFF\x03\x08Melody 1"}, {0, Midi(0xC0, 0)}, {0, Midi(0xB0, 7, 100)}, {0, Midi(0xB0, 10, 127)}};
  for (uint32_t chord = 0; chord < 4; ++chord) {
    const uint32_t on = 384 + chord * 192;
    if (chord == 2) melody.push_back({on, Midi(0xB0, 7, 70)});
    for (int k = 0; k < 12; ++k) melody.push_back({on, Midi(0x90, 48 + 2 * k + static_cast<int>(chord), 100)});
    for (int k = 0; k < 12; ++k) melody.push_back({on + 180, Midi(0x80, 48 + 2 * k + static_cast<int>(chord), 0)});
  }
  const TMidiEvents tempo = {{0, std::string("\xFF\x51\x03\x07\xA1\x20", 6)}};
  Mid = home.Path + "melody.mid";
  std::ofstream(Mid, std::ios::binary) << MidiFileBytes({tempo, melody});
  OpenMidiFile([](QWidget& modal) {
    auto* dialog = qobject_cast<TfrmImportMidiFile*>(&modal);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->Button5, Qt::LeftButton);  // "Defaults"
    dialog->InstrBank->selectAll();
    QTest::keyClick(dialog->InstrBank, Qt::Key_Delete);
    QTest::keyClicks(dialog->InstrBank, kTestSoundFont);
  });
  ASSERT_EQ(AllClips(*Seq).size(), 1u);
  auto exported = [&](const std::string& wav) {
    Answers.Then("export", ExportTo(wav));
    Answers.Then("progress", [](QWidget&) {}, true);
    Trigger("File/Export Audio...");
    ExpectAllAnswered();
    int rate = 0;
    return ReadWaveMono(wav, rate);
  };
  const std::vector<double> before = exported(home.Path + "before.wav");

  const std::string song = home.Path + "melody.cmc";
  Answers.Then("save", TypeFileName(song));
  Trigger("File/Save As ...");
  Trigger("File/New");
  Answers.Then("reopen", TypeFileName(song));
  Trigger("File/Open");
  ExpectAllAnswered();
  ASSERT_EQ(Seq->FileName, song);
  const std::vector<double> after = exported(home.Path + "after.wav");

  ASSERT_GT(before.size(), 44100u * 4);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_GT(RmsDb(before), -50.0) << "the song is not heard";
  size_t first = 0;
  while (first < before.size() && before[first] == after[first]) ++first;
  EXPECT_EQ(first, before.size()) << "differs from sample " << first;
}
