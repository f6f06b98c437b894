// The on-screen keyboard window offscreen, driven by synthetic keys and mouse
// events, playing a recording card that is the rack's active card: notes,
// channel and velocity, "Auto", the utility, XY and bend controls, "All Off",
// the labels, the picture; and no note left hanging whatever moves while a
// key is held.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/GlobalSettings.h"
#include "rack/OnScreenKeyboard.h"
#include "rack/SynthTestSupport.h"
#include "rack/gui/PCKeyboardWindow.h"

namespace {

constexpr const char* kRecordCardId = "KBDRECORDCARD.DLL";

// Keeps every event the rack hands it.
class TRecordCard : public TDSPPLuginX {
 public:
  TRecordCard() {
    DisplayName = "Record";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  void MidiIn(const TSynthCardEventData& e) override { Events.push_back(e); }
  std::vector<TSynthCardEventData> Events;
};

// Gives status, two data values and channel as one string, so a failed comparison prints readable
// events. The status carries no channel: a note on for note 48 at velocity 100 on channel 2 reads
// "144 48 100 ch2".
std::string Text(const TSynthCardEventData& e) {
  return std::to_string(e.Status) + " " + std::to_string(e.Data1) + " " + std::to_string(e.Data2) + " ch" +
         std::to_string(e.Channel);
}

class PCKeyboardWindowTest : public RackTest {
 protected:
  // This hides the base class's static function of the same name, so the base set-up has to be
  // called by hand before the card is registered.
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    RegisterRackCard(kRecordCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TRecordCard>();
    });
  }
  // The settings file has to be written before it is opened, and opened before the window exists.
  // Its two values show up in the tests as "ch2" and as velocity 100.
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-kbdwin-XXXXXX";
    Dir = mkdtemp(tmpl);
    std::ofstream(Dir + "/settings.ini", std::ios::binary) << "[KEYBOARD]\nCHANNEL=2\nVELOCITY=100\n";
    OpenGlobalIni(Dir + "/settings.ini");
    RackTest::SetUp();
    Id = Add(kRecordCardId);
    // Starting from the track makes the switch to the synth on the next line a real change, which
    // the first test checks.
    KeyboardDestination() = kKeyboardToTrack;
    Rack->SetActiveCard(Id);  // Auto is on by default: the keyboard now plays the synth
    Window = std::make_unique<TAForm_Keyboard>(nullptr, nullptr, Rack.get());
    // One test closes the window. With this attribute on, Qt would delete the object there and the
    // unique_ptr would delete it a second time.
    Window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    Window->show();
    QApplication::processEvents();
    // Drops whatever reached the card during set-up, so each test starts from an empty list.
    Card().Events.clear();
  }
  // The window goes first because it was given a raw pointer to the rack. The channel and
  // destination outlive the fixture, so they are put back for the next test.
  void TearDown() override {
    Window.reset();
    RackTest::TearDown();
    CloseGlobalIni();
    PCKeyboardChannel() = 0;
    KeyboardDestination() = kKeyboardToTrack;
    std::filesystem::remove_all(Dir);
  }
  // The qualifier is needed: this overload hides the base class's template of the same name.
  TRecordCard& Card() { return RackTest::Card<TRecordCard>(Id); }
  // Reading also empties the list, so each expectation covers just the events since the previous
  // call.
  std::vector<std::string> Events() {
    std::vector<std::string> v;
    for (const auto& e : Card().Events) v.push_back(Text(e));
    Card().Events.clear();
    return v;
  }
  void Press(Qt::Key k) { QTest::keyPress(Window.get(), k); }
  void Release(Qt::Key k) { QTest::keyRelease(Window.get(), k); }
  std::string Dir;
  int32_t Id = 0;
  std::unique_ptr<TAForm_Keyboard> Window;
};

using V = std::vector<std::string>;

TEST_F(PCKeyboardWindowTest, ZAtOctaveFourPlaysNote48OnTheKeyboardChannel) {
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSynth);
  EXPECT_EQ(Window->lblDest->text(), "Dest: Active Plugin");
  Press(Qt::Key_Z);
  QTest::keyEvent(QTest::Press, Window.get(), Qt::Key_Z, Qt::NoModifier);  // a second down: no second note
  Release(Qt::Key_Z);
  EXPECT_EQ(Events(), (V{"144 48 100 ch2", "128 48 0 ch2"}));
  // Auto-repeat plays nothing.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x", true);
  QApplication::sendEvent(Window.get(), &repeat);
  // X is not held at this point, so the silence comes from the event's auto-repeat flag and not
  // from the check for a key already down.
  EXPECT_TRUE(Events().empty());
  // The velocity slider, 0 included.
  Window->tbVel->setValue(0);
  Press(Qt::Key_S);
  Release(Qt::Key_S);
  EXPECT_EQ(Events(), (V{"144 49 0 ch2", "128 49 0 ch2"}));
}

TEST_F(PCKeyboardWindowTest, AutoFollowsTheActiveCardOnlyWhenChecked) {
  Window->SetDestination(kKeyboardToTrack);
  EXPECT_EQ(Window->lblDest->text(), "Dest: Sequencer Track");
  // The card is already the active one. Activating it again is still enough to move the
  // destination back to the synth.
  Rack->SetActiveCard(Id);
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSynth);
  EXPECT_EQ(Window->lblDest->text(), "Dest: Active Plugin");
  EXPECT_TRUE(Window->actAuto->isChecked());
  Window->actAuto->trigger();  // off
  EXPECT_FALSE(KeyboardOutputAuto());
  Window->SetDestination(kKeyboardToSampler);
  EXPECT_EQ(Window->lblDest->text(), "Dest: Sampler Section");
  Rack->SetActiveCard(Id);
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSampler);
  EXPECT_EQ(Window->lblDest->text(), "Dest: Sampler Section");
}

TEST_F(PCKeyboardWindowTest, AnNrpnUtilitySendsItsFourteenBitValue) {
  StoreKbdAssignment(kAssignUtil1, 2, 5);
  Window->ReadAssignments();
  EXPECT_EQ(Window->lblUTilCC->text(), "NRPN - 5");
  Window->tbModCC->setValue(127);
  Window->tbModCC->setValue(64);
  // The slider's 0 to 127 is stretched to 0 to 16383, a factor of exactly 129, so 64 gives 8256.
  // The controller number travels in the first data value and the whole 14-bit value in the
  // second.
  EXPECT_EQ(Events(), (V{"21 5 16383 ch2", "21 5 " + std::to_string(std::lround(std::nearbyint(64 / 127.0 * 16383))) + " ch2"}));
  StoreKbdAssignment(kAssignUtil2, 0, 3);  // a controller with no name
  StoreKbdAssignment(kAssignX, 0, 3);
  Window->ReadAssignments();
  EXPECT_EQ(Window->lblUtil2CC->text(), "CC-003");
  EXPECT_EQ(Window->lblXYX->text(), "X:CC - 003");
  EXPECT_EQ(Window->lblXYY->text(), "Y:Volume Coarse");
  Window->tbUtil2CC->setValue(127);
  EXPECT_EQ(Events(), (V{"176 3 127 ch2"}));
}

TEST_F(PCKeyboardWindowTest, ThePadsCornersAndItsLowestRow) {
  EXPECT_EQ(Window->lblXYX->text(), "X:Pan Coarse");
  TKeyboardXYPad* pad = Window->pbXY;
  QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(Events().empty());  // a press alone sends nothing
  // Moves with the left button reported as held and returns what that one move sent. Points
  // outside the pad are clamped to its edges, and up means louder.
  auto drag = [&](QPoint to) {
    QMouseEvent move(QEvent::MouseMove, QPointF(to), pad->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pad, &move);
    return Events();
  };
  EXPECT_EQ(drag(QPoint(300, -40)), (V{"176 10 127 ch2", "176 7 127 ch2"}));
  EXPECT_EQ(drag(QPoint(-20, 400)), (V{"176 10 0 ch2", "176 7 0 ch2"}));
  // Dividing by the width leaves 4 at this row; the 0 above came from a point far below the pad.
  EXPECT_EQ(drag(QPoint(0, 102)), (V{"176 10 0 ch2", "176 7 4 ch2"}));  // y divided by the width
  QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(0, 102));
  // The move still reports the left button as down, so the pad must have ended its drag on the
  // release itself.
  EXPECT_TRUE(drag(QPoint(60, 60)).empty());  // no button: nothing
}

TEST_F(PCKeyboardWindowTest, TheBendGoesBackToZeroAndAllOffSends120Then121) {
  QSlider* bend = Window->tbPitchBend;
  QTest::mousePress(bend, Qt::LeftButton, {}, QPoint(bend->width() / 4, bend->height() / 2));
  QTest::mouseRelease(bend, Qt::LeftButton, {}, QPoint(bend->width() / 4, bend->height() / 2));
  const V e = Events();
  ASSERT_EQ(e.size(), 2u);
  // The bend is signed around 0. On a bar 200 wide the click lands at 50, and 50 / 200 * 16383 -
  // 8192 rounds to -4096.
  const int expected = static_cast<int>(std::nearbyint((bend->width() / 4) / double(bend->width()) * 16383 - 8192));
  EXPECT_EQ(e[0], "224 0 " + std::to_string(expected) + " ch2");
  EXPECT_EQ(e[1], "224 0 0 ch2");
  EXPECT_EQ(bend->value(), 0);
  Window->actAllOff->trigger();
  EXPECT_EQ(Events(), (V{"176 120 0 ch2", "176 121 0 ch2"}));
  Window->tbChanAft->setValue(90);
  EXPECT_EQ(Events(), (V{"208 90 0 ch2"}));
}

// The note off must repeat the number stored at the press. Worked out afresh at the release, Z
// would give 5 * 12 + 1 = 61 and leave 48 sounding. X, pressed after the moves, starts 60 + 2 + 1
// = 63.
TEST_F(PCKeyboardWindowTest, AHeldKeyEndsTheNoteItStartedWhateverMovedMeanwhile) {
  Press(Qt::Key_Z);
  Press(Qt::Key_Up);    // octave 5 while Z is held
  Press(Qt::Key_Right);  // transpose 1
  Release(Qt::Key_Z);
  EXPECT_EQ(Window->lblB->text(), "Base Octave 5");
  EXPECT_EQ(Window->lblT->text(), "Transpose 1");
  EXPECT_EQ(Events(), (V{"144 48 100 ch2", "128 48 0 ch2"}));
  // A destination change while held: the note still ends on the card.
  Press(Qt::Key_X);
  Window->SetDestination(kKeyboardToTrack);
  Release(Qt::Key_X);
  EXPECT_EQ(Events(), (V{"144 63 100 ch2", "128 63 0 ch2"}));
}

TEST_F(PCKeyboardWindowTest, LosingTheFocusOrClosingEndsEveryHeldNote) {
  Press(Qt::Key_Z);
  Press(Qt::Key_Q);
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Sent straight to the window, so the test does not depend on the platform really moving the
  // focus.
  QApplication::sendEvent(Window.get(), &out);
  V e = Events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[2], "128 48 0 ch2");
  EXPECT_EQ(e[3], "128 60 0 ch2");
  Release(Qt::Key_Z);  // its up after the focus came back: nothing more
  EXPECT_TRUE(Events().empty());
  Press(Qt::Key_M);
  Window->close();
  EXPECT_EQ(Events(), (V{"144 59 100 ch2", "128 59 0 ch2"}));
}

TEST_F(PCKeyboardWindowTest, NoNoteAboveTheTopAndThePicturesLabels) {
  for (int i = 0; i < 8; ++i) Press(Qt::Key_Up);
  for (int i = 0; i < 14; ++i) Press(Qt::Key_Right);
  // Both settings stop at their limits: eight steps up from 4 would reach 12, and fourteen
  // transposes would reach 14.
  EXPECT_EQ(Window->Keys().Octave(), 10);
  EXPECT_EQ(Window->Keys().Transpose(), 12);
  Press(Qt::Key_Z);  // 120 + 12 = 132
  Release(Qt::Key_Z);
  Press(Qt::Key_U);  // 120 + 23 + 12
  Release(Qt::Key_U);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(TKeyboardPicture::LabelOctave(4, 0, 12), 5);
  // Transpose and key offset are added in semitones and rounded down: 48 - 3 = 45 lies in octave
  // 3. The next case would fall to -3 but stops at -2.
  EXPECT_EQ(TKeyboardPicture::LabelOctave(4, -3, 0), 3);
  EXPECT_EQ(TKeyboardPicture::LabelOctave(-2, -1, 0), -2);
  EXPECT_EQ(TKeyboardPicture::LabelOctave(4, 12, 24), 7);
}

TEST_F(PCKeyboardWindowTest, ThePictureOfTheWindow) {
  QApplication::processEvents();
  const QImage shot = Window->grab().toImage();
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/virtual-midi-keyboard.png"));
  // Maps a point in a child widget to the window's coordinates, since the picture is of the whole
  // window.
  auto px = [&](QWidget* w, int x, int y) { return shot.pixelColor(w->mapTo(Window.get(), QPoint(x, y))); };
  EXPECT_EQ(px(Window.get(), 3, Window->height() - 3), QColor(Qt::black));  // the form
  EXPECT_EQ(px(Window->pbXY, 50, 20), QColor(Qt::white));                  // the pad
  EXPECT_EQ(px(Window->pbXY, 0, 50), QColor(Qt::black));                    // its cross-hair at x 0
  // Near the top edge each semitone has its own column. With a width of 680 a column is 20, so x
  // 22 falls in C# and x 43 in D.
  const int w = Window->p->width() / 34;
  EXPECT_EQ(px(Window->p, w + 2, 5), QColor(32, 32, 32));                   // C#: a black key
  EXPECT_EQ(px(Window->p, 2 * w + 3, 5), QColor(240, 240, 232));            // D: white
}

}  // namespace
