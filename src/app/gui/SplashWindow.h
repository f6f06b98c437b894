#pragma once
// The start-up splash window and the about box.

#include <QDialog>
#include <QWidget>

#include "ui/gui/AnimControls.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

class TAForm_ZarvoSplashWindow : public QWidget {
  Q_OBJECT
 public:
  TAForm_ZarvoSplashWindow();
  TSquaresAnim* Anim() const { return Anim_; }
  QLabel* TitleLabel() const { return Title_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* Title_;
  TSquaresAnim* Anim_;
};

// Shows the splash window (created without owner) and lets it paint.
void ShowSplash();
// Frees the splash window when it exists.
void CloseSplash();
TAForm_ZarvoSplashWindow* SplashWindow();

class TModalForm_AboutZarvo : public QDialog {
  Q_OBJECT
 public:
  explicit TModalForm_AboutZarvo(QWidget* parent = nullptr);
  QTabWidget* Pages() const { return Pages_; }
  QPushButton* OkButton() const { return Ok_; }
  QLabel* NameLabel() const { return Name_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PageChanged(int index);
  QTabWidget* Pages_;
  QPushButton* Ok_;
  QPushButton* Donate_;
  QLabel* Name_;
  QLabel* Bits_;
};

// Creates the about box without owner, shows it modally and frees it.
void ShowAboutBox();
