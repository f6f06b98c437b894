#pragma once
// The colour scheme editor of a sequencer theme: every change goes into the
// theme at once and the views repaint; named presets, defaults and brightness
// shifts. No OK or Cancel: closing hides it. GUI thread.

#include <QPainter>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "dialogs/gui/DialogConventions.h"
#include "ui/gui/ThemePenModes.h"

class QComboBox;
class QFont;
class QLabel;
class QTabWidget;
class TSeqTheme;
class TTrackMaster;
struct TSeqColorEntry;

class TfrmSeqColors : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmSeqColors();
  ~TfrmSeqColors() override;

  // Takes the theme (not owned) and shows it; fills the lists and presets.
  void Init(TSeqTheme& theme);
  TSeqTheme* Theme() const { return Theme_; }
  // Lets go of a theme that is going away.
  void Forget() { Theme_ = nullptr; }

  void ShowTheme();
  void StoreTheme();
  void ShowFontsAndAmounts();
  void Apply();
  void FillPresets();

  // The top bar.
  void PresetChange();
  void DefaultsClick();
  void SaveAsClick();
  void DeleteClick();
  void BrightnessClick(bool multiply);
  void FontClick(const TSeqColorEntry& entry);

  // The entry's control by its name (colour combos, boxes, lists, track bars, font edits).
  QWidget* Control(const std::string& name) const;
  QComboBox* cmbxPreset = nullptr;
  QTabWidget* PageControl1 = nullptr;

  // Test seam: picks the font instead of the font dialog; false cancels.
  static std::function<bool(QFont& font)>& FontChooser();

 private:
  void BuildPages();
  QWidget* MakeControl(const TSeqColorEntry& e, QWidget* parent);
  TSeqTheme* Theme_ = nullptr;
  int Mute_ = 0;
  std::map<std::string, QWidget*> Controls_;
  std::map<std::string, QLabel*> AmountLabels_;
};

// The track master's colour scheme editor: made on first use and kept; shows
// it modally over the track master's theme, which the arrangement windows follow.
void ShowSeqColorsDialog(TTrackMaster& master);
// Installs it as the track master's ShowColorsDialog; beforeShow (when given) runs first, so
// that the windows of a higher layer can take the song's theme.
void InstallSeqColorsDialog(void (*beforeShow)(TTrackMaster&) = nullptr);
// The kept editor, or null before first use.
TfrmSeqColors* SeqColorsDialog();
void FreeSeqColorsDialog();
