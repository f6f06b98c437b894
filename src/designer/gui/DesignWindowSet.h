#pragma once
// The designer windows open on one design master. The first window opened
// on a master hooks its list replacement, so every window lets go of a list
// before it goes. GUI thread.

#include <QPointer>
#include <vector>

class TSPMaster;
class TAForm_SPStructureDlgBase;
class TAForm_SPPanelDlg;

struct TDesignWindowSet {
  QPointer<TAForm_SPStructureDlgBase> Structure;
  QPointer<TAForm_SPPanelDlg> Panel;  // the card's panel window (inside the card)
  std::vector<QPointer<TAForm_SPStructureDlgBase>> Custom;
  std::vector<QPointer<TAForm_SPPanelDlg>> Floating;
};

TDesignWindowSet& WindowsOf(TSPMaster& master);
// Null when no window was ever opened on it.
TDesignWindowSet* FindWindowsOf(const TSPMaster& master);
