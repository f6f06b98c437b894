/*
 * Holds the colours, fonts, gradients and border settings of the drawn controls, partly in one
 * TQuickControlsData object and partly in globals. The first call of QuickControlsData creates the
 * object and runs SetDefaults, which fills both places. Until then the globals hold only their
 * initial values, so code reading them directly must make sure that call has happened.
 * QuickButtonSet does this itself and bundles one family of button globals. The functions at the
 * end convert between border options, percentages, factors and shade indexes.
 */
#include "ui/QuickLook.h"

#include <memory>

TColor QCBackgroundBottomRight;
int BackgroundBorderOpt;
int BackgroundBorderWidth;
TQFontDesc QCBKFont;

int QCBackground2Grad;
TColor QCBackground2, QCBackground2TopLeft, QCBackground2BottomRight;
TQFontDesc QCBK2Font;
int Background2BorderOpt, Background2BorderWidth;

TColor QCButton, QCButton2, QCButton3, QCToolButton;
TColor QCButtonHover, QCButton2Hover, QCButton3Hover, QCToolButtonHover;
TColor QCButtonTopLeft, QCButton2TopLeft, QCButton3TopLeft, QCToolButtonTopLeft;
TColor QCButtonBottomRight, QCButton2BottomRight, QCButton3BottomRight, QCToolButtonBottomRight;
int QCButtonBorderOpt, QCButton2BorderOpt, QCButton3BorderOpt, QCToolButtonBorderOpt;
int QCButtonBorderWidth, QCButton2BorderWidth, QCButton3BorderWidth, QCToolButtonBorderWidth;
int QCButtonGrad, QCButton2Grad, QCButton3Grad, QCToolButtonGrad;
int QCButtonGradHover, QCButton2GradHover, QCButton3GradHover, QCToolButtonGradHover;
TQFontDesc QCButtonFont, QCButton2Font, QCButton3Font, QCToolButtonFont;
TQFontDesc QCButtonHoverFont, QCButton2HoverFont, QCButton3HoverFont, QCToolButtonHoverFont;

TColor QCWindow;
TQFontDesc QCWindowFont;
int QCWindowGrad;
TColor QCValueWindow;
TQFontDesc QCValueWindowFont;
int QCValueWindowGrad;

int QCTrackBorderOpt, QCTrackBorderWidth;
TColor QCTrackBar;
int QCTrackGrad;
TColor QCTrackThumbColor, QCTrackThumbBorderLight, QCTrackThumbBorderDark;
TColor QCTrackBorderDark, QCTrackBorderLight;

TColor QCUpDownBK, QCUpDownFG, QCUpDownTopLeft, QCUpDownBottomRight;
int QCUpDownBorderOpt;

TColor QCCheckDisabled, QCCheckYes, QCCheckNo, QCCheckMaybe, QCCheckFG;
TColor QCCheckTopLeft, QCCheckBottomRight;
int QCCheckBorderOpt, QCCheckBorderWidth;

namespace {

// Doubles as the flag that the defaults have been applied: null means neither the object nor the
// globals are filled.
std::unique_ptr<TQuickControlsData> gLook;

// Every default font shares one family, so changing the name here changes them all. The style
// combines flags such as fsBold and fsUnderline.
TQFontDesc Font(int size, int style, TColor color) { return TQFontDesc{"Arial", size, style, color}; }

// Writes the globals as well as d, so a second run discards changes made to either. Base colours
// must be assigned before the ScaleColor lines that derive edges from them, or those edges would
// come from the previous colours.
void SetDefaults(TQuickControlsData& d) {
  d.Flag = false;
  d.QCBackgroundGrad = 16;
  d.QCBackgroundDK = 0xB2B2B2;
  d.QCBackground = 0xC0C0C0;
  // This edge lives in the object while its bottom-right partner is a global, so code that changes
  // the background has to update both places.
  d.QCBackgroundTopLeft = ScaleColor(d.QCBackground, 1.1f);
  QCBackgroundBottomRight = ScaleColor(d.QCBackground, 0.9f);
  BackgroundBorderOpt = 0;
  BackgroundBorderWidth = 1;
  QCBKFont = Font(9, 0, clBlack);

  QCBackground2Grad = -16;
  QCBackground2 = 0xC6C6C6;
  QCBackground2TopLeft = ScaleColor(QCBackground2, 1.15f);
  QCBackground2BottomRight = ScaleColor(QCBackground2, 0.85f);
  QCBK2Font = Font(9, 0, 0x161616);
  Background2BorderOpt = 0;
  Background2BorderWidth = 1;

  // All four families start from the same face, and the edge factors below set them apart: 1.1 and
  // 0.9 for the first, up to 1.4 and 0.6 for the tool button.
  QCButton = QCButton2 = QCButton3 = QCToolButton = 0xDCDCDC;
  QCButtonHover = 0xF0FFFF;
  QCButton2Hover = QCButton3Hover = QCToolButtonHover = 0xFAFAFA;
  QCButtonTopLeft = ScaleColor(QCButton, 1.1f);
  QCButton2TopLeft = ScaleColor(QCButton2, 1.3f);
  QCButton3TopLeft = ScaleColor(QCButton3, 1.3f);
  QCToolButtonTopLeft = ScaleColor(QCToolButton, 1.4f);
  QCButtonBottomRight = ScaleColor(QCButton, 0.9f);
  QCButton2BottomRight = ScaleColor(QCButton2, 0.7f);
  QCButton3BottomRight = ScaleColor(QCButton3, 0.7f);
  QCToolButtonBottomRight = ScaleColor(QCToolButton, 0.6f);
  QCButtonBorderOpt = QCButton2BorderOpt = QCButton3BorderOpt = QCToolButtonBorderOpt = 10;
  QCButtonBorderWidth = QCButton2BorderWidth = QCButton3BorderWidth = QCToolButtonBorderWidth = 1;
  QCButtonGrad = QCButton2Grad = QCButton3Grad = QCToolButtonGrad = 16;
  QCButtonGradHover = QCButton2GradHover = QCButton3GradHover = QCToolButtonGradHover = 16;
  QCButtonFont = Font(9, fsBold, clBlack);
  QCButton2Font = Font(9, 0, 0x1E1E1E);
  QCButton3Font = Font(8, 0, clBlack);
  QCToolButtonFont = Font(9, 0, clBlack);
  QCButtonHoverFont = Font(9, fsBold | fsUnderline, 0x282828);
  QCButton2HoverFont = Font(9, fsUnderline, clBlack);
  QCButton3HoverFont = Font(8, fsUnderline, clBlack);
  QCToolButtonHoverFont = Font(9, fsUnderline, 0x464646);

  QCWindow = 0xFFFFFF;
  QCWindowFont = Font(9, 0, clBlack);
  QCWindowGrad = 0;
  QCValueWindow = 0xFFFFFF;
  QCValueWindowFont = Font(9, 0, clBlack);
  QCValueWindowGrad = 0;

  QCTrackBorderOpt = 0;
  QCTrackBorderWidth = 1;
  QCTrackBar = 0xA6A6A6;
  QCTrackGrad = 0;
  QCTrackThumbColor = 0xDEDEDE;
  QCTrackThumbBorderLight = ScaleColor(QCTrackThumbColor, 0.7f);
  QCTrackThumbBorderDark = ScaleColor(QCTrackThumbColor, 1.3f);
  QCTrackBorderDark = ScaleColor(QCTrackBar, 1.3f);
  QCTrackBorderLight = ScaleColor(QCTrackBar, 0.7f);

  QCUpDownBK = 0xDDDDDD;
  QCUpDownFG = 0x4A4A4A;
  QCUpDownTopLeft = 0xF5F5F5;
  QCUpDownBottomRight = 0x2A2A2A;
  QCUpDownBorderOpt = 0;

  QCCheckDisabled = 0x363636;
  QCCheckYes = 0xFFFFFF;
  QCCheckNo = 0xFFFFFF;
  QCCheckMaybe = 0x7A7A7A;
  QCCheckFG = 0x000000;
  QCCheckTopLeft = 0xF1F1F1;
  QCCheckBottomRight = 0x202020;
  QCCheckBorderOpt = 0;
  QCCheckBorderWidth = 1;
}

}  // namespace

// Leaves the values to SetDefaults, so an object constructed elsewhere does not receive this look.
TQuickControlsData::TQuickControlsData() {}

TQuickControlsData& QuickControlsData() {
  // The object is stored before SetDefaults runs and is never replaced afterwards, so references
  // handed out stay valid across a reset.
  if (!gLook) {
    gLook = std::make_unique<TQuickControlsData>();
    SetDefaults(*gLook);
  }
  return *gLook;
}

// Only looks at the pointer; unlike QuickControlsData it never creates the look.
bool QuickLookExists() { return gLook != nullptr; }

// Overwrites the existing object in place. If none exists yet, the defaults are simply applied
// twice.
void ResetQuickLookDefaults() { SetDefaults(QuickControlsData()); }

TQButtonSet QuickButtonSet(int set) {
  // Called for its side effect: without it, a first caller would get button globals that have not
  // been filled.
  QuickControlsData();
  switch (set) {
    case 2:
      // The values are matched to the members of TQButtonSet by position, so the order here must
      // follow its declaration in every case.
      return {QCButton2, QCButton2Hover, QCButton2TopLeft, QCButton2BottomRight, QCButton2BorderOpt,
              QCButton2BorderWidth, QCButton2Grad, QCButton2GradHover, QCButton2Font, QCButton2HoverFont};
    case 3:
      return {QCButton3, QCButton3Hover, QCButton3TopLeft, QCButton3BottomRight, QCButton3BorderOpt,
              QCButton3BorderWidth, QCButton3Grad, QCButton3GradHover, QCButton3Font, QCButton3HoverFont};
    case 4:
      return {QCToolButton, QCToolButtonHover, QCToolButtonTopLeft, QCToolButtonBottomRight,
              QCToolButtonBorderOpt, QCToolButtonBorderWidth, QCToolButtonGrad, QCToolButtonGradHover,
              QCToolButtonFont, QCToolButtonHoverFont};
    // Set 1 and any number without a case of its own get the first button family.
    default:
      return {QCButton, QCButtonHover, QCButtonTopLeft, QCButtonBottomRight, QCButtonBorderOpt,
              QCButtonBorderWidth, QCButtonGrad, QCButtonGradHover, QCButtonFont, QCButtonHoverFont};
  }
}

void BorderColorsFromOpt(TColor face, int opt, TColor fixedLight, TColor fixedDark, TColor& light,
                         TColor& dark) {
  // A nonzero opt is a percentage around the face colour and the fixed colours are ignored: 10
  // gives factors 1.1 and 0.9. A negative opt swaps the roles, as -10 gives 0.9 for light and 1.1
  // for dark.
  if (opt != 0) {
    light = ScaleColor(face, static_cast<float>(1.0 + opt / 100.0));
    dark = ScaleColor(face, static_cast<float>(1.0 - opt / 100.0));
  } else {
    light = fixedLight;
    dark = fixedDark;
  }
}

// The floating-point divisor keeps the fraction: 85 becomes 0.85, where an integer division would
// give 0.
double PercentToFactor(int percent) { return percent / 100.0; }

int ShadeIndexToPercent(int index) {
  // Indexes 1 to 15 stand for 5 to 75 percent, and 16 to 30 for -5 to -75. For example 3 gives 15
  // and 18 gives -15; an index outside both ranges gives 0.
  if (index >= 1 && index <= 15) return 5 * index;
  if (index >= 16 && index <= 30) return -5 * (index - 15);
  return 0;
}

int PercentToShadeIndex(int percent) {
  if (percent == 0) return 0;
  // Division truncates toward zero, so values between steps move to the one nearer zero: 12 gives
  // index 2, which converts back to 10, and -12 gives index 17, which converts back to -10.
  int q = percent / 5;
  if (q >= 1 && q <= 15) return q;
  if (q >= -15 && q <= -1) return 15 - q;
  // Reached for percentages too small for a step, such as 3, and for those beyond the last one,
  // such as 80.
  return 0;
}
