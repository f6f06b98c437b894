/*
 * Builds a colour chooser from a combo box of named swatches and a button that opens a colour
 * dialog shared by all such fields. FColor holds the chosen colour, and the list is a view of it:
 * FillColorList builds the entries for the mode and SelectCurrentColor finds the one that fits. A
 * choice in the list runs the other way, through ComboChange into FColor and OnChange. Font and
 * look changes go through ApplyComboLook, which refills the list because the swatches are sized by
 * its font.
 */
#include "ui/gui/ColorCombo.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include "ui/WebColors.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/XPButton.h"

namespace {
// Each entry keeps its full identifier under this role. Lookups go by it, since the shown text may
// have lost its prefix.
constexpr int kIdentRole = Qt::UserRole + 1;
// Turns null by itself when the dialog is destroyed, so SharedColorDialog can tell that it needs a
// new one.
QPointer<QColorDialog> gColorDialog;

void EnsureColorComboRestyler() {
  // A static local runs its initializer once, so the restyler is registered one time however many
  // fields are made. It returns false for widgets of other types.
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) {
      auto* c = qobject_cast<TSelectColorComboBoxNew*>(w);
      if (!c) return false;
      c->ApplyComboLook();
      return true;
    });
    return true;
  }();
  (void)done;
}

// The shown name: trimmed, without a leading "cl".
QString ShownName(const QString& ident) {
  QString t = ident.trimmed();
  if (t.toLower().startsWith("cl")) t.remove(0, 2);
  return t;
}

QPixmap Swatch(TColor c, int h) {
  // A text height of 16 gives a square of 13; very small fonts still get 4 pixels.
  const int side = std::max(h - 3, 4);
  QPixmap pm(side, side);
  pm.fill(ToQColor(ResolveColor(c)));
  QPainter p(&pm);
  p.setPen(QApplication::palette().color(QPalette::WindowText));
  p.drawRect(0, 0, side - 1, side - 1);
  return pm;
}

// The chosen entry is drawn bold and underlined.
class TColorItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    // The base call fills the option from the index, so the font changes have to come after it.
    QStyledItemDelegate::initStyleOption(o, index);
    if (o->state & QStyle::State_Selected) {
      o->font.setBold(true);
      o->font.setUnderline(true);
    }
  }
};
}  // namespace

TSelectColorComboBoxNew::TSelectColorComboBoxNew(QWidget* owner) : QWidget(owner) {
  EnsureColorComboRestyler();
  FList = new QComboBox(this);
  FList->setObjectName("ColorList");
  // The combo box does not take ownership of a delegate, so FList is made its parent to have it
  // freed.
  FList->setItemDelegate(new TColorItemDelegate(FList));
  // activated comes from a choice by the user and not from setCurrentIndex, so selecting in code
  // does not run ComboChange.
  connect(FList, &QComboBox::activated, this, [this](int i) { ComboChange(i); });
  FButton = new TXPSpeedButton(this);
  FButton->setObjectName("ColorButton");
  FButton->SetCaption("...");
  FButton->OnClick = [this](TXPSpeedButton*) { ChooseColorClick(); };
  resize(120, FList->sizeHint().height());
  RegisterQuickControl(this);
  // Needs both child widgets, so it comes after they are made.
  ApplyComboLook();
}

// Takes back the registration made in the constructor.
TSelectColorComboBoxNew::~TSelectColorComboBoxNew() { TQGlobalControls::Remove(this); }

QColorDialog* TSelectColorComboBoxNew::SharedColorDialog() {
  if (!gColorDialog) {
    gColorDialog = new QColorDialog();
    // Qt's own dialog is used instead of the platform's.
    gColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
    // Freed with the application, like the other program-wide windows.
    qAddPostRoutine([] { delete gColorDialog.data(); });
  }
  return gColorDialog;
}

void TSelectColorComboBoxNew::ApplyComboLook() {
  FList->setFont(font());
  QFont bold = font();
  bold.setBold(true);
  FButton->setFont(bold);
  FButton->SetBorderLight(clBlack);
  FButton->SetBorderDark(clBlack);
  FButton->SetGradientStyle(fdLNW);
  FButton->SetFadeColorProp(true);
  FButton->SetFontResize(true);
  // A look change refills the list; a field that showed a colour keeps it.
  const bool selected = FList->currentIndex() >= 0;
  // Refilling clears the selection, which is why it was noted beforehand and is restored from
  // FColor afterwards.
  FillColorList();
  if (selected) SelectCurrentColor();
  LayoutCombo();
}

// The fixed entries must stay in front in this order, because ComboChange and RefreshCustomSwatch
// go by their index: 0 is "Custom Color" in cmDefault, while the other mode has "Default" at 0 and
// "Custom" at 1.
void TSelectColorComboBoxNew::FillColorList() {
  const QSignalBlocker block(FList);
  FList->clear();
  const int h = FList->fontMetrics().height();
  auto add = [&](const QString& ident, TColor swatch) {
    FList->addItem(QIcon(Swatch(swatch, h)), ShownName(ident));
    FList->setItemData(FList->count() - 1, ident, kIdentRole);
  };
  if (FMode == cmDefault) {
    add("Custom Color", clDefault);
    for (const auto& i : ColorIdents()) add(i.Name, i.Value);
  } else {
    add("Default", clBlack);
    add("Custom", clBlack);
    for (const auto& c : SimpleColors()) add(c.Name, c.Value);
  }
  // A combo box selects the first item added to an empty list; this returns it to no selection.
  FList->setCurrentIndex(-1);
}

void TSelectColorComboBoxNew::SelectCurrentColor() {
  const QSignalBlocker block(FList);
  QString want;
  if (FMode == cmDefault) want = QString::fromStdString(ColorToIdent(FColor));
  else want = QString::fromStdString(WebToColorName(ColorToWeb(FColor)));
  int index = FList->findData(want, kIdentRole);
  // An identifier that no entry carries selects entry 0, which in cmDefault is "Custom Color".
  FList->setCurrentIndex(index < 0 ? 0 : index);
  RefreshCustomSwatch();
}

void TSelectColorComboBoxNew::RefreshCustomSwatch() {
  if (FMode != cmDefault || FList->count() == 0) return;
  // "Custom Color" shows the colour while it is the chosen entry.
  const TColor c = FList->currentIndex() == 0 ? FColor : clDefault;
  FList->setItemIcon(0, QIcon(Swatch(c, FList->fontMetrics().height())));
}

// Selects the matching entry with signals blocked and does not call OnChange.
void TSelectColorComboBoxNew::SetColor(TColor c) {
  FColor = c;
  SelectCurrentColor();
  update();
}

void TSelectColorComboBoxNew::SetMode(TColorComboMode m) {
  FMode = m;
  update();
}

void TSelectColorComboBoxNew::SetColorBox(bool v) {
  FColorBox = v;
  update();
}

// Empty text means that nothing or "Default" is chosen. In cmDefault and for the custom entry the
// answer comes from FColor; other entries of the simple mode are translated from their name.
QString TSelectColorComboBoxNew::WebColor() const {
  const int i = FList->currentIndex();
  if (i < 0) return {};
  const std::string ident = FList->itemData(i, kIdentRole).toString().toStdString();
  if (ident == "Default") return {};
  if (ident == "Custom" || ident == "Custom Color" || FMode == cmDefault)
    return QString::fromStdString(ColorToWeb(FColor));
  return QString::fromStdString(ColorNameToWeb(ident));
}

void TSelectColorComboBoxNew::SetWebColor(const QString& text) { SetColor(WebToColor(text.toStdString())); }

void TSelectColorComboBoxNew::ComboChange(int index) {
  const std::string ident = index >= 0 ? FList->itemData(index, kIdentRole).toString().toStdString() : "";
  if (FMode == cmDefault) {
    if (index == 0) {
      const QSignalBlocker block(FList);
      FList->setCurrentIndex(1);
      return;
    }
    TColor c = 0;
    // A name that cannot be turned into a colour leaves FColor as it was.
    if (IdentToColor(ident, c)) FColor = c;
    // Once another entry is chosen, the swatch of entry 0 goes back to clDefault.
    RefreshCustomSwatch();
  } else {
    // In the simple mode entry 1, "Custom", keeps the present colour, entry 0 sets clDefault, and
    // later entries set the colour of their name.
    if (index > 1) FColor = WebToColor(ColorNameToWeb(ident));
    else if (index != 1) FColor = clDefault;
  }
  update();
  if (OnChange) OnChange(this);
}

void TSelectColorComboBoxNew::ChooseColorClick() {
  QColorDialog* d = SharedColorDialog();
  d->setCurrentColor(ToQColor(ResolveColor(FColor)));
  // exec runs its own event loop, in which this field may be destroyed. The guard is tested before
  // a member is touched again.
  QPointer<TSelectColorComboBoxNew> self(this);
  if (d->exec() != QDialog::Accepted || !self) return;
  FColor = FromQColor(d->currentColor());
  SelectCurrentColor();
  // The other mode names the result "Custom Color"; the simple mode keeps
  // the entry that names it ("Custom" or the matching name), so that the
  // field still tells its colour.
  if (FMode == cmDefault) {
    // SelectCurrentColor may have picked a named entry for the same colour; index 0 replaces it,
    // and the swatch is redrawn because it depends on the index.
    const QSignalBlocker block(FList);
    FList->setCurrentIndex(0);
    RefreshCustomSwatch();
  }
  update();
}

// The button gets twice the width of "...". If that text is 12 pixels wide, a field of 120 has a
// list of 96 and a button of 23 starting at 97. Very narrow fields are held at 0 instead of going
// negative.
void TSelectColorComboBoxNew::LayoutCombo() {
  const int listW = std::max(width() - 2 * QFontMetrics(font()).horizontalAdvance("..."), 0);
  const int h = FList->sizeHint().height();
  FList->setGeometry(0, 0, listW, h);
  FButton->setGeometry(listW + 1, 0, std::max(width() - listW - 1, 0), h);
}

QSize TSelectColorComboBoxNew::sizeHint() const {
  // The same button width as in LayoutCombo; the two have to change together, or the list would
  // not get the room it asked for.
  const int button = 2 * QFontMetrics(font()).horizontalAdvance("...");
  return {std::max(120, FList->sizeHint().width() + button), FList->sizeHint().height()};
}

QSize TSelectColorComboBoxNew::minimumSizeHint() const {
  const int button = 2 * QFontMetrics(font()).horizontalAdvance("...");
  return {FList->minimumSizeHint().width() + button, FList->sizeHint().height()};
}

void TSelectColorComboBoxNew::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutCombo();
}

void TSelectColorComboBoxNew::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // ApplyComboLook sets the fonts of the children and not of this widget, so it does not bring on
  // another FontChange here.
  if (e->type() == QEvent::FontChange) ApplyComboLook();
}

void TSelectColorComboBoxNew::paintEvent(QPaintEvent*) {
  if (!FColorBox) return;
  QPainter p(this);
  const QRect box = RectLTRB(width() - height(), 1, width(), height());
  p.setPen(ToQColor(ResolveColor(clBtnShadow)));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  // Inset by 2, which leaves a gap of one pixel between the frame and the colour.
  p.fillRect(box.adjusted(2, 2, -2, -2), ToQColor(ResolveColor(FColor)));
}
