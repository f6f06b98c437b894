#pragma once
// The effect dialog of the wave editor's "Apply Effect...": whether the effect
// fades in and out over the selection (each side in per cent of it) and
// whether the processed audio is levelled to the unprocessed audio.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "audio/WaveEffectLink.h"
#include "dialogs/gui/DialogConventions.h"

class TModalDialog_AudioFileFX : public TSeqDialog {
  Q_OBJECT
 public:
  TModalDialog_AudioFileFX();
  // The dialog's fields: "MATCHAMP", "FADE" ("1"/"0"), "FADEIN", "FADEOUT" (0..100).
  void LoadFields(const TWaveEffectFields& fields);
  void StoreFields(TWaveEffectFields& fields) const;
  void UpdateControls();
  void SmoothFade();
  void ShortFade();
  void NoFade();

  QCheckBox *cbxFade, *cbxMatchAmplitude;
  QSlider *tbFadeIn, *tbFadeOut;
  QLabel *QuickLabelFade1, *QuickLabelFade2, *lblFadeIn, *lblFadeOut;
  QPushButton *QuickButton4, *QuickButton5, *QuickButton6;

 private:
  void SetBoth(bool fade, int position);
};

// Runs the dialog on the fields; true on OK with the fields as the user left them.
bool ExecAudioFileFxDialog(TWaveEffectFields& fields);

// Wave effects' preview timers are QTimers from here on.
void InstallWaveEffectTimers();
