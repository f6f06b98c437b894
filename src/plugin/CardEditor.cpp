// The card's side of its drawn editor: the editor command, the redraw
// requests from any thread, the theme index and the card's menu items.
#include <string>

#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

namespace {
constexpr int32_t kMsgRefreshControl = 10001;
constexpr int32_t kMsgRedrawControl = 10009;
constexpr int32_t kMsgRefreshEditor = 10010;
}  // namespace

// Built on first use and shared by all cards; callers here test a member before calling it, since
// the windows behind it may not be installed.
TCardEditorHook& CardEditorHook() {
  static TCardEditorHook hook;
  return hook;
}

// Maps a stored choice to an index 0..4: a card's own 2..6 and the program-wide 101..105 both
// count up from 0, so choice 4 gives 2, and choice 0 with programWide 103 also gives 2. Choice 1,
// or a program-wide value outside that range, gives the default.
int32_t CardThemeIndex(int32_t choice, int32_t programWide, int32_t defaultTheme) {
  if (choice == 0) return programWide >= 101 && programWide <= 105 ? programWide - 101 : defaultTheme;
  if (choice >= 2 && choice <= 6) return choice - 2;
  return defaultTheme;
}

bool TDSPPLuginX::ShowEditor() {
  std::string problem;
  if (ShowEditor(problem)) return true;
  if (!problem.empty()) ShowInfoMessage(problem);
  return false;
}

// The cross-cast finds the editor interface only on cards that also derive from it. Both early
// failures fill problem; after that the hook's result is passed on, and the overload without an
// argument shows a message only if text was left.
bool TDSPPLuginX::ShowEditor(std::string& problem) {
  auto* source = dynamic_cast<TEffectEditorSource*>(this);
  if (!source || !source->HasEditor) {
    problem = "This plugin has no editor.";
    return false;
  }
  if (!CardEditorHook().Show) {
    problem = "The plugin editor needs the program's windows.";
    return false;
  }
  return CardEditorHook().Show(*this, problem);
}

// The immediate path goes through RefreshControl and so is skipped while suspended. The index
// travels in the post as a float, which is exact for whole numbers up to 2^24.
void TDSPPLuginX::RefreshParamDisplay(int32_t index, bool now) {
  if (Destroying || index < 0) return;
  if (now)
    RefreshControl(index);
  else if (EditorView)
    PostToGui(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnEditorPost>(this), kMsgRefreshControl, nullptr,
              static_cast<float>(index), 0.0f);
}

// Unlike RefreshParamDisplay, this redraws even while the card is suspended.
void TDSPPLuginX::RefreshParamControl(int32_t index, bool now) {
  if (Destroying || index < 0) return;
  if (now) {
    if (EditorView) EditorView->RedrawParam(index);
    return;
  }
  // The editor view is read without a lock: a post for a card without an
  // editor is dropped on delivery, so posting stays allocation-free.
  PostToGui(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnEditorPost>(this), kMsgRedrawControl, nullptr,
            static_cast<float>(index), 0.0f);
}

void TDSPPLuginX::RefreshParamControls(int32_t a, int32_t b, int32_t c) {
  for (int32_t i : {a, b, c})
    if (i >= 0) RefreshParamControl(i, false);
}

void TDSPPLuginX::RefreshControl(int32_t index) {
  if (!Suspended() && EditorView) EditorView->RedrawParam(index);
}

void TDSPPLuginX::PostEditorRefresh() {
  if (!Destroying)
    PostToGui(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnEditorPost>(this), kMsgRefreshEditor, nullptr, 0.0f,
              0.0f);
}

// Checks Destroying and EditorView again, because either may have changed between the post and its
// delivery.
void TDSPPLuginX::OnEditorPost(const TPostBackRecord* record) {
  if (Destroying) return;
  const auto index = static_cast<int32_t>(record->Value1);
  switch (record->MessageId) {
    case kMsgRefreshControl: RefreshControl(index); break;
    case kMsgRedrawControl:
      if (EditorView) EditorView->RedrawParam(index);
      break;
    case kMsgRefreshEditor:
      if (EditorView) EditorView->RefreshAll();
      break;
    default: break;
  }
}

// RefreshControl skips its redraws while suspended, so a full refresh catches up here. The theme
// is compared by stored choice, not by computed index, to pick up a choice that has not been
// applied yet.
void TDSPPLuginX::Resume(bool flag) {
  TDSPBasePlugin::Resume(flag);
  if (AppliedThemeChoice != ThemeIndex) RethemeEditor();
  if (EditorView) PostEditorRefresh();
}

int32_t TDSPPLuginX::ComputeThemeIndex() const {
  return CardThemeIndex(ThemeIndex, PluginOptions().SpGuiTheme, DefaultTheme);
}

// Records the choice and index even with no editor view. The result tells whether the index
// changed, so a forced call can re-theme and still return false.
bool TDSPPLuginX::RethemeEditor(bool force) {
  const int32_t index = ComputeThemeIndex();
  AppliedThemeChoice = ThemeIndex;
  const bool changed = index != EditorThemeIndex;
  EditorThemeIndex = index;
  // The theme index is GUI data: the editor re-themes on the GUI thread,
  // without the audio lock, and the body is drawn anew.
  if ((changed || force) && EditorView) {
    EditorView->Retheme(index);
    PostEditorRefresh();
  }
  return changed;
}

// Values 0..6 set this card's own choice, 100..105 the program-wide theme, which is also written
// to the settings; others are ignored. Setting 103 gives index 2 to cards whose choice is 0, while
// a card with choice 5 keeps index 3.
void TDSPPLuginX::SetThemeIndex(int32_t value) {
  bool programWide = false;
  if (value >= 0 && value <= 6) {
    ThemeIndex = static_cast<uint8_t>(value);
  } else if (value >= 100 && value <= 105) {
    PluginOptions().SpGuiTheme = value;
    WriteGlobalInt("INTERNALPLUGS", "SPGUITHEME", value);
    programWide = true;
  } else {
    return;
  }
  // A program-wide change, or a return to following it, goes to the rack first; this card
  // re-themes alone only if there is no rack or RethemeCards returns false.
  if ((programWide || value == 0) && RackLink && RackLink->RethemeCards()) return;
  RethemeEditor(true);
}

void TDSPPLuginX::ParamsRefreshed() {
  Notify(2065, 0);
  if (CardEditorHook().ProgramsChanged) CardEditorHook().ProgramsChanged(*this, false);
}

void TDSPPLuginX::ProgramsRefreshed() {
  Notify(2064, 0);
  if (CardEditorHook().ProgramsChanged) CardEditorHook().ProgramsChanged(*this, true);
}

// Tag 0 only explains the feature. Any other tag is kept in LearnMode, where ControlClicked reads
// it to decide what a click on a control opens.
void TDSPPLuginX::PickMidi(int32_t tag) {
  if (!CardEditorHook().IsOpen || !CardEditorHook().IsOpen(*this)) return;
  if (tag == 0) {
    ShowInfoMessage("Allows mapping of MIDI controller to parameter by clicking on any visible control...");
    return;
  }
  LearnMode = tag;
  if (EditorView) EditorView->SetLearning(true);
}

void TDSPPLuginX::ControlClicked(int32_t parameter) {
  if (!IsParamIndex(parameter) || LearnMode == 0) return;
  // Mode 1 opens the parameter's details; the other modes, such as 176, 20 or 21 from the menu,
  // are handed on to the controller map dialog.
  if (LearnMode == 1) {
    if (CardEditorHook().ShowParamDetails) CardEditorHook().ShowParamDetails(*this, parameter);
  } else {
    ShowControllerMapDialog(parameter, LearnMode);
  }
}

void TDSPPLuginX::BuildPopupMenu(TMenuModel& menu, uint8_t flag) {
  if (!menu.Empty()) menu.AddSeparator();
  auto* source = dynamic_cast<TEffectEditorSource*>(this);
  if (source && source->HasEditor) {
    // Offered only if the card takes keys and the rack reports a channel of 0 or above.
    if ((PassThrough || AcceptsPCKeyboard) && RackLink && RackLink->KeyboardChannel() >= 0) {
      TMenuModel channels;
      TCardRackLink* rack = RackLink;
      // Captions run 1..16 while the stored channels run 0..15. The handlers capture the rack
      // pointer itself, so the link must outlive the menu.
      for (int32_t c = 0; c < 16; ++c)
        channels.AddCheck(std::to_string(c + 1), rack->KeyboardChannel() == c,
                          [rack, c] { rack->SetKeyboardChannel(c); }, 1);
      menu.AddSub("PC Keyboard Channel", std::move(channels));
    }
    if (!SubPresetGroups.empty())
      menu.Add("Clear All Sub Presets", [this] {
        if (ConfirmYesNo("Clear all sub-presets?")) ClearAllSubPresets();
      });
    static constexpr struct {
      const char* Caption;
      int32_t Tag;
    } kPick[] = {{"Pick Controller", 176}, {"Pick RPN", 20}, {"Pick NRPN", 21}, {"Pick Info", 1}, {"Whats this?", 0}};
    TMenuModel pick;
    for (const auto& k : kPick) {
      const int32_t tag = k.Tag;
      TMenuModelItem& it = pick.Add(k.Caption, [this, tag] { PickMidi(tag); });
      // Each entry depends on a different window: tag 0 needs none, tag 1 the details hook, the
      // rest the controller map. An entry without its window stays visible but disabled, with a
      // hint.
      const bool ready = tag == 0 || (tag == 1 ? CardEditorHook().ShowParamDetails != nullptr
                                               : ControllerMapWindowShow != nullptr);
      if (!ready) {
        it.Enabled = false;
        it.Hint = std::string(k.Caption) + ": its window is missing here";
      }
    }
    menu.AddSub("Pick MIDI", std::move(pick));
  }
  TDSPBasePlugin::BuildPopupMenu(menu, flag);
}
