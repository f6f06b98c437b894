#pragma once
// The live-control registry: every own control registers when it is built and
// leaves when it is destroyed, so that a look change can restyle them all.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/QuickLook.h"

// One bucket; removed entries stay as nullptr until reused.
class TQGList {
 public:
  std::vector<QWidget*> Items;
  bool FreeEntries = false;
};

class TQGlobalControls {
 public:
  TQGlobalControls();
  ~TQGlobalControls();
  // Both do nothing once the registry is gone.
  static void Get(QWidget* control);
  static void Remove(QWidget* control);
  static TQGlobalControls* Instance();
  static int BucketOf(const QWidget* control);

  std::array<std::unique_ptr<TQGList>, 304> Buckets;
  int BucketCount = 303;
  std::recursive_mutex Lock;
};

// Called by the constructor of every own control.
void RegisterQuickControl(QWidget* control);
// Creates the registry when missing (and the look).
void EnsureQuickRegistry();
// Shut-down: frees the registry; later Get/Remove calls do nothing.
void FreeQuickRegistry();
// Restyles every live own control and repaints every window.
void ReapplyQuickLook();

// Restyling of control classes that live in other units: return true when
// the control was one of yours (restyled or deliberately left alone).
using TQuickRestyler = std::function<bool(QWidget*)>;
void AddQuickRestyler(TQuickRestyler restyler);

// Look fonts and colours on Qt widgets.
class QPalette;
void SetLookFont(QWidget* w, const TQFontDesc& desc);
void SetWidgetFontColor(QWidget* w, TColor color);
TColor WidgetFontColor(const QWidget* w);
void SetWidgetColor(QWidget* w, TColor color);
TColor WidgetColor(const QWidget* w);
// Drops own colour and font so that the parent's show through.
void UseParentColorAndFont(QWidget* w, bool color, bool font);
