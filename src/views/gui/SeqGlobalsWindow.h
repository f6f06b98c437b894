#pragma once
// The sequencer's MIDI globals window: velocity scale, transpose (drum tracks
// optionally spared) and the time adjust of MIDI output, each applied to the
// song as the control moves. No OK or Cancel; one window per sequencer.

#include <QCheckBox>
#include <QLabel>

#include <functional>

#include "views/gui/SequencerForm.h"

class TXPTrackbar;

class TAForm_SeqGlobals : public TSequencerForm {
  Q_OBJECT
 public:
  explicit TAForm_SeqGlobals(QWidget* owner = nullptr);
  ~TAForm_SeqGlobals() override;

  void SetSequencer(TSequencer* s) override;
  void SequencerMessage(int32_t message, int32_t lParam) override;
  void SongLoaded() override { LoadValues(); }
  // The controls from the sequencer's values.
  void LoadValues();
  // The labels and hints from the sequencer's values.
  void UpdateDisplay();

  // Where the time adjust goes besides the sequencer (the program's options).
  std::function<void(float)> StoreMidiAdjustOption;

  TXPTrackbar* tbVelocity;
  TXPTrackbar* tbTranspose;
  TXPTrackbar* tbiMidiAdjust;
  QCheckBox* cbxExcludeDrums;
  QLabel* lblGlobalVelScale;
  QLabel* lblGlobalTranspose;
  QLabel* lblMidiAdjust;

 private:
  bool Loading_ = false;
};

// Shows the sequencer's globals window, making it (owned by owner) on first use.
TAForm_SeqGlobals* ShowMidiGlobals(TSequencer& seq, QWidget* owner, std::function<void(float)> storeMidiAdjustOption);
// The sequencer's open globals window, or null.
TAForm_SeqGlobals* FindMidiGlobals(const TSequencer& seq);
