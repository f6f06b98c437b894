#pragma once
// The arrangement's "New Clip..." dialog: where the new clip starts, its name
// and, for an audio clip, which of the song's audio files it plays.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arrangement/ArrangerDialogs.h"
#include "dialogs/gui/DialogConventions.h"

class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;
class TSongAudioPool;

// One line of the audio file list: the pool id and the name shown.
struct TNewClipWave {
  int32_t Id = -1;
  std::string Name;
};
// The pool's files in pool order, each by its file name trimmed, or "Untitled".
std::vector<TNewClipWave> NewClipWaveList(const TSongAudioPool* pool);
// The pool file of that id has changes not saved yet.
bool PoolWaveUnsaved(TSongAudioPool* pool, int32_t id);

class TfrmNewClip : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmNewClip();
  ~TfrmNewClip() override;

  // Fills the file list from pool and shows time (ticks) in the time edit, bound to seq.
  void Init(TSequencer* seq, const TSongAudioPool* pool, int32_t time);
  // Unchecks "Make audio clip" when there is no file; the list shows only while it is checked.
  void UpdateAudioOption();
  void cbxAudioPatternClick();
  // The chosen file's pool id; -1 without "Make audio clip" or a chosen file.
  int32_t GetAudioFileId() const;
  int32_t GetTicks() const;

  TQuickTimeEdit* edtTime;
  QLineEdit* edtName;
  QCheckBox* cbxAudioPattern;
  QComboBox* cmbxAudioFiles;

 private:
  std::vector<TNewClipWave> Waves_;
  std::unique_ptr<TSequencerTimeLink> Link_;
};

extern TfrmNewClip* frmNewClip;

// The window of TNewClipFields. A chosen file with unsaved changes is refused
// with a message, as Cancel.
bool ExecNewClipDialog(TSequencer* seq, TSongAudioPool* pool, TNewClipFields& f);
