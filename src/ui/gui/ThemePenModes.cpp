/*
 * Maps a pen mode number to a Qt composition mode with a plain switch that keeps no state.
 */
#include "ui/gui/ThemePenModes.h"

QPainter::CompositionMode SeqThemePenComposition(int penMode) {
  switch (penMode) {
    // Difference takes |destination - pen| in each channel: on an opaque pixel a white pen turns
    // 200 into 55, while a black pen leaves 200.
    case 0: return QPainter::CompositionMode_Difference;                // INVERT
    case 1: return QPainter::RasterOp_ClearDestination;                 // BLACK
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;       // NOTMERGEPEN
    // The raster operations work on the bits of each channel: pen 0xF0 over 0xCC gives 0x0F & 0xCC
    // = 0x0C.
    case 3: return QPainter::RasterOp_NotSourceAndDestination;          // MASKNOTPEN
    case 4: return QPainter::RasterOp_NotSource;                        // NOTCOPYPEN
    case 5: return QPainter::RasterOp_SourceAndNotDestination;          // MASKPENNOT
    case 6: return QPainter::RasterOp_NotDestination;                   // NOT
    case 7: return QPainter::RasterOp_SourceXorDestination;             // XORPEN
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;        // NOTMASKPEN
    case 9: return QPainter::RasterOp_SourceAndDestination;             // MASKPEN
    case 10: return QPainter::RasterOp_NotSourceXorDestination;         // NOTXORPEN
    case 11: return QPainter::CompositionMode_Destination;              // NOP
    case 12: return QPainter::RasterOp_NotSourceOrDestination;          // MERGENOTPEN
    case 14: return QPainter::RasterOp_SourceOrNotDestination;          // MERGEPENNOT
    case 15: return QPainter::RasterOp_SourceOrDestination;             // MERGEPEN
    case 16: return QPainter::RasterOp_SetDestination;                  // WHITE
    // Mode 13 lands here, and so does a number outside 0..16, which therefore draws as a plain
    // pen.
    default: return QPainter::CompositionMode_SourceOver;               // COPYPEN
  }
}
