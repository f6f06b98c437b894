#pragma once
// Colour settings of the rack: the card controls of the four card kinds and
// the synth rack panel. Program-wide; the card panels and the rack window read
// them when they paint, the sequencer colour theme writes them.

#include "ui/ColorMath.h"

// Effect, instrument ("Synth"), master and MIDI card controls. A ...BorderOpt
// is a signed shade percentage (0 = the edge colours), ...BorderWidth pixels.
extern TColor QCEffectBK, QCEffectFG, QCEffectTopLeft, QCEffectBottomRight;
extern TColor QCEffectFaderBK, QCEffectFaderFG, QCEffectFaderPen;
extern int QCEffectGrad, QCEffectBorderOpt, QCEffectBorderWidth;

extern TColor QCSynthBK, QCSynthFG, QCSynthTopLeft, QCSynthBottomRight;
extern TColor QCSynthFaderBK, QCSynthFaderFG, QCSynthFaderPen;
extern int QCSynthGrad, QCSynthBorderOpt, QCSynthBorderWidth;

extern TColor QCMasterBK, QCMasterFG, QCMasterTopLeft, QCMasterBottomRight;
extern TColor QCMasterFaderBK, QCMasterFaderFG, QCMasterFaderPen;
extern int QCMasterGrad, QCMasterBorderOpt, QCMasterBorderWidth;

extern TColor QCMIDIBK, QCMIDIFG, QCMIDITopLeft, QCMIDIBottomRight;
extern TColor QCMIDIFaderBK, QCMIDIFaderFG, QCMIDIFaderPen;
extern int QCMIDIGrad, QCMIDIBorderOpt, QCMIDIBorderWidth;

// The synth rack panel and its wires.
extern TColor QCSynthPanelBK, QCSynthPanelFG;
extern TColor QCSynthPanelArrow, QCSynthPanelArrowX, QCSynthPanelLine;
extern TColor QCSynthPanelMIDIArrow, QCSynthPanelMIDIArrowX, QCSynthPanelMIDILine;
extern int QCSynthPanelGrad;

// Puts the 49 settings back to their defaults (they start with them).
void SetCardColorDefaults();
