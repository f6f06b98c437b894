#pragma once
// The song's audio pool as a window: its files with the selected one's
// format, and the pool's commands. One window per pool, made on first show
// and not modal; the pool forgets it when it goes.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TSongAudioFile;
class TSongAudioPool;

class TAForm_AudioFilePool : public QWidget {
  Q_OBJECT
 public:
  TAForm_AudioFilePool(QWidget* owner, TSongAudioPool& pool);
  ~TAForm_AudioFilePool() override;
  // The pool's window, made when missing, shown and raised.
  static TAForm_AudioFilePool* Show(TSongAudioPool& pool, QWidget* owner = nullptr);
  static TAForm_AudioFilePool* Of(const TSongAudioPool& pool);

  void Refresh();
  // The entry of the grid's current row; null for the heading or an empty pool.
  TSongAudioFile* SelectedWave() const;
  TSongAudioPool& Pool() { return Pool_; }

  // Commands (the buttons).
  void ImportClick();
  void NewClick();
  void EditClick();
  void ExportClick();
  void RemoveClick();
  void ClearUnusedClick();
  void ClearAllClick();
  void SaveAllClick();
  void RemoveGarbageClick();

  QWidget *pnlNoFiles, *pnlFiles, *pnlFileDetails;
  QTableWidget* dgFiles;
  QLineEdit* edtFilename;
  QLabel *lblSRvalue, *lblCvalue, *lblBvalue;
  QPushButton *ButtonEdit, *ButtonRemove, *ButtonExport, *ButtonClose;
  QPushButton *ButtonImportFile, *ButtonClearUnused, *ButtonNew, *ButtonHelp, *ButtonClearAll, *ButtonSaveAll,
      *ButtonRemoveGarbage;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // The window goes once closed; the pool forgets it at once.
  void closeEvent(QCloseEvent* e) override;

 private:
  bool Guarded() const;
  bool OfferCleanup();
  void FillGrid();
  TSongAudioPool& Pool_;
  bool Filling_ = false;
  bool Closing_ = false;
};

// Puts the window behind every pool's ShowPoolDialog (program start-up).
void InstallAudioFilePoolWindow();
