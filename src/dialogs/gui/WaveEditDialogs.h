#pragma once
// The wave editor's small dialogs: fade, quantize/scale/noise strengths,
// paste options, file associations and the about box. Each has a launcher
// that the dialog registry runs under the names in WaveEditDialogsModel.h.

#include "audio/WaveDialogs.h"
#include "dialogs/WaveEditDialogsModel.h"
#include "dialogs/gui/DialogConventions.h"

class QLabel;
class TQuickCheckBox;
class TQuickRadioGroup;
class TQuickTrackBar;

class TAForm_Fade : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Fade();
  // Shows the model's positions; the bars write back to it.
  void Load(const TFadeModel& model);
  const TFadeModel& Model() const { return Model_; }
  void UpdateFadeLabels();

  TQuickTrackBar *tbLeftStart, *tbLeftEnd, *tbRightStart, *tbRightEnd;
  QLabel *lblLeftStart, *lblLeftEnd, *lblRightStart, *lblRightEnd;
  QPushButton *btnFadeIn, *btnFadeOut;

 private:
  void ShowModel();
  TFadeModel Model_;
  bool Showing_ = false;
};

class TAForm_Scale : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Scale(int mode, int channelCount);
  // Caption and help of the mode, the mode's stored settings, mono limits, labels.
  void PrepareScaleDialog(const std::string& iniFile);
  // Stores the current state in the mode's section: run on every close.
  void SaveScaleSettings(const std::string& iniFile) const;
  const TScaleModel& Model() const { return Model_; }

  TQuickTrackBar *sbLChannel, *sbRChannel;
  QLabel *lblLChannelPct, *lblRChannelPct;
  TQuickCheckBox* cbxLockLeftRight;
  TQuickRadioGroup* rgChannels;

 private:
  void ShowModel();
  TScaleModel Model_;
  bool Showing_ = false;
};

class TfrmPasteOptions : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmPasteOptions();
  void LoadPasteOptions(const TPasteOptions& options);
  TPasteOptions Chosen() const;

  TQuickRadioGroup* rgMode;
  TQuickCheckBox* cbxNormalize;  // in a hidden group
};

class TfrmZIzurOptions : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmZIzurOptions();
  void LoadAssociations(const TWaveAssociations& flags);
  TWaveAssociations Chosen() const;

  TQuickCheckBox *cbxAssocWAV, *cbxAssocMP3, *cbxAssocOGG, *cbxAssocAIFF, *cbxAssocAU, *cbxAssocOTHER;
};

class TAForm_AboutEditor : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_AboutEditor();
  QLabel *lblAppName, *lblBits;
};

// Launchers over the fields of audio/WaveDialogs.h. The scale strengths are
// stored in "Ondrix.ini" on OK and on Cancel.
bool ExecWaveFadeDialog(TWaveFadeFields& fields);
bool ExecWaveScaleDialog(TWaveScaleFields& fields);
bool ExecWavePasteOptionsDialog(TWavePasteOptionsFields& fields);
// The file-association flags; true on OK.
bool ExecWaveOptionsDialog();
void ShowAboutEditor();
