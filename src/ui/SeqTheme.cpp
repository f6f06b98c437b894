/*
 * Keeps one theme object and the program-wide drawing settings in step through tables that pair a
 * theme field with its global. SetDefaults pulls the current look and freshly reset card and clip
 * editor colours into the fields, and Changed pushes the fields back out, runs the restyle hook
 * and then tells the listener. Font setters reach Changed through handlers the constructor
 * installs, and bulk edits hold it back with a nested update count. The constructor sets defaults
 * before it reads the saved state, and the destructor writes that state.
 */
#include "ui/SeqTheme.h"

#include <cmath>
#include <utility>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/TraceLog.h"
#include "ui/CardColors.h"
#include "ui/DeltaColors.h"
#include "ui/QuickLook.h"

// ---- fonts ---------------------------------------------------------------------------

void TThemeFont::SetName(const std::string& name) {
  // The setters don't compare old and new, so storing an equal value still notifies and, in a
  // listening font, applies the whole theme again.
  Name_ = name;
  Notify();
}
void TThemeFont::SetSize(int size) {
  Size_ = size;
  Notify();
}
void TThemeFont::SetStyle(int style) {
  Style_ = style;
  Notify();
}
void TThemeFont::SetColor(TColor color) {
  Color_ = color;
  Notify();
}
// Charset is the one attribute that Desc leaves out, so a change here reaches the owner but not
// the global look.
void TThemeFont::SetCharset(int charset) {
  Charset_ = charset;
  Notify();
}
// Self-assignment returns without a notification. OnChange is not copied, so each font keeps
// reporting to its own owner.
void TThemeFont::Assign(const TThemeFont& source) {
  if (&source == this) return;
  Name_ = source.Name_;
  Size_ = source.Size_;
  Style_ = source.Style_;
  Color_ = source.Color_;
  Charset_ = source.Charset_;
  Notify();
}
// Carries everything but the charset, which TQFontDesc has no field for.
TQFontDesc TThemeFont::Desc() const { return TQFontDesc{Name_, Size_, Style_, Color_}; }

// Writes the members directly instead of calling the setters, so the owner gets one notification,
// after all four values are in place.
void TThemeFont::Assign(const TQFontDesc& look) {
  Name_ = look.Name;
  Size_ = look.Size;
  Style_ = look.Style;
  Color_ = look.Color;
  Notify();
}

namespace {

// The position of a name is its stored value, so reordering would change the meaning of existing
// SelMode and ClipsLinkBorder values. The defaults 1 and 9 give BLACK and MASKPEN. With fewer
// names than kRasterOpCount the tail would hold null pointers.
const char* const kRasterOps[kRasterOpCount] = {
    "INVERT",  "BLACK", "NOTMERGEPEN", "MASKNOTPEN", "NOTCOPYPEN",  "MASKPENNOT", "NOT",      "XORPEN", "NOTMASKPEN",
    "MASKPEN", "NOTXORPEN", "NOP",     "MERGENOTPEN", "COPYPEN",   "MERGEPENNOT", "MERGEPEN", "WHITE"};

// A function-local static is built on first use, so the hook can be set or tested at any point of
// program start. The reference lets the setter and ApplyToViews work on the same object.
std::function<void()>& RestyleHook() {
  static std::function<void()> hook;
  return hook;
}

using S = TSeqTheme;

// Joins a theme member to the address of a global. A pointer to member names the field without an
// object, so the same row serves whichever theme is passed through it.
template <class T>
struct TLink {
  T S::*Field;
  T* Global;
};

// The look copy: theme field and the look setting of the same name.
std::vector<TLink<TColor>> LookColors() {
  // The panel colours live in the look object, which is created on first use, so the table is
  // built at each call and not as a static constant like the card tables.
  TQuickControlsData& d = QuickControlsData();
  return {{&S::QCTrackThumbBorderDark, &QCTrackThumbBorderDark},
          {&S::QCTrackThumbBorderLight, &QCTrackThumbBorderLight},
          {&S::QCButton2Hover, &QCButton2Hover},
          {&S::QCValueWindow, &QCValueWindow},
          {&S::QCButton, &QCButton},
          {&S::QCToolButton, &QCToolButton},
          {&S::QCToolButtonBottomRight, &QCToolButtonBottomRight},
          {&S::QCBackground, &d.QCBackground},
          {&S::QCBackgroundBottomRight, &QCBackgroundBottomRight},
          {&S::QCButton2TopLeft, &QCButton2TopLeft},
          {&S::QCBackgroundTopLeft, &d.QCBackgroundTopLeft},
          {&S::QCWindow, &QCWindow},
          {&S::QCTrackThumbColor, &QCTrackThumbColor},
          {&S::QCButtonTopLeft, &QCButtonTopLeft},
          {&S::QCTrackBorderDark, &QCTrackBorderDark},
          {&S::QCTrackBar, &QCTrackBar},
          {&S::QCButtonBottomRight, &QCButtonBottomRight},
          {&S::QCBackground2, &QCBackground2},
          {&S::QCBackground2TopLeft, &QCBackground2TopLeft},
          {&S::QCBackground2BottomRight, &QCBackground2BottomRight},
          {&S::QCButtonHover, &QCButtonHover},
          {&S::QCBackgroundDK, &d.QCBackgroundDK},
          {&S::QCToolButtonTopLeft, &QCToolButtonTopLeft},
          {&S::QCTrackBorderLight, &QCTrackBorderLight},
          {&S::QCButton2BottomRight, &QCButton2BottomRight},
          {&S::QCButton2, &QCButton2},
          {&S::QCToolButtonHover, &QCToolButtonHover},
          {&S::QCButton3TopLeft, &QCButton3TopLeft},
          {&S::QCButton3BottomRight, &QCButton3BottomRight},
          {&S::QCButton3Hover, &QCButton3Hover},
          {&S::QCButton3, &QCButton3},
          {&S::QCUpDownBK, &QCUpDownBK},
          {&S::QCCheckFG, &QCCheckFG},
          {&S::QCCheckBottomRight, &QCCheckBottomRight},
          {&S::QCCheckMaybe, &QCCheckMaybe},
          {&S::QCCheckTopLeft, &QCCheckTopLeft},
          {&S::QCCheckYes, &QCCheckYes},
          {&S::QCUpDownTopLeft, &QCUpDownTopLeft},
          {&S::QCCheckNo, &QCCheckNo},
          {&S::QCUpDownFG, &QCUpDownFG},
          {&S::QCUpDownBottomRight, &QCUpDownBottomRight},
          {&S::QCCheckDisabled, &QCCheckDisabled}};
}

std::vector<TLink<int>> LookInts() {
  // Needed for QCBackgroundGrad alone; the other rows point at plain globals.
  TQuickControlsData& d = QuickControlsData();
  return {{&S::QCTrackBorderWidth, &QCTrackBorderWidth},
          {&S::QCButtonBorderWidth, &QCButtonBorderWidth},
          {&S::QCButtonBorderOpt, &QCButtonBorderOpt},
          {&S::QCToolButtonBorderWidth, &QCToolButtonBorderWidth},
          {&S::QCToolButtonBorderOpt, &QCToolButtonBorderOpt},
          {&S::QCBackgroundGrad, &d.QCBackgroundGrad},
          {&S::QCBackground2Grad, &QCBackground2Grad},
          {&S::QCButton2BorderWidth, &QCButton2BorderWidth},
          {&S::QCButton2BorderOpt, &QCButton2BorderOpt},
          {&S::BackgroundBorderWidth, &BackgroundBorderWidth},
          {&S::BackgroundBorderOpt, &BackgroundBorderOpt},
          {&S::Background2BorderWidth, &Background2BorderWidth},
          {&S::Background2BorderOpt, &Background2BorderOpt},
          {&S::QCToolButtonGrad, &QCToolButtonGrad},
          {&S::QCButton2Grad, &QCButton2Grad},
          {&S::QCButtonGrad, &QCButtonGrad},
          {&S::QCToolButtonGradHover, &QCToolButtonGradHover},
          {&S::QCButton2GradHover, &QCButton2GradHover},
          {&S::QCButtonGradHover, &QCButtonGradHover},
          {&S::QCWindowGrad, &QCWindowGrad},
          {&S::QCValueWindowGrad, &QCValueWindowGrad},
          {&S::QCButton3GradHover, &QCButton3GradHover},
          {&S::QCButton3BorderOpt, &QCButton3BorderOpt},
          {&S::QCButton3BorderWidth, &QCButton3BorderWidth},
          {&S::QCButton3Grad, &QCButton3Grad},
          {&S::QCTrackBorderOpt, &QCTrackBorderOpt},
          {&S::QCTrackGrad, &QCTrackGrad},
          {&S::QCCheckBorderWidth, &QCCheckBorderWidth},
          {&S::QCCheckBorderOpt, &QCCheckBorderOpt},
          {&S::QCUpDownBorderOpt, &QCUpDownBorderOpt}};
}

struct TFontLink {
  TThemeFont S::*Field;
  TQFontDesc* Global;
};
// A row here takes part in three places: SetDefaults reads the global, ApplyToViews writes it, and
// InstallFontHandlers listens to the field.
const TFontLink kLookFonts[] = {
    {&S::QCBK2Font, &QCBK2Font},
    {&S::QCWindowFont, &QCWindowFont},
    {&S::QCButtonFont, &QCButtonFont},
    {&S::QCToolButtonFont, &QCToolButtonFont},
    {&S::QCToolButtonHoverFont, &QCToolButtonHoverFont},
    {&S::QCBKFont, &QCBKFont},
    {&S::QCValueWindowFont, &QCValueWindowFont},
    {&S::QCButton2Font, &QCButton2Font},
    {&S::QCButtonHoverFont, &QCButtonHoverFont},
    {&S::QCButton2HoverFont, &QCButton2HoverFont},
    {&S::QCButton3Font, &QCButton3Font},
    {&S::QCButton3HoverFont, &QCButton3HoverFont},
};

const TLink<TColor> kCardColors[] = {
    {&S::QCEffectFaderPen, &QCEffectFaderPen},     {&S::QCMasterFaderBK, &QCMasterFaderBK},
    {&S::QCMIDIBottomRight, &QCMIDIBottomRight},   {&S::QCEffectBottomRight, &QCEffectBottomRight},
    {&S::QCSynthFaderFG, &QCSynthFaderFG},         {&S::QCSynthFaderBK, &QCSynthFaderBK},
    {&S::QCEffectFaderBK, &QCEffectFaderBK},       {&S::QCMIDIFaderPen, &QCMIDIFaderPen},
    {&S::QCMasterFaderFG, &QCMasterFaderFG},       {&S::QCMasterTopLeft, &QCMasterTopLeft},
    {&S::QCEffectBK, &QCEffectBK},                 {&S::QCEffectFG, &QCEffectFG},
    {&S::QCMasterBK, &QCMasterBK},                 {&S::QCSynthBK, &QCSynthBK},
    {&S::QCMIDIBK, &QCMIDIBK},                     {&S::QCMIDITopLeft, &QCMIDITopLeft},
    {&S::QCEffectFaderFG, &QCEffectFaderFG},       {&S::QCEffectTopLeft, &QCEffectTopLeft},
    {&S::QCMIDIFG, &QCMIDIFG},                     {&S::QCMIDIFaderFG, &QCMIDIFaderFG},
    {&S::QCSynthFG, &QCSynthFG},                   {&S::QCSynthFaderPen, &QCSynthFaderPen},
    {&S::QCSynthTopLeft, &QCSynthTopLeft},         {&S::QCMasterBottomRight, &QCMasterBottomRight},
    {&S::QCMIDIFaderBK, &QCMIDIFaderBK},           {&S::QCMasterFaderPen, &QCMasterFaderPen},
    {&S::QCSynthBottomRight, &QCSynthBottomRight}, {&S::QCMasterFG, &QCMasterFG},
    {&S::QCSynthPanelFG, &QCSynthPanelFG},         {&S::QCSynthPanelBK, &QCSynthPanelBK},
    {&S::QCSynthPanelArrowX, &QCSynthPanelArrowX}, {&S::QCSynthPanelMIDILine, &QCSynthPanelMIDILine},
    {&S::QCSynthPanelLine, &QCSynthPanelLine},     {&S::QCSynthPanelMIDIArrow, &QCSynthPanelMIDIArrow},
    {&S::QCSynthPanelMIDIArrowX, &QCSynthPanelMIDIArrowX}, {&S::QCSynthPanelArrow, &QCSynthPanelArrow},
};
const TLink<int> kCardInts[] = {
    {&S::QCEffectBorderOpt, &QCEffectBorderOpt},     {&S::QCMasterBorderWidth, &QCMasterBorderWidth},
    {&S::QCSynthBorderOpt, &QCSynthBorderOpt},       {&S::QCMasterGrad, &QCMasterGrad},
    {&S::QCMIDIBorderOpt, &QCMIDIBorderOpt},         {&S::QCSynthGrad, &QCSynthGrad},
    {&S::QCEffectBorderWidth, &QCEffectBorderWidth}, {&S::QCEffectGrad, &QCEffectGrad},
    {&S::QCMIDIBorderWidth, &QCMIDIBorderWidth},     {&S::QCSynthBorderWidth, &QCSynthBorderWidth},
    {&S::QCMasterBorderOpt, &QCMasterBorderOpt},     {&S::QCMIDIGrad, &QCMIDIGrad},
    {&S::QCSynthPanelGrad, &QCSynthPanelGrad},
};

// Clip editor fields: a scheme colour (index into Colors) or a view value.
struct TSchemeLink {
  // Exactly one of Color and Int is set in a row, and the copy loops test Color to choose.
  // ViewValue picks the array and Index the place in it.
  TColor S::*Color = nullptr;
  int S::*Int = nullptr;
  bool ViewValue;
  int Index;
};
// Colors 3, 4 and 7 have no row, so applying a theme leaves those scheme entries as they are. The
// view values 0 to 11 are all covered. For example, QCLEbony goes to Colors[8] and QCLGrad to
// ViewValues[0].
const TSchemeLink kSchemeFields[] = {
    {&S::QCLBackground, nullptr, false, 0},     {&S::QCLNote, nullptr, false, 1},
    {&S::QCLNoteMouseDown, nullptr, false, 2},  {&S::QCLMajorLines, nullptr, false, 5},
    {&S::QCLMinorLines, nullptr, false, 6},     {&S::QCLEbony, nullptr, false, 8},
    {&S::QCLIvory, nullptr, false, 9},          {nullptr, &S::QCLGrad, true, 0},
    {&S::QCLTempoLine, nullptr, true, 1},       {&S::QCLCCLine, nullptr, true, 2},
    {&S::QCLNoteEdge, nullptr, true, 3},        {&S::QCLNoteTopLeft, nullptr, true, 4},
    {&S::QCLNoteBottomRight, nullptr, true, 5}, {nullptr, &S::QCLNoteBorderOpt, true, 6},
    {nullptr, &S::QCLLegendGrad, true, 7},      {nullptr, &S::QCLNoteGrad, true, 8},
    {nullptr, &S::QCLTimeGrad, true, 9},        {nullptr, &S::QCLEbonyGrad, true, 10},
    {&S::QCLEbonyPen, nullptr, true, 11},
};

// Gives a writable reference for pushing theme values out; CopySchemeIntoTheme does the same
// lookup on a const scheme.
int32_t& SchemeSlot(TDeltaColors& c, const TSchemeLink& l) {
  return l.ViewValue ? c.ViewValues[l.Index] : c.Colors[l.Index];
}

// Writes the fields directly, with no notification, so the caller must see to it that Changed runs
// afterwards.
void CopySchemeIntoTheme(TSeqTheme& t, const TDeltaColors& c) {
  for (const auto& l : kSchemeFields) {
    int32_t v = l.ViewValue ? c.ViewValues[l.Index] : c.Colors[l.Index];
    if (l.Color) t.*l.Color = static_cast<TColor>(v);
    else t.*l.Int = v;
  }
}

// The 53 sequencer colours that AdjustBrightness shifts, in its order.
TColor S::* const kAdjusted[] = {
    &S::TrackFg,        &S::TrackBg,        &S::ScrollBg,          &S::ScrollThumb,        &S::ClipBg,
    &S::ClipFg,         &S::ClipAudio,      &S::ClipBottomRight,   &S::ClipTopLeft,        &S::ClipText,
    &S::BtnBg,          &S::BtnFg,          &S::MuteBtn,           &S::MuteBtnText,        &S::SoloBtn,
    &S::SoloBtnText,    &S::RecordBtn,      &S::RecordBtnText,     &S::SelectBtn,          &S::SelectBtnText,
    &S::AmpFaderBg,     &S::AmpFaderFg,     &S::VolFaderBg,        &S::VolFaderFg,         &S::PanFaderBg,
    &S::PanFaderFg,     &S::BtnTopLeft,     &S::BtnBottomRight,    &S::TimelineBg,         &S::TimelineFg,
    &S::TimelineText,   &S::TrackCmdBg,     &S::TrackCmdFg,        &S::TracksBg,           &S::TracksCmdBg,
    &S::TracksCmdText,  &S::FolderCmdBg,    &S::FolderCmdFg,       &S::FolderFg,           &S::FolderBg,
    &S::FolderCmdText,  &S::ToolCmdBg,      &S::ToolCmdFg,         &S::ToolCmdTopLeft,     &S::ToolCmdBottomRight,
    &S::ToolBarTopLeft, &S::ToolBarBottomRight, &S::MasterCmdText, &S::ToolBarBg,          &S::ToolCmdSelBg,
    &S::ToolCmdSelFg,   &S::ToolCmdSelTopLeft, &S::ToolCmdSelBottomRight};
// Ties the table to the count stated in the header. ClipsFontBK and SelColor are not in it, nor
// are the look, card and clip editor colours, so a brightness shift leaves those alone.
static_assert(std::size(kAdjusted) == 53);

// The plain mean of the three channels scaled to 0..1, without weighting for the eye: 0x808080
// gives 128 / 255, about 0.50.
float Brightness(TColor c) {
  return static_cast<float>(GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3.0f / 255.0f;
}

void SetFont(TThemeFont& f, int size, int style) {
  // Name, size and style only: the colour stays.
  TQFontDesc d = f.Desc();
  // Starting from the font's own description is what preserves the colour, and the single Assign
  // notifies once instead of three times.
  d.Name = "Arial";
  d.Size = size;
  d.Style = style;
  f.Assign(d);
}

}  // namespace

// An index outside 0..16 gives an empty string and not null: 16 gives WHITE, 17 gives "".
const char* RasterOpName(int index) { return index >= 0 && index < kRasterOpCount ? kRasterOps[index] : ""; }

// Replaces any earlier hook. An empty function switches restyling off, since ApplyToViews tests it
// before the call.
void SetSeqThemeRestyleHook(std::function<void()> hook) { RestyleHook() = std::move(hook); }

// Adds a slash only when one is lacking, so "/data" and "/data/" both give
// "/data/SeqPresets/SeqTheme/". An empty root gives a relative path.
std::string DefaultSeqThemeFolder() {
  std::string root = DataFolders().DataRoot;
  if (!root.empty() && root.back() != '/') root += '/';
  return root + "SeqPresets/SeqTheme/";
}

// ---- adjusters ------------------------------------------------------------------------

TColor MultiplyBrightnessWeighted(TColor c, int amount) {
  // Converted first because Brightness reads the channels straight from the value.
  c = ColorToRGB(c);
  // Here 0 means no change, and white stays as it is because its weight is 0. With amount 50,
  // 0x808080 gets the factor 0.5 * 0.498 + 1, about 1.25.
  float factor = static_cast<float>(amount) / 100.0f * (1.0f - Brightness(c)) + 1.0f;
  return ScaleColor(c, factor);
}

// Here 100 means no change and 0 a factor of zero, unlike the weighted form, where the amount is a
// gain on top of 1.
TColor MultiplyBrightness(TColor c, int amount) { return ScaleColor(c, static_cast<float>(amount) / 100.0f); }

TColor AddBrightnessWeighted(TColor c, int amount) {
  c = ColorToRGB(c);
  // Black takes the full amount and white none. With amount 40, 0x808080 gets 0.498 * 40 = 19.9,
  // rounded to 20.
  float d = (1.0f - Brightness(c)) * static_cast<float>(amount);
  return AddToColor(c, static_cast<int>(std::nearbyint(d)));
}

TColor AddBrightness(TColor c, int amount) { return AddToColor(c, amount); }

// ---- the theme --------------------------------------------------------------------------

TSeqTheme::TSeqTheme() : TSeqTheme(DefaultSeqThemeFolder()) {}

TSeqTheme::TSeqTheme(const std::string& themeFolder) : ThemeFolder_(themeFolder) {
  // An empty name gets no slash, because emptiness is what marks a theme that keeps no state.
  if (!ThemeFolder_.empty() && ThemeFolder_.back() != '/') ThemeFolder_ += '/';
  if (!ThemeFolder_.empty()) ForceFolderPath(ThemeFolder_);
  InstallFontHandlers();
  // Must come before the load: the colour, number and switch fields have no initial values, and a
  // missing or short state file leaves whatever is in them. It also ends in Changed, so creating a
  // theme already writes to the program-wide settings.
  SetDefaults();
  if (!ThemeFolder_.empty()) LoadFromFile(StateFileName());
}

TSeqTheme::~TSeqTheme() {
  // Runs while all fields are still intact, and also for a theme without a folder.
  if (OnDestroy) OnDestroy(*this);
  if (ThemeFolder_.empty()) return;
  try {
    SaveToFile(StateFileName());
  } catch (const std::exception& e) {
    // A destructor cannot pass it on; the last good state file stays.
    TraceLog(std::string("TSeqTheme: the theme state was not saved: ") + e.what());
  }
}

std::string TSeqTheme::StateFileName() const {
  return ThemeFolder_.empty() ? std::string() : ThemeFolder_ + kSeqThemeStateFile;
}

// The handlers hold this, which stays valid because the fonts are members and the theme can't be
// copied. TracksCmdSmallFont must stay without one: Changed writes to it, so a handler there would
// call Changed without end.
void TSeqTheme::InstallFontHandlers() {
  for (TThemeFont S::*f : {&S::TimelineFont, &S::TracksCmdFont, &S::FolderCmdFont, &S::ClipsFont})
    (this->*f).OnChange = [this] { Changed(); };
  for (const auto& l : kLookFonts) {
    // These two are still pushed out with the rest, so an edit to them shows at the next Changed
    // that something else sets off.
    if (l.Field == &S::QCButton3Font || l.Field == &S::QCButton3HoverFont) continue;
    (this->*l.Field).OnChange = [this] { Changed(); };
  }
}

void TSeqTheme::EndUpdate() {
  // A call without a matching BeginUpdate does nothing, so the count can't go below zero.
  if (UpdateCount_ <= 0) return;
  // Only the outermost call applies the theme, and it does so even if no field was changed in
  // between.
  if (--UpdateCount_ == 0) Changed();
}

void TSeqTheme::Changed() {
  // Nothing is noted down for later; the closing EndUpdate pushes every set, so skipped calls lose
  // nothing.
  if (UpdateCount_ != 0) return;
  // Made anew from the track font each time, so direct edits to the small font don't last. Its
  // colour and charset follow TracksCmdFont.
  TracksCmdSmallFont.Assign(TracksCmdFont);
  TracksCmdSmallFont.SetSize(8);
  TracksCmdSmallFont.SetStyle(fsItalic);
  ApplyToViews();
  // No update is open at this point, so a handler that sets a theme field enters Changed again.
  if (OnChange) OnChange(*this);
}

void TSeqTheme::ApplyToViews() {
  for (const auto& l : LookColors()) *l.Global = this->*l.Field;
  for (const auto& l : LookInts()) *l.Global = this->*l.Field;
  for (const auto& l : kLookFonts) *l.Global = (this->*l.Field).Desc();
  for (const auto& l : kCardColors) *l.Global = this->*l.Field;
  for (const auto& l : kCardInts) *l.Global = this->*l.Field;
  // Without an application scheme the clip editor values stay in the theme fields only.
  if (TDeltaColors* scheme = GlobalColors()) {
    for (const auto& l : kSchemeFields)
      SchemeSlot(*scheme, l) = l.Color ? static_cast<int32_t>(this->*l.Color) : this->*l.Int;
  }
  // Comes after all the copies, so that controls restyled here read the new settings and not a mix
  // of old and new.
  if (RestyleHook()) RestyleHook()();
}

void TSeqTheme::SetDefaults() {
  // Holds back the font handlers. Without it the first SetFont below would run Changed and push
  // look fields not yet filled into the globals, from which the look copy is then read.
  BeginUpdate();
  TrackFg = 0xD2D2D2;
  TrackBg = 0xFAFAFA;
  ScrollBg = 0xC0C0C0;
  ScrollThumb = 0x808080;
  ClipBg = 0xC0C0C0;
  ClipFg = 0x000000;
  ClipText = 0x000000;
  BtnBg = 0x808080;
  BtnFg = 0x000000;
  TimelineBg = 0xC0C0C0;
  TimelineFg = 0x000000;
  TrackCmdBg = 0xC0C0C0;
  TrackCmdFg = 0xFFFFFF;
  TracksBg = 0xC0C0C0;
  TracksCmdBg = 0xC0C0C0;
  FolderCmdText = 0xFFFFFF;
  FolderCmdBg = 0x404040;
  FolderCmdFg = 0x808080;
  FolderFg = 0x808080;
  FolderBg = 0x808080;
  ClipsFontBK = 0xFFFFFF;
  TracksCmdText = 0x000000;
  SetFont(TimelineFont, 8, 0);
  SetFont(TracksCmdFont, 9, 0);
  SetFont(FolderCmdFont, 9, fsBold | fsItalic);
  SetFont(ClipsFont, 9, fsBold);
  GradientClips = GradientTrack = GradientFolderCmd = GradientTrackCmd = true;
  GradientTimeline = GradientTracks = GradientTracksCmd = GradientFolder = true;
  TimelineText = 0x000000;
  BtnTopLeft = 0x8E8E8E;
  BtnBottomRight = 0x686868;
  RecordBtnText = 0xFFFFFF;
  SelectBtn = 0xD1CFC5;
  SelectBtnText = 0x000000;
  MuteBtn = 0x485FF9;
  SoloBtnText = 0x000000;
  // Colours are written blue, green, red from the high byte down, so 0x0000AA is a dark red.
  RecordBtn = 0x0000AA;
  MuteBtnText = 0x000000;
  SoloBtn = 0x1BE47A;
  SelMode = 1;
  SelColor = 0x777777;
  ToolCmdBg = 0xFFFFFF;
  ToolCmdFg = 0x010101;
  ToolCmdTopLeft = 0x141414;
  ToolCmdBottomRight = 0x000000;
  GradientToolbar = GradientToolCmd = true;
  ToolBarTopLeft = 0xFFFFFF;
  MasterCmdText = 0xFFFFFF;
  ToolBarBottomRight = 0x808080;
  ToolBarBg = 0xC0C0C0;
  ToolCmdSelBg = 0x2C2C2C;
  ToolCmdSelFg = 0xFFFFFF;
  ToolCmdSelTopLeft = 0x000000;
  ToolCmdSelBottomRight = 0x000000;
  ClipTopLeft = 0x000000;
  ClipBottomRight = 0x000000;
  GradientsOn = AlternateTracks = true;
  AlternateAmt = -25;
  ShowClipAudio = ShowClipEvents = true;
  ClipAudio = 0xFFFFFF;
  AmpFaderBg = 0xEAEAEA;
  VolFaderBg = 0xE0E0E0;
  AmpFaderFg = 0x000000;
  PanFaderFg = 0x000000;
  VolFaderFg = 0x000000;
  PanFaderBg = 0xD6D6D6;
  ClipsLinkBorder = 9;
  UseClipsFontBK = true;

  // The look copy takes the look as it is now; the look itself stays.
  for (const auto& l : LookColors()) this->*l.Field = *l.Global;
  for (const auto& l : LookInts()) this->*l.Field = *l.Global;
  for (const auto& l : kLookFonts) {
    // Charset is not part of the look.
    TThemeFont& f = this->*l.Field;
    f.Assign(*l.Global);
  }

  // Card and clip editor colours go back to their defaults program-wide.
  SetCardColorDefaults();
  // Read only after the reset, so the fields receive the defaults and not the colours of the theme
  // applied before.
  for (const auto& l : kCardColors) this->*l.Field = *l.Global;
  for (const auto& l : kCardInts) this->*l.Field = *l.Global;
  if (TDeltaColors* scheme = GlobalColors()) {
    scheme->SetDefaults();
    CopySchemeIntoTheme(*this, *scheme);
  } else {
    // With no scheme to reset, a temporary one supplies the default values, so the fields are
    // filled in either case.
    TDeltaColors defaults;
    CopySchemeIntoTheme(*this, defaults);
  }
  // Unless the caller has an update open, this pushes everything out. The look gets back the
  // values just read from it.
  EndUpdate();
}

void TSeqTheme::AdjustBrightness(int amount, bool byMultiplying, bool darkerMore) {
  // The amount is read differently by each adjuster: 25 with plain multiplying scales to a
  // quarter, while the weighted form brightens 0x808080 by a factor of about 1.12.
  TColor (*adjust)(TColor, int) = byMultiplying ? (darkerMore ? MultiplyBrightnessWeighted : MultiplyBrightness)
                                                : (darkerMore ? AddBrightnessWeighted : AddBrightness);
  BeginUpdate();
  // Rewrites the stored colours, so repeated calls build on each other's results. The update
  // around the loop makes the 53 changes one application of the theme.
  for (TColor S::*f : kAdjusted) this->*f = adjust(this->*f, amount);
  EndUpdate();
}
