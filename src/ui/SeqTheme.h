#pragma once
// The colour theme of the arrangement window: every colour, font and drawing
// switch of its views, plus a copy of the global look, the rack card colours
// and the clip editor colours, so that one theme file restyles the whole
// program. Stored as one "SqTm" chunk; the theme files hold exactly that.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/ColorMath.h"

class TStream;
struct TQFontDesc;  // ui/QuickLook.h

// A font the theme owns. Every setter tells the owner (when it listens).
class TThemeFont {
 public:
  TThemeFont() = default;
  TThemeFont(const TThemeFont&) = delete;
  TThemeFont& operator=(const TThemeFont&) = delete;

  const std::string& Name() const { return Name_; }
  int Size() const { return Size_; }
  int Style() const { return Style_; }  // the look's fsBold, fsItalic, fsUnderline, fsStrikeOut bits
  TColor Color() const { return Color_; }
  int Charset() const { return Charset_; }
  void SetName(const std::string& name);
  void SetSize(int size);
  void SetStyle(int style);
  void SetColor(TColor color);
  void SetCharset(int charset);
  // All attributes at once, one notification.
  void Assign(const TThemeFont& source);
  void Assign(const TQFontDesc& look);  // the charset stays
  TQFontDesc Desc() const;

  std::function<void()> OnChange;

 private:
  void Notify() {
    if (OnChange) OnChange();
  }
  std::string Name_ = "Arial";
  int Size_ = 9;
  int Style_ = 0;
  TColor Color_ = clBlack;
  int Charset_ = 1;
};

// The names of SelMode and ClipsLinkBorder values, in order (0..16).
const char* RasterOpName(int index);
constexpr int kRasterOpCount = 17;

class TSeqTheme {
 public:
  // Reads the state of the last run from the folder (made when missing) and
  // leaves the current state there when destroyed. An empty folder keeps no
  // state (tests, fuzzing).
  explicit TSeqTheme(const std::string& themeFolder);
  TSeqTheme();  // the data root's "SeqPresets/SeqTheme/"
  ~TSeqTheme();
  TSeqTheme(const TSeqTheme&) = delete;
  TSeqTheme& operator=(const TSeqTheme&) = delete;

  // ---- the sequencer part, read straight by the arrangement views
  TColor TrackFg, TrackBg, ScrollBg, ScrollThumb, ClipBg, ClipFg, ClipText, BtnBg, BtnFg;
  TColor TimelineBg, TimelineFg, TrackCmdBg, TrackCmdFg, TracksBg, TracksCmdBg;
  TColor FolderCmdText, FolderCmdBg, FolderCmdFg, FolderFg, FolderBg, ClipsFontBK, TracksCmdText;
  TThemeFont TimelineFont;
  TThemeFont TracksCmdSmallFont;  // not stored: TracksCmdFont at 8 points, italic
  TThemeFont TracksCmdFont, FolderCmdFont, ClipsFont;
  std::function<void(TSeqTheme&)> OnChange;
  // Called first when the theme is destroyed, so views holding it let go.
  std::function<void(TSeqTheme&)> OnDestroy;
  bool GradientClips, GradientTrack, GradientFolderCmd, GradientTrackCmd, GradientTimeline, GradientTracks,
      GradientTracksCmd, GradientFolder;
  TColor TimelineText, BtnTopLeft, BtnBottomRight, RecordBtnText, SelectBtn, SelectBtnText, MuteBtn, SoloBtnText,
      RecordBtn, MuteBtnText, SoloBtn;
  uint8_t SelMode;  // RasterOpName index
  TColor SelColor, ToolCmdBg, ToolCmdFg, ToolCmdTopLeft, ToolCmdBottomRight;
  bool GradientToolbar, GradientToolCmd;
  TColor ToolBarTopLeft, MasterCmdText, ToolBarBottomRight, ToolBarBg, ToolCmdSelBg, ToolCmdSelFg,
      ToolCmdSelTopLeft, ToolCmdSelBottomRight, ClipTopLeft, ClipBottomRight;
  bool GradientsOn, AlternateTracks;
  int AlternateAmt;
  bool ShowClipAudio, ShowClipEvents;
  TColor ClipAudio, AmpFaderBg, VolFaderBg, AmpFaderFg, PanFaderFg, VolFaderFg, PanFaderBg;

  // ---- copy of the global look (same names as there)
  int QCTrackBorderWidth, QCButtonBorderWidth, QCButtonBorderOpt, QCToolButtonBorderWidth, QCToolButtonBorderOpt,
      QCBackgroundGrad, QCBackground2Grad, QCButton2BorderWidth, QCButton2BorderOpt;
  TThemeFont QCBK2Font, QCWindowFont, QCButtonFont, QCToolButtonFont, QCToolButtonHoverFont, QCBKFont,
      QCValueWindowFont, QCButton2Font, QCButtonHoverFont, QCButton2HoverFont;
  TColor QCTrackThumbBorderDark, QCTrackThumbBorderLight, QCButton2Hover, QCValueWindow, QCButton, QCToolButton,
      QCToolButtonBottomRight;
  int BackgroundBorderWidth, BackgroundBorderOpt, Background2BorderWidth, Background2BorderOpt;
  TColor QCBackground, QCBackgroundBottomRight, QCButton2TopLeft, QCBackgroundTopLeft, QCWindow, QCTrackThumbColor,
      QCButtonTopLeft, QCTrackBorderDark, QCTrackBar, QCButtonBottomRight, QCBackground2, QCBackground2TopLeft,
      QCBackground2BottomRight, QCButtonHover, QCBackgroundDK, QCToolButtonTopLeft, QCTrackBorderLight,
      QCButton2BottomRight, QCButton2, QCToolButtonHover;
  int QCToolButtonGrad, QCButton2Grad, QCButtonGrad, QCToolButtonGradHover, QCButton2GradHover, QCButtonGradHover,
      QCWindowGrad, QCValueWindowGrad, QCButton3GradHover, QCButton3BorderOpt, QCButton3BorderWidth, QCButton3Grad;
  TThemeFont QCButton3Font, QCButton3HoverFont;  // changing these in place applies nothing
  TColor QCButton3TopLeft, QCButton3BottomRight, QCButton3Hover, QCButton3;

  // ---- rack card colours (same names as the card colour settings)
  int QCEffectBorderOpt, QCMasterBorderWidth, QCSynthBorderOpt, QCMasterGrad, QCMIDIBorderOpt, QCSynthGrad,
      QCEffectBorderWidth, QCEffectGrad, QCMIDIBorderWidth, QCSynthBorderWidth, QCMasterBorderOpt, QCMIDIGrad;
  TColor QCEffectFaderPen, QCMasterFaderBK, QCMIDIBottomRight, QCEffectBottomRight, QCSynthFaderFG, QCSynthFaderBK,
      QCEffectFaderBK, QCMIDIFaderPen, QCMasterFaderFG, QCMasterTopLeft, QCEffectBK, QCEffectFG, QCMasterBK,
      QCSynthBK, QCMIDIBK, QCMIDITopLeft, QCEffectFaderFG, QCEffectTopLeft, QCMIDIFG, QCMIDIFaderFG, QCSynthFG,
      QCSynthFaderPen, QCSynthTopLeft, QCMasterBottomRight, QCMIDIFaderBK, QCMasterFaderPen, QCSynthBottomRight,
      QCMasterFG;
  int QCSynthPanelGrad;
  TColor QCSynthPanelFG, QCSynthPanelBK, QCSynthPanelArrowX, QCSynthPanelMIDILine, QCSynthPanelLine,
      QCSynthPanelMIDIArrow, QCSynthPanelMIDIArrowX, QCSynthPanelArrow;

  // ---- clip editor colours (fields of the application colour scheme)
  TColor QCLMinorLines, QCLNoteMouseDown, QCLBackground, QCLIvory, QCLMajorLines, QCLEbony, QCLNote;
  int QCLGrad, QCLLegendGrad, QCLNoteBorderOpt;
  TColor QCLTempoLine, QCLCCLine, QCLNoteEdge, QCLNoteTopLeft, QCLNoteBottomRight;
  int QCLNoteGrad, QCLTimeGrad, QCLEbonyGrad;
  TColor QCLEbonyPen;

  // ---- copy of the global look, second part
  int QCTrackBorderOpt, QCTrackGrad, QCCheckBorderWidth, QCCheckBorderOpt, QCUpDownBorderOpt;
  TColor QCUpDownBK, QCCheckFG, QCCheckBottomRight, QCCheckMaybe, QCCheckTopLeft, QCCheckYes, QCUpDownTopLeft,
      QCCheckNo, QCUpDownFG, QCUpDownBottomRight, QCCheckDisabled;

  int ClipsLinkBorder;  // RasterOpName index
  bool UseClipsFontBK;

  // Stores a value and applies the theme (unless an update is open). One
  // setter for every stored field that is not a font.
  template <class T, class V>
  void Set(T TSeqTheme::*field, V value) {
    this->*field = static_cast<T>(value);
    Changed();
  }

  void BeginUpdate() { ++UpdateCount_; }
  void EndUpdate();
  int UpdateCount() const { return UpdateCount_; }
  // Applies the theme now unless an update is open: remakes the small
  // track font, pushes the copied sets out, then calls OnChange.
  void Changed();
  // Copies the look, the card colours and the clip editor colours into the
  // program-wide settings and restyles every own control.
  void ApplyToViews();
  // The look copy takes the current look; card and clip editor colours (and
  // their program-wide settings) go back to their defaults.
  void SetDefaults();
  // Shifts 53 sequencer colours: ByMultiplying takes Amount as a percentage
  // factor, else it is added; DarkerMore weighs the change toward dark colours.
  void AdjustBrightness(int amount, bool byMultiplying, bool darkerMore);

  // One "SqTm" chunk at the stream's position. The reader answers the bytes
  // it took, 0 (nothing changed) when no chunk starts there; a chunk cut short
  // fills what is there and keeps the rest.
  int ReadFromStream(TStream& s);
  int64_t WriteToStream(TStream& s) const;
  // 0 when the file does not exist; file errors throw EStreamError.
  int LoadFromFile(const std::string& fileName);
  // Through a temporary file renamed over the old one.
  int SaveToFile(const std::string& fileName) const;

  const std::string& ThemeFolder() const { return ThemeFolder_; }
  std::string StateFileName() const;  // "" when no folder

  static constexpr uint16_t kVersion = 6;

 private:
  void InstallFontHandlers();
  int UpdateCount_ = 0;
  std::string ThemeFolder_;
};

// The folder of the named themes and the state file (ends with "/").
std::string DefaultSeqThemeFolder();
constexpr const char* kSeqThemeStateFile = "CurrentThemeState.tmp";
constexpr const char* kSeqThemeExtension = ".sqt";

// The GUI installs the restyling of the live controls here; ApplyToViews
// calls it last. Without it the copied settings change and nothing repaints.
void SetSeqThemeRestyleHook(std::function<void()> hook);

// The adjusters of AdjustBrightness.
TColor MultiplyBrightnessWeighted(TColor c, int amount);
TColor MultiplyBrightness(TColor c, int amount);
TColor AddBrightnessWeighted(TColor c, int amount);
TColor AddBrightness(TColor c, int amount);
