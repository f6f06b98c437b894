#pragma once
// The colours dialog: pick a facet of the scheme, then a colour of the
// palette; the pick goes into the global scheme at once and the main window
// repaints. Cancel restores the stored scheme (or the defaults).

#include <memory>
#include <string>

#include "engine/gui/SoundSetupDialogs.h"

class QTableWidget;
class TDeltaColors;

class TModalForm_Colors : public TModalQuickForm {
  Q_OBJECT
 public:
  explicit TModalForm_Colors(QWidget* owner = nullptr);
  ~TModalForm_Colors() override;

  QTableWidget* FacetGrid() const { return facetgrid; }
  QTableWidget* PaletteGrid() const { return sg1; }
  const std::string& CurrentColorName() const { return CurrentName_; }
  // The palette row that shows the marker, or -1.
  int MarkerRow() const;

  void facetgridSelectCell(int row);
  void sg1SelectCell(int row);
  void OkBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  void SetDefaultsBtnClick();

 private:
  void InitGrids();
  void UpdateMarkers();

  QTableWidget* facetgrid;
  QTableWidget* sg1;
  std::unique_ptr<TDeltaColors> Backup_;
  std::string CurrentName_;
  bool Selecting_ = false;
};

// Shows the dialog modally; true when closed with OK.
bool ShowColorsDialog();
