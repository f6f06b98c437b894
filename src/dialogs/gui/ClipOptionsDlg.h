#pragma once
// The clip properties dialog: where the clip's visible part starts, how much of
// its pattern is hidden at the head and how much shows, the pattern's name and
// two colour switches. The two sliders move the clip while they are dragged;
// Cancel puts it back.

#include <QCheckBox>
#include <QLineEdit>

#include <memory>

#include "dialogs/ClipPropertiesModel.h"
#include "dialogs/gui/DialogConventions.h"

class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;
class TTrackClip;
class TXPTrackbar;

class TModalForm_EditClip : public TSeqDialog {
  Q_OBJECT
 public:
  TModalForm_EditClip();
  ~TModalForm_EditClip() override;

  // Fills the controls from the clip; seq shows the position in bars (may be null).
  void SetClip(TTrackClip& clip, TSequencer* seq);
  // OK: the typed values go to the clip.
  void ApplyToClip();
  // Cancel: the clip's placement as at opening.
  void RestoreClip();
  TClipPropertiesModel* Model() const { return Model_.get(); }

  TQuickTimeEdit* edtPosition;
  QLineEdit* editStartOffset;
  QLineEdit* editDuration;
  TXPTrackbar* XPTrackbar1;  // visible length
  TXPTrackbar* XPTrackbar2;  // start offset
  QLineEdit* edtCaption;
  QCheckBox* cbxOwnColors;
  QCheckBox* cbxUseTextBK;

 private:
  void XPTrackbar1Change(int position);
  void XPTrackbar2Change(int position);
  // The sliders' ends and positions and the two number texts from the clip.
  void ShowSliders();

  std::unique_ptr<TClipPropertiesModel> Model_;
  std::unique_ptr<TSequencerTimeLink> Link_;
  bool Updating_ = false;
};

extern TModalForm_EditClip* ModalForm_EditClip;

// Shows the dialog for the clip; true when it closed with OK. Cancel leaves the clip as it was.
bool ExecClipPropertiesDlg(TTrackClip& clip, TSequencer* seq);
