// The wave editor window on sox-made files, offscreen: transport buttons,
// winding, the speed slider, latency marks, menu refreshes, closing a
// sampler sample, a drag selection and the picture.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QCheckBox>
#include <QTest>
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "audio/SetupEngineDouble.h"
#include "audio/WaveCommands.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveEngineSetup.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFileTestSupport.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "engine/AudioLock.h"
#include "ui/gui/SpeedButtonX.h"
#include "views/gui/WaveEditorWindow.h"

namespace {

// Runs the wave editor window on short generated sound files and checks the wave, the options and
// the painted pixels after clicks, keys and drags. The fixture owns the waves, while each window
// is a local of its test, so a window is gone before the wave it edits. The host hooks, the editor
// options, the settings file and the master speed are global state; SetUp prepares them and
// TearDown puts them back for the next test. Several tests set PlayingOn or RecordingOn on the
// wave directly instead of running real audio.
class WaveEditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenGlobalIni(std::string(Fixture.Dir / "settings.ini"));
    WaveEditorHost() = {};
    CreateWaveEditorOptions(Fixture.Dir / "temp/");
  }
  // Playback state is released first, while the waves, the host and the options still exist. The
  // master speed is reset because the slider test writes it and the value would otherwise carry
  // over into later tests.
  void TearDown() override {
    for (auto& w : Waves) ReleasePlaybackState(w.get());
    WaveEditorHost() = {};
    FreeWaveEditorOptions();
    CloseGlobalIni();
    WaveMasterSpeed().store(1.0);
  }
  // Makes a 16 bit, 44100 Hz file from sox's null input and the given effects, then opens it. The
  // path is quoted because some callers use names with spaces. Each wave sits behind its own
  // pointer, so the returned reference stays valid when a later call grows the vector. The open
  // check is an EXPECT because a fatal gtest assertion needs a function returning void.
  TWaveFileObject& Sox(const std::string& name, const std::string& args, int channels = 2) {
    const std::string path = Fixture.Dir / name;
    audiotest::Shell("sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path + "' " + args + " 2>&1");
    Waves.push_back(std::make_unique<TWaveFileObject>());
    EXPECT_TRUE(Waves.back()->OpenFile(path)) << path;
    return *Waves.back();
  }
  // Delivers the event synchronously, so results can be checked on the next line. Position is in
  // the widget's own coordinates. The buttons argument is the state after the event, which is why
  // a release passes NoButton.
  static void Send(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Declared before Waves, so it is destroyed after them and its directory object outlives the
  // open files.
  wavetest::TWaveFixture Fixture;
  std::vector<std::unique_ptr<TWaveFileObject>> Waves;
};

TEST_F(WaveEditorWindowTest, TransportButtonsShowTheWaveState) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("t.wav", "synth 2 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  // The steps run on one window and build on each other: the second Pause click only resumes
  // because the first one paused, and Play stays on through both.
  struct Step {
    const char* Click;
    bool Play, Record, Pause;
  } steps[] = {{"Play", true, false, false}, {"Pause", true, false, true}, {"Pause", true, false, false},
               {"Stop", false, false, false}, {"Play loop once", true, false, false},
               {"Rewind to start and stop", false, false, false}};
  for (const auto& s : steps) {
    w.Button(s.Click)->Click();
    EXPECT_EQ(w.ButtonOn("Play"), s.Play) << s.Click;
    EXPECT_EQ(w.ButtonOn("Record"), s.Record) << s.Click;
    EXPECT_EQ(w.ButtonOn("Pause"), s.Pause) << s.Click;
  }
  // While recording both Play and Record are on, and Play is refused.
  wave.RecordingOn = true;
  w.Button("Play")->Click();
  EXPECT_FALSE(wave.PlayingOn);
  EXPECT_TRUE(w.ButtonOn("Play"));
  EXPECT_TRUE(w.ButtonOn("Record"));
  wave.RecordingOn = false;
}

TEST_F(WaveEditorWindowTest, HeldFastForwardMovesHalfASecondPerTickAndStopsAtTheEnd) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("ten.wav", "synth 10 sine 440", 1);
  ASSERT_EQ(wave.FrameCount(), 441000u);
  TWaveEditorWindow w(wave, TWaveEditMode::SamplerSample);
  TSpeedButtonX* ff = w.Button("Fast-forward");
  QTest::mousePress(ff, Qt::LeftButton);
  EXPECT_TRUE(wave.FastForward);
  // Each tick adds half a second, 22050 frames, so ten give 220500. Twenty more would reach 661500
  // and are held at the file's 441000 frames.
  for (int tick = 0; tick < 10; ++tick) w.WindTick();  // one second of the 100 ms timer
  EXPECT_DOUBLE_EQ(wave.PlayPosition, 220500);
  for (int tick = 0; tick < 20; ++tick) w.WindTick();
  EXPECT_DOUBLE_EQ(wave.PlayPosition, 441000);
  QTest::mouseRelease(ff, Qt::LeftButton);
  EXPECT_FALSE(wave.FastForward);
  w.WindTick();
  EXPECT_DOUBLE_EQ(wave.PlayPosition, 441000);
}

TEST_F(WaveEditorWindowTest, SpeedSliderReleases) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("s.wav", "synth 1 sine 440");
  struct Case {
    TWaveEditMode Mode;
    int Position;
    bool Hold;
    int After;
  } cases[] = {{TWaveEditMode::SamplerSample, 250, false, 100},
               {TWaveEditMode::SamplerSample, 250, true, 250},
               {TWaveEditMode::SamplerSample, 0, true, 100},
               {TWaveEditMode::AudioClip, 250, false, 100}};
  for (const auto& c : cases) {
    TWaveEditorWindow w(wave, c.Mode);
    // The window is never shown, so isVisible would be false in both modes; isHidden tells whether
    // the box itself was hidden.
    EXPECT_EQ(!w.HoldSpeed()->isHidden(), c.Mode == TWaveEditMode::SamplerSample);
    w.HoldSpeed()->setChecked(c.Hold);
    w.SpeedSlider()->setValue(c.Position);
    EXPECT_DOUBLE_EQ(WaveMasterSpeed().load(), c.Position * 0.01);
    w.SpeedReleased();
    EXPECT_EQ(w.SpeedSlider()->value(), c.After) << c.Position << " " << c.Hold;
    EXPECT_DOUBLE_EQ(WaveMasterSpeed().load(), c.After * 0.01) << c.Position << " " << c.Hold;
  }
}

TEST_F(WaveEditorWindowTest, LatencyItemsFollowTheEngine) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("l.wav", "synth 1 sine 440");
  TSetupEngine engine;
  // The engine and the client are declared before the window, so they outlive it; the host hook
  // below returns a pointer to this local client.
  TSoundEngineClient client;
  client.Commands = &engine;
  WaveEditorHost().Engine = [&] { return &client; };
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  QMenu* setup = nullptr;
  for (QAction* a : w.Popup()->actions())
    if (a->text() == "Setup") setup = a->menu();
  ASSERT_NE(setup, nullptr);
  // The submenus are found by position, latencies at 1 and drivers at 2, so a new entry ahead of
  // them in Setup breaks these lookups.
  QMenu* lat = setup->actions()[1]->menu();
  ASSERT_EQ(lat->actions().size(), 12);
  // The engine may report a latency that is not in the menu, and one item must still be checked.
  // 14 falls to 10, 15 lies halfway and goes up to 20, and 3600 goes to 4000.
  for (auto [ms, caption] : {std::pair{14, "Shortest - 10ms (Most CPU Intensive - Best for live playback)"},
                             std::pair{15, "Ultra Short - 20ms"},
                             std::pair{3600, "Longest - 4sec (Least CPU intensive - Best for multi-track sequencing) "}}) {
    engine.Latency = ms;
    w.RefreshPopup();
    QStringList checked;
    for (QAction* a : lat->actions())
      if (a->isChecked()) checked << a->text();
    EXPECT_EQ(checked, QStringList{caption}) << ms;
  }
  // The driver items select the engine's kinds; only the sequencing one shows the latencies.
  QMenu* drv = setup->actions()[2]->menu();
  ASSERT_EQ(drv->actions().size(), 2);
  // Named for the sound systems those kinds play through on Linux.
  EXPECT_EQ(drv->actions()[0]->text(), "PulseAudio ( Sequencing )");
  EXPECT_EQ(drv->actions()[1]->text(), "JACK ( Live Performance )");
  // The live driver is tried first, so the loop ends on the sequencing driver with the latencies
  // visible again for the clicks below.
  for (auto [item, kind, shown] : {std::tuple{1, kDriverKindAsio, false}, std::tuple{0, kDriverKindDirectSound, true}}) {
    drv->actions()[item]->trigger();
    EXPECT_EQ(engine.Kinds.back(), kind);
    EXPECT_TRUE(drv->actions()[item]->isChecked());
    EXPECT_FALSE(drv->actions()[1 - item]->isChecked());
    EXPECT_EQ(lat->menuAction()->isVisible(), shown) << item;
  }
  // A refused latency says which driver takes one; an accepted one says nothing.
  engine.RefuseLatency = true;
  lat->actions()[11]->trigger();
  engine.RefuseLatency = false;
  lat->actions()[0]->trigger();
  // The menu runs from the longest latency to the shortest: item 11 asks for 10 and item 0 for
  // 4000. The engine double records the refused request as well, while the single message belongs
  // to the refusal.
  EXPECT_EQ(engine.Latencies, (std::vector<int32_t>{10, 4000}));
  EXPECT_EQ(Fixture.Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{WaveLatencyRefusedText()});
}

TEST_F(WaveEditorWindowTest, RefreshingThePopupNeverDuplicatesItsCommands) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("d.wav", "synth 1 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  const int base = static_cast<int>(w.Popup()->actions().size());
  // A refresh that appended its items instead of replacing or updating them would make the count
  // grow on each pass.
  for (int i = 0; i < 3; ++i) w.RefreshPopup();
  QStringList names;
  for (QAction* a : w.Popup()->actions()) names << a->text();
  EXPECT_EQ(w.Popup()->actions().size(), base) << names.join(",").toStdString();
  EXPECT_EQ(names.count("Cut"), 1);
}

TEST_F(WaveEditorWindowTest, ThePopupsKeysWorkWithoutOpeningAMenu) {
  REQUIRE_TOOL("sox");
  // The wave's messages reach the window through the post queue, which has to exist before the
  // first edit; the key helper below empties it after each key.
  InitPostToGui();
  TWaveFileObject& wave = Sox("k.wav", "synth 1 sine 440");
  const uint32_t frames = wave.FrameCount();
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.show();
  w.activateWindow();
  // Qt runs a window's shortcuts only while that window is active, so without this wait the keys
  // could go nowhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  wave.SetSelection(1000, 3000);
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    QTest::keyClick(&w, k, mods);
    DeliverPostsToGui();
    QApplication::processEvents();  // the menus follow the wave's messages
  };
  // Cut removes the selected 3000 - 1000 = 2000 frames, and the undo and redo keys below switch
  // between the two lengths.
  key(Qt::Key_X);
  EXPECT_EQ(wave.FrameCount(), frames - 2000);
  key(Qt::Key_Z);
  EXPECT_EQ(wave.FrameCount(), frames);
  key(Qt::Key_Y);  // redo
  EXPECT_EQ(wave.FrameCount(), frames - 2000);
  key(Qt::Key_Z);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo too
  EXPECT_EQ(wave.FrameCount(), frames - 2000);
  // After the redo the whole shortened file gets selected. This changes no audio and adds no undo
  // step, so the later undo still takes back the cut.
  key(Qt::Key_A);  // select all, not redo
  EXPECT_EQ(wave.FrameCount(), frames - 2000);
  EXPECT_EQ(wave.SelStart, 0u);
  EXPECT_EQ(wave.SelEnd, frames - 2000);
  // The menu bar's Edit menu and the popup's tail hold the same commands.
  QStringList bar, tail;
  for (QAction* a : w.Menus()->actions())
    if (a->text() == "&Edit")
      for (QAction* e : a->menu()->actions()) bar << a->text() + "/" + e->text();
  const QList<QAction*> popup = w.Popup()->actions();
  for (qsizetype i = popup.size() - 3; i < popup.size(); ++i) tail << popup[i]->text();
  EXPECT_TRUE(bar.contains("&Edit/Undo Cut")) << bar.join(",").toStdString();
  EXPECT_EQ(tail, (QStringList{"Repeat", "Speed", "Trim"}));
  // While playing the keys run nothing.
  wave.PlayingOn = true;
  // Setting PlayingOn directly sends no message, so the window must be told to switch its commands
  // off. Further down UpdateViews sends the message, and the event loop then switches them on
  // again.
  w.UpdateControls();
  key(Qt::Key_Z);
  EXPECT_EQ(wave.FrameCount(), frames - 2000);
  // Playback ending by itself tells the window, whose keys work again.
  wave.PlayingOn = false;
  wave.UpdateViews();
  QApplication::processEvents();
  key(Qt::Key_Z);
  EXPECT_EQ(wave.FrameCount(), frames);
}

TEST_F(WaveEditorWindowTest, EditToolButtonsRunTheEditCommands) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("t.wav", "synth 1 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  wave.SetSelection(1000, 3000);
  TSpeedButtonX* crop = w.Button("Crop to selection");
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(crop->isEnabled());
  crop->Click();
  // Only the selected 3000 - 1000 = 2000 frames remain, and the crop is recorded as the current
  // undo step.
  EXPECT_EQ(wave.FrameCount(), 2000u);
  EXPECT_EQ(wave.Undo.GetStep(wave.Undo.CurrentIndex)->Caption, "Crop Selection");
  w.Button("Mark Loop")->Click();
  ASSERT_EQ(wave.Info.Loops.size(), 1u);
  // The new loop ends at 2000, the length of the cropped file, although the selection was made in
  // the longer one.
  EXPECT_EQ(wave.Info.Loops[0].End, 2000u);
}

// The tool bar is picture buttons only, each with its own picture and hint;
// the transport's buttons stay on while the wave plays, the others never do.
TEST_F(WaveEditorWindowTest, ToolBarShowsOneDistinctPictureAndHintPerButton) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("b.wav", "synth 1 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  // TSpeedButtonX is not a QAbstractButton, so a match here would be a standard Qt button that has
  // slipped into the bar.
  EXPECT_TRUE(w.ToolBar()->findChildren<QAbstractButton*>().isEmpty());
  const QList<TSpeedButtonX*> buttons = w.ToolBar()->findChildren<TSpeedButtonX*>();
  ASSERT_EQ(buttons.size(), 26);
  QStringList hints;
  std::vector<QImage> pictures;
  for (const TSpeedButtonX* b : buttons) {
    const std::string name = b->objectName().toStdString();
    EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    EXPECT_EQ(b->size(), QSize(22, 22)) << name;
    const QImage& picture = b->PictureOff();
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_LE(picture.width(), 20) << name;
    // Compares the picture with those of the buttons before it. Hints and pictures are appended
    // together after this loop, so index i names the same button in both lists.
    for (size_t i = 0; i < pictures.size(); ++i)
      EXPECT_NE(pictures[i], picture) << name << " draws the picture of " << hints[qsizetype(i)].toStdString();
    hints << b->toolTip();
    pictures.push_back(picture);
    const bool transport = b->toolTip() == "Play" || b->toolTip() == "Record" || b->toolTip() == "Pause";
    EXPECT_EQ(b->HoldOn(), transport) << name;
    EXPECT_EQ(b->ClickTogglesOn(), !transport) << name;
  }
  hints.removeDuplicates();
  EXPECT_EQ(hints.size(), 26);
  // Painted: the picture shows on the button's face.
  w.resize(900, 320);
  // grab() renders the button even though the window is never shown. Counting dark pixels, below
  // 90 of 255 in grey, proves that something was drawn without fixing its exact shape.
  const QImage face = w.Button("Find zero crossing from loop end going forwards")->grab().toImage();
  int inked = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) inked += qGray(face.pixel(x, y)) < 90;
  EXPECT_GT(inked, 8);
}

TEST_F(WaveEditorWindowTest, ClosingASamplerSample) {
  REQUIRE_TOOL("sox");
  struct Case {
    const char* Name;
    bool Changed, NewFile;
    TUiAnswer Answer;
    // Closes is the result of close(), and Accepted tells whether the sample was saved on the way
    // out. The unchanged case queues Yes as well but is not accepted, so that answer must not
    // count.
    bool Closes, Accepted;
  } cases[] = {
      {"unchanged", false, false, TUiAnswer::Yes, true, false},
      {"cancel", true, false, TUiAnswer::Cancel, false, false},
      {"no", true, false, TUiAnswer::No, true, false},
      {"yes saves", true, false, TUiAnswer::Yes, true, true},
      {"yes with a failing save", true, true, TUiAnswer::Yes, false, false},
  };
  for (const auto& c : cases) {
    TWaveFileObject* wave = nullptr;
    if (c.NewFile) {
      Waves.push_back(std::make_unique<TWaveFileObject>());
      wave = Waves.back().get();
      // An untitled wave has no file to save to, so answering Yes leads to the save dialog. With
      // that cancelled the save fails, and the window has to stay open with the edits in it.
      ASSERT_TRUE(wave->NewUntitledFile(nullptr));
    } else {
      wave = &Sox(std::string(c.Name) + ".wav", "synth 1 sine 440");
    }
    if (c.Changed) {
      ASSERT_TRUE(wave->Invert(0, 100));
      wave->EverModified = true;
    }
    Fixture.Ui->QueueYesNoCancel(c.Answer);
    Fixture.Ui->QueueText("");  // a save dialog is cancelled
    TWaveEditorWindow w(*wave, TWaveEditMode::SamplerSample);
    w.show();
    EXPECT_EQ(w.close(), c.Closes) << c.Name;
    EXPECT_EQ(w.Accepted(), c.Accepted) << c.Name;
    if (!c.Closes) {
      EXPECT_TRUE(w.isVisible()) << c.Name;
      if (c.Changed) {
        EXPECT_TRUE(wave->Modified) << c.Name << ": the edits are kept";
      }
    }
    // Drops answers a case did not use, such as those queued for the unchanged wave; otherwise the
    // next case would receive them first.
    Fixture.Ui->Clear();
    w.hide();
  }
  // Playing refuses the close.
  TWaveFileObject& playing = Sox("p.wav", "synth 1 sine 440");
  TWaveEditorWindow w(playing, TWaveEditMode::SamplerSample);
  playing.PlayingOn = true;
  EXPECT_FALSE(w.close());
  // The flag is cleared before the window and the wave are torn down, since no playback really
  // runs behind it.
  playing.PlayingOn = false;
  EXPECT_EQ(Fixture.Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Stop playback first"});
}

TEST_F(WaveEditorWindowTest, ADragSelectsTheFramesUnderTheMouse) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("drag.wav", "synth 3 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.resize(800, 500);
  w.show();
  QApplication::processEvents();
  TWaveEditorPanel* panel = w.View()->ViewPort()->Panel();
  const QRect r = panel->WaveRect();
  ASSERT_GT(r.width(), 100);
  const TWaveViewGeometry& g = panel->Geometry();
  // The whole file must be in view, because frameAt maps the full width onto all frames. For
  // 132300 frames on a width of 600, an x 150 from the left is frame 33075.
  ASSERT_EQ(g.FramesInView, wave.FrameCount());
  const int x0 = r.left() + r.width() / 4, x1 = r.left() + r.width() * 3 / 4, y = r.center().y();
  auto frameAt = [&](int x) {
    return static_cast<uint32_t>(std::lrint(static_cast<double>(wave.FrameCount()) * (x - r.left()) / r.width()));
  };
  // The drag runs from right to left, yet SelStart must come out as the smaller frame, so the ends
  // are ordered by position and not by the time they were set.
  Send(panel, QEvent::MouseButtonPress, x1, y, Qt::LeftButton);
  Send(panel, QEvent::MouseMove, (x0 + x1) / 2, y, Qt::LeftButton);
  Send(panel, QEvent::MouseMove, x0, y, Qt::LeftButton);
  Send(panel, QEvent::MouseButtonRelease, x0, y, Qt::NoButton);
  EXPECT_NEAR(wave.SelStart, frameAt(x0), 1);
  EXPECT_NEAR(wave.SelEnd, frameAt(x1), 1);
  // A press on an end drags that end, past the other end too.
  const int x2 = r.left() + r.width() * 7 / 8, xs = g.FrameToX(wave.SelStart);
  Send(panel, QEvent::MouseButtonPress, g.FrameToX(wave.SelEnd), y, Qt::LeftButton);
  Send(panel, QEvent::MouseMove, x2, y, Qt::LeftButton);
  Send(panel, QEvent::MouseButtonRelease, x2, y, Qt::NoButton);
  EXPECT_NEAR(wave.SelStart, frameAt(x0), 1);
  EXPECT_NEAR(wave.SelEnd, frameAt(x2), 1);
  // With "Drag Selection" a press inside moves the whole selection.
  TWaveEditorWindow::SetDragSelection(true);
  const int width = g.FrameToX(wave.SelEnd) - xs;
  // Pressing at xs + 10 and letting go at xs - 30 moves the selection 40 pixels left. Its width
  // stays the same, so both ends are expected 40 pixels lower.
  Send(panel, QEvent::MouseButtonPress, xs + 10, y, Qt::LeftButton);
  Send(panel, QEvent::MouseMove, xs - 30, y, Qt::LeftButton);
  Send(panel, QEvent::MouseButtonRelease, xs - 30, y, Qt::NoButton);
  TWaveEditorWindow::SetDragSelection(false);
  EXPECT_NEAR(wave.SelStart, frameAt(xs - 40), 1);
  EXPECT_NEAR(wave.SelEnd, frameAt(xs - 40 + width), 1);
  // A click moves the play position instead.
  Send(panel, QEvent::MouseButtonPress, x1, y, Qt::LeftButton);
  Send(panel, QEvent::MouseButtonRelease, x1, y, Qt::NoButton);
  EXPECT_NEAR(wave.PlayPosition, frameAt(x1), 1);
  // The overview's drag fills the main view with the selection.
  w.View()->ZoomToSelection();
  EXPECT_EQ(w.View()->ViewPort()->Panel()->Geometry().Position, wave.SelStart);
  // The zoom is the file length over the selection length, less 2 percent so the ends do not touch
  // the edges. The selection spans five eighths of the file, so this is about 1.6 * 0.98 = 1.568.
  EXPECT_NEAR(w.View()->ViewPort()->Zoom().Horz(), wave.FrameCount() / double(wave.SelEnd - wave.SelStart) * 0.98, 1e-3);
}

TEST_F(WaveEditorWindowTest, DragSelectionIsTheEditorOptionsSetting) {
  REQUIRE_TOOL("sox");
  const std::string ini = Fixture.Dir / "Ondrix.ini";
  const std::string text = "[MOUSE]\nDRAGSELECTION=1\n";  // loading always starts with it off
  audiotest::WriteBytes(ini, std::vector<uint8_t>(text.begin(), text.end()));
  // The file says 1, yet the first case expects the setting to be off, which shows that the stored
  // value is not taken over on loading.
  WaveEditorOptions()->LoadFromIni(ini);
  TWaveFileObject& wave = Sox("opt.wav", "synth 3 sine 440");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.resize(800, 500);
  w.show();
  QApplication::processEvents();
  TWaveEditorPanel* panel = w.View()->ViewPort()->Panel();
  const TWaveViewGeometry& g = panel->Geometry();
  const int y = panel->WaveRect().center().y();
  QAction* item = nullptr;
  for (QAction* a : w.Popup()->actions())
    if (a->text() == "Drag Selection") item = a;
  ASSERT_NE(item, nullptr);
  // A press inside the selection and a drag: off, a new selection; on, the selection moves.
  const struct {
    bool Toggle, On;
  } cases[] = {{false, false}, {true, true}, {true, false}};
  // The cases share one window and one options object, so each starts from the state the last one
  // left: off, then toggled on, then toggled off.
  for (const auto& c : cases) {
    if (c.Toggle) item->trigger();
    w.RefreshPopup();
    EXPECT_EQ(WaveEditorOptions()->Values().DragSelection, c.On);
    EXPECT_EQ(item->isChecked(), c.On);
    const uint32_t s0 = wave.FrameCount() / 4, e0 = wave.FrameCount() / 2;
    // Set afresh on each pass because the previous drag has replaced or moved the selection. The
    // press lands 20 pixels inside its start.
    wave.SetSelection(s0, e0);
    const int xs = g.FrameToX(s0) + 20, xe = xs + 40;
    Send(panel, QEvent::MouseButtonPress, xs, y, Qt::LeftButton);
    Send(panel, QEvent::MouseMove, xe, y, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, xe, y, Qt::NoButton);
    // Converts the 40 pixel drag into frames at the current zoom; both ends must move by that same
    // amount.
    const uint32_t shift = g.XToFrame(xe) - g.XToFrame(xs);
    if (c.On) {
      EXPECT_NEAR(wave.SelStart, s0 + shift, 2);
      EXPECT_NEAR(wave.SelEnd, e0 + shift, 2);
    } else {
      EXPECT_NEAR(wave.SelStart, g.XToFrame(xs), 2);
      EXPECT_NEAR(wave.SelEnd, g.XToFrame(xe), 2);
    }
    // The window wrote its choice back to the options, which save it.
    ASSERT_TRUE(WaveEditorOptions()->SaveToIni(ini));
    TIniFile saved(ini);
    // The default passed here is the opposite of the expected value, so a missing key fails the
    // check instead of passing by chance.
    EXPECT_EQ(saved.ReadBool("MOUSE", "DRAGSELECTION", !c.On), c.On);
  }
  // The panel paints in the options' colours.
  const QImage img = panel->grab().toImage();
  const uint32_t bg = WaveEditorOptions()->Values().BackgroundColor;
  // The option stores red in the lowest byte, then green, then blue: 0x102030 means red 0x30,
  // green 0x20 and blue 0x10.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(bg & 0xff, (bg >> 8) & 0xff, (bg >> 16) & 0xff));
}

TEST_F(WaveEditorWindowTest, OtherOptionsOpensTheOptionsDialogAndRedraws) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("o.wav", "synth 1 sine 440");
  // Counts only WM_WAVE_DATA messages, the ones that make the views redraw, and ignores the rest.
  // The counter is set to zero just before each trigger, so messages from building the window do
  // not count.
  struct TCount : IWaveObserver {
    int Data = 0;
    void WaveMessage(uint32_t m, intptr_t, intptr_t) override { Data += m == WM_WAVE_DATA; }
  } count;
  wave.AddObserver(&count);
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.RefreshPopup();
  QMenu* options[2] = {};
  for (QAction* a : w.findChild<QMenuBar*>()->actions())
    if (a->text() == "Options") options[0] = a->menu();
  for (QAction* a : w.Popup()->actions())
    if (a->text() == "Options") options[1] = a->menu();
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(options[i], nullptr) << i;
    // Emits what Qt sends when a menu is about to open, so the entries are in their opened state
    // without a popup on screen.
    Q_EMIT options[i]->aboutToShow();
    QAction* other = nullptr;
    for (QAction* a : options[i]->actions())
      if (a->text() == "Other Options") other = a;
    ASSERT_NE(other, nullptr) << i;
    // The menu bar's entry gets an accepted dialog and the popup's a cancelled one, so both
    // entries and both outcomes are covered in two passes.
    if (i == 0)
      Fixture.Ui->QueueDialog(TWaveEditorOptionsFields{});
    else
      Fixture.Ui->QueueDialogCancel<TWaveEditorOptionsFields>();
    count.Data = 0;
    other->trigger();
    EXPECT_EQ(count.Data, 1) << i;  // OK or Cancel, the views redraw
  }
  EXPECT_EQ(Fixture.Ui->Count(HeadlessUiServices::TCallKind::Dialog), 2u);
  EXPECT_EQ(Fixture.Ui->Asked<TWaveEditorOptionsFields>(), 2u);
  // The observer is a local while the wave lives on in the fixture, so it must be detached before
  // this function returns.
  wave.RemoveObserver(&count);
}

TEST_F(WaveEditorWindowTest, StereoSinePictureWithInvertedSelection) {
  REQUIRE_TOOL("sox");
  TWaveFileObject& wave = Sox("pic.wav", "synth 3 sine 440 vol 0.8");
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.resize(900, 560);
  w.show();
  QApplication::processEvents();
  TWaveViewPort* port = w.View()->ViewPort();
  port->SetVertZoom(2);
  TWaveEditorPanel* panel = port->Panel();
  const QRect r = panel->WaveRect();
  wave.SetSelection(wave.FrameCount() / 2, wave.FrameCount() * 3 / 4);
  const QImage img = panel->grab().toImage();
  // Saving an image does not create missing directories, so the output directory is made first.
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(w.grab().save(QString(ZARVO_TEST_OUTPUT) + "/wave_editor_stereo.png"));
  const int h = r.height(), top = r.top();
  // The expected height in pixels of a sine at 0.8 of full scale. It must stay below a quarter of
  // the rectangle, half a lane, or the checks just outside the peak would fall into the other lane
  // or off the picture.
  const int peak = static_cast<int>(std::lrint(0.8 * panel->Scale()));
  ASSERT_LT(peak, h / 4) << "the wave fits its lane";
  const QColor wc = panel->WaveColor;
  const QColor inverted(255 - wc.red(), 255 - wc.green(), 255 - wc.blue());
  // Each channel has half the height, so the centre lines lie at one and three quarters. Three
  // seconds at 440 Hz are 1320 cycles on fewer than 900 columns, so a column holds a full cycle
  // and reaches both peaks.
  for (int centre : {top + h / 4, top + h / 4 * 3}) {
    for (int x : {r.left() + r.width() / 8, r.left() + r.width() / 3}) {
      // Looks one pixel inside the expected peak and, further down, three pixels outside it, which
      // leaves room for rounding at the edge.
      EXPECT_EQ(img.pixelColor(x, centre - peak + 1), wc) << x << " " << centre;
      EXPECT_EQ(img.pixelColor(x, centre + peak - 1), wc) << x << " " << centre;
      EXPECT_NE(img.pixelColor(x, centre - peak - 3), wc) << x << " " << centre;
    }
    // Five eighths lies between the selection's ends at one half and three quarters; the columns
    // tested above lie before its start.
    const int xs = r.left() + r.width() * 5 / 8;  // inside the selection
    EXPECT_EQ(img.pixelColor(xs, centre - peak + 1), inverted) << centre;
  }
}

TEST_F(WaveEditorWindowTest, FadeBandsBrightestAtTheCentreLinesAndTheLoopMarkers) {
  REQUIRE_TOOL("sox");
  // The sine is made very quiet so that it stays close to the centre line and leaves the
  // background bands free to be sampled.
  TWaveFileObject& wave = Sox("fade.wav", "synth 2 sine 440 vol 0.01");
  const uint32_t loopStart = wave.FrameCount() / 4, loopEnd = wave.FrameCount() / 2;
  wave.Info.HasSamplerInfo = true;
  wave.Info.Loops = {TSampleLoop{0, 0, loopStart, loopEnd, 0, 0}};
  TWaveEditorWindow w(wave, TWaveEditMode::AudioClip);
  w.resize(900, 560);
  w.show();
  QApplication::processEvents();
  TWaveEditorPanel* panel = w.View()->ViewPort()->Panel();
  const QRect r = panel->WaveRect();
  const TWaveViewGeometry& g = panel->Geometry();
  // Seven pixels from the left edge is far from both loop markers, which stand at a quarter and a
  // half of the width.
  const int x = r.left() + 7, upperCentre = r.top() + r.height() / 4;
  QImage img = panel->grab().toImage();
  // The upper band darkens from its centre line up to its top.
  const QColor nearCentre = img.pixelColor(x, upperCentre - 4), nearTop = img.pixelColor(x, r.top() + 1);
  // Demands a clear difference of more than 40 in blue, so a flat band fails. Even the dark end
  // must still differ from the plain background.
  EXPECT_GT(nearCentre.blue(), nearTop.blue() + 40) << nearCentre.name().toStdString() << nearTop.name().toStdString();
  EXPECT_NE(nearTop, panel->Background);
  // Sampled halfway between the top and the upper centre line, where the quiet wave does not reach
  // and only the marker can give this colour.
  for (const uint32_t frame : {loopStart, loopEnd})
    EXPECT_EQ(img.pixelColor(g.FrameToX(frame), r.top() + r.height() / 8), panel->Marker) << frame;
  // Without fading the wave rectangle shows the plain background.
  TWaveEditorValues v = WaveEditorOptions()->Values();
  v.AllowFade = false;
  // The panel is neither rebuilt nor told about the change, so the next grab must take the setting
  // from the options while painting.
  WaveEditorOptions()->SetValues(v);
  img = panel->grab().toImage();
  EXPECT_EQ(img.pixelColor(x, r.top() + 1), panel->Background);
}

}  // namespace
