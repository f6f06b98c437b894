#pragma once
// Where popups may go: the available area (without panels) of the screen
// under a point, and fitting a window rectangle into it.

#include <QPoint>
#include <QRect>
#include <optional>

// The available geometry of the screen at p (the primary one when none is).
QRect AvailableAreaAt(const QPoint& p);
// Tests pretend a screen: every look-up answers this area while it is set.
void SetAvailableAreaOverride(std::optional<QRect> area);
// r moved up and left until it fits, then held to the area's top-left; a
// rectangle larger than the area is cut to the area's size.
QRect FitIntoArea(const QRect& r, const QRect& area);

class QWidget;
// Moves w to the middle of the available area of near's screen (the primary
// one without near), kept inside that area.
void CentreOnScreen(QWidget& w, const QWidget* near = nullptr);
