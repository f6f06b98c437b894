/*
 * Implements a tabbed container: a tool bar of tab buttons on top and stacked pages below, with
 * FPageIndex naming the current one. TQuickPageAccess edits the pages like a string list, and
 * RebuildTabs() recreates the buttons so that each tag equals a page position. A click runs
 * through TabClicked() to SelectPage(), which places the new page, hides the old one and reports
 * the change. Loading takes BeginLoad(), AddLoadedPage() for each page and then EndLoad(), which
 * builds the tabs. Pages are Qt children of the notebook; FPageList only refers to them.
 */
#include "ui/gui/QuickNotebook.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/QuickPanels.h"

// ---- page ---------------------------------------------------------------------------------

namespace {
// Look changes reach pages (the notebook itself has no look of its own).
void EnsureNotebookRestyler() {
  // Each page constructor comes through here, but a static initialiser runs once, so the restyler
  // is added a single time.
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) {
      if (auto* p = qobject_cast<TQuickPage*>(w)) {
        p->ApplyQuickLookIfForced();
        return true;
      }
      // True for a notebook marks it as handled although nothing was restyled; other widgets get
      // false and go on to the next handler.
      return qobject_cast<TQuickNotebook*>(w) != nullptr;
    });
    return true;
  }();
  (void)done;
}
}  // namespace

TQuickPage::TQuickPage(QWidget* owner) : QWidget(owner) {
  EnsureNotebookRestyler();
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // An explicit hide() keeps the page hidden when its parent is shown; without it Qt would show
  // each page along with the notebook.
  hide();
  ApplyQuickLook();
  RegisterQuickControl(this);
}

TQuickPage::~TQuickPage() { TQGlobalControls::Remove(this); }

void TQuickPage::ApplyQuickLook() {
  TQuickControlsData& d = QuickControlsData();
  FBorderReverse = false;
  FColor = d.QCBackground;
  setFont(MakeQFont(QCBKFont));
  SetWidgetFontColor(this, QCBKFont.Color);
  FBorderWidth = BackgroundBorderWidth;
  BorderColorsFromOpt(d.QCBackground, BackgroundBorderOpt, d.QCBackgroundTopLeft, QCBackgroundBottomRight, FTopLeft,
                      FBottomRight);
  update();
}

void TQuickPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TQuickControlsData& d = QuickControlsData();
  // The look's colour, not the page's own.
  const TColor face = ColorToRGB(d.QCBackground);
  const int g = d.QCBackgroundGrad;
  // The sign picks the direction argument and the size gives the strength: 30 passes 1 and 0.3,
  // -30 passes 0 and 0.3.
  if (g != 0) DrawVerticalShade(p, rect().adjusted(0, 0, 1, 0), face, g > 0 ? 1 : 0, std::abs(g) / 100.0);
  else p.fillRect(rect(), ToQColor(face));
  if (FBorderWidth > 0) {
    TColor light = FTopLeft, dark = FBottomRight;
    // Swaps local copies only, so the stored border colours keep their order for the next paint.
    if (FBorderReverse) std::swap(light, dark);
    DrawBevelDC(p, rect(), light, FBorderWidth, dark);
  }
}

// ---- tab button ---------------------------------------------------------------------------

TQuickPageButton::TQuickPageButton(QWidget* owner, TQuickNotebook* notebook, int tag)
    : TQuickToolBarButton(owner), FNotebook(notebook), FTag(tag) {
  SetColorOn(Color());
}

void TQuickPageButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool left = e->button() == Qt::LeftButton;
  TQuickToolBarButton::mouseReleaseEvent(e);
  // When OnClick has already selected this page, the second TabClicked() finds the index unchanged
  // and SelectPage() returns at once.
  if (left && FNotebook) FNotebook->TabClicked(FTag);
}

// ---- page list ------------------------------------------------------------------------------

int TQuickPageAccess::Count() const { return static_cast<int>(FNotebook.FPageList.size()); }

QString TQuickPageAccess::Strings(int i) const { return Objects(i) ? Objects(i)->Caption() : QString(); }

// The bounds check the other methods lean on: any index outside 0 to Count() - 1 gives null, so
// passing an FPageIndex of -1 is allowed.
TQuickPage* TQuickPageAccess::Objects(int i) const {
  return i >= 0 && i < Count() ? FNotebook.FPageList[static_cast<size_t>(i)] : nullptr;
}

// Finds the first match and ignores case, while Assign() compares exactly and renames a page that
// differs only in case.
int TQuickPageAccess::IndexOf(const QString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (Strings(i).compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TQuickPageAccess::Put(int i, const QString& s) {
  if (!Objects(i)) return;
  Objects(i)->SetCaption(s);
  FNotebook.RebuildTabs();
}

void TQuickPageAccess::Insert(int i, const QString& s) {
  // Out-of-range positions are pulled in: with three pages, -5 inserts at the front and 99
  // appends.
  i = std::clamp(i, 0, Count());
  auto* page = new TQuickPage(&FNotebook);
  page->SetCaption(s);
  FNotebook.FPageList.insert(FNotebook.FPageList.begin() + i, page);
  // The index no longer names the shown page: the new page is selected even
  // when it takes the shown page's place.
  FNotebook.FPageIndex = -1;
  // OnPageChanged can run inside this call, before the new page has its tab button.
  FNotebook.SelectPage(i);
  // With the index reset to -1, SelectPage() had no old page to hide, so this loop does it.
  for (TQuickPage* p : FNotebook.FPageList)
    if (p != page) p->hide();
  FNotebook.RebuildTabs();
}

int TQuickPageAccess::Add(const QString& s) {
  int i = Count();
  Insert(i, s);
  return i;
}

void TQuickPageAccess::Delete(int i) {
  TQuickPage* page = Objects(i);
  if (!page) return;
  FNotebook.FPageList.erase(FNotebook.FPageList.begin() + i);
  // The page left the list first, so the ChildRemoved event sent by this delete finds nothing more
  // to erase in childEvent().
  delete page;
  if (Count() > 0) {
    // The first page is shown after any deletion, whichever page was current before. PlacePage()
    // is called directly, so OnPageChanged does not run.
    FNotebook.FPageIndex = 0;
    for (TQuickPage* p : FNotebook.FPageList) p->hide();
    FNotebook.PlacePage(FNotebook.FPageList.front());
  } else {
    FNotebook.FPageIndex = -1;
  }
  FNotebook.RebuildTabs();
}

void TQuickPageAccess::Clear() {
  // The list is emptied before the deletes, because each one reaches childEvent(), which would
  // otherwise erase from the vector being walked.
  std::vector<TQuickPage*> pages;
  pages.swap(FNotebook.FPageList);
  for (TQuickPage* p : pages) delete p;
}

void TQuickPageAccess::Move(int a, int b) {
  if (a == b || !Objects(a) || !Objects(b)) return;
  // Exchanges two pages and shifts none: Move(0, 2) turns A, B, C, D into C, B, A, D.
  std::swap(FNotebook.FPageList[static_cast<size_t>(a)], FNotebook.FPageList[static_cast<size_t>(b)]);
  FNotebook.RebuildTabs();
}

// Reuses pages by position so their contents survive a rename. Assigning X, B to pages A, B, C
// renames A to X, leaves B alone and deletes C; surplus pages go from the end.
void TQuickPageAccess::Assign(const QStringList& names) {
  const int n = static_cast<int>(names.size());
  for (int i = 0; i < n; ++i) {
    if (i < Count()) {
      if (Strings(i) != names[i]) Put(i, names[i]);
    } else {
      Insert(i, names[i]);
    }
  }
  while (Count() > n) Delete(Count() - 1);
}

// ---- notebook -------------------------------------------------------------------------------

TQuickNotebook::TQuickNotebook(QWidget* owner) : QWidget(owner) {
  // The bar must exist before the first page is added, since Add() leads to PlacePage(), which
  // reads the bar's height.
  FTabBar = new TQuickToolBar(this);
  FTabBar->setGeometry(0, 0, 150, 50);
  FTabBar->installEventFilter(this);
  resize(150, 150);
  FPages.Add("Default");
  SelectPage(0);
  RegisterQuickControl(this);
}

TQuickNotebook::~TQuickNotebook() {
  TQGlobalControls::Remove(this);
  // The bar is a child and is destroyed only later, by the QWidget base, so its filter is detached
  // while this object is still whole.
  FTabBar->removeEventFilter(this);
  FPageList.clear();  // the pages go with the notebook's children
}

QString TQuickNotebook::ActivePage() const {
  TQuickPage* p = FPages.Objects(FPageIndex);
  return p ? p->Caption() : QString();
}

void TQuickNotebook::PlacePage(TQuickPage* page) {
  const int top = FTabBar->height();
  // A notebook 150 high with a bar of 50 gives the page 100; a bar taller than the notebook gives
  // 0, not a negative height.
  page->setGeometry(0, top, width(), std::max(0, height() - top));
  page->raise();
  page->show();
}

void TQuickNotebook::SelectPage(int n) {
  if (n == FPageIndex || n < 0 || n >= FPages.Count()) return;
  QWidget* focused = QApplication::focusWidget();
  // Takes the focus out of the old page before it is hidden, or Qt would move it elsewhere. The
  // hasFocus() test below then passes it on to the new page; if no control there accepts it, the
  // notebook keeps it.
  if (focused && isAncestorOf(focused)) setFocus();
  TQuickPage* old = FPages.Objects(FPageIndex);
  PlacePage(FPages.Objects(n));
  if (old) old->hide();
  // Set before OnPageChanged runs, so a handler asking for ActivePage() gets the new page.
  FPageIndex = n;
  if (hasFocus()) {
    // The first control of the shown page that takes the focus.
    for (QWidget* w : FPages.Objects(n)->findChildren<QWidget*>())
      if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
        w->setFocus();
        break;
      }
  }
  // With FOnlyClickOnChange set, only changes made through TabClicked() are reported, not direct
  // SelectPage() calls.
  if (OnPageChanged && (!FOnlyClickOnChange || FClicked)) OnPageChanged(this);
  UpdateTabButtons();
}

void TQuickNotebook::UpdateTabButtons() {
  for (TQuickPageButton* b : TabButtons()) b->SetFlat(b->Tag() == FPageIndex);
}

std::vector<TQuickPageButton*> TQuickNotebook::TabButtons() const {
  std::vector<TQuickPageButton*> out;
  for (QObject* o : FTabBar->children())
    if (auto* b = qobject_cast<TQuickPageButton*>(o)) out.push_back(b);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Tag() < b->Tag(); });
  return out;
}

void TQuickNotebook::RebuildTabs() {
  // Tags are page positions, so inserting or moving a page would leave old buttons naming the
  // wrong one. The whole set is made anew; do not keep button pointers across this call.
  FTabBar->FreeChildControls();
  try {
    for (int i = 0; i < FPages.Count(); ++i) {
      auto* b = new TQuickPageButton(FTabBar, this, i);
      b->SetCaption(FPages.Strings(i));
      b->OnClick = [this, i](TQuickButton*) { TabClicked(i); };
      b->show();
    }
  } catch (...) {
    // The tabs made so far stay.
  }
  FTabBar->AlignControls();
  UpdateTabButtons();
}

void TQuickNotebook::TabClicked(int tag) {
  // Restores the earlier value instead of false, so a click handled inside OnPageChanged does not
  // clear the mark of the outer one.
  const bool was = FClicked;
  FClicked = true;
  SelectPage(tag);
  FClicked = was;
}

void TQuickNotebook::BeginLoad() { FPages.Clear(); }

// Only appends a hidden page: no selection, no event and no tab until EndLoad().
TQuickPage* TQuickNotebook::AddLoadedPage(const QString& caption) {
  auto* page = new TQuickPage(this);
  page->SetCaption(caption);
  FPageList.push_back(page);
  return page;
}

void TQuickNotebook::EndLoad() {
  // The index survives BeginLoad(), so the same position is shown again. With index 2, three
  // loaded pages show the third; two loaded pages leave none current and the index becomes -1.
  if (TQuickPage* p = FPages.Objects(FPageIndex)) PlacePage(p);
  else FPageIndex = -1;
  RebuildTabs();
}

void TQuickNotebook::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FTabBar->setGeometry(0, 0, width(), FTabBar->height());
  if (TQuickPage* p = FPages.Objects(FPageIndex)) {
    const int top = FTabBar->height();
    p->setGeometry(0, top, width(), std::max(0, height() - top));
  }
}

bool TQuickNotebook::eventFilter(QObject* o, QEvent* e) {
  if (o == FTabBar && e->type() == QEvent::Resize) {
    // A bar 50 high makes the notebook 51 high. This leads back to resizeEvent(), which keeps the
    // bar's height, so the exchange settles.
    if (FAutoSizeToTabs) resize(width(), FTabBar->height() + 1);
    else if (TQuickPage* p = FPages.Objects(FPageIndex)) PlacePage(p);
  }
  return QWidget::eventFilter(o, e);
}

void TQuickNotebook::childEvent(QChildEvent* e) {
  QWidget::childEvent(e);
  // A page deleted from outside leaves the list with it.
  if (e->type() == QEvent::ChildRemoved) {
    // Compared by address only: during its destruction the child is no longer a TQuickPage, and a
    // qobject_cast to that type would fail.
    QObject* child = e->child();
    auto it = std::find_if(FPageList.begin(), FPageList.end(),
                           [child](TQuickPage* p) { return static_cast<QObject*>(p) == child; });
    if (it != FPageList.end()) FPageList.erase(it);
  }
}
