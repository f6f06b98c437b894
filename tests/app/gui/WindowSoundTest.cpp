// The program's other windows as a musician uses them, each listened to at
// the silent device's output: what a window plays must come out there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/WaveEffectLink.h"
#include "audio/WaveSaveTypes.h"
#include "audio/WaveFile.h"
#include "cards/effects/FXPan1.h"
#include "dialogs/gui/AudioFileFxDlg.h"
#include "dialogs/gui/LinkClipsDlg.h"
#include "app/DeltaApplication.h"
#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/PluginChooserDialog.h"
#include "rack/gui/RackView.h"
#include "rack/MidiKeyboard.h"
#include "rack/Synth.h"
#include "rack/WaveEffectHost.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SoundFont2Writer.h"
#include "base/Streams.h"
#include "song/SequencerTrack.h"
#include "song/SongAudioPool.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackList.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SpeedButtonX.h"
#include "ui/gui/VirtualKeys.h"
#include "views/gui/AudioFilePoolWindow.h"
#include "views/gui/OscilloscopeWindow.h"
#include "views/gui/SamplerWindow.h"
#include "views/gui/WaveEditorWindow.h"

namespace windowsound {
namespace {

using namespace mainwindowtest;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// A 16-bit stereo WAV of a sine at the amplitude; the file's RMS.
double WriteSineWave(const std::string& path, int rate, double seconds, double hz, double amplitude) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  std::vector<int16_t> data(size_t{frames} * 2);
  double sum = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * hz * i / rate)));
    data[2 * i] = data[2 * i + 1] = v;
    sum += 2.0 * (v / 32768.0) * (v / 32768.0);
  }
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = frames * 4;
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(data.data()), bytes);
  return std::sqrt(sum / (2.0 * frames));
}

// The open file dialog answered by typing the name and pressing its accept button.
TModalAnswers::TAnswer TypeFileName(const std::string& path) {
  return [path](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(name && buttons);
    name->setText(QString::fromStdString(path));
    for (QAbstractButton* b : buttons->buttons())
      if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
  };
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Count;
    return false;
  }
};

struct TLevel {
  double Rms = 0;
  size_t Values = 0;
  void Add(const float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i) Rms += double(v[i]) * v[i];
    Values += static_cast<size_t>(n);
  }
  double Db() const { return Values ? 20 * std::log10(std::sqrt(Rms / double(Values)) + 1e-12) : -200; }
};

double Db(double rms) { return 20 * std::log10(rms + 1e-12); }

// The device's next ms of sound: the left channel alone, and the level of both.
std::vector<double> Listen(int ms, TLevel* level = nullptr) {
  std::vector<double> left;
  TEnginePump pump;
  pump.Run(ms, [&](const float* v, int32_t n) {
    for (int32_t i = 0; i + 1 < n; i += 2) left.push_back(v[i]);
    if (level) level->Add(v, n);
  });
  return left;
}

// The fundamental by autocorrelation: the shortest period (40..2000 Hz) whose
// normalised correlation comes within 5% of the best one.
double PitchHz(const std::vector<double>& x, double rate) {
  const size_t minLag = static_cast<size_t>(rate / 2000), maxLag = static_cast<size_t>(rate / 40);
  if (x.size() < 3 * maxLag) return 0;
  const size_t n = x.size() - maxLag - 1;
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0;
  for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    best = std::max(best, r[lag]);
  }
  for (size_t lag = minLag + 1; lag <= maxLag; ++lag)
    if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double d = a - 2 * b + c;
      return rate / (static_cast<double>(lag) + (d != 0 ? 0.5 * (a - c) / d : 0.0));
    }
  return 0;
}

double NoteHz(double rootHz, int rootNote, int note) { return rootHz * std::pow(2.0, (note - rootNote) / 12.0); }

// The note the PC keyboard's Z key plays now.
int NoteOfZ(TSynth& rack) {
  return PCKeyToMapIndex(VirtualKey(Qt::Key_Z)) + 12 * rack.Keyboard.Octave() + rack.Keyboard.Transpose();
}

TSynth* ProjectRack(TSequencer& seq) { return dynamic_cast<TSynth*>(seq.Synth); }

// The card of the track the Track menu just made.
TDSPPLuginX* NewTrackCard(TSequencer& seq, TSynth& rack) {
  TSequencerTrack* track = seq.Tracks->GetTrack(seq.Tracks->Count() - 1);
  for (int32_t k = 0; track && k < rack.CardCount(); ++k)
    if (const TSynthCardSlot& slot = rack.SlotAt(k); slot.Id == track->Port && slot.Card()) return slot.Card();
  return nullptr;
}

void Note(TDSPPLuginX& card, int note, bool on) {
  card.MidiIn(TSynthCardEventData{static_cast<int16_t>(on ? midi::kNoteOn : midi::kNoteOff),
                                  static_cast<int16_t>(note), static_cast<int16_t>(on ? 100 : 0), 0});
}

void MakeActive(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  QApplication::processEvents();
}

// A key as the window in front gets it: at its focused control.
void Key(QWidget* window, bool down) {
  QWidget* at = QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget())
                    ? QApplication::focusWidget()
                    : window;
  if (down)
    QTest::keyPress(at, Qt::Key_Z);
  else
    QTest::keyRelease(at, Qt::Key_Z);
}


void SendMouse(QWidget& w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

void Drag(QWidget& w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from);
  SendMouse(w, QEvent::MouseMove, to);
  SendMouse(w, QEvent::MouseButtonRelease, to);
}

QTreeWidgetItem* FindItem(QTreeWidgetItem* root, const QString& text) {
  if (root->text(0) == text) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QTreeWidgetItem* f = FindItem(root->child(i), text)) return f;
  return nullptr;
}

// The rack window's "Plugin Explorer" with the card of that caption inserted
// from the chooser; the new card's id, -1 when none came.
int32_t AddFromChooser(TAForm_Synth& window, TSynth& rack, const std::string& caption) {
  TModalAnswers modals;
  modals.Then([&](QWidget& w) {
    auto* chooser = qobject_cast<TAForm_SelectVST*>(&w);
    ASSERT_NE(chooser, nullptr);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < chooser->Tree()->topLevelItemCount() && !node; ++i)
      node = FindItem(chooser->Tree()->topLevelItem(i), QString::fromStdString(caption));
    ASSERT_NE(node, nullptr) << caption;
    chooser->Tree()->setCurrentItem(node);
    chooser->InsertSelected(true);
    if (chooser->isVisible()) chooser->reject();
  });
  emit window.pmSynths->aboutToShow();
  QAction* explorer = window.pmSynths->findChild<QAction*>("miPluginExplorer");
  EXPECT_TRUE(explorer && explorer->isEnabled());
  if (!explorer) return -1;
  const int before = rack.CardCount();
  explorer->trigger();
  QApplication::processEvents();
  return rack.CardCount() == before + 1 ? rack.SlotAt(before).Id : -1;
}

// Each synth track's card id, by track.
std::map<const TSequencerTrack*, int16_t> TrackPorts(TSequencer& seq) {
  std::map<const TSequencerTrack*, int16_t> ports;
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (const TSequencerTrack* t = seq.Tracks->GetTrack(i); t->TrackType == ttSynth) ports[t] = t->Port;
  return ports;
}

// The item of a window's menu bar along the captions, each menu opened on the way.
QAction* MenuBarItem(QWidget& window, const QStringList& path) {
  auto* bar = window.findChild<QMenuBar*>();
  if (!bar) return nullptr;
  QList<QAction*> level = bar->actions();
  QAction* found = nullptr;
  for (const QString& caption : path) {
    found = nullptr;
    for (QAction* a : level)
      if (QString(a->text()).remove('&') == caption) found = a;
    if (!found) return nullptr;
    if (QMenu* m = found->menu()) {
      emit m->aboutToShow();
      level = m->actions();
    }
  }
  return found;
}

class WindowSound : public TMainWindowTest {
 protected:
  // Tools > Ondrix on WAV, body run inside the editor's own loop with its master
  // volume at full; the editor is stopped and closed whatever happens in body, so
  // a fault never hangs the test. False when body never ran.
  bool InOndrix(TModalAnswers& answers, const std::string& wav,
                const std::function<void(TWaveEditorWindow&, TWaveFileObject&)>& body);
};

bool WindowSound::InOndrix(TModalAnswers& answers, const std::string& wav,
                           const std::function<void(TWaveEditorWindow&, TWaveFileObject&)>& body) {
  answers.Then(TypeFileName(wav));
  bool ran = false;
  answers.Then([&](QWidget& modal) {
    auto* editor = qobject_cast<TWaveEditorWindow*>(&modal);
    ASSERT_NE(editor, nullptr) << modal.metaObject()->className();
    struct TCloser {
      TWaveEditorWindow* W;
      ~TCloser() {
        W->Button("Stop")->Click();
        W->close();
      }
    } closer{editor};
    for (QSlider* s : editor->findChildren<QSlider*>())
      if (s->toolTip() == "Master wave output volume") s->setValue(100);
    body(*editor, *editor->View()->ViewPort()->Panel()->Wave());
    ran = true;
  });
  Trigger("Tools/Ondrix");
  return ran;
}

}  // namespace

// Tools > Ondrix: a WAV opened, a part selected with the mouse, Play pressed:
// the file is heard at its own level and speed on a device running at another
// rate, and the play cursor is redrawn as it moves.
TEST_F(WindowSound, WaveEditorPlaysTheSelectionAtTheDevice) {
  TSPSilentAudioDriver* device = SilentDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetOutputSampleRate(48000));
  const std::string wav = Home.Path + "sine.wav";
  const double fileRms = WriteSineWave(wav, 44100, 3.0, 440.0, 0.5);

  TModalAnswers answers;
  EXPECT_TRUE(InOndrix(answers, wav, [&](TWaveEditorWindow& window, TWaveFileObject& wave) {
    TWaveEditorWindow* editor = &window;
    editor->resize(900, 500);
    QApplication::processEvents();
    TWaveEditorPanel* panel = editor->View()->ViewPort()->Panel();
    const QRect r = panel->WaveRect();
    const QPoint from(r.left() + r.width() / 4, r.center().y()), to(r.left() + r.width() * 3 / 4, r.center().y());
    QTest::mouseClick(panel, Qt::LeftButton, {}, from);  // the play position
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    QTest::mouseMove(panel, to);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, to);
    ASSERT_GT(wave.SelEnd, wave.SelStart + 44100u);
    ASSERT_NEAR(wave.PlayPosition, wave.SelStart, 1000);
    QTest::mouseClick(editor->Button("Play"), Qt::LeftButton);
    ASSERT_TRUE(editor->ButtonOn("Play"));
    QApplication::processEvents();

    TLevel level;
    double start = 0, end = 0;
    {
      TEnginePump pump;
      pump.Paced = true;  // the wave is read ahead by its own thread, as on a sound card
      // A buffer the device's own thread was rendering when the pump took over
      // may still land: measure from a settled start.
      pump.Run(20, [](const float*, int32_t) {});
      start = wave.PlayPosition;
      pump.Run(500, [&](const float* v, int32_t n) { level.Add(v, n); });
      // Read before the pump hands the device back: its thread's first buffer plays on.
      end = wave.PlayPosition;
    }
    EXPECT_NEAR(level.Db(), Db(fileRms), 1.0);
    // 500 ms of a 44.1 kHz file, whatever the device's rate.
    EXPECT_NEAR(end - start, 22050.0, 221.0);

    QApplication::processEvents();
    TPaintCounter paints(panel);
    for (int i = 0; i < 200 && paints.Count == 0; ++i) QTest::qWait(10);
    EXPECT_GT(paints.Count, 0) << "the play cursor was not redrawn";
  }));
}


// Tools > Ondrix: a part dragged out with the mouse and the green Play pressed
// plays that part once, from its start to its end, wherever the play position was.
TEST_F(WindowSound, WaveEditorPlayPlaysTheSelectedPartOnce) {
  const std::string wav = Home.Path + "tone.wav";
  const double fileRms = WriteSineWave(wav, 44100, 3.0, 440.0, 0.5);
  TModalAnswers answers;
  EXPECT_TRUE(InOndrix(answers, wav, [&](TWaveEditorWindow& editor, TWaveFileObject& wave) {
    editor.resize(900, 500);
    QApplication::processEvents();
    TWaveEditorPanel* panel = editor.View()->ViewPort()->Panel();
    const QRect r = panel->WaveRect();
    const QPoint from(r.left() + r.width() / 2, r.center().y()), to(r.left() + r.width() * 3 / 4, r.center().y());
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    QTest::mouseMove(panel, to);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, to);
    ASSERT_GT(wave.SelStart, 44100u);
    ASSERT_GT(wave.SelEnd, wave.SelStart + 22050u);
    ASSERT_LT(wave.PlayPosition, 1000.0) << "the play position stays where it was";
    QTest::mouseClick(editor.Button("Play"), Qt::LeftButton);
    QApplication::processEvents();
    TLevel level, after;
    double start = 0;
    {
      TEnginePump pump;
      pump.Paced = true;
      pump.Run(20, [](const float*, int32_t) {});
      start = wave.PlayPosition;
      pump.Run(300, [&](const float* v, int32_t n) { level.Add(v, n); });
      for (int k = 0; k < 14; ++k) {  // the part's end (0.75 s) passes, and the window hears of it
        pump.Run(50, [](const float*, int32_t) {});
        QApplication::processEvents();
      }
      pump.Run(400, [&](const float* v, int32_t n) { after.Add(v, n); });
    }
    EXPECT_NEAR(start, wave.SelStart, 4410.0) << "it starts at the part's start";
    EXPECT_NEAR(level.Db(), Db(fileRms), 1.0);
    EXPECT_LT(after.Db(), -80.0) << "it ends at the part's end";
    for (int i = 0; i < 50 && editor.ButtonOn("Play"); ++i) QTest::qWait(10);
    EXPECT_FALSE(editor.ButtonOn("Play"));
  }));
}

// Tools > Ondrix, File > Export/Save As... once for each type the dialog
// lists, that type chosen in its list and the name typed without one: each
// file is written as the type chosen and reads back as it (MP3 by mpg123).
TEST_F(WindowSound, WaveEditorSavesAsEachListedTypeAndItReadsBackAsThatType) {
  ASSERT_EQ(std::system("command -v mpg123 >/dev/null 2>&1"), 0) << "mpg123 is missing: run scripts/setup";
  const std::string wav = Home.Path + "take.wav";
  WriteSineWave(wav, 44100, 0.5, 440.0, 0.5);
  const QStringList types = QString(kWaveSaveTypesFilter).split(";;");
  ASSERT_GE(types.size(), 8);
  TModalAnswers answers;
  std::vector<std::string> saved;
  EXPECT_TRUE(InOndrix(answers, wav, [&](TWaveEditorWindow& editor, TWaveFileObject&) {
    for (int i = 0; i < types.size(); ++i) {
      const std::string bare = Home.Path + "saved" + std::to_string(i);
      answers.Then([&, type = types[i], bare](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        dialog->selectNameFilter(type);
        emit dialog->filterSelected(type);
        TypeFileName(bare)(modal);
      });
      QAction* saveAs = MenuBarItem(editor, {"File", "Export/Save As..."});
      ASSERT_TRUE(saveAs && saveAs->isEnabled());
      saveAs->trigger();
      QApplication::processEvents();
      const std::string ext = types[i].section('(', 1).section(' ', 0, 0).section(')', 0, 0).mid(1).toStdString();
      saved.push_back(bare + ext);
      EXPECT_TRUE(fs::exists(saved.back())) << saved.back() << " (" << types[i].toStdString() << ")";
    }
  }));
  ASSERT_EQ(saved.size(), static_cast<size_t>(types.size()));
  for (const std::string& name : saved) {
    SCOPED_TRACE(name);
    if (!fs::exists(name)) continue;
    if (fs::path(name).extension() == ".mp3") {
      const std::string decoded = name + ".wav";
      ASSERT_EQ(std::system(("mpg123 -q -w '" + decoded + "' '" + name + "' 2>/dev/null").c_str()), 0);
      sndfile::SF_INFO info{};
      sndfile::SNDFILE* f = sndfile::sf_open(decoded.c_str(), sndfile::SFM_READ, &info);
      ASSERT_NE(f, nullptr);
      sndfile::sf_close(f);
      EXPECT_GE(info.frames, 22050);
      continue;
    }
    sndfile::SF_INFO info{};
    sndfile::SNDFILE* f = sndfile::sf_open(name.c_str(), sndfile::SFM_READ, &info);
    ASSERT_NE(f, nullptr) << "not readable as its type";
    sndfile::sf_close(f);
    const int32_t major = fs::path(name).extension() == ".wav" ? 0x010000 : SndFileFormatForName(name) & 0xFF0000;
    EXPECT_EQ(info.format & 0xFF0000, major);
    EXPECT_EQ(info.frames, 22050);
    EXPECT_EQ(info.channels, 2);
  }
}

// The shown card window (its panel) of a card, or null.
TAAForm_InternalPlugin* ShownCardWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TAAForm_InternalPlugin*>(w); p && p->isVisible()) return p;
  return nullptr;
}

// Left and right levels of interleaved stereo, in dB.
struct TStereoDb {
  double Left = -200, Right = -200;
};
TStereoDb StereoDb(const std::vector<float>& v) {
  double l = 0, r = 0;
  const size_t frames = v.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    l += double(v[2 * i]) * v[2 * i];
    r += double(v[2 * i + 1]) * v[2 * i + 1];
  }
  if (!frames) return {};
  return {Db(std::sqrt(l / double(frames))), Db(std::sqrt(r / double(frames)))};
}

// What the device plays over the next ms, paced as a sound card asks.
TStereoDb ListenStereo(int ms) {
  std::vector<float> heard;
  TEnginePump pump;
  pump.Paced = true;  // the wave is read ahead by its own thread
  pump.Run(40, [](const float*, int32_t) {});  // a buffer already on its way
  pump.Run(ms, [&](const float* v, int32_t n) { heard.insert(heard.end(), v, v + n); });
  return StereoDb(heard);
}

// The pointer as a knob drag reads it, moved by the test.
struct TDragPointer : TSPPointerServices {
  QPoint Pos() override { return At; }
  void SetPos(const QPoint& p) override { At = p; }
  void HideCursor() override {}
  void RestoreCursor() override {}
  uint32_t NowMs() override { return Now; }
  QPoint At{500, 500};
  uint32_t Now = 1000;
};

// Effects › Util › PanMod in the wave editor opened by Tools › Ondrix: the
// card's drawn panel opens in a window of its own beside the editor (its
// child, so it takes input while the editor runs); turning its "Base" knob
// fully left is heard at once while the file plays (the right channel falls
// away), and "Apply Effect..." writes that setting into the selection.
TEST_F(WindowSound, WaveEditorEffectOpensItsPanelWhoseKnobIsHeardAndApplied) {
  const std::string wav = Home.Path + "fx-sine.wav";
  WriteSineWave(wav, 44100, 3.0, 440.0, 0.5);
  TDragPointer pointer;
  InstallSPPointerServices(&pointer);

  TModalAnswers answers;
  EXPECT_TRUE(InOndrix(answers, wav, [&](TWaveEditorWindow& window, TWaveFileObject& wave) {
    TWaveEditorWindow* editor = &window;
    wave.SetSelection(0, wave.FrameCount());
    wave.SetPlayPosition(0);

    QAction* panMod = MenuBarItem(*editor, {"Effects", "Util", "PanMod"});
    ASSERT_TRUE(panMod && panMod->isEnabled());
    panMod->trigger();
    QApplication::processEvents();
    IWaveEffectHost* fx = WaveEffectOf(wave);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->CardName(), "PanMod");
    TAAForm_InternalPlugin* panel = ShownCardWindow();
    ASSERT_NE(panel, nullptr) << "the effect opened no panel";
    auto* host = dynamic_cast<TWaveEffectHost*>(fx);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(panel->Card(), host->Card());
    EXPECT_EQ(panel->parentWidget(), editor) << "a window of its own gets no input while the editor runs";
    EXPECT_FALSE(panel->ToolsItem("Change Plugin Port")->isEnabled()) << "a card outside the rack has no port";
    TDSPPLuginX& card = *host->Card();

    QTest::mouseClick(editor->Button("Play"), Qt::LeftButton);
    ASSERT_TRUE(wave.Playing());
    const TStereoDb centred = ListenStereo(300);
    EXPECT_GT(centred.Right, -20.0);
    EXPECT_NEAR(centred.Left, centred.Right, 1.0) << "the balance's centre passes both channels";

    // "Base" dragged down to the left as the user turns it.
    TDSPEditorPanel& drawn = *panel->EditorPanel();
    drawn.grab();  // the first paint places the controls
    constexpr int32_t kBase = FXPan1::TFXPan1::kPos;
    auto* knob = static_cast<TSPThemeGUIControl*>(card.GlobalValues[static_cast<size_t>(kBase)].Control);
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->Caption, "Base");
    const QPoint centre = knob->BoundsRect().center();
    auto send = [&](QEvent::Type type, QPoint at) {
      QMouseEvent e(type, QPointF(at), QPointF(drawn.mapToGlobal(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&drawn, &e);
    };
    send(QEvent::MouseButtonPress, centre);
    for (int step = 1; step <= 400 && card.GetParamNormalized(kBase) > 0.0f; ++step) {
      pointer.Now += 40;
      pointer.At.ry() += 3;  // downwards lowers the value
      send(QEvent::MouseMove, centre + QPoint(0, 3 * step));
    }
    send(QEvent::MouseButtonRelease, centre);
    ASSERT_LT(card.GetParamNormalized(kBase), 0.05f) << "the knob did not turn";
    const TStereoDb left = ListenStereo(300);
    EXPECT_NEAR(left.Left, centred.Left, 1.0);
    EXPECT_LT(left.Right, left.Left - 12.0) << "the turn was not heard while playing";
    QTest::mouseClick(editor->Button("Stop"), Qt::LeftButton);
    ASSERT_FALSE(wave.Playing());

    // Applied: the dialog's OK renders the setting into the selection (a work copy that is not
    // 32-bit float asks first whether to convert it: No).
    if (wave.BitsPerSample() != 32 || wave.Info.Format.FormatTag != kWaveFormatFloat)
      answers.Then([](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        ASSERT_NE(box, nullptr) << w.metaObject()->className();
        box->button(QMessageBox::No)->click();
      });
    answers.Then([](QWidget& w) {
      auto* dialog = qobject_cast<TModalDialog_AudioFileFX*>(&w);
      ASSERT_NE(dialog, nullptr) << w.metaObject()->className();
      dialog->QuickButton6->click();  // "No Fade"
      dialog->cbxMatchAmplitude->setChecked(false);
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    std::vector<float> frames(size_t{wave.FrameCount()} * 2);
    ASSERT_TRUE(wave.ReadStereoFloatBlock(frames.data(), wave.FrameCount(), 0));
    const TStereoDb original = StereoDb({frames.begin() + 44100 * 2, frames.end()});
    QAction* apply = MenuBarItem(*editor, {"Effects", "Apply Effect..."});
    ASSERT_TRUE(apply && apply->isEnabled());
    apply->trigger();
    QApplication::processEvents();
    EXPECT_EQ(WaveEffectOf(wave), nullptr) << "applying frees the effect";
    EXPECT_EQ(ShownCardWindow(), nullptr) << "its panel goes with it";
    ASSERT_TRUE(wave.ReadStereoFloatBlock(frames.data(), wave.FrameCount(), 0));
    const TStereoDb written = StereoDb({frames.begin() + 44100 * 2, frames.end()});  // past the card's first blocks
    // The left channel passes at the card's volume (its knob's default is 3 dB down).
    EXPECT_GT(written.Left, original.Left - 4.0);
    EXPECT_LT(written.Right, written.Left - 12.0) << "the setting was not applied";
  }));
  InstallSPPointerServices(nullptr);
}

// "Insert selection as clip" in the editor of a song's audio file, by the
// tool bar's +C button and by the command menu's item: each goes through the
// "Insert Wave Section As Clip..." dialog onto the audio track chosen there,
// and the song then plays the section at the device.
TEST_F(WindowSound, WaveEditorInsertsTheSelectionAsAClipThatPlays) {
  Trigger("Track/Audio Channel Tracks/1 Track");
  ASSERT_EQ(Seq->Tracks->Count(), 1);
  TSequencerTrack* track = Seq->Tracks->GetTrack(0);
  const std::string wav = Home.Path + "clip-sine.wav";
  WriteSineWave(wav, 44100, 3.0, 440.0, 0.5);
  ASSERT_NE(Seq->AudioFiles, nullptr);
  const int32_t id = Seq->AudioFiles->AddFile(wav);
  ASSERT_GT(id, 0);

  TModalAnswers answers;
  QStringList dialogs;
  auto intoTheTrack = [&](QWidget& w) {
    auto* d = qobject_cast<TfrmInsertAudioClip*>(&w);
    ASSERT_NE(d, nullptr) << w.metaObject()->className();
    dialogs << d->windowTitle();
    d->cmbxTracks->setCurrentIndex(0);
    QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  };
  bool ran = false;
  answers.Then([&](QWidget& modal) {
    auto* editor = qobject_cast<TWaveEditorWindow*>(&modal);
    ASSERT_NE(editor, nullptr) << modal.metaObject()->className();
    struct TCloser {
      TWaveEditorWindow* W;
      ~TCloser() { W->close(); }
    } closer{editor};
    TWaveFileObject& wave = *editor->View()->ViewPort()->Panel()->Wave();
    // The button, then the popup's item, each on its own section.
    answers.Then(intoTheTrack);
    wave.SetSelection(0, 44100);
    TSpeedButtonX* button = editor->Button("Insert selection as clip in the sequencer");
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    answers.Then(intoTheTrack);
    wave.SetSelection(44100, 88200);
    editor->RefreshPopup();
    QAction* item = nullptr;
    for (QAction* a : editor->Popup()->actions())
      if (a->text() == "Insert selection as clip") item = a;
    ASSERT_TRUE(item && item->isVisible() && item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    ran = true;
  });
  TAForm_AudioFilePool* pool = nullptr;
  Trigger("View/Audio Files");
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<TAForm_AudioFilePool*>(t); w && w->isVisible()) pool = w;
  ASSERT_NE(pool, nullptr);
  auto* grid = pool->findChild<QTableWidget*>();
  ASSERT_NE(grid, nullptr);
  grid->setCurrentCell(grid->rowCount() - 1, 0);  // the file's row, under the heading
  QPushButton* edit = nullptr;
  for (QPushButton* b : pool->findChildren<QPushButton*>())
    if (b->text().remove('&') == "Edit") edit = b;
  ASSERT_NE(edit, nullptr);
  QTest::mouseClick(edit, Qt::LeftButton);  // the editor's loop runs here
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialogs, (QStringList{"Insert Wave Section As Clip...", "Insert Wave Section As Clip..."}));
  ASSERT_EQ(track->ClipList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* pattern = static_cast<TAudioPattern*>(track->ClipList.GetClip(i)->Pattern);
    EXPECT_EQ(pattern->AudioFileId, id);
  }
  pool->close();

  Seq->SetPosition(false, 0);
  const TPlayed played = PlayFor(*Window, *Seq, 1000);
  EXPECT_GT(played.RmsDb, -30.0) << "the clip did not play";
}

// A card's editor window with "Play PC keyboard" ticked: a key plays the card
// at the key's pitch, as the same note sent to the card sounds.
TEST_F(WindowSound, PcKeyboardPlaysTheCardInItsEditorWindow) {
  TSynth* rack = ProjectRack(*Seq);
  ASSERT_NE(rack, nullptr);
  Trigger("Track/KT719");
  TDSPPLuginX* card = NewTrackCard(*Seq, *rack);
  ASSERT_NE(card, nullptr);
  std::string problem;
  ASSERT_TRUE(card->ShowEditor(problem)) << problem;
  TAAForm_InternalPlugin* editor = CardWindowOf(*card);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->ToolsItem("Play PC keyboard")->isChecked());
  MakeActive(editor);
  ASSERT_EQ(QApplication::activeWindow(), editor);
  const int note = NoteOfZ(*rack);

  Key(editor, true);
  TLevel level;
  const std::vector<double> played = Listen(600, &level);
  Key(editor, false);
  Listen(1500);
  EXPECT_GT(level.Db(), -50.0) << "the key was not heard";

  Note(*card, note, true);
  const std::vector<double> sent = Listen(600);
  Note(*card, note, false);
  const double expected = PitchHz({sent.begin() + sent.size() / 3, sent.end()}, 44100);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(PitchHz({played.begin() + played.size() / 3, played.end()}, 44100), expected, expected * 0.01);
  editor->close();
}

// The rack window as a musician first uses it: two cards inserted from its
// chooser land apart and leave the song's track on its card; the PC keyboard
// in the rack plays the card clicked last at the key's pitch; an effect wired
// by mouse between that card and the master carries its sound to the device.
TEST_F(WindowSound, RackWindowAddsCardsPlaysTheKeyboardAndWiresAnEffect) {
  TSynth* rack = ProjectRack(*Seq);
  ASSERT_NE(rack, nullptr);
  WriteGlobalBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);  // each new card gets its track unasked
  Trigger("Track/KT719");
  const std::map<const TSequencerTrack*, int16_t> ports = TrackPorts(*Seq);
  ASSERT_EQ(ports.size(), 1u);
  TAForm_Synth* window = ShowRackWindow();
  ASSERT_NE(window, nullptr);
  window->resize(900, 600);
  const int32_t synthId = AddFromChooser(*window, *rack, "KT719");
  const int32_t effectId = AddFromChooser(*window, *rack, "3BandEQ");
  ASSERT_GE(synthId, 0);
  ASSERT_GE(effectId, 0);
  TRackView& view = *window->View();
  view.Refresh();
  for (int i = 0; i < rack->CardCount(); ++i)
    for (int j = i + 1; j < rack->CardCount(); ++j)
      EXPECT_FALSE(view.PanelOfCard(rack->SlotAt(i).Id)->Bounds().intersects(view.PanelOfCard(rack->SlotAt(j).Id)->Bounds()))
          << "cards " << rack->SlotAt(i).Id << " and " << rack->SlotAt(j).Id << " overlap";
  // Each new card has its own track; the song's track stays on its card.
  const std::map<const TSequencerTrack*, int16_t> now = TrackPorts(*Seq);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now.at(ports.begin()->first), ports.begin()->second) << "the first track left its card";
  std::set<int16_t> cards;
  for (const auto& [track, port] : now) cards.insert(port);
  EXPECT_EQ(cards, (std::set<int16_t>{ports.begin()->second, static_cast<int16_t>(synthId), static_cast<int16_t>(effectId)}));

  // A click on the new card's title makes it the one the keyboard plays.
  const TSynthCardPanel* panel = view.PanelOfCard(synthId);
  const QPoint title(panel->Left + panel->Width / 2, panel->Top + 4);
  SendMouse(view, QEvent::MouseButtonPress, title);
  SendMouse(view, QEvent::MouseButtonRelease, title);
  ASSERT_EQ(rack->ActiveCardId, synthId);
  TDSPPLuginX* card = rack->CardObject(synthId);
  ASSERT_NE(card, nullptr);
  MakeActive(window);
  ASSERT_EQ(QApplication::activeWindow(), window);
  const int note = NoteOfZ(*rack);
  Key(window, true);
  TLevel level;
  const std::vector<double> played = Listen(600, &level);
  Key(window, false);
  Listen(1500);
  EXPECT_GT(level.Db(), -50.0) << "the key was not heard";
  Note(*card, note, true);
  const std::vector<double> sent = Listen(600);
  Note(*card, note, false);
  Listen(1500);
  const double expected = PitchHz({sent.begin() + sent.size() / 3, sent.end()}, 44100);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(PitchHz({played.begin() + played.size() / 3, played.end()}, 44100), expected, expected * 0.01);

  // The card through the effect to the master, wired port to port with the mouse.
  const int32_t master = rack->MasterSlot->Id;
  rack->DisconnectCards(synthId, 0, master, 0, 0);
  rack->DisconnectCards(effectId, 0, master, 0, 0);
  view.Refresh();
  auto wire = [&](int32_t from, int32_t to) {
    QPoint out, in;
    ASSERT_TRUE(view.PanelOfCard(from)->PortAnchor(0, false, 0, out));
    ASSERT_TRUE(view.PanelOfCard(to)->PortAnchor(0, true, 0, in));
    Drag(view, out + QPoint(-3, 0), in + QPoint(3, 0));
    EXPECT_TRUE(rack->CardObject(from)->HasOutputWire(0, 0, false, rack->CardObject(to)->RackId)) << from << " to " << to;
  };
  wire(synthId, effectId);
  wire(effectId, master);
  EXPECT_FALSE(card->HasOutputWire(0, 0, false, rack->CardObject(master)->RackId));
  mainwindowtest::Screenshot(*window, "rack-effect-wired.png");
  auto playedDb = [&] {
    Note(*card, note, true);
    TLevel through;
    Listen(600, &through);
    Note(*card, note, false);
    Listen(1500);
    return through.Db();
  };
  EXPECT_GT(playedDb(), -50.0) << "the card was not heard through the effect";
  // The effect's wire to the master taken away: the card falls silent, so it was heard through the effect.
  const TRackWire out = [&] {
    for (const TRackWire& w : view.Snapshot().Wires)
      if (w.FromId == effectId && w.ToId == master) return w;
    return TRackWire{};
  }();
  ASSERT_TRUE(out.Valid());
  const QPoint middle = (out.Start + out.End) / 2;
  ASSERT_TRUE(view.DisconnectWireAt(middle.x(), middle.y()));
  EXPECT_LT(playedDb(), -90.0);
  EXPECT_EQ(TrackPorts(*Seq), now) << "wiring moved a track off its card";
}

// The sampler window showing a bank's instrument: a key auditions it at the key's pitch.
TEST_F(WindowSound, PcKeyboardPlaysTheSamplerWindowsInstrument) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  TSynth* rack = ProjectRack(*Seq);
  ASSERT_TRUE(engine && rack);
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  TSamplerWindow* sampler = FindSamplerWindow(engine);
  ASSERT_NE(sampler, nullptr);
  engine->Banks.InstallBank(MakeSineBank(1));
  sampler->FullRefresh();
  sampler->ShowPage(2);
  MakeActive(sampler);
  ASSERT_EQ(QApplication::activeWindow(), sampler);
  const int note = NoteOfZ(*rack);

  Key(sampler, true);
  TLevel level;
  const std::vector<double> played = Listen(600, &level);
  Key(sampler, false);
  EXPECT_GT(level.Db(), -50.0) << "the key was not heard";
  const double expected = NoteHz(kSineRootHz, 60, note);
  EXPECT_NEAR(PitchHz({played.begin() + played.size() / 3, played.end()}, 44100), expected, expected * 0.01);
  sampler->close();
}

// The sampler window as a musician first uses it: a SoundFont opened from the
// window's own notice button is listed once, also when opened again from
// "Re-open"; the PC keyboard auditions its instrument at the key's pitch and
// Play sounds its sample, both at the device.
TEST_F(WindowSound, SamplerWindowOpensASoundFontAndPlaysIt) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  TSynth* rack = ProjectRack(*Seq);
  ASSERT_TRUE(engine && rack);
  const std::string font = Home.Path + "sine.sf2";
  {
    std::unique_ptr<TSamplerBank> bank = MakeSineBank(0);
    TFileStream out(font, TFileMode::Create);
    ASSERT_TRUE(WriteSF2(*bank, out));
    out.Close();
  }
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  TSamplerWindow* sampler = FindSamplerWindow(engine);
  ASSERT_NE(sampler, nullptr);
  MakeActive(sampler);
  auto listed = [&] {
    int n = 0;
    for (int i = 0; i < engine->Banks.Count(); ++i)
      if (TSamplerBank* b = engine->Banks.Get(i); b && b->FileName == font) ++n;
    return n;
  };
  {
    TModalAnswers answers;
    answers.Then(TypeFileName(font));
    auto* open = sampler->findChild<QPushButton*>("QuickButton2");
    ASSERT_TRUE(open && open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
  }
  ASSERT_EQ(listed(), 1) << "the SoundFont was not opened";
  auto* banks = sampler->findChild<QComboBox*>("cbBanks");
  ASSERT_NE(banks, nullptr);
  const int items = banks->count();
  // Opened again from the window's "Re-open" list: still one bank, shown.
  QMenu* reopen = sampler->findChild<QMenu*>("miReOpen");
  ASSERT_NE(reopen, nullptr);
  emit reopen->aboutToShow();
  QAction* again = nullptr;
  for (QAction* a : reopen->actions())
    if (a->statusTip().toStdString() == font) again = a;
  ASSERT_NE(again, nullptr);
  again->trigger();
  QApplication::processEvents();
  EXPECT_EQ(listed(), 1) << "the bank is listed twice";
  EXPECT_EQ(banks->count(), items);

  // The PC keyboard on the instrument page.
  sampler->ShowPage(2);
  MakeActive(sampler);
  const int note = NoteOfZ(*rack);
  Key(sampler, true);
  TLevel level;
  const std::vector<double> played = Listen(600, &level);
  Key(sampler, false);
  Listen(1500);
  EXPECT_GT(level.Db(), -50.0) << "the key was not heard";
  const double expected = NoteHz(kSineRootHz, 60, note);
  EXPECT_NEAR(PitchHz({played.begin() + played.size() / 3, played.end()}, 44100), expected, expected * 0.01);

  // Play on the sample page.
  sampler->ShowPage(1);
  QApplication::processEvents();
  auto* play = sampler->findChild<QPushButton*>("btnPlaySample");
  ASSERT_TRUE(play && play->isEnabled());
  QTest::mouseClick(play, Qt::LeftButton);
  TLevel sample;
  Listen(400, &sample);
  QTest::mouseClick(sampler->findChild<QPushButton*>("btnStopSample"), Qt::LeftButton);
  EXPECT_GT(sample.Db(), -50.0) << "Play was not heard";
  Screenshot(*sampler, "sampler-soundfont.png");
  sampler->close();
}

// The rack's scope over the master output (its "Scope" button) and over a
// card's output (the card's "Oscilloscope" item): a note playing, both channel
// traces leave their centre lines.
TEST_F(WindowSound, OscilloscopeDrawsBothChannels) {
  TSynth* rack = ProjectRack(*Seq);
  ASSERT_NE(rack, nullptr);
  Trigger("Track/KT719");
  TDSPPLuginX* card = NewTrackCard(*Seq, *rack);
  ASSERT_NE(card, nullptr);
  int32_t cardId = -1;
  for (int32_t k = 0; k < rack->CardCount(); ++k)
    if (rack->SlotAt(k).Card() == card) cardId = rack->SlotAt(k).Id;
  TAForm_Synth* rackWindow = ShowRackWindow();
  ASSERT_NE(rackWindow, nullptr);
  for (const bool master : {true, false}) {
    SCOPED_TRACE(master ? "master output" : "card output");
    if (master) {
      auto* scopeButton = rackWindow->findChild<QToolButton*>("QuickButton3");
      ASSERT_NE(scopeButton, nullptr);
      QTest::mouseClick(scopeButton, Qt::LeftButton);
    } else {
      ASSERT_TRUE(RackWindowHooks().ScopeCard && RackWindowHooks().ScopeCard(*rackWindow, cardId, 0));
    }
    TAAForm_Oscilloscope* scope = OscilloscopeWindow();
    ASSERT_NE(scope, nullptr);
    scope->resize(600, 400);
    QApplication::processEvents();

    Note(*card, 57, true);
    TLevel left, right;
    // The scope takes a frame as the clock moves on: sound and time given in turns.
    for (int i = 0; i < 20; ++i) {
      {
        TEnginePump pump;
        pump.Run(100, [&](const float* v, int32_t n) {
          for (int32_t k = 0; k + 1 < n; k += 2) {
            left.Add(v + k, 1);
            right.Add(v + k + 1, 1);
          }
        });
      }
      QTest::qWait(60);
      DeliverPostsToGui();
    }
    QApplication::processEvents();
    // The picture while the note sounds: the release that follows would
    // leave a frame of its quiet tail on a machine slow enough to take one.
    const QImage shot = scope->grab().toImage();
    Note(*card, 57, false);
    Listen(1500);
    ASSERT_GT(left.Db(), -50.0);
    ASSERT_GT(right.Db(), -50.0);

    const int top = scope->findChild<QSlider*>("tbScale")->parentWidget()->geometry().bottom() + 1;
    const int h = shot.height() - top;
    const QRgb background = shot.pixel(shot.width() - 2, top + 2);
    // How far the trace of each half reaches from its centre line (labels at the left left out).
    int reach[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      const int centre = top + (c == 0 ? h / 4 : 3 * (h / 4));
      const int from = top + (c == 0 ? 0 : h / 2 + 2), to = top + (c == 0 ? h / 2 - 2 : h);
      for (int y = from; y < to; ++y)
        for (int x = shot.width() / 3; x < shot.width(); ++x)
          if (shot.pixel(x, y) != background) reach[c] = std::max(reach[c], std::abs(y - centre));
    }
    EXPECT_GE(reach[0], 3) << "left";
    EXPECT_GE(reach[1], 3) << "right";
    scope->close();
    QApplication::processEvents();
  }
}

}  // namespace windowsound
