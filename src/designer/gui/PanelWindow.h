#pragma once
// The panel window: a design's (or custom processor's) front panel in a
// scroll box, floating from the structure window or as the editor window of
// the card that runs the design, with the panel-preset and plug-in program
// commands. Built outside the audio lock. GUI thread.

#include <QScrollArea>
#include <QWidget>

#include "designer/DesignWindows.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class TDesignPanel;
class TSPList;
class TSPMaster;

// The scroll box around the top-level panel.
class TSPPanelEditor : public QScrollArea {
  Q_OBJECT
 public:
  explicit TSPPanelEditor(QWidget* parent = nullptr) : QScrollArea(parent) { setObjectName("PanelEditor"); }
  // Makes the panel of the list (its own panel, child panels for nested lists).
  TDesignPanel* BuildPanel(TSPList& list);
  void SetLocked(bool locked);
  TDesignPanel* Panel = nullptr;
};

class TAForm_SPPanelDlg : public QWidget {
  Q_OBJECT
 public:
  explicit TAForm_SPPanelDlg(QWidget* parent = nullptr);
  ~TAForm_SPPanelDlg() override;

  void BuildPanelView();
  void LoadPanelPresets();
  void RefreshAll();
  void LoadProgramNames();
  void SavePresetAt(int index);
  void SavePresetToIndex();
  void ToggleDesignMode();
  void UpdateTicks();
  void ListReplacing(bool destroying);

  TSPList* List = nullptr;
  TSPMaster* Master = nullptr;
  TDesignCardLink Card;
  bool InsideCard = false;
  bool Built = false;
  bool PlayKeyboard = true;
  TSPPanelEditor* View = nullptr;

  QPushButton *btnMenu, *btnNavigate, *btnStructure, *btnReset;
  QComboBox *cmbxPresets, *cmPatches;
  QMenu* pmForms;
  QAction *miDesignMode, *PluginPrograms1, *miPlayKeyboard;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void StoreGeometry();
  void BuildMenu();
};

// The card's panel window for the design's top-level list (inside the card).
TAForm_SPPanelDlg* OpenCardPanelWindow(TSPMaster& master, const TDesignCardLink& card);
// The floating panel window of a list (the structure window's "Panel").
TAForm_SPPanelDlg* ShowPanelWindow(TSPList& list, TSPMaster& master, const TDesignCardLink& card);
// The card's panel window, when open.
TAForm_SPPanelDlg* PanelWindowOf(const TSPMaster& master);
// Installs the card hooks (the structure window and the panel view).
void InstallDesignWindowHooks();
