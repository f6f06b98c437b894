#pragma once
// The one shared progress window. Long operations nest: each ShowState saves
// the window's texts and each HideState restores them.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;
class TAnimProgress;

struct TProgressState {
  QString Caption;
  QString Task;
  QString Status;
  int32_t Position = 0;
  int32_t RefreshInterval = 0;
};

class TdsProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TdsProgress(QWidget* parent = nullptr);

  void ShowState(int position, const QString& caption, const QString& task, const QString& status, int interval);
  void UpdateState(int position, const QString& text);
  void HideState();
  bool Cancelled() const { return Cancelled_; }

  QString TaskText() const;
  QString StatusText() const;
  int BarPosition() const;
  TAnimProgress* Bar() const { return Bar_; }
  int RefreshInterval() const { return RefreshInterval_; }
  int SavedStateCount() const { return static_cast<int>(States_.size()); }
  int ShowCount() const { return ShowCount_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}  // Escape only sets the cancel flag

 private:
  // As wide as the longer text needs (the designed width at least, the
  // screen's at most), as high as its lines need.
  void FitTexts();
  QLabel* Task_;
  QLabel* Status_;
  TAnimProgress* Bar_;
  std::vector<TProgressState> States_;
  uint32_t LastRefresh_ = 0;
  int32_t RefreshInterval_ = 0;
  bool Cancelled_ = false;
  int ShowCount_ = 0;
};

// The shared window: created by the start-up (or the first ShowProgress), freed at shut-down.
TdsProgress* ProgressWindow();
void CreateSharedProgressWindow();
void FreeSharedProgressWindow();
