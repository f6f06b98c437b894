#pragma once
// "Freeze Tracks": which tracks to render offline, at which sample rate and
// whether as 32-bit float. The command fills the record and renders after OK.

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include <cstdint>
#include <vector>

#include "arrangement/ArrangerDialogs.h"
#include "dialogs/gui/DialogConventions.h"

class TfrmOfflineTracks : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmOfflineTracks();

  // The fields' track lines, solo tracks, chosen lines and format into the controls.
  void LoadTracks(const TFreezeTracksFields& f);
  void StoreTracks(TFreezeTracksFields& f) const;
  int32_t GetSampleRate() const;
  void SelectSolo();
  void SelectAll(bool on);

  QListWidget* lbTracks;
  QPushButton *QuickButton4, *QuickButton5, *QuickButton6;
  QComboBox* cmbxSampleRate;
  QCheckBox* cbxFloat;

 protected:
  bool AcceptOk() override;

 private:
  std::vector<int32_t> Solo_;
};

extern TfrmOfflineTracks* frmOfflineTracks;

// The window of TFreezeTracksFields.
bool ExecFreezeTracksDialog(TFreezeTracksFields& f);
