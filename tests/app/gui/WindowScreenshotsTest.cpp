// Pictures of every window of the running program, as a musician opens them
// with a song loaded: written to test-output/screenshots/<scale>x/ at the
// screen's scale, and again at twice the scale by a second run of this test
// under QT_SCALE_FACTOR=2. A picture of one flat colour or nearly so (a window
// that drew nothing) fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <fstream>
#include <map>
#include <unordered_map>

#include "MainWindowTestSupport.h"
#include "app/HelpTopics.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainWindowMixer.h"
#include "arrangement/TrackMaster.h"
#include "base/Streams.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/DesignFile.h"
#include "designer/ModuleCodes.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "views/gui/MixerWindow.h"
#include "views/gui/OscilloscopeWindow.h"
#include "views/gui/SamplerWindow.h"
#include "views/gui/WaveEditorWindow.h"

namespace {

using namespace mainwindowtest;

// Rounds the device pixel ratio to a whole number, at least 1, so it can name a folder and serve
// as the pixel factor in Shot: a ratio of 2.0 gives "2x". It reads qApp, so the application object
// must exist first.
int Scale() { return std::max(1, static_cast<int>(std::lround(qApp->devicePixelRatio()))); }

QString ShotFolder(int scale) {
  return QString(ZARVO_TEST_OUTPUT) + "/screenshots/" + QString::number(scale) + "x";
}

// A picture that shows something: not one colour over (nearly) all of it.
bool ShowsSomething(const QImage& image, QString& why) {
  // Counts exact pixel values. Shot converts to RGB32 beforehand, so differences in alpha can't
  // split one visible colour into several.
  std::unordered_map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  // The floor of 1 avoids dividing by zero on an empty image, which still fails below because it
  // has no colours.
  const double share = double(most) / std::max(1, image.width() * image.height());
  why = QString("%1 colours, the commonest on %2% of it").arg(counts.size()).arg(share * 100.0, 0, 'f', 1);
  // Both limits must hold. In a 1000 x 640 picture of 640000 pixels, the commonest colour must
  // cover fewer than 620800, and at least four colours must appear.
  return counts.size() >= 4 && share < 0.97;
}

void Shot(QWidget* w, const char* name) {
  // A failed ASSERT returns from Shot alone and the calling test runs on. Callers may therefore
  // pass a null window to record the failure, but must check the pointer themselves before using
  // it afterwards.
  ASSERT_NE(w, nullptr) << name;
  w->raise();
  // Lets pending resize, layout and paint events run, so the grab shows the window as it has
  // settled.
  QApplication::processEvents();
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull()) << name;
  // The grab is in device pixels while width() is in logical ones: a window 1000 wide gives 2000
  // at scale 2.
  EXPECT_EQ(shot.width(), w->width() * Scale()) << name;
  QDir().mkpath(ShotFolder(Scale()));
  EXPECT_TRUE(shot.save(ShotFolder(Scale()) + "/" + name + ".png")) << name;
  QString why;
  EXPECT_TRUE(ShowsSomething(shot, why)) << name << ": " << why.toStdString();
}

// A short 16-bit stereo WAV of a rising and falling tone.
void WriteWave(const std::string& path) {
  const int rate = 44100;
  const uint32_t frames = rate * 2;
  std::vector<int16_t> data(size_t{frames} * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // Half a sine over the whole file: 0 at the start, 1 in the middle, back to 0 at the end. It
    // shapes the loudness; the pitches stay at 220 Hz left and 330 Hz right.
    const double env = std::sin(3.14159265 * i / frames);
    data[2 * i] = static_cast<int16_t>(20000 * env * std::sin(2 * 3.14159265 * 220.0 * i / rate));
    data[2 * i + 1] = static_cast<int16_t>(12000 * env * std::sin(2 * 3.14159265 * 330.0 * i / rate));
  }
  std::ofstream f(path, std::ios::binary);
  // Writes the value's bytes as they lie in memory, which matches WAV's little-endian fields on a
  // little-endian host.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 36 bytes of fixed fields plus 4 per frame, so
  // 88200 frames give 352836.
  u32(36 + frames * 4);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(frames * 4);
  f.write(reinterpret_cast<const char*>(data.data()), frames * 4);
}

// Finds the card whose slot id equals the last track's port. Call it straight after the menu
// command that adds the track, since a later track would change the answer. Null when no filled
// slot matches.
TDSPPLuginX* LastTrackCard(TSequencer& seq, TSynth& rack) {
  TSequencerTrack* track = seq.Tracks->GetTrack(seq.Tracks->Count() - 1);
  for (int32_t k = 0; track && k < rack.CardCount(); ++k)
    if (const TSynthCardSlot& slot = rack.SlotAt(k); slot.Id == track->Port && slot.Card()) return slot.Card();
  return nullptr;
}

class WindowScreenshots : public TMainWindowTestOf<HeadlessUiServices> {
 protected:
  // The card's editor window as its Panel item opens it.
  QWidget* CardEditor(TDSPPLuginX& card) {
    std::string problem;
    EXPECT_TRUE(card.ShowEditor(problem)) << problem;
    QApplication::processEvents();
    return CardWindowOf(card);
  }
};

}  // namespace

TEST_F(WindowScreenshots, EveryWindowAtThisScale) {
  auto* rack = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(rack, nullptr);
  // The path is queued before the trigger because the import asks for it while the menu command is
  // still running.
  QtUi.QueueText(std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid");
  Trigger("File/Import MIDI...");
  Window->resize(1000, 640);
  Shot(Window.get(), "main-window");

  // The arrangement, and the piano roll of its first clip by a double click.
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  Shot(area->window(), "arrangement");
  TTrackClip* clip = nullptr;
  TSequencerTrack* clipTrack = nullptr;
  for (int i = 0; i < Seq->Tracks->Count() && !clip; ++i)
    if (TSequencerTrack* t = Seq->Tracks->GetTrack(i); t->Clips().Count() > 0) {
      clipTrack = t;
      clip = t->Clips().GetClip(0);
    }
  ASSERT_NE(clip, nullptr);
  TTrackMaster& tm = *Seq->TrackMaster;
  tm.Layout();
  const TArrRow* row = tm.RowOf(clipTrack);
  ASSERT_NE(row, nullptr);
  // Aims half a quarter note into the clip and at mid-height of its lane, so the double click
  // lands on the clip and not on its edge.
  const QPoint at(tm.TickToX(clip->GetStart() + Seq->TPQN / 2), (row->Lane.Top + row->Lane.Bottom) / 2);
  QTest::mouseDClick(area, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  TAForm_ClipEditor* roll = nullptr;
  // findChildren also returns hidden editors, so visibility picks out the one the double click
  // opened.
  for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
    if (e->isVisible()) roll = e;
  Shot(roll, "piano-roll");
  if (roll) roll->close();
  area->window()->close();

  Shot(ShowMainMixer(*Window), "mixer");
  TAForm_Synth* rackWindow = ShowRackWindow();
  Shot(rackWindow, "rack");

  Trigger("Track/KT719");
  TDSPPLuginX* card = LastTrackCard(*Seq, *rack);
  ASSERT_NE(card, nullptr);
  Shot(CardEditor(*card), "card-editor");
  Trigger("Track/Universal");
  TDSPPLuginX* universal = LastTrackCard(*Seq, *rack);
  ASSERT_NE(universal, nullptr);
  Shot(CardEditor(*universal), "universal-editor");

  Trigger("View/Sampler");
  TSamplerWindow* sampler = nullptr;
  for (TSamplerWindow* s : Window->findChildren<TSamplerWindow*>())
    if (s->isVisible()) sampler = s;
  Shot(sampler ? sampler->window() : nullptr, "sampler");

  // The designer's structure window over a small design of a knob into the output.
  RegisterDesignerModules();
  const std::string designFile = Home.Path + "shot.scd";
  {
    TSPList design;
    design.SetTopLevel(true);
    TSPBase* out = design.AddNewProcessor(mcOutputChannelSum, 300, 40);
    auto* knob = static_cast<TSPFader*>(design.AddNewProcessor(mcFader, 40, 40));
    knob->MakeKnob();
    out->ConnectInput(0, 0, knob);
    TMemoryStream bytes;
    WriteDesignFile(bytes, design);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the window opens it.
    std::ofstream(designFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
  }
  Window->OpenFileByExtension(designFile);
  TPBPlugin* design = nullptr;
  int32_t designId = -1;
  // The cast result is assigned inside the condition, so the id is taken from the slot that
  // matched, and the loop then ends because design is set.
  for (int32_t i = 0; i < rack->CardCount() && !design; ++i)
    if ((design = dynamic_cast<TPBPlugin*>(rack->SlotAt(i).Card()))) designId = rack->SlotAt(i).Id;
  ASSERT_NE(design, nullptr);
  rackWindow = ShowRackWindow();
  ASSERT_NE(rackWindow, nullptr);
  // The menu is prepared for this card id first; the action triggered below then applies to the
  // design's card.
  rackWindow->PrepareCardMenu(designId);
  for (QAction* a : rackWindow->pmSynthCards->actions())
    if (a->text() == "Vevave Vivezed") a->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(design->Master());
  Shot(structure, "designer");
  if (structure) structure->close();

  TAAForm_Oscilloscope* scope = ShowMasterOscilloscope(Window.get(), *rack);
  ASSERT_NE(scope, nullptr);
  scope->resize(600, 400);
  Shot(scope, "oscilloscope");
  scope->close();

  ShowHelpContext(1017);
  Shot(HelpWindow(), "help");
  if (HelpWindow()) HelpWindow()->close();

  // The wave editor runs modally over a WAV from its file dialog.
  const std::string wav = Home.Path + "shot.wav";
  WriteWave(wav);
  QtUi.QueueText(wav);
  TModalAnswers answers;
  bool shown = false;
  // Registered before the trigger, because the editor's modal loop runs inside it and control
  // comes back only once the editor closes.
  answers.Then([&shown](QWidget& modal) {
    auto* editor = qobject_cast<TWaveEditorWindow*>(&modal);
    struct TCloser {
      QWidget* W;
      ~TCloser() { W->close(); }
    } closer{&modal};
    ASSERT_NE(editor, nullptr) << modal.metaObject()->className();
    editor->resize(900, 500);
    QApplication::processEvents();
    Shot(editor, "wave-editor");
    shown = true;
  });
  Trigger("Tools/Ondrix");
  // Catches the case where no modal window came up and the lambda never ran.
  EXPECT_TRUE(shown);
}

// The same pictures at twice the scale: this test program again with the
// scale factor set, running the test above only.
TEST(WindowScreenshotsAtTwiceTheScale, EveryWindow) {
  // On a screen already at 2, the factor would multiply up to 4 and the pictures would miss the 2x
  // folder checked below.
  if (Scale() != 1) return;  // already the scaled run
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  // ctest runs this program in shards: the child runs its one test whole.
  env.remove("GTEST_SHARD_INDEX");
  env.remove("GTEST_TOTAL_SHARDS");
  env.remove("GTEST_SHARD_STATUS_FILE");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // On Linux this link points to the running executable, so the child is the same program whatever
  // the working directory.
  child.start(QFileInfo("/proc/self/exe").symLinkTarget(),
              {"--gtest_filter=WindowScreenshots.EveryWindowAtThisScale"});
  ASSERT_TRUE(child.waitForStarted());
  // Ten minutes in milliseconds, in place of Qt's default of 30 seconds.
  ASSERT_TRUE(child.waitForFinished(600000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
  // A filter that matches no test can also exit with 0, so the summary line proves that the one
  // test really ran.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(4000).toStdString();
  for (const char* name : {"main-window", "arrangement", "piano-roll", "mixer", "rack", "card-editor",
                           "universal-editor", "sampler", "designer", "oscilloscope", "help", "wave-editor"}) {
    // These names must match the ones the test above passes to Shot; a window added there is
    // checked here only if it is listed too.
    const QImage shot(ShotFolder(2) + "/" + name + ".png");
    EXPECT_FALSE(shot.isNull()) << name;
  }
}
