// The editor pages of TSynthCardSeq64Synth: the "Marp" page with its "Arp"
// and "Strum" sub-pages and one "Seq" page per sequencer, their switch
// buttons, menu buttons and "Preset" buttons, and the value box of every
// parameter of those blocks.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/voices/SynthCardSeq64Synth.h"
#include "plugin/ParamDescriptor.h"

using namespace stepseq;

namespace {

// The theme's small value box and the editor's buttons (pixels).
constexpr int32_t kBoxWidth = 46, kBoxHeight = 12, kButtonWidth = 52, kButtonHeight = 16;
constexpr int32_t kMargin = 4;
// Value box kinds: 25 opens the value menu on a press, 23 is a plain box.
constexpr int32_t kMenuBox = 25, kBox = 23;
// Caption left of the box, centred on it; or right of it (the Seq pages'
// arp column, whose captions would otherwise run under the menu buttons).
constexpr uint32_t kBoxFlags = 0x22, kCaptionRight = 0x24;
// Page-switch buttons: the row on the main page, right of its title, and how far apart.
constexpr int32_t kSwitchTop = 2, kSwitchLeft = 32, kSwitchStep = 60;
// The pages on the main page: left as stored, their top below the switch
// row (a stored top of 8 would put the row over the pages' first row).
constexpr int32_t kPageLeft = 2, kPageTop = kSwitchTop + kButtonHeight + 2, kPageHeight = 400;
// The sub-pages' stored lefts and sizes (a page grows to hold its boxes).
// They stand below the Marp's lane grid, Strum first: at their stored tops
// they would lie over the grid.
constexpr int32_t kStrumLeft = 400, kStrumWidth = 40, kStrumHeight = 40;
constexpr int32_t kArpLeft = 252, kArpWidth = 136, kArpHeight = 77;
// The theme's panel styles of the Seq pages; the Marp page takes the next.
constexpr int32_t kSeqPageStyle = 5;

struct TBox {
  const char* Caption;
  int32_t Setting;
  int32_t Kind;
  int32_t Left, Top;
  uint32_t Flags = kBoxFlags;
};

// The Marp page's settings.
constexpr TBox kMarpBoxes[] = {
    {"", kMarpOn, kMenuBox, 37, 2},                 {"Steps", kMarpSteps, kMenuBox, 122, 2},
    {"TUnit", kMarpUnit, kMenuBox, 200, 2},         {"PitchM", kMarpPitchMode, kMenuBox, 282, 2},
    {"Oct", kMarpOct, kMenuBox, 352, 2},            {"Mode", kMarpMode, kMenuBox, 430, 2},
    {"Diat", kMarpDiatonic, kMenuBox, 504, 2},      {"Diat%", kMarpDiatChance, kBox, 584, 2},
    {"Diat?", kMarpDiatonicMode, kMenuBox, 662, 2}, {"Key", kMarpKeySig, kMenuBox, 733, 2},
    {"Len", kMarpLen, kBox, 38, 20},                {"LenF", kMarpLenF, kBox, 38, 33},
    {"Swing", kMarpSwing, kBox, 38, 46},            {"Glide", kMarpGlide, kBox, 38, 59},
    {"Tune", kMarpTune, kBox, 113, 20},             {"Gain", kMarpGain, kBox, 113, 33},
    {"Poly", kMarpVoices, kMenuBox, 113, 46},       {"Leg.", kMarpFirstEnv, kMenuBox, 113, 59},
    {"Send", kMarpSendWhat, kMenuBox, 193, 20},     {"OLap", kMarpOverlapMode, kMenuBox, 193, 33},
    {"SM1?", kMarpMod1Type, kMenuBox, 193, 46},     {"SM1", kMarpMod1Number, kBox, 193, 59},
    {"SM2?", kMarpMod2Type, kMenuBox, 276, 20},     {"SM2", kMarpMod2Number, kBox, 276, 33},
    {"Mod+", kMarpSmartMod, kMenuBox, 276, 46},     {"Mix", kMarpEnvMix, kBox, 276, 59},
    {"Atk", kMarpEnvAttack, kBox, 348, 20},         {"Dcy", kMarpEnvDecay, kBox, 348, 33},
    {"Sus", kMarpEnvSustain, kBox, 348, 46},        {"Rel", kMarpEnvRelease, kBox, 348, 59},
};
constexpr TBox kArpBoxes[] = {
    {"Chord", kMarpArp, kMenuBox, 60, 4},
    {"Mode", kMarpArpMode, kMenuBox, 138, 4},
    {"Arp%", kMarpArpChance, kBox, 218, 4},
    {"Shift", kMarpArpOffset, kBox, 293, 4},
};
constexpr TBox kStrumBoxes[] = {
    {"Chord", kMarpStrumChord, kMenuBox, 73, 4},
    {"Mode", kMarpStrumMode, kMenuBox, 150, 4},
    {"Speed", kMarpStrumSpacing, kBox, 231, 4},
    {"Diat", kMarpStrumDiatonic, kMenuBox, 301, 4},
};

// A Seq page's settings (the first column one pixel in from the stored
// place, so "XMode" stays inside the page).
constexpr TBox kSeqBoxes[] = {
    {"", kS64Power, kMenuBox, 37, 2},          {"Mode", kS64Mode, kMenuBox, 118, 2},
    {"Oct", kS64Oct, kMenuBox, 206, 2},        {"TUnit", kS64Unit, kMenuBox, 290, 2},
    {"Steps", kS64Steps, kMenuBox, 376, 2},    {"PchM", kS64PtchM, kMenuBox, 454, 2},
    {"LvlM", kS64LevlM, kMenuBox, 528, 2},     {"2P", kS64ToPitch, kBox, 592, 2},
    {"Arp", kS64ArpChord, kMenuBox, 702, 4, kCaptionRight},   {"ArpM", kS64ArpMode, kMenuBox, 702, 17, kCaptionRight},
    {"Arp%", kS64ArpChance, kBox, 702, 30, kCaptionRight},    {"Diat", kS64Diatonic, kMenuBox, 702, 43, kCaptionRight},
    {"Diat%", kS64DiatChance, kBox, 702, 56, kCaptionRight},  {"Key", kS64KeySig, kMenuBox, 702, 69, kCaptionRight},
    {"Len", kS64Len, kBox, 37, 20},            {"LenF", kS64LenF, kBox, 37, 33},
    {"Swing", kS64Swing, kBox, 37, 46},        {"Glide", kS64Glide, kBox, 37, 59},
    {"XMode", kS64XMode, kMenuBox, 37, 72},    {"G-On", kS64Gate, kBox, 120, 20},
    {"G-Off", kS64GateOff, kBox, 120, 33},     {"G-Amt", kS64GateAmt, kBox, 120, 46},
    {"LvlAmt", kS64LvlAmt, kBox, 120, 59},     {"SE-G", kS64SeToGate, kBox, 120, 72},
    {"SE-P", kS64SeToPitch, kBox, 204, 20},    {"SE-L", kS64SeToLevel, kBox, 204, 33},
    {"SE+P", kS64SeToPitchAdd, kBox, 204, 46}, {"SELen", kS64SeToLenMode, kMenuBox, 204, 59},
    {"LX*", kS64SeLenXMul, kBox, 204, 72},     {"Rst", kS64RstNew, kMenuBox, 288, 20},
    {"Rst+", kS64Rtrg, kMenuBox, 288, 33},     {"G-E", kS64GtEnvAmt, kBox, 288, 46},
    {"G-E+", kS64GtEnvBase, kBox, 288, 59},    {"L-E", kS64LvlEAmt, kBox, 288, 72},
    {"L-E+", kS64LvlEBase, kBox, 368, 20},     {"P-E", kS64PtchEAmt, kBox, 368, 33},
    {"P-E+", kS64PtchEBase, kBox, 368, 46},    {"OffG", kS64StpOffGate, kBox, 368, 59},
    {"Dly", kS64Dly, kBox, 368, 72},           {"Atk", kS64Atk, kBox, 448, 20},
    {"Peak", kS64Peak, kBox, 448, 33},         {"Rls", kS64Rls, kBox, 448, 46},
    {"Spc", kS64Space, kBox, 448, 59},         {"Srnd", kS64SpaceRandom, kMenuBox, 448, 72},
    {"Loop", kS64Cycles, kBox, 528, 20},       {"E?", kS64EnvType, kMenuBox, 528, 33},
    {"Crv*", kS64SeCurveMul, kBox, 528, 46},   {"Mid*", kS64SeCenterMul, kBox, 528, 59},
    {"Amp*", kS64SeAmpMul, kBox, 528, 72},
};

// The lane grids: one column per step, 16 steps to a row.
struct TLaneGrid {
  int32_t Lanes, FirstTop, RowStep;
  const char* Captions[kMarpLanes];  // beside the lanes of a row's first column
};
constexpr TLaneGrid kMarpGrid{kMarpLanes, 92, 92, {"", "Pch", "Len", "Gld", "Bnd", "SM1", "SM2"}};
constexpr TLaneGrid kSeqGrid{kSeq64Lanes, 102, 66, {"", "LenX", "Crv", "Mid", "Amp"}};
// The lanes' captions ("LenX") stand left of the first column, inside the page.
constexpr int32_t kLaneLeft = 29, kLaneColumn = 47, kLaneStep = 13, kStepsPerRow = 16;

// What a page needs to hold what stands on it (page pixels).
struct TExtent {
  int32_t Right = 0, Bottom = 0;
  void Hold(int32_t left, int32_t top, int32_t width, int32_t height) {
    Right = std::max(Right, left + width + kMargin);
    Bottom = std::max(Bottom, top + height + kMargin);
  }
};

// Places the boxes of one block's settings on page; param(j) is setting j's parameter.
template <size_t N, class F>
void PlaceBoxes(TDSPBasePlugin& card, const TBox (&boxes)[N], int32_t page, F&& param, TExtent& extent) {
  for (const TBox& b : boxes) {
    const int32_t p = param(b.Setting);
    if (!card.IsParamIndex(p)) continue;
    PlaceControl(card.Descriptor(p), b.Kind, page, b.Left, b.Top, 0, b.Caption, b.Flags);
    extent.Hold(b.Left, b.Top, kBoxWidth, kBoxHeight);
  }
}

// Places the lane grid of a block whose step s, lane l is param(lanes * s + l).
template <class F>
void PlaceLanes(TDSPBasePlugin& card, const TLaneGrid& grid, int32_t page, F&& param, TExtent& extent) {
  for (int32_t s = 0; s < kSteps64; ++s) {
    const int32_t column = s % kStepsPerRow;
    const int32_t left = kLaneLeft + kLaneColumn * column;
    for (int32_t l = 0; l < grid.Lanes; ++l) {
      const int32_t p = param(grid.Lanes * s + l);
      if (!card.IsParamIndex(p)) continue;
      const int32_t top = grid.FirstTop + grid.RowStep * (s / kStepsPerRow) + kLaneStep * l;
      PlaceControl(card.Descriptor(p), kBox, page, left, top, 0, column == 0 ? grid.Captions[l] : "", kBoxFlags);
      extent.Hold(left, top, kBoxWidth, kBoxHeight);
    }
  }
}

// A button of the page that opens menu (built when it opens).
void AddMenuButton(TEffectEditorLayout& layout, int32_t page, const char* caption, int32_t left, int32_t top,
                   std::function<TMenuModel()> menu, TExtent& extent) {
  TEditorSelector s;
  s.Caption = caption;
  s.Panel = page;
  s.Left = left;
  s.Top = top;
  s.BuildMenu = std::move(menu);
  layout.Selectors.push_back(std::move(s));
  extent.Hold(left, top, kButtonWidth, kButtonHeight);
}

void AddPresetButton(TEffectEditorLayout& layout, int32_t page, int32_t group, int32_t left, int32_t top,
                     TExtent& extent) {
  layout.SubPresetButtons.push_back({"Preset", page, group, left, top});
  extent.Hold(left, top, kButtonWidth, kButtonHeight);
}

}  // namespace

void TSynthCardSeq64Synth::AddStepSequencerPages(TEffectEditorLayout& layout, int32_t mainPage) {
  MarpPage = ArpPage = StrumPage = -1;
  Seq64Page.fill(-1);
  if (mainPage <= 0 || !layout.ValidPanel(mainPage)) return;

  // The pages: the Marp with its two sub-pages, then one per sequencer.
  std::vector<std::pair<int32_t, std::string>> pages;  // panel, switch caption
  if (MarpPresent) {
    MarpPage = layout.AddPanel("Marp", mainPage);
    ArpPage = layout.AddPanel("Arp", MarpPage);
    StrumPage = layout.AddPanel("Strum", MarpPage);
    pages.emplace_back(MarpPage, "Marp");
  }
  for (int32_t i = 0; i < Seq64Count; ++i)
    if (Seq64Enabled[static_cast<size_t>(i)]) {
      Seq64Page[static_cast<size_t>(i)] = layout.AddPanel("Seq", mainPage);
      pages.emplace_back(Seq64Page[static_cast<size_t>(i)], "Seq64x" + std::to_string(i + 1));
    }
  if (pages.empty()) return;

  // What stands on them, and what each needs.
  TExtent marp, arp, strum;
  if (MarpPresent) {
    auto setting = [this](int32_t j) { return SettingParam(kMarpTarget, j); };
    PlaceBoxes(*this, kMarpBoxes, MarpPage, setting, marp);
    PlaceBoxes(*this, kArpBoxes, ArpPage, setting, arp);
    PlaceBoxes(*this, kStrumBoxes, StrumPage, setting, strum);
    PlaceLanes(*this, kMarpGrid, MarpPage, [this](int32_t k) { return SettingParam(kMarpTarget, kMarpSettings + k); },
               marp);
    AddMenuButton(layout, MarpPage, "Cmd", 716, 59, [this] { return BuildMarpSequencerMenu(); }, marp);
    AddMenuButton(layout, MarpPage, "Compose", 657, 59, [this] { return BuildMarpComposeMenu(); }, marp);
    AddPresetButton(layout, MarpPage, kMarpSubPresetGroup, 598, 59, marp);
  }
  TExtent seq;
  for (int32_t i = 0; i < Seq64Count; ++i) {
    const int32_t page = Seq64Page[static_cast<size_t>(i)];
    if (page < 0) continue;
    PlaceBoxes(*this, kSeqBoxes, page, [this, i](int32_t j) { return SettingParam(i, j); }, seq);
    PlaceLanes(*this, kSeqGrid, page, [this, i](int32_t k) { return SettingParam(i, kSeq64Settings + k); }, seq);
    // Each button first makes its sequencer the current one.
    auto menu = [this, i](TMenuModel (TSynthCardSeq64Synth::*build)()) {
      return [this, i, build] {
        CurrentSeq64 = i;
        return (this->*build)();
      };
    };
    AddMenuButton(layout, page, "Compose", 641, 2, menu(&TSynthCardSeq64Synth::BuildSeq64ComposeMenu), seq);
    AddMenuButton(layout, page, "Alter", 641, 19, menu(&TSynthCardSeq64Synth::BuildSeq64GrooveMenu), seq);
    AddMenuButton(layout, page, "Cmd", 641, 36, menu(&TSynthCardSeq64Synth::BuildSeq64SequencerMenu), seq);
    AddPresetButton(layout, page, kSeq64SubPresetGroup + i, 641, 53, seq);
  }

  // The bounds. Every page is at least as large as the stored layout makes
  // it (the main page's width less 10, 400 high) and as large as its
  // controls need; the pages stand below the row of their switch buttons.
  const TEditorPanel main = layout.Panel(mainPage);
  int32_t width = std::max(main.Width - 10, seq.Right);
  int32_t height = std::max(kPageHeight, seq.Bottom);
  if (MarpPresent) {
    const int32_t strumWidth = std::max(kStrumWidth, strum.Right);
    const int32_t strumHeight = std::max(kStrumHeight, strum.Bottom);
    const int32_t arpWidth = std::max(kArpWidth, arp.Right), arpHeight = std::max(kArpHeight, arp.Bottom);
    const int32_t strumTop = marp.Bottom, arpTop = strumTop + strumHeight + 2;
    marp.Hold(kStrumLeft, strumTop, strumWidth, strumHeight);
    marp.Hold(kArpLeft, arpTop, arpWidth, arpHeight);
    width = std::max(width, marp.Right);
    height = std::max(height, marp.Bottom);
    const int32_t left = main.Left + kPageLeft, top = main.Top + kPageTop;
    layout.SetPanelRect(StrumPage, left + kStrumLeft, top + strumTop, strumWidth, strumHeight);
    layout.SetPanelRect(ArpPage, left + kArpLeft, top + arpTop, arpWidth, arpHeight);
  }
  int32_t group = 0;
  for (const auto& [page, caption] : pages) {
    layout.SetPanelRect(page, main.Left + kPageLeft, main.Top + kPageTop, width, height);
    layout.SetPanelPage(page, kStepPageGroup, group);
    layout.Panels[static_cast<size_t>(page)].Style = page == MarpPage ? kSeqPageStyle + 1 : kSeqPageStyle;
    layout.PageButtons.push_back(
        {caption, kStepPageGroup, group, page, main.Left + kSwitchLeft + kSwitchStep * group, main.Top + kSwitchTop});
    ++group;
  }
  // The area the switch buttons redraw: the row and the pages under it.
  if (Seq64Count > 0) {
    const TEditorPageButton& first = layout.PageButtons[layout.PageButtons.size() - pages.size()];
    layout.Areas.push_back({kStepPageGroup, first.Left - 2, first.Top - 2, main.Left + kPageLeft + width + 2,
                            main.Top + kPageTop + height + 2});
  }
  // The main page (and the editor) grow to hold the pages.
  TEditorPanel& m = layout.Panels[static_cast<size_t>(mainPage)];
  m.Width = std::max(m.Width, kPageLeft + width + 2);
  m.Height = std::max(m.Height, kPageTop + height + 2);
  layout.Width = std::max(layout.Width, m.Right() + 2);
  layout.Height = std::max(layout.Height, m.Bottom() + 2);
  layout.Panels[0].Width = layout.Width;
  layout.Panels[0].Height = layout.Height;
}
