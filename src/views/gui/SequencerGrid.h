#pragma once
// String grids attached to a sequencer. TCustomXSGrid reports mouse entry
// and exit; TSequencerGrid turns song messages into repaints; TSeqEventGrid
// lists the events of one clip (held by id), paints its cells itself and
// carries out the insert, edit and delete commands of the event window.

#include <QTableView>
#include <cstdint>
#include <functional>

#include "sequencer/Sequencer.h"
#include "views/EventGridModel.h"

class TEditCommands;
class TEventGridTableModel;

class TCustomXSGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TCustomXSGrid(QWidget* parent = nullptr);

  std::function<void(QObject* sender)> OnMouseEnter;
  std::function<void(QObject* sender)> OnMouseLeave;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
};

class TSequencerGrid : public TCustomXSGrid, public TSequencerView {
  Q_OBJECT
 public:
  explicit TSequencerGrid(QWidget* parent = nullptr);
  ~TSequencerGrid() override;

  TSequencer* Sequencer() const { return Sequencer_; }
  // Attaches to s (not null) and repaints; the same sequencer again does nothing.
  void SetSequencer(TSequencer* s);
  bool RefreshPending() const { return RefreshFlag_; }

  virtual void SongLoaded() { Invalidate(); }
  virtual void LoopChanged() { Invalidate(); }
  virtual void PositionChanged() {}
  virtual void TracksChanged() { Invalidate(); }
  virtual void DataChanged() { Invalidate(); }
  virtual void ClipAssigned() {}
  virtual void Refresh() { Invalidate(); }

  void SequencerMessage(int32_t message, int32_t lParam) override;
  bool AcceptsMessages() const override { return !Destroying_; }

 protected:
  void Invalidate();

 private:
  TSequencer* Sequencer_ = nullptr;
  bool RefreshFlag_ = false;
  bool Destroying_ = false;
};

class TSeqEventGrid : public TSequencerGrid {
  Q_OBJECT
 public:
  explicit TSeqEventGrid(QWidget* parent = nullptr);
  ~TSeqEventGrid() override;

  // The clip whose events are listed, by id (set before ClipAssigned).
  void SetClipNumber(int32_t id);
  int32_t ClipNumber() const { return Model_.Link.ClipNumber; }
  TEventGridModel& Model() { return Model_; }

  // Rows as the grid counts them: row 0 is the header, event i is row i + 1.
  int32_t RowCount() const { return RowCount_; }
  int32_t SelectedRow() const;
  void SelectRow(int32_t row);
  // The text a cell shows (row 0 the header).
  std::string CellText(int32_t column, int32_t row) { return Model_.CellText(column, row); }

  void SongLoaded() override;
  void LoopChanged() override { Invalidate(); }
  void PositionChanged() override {}
  void TracksChanged() override { Invalidate(); }
  void DataChanged() override;
  void ClipAssigned() override;
  void Refresh() override;

  TEventRecord* GetEvent(int32_t index) { return Model_.GetEvent(index); }
  TEventRecord* GetSelectedEvent() { return Model_.GetEvent(SelectedRow() - 1); }

  // The commands; each does nothing without a listed clip. Insert and edit
  // refresh whatever the dialog's outcome; a refused delete does not.
  void InsertEventAt();
  void InsertProgramChangeAt();
  void InsertSysExAt();
  void EditSelectedEvent();
  void DeleteSelectedEvent();
  // Whether the insert and edit commands can run (the song's edit commands are installed).
  bool HasEditCommands();

  // The song's edit commands; by default the ones installed with SetEventGridEditCommands.
  std::function<TEditCommands*(TSequencer&)> EditCommands;

  // Paints one cell as the grid does (also used by tests).
  void PaintCell(QPainter& p, int32_t column, int32_t row, const QRect& r, bool selected);

 private:
  TEditCommands* Commands();
  TEventGridModel Model_;
  TEventGridTableModel* Table_ = nullptr;
  int32_t RowCount_ = 1;
  friend class TEventGridDelegate;
  friend class TEventGridHeader;
};

// Where the event grids find the song's edit commands (the main window installs it).
void SetEventGridEditCommands(std::function<TEditCommands*(TSequencer&)> link);
// Whether the program-change dialog is installed; until then its grid command shows disabled.
void SetEventGridProgramChangeAvailable(bool available);
bool EventGridProgramChangeAvailable();
