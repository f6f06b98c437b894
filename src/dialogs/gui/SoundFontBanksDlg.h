#pragma once
// The "SoundFont Banks" window of a song's SoundFont list: the 256 slots in a
// grid, "Assign" and "Clear" on the chosen row, and the named presets of the
// list's preset file (names only: they keep and apply no banks). Modeless.

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "sampler/SoundFontList.h"
#include "sampler/SoundFontPresetFile.h"
#include "ui/gui/QuickForm.h"

class TAForm_SoundFonts : public TQuickForm {
  Q_OBJECT
 public:
  // The list stays the caller's; the settings and presets are read from the configuration folder.
  explicit TAForm_SoundFonts(TSoundFonts& list, QWidget* parent = nullptr);
  // The same with the two files named (tests).
  TAForm_SoundFonts(TSoundFonts& list, const std::string& presetFile, const std::string& settingsFile,
                    QWidget* parent = nullptr);

  void FillGrid();
  // The slot of the grid's current row (row - 1), -1 without one.
  int CurrentSlot() const;
  void AssignClick();
  void ClearClick();
  void SaveCriteriaClick();
  void DeleteCriteriaClick();

  QTableWidget* sgFonts;
  QComboBox* cmbxPresets;
  QPushButton *btnAssignBank, *btnClearBank, *Button1, *btnSaveCriteria, *btnDeleteCriteria, *btnHelp,
      *btnSaveDefault, *btnLoadDefault;
  TSoundFontPresetFile Presets;
  TSoundFontDialogSettings Settings;
  std::string InitialFolder() const { return Settings.Folder; }

 private:
  void Build(const std::string& presetFile, const std::string& settingsFile);
  TSoundFonts& List_;
};

// The list's dialog as TSoundFonts::ShowDialog keeps it: the window is made
// with `parent` when none is open, freed when the user closes it, and closed
// with the list.
std::unique_ptr<TSoundFontsDialog> MakeSoundFontsDialog(TSoundFonts& list, QWidget* parent);
