#pragma once
// The page control of the own control set: a row of tab buttons on a tool bar
// along the top and a stack of pages of which one is shown. The page names
// are reachable as a list of strings (Pages), so adding, renaming, deleting
// and moving names adds, renames, deletes and moves pages.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/QuickLook.h"
#include "ui/gui/QuickButtons.h"

class TQuickNotebook;
class TQuickToolBar;

class TQuickPage : public QWidget {
  Q_OBJECT
 public:
  explicit TQuickPage(QWidget* owner = nullptr);
  ~TQuickPage() override;
  virtual void ApplyQuickLook();
  void ApplyQuickLookIfForced() {
    if (FForceDefaults) ApplyQuickLook();
  }

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c) { FCaption = c; }
  bool ForceDefaults() const { return FForceDefaults; }
  void SetForceDefaults(bool v) { FForceDefaults = v; }
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  TColor BorderTopLeftColor() const { return FTopLeft; }
  void SetBorderTopLeftColor(TColor c) { FTopLeft = c; }
  TColor BorderBottomRightColor() const { return FBottomRight; }
  void SetBorderBottomRightColor(TColor c) { FBottomRight = c; }
  bool BorderReverse() const { return FBorderReverse; }
  void SetBorderReverse(bool v) { FBorderReverse = v; }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w) { FBorderWidth = w; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString FCaption;
  TColor FColor = 0xC0C0C0, FTopLeft = clWhite, FBottomRight = 0x808080;
  int FBorderWidth = 0;
  bool FForceDefaults = true, FBorderReverse = false;
};

class TQuickPageButton : public TQuickToolBarButton {
  Q_OBJECT
 public:
  TQuickPageButton(QWidget* owner, TQuickNotebook* notebook, int tag);
  int Tag() const { return FTag; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TQuickNotebook* FNotebook;
  int FTag;
};

// The page names as a string list; each string's object is its page.
class TQuickPageAccess {
 public:
  explicit TQuickPageAccess(TQuickNotebook& notebook) : FNotebook(notebook) {}
  int Count() const;
  QString Strings(int i) const;
  TQuickPage* Objects(int i) const;
  int IndexOf(const QString& s) const;
  // Renames page i.
  void Put(int i, const QString& s);
  // A new page at i, which is then shown.
  void Insert(int i, const QString& s);
  int Add(const QString& s);
  // Frees page i; page 0 of the rest is shown, or none when none is left.
  void Delete(int i);
  void Clear();
  // Exchanges pages a and b.
  void Move(int a, int b);
  // Makes the pages match the given names (insert, rename and delete follow).
  void Assign(const QStringList& names);

 private:
  TQuickNotebook& FNotebook;
};

class TQuickNotebook : public QWidget {
  Q_OBJECT
 public:
  explicit TQuickNotebook(QWidget* owner = nullptr);
  ~TQuickNotebook() override;

  int PageIndex() const { return FPageIndex; }
  void SetPageIndex(int n) { SelectPage(n); }
  QString ActivePage() const;
  void SetActivePage(const QString& name) { SelectPage(FPages.IndexOf(name)); }
  TQuickPageAccess& Pages() { return FPages; }
  void SetPages(const QStringList& names) { FPages.Assign(names); }
  bool AutoSizeToTabs() const { return FAutoSizeToTabs; }
  void SetAutoSizeToTabs(bool v) { FAutoSizeToTabs = v; }
  bool OnlyClickOnChange() const { return FOnlyClickOnChange; }
  void SetOnlyClickOnChange(bool v) { FOnlyClickOnChange = v; }
  std::function<void(QObject*)> OnPageChanged;

  void SelectPage(int n);
  void RebuildTabs();
  TQuickToolBar* TabBar() const { return FTabBar; }
  // The tab buttons in page order.
  std::vector<TQuickPageButton*> TabButtons() const;
  // A tab was clicked (the button's click and mouse-up both come here).
  void TabClicked(int tag);

  // Reading from a stored form: the default page goes, the stored pages come
  // in order, and the first page shows whatever index the form stored.
  void BeginLoad();
  TQuickPage* AddLoadedPage(const QString& caption);
  void EndLoad();

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  friend class TQuickPageAccess;
  void UpdateTabButtons();
  void PlacePage(TQuickPage* page);

  TQuickToolBar* FTabBar = nullptr;
  std::vector<TQuickPage*> FPageList;
  TQuickPageAccess FPages{*this};
  int FPageIndex = -1;
  bool FAutoSizeToTabs = false, FOnlyClickOnChange = false, FClicked = false;
};
