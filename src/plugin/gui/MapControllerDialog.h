#pragma once
// TfrmMapController ("035"): the modal editor of one controller-map entry:
// which MIDI input (controller, RPN, NRPN, pressure, pitch wheel) and number
// drives it, and what it drives (a parameter, an internal controller, an
// alias or the level of an audio input). The caller presets it, runs it and
// on OK reads the choice back; the dialog never touches the map. GUI thread.

#include <QDialog>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TDSPBasePlugin;

// A parameter's name in the map dialogs: its short name, else its caption, else "Reserved".
std::string MapParamLabel(const TDSPBasePlugin& plugin, int32_t index);

class TfrmMapController : public QDialog {
  Q_OBJECT
 public:
  enum TMapTo { kMapParameter = 0, kMapInternal = 1, kMapAlias = 2, kMapInput = 3 };

  explicit TfrmMapController(TDSPBasePlugin& plugin, QWidget* parent = nullptr);

  void PrepareDialog();
  // A controller status (176, 20, 21, 208, 160, 224) chooses its type; others only refresh.
  void SetStatus(int status);
  void SetMapToIndex(int index);
  void SetNumberIndex(int index);
  // Parameter: the parameter index; Internal: the controller number.
  void SelectTarget(int value);
  void SelectInput(int port, int channel);
  void ScrollToSelection();

  int GetStatus() const;
  int GetMapToIndex() const;
  int GetNumberIndex() const;  // -1: none
  int GetTarget() const;       // -1: none (always for Alias)
  int GetInputChannel() const;
  bool IsSelectionValid() const;

  void RefreshNumbers();
  void RebuildRows();
  // The OK button: closes with OK only on a valid choice.
  void TryAccept();

  QComboBox* cmbxType = nullptr;
  QComboBox* cmbxNumber = nullptr;
  QComboBox* cmbxMapTo = nullptr;
  QWidget* pnlParams = nullptr;
  QTableWidget* dgParams = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

  const std::vector<int32_t>& InternalList() const { return Internal_; }
  const std::vector<std::pair<int32_t, int32_t>>& InputList() const { return Inputs_; }

 protected:
  void moveEvent(QMoveEvent* event) override;

 private:
  void FillNumbers(int count);
  void SavePosition();

  TDSPBasePlugin& Plugin_;
  bool Ready_ = false;
  int Changing_ = 0;
  std::vector<int32_t> Internal_;
  std::vector<std::pair<int32_t, int32_t>> Inputs_;  // (port, channel)
};
