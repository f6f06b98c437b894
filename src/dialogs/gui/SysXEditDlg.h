#pragma once
// "System Exclusive Banks": the song's SysEx banks in a grid of one row per
// bank number, with their bytes, files, ports and sending. The grid shows the
// editor model (dialogs/SysXBankEditor); the banks change in place, Cancel
// brings back the copy taken at opening.

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <memory>

#include "dialogs/SysXBankEditor.h"
#include "dialogs/gui/DialogConventions.h"

class QLabel;
class QMenu;
#include "ui/gui/AudioEdit.h"

// The grid's rows are bank numbers 1..8190 (the headings are the header's).
class TSysXGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TSysXGridModel(TSysXBankEditor& editor, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Repaint();
  static int BankRow(const QModelIndex& index) { return index.isValid() ? index.row() + 1 : 0; }

 private:
  TSysXBankEditor& Editor_;
};

class TAForm_SysX : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_SysX(TSysXBanks& banks);
  ~TAForm_SysX() override;

  TSysXBankEditor& Editor() { return Editor_; }
  // The bank of the current row, -1 when the row has none.
  int SelectedBank() const;
  // The current row's bank number (0 when no row is current).
  int CurrentRow() const;
  void SelectRow(int bankNumber);

  // The commands of the buttons and the popup menu.
  void NewBankClick();
  void ClearBankClick();
  void ClearAllClick();
  void EditBytesClick();
  void LoadClick(bool add);
  void SaveBankClick();
  void SendBankClick();
  void SendAllClick();
  // Mouse down on a cell: Auto toggles, Port opens the port editor.
  void CellPressed(const QModelIndex& index);
  void RemovePortEditor();
  TAudioEdit* PortEditor() const { return PortEditor_.data(); }

  QTableView* sysXGrid;
  TSysXGridModel* GridModel;
  QMenu* pmSysX;
  QLabel* Label1;
  QPushButton *btnNewBank, *btnSendAll, *btnSendBank, *btnClearBank, *Button1, *ButtonLoadNew, *Button3,
      *ButtonSaveBank;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TSysXBankEditor Editor_;
  QPointer<TAudioEdit> PortEditor_;
  int PortRow_ = 0;
};

extern TAForm_SysX* AForm_SysX;
// Runs the editor on the banks; on OK selectedBank gets the bank of the current
// row (or -1). Anything but OK brings the banks back as they were.
bool ExecSysXBanksDlg(TSysXBanks& banks, int& selectedBank);
