#pragma once
// The MIDI delay command's dialog: echo levels, echo spacing and count, and
// how the echoes move by octaves. A tool window; its values live in the
// global settings (section "MIDIDelayCmd") and are written only by OK.

#include <cstdint>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QComboBox;
class QLineEdit;
class QMenu;
class TAudioEdit;

class TfrmMIDIDelay : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmMIDIDelay();

  void LoadSettings();
  void SaveSettings();
  void DefaultsClick();
  void SnapClick();
  void BeatClick();

  // Levels in per cent, held in 0..127 (more would only overflow the echo's velocity).
  int32_t GetStartLevel() const;
  int32_t GetEndLevel() const;
  int32_t GetLength() const;
  int32_t GetMaxBeats() const;
  int32_t GetOctaveMode() const;

  QLineEdit *edtStartLevel, *edtEndLevel;
  TAudioEdit *aeResolution, *aeMaxBeats;
  QComboBox* cmOctMode;
  QPushButton *QuickButton1, *QuickButton2, *QuickButton3, *QuickButton4, *QuickButton5;
  QMenu* pmLen;
  int32_t TPQN = 120;  // the song's ticks per quarter note, set before LoadSettings

 protected:
  bool AcceptOk() override;
};

extern TfrmMIDIDelay* frmMIDIDelay;

// Launcher: the dialog at the song's TPQN; on OK the five values.
bool ExecMidiDelayDialog(int32_t tpqn, TMidiDelayValues& v);
