/*
 * Lists one rack card's input volumes and parameters as rows with a step box on each side of a
 * bar. Rows are numbered through: first the wires found by RebuildRows, then the card's
 * parameters, and the methods here split a row at InputRowCount. Mouse and step changes end in
 * SetRowPosition, which writes the value, marks the project modified and repaints. Slot_ may
 * outlive its slot in the rack, so the code reaches the card through Slot() and Card(), which look
 * it up again. One program-wide event filter supplies both the rows' mouse events and the PC
 * keyboard.
 */
#include "rack/gui/CardParamWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QShowEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/NumberHelpers.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "plugin/PresetBankDialogs.h"
#include "rack/Synth.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "sequencer/Sequencer.h"
#include "ui/TextFormatting.h"
#include "ui/gui/XPScrollBox.h"
#include "ui/WindowCaption.h"
#include "ui/gui/ScreenArea.h"
#include "ui/gui/VirtualKeys.h"

namespace {
// Pixel columns of a row, shared by PaintRows and the mouse methods. Moving a box here moves its
// picture and its click area together.
constexpr int kNameRight = 105, kLeftBox = 109, kLeftBoxEnd = 127, kRightBox = 249, kRightBoxEnd = 267;
constexpr int kValueX = 270, kThumb = 6;
const QColor kBackground(0x28, 0x28, 0x28);  // the stored colour 2631720
const QColor kText(0xD8, 0xD8, 0xD8), kBar(0x50, 0x50, 0x58), kThumbColour(0xE0, 0xA0, 0x30), kBox(0x40, 0x40, 0x48);
constexpr const char* kSetDefaultsQuestion = "Set defaults?";

QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  if (hint) b->setToolTip(hint);
  return b;
}
}  // namespace

// ---- the window ---------------------------------------------------------------------------------

TAForm_SynthCard::TAForm_SynthCard(TSynth& synth, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Synth_(synth) {
  setObjectName("AForm_SynthCard");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("115", "Plugin Parameters")));
  resize(389, 419);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // Needs the window's layout, to which it adds the tool panel. Running before the scroll box is
  // added puts the tools on top.
  BuildTools();
  sbControllers = new TXPScrollBox(this);
  sbControllers->setObjectName("sbControllers");
  sbControllers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sbControllers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sbControllers->verticalScrollBar()->setSingleStep(kRowHeight);
  sbControllers->NoFill = true;  // the rows paint the whole viewport
  sbControllers->OnPaint = [this](TXPScrollBox& rows, QPainter& painter) { PaintRows(painter, rows.viewport()->rect()); };
  sbControllers->OnScrollV = [this](TXPScrollBox& rows) { ScrollMoved(rows.verticalScrollBar()->value()); };
  box->addWidget(sbControllers, 1);
  // Installed after the scroll box exists, because the filter also handles its viewport's mouse
  // and resize events.
  qApp->installEventFilter(this);  // the PC keyboard while this window is in front
  RebuildRows();
}

// The filter goes first, so no event of the program reaches a window that is half destroyed.
TAForm_SynthCard::~TAForm_SynthCard() { qApp->removeEventFilter(this); }

void TAForm_SynthCard::BuildTools() {
  auto* pnlTools = new QWidget(this);
  pnlTools->setObjectName("pnlTools");
  pnlTools->setFixedHeight(46);
  auto* row = new QHBoxLayout(pnlTools);
  row->setContentsMargins(2, 2, 2, 2);
  SpeedButton2 = ToolButton(pnlTools, "SpeedButton2", "MENU", nullptr);
  btnSetDefault = ToolButton(pnlTools, "btnSetDefault", "Default", "Reset to default values");
  btnRandom = ToolButton(pnlTools, "btnRandom", "Random", "Create random values for preset randomizable parameters .");
  Button1 = ToolButton(pnlTools, "Button1", "All", "Randomize all controllers");
  SpeedButton1 = ToolButton(pnlTools, "SpeedButton1", "Reset KB", "Reset keyboard root octave and transpose .");
  cbxPCKeyboard = new QCheckBox("Play PC Keyboard", pnlTools);
  cbxPCKeyboard->setObjectName("cbxPCKeyboard");
  cbxPCKeyboard->setToolTip("If the plugin is an instrument , you can play it with your PC keyboard , otherwise you "
                            "can fine-tune the parameters using the keyboard arrow keys .");
  // Set before the toggled signal is connected below, so reading the setting does not write it
  // straight back.
  cbxPCKeyboard->setChecked(ReadGlobalBool("SYNTH", "PARAMSPCKEYBOARD", true));
  cmbxPatches = new QComboBox(pnlTools);
  cmbxPatches->setObjectName("cmbxPatches");
  cmbxPatches->setPlaceholderText("Choose Program...");
  cmbxPatches->setToolTip("Program/Patch/Preset . A list of the programs in the selected bank.");
  // Stand until RefreshPrograms replaces them with a card's real program names.
  for (int i = 0; i < 128; ++i) cmbxPatches->addItem(QString::number(i) + "-empty");
  for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton2, btnSetDefault, btnRandom, Button1, SpeedButton1,
                                                    cbxPCKeyboard})
    row->addWidget(w);
  row->addWidget(cmbxPatches, 1);
  layout()->addWidget(pnlTools);
  pnlTools->setContextMenuPolicy(Qt::CustomContextMenu);

  pmTools = new QMenu(this);
  pmTools->setObjectName("pmTools");
  // The card is looked up when the entry is chosen, not when the menu is built. Without a card the
  // entry does nothing.
  auto item = [this](const char* caption, std::function<void(TDSPPLuginX&)> run) {
    QAction* a = pmTools->addAction(caption);
    connect(a, &QAction::triggered, this, [this, run] {
      if (TDSPPLuginX* c = Card()) run(*c);
    });
    return a;
  };
  item("Rename Preset", [this](TDSPPLuginX& c) {
    c.RenameProgram(-1);
    RefreshPrograms();
    MarkModified();
  });
  item("Copy Preset", [this](TDSPPLuginX& c) {
    c.CopyProgramDialog(-1);
    RefreshPrograms();
    MarkModified();
  });
  pmTools->addSeparator();
  struct TFile {
    const char* Caption;
    bool (*Run)(TDSPBasePlugin&);
  };
  // The lambda captures nothing, so it converts to the plain function pointer that TFile holds.
  for (const TFile& f : {TFile{"Load Preset", OpenPresetDialog},
                         TFile{"Load Bank", [](TDSPBasePlugin& p) { return OpenBankDialog(p, false); }},
                         TFile{"Save Preset", SavePresetDialog}, TFile{"Save Bank", SaveBankDialog}})
    item(f.Caption, [this, run = f.Run](TDSPPLuginX& c) {
      run(c);
      RefreshPrograms();
      RepaintRows();
      MarkModified();
    });
  item("Load Default Bank", [this](TDSPPLuginX& c) {
    if (!ConfirmYesNo("Load default bank?")) return;
    c.LoadFactoryBank();
    RefreshPrograms();
    RepaintRows();
    MarkModified();
  });
  pmTools->addSeparator();
  QAction* keyMap = pmTools->addAction("PC Keyboard Map");
  connect(keyMap, &QAction::triggered, this, [] { ShowPCKeyMapDialog(); });
  pmTools->addSeparator();
  QAction* port = item("Change Plugin Port", [this](TDSPPLuginX&) {
    std::string text = Slot_ ? std::to_string(Slot_->Id) : "0";
    if (!Ui().InputQuery("Enter new port number ...", "", text)) return;
    // The number is turned back into text and compared, so besides words this also turns down
    // "012" and "+5".
    const int32_t n = SafeStrToInt(text);
    if (std::to_string(n) != text) return;  // not a number: nothing changes
    ChangePort(n);
  });
  port->setStatusTip("Select your own port number for the plugin ...");

  connect(SpeedButton2, &QToolButton::clicked, this,
          [this] { pmTools->popup(SpeedButton2->mapToGlobal(QPoint(0, 0))); });
  connect(pnlTools, &QWidget::customContextMenuRequested, this,
          [this, pnlTools](const QPoint& p) { pmTools->popup(pnlTools->mapToGlobal(p)); });
  connect(btnSetDefault, &QToolButton::clicked, this, &TAForm_SynthCard::SetDefaults);
  connect(btnRandom, &QToolButton::clicked, this, [this] { Randomise(false); });
  connect(Button1, &QToolButton::clicked, this, [this] { Randomise(true); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Synth_.Keyboard.ResetRootKey(); });
  connect(cbxPCKeyboard, &QCheckBox::toggled, this,
          [](bool on) { WriteGlobalBool("SYNTH", "PARAMSPCKEYBOARD", on); });
  // activated comes only from a choice by the user. Refilling the list or selecting the current
  // program from code therefore does not set a program on the card.
  connect(cmbxPatches, &QComboBox::activated, this, [this](int i) {
    TDSPPLuginX* c = Card();
    if (!c) return;
    c->SetProgram(i);
    MarkModified();
    RepaintRows();
  });
}

// Compares addresses only and does not touch the slot until it is found in the rack. That makes it
// usable after the slot was deleted.
TSynthCardSlot* TAForm_SynthCard::Slot() const {
  if (!Slot_) return nullptr;
  for (int32_t i = 0; i < Synth_.CardCount(); ++i)
    if (&Synth_.SlotAt(i) == Slot_) return Slot_;
  return nullptr;  // the slot left the rack
}

TDSPPLuginX* TAForm_SynthCard::Card() const {
  TSynthCardSlot* s = Slot();
  return s ? s->Card() : nullptr;
}

void TAForm_SynthCard::ShowCard(TSynthCardSlot* slot) {
  // The scroll place must be stored before Slot_ changes, as it is filed under the slot being
  // left. A slot no longer in the rack is not recorded.
  if (Slot_ && Slot()) ScrollOf_[Slot_] = sbControllers->verticalScrollBar()->value();
  Slot_ = slot;
  ShowCardParams();
}

// Stores port and wire numbers, not pointers, so a removed wire leaves nothing dangling. Empty
// places are skipped but still counted: wires A, none, B on port 0 give the rows 0/0 and 0/2. Run
// it again when the wiring changes.
void TAForm_SynthCard::RebuildRows() {
  Inputs_.clear();
  TDSPPLuginX* c = Card();
  if (!c) return;
  for (size_t p = 0; p < c->AudioInputs.size(); ++p) {
    const auto& port = c->AudioInputs[p];
    if (!port) continue;
    for (size_t w = 0; w < port->Wires.size(); ++w)
      if (port->Wires[w]) Inputs_.push_back({static_cast<int>(p), static_cast<int>(w)});
  }
}

// With 2 input rows and 20 parameters there are 22 rows, and row 5 is parameter 3.
int TAForm_SynthCard::RowCount() const {
  TDSPPLuginX* c = Card();
  return c ? InputRowCount() + c->ParamCount() : 0;
}

void TAForm_SynthCard::ShowCardParams() {
  RebuildRows();
  // The rows come before the range and the range before setValue, because a scroll bar cuts its
  // value to the range it has at that moment.
  UpdateScrollRange();
  QScrollBar* bar = sbControllers->verticalScrollBar();
  RefreshPrograms();
  TDSPPLuginX* c = Card();
  // Slot_ can be used directly here, since a card was found only because the slot is still in the
  // rack.
  setWindowTitle(c ? QString::fromStdString(c->GetDisplayName() + " : " + Slot_->Caption)
                   : QString::fromStdString(MakeWindowCaption("115", "Plugin Parameters")));
  if (c) {
    auto it = ScrollOf_.find(Slot_);
    bar->setValue(it == ScrollOf_.end() ? 0 : it->second);
  }
  sbControllers->viewport()->update();
}

// When everything fits the range is 0 to 0 and nothing scrolls. The page step is at least one row,
// even in a viewport lower than that.
void TAForm_SynthCard::UpdateScrollRange() {
  QScrollBar* bar = sbControllers->verticalScrollBar();
  const int page = sbControllers->viewport()->height();
  bar->setRange(0, std::max(0, ScrollRange() - page));
  bar->setPageStep(std::max(kRowHeight, page));
}

void TAForm_SynthCard::ScrollMoved(int position) {
  if (Slot()) ScrollOf_[Slot_] = position;
}

// The visible range is the one the last PaintRows noted. LastVisible_ lies one past the last drawn
// row, so the inclusive test may cost an extra repaint but misses none.
void TAForm_SynthCard::RepaintRow(int32_t parameter) {
  const int row = parameter + InputRowCount();
  if (row >= FirstVisible_ && row <= LastVisible_) sbControllers->viewport()->update();
}
void TAForm_SynthCard::RepaintInputRows() {
  if (FirstVisible_ < InputRowCount()) sbControllers->viewport()->update();
}
void TAForm_SynthCard::RepaintRows() { sbControllers->viewport()->update(); }

void TAForm_SynthCard::RefreshPrograms() {
  TDSPPLuginX* c = Card();
  if (!c) return;
  std::vector<std::string> names;
  c->FillProgramList(0, names);
  cmbxPatches->clear();
  for (const std::string& n : names) cmbxPatches->addItem(QString::fromStdString(n));
  SelectCurrentProgram();
}

void TAForm_SynthCard::SelectCurrentProgram() {
  TDSPPLuginX* c = Card();
  // A program number beyond the list leaves the selection as it is.
  if (c && c->GetCurrentProgram() < cmbxPatches->count()) cmbxPatches->setCurrentIndex(c->GetCurrentProgram());
}

// Checks port and wire again on every call, as the wiring may have changed since RebuildRows.
// Callers must expect null.
TCardWire* TAForm_SynthCard::InputWire(int row) const {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= InputRowCount()) return nullptr;
  const TInputRow& r = Inputs_[static_cast<size_t>(row)];
  if (static_cast<size_t>(r.Port) >= c->AudioInputs.size() || !c->AudioInputs[static_cast<size_t>(r.Port)]) return nullptr;
  auto& wires = c->AudioInputs[static_cast<size_t>(r.Port)]->Wires;
  return static_cast<size_t>(r.Wire) < wires.size() ? wires[static_cast<size_t>(r.Wire)].get() : nullptr;
}

// An input row is named after its source: the slot's caption, or the card's second name when it
// has no slot, or nothing when the wire is gone.
std::string TAForm_SynthCard::RowName(int row) const {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= RowCount()) return {};
  if (row < InputRowCount()) {
    TCardWire* w = InputWire(row);
    TDSPPLuginX* source = w ? w->Remote() : nullptr;
    TSynthCardSlot* s = source ? Synth_.SlotOf(source) : nullptr;
    return (s ? s->Caption : source ? source->SecondName : std::string()) + " - Inp. Vol";
  }
  const int32_t i = row - InputRowCount();
  return c->IsParamIndex(i) ? c->Descriptor(i).ShortName : std::string();
}

double TAForm_SynthCard::RowPosition(int row) const {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= RowCount()) return 0;
  if (row < InputRowCount()) {
    TCardWire* w = InputWire(row);
    // Gains of 0 to 2 fill the bar, so a gain of 1 sits at 0.5.
    return w ? w->Gain / 2 : 0;
  }
  return c->GetParamNormalized(row - InputRowCount());
}

std::string TAForm_SynthCard::RowValueText(int row) const {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= RowCount()) return {};
  if (row < InputRowCount()) {
    TCardWire* w = InputWire(row);
    // The percentage follows the bar, not the gain: a gain of 1 reads "50 %" and 2 reads "100 %".
    return std::to_string(w ? RoundToInt(w->Gain * 50) : 0) + " %";
  }
  const int32_t i = row - InputRowCount();
  std::string text;
  c->GetParamDisplay(2, i, c->GetParamValue(i), text);
  return text;
}

void TAForm_SynthCard::MarkModified() {
  if (Synth_.Sequencer) Synth_.Sequencer->SetModified();
}

// The common way in for bar and step changes. Position runs from 0 to 1 and is cut to that range;
// for an input row 0.75 becomes a gain of 1.5. A row or wire that no longer exists is ignored.
void TAForm_SynthCard::SetRowPosition(int row, double position) {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= RowCount()) return;
  position = std::clamp(position, 0.0, 1.0);
  if (row < InputRowCount()) {
    TCardWire* w = InputWire(row);
    if (!w) return;
    const int16_t port = static_cast<int16_t>(Inputs_[static_cast<size_t>(row)].Port);
    const double gain = position * 2;
    {
      // Both ends of the wire in one hold, so the two records never disagree.
      TAudioLockGuard lock;
      w->Gain = gain;
      // The source card keeps its own record of the wire, found by the card and port it leads to.
      // A negative port number would become a huge index and fail the range test.
      if (TDSPPLuginX* source = w->Remote())
        if (static_cast<size_t>(w->RemotePort) < source->AudioOutputs.size() && source->AudioOutputs[static_cast<size_t>(w->RemotePort)])
          for (auto& out : source->AudioOutputs[static_cast<size_t>(w->RemotePort)]->Wires)
            if (out && out->Remote() == c && out->RemotePort == port) out->Gain = gain;
    }
    MarkModified();
  } else {
    const int32_t i = row - InputRowCount();
    // Parameter 3 is the solo switch and goes through the rack, not straight to the card. If the
    // first call leaves it other than asked, a second one follows. A position of 0.7 rounds to 1
    // and asks for on.
    if (i == 3) {
      Synth_.SoloCard(Slot_->Id);
      if (c->GetParamInt(3) != RoundToInt(position)) Synth_.SoloCard(Slot_->Id);
      MarkModified();
    } else {
      MarkModified();
      c->SetParamFromWindow(i, position);
    }
    // Sent once the value is in place, for the solo switch as well as for other parameters.
    c->HostMessage(2071, nullptr, 0, i, 0);
  }
  RepaintRows();
}

void TAForm_SynthCard::StepRow(int row, int direction) {
  TDSPPLuginX* c = Card();
  if (!c || row < 0 || row >= RowCount()) return;
  if (row < InputRowCount()) {
    TCardWire* w = InputWire(row);
    if (!w) return;
    const int n = RoundToInt(w->Gain * 128 + direction);
    if (n >= 0 && n < 255) SetRowPosition(row, n / 255.0);
    return;
  }
  const int32_t i = row - InputRowCount();
  if (!c->IsParamIndex(i)) return;
  const TParamDescriptor& d = c->Descriptor(i);
  // A parameter without a range has nowhere to step.
  if (!(d.MaxValue > d.MinValue)) return;
  // Moves by half the descriptor's Scale and stops at the limits. With a range of 0 to 10, a Scale
  // of 1 and the value 4, a step up gives 4.5, passed on as position 0.45. The test above also
  // keeps this division from dividing by zero.
  const double v = std::clamp(c->GetParamValue(i) + direction * d.Scale / 2.0, static_cast<double>(d.MinValue),
                              static_cast<double>(d.MaxValue));
  SetRowPosition(row, (v - d.MinValue) / (d.MaxValue - d.MinValue));
}

// The scroll value is cut to whole rows exactly as in PaintRows, so a click hits the row drawn
// there. If rows were 20 pixels high, scroll 50 would count as 40 and y 25 would give row 3. The
// result may lie past the last row; the methods that take it check.
int TAForm_SynthCard::RowAt(int y) const {
  const int scroll = sbControllers->verticalScrollBar()->value() / kRowHeight * kRowHeight;
  return (scroll + y) / kRowHeight;
}

void TAForm_SynthCard::RowsMouseDown(int x, int y, Qt::MouseButton button) {
  if (button == Qt::LeftButton) LeftDrag_ = true;
  else if (button == Qt::RightButton) RightButton_ = true;
  else return;
  // The height of the first press decides the row until a button is released, so a drag that
  // drifts up or down does not change its neighbours.
  if (PressedY_ < 0) PressedY_ = y;
  const int row = RowAt(PressedY_);
  if (LeftDrag_ && x >= kBarLeft && x < kBarLeft + kBarWidth) SetRowPosition(row, (x - kBarLeft) / double(kBarWidth));
  else if (x >= kRightBox && x < kRightBoxEnd) StepRow(row, 1);
  else if (x >= kLeftBox && x < kLeftBoxEnd) StepRow(row, -1);
}

// Acts only while the left button is held. Crossing a step box steps once per move event, and
// outside the bar and boxes the value stays as it was.
void TAForm_SynthCard::RowsMouseMove(int x, int y) {
  if (!LeftDrag_) return;
  if (PressedY_ < 0) PressedY_ = y;
  const int row = RowAt(PressedY_);
  if (x >= kBarLeft && x < kBarLeft + kBarWidth) SetRowPosition(row, (x - kBarLeft) / double(kBarWidth));
  else if (x >= kRightBox && x < kRightBoxEnd) StepRow(row, 1);
  else if (x >= kLeftBox && x < kLeftBoxEnd) StepRow(row, -1);
}

void TAForm_SynthCard::RowsMouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) LeftDrag_ = false;
  else if (button == Qt::RightButton) RightButton_ = false;
  // Releasing either button forgets the row. If the left one is still down, the next move takes
  // the row under the pointer.
  PressedY_ = -1;
}

void TAForm_SynthCard::PaintRows(QPainter& painter, const QRect& area) {
  painter.fillRect(area, kBackground);
  const int rows = RowCount();
  // Cut down to a whole row, so the top row is always drawn in full.
  const int scroll = sbControllers->verticalScrollBar()->value() / kRowHeight * kRowHeight;
  FirstVisible_ = scroll / kRowHeight;
  // One past the last row to draw. The extra 1 covers a row only partly in view at the bottom.
  LastVisible_ = std::min(rows, FirstVisible_ + sbControllers->viewport()->height() / kRowHeight + 1);
  QFont small = painter.font();
  small.setPointSize(7);
  QFont glyphs = painter.font();
  glyphs.setPointSize(8);
  // The program option "Alternate Fonts in legacy plugin parameters list", as stored.
  const bool alternate = ReadGlobalBool("SEQ", "xAlternateParamFonts", false);
  for (int r = FirstVisible_; r < LastVisible_; ++r) {
    std::string name, value;
    double position;
    if (r < InputRowCount()) {
      // Wires may change on other paths: read the row under the lock, draw outside it.
      TAudioLockGuard lock;
      name = RowName(r);
      value = RowValueText(r);
      position = RowPosition(r);
    } else {
      name = RowName(r);
      value = RowValueText(r);
      position = RowPosition(r);
    }
    const int y = kRowHeight * (r - FirstVisible_);
    // Has no width on purpose; only its top is used, to line up the parts of the row.
    const QRect boxes(0, y + 3, 0, 17);
    painter.setPen(kText);
    painter.setFont(small);
    painter.drawText(QRect(0, y + 3, kNameRight, 17), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(name));
    painter.fillRect(QRect(kLeftBox, boxes.top(), kLeftBoxEnd - kLeftBox, 17), kBox);
    painter.fillRect(QRect(kRightBox, boxes.top(), kRightBoxEnd - kRightBox, 17), kBox);
    // With the option on, even rows draw their arrows in the smaller font.
    painter.setFont(alternate && r % 2 == 0 ? small : glyphs);
    painter.drawText(QRect(kLeftBox, boxes.top(), kLeftBoxEnd - kLeftBox, 17), Qt::AlignCenter, "<<");
    painter.drawText(QRect(kRightBox, boxes.top(), kRightBoxEnd - kRightBox, 17), Qt::AlignCenter, ">>");
    painter.fillRect(QRect(kBarLeft, boxes.top(), kBarWidth, 17), kBar);
    int thumb = RoundToInt(position * kBarWidth + kBarLeft) - 2;
    // Keeps the whole thumb on the bar. Position 0 gives 2 pixels left of the bar and is moved to
    // its edge; position 1 would stick out on the right and is moved back to end with the bar.
    thumb = std::clamp(thumb, kBarLeft, kBarLeft + kBarWidth - kThumb);
    painter.fillRect(QRect(thumb, boxes.top(), kThumb, 17), kThumbColour);
    painter.setFont(small);
    painter.setPen(kText);
    painter.drawText(QRect(kValueX, boxes.top(), width() - kValueX, 17), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(value));
  }
}

void TAForm_SynthCard::Randomise(bool all) {
  TDSPPLuginX* c = Card();
  if (!c) return;
  // The values are drawn first with the window's own generator, then set in one short hold.
  std::vector<std::pair<int32_t, double>> values;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t i = 0; i < c->ParamCount(); ++i) {
    if (!c->IsParamIndex(i)) continue;
    const TParamDescriptor& d = c->Descriptor(i);
    // The Random button takes parameters whose Flags is 1. All adds the card's own parameters,
    // from kBaseParamCount on, whatever their flags; the common ones before that still need the
    // flag.
    if (!(d.Flags == 1 || (all && i >= kBaseParamCount))) continue;
    // A range that rounds to 1, such as 0 to 1, counts as a switch and gets either end with equal
    // chance. Others get any position between 0 and 1.
    if (RoundToInt(d.MaxValue - d.MinValue) == 1)
      values.push_back({i, std::uniform_int_distribution<int>(0, 99)(Random_) % 2 == 0 ? 1.0 : 0.0});
    else
      values.push_back({i, unit(Random_)});
  }
  // With nothing to change the project is not marked modified.
  if (values.empty()) return;
  MarkModified();
  for (const auto& [i, v] : values) c->SetParamFromWindow(i, v);
  RepaintRows();
}

void TAForm_SynthCard::SetDefaults() {
  TDSPPLuginX* c = Card();
  // Answering no leaves the card and the modified state alone.
  if (!c || !ConfirmYesNo(kSetDefaultsQuestion)) return;
  c->ResetAllParams();
  MarkModified();
  RepaintRows();
}

// Refuses the slot's own number and any number another slot holds, so ids stay unique in the rack.
// Nothing is changed before both tests have passed.
void TAForm_SynthCard::ChangePort(int32_t port) {
  TSynthCardSlot* s = Slot();
  TDSPPLuginX* c = Card();
  if (!s || !c) return;
  if (port == s->Id) {
    ShowErrorMessage("That is the same port number ...");
    return;
  }
  if (TSynthCardSlot* other = Synth_.SlotById(port); other && other != s) {
    TDSPPLuginX* oc = other->Card();
    ShowErrorMessage("That port number is already being used by " + (oc ? oc->GetDisplayName() : std::string()) +
                     " - " + other->Caption);
    return;
  }
  // The slot's id and the card's rack id carry the same number and must change together.
  s->Id = port;
  c->RackId = static_cast<int16_t>(port);
  MarkModified();
  if (Synth_.Sequencer) Synth_.Sequencer->PostDataChanged();
}

bool TAForm_SynthCard::eventFilter(QObject* watched, QEvent* event) {
  // The rows' mouse and size, through the program-wide filter installed above.
  if (sbControllers && watched == sbControllers->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        RowsMouseDown(e->position().toPoint().x(), e->position().toPoint().y(), e->button());
        // Returning true ends the event here, so the scroll box does not handle the press itself.
        return true;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        RowsMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        RowsMouseUp(static_cast<QMouseEvent*>(event)->button());
        return true;
      case QEvent::Resize:
        // The range depends on the viewport's height. The event still goes on to the scroll box.
        UpdateScrollRange();
        break;
      default:
        break;
    }
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // One look per key where it first arrives; a held key repeats, the keyboard hears it once.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    // A key nobody accepts travels from the focused widget up through its parents, and this filter
    // sees it at each stop. Taking it only at the first one keeps a note from sounding several
    // times.
    if (watched != first || !isActiveWindow() || key->isAutoRepeat() || !cbxPCKeyboard->isChecked())
      return QWidget::eventFilter(watched, event);
    TKeyMessage m;
    m.Key = VirtualKey(key->key());
    if (m.Key == 0) return QWidget::eventFilter(watched, event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    m.Modifiers = (mods & Qt::ShiftModifier ? kKeyShift : 0) | (mods & Qt::ControlModifier ? kKeyCtrl : 0) |
                  (mods & Qt::AltModifier ? kKeyAlt : 0);
    const bool handled = event->type() == QEvent::KeyPress ? Synth_.Keyboard.KeyDown(m) : Synth_.Keyboard.KeyUp(m);
    // A key the keyboard does not use goes on to the focused widget as usual.
    if (handled) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TAForm_SynthCard::changeEvent(QEvent* event) {
  // Bringing the window to the front makes its card the rack's active one. Losing activation
  // changes nothing.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    if (TSynthCardSlot* s = Slot()) Synth_.SetActiveCard(s->Id);
  QWidget::changeEvent(event);
}

void TAForm_SynthCard::showEvent(QShowEvent* event) {
  // Only the first showing places the window. Closing merely hides it, so it comes back where the
  // user left it.
  if (!Placed_) {
    // Centred on the screen it opens on, and inside its available area.
    Placed_ = true;
    const QRect area = AvailableAreaAt(QCursor::pos());
    QRect r(QPoint(0, 0), frameGeometry().size());
    r.moveCenter(area.center());
    move(FitIntoArea(r, area).topLeft());
  }
  QWidget::showEvent(event);
}

void TAForm_SynthCard::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window alive, and with it the remembered scroll places and the
  // state of the random generator.
  event->ignore();
  hide();
}
