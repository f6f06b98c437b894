#pragma once
// "Link Clips..." (the selected clips take the pattern of the link clip) and
// "Insert Wave Section As Clip..." (where a section of an audio file goes as
// a new clip). Both remember their options; the commands act after OK.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <memory>

#include "arrangement/ArrangerDialogs.h"
#include "dialogs/gui/DialogConventions.h"

class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TfrmLinkClips : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmLinkClips();
  // The label names the link clip by its pattern name; the boxes from the settings.
  void InitDialog(const std::string& linkClipName);
  void LoadSettings();
  void SaveSettings() const;

  QLabel* lblLinkClip;
  QCheckBox *cbxDuplicateOffsets, *cbxDuplicateDurations, *cbxIgnoreLinked;

 protected:
  bool AcceptOk() override;
};

class TfrmInsertAudioClip : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmInsertAudioClip();
  ~TfrmInsertAudioClip() override;

  // tracks: one "number - name" line each; track: the preselected number (from 1).
  void InitDialog(TSequencer* seq, const std::vector<std::string>& tracks, int32_t track, int32_t time);
  // The snap controls show only while "Advance Position" is checked.
  void UpdateControls();
  void btnSnapToClick();
  // The snap text as a number; 0 (or no number) is 1, no snapping.
  int32_t GetSnapTo() const;
  int32_t GetTicks() const;

  TQuickTimeEdit* edtTime;
  QComboBox* cmbxTracks;
  QCheckBox* cbxAdvancePosition;
  QLabel* lblSnapTo;
  QLineEdit* edtSnapTo;
  QPushButton* btnSnapTo;

 protected:
  bool AcceptOk() override;

 private:
  TSequencer* Seq_ = nullptr;
  std::unique_ptr<TSequencerTimeLink> Link_;
};

extern TfrmLinkClips* frmLinkClips;
extern TfrmInsertAudioClip* frmInsertAudioClip;

// The windows of TLinkClipsFields and TInsertAudioClipFields.
bool ExecLinkClipsDialog(TLinkClipsFields& f);
bool ExecInsertAudioClipDialog(TSequencer* seq, TInsertAudioClipFields& f);
