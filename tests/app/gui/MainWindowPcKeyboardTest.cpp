// The PC keyboard in the windows that play it, as a musician leaves the
// focus there: the sampler window, the designer's structure window and a VST
// plug-in's own window (amsynth, under an X display). Each key is heard at
// the device at the pitch of the same note sent to what the window plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DeviceListening.h"
#include "MainWindowTestSupport.h"
#include "app/DeltaApplication.h"
#include "app/gui/HelpWindow.h"
#include "base/MidiStatus.h"
#include "base/Streams.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/hosts/VstHostCard.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "designer/DesignFile.h"
#include "designer/ModuleCodes.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "plugin/VstEditorHook.h"
#include "plugin/VstPlugin.h"
#include "plugin/gui/VstPluginWindow.h"
#include "rack/MidiKeyboard.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "sampler/SamplerEngine.h"
#include "ui/gui/VirtualKeys.h"
#include "views/gui/SamplerWindow.h"

namespace pckeyboardtest {
namespace {

using namespace mainwindowtest;
constexpr double kRate = 44100;

class MainWindowPcKeyboard : public TMainWindowTestOf<HeadlessUiServices> {
 protected:
  TSynth* Rack() { return dynamic_cast<TSynth*>(Seq->Synth); }
  // The note the Z key plays now.
  int NoteOfZ() {
    return PCKeyToMapIndex(VirtualKey(Qt::Key_Z)) + 12 * Rack()->Keyboard.Octave() + Rack()->Keyboard.Transpose();
  }
  // Z held for 600 ms at the control with the focus (the active window when
  // none has it), as the keyboard gives it there; what the device played meanwhile.
  TDeviceSound HoldZ() {
    auto at = [] { return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); };
    EXPECT_NE(at(), nullptr) << "no window is active";
    if (!at()) return {};
    QTest::keyPress(at(), Qt::Key_Z);
    const TDeviceSound held = ListenToDevice(600);
    QTest::keyRelease(at(), Qt::Key_Z);
    ListenToDevice(1500);
    return held;
  }
  // The same note sent to the card: the pitch it sounds at.
  double CardPitch(TDSPPLuginX& card, int note) {
    card.MidiIn(TSynthCardEventData{midi::kNoteOn, static_cast<int16_t>(note), 100, 0});
    const TDeviceSound sent = ListenToDevice(600);
    card.MidiIn(TSynthCardEventData{midi::kNoteOff, static_cast<int16_t>(note), 0, 0});
    ListenToDevice(1500);
    return PitchOf(sent.Left, kRate);
  }
  static void Activate(QWidget& w) {
    w.show();
    w.raise();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    for (int i = 0; i < 200 && QApplication::activeWindow() != &w; ++i) QTest::qWait(5);
    QApplication::processEvents();
  }
};

void ExpectHeardAt(const TDeviceSound& held, double expected, const std::string& where) {
  EXPECT_GT(held.Db(), -50.0) << "the key was not heard with the focus on " << where;
  EXPECT_NEAR(PitchOf(held.Left, kRate), expected, expected * 0.01) << where;
}

// The sampler window in the program's workspace, a bank with two samples
// shown: the key auditions what the page shows at its pitch wherever the
// user clicked last, and a letter no longer jumps the sample list.
TEST_F(MainWindowPcKeyboard, TheSamplerWindowPlaysWhereverTheFocusIs) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_TRUE(engine && Rack());
  ASSERT_TRUE(GlobalApp->Options.MDIMainWindows);
  std::unique_ptr<TSamplerBank> bank = MakeSineBank(1);
  {
    // A second sample whose name begins with the key's letter.
    TSBSample* zither = bank->Samples.Add();
    const TSBSample* sine = bank->Samples.Get(0);
    zither->Header = sine->Header;
    zither->Header.SampleId = 2;
    zither->SetName("Zither");
    zither->SetFormat(1, kSineSampleRate);
    zither->AllocateData();
    std::copy(sine->Values(), sine->Values() + sine->Header.Length, zither->Values());
  }
  engine->Banks.InstallBank(std::move(bank));
  Trigger("View/Sampler");
  TSamplerWindow* sampler = FindSamplerWindow(engine);
  ASSERT_NE(sampler, nullptr);
  sampler->FullRefresh();
  auto* pages = sampler->findChild<QTabWidget*>("PC_Banks");
  auto* samples = sampler->findChild<QListWidget*>("lbSamples");
  ASSERT_TRUE(pages && samples);
  struct TCase {
    const char* Where;
    int Page;
    std::function<QWidget*()> Clicked;
  };
  const std::vector<TCase> cases{
      {"the zone list", 2, [&] { return sampler->findChild<QListWidget*>("lbISamples"); }},
      {"the sample list", 1, [&] { return samples; }},
      {"the waveform", 1, [&] { return sampler->WaveView(); }},
      {"the tabs", 2, [&] { return static_cast<QWidget*>(pages->tabBar()); }},
  };
  // The window the sampler shows in: the program's workspace window.
  QWidget* workspace = sampler->window();
  ASSERT_NE(workspace, Window.get());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    Activate(*workspace);
    sampler->ShowPage(c.Page);
    QApplication::processEvents();
    if (c.Page == 1) samples->setCurrentRow(0);
    QWidget* clicked = c.Clicked();
    ASSERT_NE(clicked, nullptr);
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(clicked->width() / 2, std::min(8, clicked->height() / 2)));
    QApplication::processEvents();
    if (clicked->focusPolicy() & Qt::ClickFocus) {
      ASSERT_EQ(QApplication::focusWidget(), clicked);
    }
    const int row = samples->currentRow();
    const int note = NoteOfZ();
    const TDeviceSound held = HoldZ();
    ExpectHeardAt(held, kSineRootHz * std::pow(2.0, (note - 60) / 12.0), c.Where);
    EXPECT_EQ(samples->currentRow(), row) << "the key moved the sample list";
  }
  sampler->close();
}

// A design of note pitch into a sine over the voices: its structure window
// plays it with the focus on the structure or on nothing.
TEST_F(MainWindowPcKeyboard, TheDesignersStructureWindowPlaysTheDesign) {
  RegisterDesignerModules();
  const std::string file = Home.Path + "tone.scd";
  {
    TSPList design;
    design.SetTopLevel(true);
    TSPBase* out = design.AddNewProcessor(mcOutputChannelSum, 300, 40);
    TSPBase* sine = design.AddNewProcessor(mcSineOscillator, 120, 40);
    TSPBase* voices = design.AddNewProcessor(TSPVoiceCombiner::kModule.Code, 200, 40);
    sine->ConnectInput(0, 0, design.AddNewProcessor(mcNotePitch, 40, 40));
    voices->ConnectInput(0, 0, sine);
    out->ConnectInput(0, 0, voices);
    out->ConnectInput(1, 0, voices);
    TMemoryStream bytes;
    WriteDesignFile(bytes, design);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
  }
  Window->OpenFileByExtension(file);
  TSynth* rack = Rack();
  ASSERT_NE(rack, nullptr);
  TPBPlugin* card = nullptr;
  int32_t id = -1;
  for (int32_t i = 0; i < rack->CardCount() && !card; ++i)
    if ((card = dynamic_cast<TPBPlugin*>(rack->SlotAt(i).Card()))) id = rack->SlotAt(i).Id;
  ASSERT_NE(card, nullptr);
  rack->ConnectCards(id, 0, rack->MasterSlot->Id, 0, 0, false);
  TAForm_Synth* rackWindow = ShowRackWindow();
  ASSERT_NE(rackWindow, nullptr);
  rackWindow->PrepareCardMenu(id);
  QAction* open = nullptr;
  for (QAction* a : rackWindow->pmSynthCards->actions())
    if (a->text() == "Vevave Vivezed") open = a;
  ASSERT_NE(open, nullptr);
  open->trigger();
  QApplication::processEvents();
  TAForm_SPStructureDlgBase* structure = StructureWindowOf(card->Master());
  ASSERT_NE(structure, nullptr);
  // The design has no envelope: its voice goes on after the note. Each try
  // starts from a fifth above the key, so only the key itself brings its pitch.
  const int note = NoteOfZ(), fifth = note + 7;
  const double fifthHz = CardPitch(*card, fifth);
  ASSERT_GT(fifthHz, 0);
  const double expected = fifthHz * std::pow(2.0, -7 / 12.0);
  // Another card active before, as when the rack was used last.
  rack->SetActiveCard(rack->MasterSlot->Id);
  struct TCase {
    const char* Where;
    QWidget* Clicked;
  };
  for (const TCase& c : {TCase{"the structure", structure->Editor}, TCase{"nothing", nullptr}}) {
    SCOPED_TRACE(c.Where);
    Activate(*structure);
    ASSERT_EQ(QApplication::activeWindow(), structure);
    CardPitch(*card, fifth);
    if (c.Clicked)
      QTest::mouseClick(c.Clicked, Qt::LeftButton, {}, QPoint(c.Clicked->width() - 5, c.Clicked->height() - 5));
    else if (QApplication::focusWidget())
      QApplication::focusWidget()->clearFocus();
    QApplication::processEvents();
    ExpectHeardAt(HoldZ(), expected, c.Where);
  }
  structure->close();
}


// Help > Synth names the way to open the rack that the menus really have,
// not the help item itself.
TEST_F(MainWindowPcKeyboard, HelpOnTheSynthSaysHowToOpenTheRack) {
  Trigger("Help/Synth");
  ASSERT_NE(HelpWindow(), nullptr);
  const QString page = HelpWindow()->Browser()->toPlainText();
  const int at = page.indexOf("How to open it");
  ASSERT_GE(at, 0) << page.toStdString();
  const QString how = page.mid(at + 14).section('\n', 0, 0, QString::SectionSkipEmpty);
  const QString path = how.section(QRegularExpression("[(,.]"), 0, 0).trimmed().replace(" > ", "/");
  EXPECT_NE(path.toStdString(), "Help/Synth") << how.toStdString();
  QAction* item = Window->FindAction(path);
  ASSERT_NE(item, nullptr) << how.toStdString();
  HelpWindow()->close();
  item->trigger();
  QApplication::processEvents();
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* r = qobject_cast<TAForm_Synth*>(w); r && r->isVisible()) shown = true;
  EXPECT_TRUE(shown) << path.toStdString() << " did not open the rack";
}

// Keys and clicks through the X server, as a keyboard and a mouse give them
// (the XTest extension, loaded where the display has it).
class TXInput {
 public:
  TXInput() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display_ = x11 ? x11->display() : nullptr;
    X11_ = dlopen("libX11.so.6", RTLD_LAZY);
    Xtst_ = dlopen("libXtst.so.6", RTLD_LAZY);
    if (!Display_ || !X11_ || !Xtst_) return;
    KeysymToKeycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(X11_, "XKeysymToKeycode"));
    Sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(X11_, "XSync"));
    Key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(Xtst_, "XTestFakeKeyEvent"));
    Button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(Xtst_, "XTestFakeButtonEvent"));
    Motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(Xtst_, "XTestFakeMotionEvent"));
  }
  // The libraries stay loaded: XTest hangs its hooks on the display until Qt closes it.
  bool Ready() const { return KeysymToKeycode_ && Sync_ && Key_ && Button_ && Motion_; }
  void Click(QPoint global) {
    Motion_(Display_, -1, global.x(), global.y(), 0);
    Button_(Display_, 1, 1, 0);
    Button_(Display_, 1, 0, 0);
    Deliver();
  }
  void Key(unsigned long keysym, bool down) {
    Key_(Display_, KeysymToKeycode_(Display_, keysym), down, 0);
    Deliver();
  }

 private:
  // The server has done it and the program has read what came of it.
  void Deliver() {
    Sync_(Display_, 0);
    QTest::qWait(100);
  }
  void* Display_ = nullptr;
  void* X11_ = nullptr;
  void* Xtst_ = nullptr;
  unsigned char (*KeysymToKeycode_)(void*, unsigned long) = nullptr;
  int (*Sync_)(void*, int) = nullptr;
  int (*Key_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*Button_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*Motion_)(void*, int, int, int, unsigned long) = nullptr;
};

// amsynth in the rack, its own window open (runs under an X display, the
// app_pc_keyboard_xvfb test): the key plays it wherever the user clicked
// last in that window, the plug-in's own editor included.
TEST_F(MainWindowPcKeyboard, AVstPluginsOwnWindowPlaysItsPlugin) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  const char* path = "/usr/lib/vst/amsynth_vst.so";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "amsynth is not installed";
  TXInput x;
  ASSERT_TRUE(x.Ready()) << "no XTest on this display";
  InstallVstEditorHook();
  TInstrVSTMaster1::OpenEditorHook = [](TInstrVSTMaster1& c) {
    std::string problem;
    return ShowVstPluginEditor(c.Wrapper(), &c, problem);
  };
  struct TUnhook {
    ~TUnhook() { TInstrVSTMaster1::OpenEditorHook = nullptr; }
  } unhook;
  TSynth* rack = Rack();
  ASSERT_NE(rack, nullptr);
  const int32_t id = rack->NewCardId();
  ASSERT_TRUE(rack->AddSynthCard(path, -1000, -1000, id, false));
  auto* card = dynamic_cast<TInstrVSTMaster1*>(rack->CardObject(id));
  ASSERT_NE(card, nullptr);
  // amsynth's first program is a detuned lead with reverb: a plain sine instead.
  for (const auto& [name, value] : std::vector<std::pair<std::string, double>>{
           {"osc1_waveform", 0}, {"osc_mix", 0}, {"freq_mod_amount", 0}, {"amp_mod_amount", 0.5},
           {"filter_mod_amount", 0.5}, {"filter_cutoff", 1}, {"filter_resonance", 0}, {"filter_env_amount", 0.5},
           {"reverb_wet", 0}, {"amp_sustain", 1}, {"osc2_sync", 0}})
    for (int p = 0; p < card->Wrapper().NumParams; ++p)
      if (card->Wrapper().GetParamName(p) == name) card->SetParamNormalized(TInstrVSTMaster1::kFirstPluginParam + p, value);
  rack->ConnectCards(id, 0, rack->MasterSlot->Id, 0, 0, false);
  const int note = NoteOfZ();
  const double expected = CardPitch(*card, note);
  ASSERT_GT(expected, 0);
  std::string problem;
  ASSERT_TRUE(card->ShowEditor(problem)) << problem;
  TVstPluginWindow* window = VstEditorWindow(card->Wrapper());
  ASSERT_NE(window, nullptr);
  QTest::qWait(300);
  // Another card active before, as when the rack was used last.
  rack->SetActiveCard(rack->MasterSlot->Id);
  enum TWhere { kEditor, kTopBar, kNothing };
  struct TCase {
    const char* Where;
    TWhere At;
  };
  const TCase cases[] = {{"the plug-in's own editor", kEditor}, {"the VOL control of the top bar", kTopBar},
                         {"nothing", kNothing}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    Activate(*window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    TDeviceSound held;
    if (c.At == kEditor) {
      QWidget* editor = window->EditorPanel();
      x.Click(editor->mapToGlobal(QPoint(editor->width() / 2, editor->height() / 2)));
      QTest::qWait(500);  // the plug-in's toolkit lets go of the click, as it has long before a user types
      x.Key(0x7a, true);  // z
      held = ListenToDevice(600);
      x.Key(0x7a, false);
      ListenToDevice(1500);
    } else {
      if (c.At == kTopBar) {
        QSpinBox* volume = window->RowControl(0);
        ASSERT_NE(volume, nullptr);
        QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(4, volume->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), volume);
      } else if (QApplication::focusWidget()) {
        QApplication::focusWidget()->clearFocus();
      }
      held = HoldZ();
    }
    ExpectHeardAt(held, expected, c.Where);
  }
  window->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace pckeyboardtest
