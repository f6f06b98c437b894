/*
 * Lets the user view and edit which MIDI controllers drive a plug-in's parameters, internal
 * controllers and inputs. A view choice is turned into a list of rows, the selected row leads to a
 * slot in the plug-in's live map, and the selected target of that slot fills the detail panel and
 * the curve. Edits go the other way: a handler changes the map under the audio lock, marks the
 * plug-in modified and calls UpdateInfo, which redraws everything from the map. A counter,
 * Changing_, is raised while code fills the controls, so that their change signals are not taken
 * for user edits. Each plug-in has at most one registered window, found by the plug-in's address,
 * and that window must be closed before the plug-in goes away.
 */
#include "plugin/gui/ControllerMapDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <tuple>

#include "base/GlobalSettings.h"
#include "base/PictureFontBlocks.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/MapControllerDialog.h"
#include "plugin/gui/RPNXCalculator.h"
#include "song/MidiHelpers.h"
#include "ui/gui/ScreenArea.h"

namespace {

// Marks a position that was not stored. Zero or a small negative number would not do, since a
// screen to the left of or above the main one has negative coordinates.
constexpr int kNoPosition = -10000;
constexpr const char* kWindowSection = "CCMAPPINGSDLG";
constexpr const char* kEditorSection = "CCMAPPINGDLGEDIT";

// The windows by plug-in address. The entries are QPointers, so one whose window has been
// destroyed reads as null instead of dangling. Being a function static, the map is created on
// first use.
std::map<const TDSPBasePlugin*, QPointer<TAForm_ParamMapInfoDlg>>& MapWindows() {
  static std::map<const TDSPBasePlugin*, QPointer<TAForm_ParamMapInfoDlg>> windows;
  return windows;
}

// An index outside the name table gives an empty string, which the callers treat as "no name".
std::string InternalName(int32_t index) {
  return index >= 0 && index < kControllerNameCount ? ControllerName(index) : std::string();
}

// Slider positions are fixed point with 4000 steps for the range 0..1, so 1000 shows as "0.250"
// and 4000 as "1.000".
QString ControllerMapFraction(int position) { return QString::number(position / 4000.0, 'f', 3); }

// Moves a window to its stored position, fitted into the screen area around that point, so that a
// position stored for a screen that has since gone does not leave it out of reach. Without both
// coordinates the window stays where it is. The size is used for the fit, so it should be final
// before the call.
void PlaceAt(QWidget& w, const char* section) {
  const int left = ReadGlobalInt(section, "LEFT", kNoPosition);
  const int top = ReadGlobalInt(section, "TOP", kNoPosition);
  if (left == kNoPosition || top == kNoPosition) return;
  const QPoint at(left, top);
  w.move(FitIntoArea(QRect(at, w.size()), AvailableAreaAt(at)).topLeft());
}

// The range has to agree with the division by 4000 used for the labels and the preview, and it
// keeps each value within an int16_t when CurveChanged stores it.
QSlider* CurveSlider() {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(0, 4000);
  return s;
}

}  // namespace

// Plots the curve by asking Settings for the current values and evaluating MapCurveValue once per
// pixel column. Without a Settings callback only the black background is drawn.
void TCurveBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!Settings) return;
  int kind = 1;
  float lo = 0, hi = 1, amount = 0, speed = 0.25f;
  Settings(kind, lo, hi, amount, speed);
  const int w = width(), h = height();
  if (w <= 0) return;
  QPolygon line;
  for (int i = 0; i < w; ++i) {
    // Column i stands for (i + 1) / w, so the last column is exactly 1 and the first is just above
    // 0: with a width of 160 it is 0.00625.
    const float x = static_cast<float>(i + 1) / static_cast<float>(w);
    const float y = MapCurveValue(static_cast<uint8_t>(kind), x, lo, hi, amount, speed);
    // A curve can yield infinity or NaN, and rounding that to an integer has no defined result, so
    // such a point is drawn as 0.
    const int hy = std::isfinite(y) ? static_cast<int>(std::lround(static_cast<double>(h) * y)) : 0;
    // Widget rows count downwards, so the height is flipped: in a box 100 high, 0.5 lands on row
    // 50 and 1 on row 0.
    line << QPoint(i, h - hy);
  }
  p.setPen(QPen(QColor(0, 255, 0), 1));
  p.drawPolyline(line);
}

// Builds the controls and their connections but reads nothing from the plug-in's map; Setup does
// the first fill. The view box and the curve box get their items before they are connected, so
// filling them triggers no handler while later controls do not exist yet.
TAForm_ParamMapInfoDlg::TAForm_ParamMapInfoDlg(TDSPBasePlugin* plugin, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Plugin_(plugin) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QHBoxLayout(this);

  // Controllers: the tool buttons, the view and the grid.
  auto* left = new QVBoxLayout;
  auto* tools = new QGridLayout;
  int n = 0;
  auto tool = [&](QPushButton* b) {
    tools->addWidget(b, n / 4, n % 4);
    ++n;
    return b;
  };
  tool(Button("Defaults", &TAForm_ParamMapInfoDlg::Defaults));
  tool(Button("Load", &TAForm_ParamMapInfoDlg::LoadMap));
  tool(Button("Save", &TAForm_ParamMapInfoDlg::SaveMap));
  tool(Button("Clear", &TAForm_ParamMapInfoDlg::ClearAll));
  tool(Button("Auto Map", &TAForm_ParamMapInfoDlg::AutoMap));
  tool(Button("Delete", &TAForm_ParamMapInfoDlg::DeleteController));
  tool(Button("New", &TAForm_ParamMapInfoDlg::NewTarget));
  btnDeleteTarget = tool(Button("Delete Target", &TAForm_ParamMapInfoDlg::DeleteTarget));
  // The text is captured by value, because the click comes long after the constructor's arguments
  // are gone.
  auto info = [this](const char* caption, std::string text) {
    auto* b = new QPushButton(tr(caption));
    connect(b, &QPushButton::clicked, this, [text] { ShowInfoMessage(text); });
    return b;
  };
  tool(info("Note!",
            "When mapping RPN and NRPN, try as much as possible to keep the RPN or NRPN numbers low."
            " The system will have to do a lot of extra work if the controller numbers are scattered between 0..16384."
            " Try to keep RPN and NRPN numbers in order starting from as low as possible, ie 0."
            " Always try using NRPN before RPN when mapping your own controllers, unless your keyboard has specific "
            "RPN's which the plugin can use."
            " NRPN(Non Registered Parameter Number) is by definition a freely assignable range of numbers."));
  for (const auto& [caption, context] : {std::pair<const char*, int>{"Help", 4110}, {"CCs", 4111}}) {
    auto* b = new QPushButton(tr(caption));
    b->setEnabled(static_cast<bool>(CardWindowLinks().ShowHelp));
    // A plain copy for the lambda below, since a structured binding cannot be captured before
    // C++20.
    const int topic = context;
    connect(b, &QPushButton::clicked, this, [topic] {
      if (CardWindowLinks().ShowHelp) CardWindowLinks().ShowHelp(topic);
    });
    tool(b);
  }
  auto* msb = tool(new QPushButton(tr("MSB/LSB")));
  connect(msb, &QPushButton::clicked, this, [] { ShowRPNXCalculator(); });
  left->addLayout(tools);
  cmbxMIDIType = new QComboBox;
  // The item order is part of the logic: the index of this box is compared directly with the kView
  // constants, so an item may not be moved without changing them.
  cmbxMIDIType->addItems({"Standard", "RPN", "NRPN", "All Mappings"});
  left->addWidget(cmbxMIDIType);
  xGrid = new QTableWidget(0, 2);
  xGrid->setHorizontalHeaderLabels({"", "Controller"});
  xGrid->setColumnWidth(0, 51);
  xGrid->setColumnWidth(1, 142);
  xGrid->verticalHeader()->hide();
  xGrid->verticalHeader()->setDefaultSectionSize(13);
  xGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  xGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  xGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  xGrid->setToolTip(tr("Shows an incoming MIDI controller. The right hand side shows what the controller will map to."));
  xGrid->setStyleSheet("QTableWidget { selection-background-color: rgb(0,51,153); selection-color: white; }");
  xGrid->setMinimumSize(215, 300);
  left->addWidget(xGrid, 1);
  top->addLayout(left);

  // Targets, the parameter or internal controller details and the curve.
  auto* right = new QVBoxLayout;
  lblTargets = new QLabel(tr("Target/s for controller"));
  right->addWidget(lblTargets);
  btnEditLabel = Button("Edit Controller Label", &TAForm_ParamMapInfoDlg::EditLabel);
  right->addWidget(btnEditLabel);
  lblNoTargets = new QLabel(tr("No targets are defined for the selected controller type and number, click below to "
                               "add a target for the controller."));
  lblNoTargets->setWordWrap(true);
  right->addWidget(lblNoTargets);
  auto* targetButtons = new QHBoxLayout;
  btnCreateTarget = Button("Create New Target", &TAForm_ParamMapInfoDlg::NewTarget);
  btnWhatIsTarget = info("What is a target?",
                         "A target is something, normally a parameter, that can be assigned to any controller number, "
                         "so that when that controller is recieved by the plugin, it sets the parameter value. "
                         "You can have multiple targets for a single controller, and each target can have its own "
                         "curve. You can also have multiple controllers targets pointing at the same parameter, so "
                         "that when you have multiple controller wheels and sliders on your keyboard, you can use "
                         "many of them to modulate one parameter differently using curves and the multiple targets.");
  targetButtons->addWidget(btnCreateTarget);
  targetButtons->addWidget(btnWhatIsTarget);
  right->addLayout(targetButtons);
  dgTargets = new QTableWidget(0, 3);
  dgTargets->setHorizontalHeaderLabels({"", "Target", "Type"});
  dgTargets->setColumnWidth(0, 12);
  dgTargets->setColumnWidth(1, 150);
  dgTargets->verticalHeader()->hide();
  dgTargets->verticalHeader()->setDefaultSectionSize(13);
  dgTargets->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgTargets->setSelectionMode(QAbstractItemView::SingleSelection);
  dgTargets->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgTargets->setToolTip(
      tr("Shows what the controller on the left will affect. Double click to edit or create a new target."));
  dgTargets->setStyleSheet(xGrid->styleSheet());
  dgTargets->setMinimumHeight(90);
  right->addWidget(dgTargets);

  pnlParam = new QWidget;
  auto* param = new QVBoxLayout(pnlParam);
  param->setContentsMargins(0, 0, 0, 0);
  param->addWidget(new QLabel(tr("ABOUT PARAMETER MAPPING:")));
  // The loop runs over the addresses of the member pointers, so that it can create each label and
  // store it in its member.
  for (QLabel** l : {&lblParamName, &lblParamShort, &lblParamCc, &lblParamRpn, &lblParamNrpn, &lblParamAbout}) {
    *l = new QLabel;
    param->addWidget(*l);
  }
  lblParamAbout->setWordWrap(true);
  right->addWidget(pnlParam);
  pnlInternalCC = new QWidget;
  auto* internal = new QVBoxLayout(pnlInternalCC);
  internal->setContentsMargins(0, 0, 0, 0);
  internal->addWidget(new QLabel(tr("ABOUT INTERNAL CC:")));
  lblInternalName = new QLabel;
  internal->addWidget(lblInternalName);
  right->addWidget(pnlInternalCC);

  pnlCurve = new QWidget;
  auto* curve = new QGridLayout(pnlCurve);
  curve->setContentsMargins(0, 0, 0, 0);
  curve->addWidget(new QLabel(tr("CURVE")), 0, 0);
  tbMin = CurveSlider();
  tbMax = CurveSlider();
  tbCurveAmt = CurveSlider();
  tbCurveSpd = CurveSlider();
  int r = 1;
  // All four sliders share one handler, because CurveChanged stores the whole curve whichever
  // slider moved. The third tuple entry is the member that receives the value label.
  for (auto [caption, slider, value] : {std::tuple<const char*, QSlider*, QLabel**>{"Min", tbMin, &lblMin},
                                        {"Max", tbMax, &lblMax},
                                        {"Amt", tbCurveAmt, &lblAmt},
                                        {"Spd", tbCurveSpd, &lblSpd}}) {
    curve->addWidget(new QLabel(tr(caption)), r, 0);
    curve->addWidget(slider, r, 1);
    *value = new QLabel("0.000");
    curve->addWidget(*value, r, 2);
    connect(slider, &QSlider::valueChanged, this, &TAForm_ParamMapInfoDlg::CurveChanged);
    ++r;
  }
  cmbxCurve = new QComboBox;
  // Curve kinds count from 1 and box entries from 0, so kind k sits at index k - 1. CurveChanged,
  // the preview and UpdateTargetPanel all rely on this offset.
  for (int k = 1; k <= 10; ++k) cmbxCurve->addItem(QString::fromStdString(CurveKindName(k)));
  cmbxCurve->setMaxVisibleItems(cmbxCurve->count());
  connect(cmbxCurve, &QComboBox::currentIndexChanged, this, &TAForm_ParamMapInfoDlg::CurveChanged);
  curve->addWidget(cmbxCurve, r++, 0, 1, 3);
  pbCurve = new TCurveBox;
  pbCurve->setFixedSize(160, 100);
  // The preview reads the controls and not the stored target, so the controls must be filled
  // before the box is repainted. Capturing the window is fine here, as the box is its child and
  // goes with it.
  pbCurve->Settings = [this](int& kind, float& lo, float& hi, float& amount, float& speed) {
    kind = cmbxCurve->currentIndex() + 1;
    lo = static_cast<float>(tbMin->value() / 4000.0);
    hi = static_cast<float>(tbMax->value() / 4000.0);
    amount = static_cast<float>(tbCurveAmt->value() / 4000.0);
    speed = static_cast<float>(tbCurveSpd->value() / 4000.0);
  };
  curve->addWidget(pbCurve, r++, 0, 1, 3);
  auto* curveButtons = new QHBoxLayout;
  curveButtons->addWidget(Button("Reset Curve", &TAForm_ParamMapInfoDlg::ResetCurve));
  curveButtons->addWidget(info(
      "?", "When any controller arrives at the plugin, it is scaled to the range 0..1, and this range "
           "is linear(straight). For low controller values you always get something near 0 and for high controller "
           "values you get something near 1. You can use the curve to change this, where the incoming controller is "
           "scaled to the curve. For example, a cutoff parameter might sound best when the controller number is "
           "between 25% to 35% of the controller range, ie RPN=0..16383.In this case you would want finer control "
           "and so would create a curve that narrows it down to only the range you want. You can map multiple "
           "controllers to the same parameter, but with different curves.\n\nOn the graph, X is the linear scaled "
           "value of the incoming controller, and Y shows what the interpreted scaling will be."));
  curve->addLayout(curveButtons, r++, 0, 1, 3);
  chkMapAsInteger = new QCheckBox(tr("Map As Integer"));
  chkMapAsInteger->setToolTip(
      tr("Use for switch parameters where the controller number is directly set to the parameter."));
  connect(chkMapAsInteger, &QCheckBox::toggled, this, &TAForm_ParamMapInfoDlg::MapAsIntegerChanged);
  curve->addWidget(chkMapAsInteger, r++, 0, 1, 3);
  right->addWidget(pnlCurve);
  right->addStretch(1);
  top->addLayout(right);

  // Row numbers mean other controllers in another view, so the selection is dropped. The explicit
  // UpdateInfo is still needed, because clearing a selection that was already empty sends no
  // signal.
  connect(cmbxMIDIType, &QComboBox::currentIndexChanged, this, [this] {
    if (Changing_ == 0) {
      xGrid->setCurrentCell(-1, -1);
      UpdateInfo();
    }
  });
  // The signal also comes when only the column changes. The target selection is therefore cleared
  // only for a new row, and a click on the other cell of the same row keeps it.
  connect(xGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (Changing_ != 0) return;
    if (row != previous) {
      // Another controller: its first target is the selected one.
      ++Changing_;
      // With no current target row, FillTargetGrid falls back to row 0. The raised counter keeps
      // this call from starting a refresh of its own.
      dgTargets->setCurrentCell(-1, -1);
      --Changing_;
    }
    UpdateInfo();
  });
  connect(dgTargets, &QTableWidget::currentCellChanged, this, [this] {
    if (Changing_ == 0) UpdateInfo();
  });
  connect(xGrid, &QTableWidget::cellDoubleClicked, this, &TAForm_ParamMapInfoDlg::EditSelected);
  connect(dgTargets, &QTableWidget::cellDoubleClicked, this, &TAForm_ParamMapInfoDlg::EditSelected);
}

// Takes the window out of the registry, so that the next request for this plug-in builds a new
// one. CloseControllerMapWindow removes the entry beforehand, in which case there may be nothing
// left to find.
TAForm_ParamMapInfoDlg::~TAForm_ParamMapInfoDlg() {
  auto& windows = MapWindows();
  for (auto it = windows.begin(); it != windows.end(); ++it)
    if (it->second == this || !it->second) {
      // The erase invalidates the iterator, so the loop must end here.
      windows.erase(it);
      break;
    }
}

QPushButton* TAForm_ParamMapInfoDlg::Button(const QString& caption, void (TAForm_ParamMapInfoDlg::*handler)()) {
  auto* b = new QPushButton(caption);
  connect(b, &QPushButton::clicked, this, handler);
  return b;
}

// Must run once after construction and before the window is shown. The boxes are set with the
// counter raised, so that one UpdateInfo at the end does the work instead of one per box.
void TAForm_ParamMapInfoDlg::Setup() {
  ++Changing_;
  cmbxCurve->setCurrentIndex(0);
  cmbxMIDIType->setCurrentIndex(kViewStandard);
  --Changing_;
  UpdateInfo();
  if (Plugin_) setWindowTitle(QString::fromStdString(Plugin_->GetDisplayName() + " - Controllers"));
  // Set last: until then moveEvent stores no position.
  Ready_ = true;
}

// Switches the view without refreshing. Until the caller runs UpdateInfo, the row list still
// describes the old view.
void TAForm_ParamMapInfoDlg::SetView(int view) {
  ++Changing_;
  cmbxMIDIType->setCurrentIndex(view);
  xGrid->setCurrentCell(-1, -1);
  --Changing_;
}

// The one way in which the handlers change the map in place. The edit runs at once and under the
// audio lock, so it must be short and must not open a box or wait for the user. Marking the
// plug-in modified and refreshing the window are left to the caller, after the lock is released.
void TAForm_ParamMapInfoDlg::EditMap(const std::function<void(TParamCtrlMap&)>& edit) {
  if (!Plugin_) return;
  TAudioLockGuard lock;
  edit(Plugin_->ControllerMap());
}

// Rebuilds the list that translates a grid row into a controller kind and number. The grid rows
// are filled from it one to one, so it has to be rebuilt before the grid is.
void TAForm_ParamMapInfoDlg::UpdateRowMap() {
  Rows_.clear();
  if (!Plugin_) {
    ShowErrorMessage("Error in TAForm_ParamMapInfoDlg.UpdateRowMap\nfPlugin is not assigned !");
    return;
  }
  const TParamCtrlMap& map = Plugin_->ControllerMap();
  // With onlyExisting set, a controller without a slot gets no row; otherwise it is listed with an
  // empty label, so that the user can pick it and add a target.
  auto add = [&](int kind, int32_t number, bool onlyExisting) {
    const bool has = map.GetMappings(kind, number) != nullptr;
    if (!onlyExisting || has) Rows_.push_back({kind, number, has});
  };
  switch (cmbxMIDIType->currentIndex()) {
    case kViewRpn:
    case kViewNrpn: {
      const int kind = cmbxMIDIType->currentIndex() == kViewRpn ? ctrlkind::kRPN : ctrlkind::kNRPN;
      // Runs over the whole array, gaps included, so that here the row index equals the controller
      // number.
      for (int32_t i = 0; i < map.ArrayLength(kind); ++i) add(kind, i, false);
      break;
    }
    case kViewAll:
      for (int kind : {ctrlkind::kChannelPressure, ctrlkind::kKeyPressure, ctrlkind::kPitchWheel}) add(kind, 0, true);
      for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN})
        for (int32_t i = 0; i < map.ArrayLength(kind); ++i) add(kind, i, true);
      break;
    default:
      // The three kinds without a number come first and then the 128 CCs, which puts CC n on row n
      // + 3: CC 7 is on row 10. This branch also serves a view box without a selection.
      for (int kind : {ctrlkind::kChannelPressure, ctrlkind::kKeyPressure, ctrlkind::kPitchWheel}) add(kind, 0, false);
      for (int32_t i = 0; i < 128; ++i) add(ctrlkind::kCC, i, false);
      break;
  }
}

// Names one target for the grid. It dereferences the plug-in, so it may be called only while one
// is attached; a target reached through SelectedSlot ensures that.
QString TAForm_ParamMapInfoDlg::TargetName(const TParamCtrl& t) const {
  std::string name;
  switch (t.TargetKind) {
    case kTargetParameter: name = MapParamLabel(*Plugin_, t.TargetIndex); break;
    case kTargetInternal: name = InternalName(t.TargetIndex); break;
    case kTargetAlias: name = "Controller Alias(ie ->VST)"; break;
    case kTargetInput: name = Plugin_->GetInputName(t.TargetIndex, t.SubIndex); break;
    default: break;
  }
  return QString::fromStdString(name.empty() ? "No Target" : name);
}

// Fills one grid row per list entry. The label is the slot's own text if it has one, else the name
// of its first target, else "No Target"; a controller without a slot gets an empty cell.
void TAForm_ParamMapInfoDlg::FillControllerGrid() {
  const int view = cmbxMIDIType->currentIndex();
  const TParamCtrlMap* map = Plugin_ ? &Plugin_->ControllerMap() : nullptr;
  // The selection is kept by row index and put back at the end if that row still exists.
  const int keep = xGrid->currentRow();
  xGrid->setRowCount(static_cast<int>(Rows_.size()));
  for (int r = 0; r < static_cast<int>(Rows_.size()); ++r) {
    const TRow& row = Rows_[static_cast<size_t>(r)];
    QString head;
    if (view == kViewRpn || view == kViewNrpn) {
      head = QString::number(row.Number);
    } else {
      switch (row.Kind) {
        case ctrlkind::kKeyPressure: head = "KeyAft"; break;
        case ctrlkind::kCC: head = QString::number(row.Number); break;
        case ctrlkind::kChannelPressure: head = "ChanAft"; break;
        case ctrlkind::kPitchWheel: head = "PitchWheel"; break;
        case ctrlkind::kRPN: head = view == kViewAll ? "RPN-" + QString::number(row.Number) : "---"; break;
        case ctrlkind::kNRPN: head = view == kViewAll ? "NRPN-" + QString::number(row.Number) : "---"; break;
        default: head = "---"; break;
      }
    }
    QString label;
    if (const TCCMapping* slot = map ? map->GetMappings(row.Kind, row.Number) : nullptr) {
      std::string text = TrimControl(slot->Label);
      bool unnamedInternal = false;
      if (text.empty() && !slot->Targets.empty()) {
        const TParamCtrl& t = slot->Targets.front();
        switch (t.TargetKind) {
          case kTargetParameter: text = MapParamLabel(*Plugin_, t.TargetIndex); break;
          case kTargetInternal:
            text = InternalName(t.TargetIndex);
            unnamedInternal = text.empty();  // stays empty: no "No Target"
            break;
          case kTargetAlias: text = "Alias(Set The Label)"; break;
          case kTargetInput: text = Plugin_->GetInputName(t.TargetIndex, t.SubIndex); break;
          default: break;
        }
      }
      if (text.empty() && !unnamedInternal) text = "No Target";
      label = QString::fromStdString(text);
    }
    auto* h = new QTableWidgetItem(head);
    h->setBackground(QColor(204, 204, 204));
    // The table takes ownership of the item and deletes the one it replaces, so refilling does not
    // leak.
    xGrid->setItem(r, 0, h);
    xGrid->setItem(r, 1, new QTableWidgetItem(label));
  }
  if (keep >= 0 && keep < xGrid->rowCount()) xGrid->setCurrentCell(keep, 1);
}

// Lists the targets of a slot and makes sure one is selected if there are any. It must run with
// Changing_ raised, since setting the current cell sends the signal that starts a refresh.
void TAForm_ParamMapInfoDlg::FillTargetGrid(const TCCMapping* slot) {
  const int keep = dgTargets->currentRow();
  const int n = slot ? static_cast<int>(slot->Targets.size()) : 0;
  dgTargets->setRowCount(n);
  for (int r = 0; r < n; ++r) {
    const TParamCtrl& t = slot->Targets[static_cast<size_t>(r)];
    static const char* const kTypes[] = {"Parameter", "Internal CC", "Aliased CC", "Input"};
    dgTargets->setItem(r, 0, new QTableWidgetItem(QString()));
    dgTargets->setItem(r, 1, new QTableWidgetItem(TargetName(t)));
    // A kind above kTargetInput has no caption and shows dashes, which keeps the index within the
    // four entries.
    dgTargets->setItem(r, 2, new QTableWidgetItem(t.TargetKind <= kTargetInput ? kTypes[t.TargetKind] : "---"));
  }
  // The old row is kept if it still exists, else the first one is taken: if row 2 was selected and
  // two targets remain, row 0 becomes current.
  if (n > 0) dgTargets->setCurrentCell(keep >= 0 && keep < n ? keep : 0, 1);
}

// The full refresh, in a fixed order: the row list, the controller grid that shows it, then the
// target panel that depends on the selected row. Changing_ is a counter and not a flag, because
// callers may already have raised it.
void TAForm_ParamMapInfoDlg::UpdateInfo() {
  ++Changing_;
  try {
    UpdateRowMap();
    FillControllerGrid();
    UpdateTargetPanel();
    // The hidden flag is tested and not visibility, because a child of a window that is not yet
    // shown counts as invisible, and the first refresh runs before the window is shown.
    btnDeleteTarget->setVisible(!dgTargets->isHidden() && dgTargets->rowCount() > 1);
    xGrid->viewport()->update();
    pbCurve->update();
  } catch (...) {
    // Without this an exception would leave the counter raised, and the window would ignore user
    // edits from then on.
    --Changing_;
    throw;
  }
  --Changing_;
}

// The range is checked against the row list as well as for -1, because the grid can briefly hold
// more rows than a list that was just rebuilt.
int TAForm_ParamMapInfoDlg::SelectedRow() const {
  const int r = xGrid->currentRow();
  return r >= 0 && r < static_cast<int>(Rows_.size()) ? r : -1;
}

int TAForm_ParamMapInfoDlg::SelectedTargetRow() const { return dgTargets->currentRow(); }

// Returns a pointer into the plug-in's live map, or null if nothing is selected or the controller
// has no slot. It must not be kept across an edit or a replacement of the map; handlers that ask
// the user something keep the kind and number and look the slot up again.
TCCMapping* TAForm_ParamMapInfoDlg::SelectedSlot() const {
  const int r = SelectedRow();
  if (r < 0 || !Plugin_) return nullptr;
  const TRow& row = Rows_[static_cast<size_t>(r)];
  return Plugin_->ControllerMap().GetMappings(row.Kind, row.Number);
}

// A negative position means the current row of the target grid. The position is checked against
// the slot and not the grid, as the two can differ until the next refresh.
TParamCtrl* TAForm_ParamMapInfoDlg::SelectedTarget(int position) const {
  TCCMapping* slot = SelectedSlot();
  if (position < 0) position = SelectedTargetRow();
  if (!slot || position < 0 || position >= static_cast<int>(slot->Targets.size())) return nullptr;
  return &slot->Targets[static_cast<size_t>(position)];
}

// Shows the details of the selected target and loads its curve into the controls. Only UpdateInfo
// should call it, because it relies on the raised counter.
void TAForm_ParamMapInfoDlg::UpdateTargetPanel() {
  chkMapAsInteger->hide();
  const TCCMapping* slot = SelectedSlot();
  const bool anyRow = SelectedRow() >= 0;
  lblNoTargets->setVisible(!slot || slot->Targets.empty());
  if (!anyRow || !slot) {
    for (QWidget* w : {pnlParam, pnlCurve, pnlInternalCC, static_cast<QWidget*>(dgTargets), static_cast<QWidget*>(btnEditLabel)})
      w->hide();
    dgTargets->setRowCount(0);
    return;
  }
  btnEditLabel->show();
  dgTargets->show();
  FillTargetGrid(slot);
  const TParamCtrl* t = SelectedTarget();
  pnlParam->setVisible(t && t->TargetKind == kTargetParameter);
  pnlInternalCC->setVisible(t && t->TargetKind == kTargetInternal);
  // Parameters, internal controllers and aliases have a curve; inputs, which come after
  // kTargetAlias, do not.
  pnlCurve->setVisible(t && t->TargetKind <= kTargetAlias);
  if (!t) return;
  if (t->TargetKind == kTargetParameter) {
    chkMapAsInteger->show();
    chkMapAsInteger->setChecked(t->MapAsInteger != 0);
    const int32_t i = t->TargetIndex;
    // The index comes from the stored mapping and may not fit this plug-in, so it is checked for
    // the descriptor here and separately for GlobalValues below.
    const bool valid = Plugin_->IsParamIndex(i);
    lblParamName->setText("Name: " + QString::fromStdString(valid ? Plugin_->Descriptor(i).ShortName : ""));
    lblParamShort->setText("Short Name: " + QString::fromStdString(valid ? Plugin_->Descriptor(i).Caption : ""));
    const TParamXInfo* x =
        i >= 0 && i < static_cast<int32_t>(Plugin_->GlobalValues.size()) ? &Plugin_->GlobalValues[static_cast<size_t>(i)] : nullptr;
    // A negative number means that the parameter has no default controller of that type; a
    // parameter without an entry is shown the same way through the -1 passed in.
    auto number = [](const char* head, int16_t n) {
      return QString(head) + (n < 0 ? QString("Unmapped") : QString::number(n));
    };
    lblParamCc->setText(number("CC Number: ", x ? x->Cc : -1));
    lblParamRpn->setText(number("RPN Number: ", x ? x->Rpn : -1));
    lblParamNrpn->setText(number("NRPN Number: ", x ? x->Nrpn : -1));
    lblParamAbout->setText("About: " + QString::fromStdString(valid ? Plugin_->Descriptor(i).Description : ""));
  } else if (t->TargetKind == kTargetInternal) {
    lblInternalName->setText("Internal CC: " + QString::fromStdString(InternalName(t->TargetIndex)));
  }
  if (!pnlCurve->isHidden()) {
    // Each setValue sends valueChanged. If CurveChanged acted on it, it would store all five
    // controls while the later ones still hold the previous target's values, and so overwrite this
    // target.
    tbMin->setValue(t->Minimum);
    tbMax->setValue(t->Maximum);
    tbCurveSpd->setValue(t->Speed);
    tbCurveAmt->setValue(t->Amount);
    // Kinds 0 and 1 both select the first entry; kind 3 selects index 2.
    cmbxCurve->setCurrentIndex(t->CurveKind == 0 ? 0 : t->CurveKind - 1);
    // The labels read the sliders back, so they show the value after clamping to 0..4000.
    lblMin->setText(ControllerMapFraction(tbMin->value()));
    lblMax->setText(ControllerMapFraction(tbMax->value()));
    lblAmt->setText(ControllerMapFraction(tbCurveAmt->value()));
    lblSpd->setText(ControllerMapFraction(tbCurveSpd->value()));
  }
  pbCurve->update();
}

void TAForm_ParamMapInfoDlg::ApplyMapChange() {
  if (!Plugin_) return;
  EditMap([](TParamCtrlMap& map) { map.RebuildIndex(false); });
  Plugin_->SetModified();
}

// Position -1 matches no existing target, so an accepted editor adds one. Without a selected row
// the editor opens for the kind of the current view.
void TAForm_ParamMapInfoDlg::NewTarget() { EditMapping(SelectedRow(), -1); }

// A hidden target grid may still have a current row from before, so it is asked only while it is
// in use.
void TAForm_ParamMapInfoDlg::EditSelected() {
  EditMapping(SelectedRow(), dgTargets->isHidden() ? -1 : SelectedTargetRow());
}

// Runs the modal entry editor and applies its result. Position names the target to change, and a
// position that does not exist means a new target. Returns false if the editor was cancelled or no
// plug-in is attached, and true once the map has been changed.
bool TAForm_ParamMapInfoDlg::EditMapping(int row, int position) {
  if (!Plugin_) return false;
  TfrmMapController editor(*Plugin_, this);
  editor.PrepareDialog();
  const TRow* source = row >= 0 && row < static_cast<int>(Rows_.size()) ? &Rows_[static_cast<size_t>(row)] : nullptr;
  bool existing = false;
  if (source) {
    editor.SetStatus(source->Kind);
    editor.SetNumberIndex(source->Number);
    const TCCMapping* slot = Plugin_->ControllerMap().GetMappings(source->Kind, source->Number);
    if (slot && position >= 0 && position < static_cast<int>(slot->Targets.size())) {
      existing = true;
      const TParamCtrl& t = slot->Targets[static_cast<size_t>(position)];
      editor.SetMapToIndex(t.TargetKind);
      if (t.TargetKind == kTargetParameter || t.TargetKind == kTargetInternal) editor.SelectTarget(t.TargetIndex);
      if (t.TargetKind == kTargetInput) editor.SelectInput(t.TargetIndex, t.SubIndex);
    }
  } else if (PresetTarget_ >= 0) {
    // Reached only without a row, while MapParamToNewController has a parameter waiting; it fills
    // in the controller that was chosen there.
    editor.SetStatus(ChosenKind_);
    editor.SetNumberIndex(ChosenNumber_);
    editor.SetMapToIndex(TfrmMapController::kMapParameter);
    editor.SelectTarget(PresetTarget_);
  } else if (cmbxMIDIType->currentIndex() == kViewRpn) {
    editor.SetStatus(ctrlkind::kRPN);
  } else if (cmbxMIDIType->currentIndex() == kViewNrpn) {
    editor.SetStatus(ctrlkind::kNRPN);
  }
  editor.ScrollToSelection();
  PlaceAt(editor, kEditorSection);
  // The plug-in can go while the editor is open: CloseControllerMapWindow then detaches this
  // window and rejects the editor. Both the result and the pointer are therefore tested before the
  // map is touched.
  if (editor.exec() != QDialog::Accepted || !Plugin_) return false;

  const int kind = editor.GetStatus();
  const int32_t number = editor.GetNumberIndex();
  const auto targetKind = static_cast<uint8_t>(editor.GetMapToIndex());
  // For an alias the target is the controller number itself, not an entry of the target list.
  const int32_t target = targetKind == kTargetAlias ? number : editor.GetTarget();
  const int32_t sub = editor.GetInputChannel();
  if (!existing) {
    EditMap([&](TParamCtrlMap& map) {
      if (targetKind == kTargetInput)
        map.AddMappingEx(kind, kTargetInput, target, sub, number);
      else
        map.AddMapping(kind, targetKind, target, number);
    });
  } else {
    // The number counts only for list kinds. CC 7 changed to CC 10 is a move, while the pitch
    // wheel stays where it is whatever number the editor returns.
    const bool move = kind != source->Kind || (TParamCtrlMap::IsListKind(kind) && number != source->Number);
    // Asked before the lock is taken: a box must not hold up the audio thread.
    bool overwrite = true;
    if (move && Plugin_->ControllerMap().GetMappings(kind, number))
      overwrite = ConfirmYesNo("Moving mapping to already allocated mapping index, overwrite?");
    const TRow from = *source;
    EditMap([&](TParamCtrlMap& map) {
      // Looked up again under the lock instead of using the pointer from before the editor ran,
      // since the map may have changed while it was open.
      TCCMapping* slot = map.GetMappings(from.Kind, from.Number);
      if (slot && position < static_cast<int>(slot->Targets.size())) {
        TParamCtrl& t = slot->Targets[static_cast<size_t>(position)];
        t.TargetKind = targetKind;
        t.TargetIndex = target;
        t.SubIndex = sub;
      }
      if (move && overwrite) {
        // The move comes after the target was edited, because the edit finds it under the old kind
        // and number. The destination is cleared first, so its old targets do not mix with the
        // moved ones. The move is given no target position: it works on the controller as a whole.
        map.ClearMappings(kind, number);
        map.MoveMappings(from.Kind, from.Number, kind, number);
      }
      map.EnsureDefaults();
    });
  }
  Plugin_->SetModified();

  // The view follows the controller when it would not show it.
  const int view = cmbxMIDIType->currentIndex();
  // The kinds that the standard view lists. The view showing all mappings needs no switch, so next
  // keeps its value there.
  const bool single = kind == ctrlkind::kCC || kind == ctrlkind::kChannelPressure || kind == ctrlkind::kKeyPressure ||
                      kind == ctrlkind::kPitchWheel;
  int next = view;
  if (view == kViewStandard) {
    if (kind == ctrlkind::kRPN) next = kViewRpn;
    if (kind == ctrlkind::kNRPN) next = kViewNrpn;
  } else if (view == kViewRpn) {
    if (kind == ctrlkind::kNRPN) next = kViewNrpn;
    if (single) next = kViewStandard;
  } else if (view == kViewNrpn) {
    if (kind == ctrlkind::kRPN) next = kViewRpn;
    if (single) next = kViewStandard;
  }
  if (next != view) SetView(next);
  UpdateInfo();
  // The edited controller becomes the selected row.
  for (size_t i = 0; i < Rows_.size(); ++i)
    if (Rows_[i].Kind == kind && (!TParamCtrlMap::IsListKind(kind) || Rows_[i].Number == number)) {
      // The counter is not raised here, so a change of row goes through the normal handler and
      // refreshes the target panel. Kinds without a number match on the kind alone.
      xGrid->setCurrentCell(static_cast<int>(i), 1);
      break;
    }
  return true;
}

// Finds a free controller for a parameter and opens the editor with both filled in. Kind -1 means
// no preference. Example: if CC is asked for and has no free number, the user is told, and NRPN is
// tried next; if it offers 4, the editor opens with NRPN 4.
void TAForm_ParamMapInfoDlg::MapParamToNewController(int32_t parameter, int kind) {
  if (!Plugin_) return;
  int32_t number = -1;
  int chosen = kind;
  if (kind != -1) {
    EditMap([&](TParamCtrlMap& map) { number = map.NextFreeNumber(kind); });
    if (number == -1)
      ShowInfoMessage("The type of controller is not available or all indexes used up. It will defer to NRPN or RPN.");
  }
  for (int fallback : {ctrlkind::kNRPN, ctrlkind::kRPN}) {
    // Stops at the first number found, so the fallbacks are not even asked when the wanted kind
    // had one free.
    if (number != -1) break;
    chosen = fallback;
    EditMap([&](TParamCtrlMap& map) { number = map.NextFreeNumber(fallback); });
  }
  // Nothing is free in the kinds tried, so the editor opens on CC 50 as a starting point that the
  // user can change.
  if (number == -1) {
    chosen = ctrlkind::kCC;
    number = 50;
  }
  ChosenKind_ = chosen;
  ChosenNumber_ = number;
  PresetTarget_ = parameter;
  // Row -1 is what makes EditMapping look at the preset.
  EditMapping(-1, -1);
  // Cleared at once, or the next "New" without a selected row would offer this parameter again.
  PresetTarget_ = -1;
}

void TAForm_ParamMapInfoDlg::Defaults() {
  if (!Plugin_ || !ConfirmYesNo("Reset all controller mappings?")) return;
  Plugin_->ResetControllerMap();  // built aside, swapped in under the lock
  Plugin_->SetModified();
  SetView(kViewStandard);
  UpdateInfo();
}

// Hands the plug-in a new, empty map that it then owns, instead of emptying the live one entry by
// entry.
void TAForm_ParamMapInfoDlg::ClearAll() {
  if (!Plugin_ || !ConfirmYesNo("Clear all mappings?")) return;
  Plugin_->InstallControllerMap(std::make_unique<TParamCtrlMap>());
  Plugin_->SetModified();
  SetView(kViewStandard);
  UpdateInfo();
}

// Runs a modal file box with the stay-on-top flag taken off, since this window could otherwise
// cover it.
void TAForm_ParamMapInfoDlg::RunWithoutStayOnTop(const std::function<void()>& run) {
  const bool shown = isVisible();
  if (shown) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    // Changing a window flag hides a visible window in Qt, so it has to be shown again after each
    // change.
    show();
  }
  // The box runs its own event loop, in which this window can be closed and deleted; the guarded
  // pointer tells whether its members may still be touched afterwards.
  QPointer<TAForm_ParamMapInfoDlg> self(this);
  run();
  if (shown && self) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
  }
}

void TAForm_ParamMapInfoDlg::LoadMap() {
  if (!Plugin_) return;
  bool loaded = false;
  // Read aside and swapped in: the audio thread never sees a half-read map.
  RunWithoutStayOnTop([&] { loaded = Plugin_ && Plugin_->LoadControllerMapDialog(); });
  // Without a loaded map nothing has changed, so the plug-in is not marked modified.
  if (loaded) {
    Plugin_->SetModified();
    UpdateInfo();
  }
}

// Saving leaves the map as it is, so there is no modified mark and no refresh.
void TAForm_ParamMapInfoDlg::SaveMap() {
  if (!Plugin_) return;
  RunWithoutStayOnTop([&] {
    if (Plugin_) Plugin_->ControllerMap().SaveMapDialog();
  });
}

void TAForm_ParamMapInfoDlg::AutoMap() {
  if (!Plugin_ ||
      !ConfirmYesNo("Mapping all the parameters will replace any existing mappings and also take up much more extra "
                    "memory in files and RAM. Only do this if you sure it is what you want. You can just reset it "
                    "afterwards by setting the defaults.\n\nDo you want to continue?"))
    return;
  Plugin_->BuildDefaultControllerMap();
  UpdateInfo();
}

void TAForm_ParamMapInfoDlg::DeleteController() {
  const int r = SelectedRow();
  if (r < 0 || !Plugin_) return;
  if (!SelectedSlot()) {
    ShowInfoMessage("No assigned controller selected.");
    return;
  }
  if (!ConfirmYesNo("Delete selected? This will clear all the controller targets...")) return;
  // A copy, so that the edit works on the kind and number instead of a row index, which means
  // something else after the next refresh.
  const TRow row = Rows_[static_cast<size_t>(r)];
  EditMap([&](TParamCtrlMap& map) {
    // Both steps share one locked edit, so the audio thread does not see the map between them.
    map.ClearMappings(row.Kind, row.Number);
    map.EnsureDefaults();
  });
  Plugin_->SetModified();
  UpdateInfo();
}

void TAForm_ParamMapInfoDlg::DeleteTarget() {
  const int r = SelectedRow();
  if (r < 0 || !Plugin_) return;
  const TCCMapping* slot = SelectedSlot();
  if (!slot) {
    ShowInfoMessage("No assigned controller selected.");
    return;
  }
  // Deleting the only target would leave an empty slot, so the whole controller is deleted
  // instead. That path asks its own question, so the user is asked only once.
  if (slot->Targets.size() == 1) {
    DeleteController();
    return;
  }
  const int t = SelectedTargetRow();
  if (t < 0 || t >= static_cast<int>(slot->Targets.size())) {
    ShowInfoMessage("Invalid target row selected");
    return;
  }
  if (!ConfirmYesNo("Delete selected target?")) return;
  const TRow row = Rows_[static_cast<size_t>(r)];
  EditMap([&](TParamCtrlMap& map) {
    map.DeleteMapping(row.Kind, row.Number, t);
    map.EnsureDefaults();
  });
  Plugin_->SetModified();
  UpdateInfo();
}

// Changes the text shown for the selected controller. The label belongs to the slot, so a
// controller without any target cannot have one. Clearing the text makes the grid fall back to the
// name of the first target.
void TAForm_ParamMapInfoDlg::EditLabel() {
  const int r = SelectedRow();
  if (r < 0) {
    ShowInfoMessage("No Controller Selected!");
    return;
  }
  const TCCMapping* slot = SelectedSlot();
  if (!slot) {
    ShowInfoMessage("Controller must have at least one target...");
    return;
  }
  std::string text = TrimControl(slot->Label);
  if (!Ui().InputQuery("Controller Label", "Enter new label:", text)) return;
  // Trimmed before it is cut, so that leading blanks do not use up the 64 places.
  text = TrimControl(text).substr(0, 64);
  const TRow row = Rows_[static_cast<size_t>(r)];
  EditMap([&](TParamCtrlMap& map) {
    // The slot is looked up anew, as the input box ran its own event loop since the first lookup.
    if (TCCMapping* s = map.GetMappings(row.Kind, row.Number)) s->Label = text;
    map.EnsureDefaults();
  });
  Plugin_->SetModified();
  UpdateInfo();
}

// The counter test matters because UpdateTargetPanel ticks the box itself when another target is
// selected, which also sends the toggled signal.
void TAForm_ParamMapInfoDlg::MapAsIntegerChanged() {
  if (Changing_ != 0) return;
  if (TParamCtrl* t = SelectedTarget(); t && t->TargetKind == kTargetParameter) {
    const bool on = chkMapAsInteger->isChecked();
    EditMap([&](TParamCtrlMap&) { t->MapAsInteger = on ? 1 : 0; });
    Plugin_->SetModified();
  }
  UpdateInfo();
}

// Stores the whole curve of the selected target when any one of its controls changes. Example:
// moving Min to 1000 stores 1000, and the refresh then shows "0.250". The casts lose nothing, as
// the sliders end at 4000 and the box has ten entries.
void TAForm_ParamMapInfoDlg::CurveChanged() {
  if (Changing_ != 0) return;
  if (TParamCtrl* t = SelectedTarget()) {
    EditMap([&](TParamCtrlMap& map) {
      t->Minimum = static_cast<int16_t>(tbMin->value());
      t->Maximum = static_cast<int16_t>(tbMax->value());
      t->Amount = static_cast<int16_t>(tbCurveAmt->value());
      t->Speed = static_cast<int16_t>(tbCurveSpd->value());
      t->CurveKind = static_cast<uint8_t>(cmbxCurve->currentIndex() + 1);
      // Part of the same locked edit, so that the index is not out of step with the changed curve
      // when the audio thread next reads the map.
      map.RebuildIndex(false);
    });
    Plugin_->SetModified();
  }
  UpdateInfo();
}

// Restores a plain curve over the full range. It writes to the target and not to the sliders; the
// refresh at the end brings the sliders and the preview into line.
void TAForm_ParamMapInfoDlg::ResetCurve() {
  if (!ConfirmYesNo("Reset curve?") || Changing_ != 0) return;
  if (TParamCtrl* t = SelectedTarget()) {
    EditMap([&](TParamCtrlMap& map) {
      t->Amount = 0;
      // Shown as 0.250, the same speed the preview starts from before it asks for settings.
      t->Speed = 1000;
      t->Minimum = 0;
      t->Maximum = kCurveFull;
      t->CurveKind = 1;
      map.RebuildIndex(false);
    });
    Plugin_->SetModified();
  }
  UpdateInfo();
}

// Stores each move by the user. Moves made during setup or while the window is hidden are left
// out, so they do not replace the stored position.
void TAForm_ParamMapInfoDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (!Ready_ || !isVisible()) return;
  WriteGlobalInt(kWindowSection, "LEFT", x());
  WriteGlobalInt(kWindowSection, "TOP", y());
}

// The calculator opened by the "MSB/LSB" button goes with this window. The window itself is
// deleted after closing because of WA_DeleteOnClose.
void TAForm_ParamMapInfoDlg::closeEvent(QCloseEvent* event) {
  FreeRPNXCalculator();
  QDialog::closeEvent(event);
}

// Null both for a plug-in without an entry and for an entry whose window is already gone.
TAForm_ParamMapInfoDlg* ControllerMapWindowOf(const TDSPBasePlugin& plugin) {
  auto it = MapWindows().find(&plugin);
  return it == MapWindows().end() ? nullptr : it->second.data();
}

// Brings up the plug-in's window, building it on first use. A parameter of 0 or more also opens
// the entry editor for it, and the call then returns only after that modal editor is finished.
TAForm_ParamMapInfoDlg* ShowControllerMapWindow(TDSPBasePlugin& plugin, int32_t parameter, int32_t kind) {
  TAForm_ParamMapInfoDlg* w = ControllerMapWindowOf(plugin);
  if (!w) {
    w = new TAForm_ParamMapInfoDlg(&plugin);
    MapWindows()[&plugin] = w;
    // Setup comes first so that the size is computed from the filled controls, and the size comes
    // before the placement, which fits it into the screen.
    w->Setup();
    w->adjustSize();
    PlaceAt(*w, kWindowSection);
  }
  w->show();
  w->raise();
  if (parameter >= 0) w->MapParamToNewController(parameter, kind);
  return w;
}

// Must be called before the plug-in is destroyed, as the window holds a plain pointer to it. Does
// nothing if there is no window.
void CloseControllerMapWindow(TDSPBasePlugin& plugin) {
  auto it = MapWindows().find(&plugin);
  if (it == MapWindows().end()) return;
  // Copied before the erase, which destroys the stored pointer.
  QPointer<TAForm_ParamMapInfoDlg> w = it->second;
  MapWindows().erase(it);
  if (!w) return;
  w->Detach();
  // Freed at once: the plug-in the window points at is going. An entry
  // editor running inside it is cancelled first and the window goes after it.
  if (auto* editor = w->findChild<TfrmMapController*>()) {
    // The editor's exec is still on the call stack inside EditMapping, a method of this window.
    // Deleting the window now would pull the object from under that call, so the editor is only
    // told to end and the deletion waits for the event loop.
    editor->reject();
    w->deleteLater();
    return;
  }
  delete w.data();
}

// Sets the hooks through which the plug-in class opens and closes this window without including
// any of its code. It must run before the first use of those hooks.
void InstallControllerMapWindow() {
  TDSPBasePlugin::ControllerMapWindowShow = [](TDSPBasePlugin& plugin, int32_t parameter, int32_t kind) {
    ShowControllerMapWindow(plugin, parameter, kind);
  };
  TDSPBasePlugin::ControllerMapWindowClose = [](TDSPBasePlugin& plugin) { CloseControllerMapWindow(plugin); };
}
