#pragma once
// The structure window of a design (the design's own, one per master) or of
// a custom processor: the structure editor, the voices and preset selectors
// and the design's menu. A window of its own with a task-bar button. Cut,
// copy, paste and delete act on the edited list. GUI thread.

#include <QPointer>
#include <QWidget>
#include <string>

#include "designer/DesignWindows.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TSPBase;
class TSPList;
class TSPMaster;
class TSPStructureEditor;
class TSignalProcessorContainer;

class TSPStructureDlg : public QWidget {
  Q_OBJECT
 public:
  explicit TSPStructureDlg(QWidget* parent = nullptr);
  ~TSPStructureDlg() override;
  // The list edited: the custom processor's, else the master's.
  TSPList* ProcessorList() const;
  void RefreshStructure();
  // The edit commands on the edited list.
  void CutSelection();
  void CopySelection();
  void PasteClipboard();
  void DeleteSelection();

  TSPMaster* Master = nullptr;
  TSPStructureEditor* Editor = nullptr;
  TSPList* List = nullptr;

 protected:
  bool event(QEvent* e) override;
};

class TAForm_SPStructureDlgBase : public TSPStructureDlg {
  Q_OBJECT
 public:
  explicit TAForm_SPStructureDlgBase(QWidget* parent = nullptr);
  ~TAForm_SPStructureDlgBase() override;

  // The design's own window (container null) or a custom processor's.
  void InitWindow(TSPMaster& master, const TDesignCardLink& card, TSignalProcessorContainer* container = nullptr);
  void FillAsDesignWindow();
  void RefreshPresetList();
  void LoadPresetList();
  void FillVoices();
  // The list is about to go: the editor lets go of it (reattached later unless destroying).
  void ListReplacing(bool destroying);
  void SavePlugin();
  QMenu* NavigateMenu();

  bool MainWindow = false;
  bool Ready = false;
  TDesignCardLink Card;
  TSignalProcessorContainer* Container = nullptr;
  QLabel* QuickLabel1;
  QPushButton *btnNavigate, *btnReset, *btnMenu, *btnPanel;
  QComboBox *cmbxPresets, *cmbxVoices;
  QMenu* pmMenu;
  QAction *miNewPlugin, *miOpenPlugin, *miSavePlugin, *miEditPluginInfo, *ControllerOrders1, *Settings1, *Delete1;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void StoreGeometry();
  void BuildMenu();
  bool Filling_ = false;
};

// The master's own structure window, or null.
TAForm_SPStructureDlgBase* StructureWindowOf(const TSPMaster& master);
// Opens (or brings forward) the design's structure window; built outside the audio lock.
TAForm_SPStructureDlgBase* OpenStructureWindow(TSPMaster& master, const TDesignCardLink& card);
// Closes the windows showing the inside of the processor (or of every
// selected one in the list) before it is deleted.
void CloseWindowsInside(TSPMaster& master, const TSPBase* p);
void CloseWindowsInsideSelection(TSPMaster& master, const TSPList& list);
// The structure window of a custom processor inside the design.
TAForm_SPStructureDlgBase* OpenCustomStructureWindow(TSPMaster& master, TSignalProcessorContainer& container);
