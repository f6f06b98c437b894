/*
 * Builds a table once, in which each row ties an editor control's object name to a TSeqTheme
 * member through a pointer to member, so one getter and one setter serve the whole colour scheme
 * editor. A caller finds a row by name, reads it with SeqColorEntryValue and writes it with
 * SetSeqColorEntryValue. Kind decides which of the row's pointers is followed, so the builder sets
 * both together. The remaining functions turn border and pen settings into list items and keep
 * named presets as files; saving and deleting share one function that makes the path.
 */
#include "dialogs/SeqColorsModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/FileUtils.h"
#include "ui/QuickLook.h"

namespace {

using S = TSeqTheme;
using K = TSeqColorKind;

// Appends rows to the table in chained calls. Group sets the page and group that later rows
// inherit; each short method adds one row with its kind and the one member pointer that kind
// needs. Group(1, "General").C("Tracks Background", "cmbxTracksBG", &S::TracksBg) gives a page 1
// row of kind Color with Color set and Flag, Int, Byte and Font null.
class TBuilder {
 public:
  // Holds a reference, so the list must outlive the builder.
  explicit TBuilder(std::vector<TSeqColorEntry>& list) : List_(list) {}
  // Stays in force until the next Group call.
  TBuilder& Group(int page, const char* group) {
    Page_ = page;
    Group_ = group;
    return *this;
  }
  // The reference from Add is used within this statement only: the next push_back may move the
  // rows and leave it dangling.
  TBuilder& C(const char* caption, const char* name, TColor S::*f) {
    Add(caption, name, K::Color).Color = f;
    return *this;
  }
  // The colour lives inside the font, so this row shares its TThemeFont with the T row of the same
  // font; the kind makes getter and setter touch the colour alone.
  TBuilder& FC(const char* caption, const char* name, TThemeFont S::*f) {
    Add(caption, name, K::FontColor).Font = f;
    return *this;
  }
  // The inversion is applied both on reading and on storing, so a value survives the round trip.
  TBuilder& B(const char* caption, const char* name, bool S::*f, bool inverted = false) {
    TSeqColorEntry& e = Add(caption, name, K::Flag);
    e.Flag = f;
    e.Inverted = inverted;
    return *this;
  }
  // A, O and W bind an int and are read and stored alike; only the kind lets a caller tell an
  // amount from a border option or width.
  TBuilder& A(const char* caption, const char* name, int S::*f) {
    Add(caption, name, K::Amount).Int = f;
    return *this;
  }
  TBuilder& O(const char* caption, const char* name, int S::*f) {
    Add(caption, name, K::BorderOpt).Int = f;
    return *this;
  }
  TBuilder& W(const char* caption, const char* name, int S::*f) {
    Add(caption, name, K::BorderWidth).Int = f;
    return *this;
  }
  // Pen modes are kept in two widths: P binds an int, PB a uint8_t. Both use kind PenMode, and a
  // non-null Byte later tells which pointer to follow, so a row may set just one of them.
  TBuilder& P(const char* caption, const char* name, int S::*f) {
    Add(caption, name, K::PenMode).Int = f;
    return *this;
  }
  TBuilder& PB(const char* caption, const char* name, uint8_t S::*f) {
    Add(caption, name, K::PenMode).Byte = f;
    return *this;
  }
  // The one method that fills ButtonName. A font row carries no integer value.
  TBuilder& T(const char* caption, const char* name, const char* button, TThemeFont S::*f) {
    TSeqColorEntry& e = Add(caption, name, K::Font);
    e.Font = f;
    e.ButtonName = button;
    return *this;
  }

 private:
  // Copies the texts into the row's strings but leaves the member pointers null; the calling
  // method must set the one its kind needs, or the getter would follow a null pointer.
  TSeqColorEntry& Add(const char* caption, const char* name, K kind) {
    TSeqColorEntry e;
    e.Page = Page_;
    e.Group = Group_;
    e.Caption = caption;
    e.Name = name;
    e.Kind = kind;
    List_.push_back(std::move(e));
    return List_.back();
  }
  std::vector<TSeqColorEntry>& List_;
  int Page_ = 1;
  const char* Group_ = "";
};

// Names and theme members of one button family, filled by position: fourteen strings, then ten
// member pointers. Neighbours of the same type can be swapped without a compile error, so an
// initialiser must follow this order exactly.
struct TButtonSet {
  const char *color, *hover, *bottomRight, *topLeft, *font, *fontBtn, *fontColor, *hoverFont, *hoverFontBtn,
      *hoverFontColor, *borderOpt, *borderWidth, *grad, *gradHover;
  TColor S::*Color;
  TColor S::*Hover;
  TColor S::*BottomRight;
  TColor S::*TopLeft;
  TThemeFont S::*Font;
  TThemeFont S::*HoverFont;
  int S::*BorderOpt;
  int S::*BorderWidth;
  int S::*Grad;
  int S::*GradHover;
};

// Adds twelve rows in a fixed order. The names fontBtn and hoverFontBtn get no row of their own
// but become the ButtonName of the font rows, while Font and HoverFont are each bound twice, for
// the font and for its colour.
void AddButtons(TBuilder& b, int page, const char* group, const TButtonSet& s) {
  b.Group(page, group)
      .C("Color", s.color, s.Color)
      .C("Hover", s.hover, s.Hover)
      .C("Bottom/Right", s.bottomRight, s.BottomRight)
      .C("Top/Left", s.topLeft, s.TopLeft)
      .T("Font", s.font, s.fontBtn, s.Font)
      .FC("Font Color", s.fontColor, s.Font)
      .T("Font-Hover", s.hoverFont, s.hoverFontBtn, s.HoverFont)
      .FC("Hover Color", s.hoverFontColor, s.HoverFont)
      .O("Border Option", s.borderOpt, s.BorderOpt)
      .W("Border Width", s.borderWidth, s.BorderWidth)
      .A("Gradient", s.grad, s.Grad)
      .A("Hover Gradient", s.gradHover, s.GradHover);
}

// Ten strings, then ten member pointers in the same order, so the nth name belongs to the nth
// member: bk to BK, grad to Grad. A swap between two TColor members would still compile.
struct TCardSet {
  const char *bk, *grad, *fg, *topLeft, *bottomRight, *faderBk, *faderFg, *faderPen, *borderOpt, *borderWidth;
  TColor S::*BK;
  int S::*Grad;
  TColor S::*FG;
  TColor S::*TopLeft;
  TColor S::*BottomRight;
  TColor S::*FaderBK;
  TColor S::*FaderFG;
  TColor S::*FaderPen;
  int S::*BorderOpt;
  int S::*BorderWidth;
};

// Adds one row per name, in the order of the declaration.
void AddCard(TBuilder& b, int page, const char* group, const TCardSet& s) {
  b.Group(page, group)
      .C("Background", s.bk, s.BK)
      .A("Gradient", s.grad, s.Grad)
      .C("Foreground", s.fg, s.FG)
      .C("TopLeft", s.topLeft, s.TopLeft)
      .C("BottomRight", s.bottomRight, s.BottomRight)
      .C("FaderBK", s.faderBk, s.FaderBK)
      .C("FaderFG", s.faderFg, s.FaderFG)
      .C("FaderPen", s.faderPen, s.FaderPen)
      .O("Border Option", s.borderOpt, s.BorderOpt)
      .W("Border Width", s.borderWidth, s.BorderWidth);
}

// The order of the statements is the order of the table, and page numbers only rise, so a new
// group belongs among those of its page. Names are compared exactly: spelling and letter case, as
// in cmQCtrackBorderOpt, must match the control's object name.
std::vector<TSeqColorEntry> BuildEntries() {
  std::vector<TSeqColorEntry> list;
  TBuilder b(list);
  // The last row is the only inverted one: its box is ticked when GradientsOn is false.
  b.Group(1, "General")
      .C("Tracks Background", "cmbxTracksBG", &S::TracksBg)
      .C("Tracks Cmd Background", "cmbxTracksCmdBG", &S::TracksCmdBg)
      .B("Gradients", "cbxGradientTracks", &S::GradientTracks)
      .B("Gradient Cmd", "cbxGradientTracksCmd", &S::GradientTracksCmd)
      .B("All Gradients Off", "cbxNoGradients", &S::GradientsOn, true);
  // The two Cmd Font rows share TracksCmdFont, so after one is changed the other has to be read
  // again.
  b.Group(1, "Tracks")
      .C("Background", "cmbxTrackBg", &S::TrackBg)
      .C("Foreground", "cmbxTrackFg", &S::TrackFg)
      .C("Cmd Backgound", "cmbxTrackCmdBG", &S::TrackCmdBg)
      .C("Cmd Foregound", "cmbxTrackCmdFG", &S::TrackCmdFg)
      .T("Cmd Font", "edtTracksCmdFont", "QuickButtonX2", &S::TracksCmdFont)
      .FC("Cmd Font Color", "cmbxTracksCmdText", &S::TracksCmdFont)
      .B("Gradients", "cbxGradientTrack", &S::GradientTrack)
      .B("Gradient Cmd", "cbxGradientTrackCmd", &S::GradientTrackCmd)
      .B("Alternate Tracks", "cbxAlternateTracks", &S::AlternateTracks)
      .A("Alternate By", "tbAlternateAmt", &S::AlternateAmt)
      .C("Vol Fader Background", "cmbxVolFaderBg", &S::VolFaderBg)
      .C("Vol Fader Foreground", "cmbxVolFaderFg", &S::VolFaderFg)
      .C("Pan Fader Background", "cmbxPanFaderBg", &S::PanFaderBg)
      .C("Pan Fader Foreground", "cmbxPanFaderFg", &S::PanFaderFg)
      .C("Amp Fader Background", "cmbxAmpFaderBg", &S::AmpFaderBg)
      .C("Amp Fader Foreground", "cmbxAmpFaderFg", &S::AmpFaderFg);
  // Captions such as "Background" and "Cmd Font" repeat from group to group, so a caption alone
  // does not identify a row; lookups go by object name.
  b.Group(1, "Folders")
      .C("Background", "cmbxFolderBg", &S::FolderBg)
      .C("Foreground", "cmbxFolderFG", &S::FolderFg)
      .C("Cmd Backgound", "cmbxFolderCmdBG", &S::FolderCmdBg)
      .C("Cmd Foregound", "cmbxFolderCmdFG", &S::FolderCmdFg)
      .T("Cmd Font", "edtFolderCmdFont", "QuickButtonX3", &S::FolderCmdFont)
      .FC("Cmd Font Color", "cmbxFolderCmdText", &S::FolderCmdFont)
      .B("Gradients", "cbxGradientFolder", &S::GradientFolder)
      .B("Gradient Cmd", "cbxGradientFolderCmd", &S::GradientFolderCmd)
      .C("Master Hint Text", "cmbxMasterCmdText", &S::MasterCmdText);
  // "Linked Border" holds a raster operation code in an int, hence P, while Top/Left and
  // Bottom/Right beside it are plain colours.
  b.Group(1, "Clips")
      .C("Background", "cmbxClipBg", &S::ClipBg)
      .C("Events", "cmbxClipFG", &S::ClipFg)
      .T("Font", "edtClipsFont", "QuickButtonX1", &S::ClipsFont)
      .FC("Font Color", "cmbxClipText", &S::ClipsFont)
      .C("Top/Left", "cmbxClipTopLeft", &S::ClipTopLeft)
      .C("Bottom/Right", "cmbxClipBottomRight", &S::ClipBottomRight)
      .C("Audio", "cmbxClipAudio", &S::ClipAudio)
      .C("Font BK", "cmbxClipsFontBK", &S::ClipsFontBK)
      .B("Use Font BK", "cbxUseClipsFontBK", &S::UseClipsFontBK)
      .P("Linked Border", "cmbxClipsLinkBorder", &S::ClipsLinkBorder)
      .B("Gradients", "cbxGradientClips", &S::GradientClips)
      .B("Show Events", "cbxShowClipEvents", &S::ShowClipEvents)
      .B("Show Audio ", "cbxShowClipAudio", &S::ShowClipAudio);
  // The font button is called Button2 here, outside the QuickButtonX series that the other font
  // rows use.
  b.Group(2, "Timeline")
      .C("Background", "cmbxTimelineBG", &S::TimelineBg)
      .C("Foreground", "cmbxTimelineFG", &S::TimelineFg)
      .T("Font", "edtTimelineFont", "Button2", &S::TimelineFont)
      .FC("Font Color", "cmbxTimelineText", &S::TimelineFont)
      .B("Gradients", "cbxGradientTimeline", &S::GradientTimeline);
  b.Group(2, "Track Cmd Buttons")
      .C("Mute", "cmbxMute", &S::MuteBtn)
      .C("Mute Text", "cmbxMuteText", &S::MuteBtnText)
      .C("Solo", "cmbxSolo", &S::SoloBtn)
      .C("Solo Text", "cmbxSoloText", &S::SoloBtnText)
      .C("Record", "cmbxRecord", &S::RecordBtn)
      .C("Record Text", "cmbxRecordText", &S::RecordBtnText)
      .C("Select", "cmbxSelect", &S::SelectBtn)
      .C("Select Text", "cmbxSelectText", &S::SelectBtnText);
  b.Group(2, "Scrollbars")
      .C("Scroll Background", "cmbxScrollBg", &S::ScrollBg)
      .C("Scroll Thumb", "cmbxScrollThumb", &S::ScrollThumb)
      .C("Button Foreground", "cmbxBtnFg", &S::BtnFg)
      .C("Button Background", "cmbxBtnBG", &S::BtnBg)
      .C("Top/Left", "cmbxBtnTopLeft", &S::BtnTopLeft)
      .C("Bottom/Right", "cmbxBtnBottomRight", &S::BtnBottomRight);
  // SelMode is a uint8_t, so this is the one row made with PB.
  b.Group(2, "Selection").PB("Type", "cmbxSelMode", &S::SelMode).C("Color", "cmbxSelColor", &S::SelColor);
  b.Group(2, "Toolbar")
      .C("Background", "cmbxToolBarBg", &S::ToolBarBg)
      .C("Top/Left", "cmbxToolBarTopLeft", &S::ToolBarTopLeft)
      .C("Bottom/Right", "cmbxToolBarBottomRight", &S::ToolBarBottomRight)
      .B("Gradients", "cbxGradientToolbar", &S::GradientToolbar);
  b.Group(2, "Toolbar Buttons")
      .C("Foreground", "cmbxToolCmdFg", &S::ToolCmdFg)
      .C("Background", "cmbxToolCmdBg", &S::ToolCmdBg)
      .C("Top/Left", "cmbxToolCmdTopLeft", &S::ToolCmdTopLeft)
      .C("Bottom/Right", "cmbxToolCmdBottomRight", &S::ToolCmdBottomRight)
      .B("Gradients", "cbxGradientToolCmd", &S::GradientToolCmd);
  b.Group(3, "Active Toolbar Buttons")
      .C("Foreground", "cmbxToolCmdSelFg", &S::ToolCmdSelFg)
      .C("Background", "cmbxToolCmdSelBg", &S::ToolCmdSelBg)
      .C("Top/Left", "cmbxToolCmdSelTopLeft", &S::ToolCmdSelTopLeft)
      .C("Bottom/Right", "cmbxToolCmdSelBottomRight", &S::ToolCmdSelBottomRight);
  // Prefix and letter case vary within the group (cmQCBackground, cmqcbackgroundTopLeft,
  // QCBKFont), so a control name cannot be derived from its member's name.
  b.Group(3, "Application Panels")
      .C("BackgroundDK", "cmQCBackgroundDK", &S::QCBackgroundDK)
      .C("Background", "cmQCBackground", &S::QCBackground)
      .C("Top/Left", "cmqcbackgroundTopLeft", &S::QCBackgroundTopLeft)
      .C("Bottom/Right", "cmQCbackgroundBottomRight", &S::QCBackgroundBottomRight)
      .A("Gradient", "cmQCBackgroundGrad", &S::QCBackgroundGrad)
      .T("BK Font", "QCBKFont", "QuickButtonX6", &S::QCBKFont)
      .FC("BK Font Color", "cmqcBackgroundFontColor", &S::QCBKFont)
      .O("Border Option", "cmBackgroundBorderOpt", &S::BackgroundBorderOpt)
      .W("Border Width", "cmBackgroundBorderWidth", &S::BackgroundBorderWidth);
  b.Group(3, "Tool Panels")
      .C("Background2", "cmQCbackground2", &S::QCBackground2)
      .C("BK2 Top/Left", "cmqcbackground2topleft", &S::QCBackground2TopLeft)
      .C("BK2 Bottom/Right", "cmqcbackground2bottomright", &S::QCBackground2BottomRight)
      .O("Border Option", "cmBackground2BorderOpt", &S::Background2BorderOpt)
      .W("Border Width", "cmBackground2BorderWidth", &S::Background2BorderWidth)
      .T("BK2 Font", "QCBk2Font", "QuickButtonX7", &S::QCBK2Font)
      .FC("BK2 Font Color", "cmqcBackground2FontColor", &S::QCBK2Font)
      .A("Gradient", "cmQCBackground2Grad", &S::QCBackground2Grad);
  // Position links the two lists: "cmQCButtonGrad" is the thirteenth string and &S::QCButtonGrad
  // the ninth pointer, and AddButtons joins them in the Gradient row.
  AddButtons(b, 3, "QCButton",
             {"cmqcButton", "cmqcButtonHover", "cmqcButtonBottomRight", "cmqcButtonTopLeft", "QCbuttonFont",
              "QuickButtonX4", "cmqcButtonFontColor", "QCbuttonHoverFont", "QuickButtonX5",
              "cmqcButtonHoverFontColor", "cmQCButtonBorderOpt", "cmQCButtonBorderWidth", "cmQCButtonGrad",
              "cmQCButtonGradHover", &S::QCButton, &S::QCButtonHover, &S::QCButtonBottomRight, &S::QCButtonTopLeft,
              &S::QCButtonFont, &S::QCButtonHoverFont, &S::QCButtonBorderOpt, &S::QCButtonBorderWidth,
              &S::QCButtonGrad, &S::QCButtonGradHover});
  AddButtons(b, 4, "QCButton2",
             {"cmqcButton2", "cmqcButton2Hover", "cmqcButton2BottomRight", "cmqcButton2TopLeft", "QCbutton2Font",
              "QuickButtonX8", "cmqcButton2FontColor", "QCButton2HoverFont", "QuickButtonX9",
              "cmqcButton2HoverFontColor", "cmQCButton2BorderOpt", "cmQCButton2BorderWidth", "cmQCbutton2Grad",
              "cmQCbutton2GradHover", &S::QCButton2, &S::QCButton2Hover, &S::QCButton2BottomRight,
              &S::QCButton2TopLeft, &S::QCButton2Font, &S::QCButton2HoverFont, &S::QCButton2BorderOpt,
              &S::QCButton2BorderWidth, &S::QCButton2Grad, &S::QCButton2GradHover});
  // Two of these names begin with CMQC in capitals; the lookup is case sensitive, so they cannot
  // be evened out here alone.
  AddButtons(b, 4, "Button3",
             {"cmQCButton3", "cmQCButton3Hover", "CMQCButton3BottomRight", "CMQCButton3TopLeft", "QCButton3Font",
              "QuickButtonX14", "cmQCButton3FontColor", "QCButton3HoverFont", "QuickButtonX15",
              "cmQCButton3HoverFontColor", "cmQCButton3BorderOpt", "cmQCButton3BorderWidth", "cmQCButton3Grad",
              "cmQCButton3GradHover", &S::QCButton3, &S::QCButton3Hover, &S::QCButton3BottomRight,
              &S::QCButton3TopLeft, &S::QCButton3Font, &S::QCButton3HoverFont, &S::QCButton3BorderOpt,
              &S::QCButton3BorderWidth, &S::QCButton3Grad, &S::QCButton3GradHover});
  AddButtons(b, 5, "QCToolButton",
             {"cmqcToolButton", "cmqcToolButtonHover", "cmqcToolButtonBottomRight", "cmqcToolButtonTopLeft",
              "QCToolButtonFont", "QuickButtonX10", "cmqcToolButtonFontColor", "QCToolButtonHoverFont",
              "QuickButtonX11", "cmqcToolButtonHoverFontColor", "cmQCToolButtonBorderOpt",
              "cmQCToolButtonBorderWidth", "cmQCToolButtonGrad", "cmQCToolButtonGradHover", &S::QCToolButton,
              &S::QCToolButtonHover, &S::QCToolButtonBottomRight, &S::QCToolButtonTopLeft, &S::QCToolButtonFont,
              &S::QCToolButtonHoverFont, &S::QCToolButtonBorderOpt, &S::QCToolButtonBorderWidth,
              &S::QCToolButtonGrad, &S::QCToolButtonGradHover});
  b.Group(5, "QCWindow")
      .C("Color", "cmqcWindow", &S::QCWindow)
      .T("Font", "QCWindowFont", "QuickButtonX12", &S::QCWindowFont)
      .FC("Font Color", "cmqcWindowFontColor", &S::QCWindowFont)
      .A("Gradient", "cmQCWindowGrad", &S::QCWindowGrad);
  b.Group(5, "QCValueWindow")
      .C("Color", "cmqcValueWindow", &S::QCValueWindow)
      .T("Font", "QCvalueWindowFont", "QuickButtonX13", &S::QCValueWindowFont)
      .FC("Font Color", "cmqcValueWindowFontColor", &S::QCValueWindowFont)
      .A("Gradient", "cmQCValueWindowGrad", &S::QCValueWindowGrad);
  // This group has a border option but no border width row, unlike the check boxes below.
  b.Group(5, "QCValueUpDown")
      .C("UpDownBK", "cmQCUpDownBK", &S::QCUpDownBK)
      .C("UpDownFG", "cmQCUpDownFG", &S::QCUpDownFG)
      .C("Top/Left", "cmQCUpDownTopLeft", &S::QCUpDownTopLeft)
      .C("Bottom/Right", "cmQCUpDownBottomRight", &S::QCUpDownBottomRight)
      .O("Border Option", "cmQCupDownBorderOpt", &S::QCUpDownBorderOpt);
  // The four state colours are separate members that share one foreground and one border.
  b.Group(5, "QCCheckBox")
      .C("Checked", "cmQCCheckYes", &S::QCCheckYes)
      .C("Unchecked", "cmQCCheckNo", &S::QCCheckNo)
      .C("Indeterminate", "cmQCCheckMaybe", &S::QCCheckMaybe)
      .C("Disabled", "cmQCCheckDisabled", &S::QCCheckDisabled)
      .C("Foreground", "cmQCCheckFG", &S::QCCheckFG)
      .C("Top/Left", "cmQCCheckTopLeft", &S::QCCheckTopLeft)
      .C("Bottom/Right", "cmQCCheckBottomRight", &S::QCCheckBottomRight)
      .O("Border Option", "cmQCCheckBorderOpt", &S::QCCheckBorderOpt)
      .W("Border Width", "cmQCCheckBorderWidth", &S::QCCheckBorderWidth);
  b.Group(6, "QCTrack")
      .C("Trackbar", "cmqcTrackBar", &S::QCTrackBar)
      .C("Thumb", "cmqcTrackThumbColor", &S::QCTrackThumbColor)
      .C("ThumbLight", "cmqcTrackThumbBorderlight", &S::QCTrackThumbBorderLight)
      .C("ThumbDark", "cmqcTrackThumbBorderDark", &S::QCTrackThumbBorderDark)
      .C("BorderLight", "cmqcTrackBorderLight", &S::QCTrackBorderLight)
      .C("BorderDark", "cmqcTrackBorderDark", &S::QCTrackBorderDark)
      .O("Border Option", "cmQCtrackBorderOpt", &S::QCTrackBorderOpt)
      .W("Border Width", "cmQCTrackBorderWidth", &S::QCTrackBorderWidth)
      .A("Gradient", "cmQCTrackGrad", &S::QCTrackGrad);
  b.Group(6, "Synth Panel")
      .C("Background", "cmQCSynthPanelBK", &S::QCSynthPanelBK)
      .A("Gradient", "cmQCSynthPanelGrad", &S::QCSynthPanelGrad)
      .C("Foreground", "cmQCSynthPanelFG", &S::QCSynthPanelFG)
      .C("Arrow", "cmQCSynthPanelArrow", &S::QCSynthPanelArrow)
      .C("ArrowX", "cmQCSynthPanelArrowX", &S::QCSynthPanelArrowX)
      .C("Line", "cmQCSynthPanelLine", &S::QCSynthPanelLine)
      .C("MIDIArrow", "cmQCSynthPanelMIDIArrow", &S::QCSynthPanelMIDIArrow)
      .C("MIDIArrowX", "cmQCSynthPanelMIDIArrowX", &S::QCSynthPanelMIDIArrowX)
      .C("MIDILine", "cmQCSynthPanelMIDILine", &S::QCSynthPanelMIDILine);
  // The four cards built with AddCard have the same captions but their own members, so each can be
  // coloured apart.
  AddCard(b, 6, "Synth Effect Control",
          {"cmQCEffectBK", "cmQCEffectGrad", "cmQCEffectFG", "cmQCeffectTopLeft", "cmQCeffectBottomRight",
           "cmQCEffectFaderBK", "cmQCEffectFaderFG", "cmQCeffectFaderPen", "cmQCEffectBorderOpt",
           "cmQCEffectBorderWidth", &S::QCEffectBK, &S::QCEffectGrad, &S::QCEffectFG, &S::QCEffectTopLeft,
           &S::QCEffectBottomRight, &S::QCEffectFaderBK, &S::QCEffectFaderFG, &S::QCEffectFaderPen,
           &S::QCEffectBorderOpt, &S::QCEffectBorderWidth});
  AddCard(b, 6, "Synth Master Control",
          {"cmQCMasterBK", "cmQCmasterGrad", "cmQCmasterFG", "cmQCmasterTopLeft", "cmQCMasterBottomRight",
           "cmQCMasterFaderBK", "cmQCmasterFaderFG", "cmQCMasterFaderPen", "cmQCmasterBorderOpt",
           "cmQCmasterBorderWidth", &S::QCMasterBK, &S::QCMasterGrad, &S::QCMasterFG, &S::QCMasterTopLeft,
           &S::QCMasterBottomRight, &S::QCMasterFaderBK, &S::QCMasterFaderFG, &S::QCMasterFaderPen,
           &S::QCMasterBorderOpt, &S::QCMasterBorderWidth});
  // The page is passed with each card, so this one starts page 7 whatever the previous Group call
  // set.
  AddCard(b, 7, "Synth Instrument Control",
          {"cmQCSynthBK", "cmQCSynthGrad", "cmQCSynthFG", "cmQCSynthTopLeft", "cmQCSynthBottomRight",
           "cmQCSynthFaderBK", "cmQCSynthFaderFG", "cmQCSynthFaderPen", "cmQCSynthBorderOpt",
           "cmQCSynthBorderWidth", &S::QCSynthBK, &S::QCSynthGrad, &S::QCSynthFG, &S::QCSynthTopLeft,
           &S::QCSynthBottomRight, &S::QCSynthFaderBK, &S::QCSynthFaderFG, &S::QCSynthFaderPen,
           &S::QCSynthBorderOpt, &S::QCSynthBorderWidth});
  AddCard(b, 7, "Synth MIDI Control",
          {"cmQCMIDIBK", "cmQCMIDIGrad", "cmQCMIDIFG", "cmQCMIDITopLeft", "cmQCMIDIBottomRight", "cmQCMIDIFAderBK",
           "cmQCMIDIFaderFG", "cmQCMIDIFaderPen", "cmQCMIDIBorderOpt", "cmQCMIDIBorderWidth", &S::QCMIDIBK,
           &S::QCMIDIGrad, &S::QCMIDIFG, &S::QCMIDITopLeft, &S::QCMIDIBottomRight, &S::QCMIDIFaderBK,
           &S::QCMIDIFaderFG, &S::QCMIDIFaderPen, &S::QCMIDIBorderOpt, &S::QCMIDIBorderWidth});
  // The five gradients are separate amounts: the editor background, the legend, the notes, the
  // ebony keys and the time part each have their own member.
  b.Group(7, "Clip Editor")
      .C("Background", "cmQCLbackground", &S::QCLBackground)
      .A("Gradient", "cmQCLGrad", &S::QCLGrad)
      .C("Note", "cmqcLNote", &S::QCLNote)
      .C("Note-Press", "cmqclNoteMouseDown", &S::QCLNoteMouseDown)
      .C("Major Lines", "cmQCLMajorLines", &S::QCLMajorLines)
      .C("Minor Lines", "cmqclMinorLines", &S::QCLMinorLines)
      .C("Ebony", "cmqcLEbony", &S::QCLEbony)
      .C("Ivory", "cmQCLIvory", &S::QCLIvory)
      .A("Legend Gradient", "cmQCLLegendGrad", &S::QCLLegendGrad)
      .C("Tempo Line", "cmQCLTempoLine", &S::QCLTempoLine)
      .C("CC Line", "cmQCLCCLine", &S::QCLCCLine)
      .C("Note Edge", "cmQCLNoteEdge", &S::QCLNoteEdge)
      .C("Note Top Left", "cmQCLNoteTopLeft", &S::QCLNoteTopLeft)
      .C("Note Bottom Right", "cmQCLNoteBottomRight", &S::QCLNoteBottomRight)
      .O("Note Border Option", "cmQCLNoteBorderOpt", &S::QCLNoteBorderOpt)
      .A("Note Gradient", "cmQCLNoteGrad", &S::QCLNoteGrad)
      .A("Ebony Gradient", "cmQCLEbonyGrad", &S::QCLEbonyGrad)
      .A("Time Gradient", "cmQCLTimeGrad", &S::QCLTimeGrad)
      .C("Ebony Pen", "cmQCLEbonyPen", &S::QCLEbonyPen);
  return list;
}

// Strips spaces, tabs and line ends on both sides. "  ab " gives b = 2 and e = 3, so substr takes
// 3 - 2 + 1 = 2 characters. Blank text leaves early because there is no first character to start
// from.
std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// An empty folder stays empty, which makes the preset a relative path; a slash added there would
// point to the root directory.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// Built on the first call and unchanged until the program ends, so pointers to its rows stay valid
// and may be kept.
const std::vector<TSeqColorEntry>& SeqColorEntries() {
  static const std::vector<TSeqColorEntry> entries = BuildEntries();
  return entries;
}

// Walks the table and takes the first exact match. An unknown name gives null, which the caller
// has to check.
const TSeqColorEntry* FindSeqColorEntry(const std::string& name) {
  for (const TSeqColorEntry& e : SeqColorEntries())
    if (e.Name == name) return &e;
  return nullptr;
}

// The kind picks the pointer to follow, so the row must come from the table or be filled the same
// way.
int32_t SeqColorEntryValue(const TSeqTheme& theme, const TSeqColorEntry& e) {
  switch (e.Kind) {
    case K::Color: return static_cast<int32_t>(theme.*e.Color);
    case K::FontColor: return static_cast<int32_t>((theme.*e.Font).Color());
    // Comparing with Inverted works as an exclusive or: GradientsOn true and Inverted true give 0,
    // a clear box while gradients are on.
    case K::Flag: return (theme.*e.Flag) != e.Inverted ? 1 : 0;
    // A null Byte means that the mode is kept in Int.
    case K::PenMode: return e.Byte ? theme.*e.Byte : theme.*e.Int;
    case K::Amount:
    case K::BorderOpt:
    case K::BorderWidth: return theme.*e.Int;
    // A font does not fit an integer, so 0 here says nothing about the theme.
    case K::Font: return 0;
  }
  // Reached only with a value outside the enum. With no default label in the switch, a compiler
  // can warn about a new kind that is not handled.
  return 0;
}

// The mirror of SeqColorEntryValue: a new kind has to be added to both, or what is shown and what
// is stored drift apart.
void SetSeqColorEntryValue(TSeqTheme& theme, const TSeqColorEntry& e, int32_t value) {
  switch (e.Kind) {
    case K::Color: theme.*e.Color = static_cast<TColor>(value); break;
    case K::FontColor: (theme.*e.Font).SetColor(static_cast<TColor>(value)); break;
    // Any value but 0 counts as ticked. Ticking the inverted row gives (true != true), so
    // GradientsOn becomes false.
    case K::Flag: theme.*e.Flag = (value != 0) != e.Inverted; break;
    case K::PenMode:
      // Holds the mode to existing codes: with 17 modes, 20 is stored as 16 and -3 as 0. The clamp
      // comes before the cast, as 256 would otherwise wrap to 0 in the byte.
      if (e.Byte)
        theme.*e.Byte = static_cast<uint8_t>(std::clamp(value, 0, kRasterOpCount - 1));
      else
        theme.*e.Int = std::clamp(value, 0, kRasterOpCount - 1);
      break;
    // Stored as given, with no clamp such as pen modes get.
    case K::Amount:
    case K::BorderOpt:
    case K::BorderWidth: theme.*e.Int = value; break;
    // The theme is left as it is; a caller changes the font through e.Font itself.
    case K::Font: break;
  }
}

// Positions carry meaning: 0 is "Use Colors", 1 to 15 are the positive steps and 16 to 30 the
// negative ones. Step 3 is 3 * 0.05 = 0.15 at index 3, with its negative at 18.
// PercentToShadeIndex and ShadeIndexToPercent must use this same order.
const std::vector<std::string>& BorderOptionItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> v{"Use Colors"};
    for (int sign : {1, -1})
      for (int i = 1; i <= 15; ++i) {
        std::string t = FloatToStrTrimmed("0.00", i * 0.05);
        // Drops a decimal point left at the end once the zeros are trimmed.
        if (!t.empty() && t.back() == '.') t.pop_back();
        v.push_back((sign < 0 ? "-" : "") + t);
      }
    return v;
  }();
  return items;
}

// Needs an index from 0 to 30 from PercentToShadeIndex, since operator[] does not check it.
std::string BorderOptionText(int percent) { return BorderOptionItems()[PercentToShadeIndex(percent)]; }

// Compares whole texts, so a number typed in another form, such as ".15", is not recognised and
// gives 0.
int BorderOptionPercent(const std::string& text) {
  const auto& items = BorderOptionItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return ShadeIndexToPercent(static_cast<int>(i));
  return 0;
}

// A width of 9 shows as 5 and -2 as 0; the stored width itself is not changed.
int BorderWidthIndex(int width) { return std::clamp(width, 0, 5); }

// Since the position equals the code, the chosen index can be stored as the value of a PenMode row
// without a translation.
std::vector<std::string> PenModeItems() {
  std::vector<std::string> v;
  for (int i = 0; i < kRasterOpCount; ++i) v.push_back(RasterOpName(i));
  return v;
}

// Saving and deleting both get their path here, so a name leads both to the same file. With folder
// "themes", the name " Dark " becomes "themes/Dark.sqt", provided MakeValidFileName keeps "Dark"
// as it is.
std::string SeqThemePresetFile(const std::string& folder, const std::string& name) {
  const std::string valid = MakeValidFileName(Trimmed(name));
  if (valid.empty()) return "";
  return WithSlash(folder) + valid + kSeqThemeExtension;
}

// With the error code form, a folder that cannot be opened gives an empty range and so an empty
// list, not an exception.
std::vector<std::string> ListSeqThemePresets(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // The extension is compared with its letter case, so "A.SQT" is skipped.
    if (!entry.is_regular_file(ec) || entry.path().extension() != kSeqThemeExtension) continue;
    names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified, so the names are sorted to give a steady list.
  std::sort(names.begin(), names.end());
  return names;
}

// Turns a standard exception from SaveToFile into a message led by the file path. The error text
// is written only on failure, so the caller should look at the result first.
bool SaveSeqThemePreset(const TSeqTheme& theme, const std::string& folder, const std::string& name,
                        std::string& error) {
  const std::string file = SeqThemePresetFile(folder, name);
  if (file.empty()) {
    error = "Enter a name for the theme.";
    return false;
  }
  try {
    theme.SaveToFile(file);
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    return false;
  }
  return true;
}

// Each check returns false before the remove is reached, so a doubtful path leaves the disk
// untouched. Folder and file are both resolved to real paths, as a comparison of the texts would
// miss links and ".." parts.
bool DeleteSeqThemePreset(const std::string& folder, const std::string& name) {
  const std::string file = SeqThemePresetFile(folder, name);
  if (file.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only a file that really lies in the theme folder (not through a link elsewhere).
  fs::path dir = fs::weakly_canonical(fs::path(folder), ec).lexically_normal();
  if (ec) return false;
  // A folder given as "themes/" can keep its final slash, which leaves the filename empty;
  // parent_path drops it, as real.parent_path() below has none.
  if (dir.filename().empty()) dir = dir.parent_path();
  const fs::path target = fs::path(file);
  // The link test is needed besides the second one, because is_regular_file follows links and
  // would accept a link to a file.
  if (fs::is_symlink(target, ec) || !fs::is_regular_file(target, ec)) return false;
  const fs::path real = fs::weakly_canonical(target, ec);
  // The whole parent path must be equal, so a file in a subfolder is refused too.
  if (ec || real.parent_path() != dir) return false;
  // When the file has vanished in the meantime, remove returns false without an error, which
  // counts as nothing deleted.
  return fs::remove(target, ec) && !ec;
}
