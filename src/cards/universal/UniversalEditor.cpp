// The universal card's drawn editor: the page tree (every oscillator's pages,
// "XSyn", the main page) as one table of nodes, their places by rule, the page
// buttons and groups from the same table, the menu buttons, the drawn-curve
// editors, and under it the layer's pages, the step sequencers and the effect
// chain. Parameters carry page ids; the layout maps each to its panel.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cards/universal/UniversalSynth.h"
#include "cards/voices/XSPEditorLayout.h"
#include "cards/voices/XSPStage2Editor.h"
#include "plugin/CardEditorPages.h"
#include "plugin/ParamDescriptor.h"

using namespace universal;

namespace {

using P = TOscPage;

// Pages of an oscillator the block places nothing on: the containers.
enum : int32_t {
  kRoot = 90, kFormantPage, kEnvPage, kFiltersPage, kFltGroup, kSrcFltGroup, kDistortionPage, kPipePage, kStringPage
};
int32_t Pg(P p) { return static_cast<int32_t>(p); }

// How a node takes its place in its parent:
//  Page: a page of a button row (rect by the row's rule);
//  Side: shown with its parent, beside its previous Side sibling.
enum class TPlace : uint8_t { Page, Side };

// Button rows of an oscillator: 0 the page column, 1 the wave column, 2.. the sub-page rows.
enum : int8_t { kNoRow = -1, kRowPages = 0, kRowWave, kRowString, kRowPipe, kRowFormant, kRowEnv, kRowFilters,
                kRowDistortion, kRowCount };

struct TOscNode {
  int32_t Page;
  int32_t Parent;  // -1: the oscillator root's parent
  const char* Caption;
  TPlace Place;
  int8_t Row;
  const char* Button;
  int8_t Tag;
};

// One oscillator's tree, in creation order.
const TOscNode kOscNodes[] = {
    {kRoot, -1, "", TPlace::Page, kNoRow, "", 0},
    {Pg(P::Misc), kRoot, "Misc", TPlace::Page, kRowPages, "Misc", 9},
    {Pg(P::PMod), Pg(P::Misc), "PMod", TPlace::Side, kNoRow, "", 0},
    {Pg(P::AMod), Pg(P::Misc), "AMod", TPlace::Side, kNoRow, "", 0},
    {Pg(P::PitchAttack), Pg(P::Misc), "Pitch Attack", TPlace::Side, kNoRow, "", 0},
    {Pg(P::PitchRelease), Pg(P::Misc), "Pitch Release", TPlace::Side, kNoRow, "", 0},
    {Pg(P::Source), kRoot, "", TPlace::Page, kRowPages, "Wave", 0},
    {Pg(P::Pam), Pg(P::Source), "PAM", TPlace::Page, kRowWave, "PAM", 0},
    {Pg(P::HarmonicsLevels), Pg(P::Source), "Harmonics Levels", TPlace::Page, kRowWave, "Harmonic", 4},
    {Pg(P::HarmonicsSettings), Pg(P::Source), "Harmonics Settings", TPlace::Page, kRowWave, "Harm+", 5},
    {Pg(P::HarmonicsModulators), Pg(P::HarmonicsSettings), "Harmonics Modulators", TPlace::Side, kNoRow, "", 0},
    {Pg(P::ImageZiv), Pg(P::Source), "Image ZIV", TPlace::Page, kRowWave, "Image", 2},
    {Pg(P::SamplerbankSource), Pg(P::Source), "Samplerbank Source", TPlace::Page, kRowWave, "Sampler", 3},
    {Pg(P::VariableWavetable), Pg(P::SamplerbankSource), "Variable Wavetable(ZIV)", TPlace::Side, kNoRow, "", 0},
    {Pg(P::ShapeEnvelope), Pg(P::Source), "Shape Envelope / User wave", TPlace::Page, kRowWave, "Shape", 1},
    {Pg(P::DynamicZiv), Pg(P::Source), "Dynamic ZIV Wave Generator", TPlace::Page, kRowWave, "Dynamic", 6},
    {Pg(P::AudioIn), Pg(P::Source), "Audio In Source", TPlace::Page, kRowWave, "AudioIn", 7},
    {kFormantPage, kRoot, "", TPlace::Page, kRowPages, "Formant", 3},
    {Pg(P::Formant), kFormantPage, "", TPlace::Page, kRowFormant, "Formant", 0},
    {Pg(P::EnvFormantBase), kFormantPage, "", TPlace::Page, kRowFormant, "BaseEnv", 1},
    {Pg(P::EnvFormant1), kFormantPage, "", TPlace::Page, kRowFormant, "Frq1Env", 2},
    {Pg(P::EnvFormant2), kFormantPage, "", TPlace::Page, kRowFormant, "Frq2Env", 3},
    {Pg(P::FormantWave1), kFormantPage, "", TPlace::Page, kRowFormant, "Wave1", 4},
    {Pg(P::FormantWave2), kFormantPage, "", TPlace::Page, kRowFormant, "Wave2", 5},
    {kEnvPage, kRoot, "", TPlace::Page, kRowPages, "Env", 4},
    {Pg(P::EnvAmp), kEnvPage, "", TPlace::Page, kRowEnv, "Amp", 0},
    {Pg(P::EnvPitch), kEnvPage, "", TPlace::Page, kRowEnv, "Pitch", 1},
    {Pg(P::EnvPan), kEnvPage, "", TPlace::Page, kRowEnv, "Pan", 2},
    {Pg(P::EnvModIn), kEnvPage, "", TPlace::Page, kRowEnv, "Mod-In", 3},
    {Pg(P::EnvPam), kEnvPage, "", TPlace::Page, kRowEnv, "PAM", 4},
    {Pg(P::EnvFxSend), kEnvPage, "", TPlace::Page, kRowEnv, "FXSend", 5},
    {Pg(P::EnvDrySend), kEnvPage, "", TPlace::Page, kRowEnv, "DrySend", 6},
    {kFiltersPage, kRoot, "", TPlace::Page, kRowPages, "Filters", 5},
    {kFltGroup, kFiltersPage, "", TPlace::Page, kRowFilters, "Filters", 0},
    {Pg(P::Flt1), kFltGroup, "Flt1", TPlace::Side, kNoRow, "", 0},
    {Pg(P::Flt2), kFltGroup, "Flt2", TPlace::Side, kNoRow, "", 0},
    {Pg(P::Flt3), kFltGroup, "Flt3", TPlace::Side, kNoRow, "", 0},
    {Pg(P::Flt4), kFltGroup, "Flt4", TPlace::Side, kNoRow, "", 0},
    {Pg(P::FftFilter), kFiltersPage, "FFT Filter", TPlace::Page, kRowFilters, "FFT", 1},
    {kSrcFltGroup, kFiltersPage, "", TPlace::Page, kRowFilters, "SrcFlt", 2},
    {Pg(P::SourceFilter), kSrcFltGroup, "Source Filter", TPlace::Side, kNoRow, "", 0},
    {Pg(P::EnvFlt1), kFiltersPage, "", TPlace::Page, kRowFilters, "Flt1-E", 3},
    {Pg(P::EnvFlt2), kFiltersPage, "", TPlace::Page, kRowFilters, "Flt2-E", 4},
    {Pg(P::EnvFlt3), kFiltersPage, "", TPlace::Page, kRowFilters, "Flt3-E", 5},
    {Pg(P::EnvFlt4), kFiltersPage, "", TPlace::Page, kRowFilters, "Flt4-E", 6},
    {Pg(P::EnvFft), kFiltersPage, "", TPlace::Page, kRowFilters, "FFTFlt-E", 7},
    {Pg(P::EnvSourceFilter), kFiltersPage, "", TPlace::Page, kRowFilters, "SrcFlt-E", 8},
    {kDistortionPage, kRoot, "", TPlace::Page, kRowPages, "Distortion", 6},
    {Pg(P::Distortion), kDistortionPage, "Distortion", TPlace::Page, kRowDistortion, "Distort", 0},
    {Pg(P::EnvDistortion), kDistortionPage, "", TPlace::Page, kRowDistortion, "GainE", 1},
    {Pg(P::PitchShift), kRoot, "Pitch Shift", TPlace::Page, kRowPages, "PShift", 8},
    {Pg(P::RmAm), kRoot, "RM/AM Options", TPlace::Page, kRowPages, "RM/AM", 7},
    {Pg(P::Vocode), Pg(P::RmAm), "Vocode", TPlace::Side, kNoRow, "", 0},
    {Pg(P::Convolve), Pg(P::RmAm), "Convolve", TPlace::Side, kNoRow, "", 0},
    {kPipePage, kRoot, "", TPlace::Page, kRowPages, "Pipe", 2},
    {Pg(P::Pipe), kPipePage, "Pipe", TPlace::Page, kRowPipe, "Pipe", 0},
    {Pg(P::PipeFlt1), Pg(P::Pipe), "Flt1", TPlace::Side, kNoRow, "", 0},
    {Pg(P::PipeFlt2), Pg(P::Pipe), "Flt2", TPlace::Side, kNoRow, "", 0},
    {Pg(P::PipeInFlt), Pg(P::Pipe), "InFlt", TPlace::Side, kNoRow, "", 0},
    {Pg(P::PipeTrackX), Pg(P::Pipe), "TrackX", TPlace::Side, kNoRow, "", 0},
    {Pg(P::EnvPipeIn), kPipePage, "", TPlace::Page, kRowPipe, "In-Env", 1},
    {kStringPage, kRoot, "", TPlace::Page, kRowPages, "String", 1},
    {Pg(P::String), kStringPage, "String", TPlace::Page, kRowString, "String", 0},
    {Pg(P::StringFlt1), Pg(P::String), "Flt1", TPlace::Side, kNoRow, "", 0},
    {Pg(P::StringFlt2), Pg(P::String), "Flt2", TPlace::Side, kNoRow, "", 0},
    {Pg(P::StringInWave), kStringPage, "", TPlace::Page, kRowString, "In-Env", 1},
    {Pg(P::EnvPluck), kStringPage, "", TPlace::Page, kRowString, "Pluck", 2},
};

// The envelope editors: the page, the slot, and the editor's rectangle.
struct TEnvelopeEditorRow {
  int32_t Page, Slot;
  int16_t Left, Top, Width, Height;
};
constexpr int16_t kEnvL = 2, kEnvT = 19, kEnvW = 578, kEnvH = 172;
const TEnvelopeEditorRow kEnvelopeEditors[] = {
    {Pg(P::ShapeEnvelope), 20, 16, 32, 430, 158},
    {Pg(P::EnvAmp), 0, kEnvL, kEnvT, kEnvW, kEnvH},       {Pg(P::EnvPitch), 1, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvPan), 6, kEnvL, kEnvT, kEnvW, kEnvH},       {Pg(P::EnvModIn), 7, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvPam), 8, kEnvL, kEnvT, kEnvW, kEnvH},       {Pg(P::EnvFxSend), 9, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvDrySend), 10, kEnvL, kEnvT, kEnvW, kEnvH},  {Pg(P::EnvFlt1), 2, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvFlt2), 3, kEnvL, kEnvT, kEnvW, kEnvH},      {Pg(P::EnvFlt3), 4, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvFlt4), 5, kEnvL, kEnvT, kEnvW, kEnvH},      {Pg(P::EnvFft), 16, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvSourceFilter), 17, kEnvL, kEnvT, kEnvW, kEnvH}, {Pg(P::EnvDistortion), 15, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvPipeIn), 14, kEnvL, kEnvT, kEnvW, kEnvH},   {Pg(P::StringInWave), 19, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvPluck), 18, kEnvL, kEnvT, kEnvW, kEnvH},    {Pg(P::EnvFormantBase), 11, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::EnvFormant1), 12, kEnvL, kEnvT, kEnvW, kEnvH}, {Pg(P::EnvFormant2), 13, kEnvL, kEnvT, kEnvW, kEnvH},
    {Pg(P::FormantWave1), 21, kEnvL, kEnvT, kEnvW, kEnvH}, {Pg(P::FormantWave2), 22, kEnvL, kEnvT, kEnvW, kEnvH},
};
// The harmonic maps on "Harmonics Levels": caption, map slot, height, top (434 wide at left 40).
struct TMapEditorRow {
  const char* Caption;
  int32_t Slot;
  int16_t Height, Top;
};
const TMapEditorRow kMapEditors[] = {{"Amp", 0, 68, 18}, {"Phase", 3, 40, 91}, {"DC+", 1, 40, 135}, {"Fine", 2, 40, 179}};

// Card-wide nodes: the "XSyn" and main pages. Group and tag of their switch.
struct TCardNode {
  int32_t Page;
  int32_t Parent;  // -1: under the body
  const char* Caption;
  TPlace Place;
  int32_t Group;
  const char* Button;
  int8_t Tag;
};
// The layer's pages switch in a group of their own (in group 10, shared with
// the effect chain's row, each row switched the other's pages).
constexpr int32_t kGroupTop = 11, kGroupMain = 201, kGroupImages = 25500, kGroupXSyn = 200, kGroupLayer = 12;
// The id of the layer's envelope page moved under the main page.
constexpr int32_t kLayerEnv = 1000;
const TCardNode kCardNodes[] = {
    {kPageXSyn, -1, "XSyn", TPlace::Page, kGroupTop, "XSyn", 10},
    {kPageFM, kPageXSyn, "Frequency Modulation", TPlace::Page, kGroupXSyn, "FM", 0},
    {kPageRM, kPageXSyn, "Ring/Amp Modulation", TPlace::Page, kGroupXSyn, "RM/AM", 1},
    {kPageSynch, kPageXSyn, "Synch", TPlace::Page, kGroupXSyn, "Synch", 2},
    {kPageMain, -1, "", TPlace::Page, kGroupTop, "Main", 0},
    {kPageOscMix, kPageMain, "Osc Mix", TPlace::Page, kGroupMain, "Mix", 0},
    {kLayerEnv, kPageMain, "Env", TPlace::Page, kGroupMain, "Env", 1},
    {kPageGlobalLfo, kPageMain, "Global LFO", TPlace::Page, kGroupMain, "LFO", 2},
    {kPageImages, kPageMain, "", TPlace::Page, kGroupMain, "Images", 3},
    {kPageVoiceFilters, kPageMain, "", TPlace::Page, kGroupMain, "Flt", 4},
    {kPageFltLeft, kPageVoiceFilters, "Flt Left", TPlace::Side, 0, "", 0},
    {kPageFlt3L, kPageFltLeft, "Flt3L", TPlace::Side, 0, "", 0},
    {kPageFlt4L, kPageFltLeft, "Flt4L", TPlace::Side, 0, "", 0},
    {kPageFltRight, kPageVoiceFilters, "Flt Right", TPlace::Side, 0, "", 0},
    {kPageFlt3R, kPageFltRight, "Flt3R", TPlace::Side, 0, "", 0},
    {kPageFlt4R, kPageFltRight, "Flt4R", TPlace::Side, 0, "", 0},
    {kPageVoiceFft, kPageMain, "", TPlace::Page, kGroupMain, "FFT", 5},
    {kPageFftLeft, kPageVoiceFft, "FFT Left", TPlace::Side, 0, "", 0},
    {kPageFftRight, kPageVoiceFft, "FFT Right", TPlace::Side, 0, "", 0},
    {kPageVoiceDistortion, kPageMain, "Voice Distortion(All Osc)", TPlace::Page, kGroupMain, "Dist", 6},
    {kPageVoicePitchShift, kPageMain, "", TPlace::Page, kGroupMain, "PShift", 7},
    {kPagePitchShiftLeft, kPageVoicePitchShift, "PitchShift Left", TPlace::Side, 0, "", 0},
    {kPagePitchShiftRight, kPageVoicePitchShift, "PitchShift Right", TPlace::Side, 0, "", 0},
    {kPageMiscGlobal, kPageMain, "Miscellaneous Global Settings", TPlace::Page, kGroupMain, "Misc", 8},
    {kPageTracking, kPageMiscGlobal, "Tracking", TPlace::Side, 0, "", 0},
    {kPageMidi, kPageMiscGlobal, "MIDI", TPlace::Side, 0, "", 0},
};
constexpr int32_t kImagePages[6] = {kPageImage1, kPageImage2, kPageImage3, kPageImage4, kPageImage5, kPageImage6};

// Geometry.
constexpr int32_t kRootHeight = 240, kRootGap = 21, kColumn = 62, kTopStep = 58, kLayerStep = 64, kImageStep = 65;
constexpr int32_t kSubWidth = 710, kSubHeight = 204, kFilterSubHeight = 212, kWaveColumn = 122;
constexpr int32_t kCaptionRoom = 18;
// The oscillator's "Cmd" menu: the next place in its column of page buttons
// (at the top of the root it lay over the pages' titles and sub-page buttons).
constexpr int32_t kOscCmdLeft = 2, kOscCmdTop = 2 + 20 * 10;
// Stage-two pages: their sub-page buttons start right of the page's title.
constexpr int32_t kStage2TitleRoom = 44;
struct TRect {
  int32_t Left, Top, Width, Height;
};
// Room a control takes below and right of its place, by control kind: a knob
// with caption and value, a switch, a meter, else a value box.
constexpr int32_t kKnobControl = 1;
void ControlRoom(int32_t kind, int32_t& w, int32_t& h) {
  TParamDescriptor probe;
  probe.Page = 0;
  probe.ControlKind = kind;
  const TControlClass shape = kind == kKnobControl ? TControlClass::None : ControlClassOf(probe, 1);
  if (kind == kKnobControl) w = 52, h = 62;
  else if (shape == TControlClass::Switch) w = 40, h = 40;
  else if (shape == TControlClass::VuMeter) w = 24, h = 64;
  else w = 72, h = 22;
}

// A panel of the layout by the page id of the card (oscillator pages: the
// oscillator's id; containers and the layer's pages: ids of their own).
int32_t OscNodeId(int32_t osc0, int32_t page) { return kOscPageBase + osc0 * kOscPageStride + page; }

// The page ids of the card's placed parameters as declared (the layout later
// writes panel indices into the descriptors): taken once from the first
// declaration, which every card of the kind repeats.
const std::vector<int32_t>& DeclaredPageIds(const TPAMSynth2& card) {
  static std::vector<int32_t> ids;
  static std::once_flag once;
  std::call_once(once, [&card] {
    ids.assign(static_cast<size_t>(card.ParamCount()), -1);
    for (int32_t i = 0; i < card.ParamCount() && card.IsParamIndex(i); ++i) {
      const TParamDescriptor& d = card.Descriptor(i);
      if (d.ControlKind >= 0 && IsPageId(d.Page)) ids[static_cast<size_t>(i)] = d.Page;
    }
  });
  return ids;
}

// The layout under construction: panels by node id, and their content's extent.
class TTreeBuilder {
 public:
  TTreeBuilder(TEffectEditorLayout& layout) : L(layout) {}

  int32_t Add(int32_t id, int32_t parentId, const std::string& caption) {
    const int32_t parent = parentId < 0 ? 0 : PanelOf(parentId);
    const int32_t panel = L.AddPanel(caption, parent);
    if (static_cast<size_t>(id) >= Panels.size()) Panels.resize(static_cast<size_t>(id) + 1, -1);
    Panels[static_cast<size_t>(id)] = panel;
    return panel;
  }
  int32_t PanelOf(int32_t id) const {
    return id >= 0 && static_cast<size_t>(id) < Panels.size() ? Panels[static_cast<size_t>(id)] : -1;
  }
  TEditorPanel& Rect(int32_t panel) { return L.Panels[static_cast<size_t>(panel)]; }

  TEffectEditorLayout& L;
  std::vector<int32_t> Panels;  // node id -> panel
};

// The skinned editor's page tree: every oscillator's pages, "XSyn" and the
// main page, and the image sources' panels, with their switch buttons.
void PlaceSkinnedPages(TEffectEditorLayout& layout, TTreeBuilder& tree, int32_t left, int32_t width, int32_t rowTop,
                       int32_t rootTop) {
  // Oscillator pages.
  for (int32_t o = 0; o < kOscCount; ++o) {
    const int32_t group0 = 1000 + 10 * o;
    for (const TOscNode& n : kOscNodes) {
      const int32_t id = OscNodeId(o, n.Page);
      const int32_t panel = tree.Add(id, n.Parent < 0 ? -1 : OscNodeId(o, n.Parent), n.Caption);
      if (n.Page == kRoot) {
        layout.SetPanelRect(panel, left, rootTop, width, kRootHeight);
        layout.SetPanelPage(panel, kGroupTop, o + 1);
        layout.PageButtons.push_back({"Osc" + std::to_string(o + 1), kGroupTop, o + 1, panel,
                                      left + 2 + kTopStep * (o + 1), rowTop});
        continue;
      }
      const TEditorPanel parent = layout.Panel(tree.PanelOf(OscNodeId(o, n.Parent)));
      if (n.Place == TPlace::Side) continue;  // placed with its siblings below
      const int32_t group = group0 + n.Row;
      layout.SetPanelPage(panel, group, n.Tag);
      int32_t bl = 0, bt = 0;
      if (n.Row == kRowPages) {
        layout.SetPanelRect(panel, parent.Left + kColumn, parent.Top + 1, parent.Width - kColumn, parent.Height - 4);
        bl = parent.Left + 2, bt = parent.Top + 2 + 20 * n.Tag;
      } else if (n.Row == kRowWave) {
        layout.SetPanelRect(panel, parent.Left + kWaveColumn + kColumn, parent.Top + 2,
                            parent.Width - kWaveColumn - kColumn - 2, parent.Height - 4);
        bl = parent.Left + kWaveColumn, bt = parent.Top + 2 + 20 * n.Tag;
      } else {
        layout.SetPanelRect(panel, parent.Left + 2, parent.Top + 22, kSubWidth,
                            n.Row == kRowFilters ? kFilterSubHeight : kSubHeight);
        bl = parent.Left + 2 + kColumn * n.Tag, bt = parent.Top + 2;
      }
      layout.PageButtons.push_back({n.Button, group, n.Tag, panel, bl, bt});
    }
  }
  // "XSyn" and the main page.
  for (const TCardNode& n : kCardNodes) {
    const int32_t panel = tree.Add(n.Page, n.Parent, n.Caption);
    if (n.Place == TPlace::Side) continue;
    if (n.Parent < 0) {
      layout.SetPanelRect(panel, left, rootTop, width, kRootHeight);
      layout.PageButtons.push_back({n.Button, n.Group, n.Tag, panel, left + 2 + kTopStep * n.Tag, rowTop});
    } else {
      const TEditorPanel parent = layout.Panel(tree.PanelOf(n.Parent));
      layout.SetPanelRect(panel, parent.Left + kColumn, parent.Top + 1, parent.Width - kColumn, parent.Height - 4);
      const int32_t top = parent.Top + (n.Group == kGroupXSyn ? 22 : 2) + 20 * n.Tag;
      layout.PageButtons.push_back({n.Button, n.Group, n.Tag, panel, parent.Left + 2, top});
    }
    layout.SetPanelPage(panel, n.Group, n.Tag);
  }
  // One panel per image source, switched by a row of buttons.
  const TEditorPanel images = layout.Panel(tree.PanelOf(kPageImages));
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t panel = tree.Add(kImagePages[i], kPageImages, "");
    layout.SetPanelRect(panel, images.Left + 2, images.Top + 22, images.Width - 24, images.Height - 24);
    layout.SetPanelPage(panel, kGroupImages, i);
    layout.PageButtons.push_back(
        {"Img" + std::to_string(i + 1), kGroupImages, i, panel, images.Left + 2 + kImageStep * i, images.Top + 2});
  }
}

// What the card's placed parameters take on each panel: the extent right
// and down (in the panel's pixels) and each control's room.
struct TPanelContent {
  std::vector<std::pair<int32_t, int32_t>> Extent;
  std::vector<std::vector<TRect>> Own;
};

// Every placed parameter of the card onto its panel (by its declared page
// id; none while the editor is not skinned) among `panels` panels.
TPanelContent PlaceDeclaredParams(TPAMSynth2& card, const std::vector<int32_t>& declared, const TTreeBuilder& tree,
                                  size_t panels) {
  const int32_t count = std::min<int32_t>(card.ParamCount(), static_cast<int32_t>(declared.size()));
  TPanelContent content{std::vector<std::pair<int32_t, int32_t>>(panels + 1, {0, 0}),
                        std::vector<std::vector<TRect>>(panels + 1)};
  auto& extent = content.Extent;
  auto& own = content.Own;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = declared[static_cast<size_t>(i)];
    if (id < 0) continue;
    TParamDescriptor& d = card.Descriptor(i);
    const int32_t osc = id >= kOscPageBase ? (id - kOscPageBase) / kOscPageStride : -1;
    const int32_t node = osc >= 0 ? OscNodeId(osc, (id - kOscPageBase) % kOscPageStride) : id;
    d.Page = card.SkinnedEditor ? tree.PanelOf(node) : -1;
    if (d.Page < 0) continue;
    int32_t w = 0, h = 0;
    ControlRoom(d.ControlKind, w, h);
    auto& e = extent[static_cast<size_t>(d.Page)];
    e.first = std::max(e.first, d.Left + w);
    e.second = std::max(e.second, d.Top + h);
    // A caption drawn left of its box takes room left of the control's place
    // (about six pixels a letter).
    int32_t captionLeft = 0;
    if (d.ControlKind != 1 && HorizontalAlignment(d.GuiFlags) == THorzAlign::Left)
      captionLeft = 6 * static_cast<int32_t>(d.Caption.size()) + 2;
    own[static_cast<size_t>(d.Page)].push_back({d.Left - captionLeft, d.Top, w + captionLeft, h});
  }
  return content;
}

// Every panel sized to hold its controls, its side panels placed beside
// them, and every panel grown to hold the panels inside it.
void FitPanels(TEffectEditorLayout& layout, const TPanelContent& content, size_t chainEnd) {
  const auto& extent = content.Extent;
  const auto& own = content.Own;
  // The width a panel shown with its parent needs: its controls', or its own side panels' side by side.
  std::function<int32_t(size_t)> need = [&](size_t k) {
    int32_t sides = 2;
    for (size_t c = k + 1; c < layout.Panels.size(); ++c)
      if (layout.Panels[c].Parent == static_cast<int32_t>(k) && layout.Panels[c].PageGroup == 0) sides += need(c) + 2;
    return std::max({60, extent[k].first + 4, sides});
  };
  // The height a panel shown with its parent needs: its controls', or its own side panels' in a row.
  std::function<int32_t(size_t)> needHeight = [&](size_t k) {
    int32_t sides = 0;
    for (size_t c = k + 1; c < layout.Panels.size(); ++c)
      if (layout.Panels[c].Parent == static_cast<int32_t>(k) && layout.Panels[c].PageGroup == 0)
        sides = std::max(sides, kCaptionRoom + needHeight(c) + 2);
    return std::max({20, extent[k].second + 4, sides});
  };
  // Panels shown with their parent, each at the highest, then leftmost, place
  // clear of the parent's own controls and of the panels placed before it
  // (beside the controls where the page has room, so a page is no taller
  // than its content needs); one too wide for any goes under everything.
  auto placeSides = [&](int32_t parentPanel) {
    const TEditorPanel parent = layout.Panel(parentPanel);
    std::vector<TRect> taken;
    for (const TRect& r : own[static_cast<size_t>(parentPanel)])
      taken.push_back({parent.Left + r.Left, parent.Top + r.Top, r.Width, r.Height});
    const int32_t left = parent.Left + 2, right = parent.Right() - 2, top = parent.Top + kCaptionRoom;
    for (size_t k = 2; k < layout.Panels.size(); ++k) {
      TEditorPanel& p = layout.Panels[k];
      if (p.Parent != parentPanel || p.PageGroup != 0 || p.Width > 0) continue;
      const int32_t w = need(k), h = needHeight(k);
      std::vector<int32_t> xs{left}, ys{top};
      for (const TRect& t : taken) {
        xs.push_back(t.Left + t.Width + 2);
        ys.push_back(t.Top + t.Height + 2);
      }
      auto clear = [&](int32_t x, int32_t y) {
        if (x < left || x + w > right || y < top) return false;
        for (const TRect& t : taken)
          if (x < t.Left + t.Width + 2 && t.Left < x + w + 2 && y < t.Top + t.Height + 2 && t.Top < y + h + 2)
            return false;
        return true;
      };
      int32_t bx = -1, by = -1;
      for (int32_t y : ys)
        for (int32_t x : xs)
          if ((by < 0 || y < by || (y == by && x < bx)) && clear(x, y)) bx = x, by = y;
      if (by < 0) {
        bx = left;
        by = top;
        for (const TRect& t : taken) by = std::max(by, t.Top + t.Height + 2);
      }
      p.Left = bx;
      p.Top = by;
      p.Width = w;
      p.Height = h;
      taken.push_back({bx, by, w, h});
    }
  };
  for (size_t k = chainEnd; k < layout.Panels.size(); ++k) {
    TEditorPanel& p = layout.Panels[k];
    if (p.Width <= 0) continue;
    // A panel holds its own controls; then its side panels go beside them.
    p.Width = std::max(p.Width, extent[k].first + 4);
    p.Height = std::max(p.Height, extent[k].second + 4);
    placeSides(static_cast<int32_t>(k));
  }
  // Every panel holds the panels inside it (children come after their parents).
  for (size_t k = layout.Panels.size(); k-- > chainEnd;) {
    const TEditorPanel c = layout.Panels[k];
    if (c.Parent < static_cast<int32_t>(chainEnd)) continue;
    TEditorPanel& q = layout.Panels[static_cast<size_t>(c.Parent)];
    q.Width = std::max(q.Width, c.Right() + 2 - q.Left);
    q.Height = std::max(q.Height, c.Bottom() + 2 - q.Top);
  }
}

}  // namespace

TEffectEditorLayout TPAMSynth2::BuildEditorLayout() {
  const std::vector<int32_t>& declared = DeclaredPageIds(*this);
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  const TEditorPanel title = layout.TitlePanel();
  const int32_t left = title.Left, width = title.Width;

  // The effect chain first (its pages are numbered from the layer's base); moved under the rest at the end.
  const size_t chainPanels = layout.Panels.size();
  const bool chain = ChainPageBase == kXspChainPageBase && AddChainPages(layout, 1);
  const size_t chainEnd = layout.Panels.size(), chainButtons = layout.PageButtons.size(),
               chainAreas = layout.Areas.size();
  std::erase_if(layout.SubPresetButtons,
                [this](const TEditorSubPresetButton& b) { return !FindSubPresetGroup(b.Group); });

  TTreeBuilder tree(layout);
  const int32_t rowTop = title.Bottom() + 2;
  const int32_t rootTop = title.Bottom() + kRootGap;
  int32_t masterTop = title.Bottom() + 2;

  // The layer's pages: their parameters, from the layer's hooks.
  CreateSPGUIBackground();
  ArrangeSPGui();
  BuildSPGuiControls();

  if (SkinnedEditor) {
    PlaceSkinnedPages(layout, tree, left, width, rowTop, rootTop);
    masterTop = rootTop + kRootHeight + 2;
  }

  // Every placed parameter of the card onto its panel.
  PagePanels = tree.Panels;
  const TPanelContent content = PlaceDeclaredParams(*this, declared, tree, layout.Panels.size());
  FitPanels(layout, content, chainEnd);
  if (SkinnedEditor)
    for (size_t k = chainEnd; k < layout.Panels.size(); ++k)
      masterTop = std::max(masterTop, layout.Panels[k].Bottom() + 2);

  // The layer's pages and the step sequencers: switched by a row under the pages.
  const int32_t buttonsTop = masterTop;
  const auto [bottom, layerWidth] = PlaceLayerPages(layout, SkinnedEditor ? tree.PanelOf(kLayerEnv) : -1,
                                                    SkinnedEditor ? tree.PanelOf(kPageGlobalLfo) : -1, left, width,
                                                    buttonsTop);

  if (SkinnedEditor) {
    AddEditorControls(layout);
    layout.AddPresetControls();
    layout.Areas.push_back({kGroupTop, left, rootTop, left + width, masterTop - 2});
    const TEditorPanel main = layout.Panel(tree.PanelOf(kPageMain));
    layout.Areas.push_back({kGroupMain, main.Left + kColumn, main.Top, main.Right(), main.Bottom()});
  }
  layout.Areas.push_back({kGroupLayer, left, buttonsTop - 1, left + layerWidth, bottom + 1});

  // The chain under everything.
  xsp::FinishEditorLayout(layout, chain ? bottom + 2 - title.Bottom() : 0, chainPanels, chainEnd, chainButtons,
                          chainAreas, title.Width, 160);
  // The top row's pages (at least kRootHeight high) and the layer's pages
  // are as tall as the page shown: what each page shows besides its own pages.
  if (SkinnedEditor) {
    SetOwnHeights(layout, chainEnd);
    layout.FollowGroups = {kGroupTop, kGroupLayer};
  }
  return layout;
}

// The layer's pages (the envelopes and LFOs on the main page when it is
// built: envPanel, lfoPanel, else -1), the second stage's and the step
// sequencers' pages, switched by a row at buttonsTop; the pages' bottom and width.
std::pair<int32_t, int32_t> TPAMSynth2::PlaceLayerPages(TEffectEditorLayout& layout, int32_t envPanel, int32_t lfoPanel,
                                                        int32_t left, int32_t width, int32_t buttonsTop) {
  std::vector<TParamPage> pages;
  std::vector<int32_t> fixedPanel;
  // The second stage's pages after the layer's own; its modulation page
  // takes the first matrix's parameters.
  std::vector<int32_t> vmodParams;
  for (const TXSPPage& p : SPPages)
    if (p.Visible && p.Caption == "VMod")
      for (int32_t i : p.Params)
        if (IsParamIndex(i)) vmodParams.push_back(i);
  const std::vector<xsp::TStage2Page> stage2 = xsp::Stage2EditorPages(*this, vmodParams);
  for (const TXSPPage& p : SPPages) {
    if (!p.Visible || p.Params.empty()) continue;
    if (!stage2.empty() && p.Caption == "VMod") continue;
    TParamPage page{p.Caption, {}};
    for (int32_t i : p.Params)
      if (IsParamIndex(i)) page.Params.push_back(i);
    int32_t panel = -1;
    if (p.Caption == "Env") panel = envPanel;
    if (p.Caption == "LFO") panel = lfoPanel;
    pages.push_back(std::move(page));
    fixedPanel.push_back(panel);
  }
  constexpr TParamGrid kGrid{.FirstLeft = 30, .FirstTop = 34, .CellWidth = 56, .CellHeight = 62};
  const int32_t pagesTop = buttonsTop + 20;
  int32_t k = 0;
  std::vector<int32_t> layerPanels;
  for (size_t p = 0; p < pages.size(); ++p) {
    int32_t panel = fixedPanel[p];
    const bool own = panel < 0;
    if (own) {
      panel = layout.AddPanel(pages[p].Caption);
      layout.SetPanelPage(panel, kGroupLayer, k);
      layout.PageButtons.push_back(
          {pages[p].Caption, kGroupLayer, k, panel, left + 2 + kLayerStep * k, buttonsTop});
      layerPanels.push_back(panel);
      ++k;
    }
    const TEditorPanel& r = layout.Panel(panel);
    PlaceParamPages({pages[p]}, panel, own ? width : r.Width, [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); },
                    kGrid);
  }
  const int32_t gridHeight = ParamPagesHeight(ParamPageRows(pages, width, kGrid), kGrid);
  for (int32_t panel : layerPanels) layout.SetPanelRect(panel, left, pagesTop, width, gridHeight);
  for (const xsp::TStage2Page& page : stage2) {
    const int32_t panel = layout.AddPanel(page.Caption);
    layout.SetPanelPage(panel, kGroupLayer, k);
    layout.PageButtons.push_back({page.Caption, kGroupLayer, k, panel, left + 2 + kLayerStep * k, buttonsTop});
    layerPanels.push_back(panel);
    ++k;
    AddStage2Page(layout, panel, page, left, pagesTop, width);
  }
  if (MarpPresent || Seq64Count > 0) {
    const int32_t seq = layout.AddPanel("Seq");
    layout.SetPanelRect(seq, left, pagesTop, width, gridHeight);
    layout.SetPanelPage(seq, kGroupLayer, k);
    layout.PageButtons.push_back({"Seq", kGroupLayer, k, seq, left + 2 + kLayerStep * k, buttonsTop});
    layerPanels.push_back(seq);
    AddStepSequencerPages(layout, seq);
  }
  int32_t layerHeight = gridHeight, layerWidth = width;
  for (int32_t p : layerPanels) {
    layerHeight = std::max(layerHeight, layout.Panel(p).Height);
    layerWidth = std::max(layerWidth, layout.Panel(p).Width);
  }
  for (int32_t p : layerPanels) layout.SetPanelRect(p, left, pagesTop, layerWidth, layerHeight);
  return {pagesTop + layerHeight, layerWidth};
}

void TPAMSynth2::SetOwnHeights(TEffectEditorLayout& layout, size_t firstPanel) const {
  const size_t n = layout.Panels.size();
  std::vector<int32_t> own(n, 20);
  auto hold = [&](int32_t panel, int32_t bottom) {
    if (panel >= static_cast<int32_t>(firstPanel) && static_cast<size_t>(panel) < n)
      own[static_cast<size_t>(panel)] = std::max(own[static_cast<size_t>(panel)], bottom);
  };
  for (int32_t i = 0; i < ParamCount() && IsParamIndex(i); ++i) {
    const TParamDescriptor& d = Descriptor(i);
    if (d.Page < 0 || d.ControlKind < 0) continue;
    int32_t w = 0, h = 0;
    ControlRoom(d.ControlKind, w, h);
    hold(d.Page, d.Top + h + 4);
  }
  for (const TEditorControl& c : layout.Controls) hold(c.Panel, c.Top + c.Height + 2);
  for (const TEditorSelector& s : layout.Selectors) hold(s.Panel, s.Top + 18);
  for (const TEditorSubPresetButton& b : layout.SubPresetButtons) hold(b.Panel, b.Top + 18);
  for (const TEditorPageButton& b : layout.PageButtons)
    if (b.Panel > 0 && static_cast<size_t>(b.Panel) < n) {
      const int32_t parent = layout.Panels[static_cast<size_t>(b.Panel)].Parent;
      if (parent > 0) hold(parent, b.Top - layout.Panels[static_cast<size_t>(parent)].Top + 18);
    }
  for (size_t k = firstPanel; k < n; ++k) {
    const TEditorPanel& p = layout.Panels[k];
    if (p.PageGroup == 0 && p.Parent > 0) hold(p.Parent, p.Bottom() - layout.Panels[static_cast<size_t>(p.Parent)].Top + 2);
  }
  for (size_t k = firstPanel; k < n; ++k) {
    TEditorPanel& p = layout.Panels[k];
    p.OwnHeight = std::min(p.Height, p.Parent == 0 && p.PageGroup == kGroupTop ? std::max(own[k], kRootHeight) : own[k]);
  }
}

void TPAMSynth2::AddStage2Page(TEffectEditorLayout& layout, int32_t panel, const xsp::TStage2Page& page,
                               int32_t left, int32_t top, int32_t width) {
  // A row of sub-page buttons (wrapping), the sub-pages under it: an
  // envelope's drawn shape, a map's table or the pads on top, the parameters' knobs below.
  constexpr int32_t kStep = 62, kRow = 18, kPad = 100, kPadStep = 106, kMapW = 434, kMapH = 120;
  const int32_t perRow = std::max(1, (width - 4 - kStage2TitleRoom) / kStep);
  const auto subs = static_cast<int32_t>(page.Subs.size());
  const int32_t subTop = top + 2 + kRow * ((subs + perRow - 1) / perRow) + 2;
  int32_t bottom = subTop;
  for (int32_t n = 0; n < subs; ++n) {
    const xsp::TStage2SubPage& sub = page.Subs[static_cast<size_t>(n)];
    const int32_t p = layout.AddPanel("", panel);
    layout.SetPanelPage(p, page.Group, n);
    layout.PageButtons.push_back(
        {sub.Caption, page.Group, n, p, left + 2 + kStage2TitleRoom + kStep * (n % perRow), top + 2 + kRow * (n / perRow)});
    int32_t knobsTop = 34;
    if (sub.Envelope >= 0) {
      TEditorControl c;
      c.Kind = TEditorControlKind::EnvelopeEditor;
      c.Panel = p;
      c.Tag = sub.Envelope;
      c.Left = 2, c.Top = 2, c.Width = kEnvW, c.Height = kEnvH;
      c.GetEnvelope = [this, id = sub.Envelope](bool create) { return xsp::EnvelopeEditorData(*this, id, create); };
      layout.Controls.push_back(std::move(c));
      knobsTop += kEnvH + 2;
    }
    if (sub.Map >= 0) {
      // The voices read this map: the editor draws into it in place, under the card's lock.
      TEditorControl c;
      c.Kind = TEditorControlKind::ValueArrayEditor;
      c.Panel = p;
      c.Caption = "Map " + sub.Caption;
      c.Tag = sub.Map;
      c.Left = 48, c.Top = 2, c.Width = std::min(width - 54, kMapW), c.Height = kMapH;  // the caption at its left
      c.GetMap = [this, n = sub.Map](bool create) { return XspMap(n, create); };
      layout.Controls.push_back(std::move(c));
      knobsTop += kMapH + 2;
    }
    if (sub.Pads) {
      for (int32_t pad = 0; pad < xsp::kPads; ++pad) {
        TEditorControl c;
        c.Kind = TEditorControlKind::MultiController;
        c.Panel = p;
        c.Caption = pad < 3 ? "XY" + std::to_string(pad + 1) : "ABCD" + std::to_string(pad - 2);
        c.Tag = pad;
        c.Mode = pad < 3 ? 2 : 0;
        c.Left = 2 + kPadStep * pad, c.Top = 2, c.Width = kPad, c.Height = kPad;
        layout.Controls.push_back(std::move(c));
      }
      knobsTop += kPad + 2;
    }
    const TParamGrid grid{.FirstLeft = 30, .FirstTop = knobsTop, .CellWidth = 56, .CellHeight = 62};
    const std::vector<TParamPage> knobs{{sub.Caption, sub.Params}};
    PlaceParamPages(knobs, p, width - 4, [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); }, grid);
    const int32_t height = ParamPagesHeight(ParamPageRows(knobs, width - 4, grid), grid);
    layout.SetPanelRect(p, left + 2, subTop, width - 4, height);
    bottom = std::max(bottom, subTop + height);
  }
  layout.SetPanelRect(panel, left, top, width, bottom + 2 - top);
  layout.Areas.push_back({page.Group, left, top, left + width, bottom + 2});
}

int32_t TPAMSynth2::PanelOfPage(int32_t osc0, int32_t page) const {
  const int32_t id = osc0 < 0 ? page : OscNodeId(osc0, page);
  return id >= 0 && static_cast<size_t>(id) < PagePanels.size() ? PagePanels[static_cast<size_t>(id)] : -1;
}

TSPImageSource* TPAMSynth2::EditorImage(int32_t i) {
  TOscillatorImage* image = Image(i);
  if (!image) return nullptr;
  if (ImageSources_.size() < Images.size()) ImageSources_.resize(Images.size());
  auto& source = ImageSources_[static_cast<size_t>(i)];
  if (!source) source = std::make_unique<TOscillatorImageSource>(*image);
  return source.get();
}

void TPAMSynth2::AddEditorControls(TEffectEditorLayout& layout) {
  auto selector = [&layout](int32_t panel, const char* caption, int32_t l, int32_t t, std::function<TMenuModel()> f) {
    if (panel < 0) return;
    TEditorSelector s;
    s.Caption = caption;
    s.Panel = panel;
    s.Left = l;
    s.Top = t;
    s.BuildMenu = std::move(f);
    layout.Selectors.push_back(std::move(s));
  };
  auto control = [&layout](TEditorControlKind kind, int32_t panel, const std::string& caption, int32_t tag, int32_t l,
                           int32_t t, int32_t w, int32_t h) -> TEditorControl* {
    if (panel < 0) return nullptr;
    TEditorControl c;
    c.Kind = kind;
    c.Panel = panel;
    c.Caption = caption;
    c.Tag = tag;
    c.Left = l, c.Top = t, c.Width = w, c.Height = h;
    layout.Controls.push_back(std::move(c));
    return &layout.Controls.back();
  };
  // Images: an image editor on each image panel, bound to the picture of its number.
  for (int32_t i = 0; i < 6; ++i)
    if (auto* c = control(TEditorControlKind::OscImageEditor, PanelOfPage(-1, kImagePages[i]), "", i, 2, 2, 200, 200)) {
      c->OnChange = [this](int32_t) { RedrawEditor(); };
    }
  for (int32_t o = 0; o < kOscCount; ++o) {
    for (const TMapEditorRow& m : kMapEditors)
      if (auto* c = control(TEditorControlKind::ValueArrayEditor, PanelOfPage(o, Pg(P::HarmonicsLevels)), m.Caption,
                            EditorTag(o, m.Slot + kMapTagOffset), 40, m.Top, 434, m.Height)) {
        c->GetMap = [this, o, slot = m.Slot](bool create) { return OscMap(CurrentProgram, o, create, slot); };
        c->OnChange = [this, o, slot = m.Slot](int32_t) {
          BindOscMap(o, slot);
          RedrawEditor();
        };
      }
    selector(PanelOfPage(o, kRoot), "Cmd", kOscCmdLeft, kOscCmdTop, [this, o] { return BuildOscPresetMenu(o); });
    for (const TEnvelopeEditorRow& e : kEnvelopeEditors)
      if (auto* c = control(TEditorControlKind::EnvelopeEditor, PanelOfPage(o, e.Page), "", EditorTag(o, e.Slot),
                            e.Left, e.Top, e.Width, e.Height)) {
        c->GetEnvelope = [this, o, slot = e.Slot](bool create) { return OscEnvelope(CurrentProgram, o, create, slot); };
        c->OnChange = [this, o, slot = e.Slot](int32_t) {
          BindOscEnvelope(o, slot);
          RedrawEditor();
        };
      }
    // The PAM row: three menus, then a button per command.
    const int32_t pam = PanelOfPage(o, Pg(P::Pam));
    selector(pam, "Compose", 6, 200, [this, o] { return BuildPAMComposeMenu(o); });
    selector(pam, "Reset", 64, 200, [this, o] { return BuildPAMResetMenu(o); });
    selector(pam, "Wave", 122, 200, [this, o] { return BuildPAMWaveMenu(o); });
    int32_t x = 180;
    for (const auto& [caption, command] : PAMButtons()) {
      if (auto* c = control(TEditorControlKind::Button, pam, caption, command, x, 200, 0, 0))
        c->OnClick = [this, o](int32_t tag) { PAMRandomize(o, tag); };
      x += 58;
    }
  }
  for (int32_t m = 0; m < 3; ++m) {
    const int32_t panel = PanelOfPage(-1, kPageFM + m);
    if (panel < 0) continue;
    const TEditorPanel& p = layout.Panel(panel);
    selector(panel, "Cmd", p.Width - 58, 2, [this, m] { return BuildMatrixMenu(m); });
  }
  if (auto* c = control(TEditorControlKind::TextEditor, PanelOfPage(-1, kPageOscMix), "", 0, 470, 110, 232, 112)) {
    c->GetText = [this](bool) { return &ProgramNoteText(CurrentProgram); };
    c->OnChange = [this](int32_t) { RedrawEditor(); };
  }
}
