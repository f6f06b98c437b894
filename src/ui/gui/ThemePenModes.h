#pragma once
// The theme's pen modes (raster operation codes 0..16) as Qt compositions;
// INVERT draws as Difference.

#include <QPainter>

QPainter::CompositionMode SeqThemePenComposition(int penMode);
