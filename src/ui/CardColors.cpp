/*
 * Holds the colour, gradient and border settings as plain globals and can put them back to their
 * starting values. Readers and writers share these variables directly, with no locking and no
 * change event, so whoever writes them must also see to any repaint. The start values are
 * constants, so they are in place before any constructor of a global object runs.
 */
#include "ui/CardColors.h"

// Each default stands twice, here and in SetCardColorDefaults; change both together, or a reset
// gives other colours than a fresh start.
TColor QCEffectBK = 0xD2D2D2, QCEffectFG = 0x000000, QCEffectTopLeft = 0x828282, QCEffectBottomRight = 0x828282;
TColor QCEffectFaderBK = 0xDCDCDC, QCEffectFaderFG = 0x282828, QCEffectFaderPen = 0x000000;
int QCEffectGrad = 0, QCEffectBorderOpt = 0, QCEffectBorderWidth = 1;

TColor QCSynthBK = 0xFFFFFF, QCSynthFG = 0x000000, QCSynthTopLeft = 0x000000, QCSynthBottomRight = 0x000000;
TColor QCSynthFaderBK = 0xDCDCDC, QCSynthFaderFG = 0x282828, QCSynthFaderPen = 0x000000;
int QCSynthGrad = 0, QCSynthBorderOpt = 0, QCSynthBorderWidth = 1;

// Red sits in the low byte: 0xAE7046 is red 0x46, green 0x70, blue 0xAE, a medium blue.
TColor QCMasterBK = 0xAE7046, QCMasterFG = 0xFFFFFF, QCMasterTopLeft = 0x000000, QCMasterBottomRight = 0x000000;
TColor QCMasterFaderBK = 0xDCDCDC, QCMasterFaderFG = 0x282828, QCMasterFaderPen = 0x000000;
int QCMasterGrad = 38, QCMasterBorderOpt = 0, QCMasterBorderWidth = 1;

// The edge colours equal the background, so with a border option of 0 the edge does not stand out.
TColor QCMIDIBK = 0x006000, QCMIDIFG = 0xFFFFFF, QCMIDITopLeft = 0x006000, QCMIDIBottomRight = 0x006000;
TColor QCMIDIFaderBK = 0xDCDCDC, QCMIDIFaderFG = 0x282828, QCMIDIFaderPen = 0x000000;
int QCMIDIGrad = 0, QCMIDIBorderOpt = 0, QCMIDIBorderWidth = 1;

TColor QCSynthPanelBK = 0xC0C0C0, QCSynthPanelFG = 0x000000;
TColor QCSynthPanelArrow = 0xFFFFFF, QCSynthPanelArrowX = 0x000000, QCSynthPanelLine = 0x000000;
TColor QCSynthPanelMIDIArrow = 0x00FF00, QCSynthPanelMIDIArrowX = 0x002C00, QCSynthPanelMIDILine = 0x000000;
int QCSynthPanelGrad = 0;

// Overwrites the current values without keeping them; a caller that wants them back must copy them
// first.
void SetCardColorDefaults() {
  QCEffectBK = 0xD2D2D2, QCEffectFG = 0x000000, QCEffectTopLeft = 0x828282, QCEffectBottomRight = 0x828282;
  QCEffectFaderBK = 0xDCDCDC, QCEffectFaderFG = 0x282828, QCEffectFaderPen = 0x000000;
  QCEffectGrad = 0, QCEffectBorderOpt = 0, QCEffectBorderWidth = 1;

  QCSynthBK = 0xFFFFFF, QCSynthFG = 0x000000, QCSynthTopLeft = 0x000000, QCSynthBottomRight = 0x000000;
  QCSynthFaderBK = 0xDCDCDC, QCSynthFaderFG = 0x282828, QCSynthFaderPen = 0x000000;
  QCSynthGrad = 0, QCSynthBorderOpt = 0, QCSynthBorderWidth = 1;

  QCMasterBK = 0xAE7046, QCMasterFG = 0xFFFFFF, QCMasterTopLeft = 0x000000, QCMasterBottomRight = 0x000000;
  QCMasterFaderBK = 0xDCDCDC, QCMasterFaderFG = 0x282828, QCMasterFaderPen = 0x000000;
  QCMasterGrad = 38, QCMasterBorderOpt = 0, QCMasterBorderWidth = 1;

  QCMIDIBK = 0x006000, QCMIDIFG = 0xFFFFFF, QCMIDITopLeft = 0x006000, QCMIDIBottomRight = 0x006000;
  QCMIDIFaderBK = 0xDCDCDC, QCMIDIFaderFG = 0x282828, QCMIDIFaderPen = 0x000000;
  QCMIDIGrad = 0, QCMIDIBorderOpt = 0, QCMIDIBorderWidth = 1;

  QCSynthPanelBK = 0xC0C0C0, QCSynthPanelFG = 0x000000;
  QCSynthPanelArrow = 0xFFFFFF, QCSynthPanelArrowX = 0x000000, QCSynthPanelLine = 0x000000;
  QCSynthPanelMIDIArrow = 0x00FF00, QCSynthPanelMIDIArrowX = 0x002C00, QCSynthPanelMIDILine = 0x000000;
  QCSynthPanelGrad = 0;
}
