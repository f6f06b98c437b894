/*
 * Lets the user recolour the environment through two linked grids: choosing a facet on the left
 * finds its colour in the palette, and choosing a palette row writes that colour to the facet.
 * Edits go straight into GlobalColors(), so Ok has nothing left to apply and Cancel copies Backup_
 * over it. CurrentName_ ties the grids together, since marker and palette row are found by colour
 * name. Selecting_ is raised while code moves a selection, so that the grids' signals do not take
 * it for the user's choice.
 */
#include "app/gui/ColorsDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/gui/MainWindow.h"
#include "base/DataFolderTree.h"
#include "ui/DeltaColors.h"
#include "ui/gui/SchemeColors.h"

namespace {

constexpr int kRowHeight = 13;

// The 17 x 16 marker of the palette row in use: a small arrow of our own.
QPixmap MarkerPicture() {
  QPixmap p(17, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(32, 32, 32));
  g.drawPolygon(QPolygon({QPoint(4, 3), QPoint(13, 8), QPoint(4, 13)}));
  return p;
}

QTableWidget* MakeGrid(int columns) {
  auto* t = new QTableWidget;
  t->setColumnCount(columns);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->horizontalHeader()->hide();
  t->verticalHeader()->hide();
  t->setShowGrid(false);
  t->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // The minimum has to come down too, or the header could hold the rows at the style's larger
  // minimum.
  t->verticalHeader()->setMinimumSectionSize(kRowHeight);
  return t;
}

}  // namespace

TModalForm_Colors::TModalForm_Colors(QWidget* owner)
    : TModalQuickForm(owner, "019", "Environment Colors", 1042), facetgrid(MakeGrid(1)), sg1(MakeGrid(3)) {
  setObjectName("TModalForm_Colors");
  facetgrid->setObjectName("facetgrid");
  sg1->setObjectName("sg1");
  auto* v = new QVBoxLayout(this);
  auto* grids = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* facetLabel = new QLabel("Facet of Environment");
  facetLabel->setObjectName("Label1");
  left->addWidget(facetLabel);
  left->addWidget(facetgrid);
  auto* right = new QVBoxLayout;
  auto* paletteLabel = new QLabel("Color Palette");
  paletteLabel->setObjectName("Label2");
  right->addWidget(paletteLabel);
  right->addWidget(sg1);
  grids->addLayout(left);
  grids->addLayout(right);
  v->addLayout(grids);
  auto* buttons = new QHBoxLayout;
  AddButton(buttons, "&Ok", [this] { OkBtnClick(); })->setObjectName("OkBtn");
  AddButton(buttons, "&Cancel", [this] { CancelBtnClick(); })->setObjectName("CancelBtn");
  AddButton(buttons, "&Help", [this] { HelpBtnClick(); })->setObjectName("HelpBtn");
  AddButton(buttons, "Set Defaults", [this] { SetDefaultsBtnClick(); })->setObjectName("SetDefaultsBtn");
  v->addLayout(buttons);

  // The stored scheme is what Cancel goes back to.
  Backup_ = std::make_unique<TDeltaColors>();
  if (!Backup_->LoadFromFile(ColorSchemeFileName(DataFolders().SystemFolder))) Backup_->SetDefaults();
  // InitGrids ends by reading GlobalColors() without a test, so the global scheme must exist by
  // now.
  if (!GlobalColors()) RecreateGlobalColors();
  InitGrids();
  connect(facetgrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!Selecting_ && row >= 0) facetgridSelectCell(row);
  });
  // Without the Selecting_ test, merely showing a facet's colour would run sg1SelectCell and write
  // to the scheme. The row is -1 when the grid has no current cell.
  connect(sg1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!Selecting_ && row >= 0) sg1SelectCell(row);
  });
  resize(560, 420);
}

// Defined here because the header only declares TDeltaColors, and unique_ptr needs the full type
// to delete it.
TModalForm_Colors::~TModalForm_Colors() = default;

void TModalForm_Colors::InitGrids() {
  Selecting_ = true;
  const auto& names = NamedColors();
  const QPixmap marker = MarkerPicture();
  // Palette rows keep the order of NamedColors(), which lets sg1SelectCell use the row as an
  // index. Column 0 holds the marker, 1 the swatch and 2 the name that lookups compare.
  sg1->setRowCount(static_cast<int>(names.size()));
  sg1->setColumnWidth(0, marker.width());
  sg1->setColumnWidth(1, 20);
  sg1->setColumnWidth(2, 200);
  for (int r = 0; r < sg1->rowCount(); ++r) {
    sg1->setItem(r, 0, new QTableWidgetItem);
    auto* swatch = new QTableWidgetItem;
    swatch->setBackground(SchemeColorToQColor(names[static_cast<size_t>(r)].Value));
    sg1->setItem(r, 1, swatch);
    sg1->setItem(r, 2, new QTableWidgetItem(QString::fromUtf8(names[static_cast<size_t>(r)].Name)));
    sg1->setRowHeight(r, kRowHeight);
  }
  facetgrid->setRowCount(kSchemeColorCount);
  facetgrid->horizontalHeader()->setStretchLastSection(true);
  // A facet's row is not its place in the scheme: ColorFacetOfRow gives the label here and the
  // Field wherever a colour is read or written.
  for (int r = 0; r < kSchemeColorCount; ++r) {
    facetgrid->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(ColorFacetOfRow(r).Label)));
    facetgrid->setRowHeight(r, kRowHeight);
  }
  facetgrid->setCurrentCell(0, 0);
  Selecting_ = false;
  // The selection above was made with Selecting_ raised, so the first facet's colour is looked up
  // by this direct call.
  facetgridSelectCell(0);
}

// Reads the marker back from the icons, so it reports what the grid shows, not what CurrentName_
// says.
int TModalForm_Colors::MarkerRow() const {
  for (int r = 0; r < sg1->rowCount(); ++r)
    if (QTableWidgetItem* i = sg1->item(r, 0); i && !i->icon().isNull()) return r;
  return -1;
}

void TModalForm_Colors::UpdateMarkers() {
  // Built at the first call and then reused; a pixmap needs the running application, so it cannot
  // be a global.
  static const QIcon marker(MarkerPicture());
  for (int r = 0; r < sg1->rowCount(); ++r)
    if (QTableWidgetItem* i = sg1->item(r, 0))
      i->setIcon(sg1->item(r, 2)->text().toStdString() == CurrentName_ ? marker : QIcon());
  sg1->viewport()->update();
}

void TModalForm_Colors::facetgridSelectCell(int row) {
  if (row < 0 || row >= kSchemeColorCount) return;
  // The scheme stores colour values, so the name has to be looked up from the value.
  CurrentName_ = ColorToName(GlobalColors()->Colors[ColorFacetOfRow(row).Field]);
  Selecting_ = true;
  if (facetgrid->currentRow() != row) facetgrid->setCurrentCell(row, 0);
  // A colour with no name selects no palette row.
  int found = -1;
  // Stops at the first row with the name; found stays -1 if there is none.
  for (int r = 0; r < sg1->rowCount() && found < 0; ++r)
    if (sg1->item(r, 2)->text().toStdString() == CurrentName_) found = r;
  if (found >= 0)
    sg1->setCurrentCell(found, 2);
  else
    sg1->clearSelection();
  Selecting_ = false;
  UpdateMarkers();
}

void TModalForm_Colors::sg1SelectCell(int row) {
  const auto& names = NamedColors();
  if (row < 0 || row >= static_cast<int>(names.size())) return;
  CurrentName_ = names[static_cast<size_t>(row)].Name;
  // With no current facet currentRow is -1, and the colour goes to facet row 0.
  int facet = std::max(0, facetgrid->currentRow());
  GlobalColors()->Colors[ColorFacetOfRow(facet).Field] = names[static_cast<size_t>(row)].Value;
  // Differs when the method is called directly and not by a click. The grid then follows, with
  // Selecting_ raised so that its signal does not call this method again.
  if (sg1->currentRow() != row) {
    Selecting_ = true;
    sg1->setCurrentCell(row, 2);
    Selecting_ = false;
  }
  UpdateMarkers();
  // Repaints the main window at once as a preview; without a main window the scheme still changes.
  if (AAForm_Main) AAForm_Main->DisplayRefresh(1, -1);
}

void TModalForm_Colors::OkBtnClick() { CloseWith(TModalResult::Ok); }

void TModalForm_Colors::CancelBtnClick() {
  // Drops all picks made since opening, including a Set Defaults, since they went into the global
  // scheme directly.
  GlobalColors()->Assign(*Backup_);
  CloseWith(TModalResult::Cancel);
}

void TModalForm_Colors::HelpBtnClick() { Help(); }

void TModalForm_Colors::SetDefaultsBtnClick() {
  GlobalColors()->SetDefaults();
  // Selecting the current facet again brings the palette row and marker into line with its default
  // colour.
  facetgridSelectCell(std::max(0, facetgrid->currentRow()));
}

bool ShowColorsDialog() {
  TModalForm_Colors dialog(AAForm_Main);
  return dialog.ShowModal() == TModalResult::Ok;
}
