// The card parameter window offscreen on a real rack: rows, scrolling, the
// drag and step rules, input rows on both ends of a wire, the randomisers,
// solo, "Default" with its question, and the PC keyboard switch.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "rack/SynthTestSupport.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/PCKeyboardMapDlg.h"

namespace {

constexpr const char* kParamCardId = "PARAMWINDOWCARD.DLL";
constexpr int32_t kCut = 10, kFlat = 11, kSwitch = 12, kLevel = 13, kParams = 30;

// 30 parameters: a randomisable 0..127 cutoff, a zero-width one, a
// randomisable switch, a float level, and plain integers after them.
class TParamWindowCard : public TDSPPLuginX {
 public:
  TParamWindowCard() {
    DisplayName = "ParamCard";
    Category = kCategoryInstrument;  // solo applies to instruments
    SetUniqueId('P', 'w', 'i', 'n');
    AudioOutputCount = 2;
    BuildPorts();
    SetParameterCount(kParams);
    Initialize();
  }
  const char* ClassName() const override { return "TParamWindowCard"; }
  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    DeclareParam(59, Descriptor(kCut), "Cutoff", 1, 64, 0, 127, "Cutoff");
    DeclareParam(59, Descriptor(kFlat), "Flat", 0, 5, 5, 5, "Zero width");
    DeclareParam(5, Descriptor(kSwitch), "Switch", 1, 0, 0, 1, "Switch");
    DeclareParamFloat(59, Descriptor(kLevel), "Level", 0, 0, -100, 100, -1.0f, 1.0f, 1, 0, "Level");
    for (int32_t i = kLevel + 1; i < kParams; ++i) DeclareParam(59, Descriptor(i), "P" + std::to_string(i), 0, 50, 0, 100, "");
  }
  bool ProcessCore() override { return PassInputToOutput(); }
};

class CardParamWindowTest : public RackTest {
 protected:
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    RegisterRackCard(kParamCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TParamWindowCard>();
    });
  }
  void SetUp() override {
    RackTest::SetUp();
    Id = Add(kParamCardId);
    A = Add(kSineCardId);
    B = Add(kSineCardId);
    Wire(A, Id);
    Wire(B, Id);
    Window = std::make_unique<TAForm_SynthCard>(*Rack);
    Window->resize(389, 419);
    Window->ShowCard(Rack->SlotById(Id));
  }
  void TearDown() override {
    Window.reset();
    RackTest::TearDown();
  }
  TParamWindowCard& Card() { return RackTest::Card<TParamWindowCard>(Id); }
  // The wire record at the source's output that leads to the card.
  TCardWire* SourceEnd(int32_t source) {
    for (auto& w : Rack->CardObject(source)->AudioOutputs[0]->Wires)
      if (w && w->Remote() == &Card()) return w.get();
    return nullptr;
  }
  int32_t Id = 0, A = 0, B = 0;
  std::unique_ptr<TAForm_SynthCard> Window;
};

TEST_F(CardParamWindowTest, RowsAndScrollRange) {
  EXPECT_EQ(Window->InputRowCount(), 2);
  EXPECT_EQ(Window->RowCount(), 32);
  EXPECT_EQ(Window->ScrollRange(), 740);
  EXPECT_EQ(Window->RowName(2), Card().Descriptor(0).ShortName);  // row 2 is parameter 0
  EXPECT_EQ(Window->RowName(0), Rack->SlotById(A)->Caption + " - Inp. Vol");
  EXPECT_EQ(Window->RowName(2 + kCut), "Cutoff");
  EXPECT_EQ(Window->RowName(32), "");
  // Unity gain: 50 % with the thumb in the middle.
  EXPECT_EQ(Window->RowValueText(0), "50 %");
  EXPECT_DOUBLE_EQ(Window->RowPosition(0), 0.5);
  EXPECT_EQ(Window->windowTitle().toStdString(), "ParamCard : " + Rack->SlotById(Id)->Caption);
  EXPECT_EQ(Window->cmbxPatches->count(), 128);
}

TEST_F(CardParamWindowTest, DragAndStepRules) {
  const int cut = 2 + kCut;
  const int y = cut * TAForm_SynthCard::kRowHeight + 5;  // inside the row, scrolled to the top
  struct TStep {
    int X;
    bool Move;  // a move with the left button held, else a press
    double WantValue;
  };
  Card().SetParamValue(kCut, 0);
  const TStep steps[] = {
      {128, false, 0.0},      // the bar's left edge
      {188, true, 63.5},      // to the middle: 0.5 of 0..127
      {250, true, 64.0},      // onto ">>": one step of half the scale
      {255, true, 64.5},      // every move over it steps again
      {115, true, 64.0},      // "<<" steps down
  };
  Window->RowsMouseDown(steps[0].X, y, Qt::LeftButton);
  EXPECT_FLOAT_EQ(Card().GetParamValue(kCut), 0.0f);
  for (size_t i = 1; i < std::size(steps); ++i) {
    // The drag has left the row vertically: it keeps changing the row where it began.
    Window->RowsMouseMove(steps[i].X, y + 60);
    EXPECT_NEAR(Card().GetParamValue(kCut), steps[i].WantValue, 1e-4) << i;
  }
  Window->RowsMouseUp(Qt::LeftButton);
  Window->RowsMouseMove(128, y);  // no button: nothing
  EXPECT_NEAR(Card().GetParamValue(kCut), 64.0, 1e-4);
  // At the maximum ">>" stays; a zero-width parameter does not step at all.
  Card().SetParamValue(kCut, 127);
  Window->StepRow(cut, 1);
  EXPECT_FLOAT_EQ(Card().GetParamValue(kCut), 127.0f);
  const float flat = Card().GetParamNormalized(kFlat);
  Window->StepRow(2 + kFlat, 1);
  Window->StepRow(2 + kFlat, -1);
  EXPECT_FLOAT_EQ(Card().GetParamNormalized(kFlat), flat);
  // Rows beyond the count are ignored.
  Window->SetRowPosition(32, 0.3);
  Window->StepRow(40, 1);
}

// A press and a drag on the rows' viewport, as the pointer delivers them.
TEST_F(CardParamWindowTest, ThePointerOnTheRowsDragsAValue) {
  const int y = (2 + kCut) * TAForm_SynthCard::kRowHeight + 5;
  auto* rows = Window->findChild<QAbstractScrollArea*>("sbControllers");
  ASSERT_NE(rows, nullptr);
  QWidget* view = rows->viewport();
  Card().SetParamValue(kCut, 0);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(128, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(188, y), view->mapToGlobal(QPointF(188, y)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  EXPECT_NEAR(Card().GetParamValue(kCut), 63.5, 1e-4);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(188, y));
}

TEST_F(CardParamWindowTest, InputRowsSetBothEndsOfTheWire) {
  Window->StepRow(0, -1);  // "<<" from unity: 2 x 127 / 255
  TCardWire* in = Card().AudioInputs[0]->Wires[0].get();
  EXPECT_DOUBLE_EQ(in->Gain, 2 * 127 / 255.0);
  ASSERT_NE(SourceEnd(A), nullptr);
  EXPECT_DOUBLE_EQ(SourceEnd(A)->Gain, in->Gain);
  Window->SetRowPosition(1, 0.25);
  EXPECT_DOUBLE_EQ(Card().AudioInputs[0]->Wires[1]->Gain, 0.5);
  EXPECT_DOUBLE_EQ(SourceEnd(B)->Gain, 0.5);
  EXPECT_EQ(Window->RowValueText(1), "25 %");
  // A step that would leave 0..254 is ignored.
  Window->SetRowPosition(1, 0.0);
  Window->StepRow(1, -1);
  EXPECT_DOUBLE_EQ(Card().AudioInputs[0]->Wires[1]->Gain, 0.0);
}

TEST_F(CardParamWindowTest, RandomisersKeepToTheirParameters) {
  struct TCase {
    bool All;
    std::vector<int32_t> MayChange;
  };
  std::vector<int32_t> own;
  for (int32_t i = 10; i < kParams; ++i) own.push_back(i);
  const TCase cases[] = {{false, {kCut, kSwitch}}, {true, own}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.All ? "All" : "Random");
    Card().ResetAllParams();
    std::vector<float> before;
    for (int32_t i = 0; i < kParams; ++i) before.push_back(Card().GetParamNormalized(i));
    int changed = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      Window->SetRandomSeed(seed);
      Window->Randomise(c.All);
      for (int32_t i = 0; i < kParams; ++i) {
        const bool may = std::find(c.MayChange.begin(), c.MayChange.end(), i) != c.MayChange.end();
        if (!may) EXPECT_EQ(Card().GetParamNormalized(i), before[static_cast<size_t>(i)]) << i;
        else changed += Card().GetParamNormalized(i) != before[static_cast<size_t>(i)];
      }
      // A two-valued parameter lands on one of its ends.
      const float sw = Card().GetParamNormalized(kSwitch);
      EXPECT_TRUE(sw == 0.0f || sw == 1.0f);
    }
    EXPECT_GT(changed, 0);
  }
  // The window's generator is its own: the same seed gives the same values.
  Window->SetRandomSeed(7);
  Window->Randomise(false);
  const float first = Card().GetParamNormalized(kCut);
  Window->SetRandomSeed(7);
  Window->Randomise(false);
  EXPECT_EQ(Card().GetParamNormalized(kCut), first);
}

TEST_F(CardParamWindowTest, SoloGoesThroughTheRack) {
  Window->SetRowPosition(2 + 3, 1.0);
  EXPECT_EQ(Card().GetParamInt(3), 1);
  EXPECT_TRUE(Rack->SoloMode);
  Window->SetRowPosition(2 + 3, 0.0);
  EXPECT_EQ(Card().GetParamInt(3), 0);
}

TEST_F(CardParamWindowTest, DefaultAsksFirst) {
  Card().SetParamValue(kCut, 3);
  for (bool yes : {false, true}) {
    Ui->QueueYesNo(yes);
    Window->btnSetDefault->click();
    EXPECT_FLOAT_EQ(Card().GetParamValue(kCut), yes ? 64.0f : 3.0f);
  }
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm), (std::vector<std::string>{"Set defaults?", "Set defaults?"}));
}

TEST_F(CardParamWindowTest, MenuAndTools) {
  std::vector<std::string> items;
  for (QAction* a : Window->pmTools->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Rename Preset", "Copy Preset", "-", "Load Preset", "Load Bank",
                                             "Save Preset", "Save Bank", "Load Default Bank", "-", "PC Keyboard Map",
                                             "-", "Change Plugin Port"}));
  for (QAction* a : Window->pmTools->actions())
    if (a->text() == "PC Keyboard Map") {
      ASSERT_TRUE(a->isEnabled());
      a->trigger();
      ASSERT_NE(PCKeyMapDialog(), nullptr);
      EXPECT_TRUE(PCKeyMapDialog()->isVisible());
      delete PCKeyMapDialog();
    }
  // Port changes: the same port and a taken one are refused.
  Window->ChangePort(Id);
  Window->ChangePort(A);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Error),
            (std::vector<std::string>{"That is the same port number ...",
                                      "That port number is already being used by Sine - " + Rack->SlotById(A)->Caption}));
  TDSPPLuginX* card = &Card();
  const int32_t free = Rack->NewCardId();
  Window->ChangePort(free);
  EXPECT_EQ(Rack->SlotOf(card)->Id, free);
  EXPECT_EQ(card->RackId, free);
}

TEST_F(CardParamWindowTest, ACardThatLeavesTheRackIsNoLongerShown) {
  ASSERT_TRUE(Rack->DeleteCard(Id));
  EXPECT_EQ(Window->Card(), nullptr);
  EXPECT_EQ(Window->RowCount(), 0);
  Window->SetRowPosition(0, 0.5);  // nothing to change, nothing freed touched
  Window->RepaintRows();
}

TEST_F(CardParamWindowTest, PCKeyboardPlaysOnlyWhenTheBoxIsChecked) {
  const uint16_t index = PCKeyToMapIndex('Z');
  ASSERT_NE(index, kNoMapIndex);
  Window->show();
  Window->activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), Window.get());
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Window.get();
  struct TCase {
    bool Checked;
    bool AutoRepeat;
    bool Sounds;
  };
  for (const TCase c : {TCase{true, false, true}, TCase{true, true, false}, TCase{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.Checked) + std::to_string(c.AutoRepeat));
    Window->cbxPCKeyboard->setChecked(c.Checked);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z", c.AutoRepeat);
    QApplication::sendEvent(target, &press);
    EXPECT_EQ(Rack->Keyboard.Held(index), c.Sounds);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z");
    QApplication::sendEvent(target, &release);
    EXPECT_FALSE(Rack->Keyboard.Held(index));
  }
  // Activating the window makes its card the rack's active card.
  EXPECT_EQ(Rack->ActiveCard, &Card());
  Window->hide();
}

// The window's edits while a real audio thread renders the rack (the
// sanitizer builds see any unlocked write the render reads).
TEST_F(CardParamWindowTest, EditsWhileTheAudioThreadRenders) {
  TRackAudioThread audio(*Rack);
  for (int i = 0; i < 60; ++i) {
    Window->SetRowPosition(i % 2, (i % 10) / 10.0);  // both wire ends
    Window->StepRow(2 + kLevel, i % 3 == 0 ? -1 : 1);
    Window->SetRandomSeed(static_cast<uint32_t>(i));
    Window->Randomise(true);
    audio.AwaitBlocks(1);  // the render ran between the edits
  }
  audio.Stop();
  EXPECT_DOUBLE_EQ(SourceEnd(B)->Gain, Card().AudioInputs[0]->Wires[1]->Gain);
}

TEST_F(CardParamWindowTest, ScreenshotPaintsEveryVisibleRow) {
  Window->show();
  const QImage shot = Window->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/card-dialogs";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/card-parameter-window.png"));
  Window->hide();
}

}  // namespace
