#pragma once
// "Freeze Tracks": which tracks to render offline, at which sample rate and
// whether as 32-bit float. The command fills the record and renders after OK.

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include <cstdint>
#include <vector>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"

class TfrmOfflineTracks : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmOfflineTracks();

  // The record's "Tracks" (one line each), "SoloTracks", "Selected",
  // "SampleRateIndex" and "Float" into the controls.
  void LoadTracks(TDialogFields& f);
  void StoreTracks(TDialogFields& f) const;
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

// What UiServices::ExecuteDialog runs for "FreezeTracks".
bool ExecFreezeTracksDialog(TDialogFields& f);
