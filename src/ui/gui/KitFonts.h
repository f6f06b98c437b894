#pragma once
// The control kit's fonts for small print in cells and in-place editors.

#include <QFont>

// A 7-point face that stays readable at that size (the system's smallest
// readable font when it has one).
const QFont& KitSmallFont();
