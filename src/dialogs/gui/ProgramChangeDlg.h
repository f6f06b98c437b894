#pragma once
// Two small dialogs for one MIDI event: the bank, patch and time of a program
// change to insert into a clip, and the values of one note for the piano
// roll's note command.

#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"
#include "arrangement/ArrangerDialogs.h"

class QComboBox;
class TAudioEdit;
class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;
class TTrackClip;

class TAForm_ProgramChange : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_ProgramChange();
  ~TAForm_ProgramChange() override;
  // The caller sets Sequencer, Clip and Time first; a negative time means the clip's start.
  void Init();
  void UpdatePatches();
  int32_t GetBank() const;
  int32_t GetPatch() const;
  // The time shown, in song ticks.
  int64_t Ticks() const;
  void ToClipStart();

  TSequencer* Sequencer = nullptr;
  TTrackClip* Clip = nullptr;
  int64_t Time = -1;

  QComboBox* cmbxBanks;
  QComboBox* cmbxPatches;
  TQuickTimeEdit* teTime;
  QPushButton* QuickButtonClipStart;

 private:
  std::unique_ptr<TSequencerTimeLink> Link_;
};

class TAForm_NoteValues : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_NoteValues();
  ~TAForm_NoteValues() override;
  // The note dialog's fields; Sequencer set first when there is one.
  void Init(const TNoteValuesFields& f);
  void Store(TNoteValuesFields& f) const;
  int64_t Ticks() const;

  TSequencer* Sequencer = nullptr;
  TQuickTimeEdit* teTime;
  TAudioEdit* aePitch;
  TAudioEdit* aeVelocity;
  TAudioEdit* aeDuration;
  TAudioEdit* aeChannel;

 private:
  std::unique_ptr<TSequencerTimeLink> Link_;
  int64_t PlainTicks_ = 0;  // without a song the time passes through unchanged
};

extern TAForm_ProgramChange* AForm_ProgramChange;
extern TAForm_NoteValues* AForm_NoteValues;
// The program change values for the clip: time in song ticks in and out.
bool ExecProgramChangeDialog(TSequencer* seq, TTrackClip& clip, TProgramChangeValues& v);
// The note values dialog on the fields the note command hands over.
bool ExecNoteValuesDialog(TSequencer* seq, TNoteValuesFields& f);
