#pragma once
// TfrmMarpCompose and TfrmSeq64Compose: the modal settings dialogs of the step
// composer. Given the preset folder and a copy of the record they end with OK
// and the edited record, or with Cancel and the record untouched. "Open..."
// and "Save..." read and write ".marp"/".seq64" presets in that folder;
// "Defaults" restores the default settings. GUI thread.

#include <QDialog>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synthesis/StepComposer.h"

class QComboBox;
class QSpinBox;
class QGridLayout;

class TfrmComposeBase : public QDialog {
  Q_OBJECT
 public:
  // Opens a preset into the controls; false (with a message) on a bad file.
  virtual bool LoadPreset(const std::string& path) = 0;
  virtual bool SavePreset(const std::string& path) = 0;
  virtual void RestoreDefaults() = 0;
  // The control of a setting, by its caption ("Step Chance", "Level Min", ...).
  QSpinBox* Spin(const std::string& caption) const;
  QComboBox* Combo(const std::string& caption) const;
  const std::string& Folder() const { return Folder_; }

 protected:
  TfrmComposeBase(const std::string& folder, QWidget* parent);
  void AddLanes(const std::vector<const char*>& names, std::vector<TStepComposeLane*> lanes,
                const std::vector<std::pair<int, int>>& minMax);
  void AddCommon(TComposeCommon& common, const char* alterCaption);
  void AddSpin(QGridLayout* grid, int row, int col, const std::string& caption, int16_t* field, int lo, int hi);
  void AddButtons(const char* extension);
  void ToControls();
  void FromControls();

 private:
  void OpenClicked();
  void SaveClicked();

  std::string Folder_;
  std::string Extension_;
  std::vector<std::pair<std::string, std::pair<QSpinBox*, int16_t*>>> Spins_;
  std::vector<std::pair<std::string, std::pair<QComboBox*, int16_t*>>> Combos_;
};

class TfrmMarpCompose : public TfrmComposeBase {
  Q_OBJECT
 public:
  TfrmMarpCompose(const std::string& folder, const TMarpComposeSettings& record, QWidget* parent = nullptr);
  // The edited record (read from the controls).
  TMarpComposeSettings Result();
  bool LoadPreset(const std::string& path) override;
  bool SavePreset(const std::string& path) override;
  void RestoreDefaults() override;

 private:
  TMarpComposeSettings Record_;
};

class TfrmSeq64Compose : public TfrmComposeBase {
  Q_OBJECT
 public:
  TfrmSeq64Compose(const std::string& folder, const TSeq64ComposeSettings& record, QWidget* parent = nullptr);
  TSeq64ComposeSettings Result();
  bool LoadPreset(const std::string& path) override;
  bool SavePreset(const std::string& path) override;
  void RestoreDefaults() override;

 private:
  TSeq64ComposeSettings Record_;
};

// Runs the dialog modally; true with the edited record on OK.
bool ExecMarpCompose(QWidget* parent, const std::string& folder, TMarpComposeSettings& record);
bool ExecSeq64Compose(QWidget* parent, const std::string& folder, TSeq64ComposeSettings& record);
