/*
 * Builds the Effects menu of one wave and turns menu captions into the module ids that
 * LoadWaveEffect takes. One static table feeds the menu, the caption list and the lookup, so a
 * caption added there reaches all three. A built-in item's command carries its caption, which
 * becomes an id when the item is chosen. Enabled states, check marks and the last effect's name
 * are read while the menu is built, so a later change shows after building it again. The commands
 * keep a plain pointer to the wave, which must outlive the menu.
 */
#include <algorithm>

#include "audio/AudioFilesHistory.h"
#include "audio/WaveEffectLink.h"
#include "audio/WaveFile.h"
#include "audio/WaveMenus.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"

namespace {

struct TEffectItem {
  // Matched exactly, case included, against text already trimmed and cleared of "&", so it must
  // contain no "&" and no outer blanks. It must also be unique across the groups, since the first
  // match wins.
  const char* Caption;
  // LoadWaveEffect stores this text as the last effect, so after an id is changed here a settings
  // file can still name the old one.
  const char* ModuleId;
};

// The built-in effects by the groups of the menu; "" starts the top level.
struct TEffectGroup {
  const char* Submenu;
  std::vector<TEffectItem> Items;
};

const std::vector<TEffectGroup>& EffectGroups() {
  // Built at the first call and kept until the program ends. The order here is the order in the
  // menu.
  static const std::vector<TEffectGroup> groups = {
      {"",
       {{"ChorusX", "FXCHORUSX.DLL"},
        {"PhaserX", "FXPHASERX.DLL"},
        {"ReverbX", "FXREVERBX.DLL"},
        {"Universal FX", "UNIVERSALFX1.DLL"}}},
      {"Chorus",
       {{"Chorus", "FXCHORUS1.DLL"},
        {"Chorus2", "FXSTKCHORUS.DLL"},
        {"Chorus3", "FXCHORUS3.DLL"},
        {"Flanger", "FXFLANGER1.DLL"},
        {"Flanger2", "FXFLANGER2.DLL"},
        {"Flanger3", "FXCHLANGER1.DLL"}}},
      {"Delay",
       {{"4TapDelay", "FXDELAY4TAP1.DLL"},
        {"Delay", "FXDELAY2.DLL"},
        {"Universal Delay", "FXDELAY1.DLL"},
        {"EchoDelay", "FXECHODELAY1.DLL"},
        {"MultiDelay", "FXMULTIDELAY1.DLL"}}},
      {"Distortion",
       {{"Distortion", "FXDISTORTION1.DLL"},
        {"Distortion2", "FXDISTORTIONFILTERCLIP.DLL"},
        {"MultiShaper", "FXMULTISHAPER1.DLL"}}},
      {"Filter",
       {{"3BandEQ", "FXEQUALIZER1.DLL"},
        {"5BandEQ", "FX5BANDGRAPHICEQ1.DLL"},
        {"16BandEQ", "FXFFT16BANDEQ1.DLL"},
        {"BWFilter", "FXBUTTERWORTHFILTER1.DLL"},
        {"MultiFilter", "FXMULTIFILTER1.DLL"},
        {"AnalogFilter", "FXRKFILTER1.DLL"},
        {"Universal FFT", "FXFFTFILTER1.DLL"}}},
      {"Pitch", {{"PitchShift", "FXDLYPITCHSCALE11.DLL"}, {"PitchShift2", "FXSTKPITSHIFT.DLL"}}},
      {"Reverb",
       {{"ModVerb", "FXREVERB4.DLL"},
        {"NRev", "FXSTKNREV.DLL"},
        {"PRCRev", "FXSTKPRCREV.DLL"},
        {"Reverb", "FXREVERB.DLL"},
        {"Reverb2", "FXREVERB2.DLL"},
        {"XSReverb", "FXXSREVERB1.DLL"},
        {"XVerb", "FXREVERB3.DLL"}}},
      {"Util",
       {{"AmpMod", "FXAMPMOD1.DLL"},
        {"PanMod", "FXPAN1.DLL"},
        {"Shift", "FXSHIFT1.DLL"},
        {"Surround", "FXSURROUND1.DLL"}}},
  };
  return groups;
}

void LoadByCaption(TWaveFileObject& wave, const std::string& caption) {
  const std::string id = WaveEffectModuleId(caption);
  // An empty id means the caption is not in the table; nothing is loaded and no message appears.
  if (!id.empty()) LoadWaveEffect(wave, id);
}

}  // namespace

std::string WaveEffectModuleId(const std::string& caption) {
  std::string name = caption;
  // The marks go before the trim, so blanks they leave at the ends are cut too: "& Delay" becomes
  // " Delay", then "Delay", which gives "FXDELAY2.DLL".
  name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
  name = TrimText(name);
  if (name.empty()) return {};
  for (const TEffectGroup& g : EffectGroups())
    for (const TEffectItem& e : g.Items)
      if (name == e.Caption) return e.ModuleId;
  return {};
}

std::vector<std::string> WaveEffectCaptions() {
  std::vector<std::string> captions;
  for (const TEffectGroup& g : EffectGroups())
    for (const TEffectItem& e : g.Items) captions.emplace_back(e.Caption);
  return captions;
}

void BuildWaveEffectsMenu(TWaveFileObject& wave, TMenuModel& menu) {
  const bool idle = !wave.PlayingOn && !wave.RecordingOn;
  TWaveFileObject* w = &wave;
  auto addEffect = [&](TMenuModel& into, const char* caption) {
    // The stored command runs after this function has returned, so it copies the pointer and the
    // caption; addEffect itself may capture by reference because it is used only during the build.
    into.Add(caption, [w, c = std::string(caption)] { LoadByCaption(*w, c); }).Enabled = idle;
  };
  for (const TEffectGroup& g : EffectGroups()) {
    if (*g.Submenu == '\0') {
      for (const TEffectItem& e : g.Items) addEffect(menu, e.Caption);
      continue;
    }
    TMenuModel sub;
    for (const TEffectItem& e : g.Items) addEffect(sub, e.Caption);
    menu.AddSub(g.Submenu, std::move(sub));
  }

  TMenuModel vst;
  vst.Add("Load VST...", [w] { LoadWaveEffectFromDialog(*w); }).Enabled = idle;
  // The history is read only while the file is idle; an empty list shows no item.
  if (idle && !DataFolders().VstFxHistoryFile.empty()) {
    TMenuModel recent;
    // The entry's hint is the file that gets loaded; its caption is only shown.
    for (const TAudioFilesHistory::TMenuEntry& e : AudioHistoryMenuEntries(DataFolders().VstFxHistoryFile))
      recent.Add(e.Caption, [w, file = e.Hint] { LoadWaveEffect(*w, file); }, {}, e.Hint);
    if (!recent.Empty()) vst.AddSub("Recent VST", std::move(recent));
  }
  menu.AddSub("VST", std::move(vst));

  // LoadWaveEffect writes this key once the host has accepted a load, before it checks for an
  // editor window.
  const std::string last = TrimText(ReadGlobalString(kFxLastEffectSection, kFxLastEffectKey, ""));
  // Always listed, so "Apply Effect..." below keeps its row once an effect was loaded.
  menu.Add("Reload Last Effect", [w, last] { if (!last.empty()) LoadWaveEffect(*w, last); }, {},
           last.empty() ? "No effect loaded yet." : "")
      .Enabled = idle && !last.empty();
  menu.AddSeparator();
  // Also false when the wave has a host that holds no card.
  const bool loaded = WaveEffectOf(wave) != nullptr;
  menu.Add("Apply Effect...", [w] { ApplyWaveEffect(*w); }, {},
           !idle ? "Stop playing or recording first." : loaded ? "" : "Load an effect above first.")
      .Enabled = idle && loaded;
  menu.Add("Whats this?", [] {
    ShowInfoMessage(
        "Load a plugin and tweak the settings while the file is playing till it sounds like you want. Then click"
        " the APPLY EFFECTS command and the effect will be saved into the wave.");
  });
  menu.AddSeparator();
  // On when the key is missing. The command writes the opposite of the value read here, not of the
  // value stored when it is clicked.
  const bool preset = ReadGlobalBool(kFxOptionsSection, kFxRememberPresetKey, true);
  menu.AddCheck("Remember plugin preset when applying effects", preset,
                [preset] { WriteGlobalBool(kFxOptionsSection, kFxRememberPresetKey, !preset); });
  const bool program = ReadGlobalBool(kFxOptionsSection, kFxRememberProgramKey, true);
  menu.AddCheck("Remember plugin program number when applying effects", program,
                [program] { WriteGlobalBool(kFxOptionsSection, kFxRememberProgramKey, !program); });
  // Enabled even while the wave plays: it deletes preset files, leaves the loaded effect alone and
  // asks first.
  menu.Add("Clear Saved FX Presets...", [] { ClearSavedEffectPresets(); });
}
