#pragma once
// A window's help context as a property of its widget, so that F1 anywhere
// opens the page of the window (or dialog) the focus is in. GUI thread.

#include <QWidget>

inline constexpr const char* kHelpContextProperty = "helpContext";

inline void SetHelpContext(QWidget* w, int context) { w->setProperty(kHelpContextProperty, context); }

// The context of the nearest widget from w up that has one; 0 when none does.
inline int HelpContextOf(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (const int context = w->property(kHelpContextProperty).toInt(); context > 0) return context;
  return 0;
}
