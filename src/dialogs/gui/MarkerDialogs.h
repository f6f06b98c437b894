#pragma once
// The marker dialog (one marker's position and text), the new-project dialog
// (a blank song or one of the templates) and the markers window that lists the
// song's markers and edits them in place.

#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/SongListEdits.h"

class QLineEdit;
class QListWidget;
class QTableWidget;
class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TAForm_Marker : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_Marker(TSequencer& sequencer);
  ~TAForm_Marker() override;
  void Load(int32_t ticks, const std::string& text);
  // Stores the number; an empty text becomes "Marker" + the number.
  void SetMarkerNumber(int number);
  int32_t Ticks() const;
  std::string Text() const;
  TQuickTimeEdit* teTime = nullptr;
  QLineEdit* edtDescription = nullptr;

 protected:
  bool AcceptOk() override;

 private:
  std::unique_ptr<TSequencerTimeLink> Link_;
  int Number_ = 0;
};

class TAForm_NewSong : public TSeqDialog {
  Q_OBJECT
 public:
  // Lists the templates of folder.
  explicit TAForm_NewSong(const std::string& folder);
  void FillTemplateList();
  std::string Choice() const { return Choice_; }
  QListWidget* lbSongs = nullptr;

 protected:
  bool AcceptOk() override;

 private:
  std::string Folder_;
  std::vector<std::string> Names_;
  std::string Choice_;
};

class TModalForm_Markers : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TModalForm_Markers(TSequencer& sequencer);
  // Rebuilds the grid from the song's list.
  void AdjustRows();
  QTableWidget* SG_Markers = nullptr;
  QPushButton* ButtonNew = nullptr;
  QPushButton* Button2 = nullptr;  // Remove
  QPushButton* btnEdit = nullptr;
  TMarkersEdit& Model() { return Model_; }

 protected:
  bool AcceptOk() override;

 private:
  // The selected row as the model counts them (1 = the first marker), 0 for none.
  int CurrentRow() const;
  void NewClick();
  void RemoveClick();
  void EditClick();
  TSequencer& Seq_;
  TMarkersEdit Model_;
};

extern TAForm_Marker* AForm_Marker;
extern TAForm_NewSong* AForm_NewSong;
extern TModalForm_Markers* ModalForm_Markers;

// On OK: the position (held within the song) and the text (trimmed, "Marker" +
// the number when empty, at most 255 bytes). Counts its runs for the number.
bool ExecMarkerDlg(int32_t& ticks, std::string& text, TSequencer& sequencer);
// On OK: "fUntitled" for a blank song, else a template's file name in folder.
bool ExecNewSongDlg(const std::string& folder, std::string& name);
// The markers window, modal over owner (its own window with owner as transient
// parent). True when the markers changed and it closed with OK; Cancel puts
// back the list as it was.
bool ExecMarkersWindow(TSequencer& sequencer, QWidget* owner = nullptr);
