#pragma once
// The zone parameter panel of the sampler window: eleven pages of controls
// laid out from the zone control table (sampler/ZonePanelModel.h), the zone
// name, the preset's bank and program, the "Main" read-outs and the two
// envelope graphs. The window sets the selection; the panel shows the zone,
// writes edits into the selected zones and says which tag changed.

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <map>

#include "sampler/EnvGraphModel.h"
#include "sampler/ZonePanelModel.h"

class TAudioEdit;
class QSlider;

// The small envelope picture of the "Env1" and "Env2" pages.
class TSamplerInstrEnvGraph : public QWidget {
  Q_OBJECT
 public:
  explicit TSamplerInstrEnvGraph(QWidget* parent = nullptr);
  TEnvGraphStages Stages;
  void SetStages(const TEnvGraphStages& stages);
  void Clear();

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TSamplerZonePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TSamplerZonePanel(QWidget* parent = nullptr);

  // Sets what the panel edits and shows it.
  void SetSelection(const TZoneSelection& selection);
  const TZoneSelection& Selection() const { return Selection_; }
  // Fills every control from the current zone (the reset state without one).
  void ShowZoneValues();
  // The control of a tag (track bar, audio edit, check box or combo box); null for none.
  QWidget* Control(int tag) const;
  int Position(int tag) const;
  bool Indeterminate(int tag) const;

  QTabWidget* PG_InstrSample;
  QLineEdit* edtISampleName;
  TAudioEdit *aeiPresetBank, *aeiPresetPatch;
  QLabel* lblUsingSample;
  QLabel *QuickLabel9, *QuickLabel10;  // captions of the preset's bank and program
  QLabel *lblISVol, *lblISPan, *lblISFineTune, *lblKeyMin, *lblKeyMax, *lblVelMin, *lblVelMax, *lblKeyToVol,
      *lblReverbSend, *lblChorusSend;
  TSamplerInstrEnvGraph *env1Graph, *env2Graph;

 signals:
  // An edit was written into the zones (the window tells the rack's sampler cards).
  void ValueChanged(int tag);

 private:
  void ControlChanged(int tag, int position);
  void NameChanged();
  void Show(const TZonePanelView& view);

  TZoneSelection Selection_;
  std::map<int, QWidget*> Controls_;
  int ZoneUpdateCount_ = 0;
  QSlider* DraggedTrackBar_ = nullptr;
};
