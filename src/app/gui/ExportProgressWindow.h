#pragma once
// "Export To Audio File" while it renders: the output format, the song time
// rendered, the bytes written, the real time taken, a bar, and Stop. The
// render runs on the GUI thread and lets this window's events run after each
// refresh, so the window is application-modal: only Stop can be reached while
// the render reads the song. Closing it is refused until Stop; a request to
// quit the program (or to close another window) stops the export first and
// is made again once the export has ended.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class TAnimProgress;
class QPushButton;

class TAForm_ExportProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_ExportProgress(const std::string& formatText);
  ~TAForm_ExportProgress() override;

  // The caller writes these, then calls UpdateExportProgress.
  float Fraction = 0.0f;
  int64_t SongTimeMs = 0;
  int64_t BytesDone = 0;
  int64_t ElapsedMs = 0;

  // Shows the fields; after Stop the display keeps its last values.
  void UpdateExportProgress();
  bool Stopped() const { return Stopped_; }
  // A quit or a window's close waits for the export's end.
  bool QuitRequested() const { return QuitRequested_; }

  QLabel* lblTimeDone;
  QLabel* lblBytesDone;
  QLabel* lblActualTime;
  QLabel* lblFormatStr;
  QPushButton* btnCancel;
  TAnimProgress* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Stop();
  bool Stopped_ = false;
  bool QuitRequested_ = false;
  // The windows whose close was held back.
  QList<QPointer<QWidget>> HeldCloses_;
};

// Makes the export use this window (the UI services' progress window otherwise).
void InstallExportProgressWindow();
// What a quit asked during an export runs once the export has ended;
// unset, QCoreApplication::quit (tests count it instead).
void SetExportQuitAgain(std::function<void()> quit);
// The window of the running export; null when none runs.
TAForm_ExportProgress* ExportProgressWindow();
