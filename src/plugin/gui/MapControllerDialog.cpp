/*
 * Lets the user pick a MIDI source and its destination, and turns combo box indexes and the
 * current table row into the values the getters return. A type or target change runs
 * RefreshNumbers, which sizes the number list and then rebuilds the table without a current row.
 * Presets therefore have an order: PrepareDialog, then SetStatus and SetMapToIndex, then
 * SetNumberIndex, and SelectTarget or SelectInput last. Internal_ and Inputs_ translate table rows
 * to values, and Changing_ keeps the combo handlers quiet while the setters work.
 */
#include "plugin/gui/MapControllerDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

#include "base/GlobalSettings.h"
#include "base/PictureFontBlocks.h"
#include "base/UiServices.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "song/MidiHelpers.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

namespace {

// Indexed by the position in cmbxType, so the order must match the items added in the constructor:
// index 1, "RPN", gives 20 and index 5, "PitchWheel", gives 224.
constexpr std::array<int, 6> kTypeStatus{176, 20, 21, 208, 160, 224};
constexpr int kMapControllerHelpContext = 4110;

// The size of the number list for a status. RPN and NRPN numbers have 14 bits, hence 16384.
// Pressure and pitch wheel get one entry, "0", so that a valid index still exists for
// IsSelectionValid.
int NumberCount(int status) {
  switch (status) {
    case 20:
    case 21: return 16384;
    case 160:
    case 208:
    case 224: return 1;
    default: return 128;
  }
}

}  // namespace

// The index is checked first because Descriptor is asked only for indexes the plug-in knows. A
// name that is empty after TrimControl counts as missing.
std::string MapParamLabel(const TDSPBasePlugin& plugin, int32_t index) {
  if (!plugin.IsParamIndex(index)) return "Reserved";
  const TParamDescriptor& d = plugin.Descriptor(index);
  std::string s = TrimControl(d.ShortName);
  if (s.empty()) s = TrimControl(d.Caption);
  return s.empty() ? "Reserved" : s;
}

// Builds the widgets but fills neither the numbers nor the table; PrepareDialog or one of the
// presetting setters does that. The plug-in is held by reference and must outlive the dialog.
TfrmMapController::TfrmMapController(TDSPBasePlugin& plugin, QWidget* parent) : QDialog(parent), Plugin_(plugin) {
  setWindowTitle(QString::fromStdString(MakeWindowCaption("035", "Map Controller Target...")));
  auto* top = new QVBoxLayout(this);
  auto* intro = new QLabel(tr("The list at the top shows the available MIDI numbers for the MIDI type, and the list "
                              "on the bottom shows the available destinations for the controller."));
  intro->setWordWrap(true);
  top->addWidget(intro);
  auto* row = new QHBoxLayout;
  auto* typeBox = new QVBoxLayout;
  typeBox->addWidget(new QLabel(tr("CONTROLLER TYPE:")));
  cmbxType = new QComboBox;
  cmbxType->addItems({"Controller", "RPN", "NRPN", "ChanAft", "KeyAft", "PitchWheel"});
  typeBox->addWidget(cmbxType);
  row->addLayout(typeBox);
  auto* numberBox = new QVBoxLayout;
  numberBox->addWidget(new QLabel(tr("CONTROLLER NUMBER:")));
  cmbxNumber = new QComboBox;
  numberBox->addWidget(cmbxNumber);
  row->addLayout(numberBox);
  auto* mapBox = new QVBoxLayout;
  mapBox->addWidget(new QLabel(tr("MAP CONTROLLER TO:")));
  cmbxMapTo = new QComboBox;
  // The item order is the TMapTo order, since GetMapToIndex returns the bare index and callers
  // compare it with those constants; "Input Level" is kMapInput, 3.
  cmbxMapTo->addItems({"Parameter", "Internal", "Alias"});
  cmbxMapTo->addItem("Input Level");
  mapBox->addWidget(cmbxMapTo);
  row->addLayout(mapBox);
  top->addLayout(row);

  // The table and its heading share one panel so that RebuildRows can hide both at once for an
  // alias.
  pnlParams = new QWidget;
  auto* params = new QVBoxLayout(pnlParams);
  params->setContentsMargins(0, 0, 0, 0);
  params->addWidget(new QLabel(tr("PARAMETERS")));
  dgParams = new QTableWidget(0, 3);
  dgParams->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgParams->setSelectionMode(QAbstractItemView::SingleSelection);
  dgParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgParams->verticalHeader()->hide();
  dgParams->verticalHeader()->setDefaultSectionSize(15);
  dgParams->setColumnWidth(0, 40);
  dgParams->setColumnWidth(1, 180);
  dgParams->horizontalHeader()->setStretchLastSection(true);
  dgParams->setMinimumHeight(220);
  params->addWidget(dgParams);
  top->addWidget(pnlParams, 1);

  auto* buttons = new QHBoxLayout;
  btnHelp = MakeDialogButton(nullptr, tr("&Help"));
  btnHelp->setEnabled(static_cast<bool>(CardWindowLinks().ShowHelp));
  btnOk = MakeDialogButton(nullptr, tr("&Ok"));
  btnCancel = MakeDialogButton(nullptr, tr("&Cancel"));
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);

  // Connected only after the items were added: the first addItems already moves the index from -1
  // to 0 and would otherwise start a refresh during construction.
  for (QComboBox* box : {cmbxType, cmbxNumber, cmbxMapTo})
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
      // The number list refills itself; only a type or target change rebuilds it.
      if (Changing_ == 0 && box != cmbxNumber) RefreshNumbers();
    });
  connect(btnOk, &QPushButton::clicked, this, &TfrmMapController::TryAccept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [] {
    if (CardWindowLinks().ShowHelp) CardWindowLinks().ShowHelp(kMapControllerHelpContext);
  });
  resize(470, 420);
}

void TfrmMapController::PrepareDialog() {
  // Both indexes change under the guard, so the single RefreshNumbers below does the work once
  // instead of once per box.
  ++Changing_;
  cmbxType->setCurrentIndex(0);
  cmbxMapTo->setCurrentIndex(0);
  --Changing_;
  RefreshNumbers();
  // FillNumbers keeps an earlier number if it still fits, so a fresh start has to reset it
  // explicitly.
  cmbxNumber->setCurrentIndex(0);
  // From here on SavePosition may store the window position; moves before this are ignored.
  Ready_ = true;
}

void TfrmMapController::SetStatus(int status) {
  for (size_t i = 0; i < kTypeStatus.size(); ++i)
    if (kTypeStatus[i] == status) {
      ++Changing_;
      cmbxType->setCurrentIndex(static_cast<int>(i));
      --Changing_;
      break;
    }
  // Runs even for an unknown status, which leaves the type as it was. The rebuild drops the
  // current row, so select the target afterwards.
  RefreshNumbers();
}

void TfrmMapController::SetMapToIndex(int index) {
  ++Changing_;
  cmbxMapTo->setCurrentIndex(index);
  --Changing_;
  RefreshNumbers();
}

// The valid range depends on the type set before: 300 is accepted for RPN but ignored for
// Controller, whose list ends at 127.
void TfrmMapController::SetNumberIndex(int index) {
  if (index >= 0 && index < cmbxNumber->count()) cmbxNumber->setCurrentIndex(index);
}

void TfrmMapController::SelectTarget(int value) {
  const int target = GetMapToIndex();
  if (target == kMapParameter) {
    // Parameter rows are filled in index order, so the value is the row itself.
    if (value >= 0 && value < dgParams->rowCount()) dgParams->selectRow(value);
  } else if (target == kMapInternal) {
    // Internal rows are not in numeric order, so the value is looked up: 129 sits at row 1. A
    // value that is not listed leaves the table as it is.
    for (size_t i = 0; i < Internal_.size(); ++i)
      if (Internal_[i] == value) {
        dgParams->selectRow(static_cast<int>(i));
        break;
      }
  }
}

void TfrmMapController::SelectInput(int port, int channel) {
  // Inputs_ may still hold pairs from an earlier target while the table shows other rows, so the
  // target is checked first.
  if (GetMapToIndex() != kMapInput) return;
  for (size_t i = 0; i < Inputs_.size(); ++i)
    if (Inputs_[i] == std::make_pair(port, channel)) {
      dgParams->selectRow(static_cast<int>(i));
      break;
    }
}

void TfrmMapController::ScrollToSelection() {
  const int r = dgParams->currentRow();
  if (r >= 0) dgParams->scrollToItem(dgParams->item(r, 0), QAbstractItemView::PositionAtTop);
}

int TfrmMapController::GetStatus() const {
  const int i = cmbxType->currentIndex();
  return i >= 0 && i < static_cast<int>(kTypeStatus.size()) ? kTypeStatus[static_cast<size_t>(i)] : 176;
}

int TfrmMapController::GetMapToIndex() const { return cmbxMapTo->currentIndex(); }

int TfrmMapController::GetNumberIndex() const { return cmbxNumber->currentIndex(); }

// Reads the current row, not the selection, and checks it against the list that belongs to the
// target. For an input this is only the port; the channel comes from GetInputChannel.
int TfrmMapController::GetTarget() const {
  const int r = dgParams->currentRow();
  switch (GetMapToIndex()) {
    case kMapParameter: return r >= 0 && r < Plugin_.ParamCount() ? r : -1;
    case kMapInternal: return r >= 0 && r < static_cast<int>(Internal_.size()) ? Internal_[static_cast<size_t>(r)] : -1;
    case kMapInput: return r >= 0 && r < static_cast<int>(Inputs_.size()) ? Inputs_[static_cast<size_t>(r)].first : -1;
    default: return -1;
  }
}

// Returns 0 when there is no input row, which is also a real channel; only GetTarget's -1 tells
// the two apart.
int TfrmMapController::GetInputChannel() const {
  const int r = dgParams->currentRow();
  if (GetMapToIndex() != kMapInput || r < 0 || r >= static_cast<int>(Inputs_.size())) return 0;
  return Inputs_[static_cast<size_t>(r)].second;
}

bool TfrmMapController::IsSelectionValid() const {
  // An alias has no table row to choose, so it passes without a target; the other targets need
  // both a row and a number.
  return GetMapToIndex() == kMapAlias || (GetTarget() != -1 && GetNumberIndex() != -1);
}

void TfrmMapController::TryAccept() {
  if (IsSelectionValid())
    accept();
  else
    ShowInfoMessage("Please check that all selected indexes are valid before proceeding...");
}

void TfrmMapController::FillNumbers(int count) {
  // Read before clear(), which resets the index to -1.
  const int chosen = cmbxNumber->currentIndex();
  // Entries are just 0 to count-1, so an equal count means an equal list. Switching from RPN to
  // NRPN thus avoids rebuilding 16384 items.
  if (cmbxNumber->count() != count) {
    QStringList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) items << QString::number(i);
    ++Changing_;
    cmbxNumber->setUpdatesEnabled(false);
    cmbxNumber->clear();
    cmbxNumber->addItems(items);
    cmbxNumber->setUpdatesEnabled(true);
    --Changing_;
  }
  // A number that still fits survives the type change, another falls back to 0: going from RPN to
  // Controller, 64 stays 64 but 300 becomes 0.
  cmbxNumber->setCurrentIndex(chosen >= 0 && chosen < count ? chosen : 0);
}

void TfrmMapController::RefreshNumbers() {
  FillNumbers(NumberCount(GetStatus()));
  RebuildRows();
}

void TfrmMapController::RebuildRows() {
  const int target = GetMapToIndex();
  const QString heads[] = {"Parameter", "Internal CC", "Alias", "Input"};
  dgParams->setHorizontalHeaderLabels({"Num", target >= 0 && target < 4 ? heads[target] : QString(), "Available"});
  pnlParams->setVisible(target != kMapAlias);
  if (target == kMapAlias) return;  // rows unchanged
  std::vector<std::pair<QString, QString>> rows;
  if (target == kMapParameter) {
    for (int32_t i = 0; i < Plugin_.ParamCount(); ++i)
      rows.emplace_back(QString::number(i), QString::fromStdString(MapParamLabel(Plugin_, i)));
  } else if (target == kMapInternal) {
    // The three entries from 128 up come first and show no number; controllers below 128 follow
    // only if ControllerName knows them. The position in Internal_ is the table row.
    Internal_ = {128, 129, 130};
    for (int32_t c = 0; c < 128; ++c)
      if (!ControllerName(c).empty()) Internal_.push_back(c);
    for (int32_t c : Internal_)
      rows.emplace_back(c >= 128 ? QString() : QString::number(c), QString::fromStdString(ControllerName(c)));
  } else if (target == kMapInput) {
    Inputs_.clear();
    // Only a TDSPPLuginX has audio inputs to list; for another plug-in the table stays empty and
    // OK is refused. Ports with 2 and 1 wires give (0,0), (0,1), (1,0), so row 2 is port 1,
    // channel 0.
    if (const auto* card = dynamic_cast<const TDSPPLuginX*>(&Plugin_))
      for (size_t p = 0; p < card->AudioInputs.size(); ++p)
        for (int32_t w = 0; w < card->AudioInputs[p]->WireCount; ++w) Inputs_.emplace_back(static_cast<int32_t>(p), w);
    for (const auto& [port, channel] : Inputs_)
      rows.emplace_back(QString(), QString::fromStdString(Plugin_.GetInputName(port, channel)));
  }
  dgParams->clearSelection();
  dgParams->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // The table owns its items and deletes the one that setItem replaces, so refilling existing
    // rows does not leak.
    dgParams->setItem(r, 0, new QTableWidgetItem(rows[static_cast<size_t>(r)].first));
    dgParams->setItem(r, 1, new QTableWidgetItem(rows[static_cast<size_t>(r)].second));
    dgParams->setItem(r, 2, new QTableWidgetItem("Yes"));
  }
  // clearSelection leaves the current cell in place, and the getters read the current row. Without
  // this, an old row number would pass as a choice from the new list.
  dgParams->setCurrentCell(-1, -1);
}

void TfrmMapController::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  SavePosition();
}

void TfrmMapController::SavePosition() {
  // Qt can send move events before the window is shown; those positions are not the user's and
  // must not be stored.
  if (!Ready_ || !isVisible()) return;
  WriteGlobalInt("CCMAPPINGDLGEDIT", "LEFT", x());
  WriteGlobalInt("CCMAPPINGDLGEDIT", "TOP", y());
}
