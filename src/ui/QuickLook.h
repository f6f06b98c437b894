#pragma once
// The global look: program-wide colours, fonts, border widths and shading of
// the own controls, grouped by control kind. The sequencer colour theme
// overwrites them and then restyles every live control (ReapplyQuickLook).
// Plain data so that theme files can be read and written without a display.

#include <string>

#include "base/FontStyle.h"
#include "ui/ColorMath.h"


// A look font: the four attributes a control copies from it.
struct TQFontDesc {
  std::string Name = "Arial";
  int Size = 9;  // points
  int Style = 0;
  TColor Color = clBlack;
  bool operator==(const TQFontDesc&) const = default;
};

class TQuickControlsData {
 public:
  TQuickControlsData();  // sets every look setting to its default
  bool Flag = false;     // kept, read by nobody
  int QCBackgroundGrad = 16;
  TColor QCBackgroundDK = 0xB2B2B2;
  TColor QCBackground = 0xC0C0C0;
  TColor QCBackgroundTopLeft = 0;
};

// Creates the look on first use and returns it.
TQuickControlsData& QuickControlsData();
bool QuickLookExists();
// Puts every setting back to its default (tests, "reset theme").
void ResetQuickLookDefaults();

// Application panels.
extern TColor QCBackgroundBottomRight;
extern int BackgroundBorderOpt;
extern int BackgroundBorderWidth;
extern TQFontDesc QCBKFont;

// Tool panels.
extern int QCBackground2Grad;
extern TColor QCBackground2, QCBackground2TopLeft, QCBackground2BottomRight;
extern TQFontDesc QCBK2Font;
extern int Background2BorderOpt, Background2BorderWidth;

// Button sets: 1, 2, 3 and the tool button set.
extern TColor QCButton, QCButton2, QCButton3, QCToolButton;
extern TColor QCButtonHover, QCButton2Hover, QCButton3Hover, QCToolButtonHover;
extern TColor QCButtonTopLeft, QCButton2TopLeft, QCButton3TopLeft, QCToolButtonTopLeft;
extern TColor QCButtonBottomRight, QCButton2BottomRight, QCButton3BottomRight, QCToolButtonBottomRight;
extern int QCButtonBorderOpt, QCButton2BorderOpt, QCButton3BorderOpt, QCToolButtonBorderOpt;
extern int QCButtonBorderWidth, QCButton2BorderWidth, QCButton3BorderWidth, QCToolButtonBorderWidth;
extern int QCButtonGrad, QCButton2Grad, QCButton3Grad, QCToolButtonGrad;
extern int QCButtonGradHover, QCButton2GradHover, QCButton3GradHover, QCToolButtonGradHover;
extern TQFontDesc QCButtonFont, QCButton2Font, QCButton3Font, QCToolButtonFont;
extern TQFontDesc QCButtonHoverFont, QCButton2HoverFont, QCButton3HoverFont, QCToolButtonHoverFont;

// Edit fields.
extern TColor QCWindow;
extern TQFontDesc QCWindowFont;
extern int QCWindowGrad;
extern TColor QCValueWindow;
extern TQFontDesc QCValueWindowFont;
extern int QCValueWindowGrad;

// Track bars.
extern int QCTrackBorderOpt, QCTrackBorderWidth;
extern TColor QCTrackBar;
extern int QCTrackGrad;
extern TColor QCTrackThumbColor, QCTrackThumbBorderLight, QCTrackThumbBorderDark;
extern TColor QCTrackBorderDark, QCTrackBorderLight;

// Step buttons of the value edit.
extern TColor QCUpDownBK, QCUpDownFG, QCUpDownTopLeft, QCUpDownBottomRight;
extern int QCUpDownBorderOpt;

// Check-box set: stored and edited by the theme, drawn by no control here.
extern TColor QCCheckDisabled, QCCheckYes, QCCheckNo, QCCheckMaybe, QCCheckFG;
extern TColor QCCheckTopLeft, QCCheckBottomRight;
extern int QCCheckBorderOpt, QCCheckBorderWidth;

// The panel face, its dark and light colours and shading live in the look
// object: QuickControlsData().QCBackground and so on.

// One button set of the look, by value.
struct TQButtonSet {
  TColor Face, Hover, TopLeft, BottomRight;
  int BorderOpt, BorderWidth, Grad, GradHover;
  TQFontDesc Font, HoverFont;
};
// set: 1, 2, 3, or 4 for the tool button set.
TQButtonSet QuickButtonSet(int set);

// Light/dark border from a contrast percentage, else the fixed pair.
void BorderColorsFromOpt(TColor face, int opt, TColor fixedLight, TColor fixedDark, TColor& light,
                         TColor& dark);

double PercentToFactor(int percent);
int ShadeIndexToPercent(int index);
int PercentToShadeIndex(int percent);
