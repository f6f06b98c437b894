/*
 * Fills menu models with captions, tick states and click closures; no option changes until an item
 * is clicked. The option handlers for CC reset, tempo sync and mod res change the plug-in or the
 * shared PluginOptions() under the audio lock, and a global value is stored in the settings once
 * the lock is released. Integer tags carry the choice, and their range or sign tells a plug-in's
 * own option from the global one. The folder menu is built by recursion, with one running counter
 * numbering its presets. The closures keep a raw pointer to the plug-in, so a built menu must not
 * be used after the plug-in is gone.
 */
#include "plugin/PluginMenus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDetails.h"
#include "plugin/PresetBankDialogs.h"

namespace fs = std::filesystem;

const char* const kModResHelpText =
    "Some values do not always need to be updated every millisecond, so you can change the rate here to save a "
    "little CPU. Changing the modulation resolution update time might affect some presets so listen to the "
    "difference before deciding. Use the global \"force to 1ms\" option to make all the plugins use a 1 millisecond "
    "period. You might need to do this before exporting to MP3.";

namespace {

// Section of the global settings that StoreGlobal writes its keys to.
constexpr const char* kSection = "INTERNALPLUGS";
// Deep enough for any preset tree; stops a folder linked into itself.
constexpr int kMaxFolderDepth = 24;

// A function-local static is constructed on first use, so a handler can be installed at any point
// of start-up. The reference lets the same accessor serve both setting and calling.
std::function<void(int32_t)>& HelpHandler() {
  static std::function<void(int32_t)> handler;
  return handler;
}

// Works byte by byte, and the cast to unsigned char matters: std::tolower is undefined for the
// negative values that bytes above 127 give where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Without regard to case; names equal but for case keep a fixed order.
bool ByNameNoCase(const std::string& a, const std::string& b) {
  // std::sort is not stable, so the tie-break on the raw strings is what fixes the order: "Bass"
  // and "bass" fold to the same text, and "Bass" then comes first because 'B' is below 'b'.
  const std::string la = Lower(a), lb = Lower(b);
  return la != lb ? la < lb : a < b;
}

// The item stays visible but disabled, and its hint tells why it can't be chosen.
TMenuModelItem& AddUnavailable(TMenuModel& menu, const std::string& caption) {
  TMenuModelItem& it = menu.Add(caption, nullptr);
  it.Enabled = false;
  it.Hint = PluginMenuNotAvailableTip(caption);
  return it;
}

// The counter is shared by reference through the whole recursion, and subfolders are walked before
// the folder's own presets. With the counter at 0 and one subfolder of two presets, those get 0
// and 1, and the first preset of this folder gets 2.
void AddFolder(TDSPBasePlugin& plugin, const std::string& folderIn, TMenuModel& parent, int32_t& counter, int depth) {
  if (folderIn.empty() || depth > kMaxFolderDepth) return;
  // Names are appended directly to the folder below, so it must end in a slash.
  const std::string folder = folderIn.back() == '/' ? folderIn : folderIn + "/";
  // The error_code overloads turn a folder that is missing or can't be opened into an empty menu
  // instead of an exception.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  std::vector<std::string> subs, banks, presets;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // An entry whose type can't be read counts as no directory and is then judged by its extension
    // alone.
    std::error_code typeError;
    if (e.is_directory(typeError)) {
      subs.push_back(name);
      continue;
    }
    const std::string ext = Lower(e.path().extension().string());
    if (ext == ".fxb") banks.push_back(name);
    else if (ext == ".fxp") presets.push_back(name);
  }
  // Directory iteration has no defined order. The order of subs and presets also decides the tags
  // handed out below, so changing the sort renumbers the presets.
  std::sort(subs.begin(), subs.end(), ByNameNoCase);
  std::sort(banks.begin(), banks.end(), ByNameNoCase);
  std::sort(presets.begin(), presets.end(), ByNameNoCase);

  TDSPBasePlugin* p = &plugin;
  TMenuModel bankMenu;
  for (const auto& name : banks) {
    const std::string path = folder + name;
    // LoadBankFile reads aside and locks only for the swap.
    bankMenu.Add(ExtractFileTitle(path), [p, path] { p->LoadBankFile(path, false); }, {}, path);
  }
  // An empty "Banks" submenu is left out together with its separator, so the menu does not begin
  // with a line.
  if (!bankMenu.Empty()) {
    parent.AddSub("Banks", std::move(bankMenu));
    parent.AddSeparator();
  }
  for (const auto& name : subs) {
    // Built first and attached only when it holds something, so a branch without any bank or
    // preset at any depth leaves no empty submenu behind.
    TMenuModel sub;
    AddFolder(plugin, folder + name + "/", sub, counter, depth + 1);
    if (!sub.Empty()) parent.AddSub(name, std::move(sub));
  }
  for (const auto& name : presets) {
    const std::string path = folder + name;
    // Taken now and captured by value; the counter itself has moved on, and may be gone, when the
    // item is clicked.
    const int32_t tag = counter++;
    parent.Add(ExtractFileTitle(path), [p, path, tag] {
      p->PresetFileIndex = tag;
      p->LoadProgramFileFrom(path);
    }, {}, path);
  }
}

// The program-wide value goes to the global settings after the lock is let go.
void StoreGlobal(const char* key, int32_t value) {
  // Without open global settings the new value lasts only as long as the program runs.
  if (GlobalIniIsOpen()) WriteGlobalInt(kSection, key, value);
}

void ResetCCClick(TDSPBasePlugin& p, int32_t tag) {
  TAudioLockGuard lock;
  p.ResetCCMode = tag;
}

void GlobalResetCCClick(int32_t tag) {
  {
    // The inner scope ends the lock before StoreGlobal, so settings work never keeps the audio
    // thread waiting.
    TAudioLockGuard lock;
    PluginOptions().ResetCCXMode = tag;
  }
  StoreGlobal("RESETCCXMODE", tag);
}

// Serves both the plug-in's items and the global ones. Tags 0 to 6 are stored as the plug-in's own
// option, and 100 to 105 become global values 1 to 6, so 105 gives 6. Any other tag puts the
// plug-in back on the global option and sets the global one to 2.
void TempoSyncClick(TDSPBasePlugin& p, int32_t tag) {
  int32_t global = 0;
  {
    TAudioLockGuard lock;
    TPluginOptions& o = PluginOptions();
    if (tag >= 0 && tag <= 6) {
      p.TempoSyncOption = static_cast<uint8_t>(tag);
    } else if (tag >= 100 && tag <= 105) {
      o.TempoSyncOpt = tag - 99;
    } else {
      p.TempoSyncOption = 0;
      o.TempoSyncOpt = 2;
    }
    // Copied while the lock is held, for use after it. When only the plug-in's own option changed,
    // the same global value is simply written again.
    global = o.TempoSyncOpt;
  }
  StoreGlobal("GTEMPOSYNCOPT", global);
  p.SetModified();
}

void ModResClick(TDSPBasePlugin& p, int32_t tag) {
  int32_t global = 0;
  {
    TAudioLockGuard lock;
    TPluginOptions& o = PluginOptions();
    // The sign picks the target: -5 sets the global value to 5, while 5 sets this plug-in's own.
    // Zero is not negative, so it lands on the plug-in and means that it follows the global value.
    // The cap at 255 keeps the cast to a byte from wrapping.
    if (tag < 0) o.ProcModRes = -tag;
    else p.ModulationResolution = static_cast<uint8_t>(std::min(tag, 255));
    // EffectiveModRes is derived from both values, so it has to be worked out again after either
    // changes.
    p.UpdateModRes();
    global = o.ProcModRes;
  }
  StoreGlobal("GPROCMODRES", global);
  p.SetModified();
}

// One table row gives both the tick test and the value passed to the click handler, so the two
// can't drift apart.
struct TTagged {
  const char* Caption;
  int32_t Tag;
};

}  // namespace

std::string PluginMenuNotAvailableTip(const std::string& caption) { return caption + ": its window is missing here"; }

void SetPluginMenuHelp(std::function<void(int32_t context)> showHelp) { HelpHandler() = std::move(showHelp); }

void AddPresetFolderMenu(TDSPBasePlugin& plugin, const std::string& folder, TMenuModel& parent, int32_t& counter) {
  AddFolder(plugin, folder, parent, counter, 0);
}

void TDSPBasePlugin::UpdateModRes() {
  // A global 255 forces 1 whatever the plug-in asks for; otherwise a non-zero own value wins over
  // the global one. With global 4, own 0 gives 4 and own 8 gives 8; with global 255, own 8 gives
  // 1. The clamp also turns a global 0 into 1, so the result is never zero.
  const int32_t global = PluginOptions().ProcModRes;
  int32_t r = 1;
  if (global != 255) r = ModulationResolution != 0 ? ModulationResolution : global;
  EffectiveModRes = static_cast<uint8_t>(std::clamp(r, 1, 255));
}

void TDSPBasePlugin::BuildPopupMenu(TMenuModel& menu, uint8_t flag) {
  TDSPBasePlugin* p = this;
  if (!menu.Empty() && !menu.Items.back().Separator) menu.AddSeparator();  // one line between the card's items and these

  TMenuModel files;
  BuildBankMenu(files, flag);
  menu.AddSub("Preset Files", std::move(files));

  if (ControllerMapWindowShow)
    menu.Add("Controllers", [p] { p->ShowControllerMapDialog(); });
  else
    AddUnavailable(menu, "Controllers");

  menu.Add("Set Parameter Defaults", [p] {
    // Asked at click time; a "no" leaves the parameters and the modified state alone.
    if (!ConfirmYesNo("Set defaults?")) return;
    p->ResetAllParams();
    p->SetModified();
  });

  if (ResetGroupFlags != 0) {
    // Row order is menu order only. The group number is the position of the bit, so "Reset OE"
    // with bit 8 is group 3 though it stands before "Reset Flt" with bit 4, group 2.
    static constexpr struct {
      const char* Caption;
      int32_t Bit, Group;
    } kGroups[] = {{"Reset Osc", kResetGroupOsc, 0},
                   {"Reset Env", kResetGroupEnv, 1},
                   {"Reset OE", kResetGroupOE, 3},
                   {"Reset Flt", kResetGroupFlt, 2},
                   {"Reset FM-M", kResetGroupFMM, 4}};
    TMenuModel reset;
    for (const auto& g : kGroups) {
      if ((ResetGroupFlags & g.Bit) == 0) continue;
      reset.Add(g.Caption, [p, group = g.Group] {
        p->ResetParamGroup(group);
        p->SetModified();
      });
    }
    menu.AddSub("Reset", std::move(reset)).Hint = "Resets some common groups of parameters to the default values.";
  }

  {
    TMenuModel cc;
    static constexpr TTagged kOwn[] = {{"Use the global option", 0},
                                       {"Before program change", 1},
                                       {"After program change", 2},
                                       {"Leave as is", 3}};
    for (const auto& t : kOwn)
      cc.AddCheck(t.Caption, ResetCCMode == t.Tag, [p, tag = t.Tag] { ResetCCClick(*p, tag); }, 1);
    TMenuModel global;
    for (const auto& t : kOwn) {
      // Tag 0 means "follow the global option", which the global option can't do itself.
      if (t.Tag == 0) continue;
      global.AddCheck(t.Caption, PluginOptions().ResetCCXMode == t.Tag, [tag = t.Tag] { GlobalResetCCClick(tag); }, 1);
    }
    cc.AddSub("Global Option", std::move(global)).Hint =
        "The global options apply to all plugins, and the other option applies to the current plugin bank only.";
    menu.AddSub("Reset MIDI CC Mode", std::move(cc)).Hint =
        "Affects how the midi controllers are reset when a program/patch changes.";
  }

  {
    TMenuModel sync;
    // TempoSyncClick also accepts 2 to 5, but no item stands for them, so a plug-in holding one of
    // these shows no tick.
    static constexpr TTagged kOwn[] = {{"Use Global Option", 0}, {"Host Coarse", 1}, {"Use Own Clock", 6}};
    for (const auto& t : kOwn)
      sync.AddCheck(t.Caption, TempoSyncOption == t.Tag, [p, tag = t.Tag] { TempoSyncClick(*p, tag); }, 1);
    TMenuModel global;
    static constexpr TTagged kGlobal[] = {{"Host Coarse", 100}, {"Use Own Clock", 105}};
    // Subtracting 99 mirrors the mapping in TempoSyncClick: tag 105 is ticked when the global
    // value is 6.
    for (const auto& t : kGlobal)
      global.AddCheck(t.Caption, PluginOptions().TempoSyncOpt == t.Tag - 99, [p, tag = t.Tag] { TempoSyncClick(*p, tag); },
                      1);
    sync.AddSub("Global Option", std::move(global)).Hint =
        "The global option applies to all the plugins. You would normally use one of the global options.";
    menu.AddSub("Tempo Sync", std::move(sync)).Hint =
        "Specifies how to keep in time with the host tempo. Used by things like step sequencers and some multi-point "
        "envelopes.";
  }

  {
    TMenuModel res;
    res.AddCheck("Use Global Option", ModulationResolution == 0, [p] { ModResClick(*p, 0); }, 1);
    for (int32_t n = 1; n <= 12; ++n)
      res.AddCheck(std::to_string(n), ModulationResolution == n, [p, n] { ModResClick(*p, n); }, 1);
    // The global items pass their value negated, which is how ModResClick tells them from the
    // plug-in's own.
    TMenuModel global;
    for (int32_t n = 1; n <= 12; ++n)
      global.AddCheck(std::to_string(n), PluginOptions().ProcModRes == n, [p, n] { ModResClick(*p, -n); }, 1);
    global.AddCheck("Force All To 1ms", PluginOptions().ProcModRes == 255, [p] { ModResClick(*p, -255); }, 1);
    res.AddSub("Global Option", std::move(global));
    res.AddSeparator();
    res.Add("Whats this?", [] { ShowInfoMessage(kModResHelpText); });
    menu.AddSub("Mod Res", std::move(res)).Hint =
        "Controls granularity of modulation processing. Higher number is faster but coarser.";
  }

  {
    TMenuModel theme;
    static constexpr TTagged kOwn[] = {{"Use Global", 0}, {"Default", 1}, {"Gray", 3},
                                       {"Gray And Blue", 4}, {"Teal", 5}, {"Blue", 6}};
    // Used for own and global themes alike: SetThemeIndex gets the tag unchanged. Own tags run
    // from 0 to 6 and global ones start at 100, a global tag being the own tag plus 99 (Gray is 3
    // and 102).
    auto pick = [p](int32_t tag) {
      return [p, tag] {
        p->SetThemeIndex(tag);
        p->SetModified();
      };
    };
    for (const auto& t : kOwn) theme.AddCheck(t.Caption, ThemeIndex == t.Tag, pick(t.Tag), 1);
    TMenuModel global;
    static constexpr TTagged kGlobal[] = {{"Default", 100}, {"Gray", 102}, {"Gray And Blue", 103},
                                          {"Teal", 104}, {"Blue", 105}};
    for (const auto& t : kGlobal) global.AddCheck(t.Caption, PluginOptions().SpGuiTheme == t.Tag, pick(t.Tag), 1);
    theme.AddSub("Global", std::move(global));
    menu.AddSub("Theme", std::move(theme)).Hint =
        "Pick a different theme style to use for the plugin or for all plugins by using the global option.";
  }

  menu.AddSeparator();
  // Tested here to enable the item and again on the click, because the handler may be removed
  // while the menu is open.
  if (HelpHandler()) {
    menu.Add("Help...", [context = HelpContext] {
      if (HelpHandler()) HelpHandler()(context);
    });
  } else {
    AddUnavailable(menu, "Help...");
  }
  menu.Add("Quick Help...", [p] { ShowQuickHelp(*p); });
  menu.Add("About...", [p] { ShowInfoMessage(p->Description); });
}

void TDSPBasePlugin::BuildBankMenu(TMenuModel& menu, uint8_t flag) {
  (void)flag;
  if (!BankMenu) return;
  // Starts from zero at each build, so a tag is the preset's position within this one walk of the
  // folder.
  int32_t counter = 0;
  AddPresetFolderMenu(*this, GetPresetFolder(), menu, counter);
  menu.AddSeparator();
  TDSPBasePlugin* p = this;
  // Takes a plain function pointer, so both the dialog functions and a lambda without captures
  // fit. The plug-in is marked as modified only when the dialog function returns true.
  auto command = [p](bool (*run)(TDSPBasePlugin&)) {
    return [p, run] {
      if (run(*p)) p->SetModified();
    };
  };
  menu.Add("Load Bank...", command([](TDSPBasePlugin& q) { return OpenBankDialog(q, false); }));
  menu.Add("Save Bank...", command(SaveBankDialog));
  menu.Add("Load Preset...", command(OpenPresetDialog));
  menu.Add("Save Preset...", command(SavePresetDialog));
}

void TDSPBasePlugin::BuildPresetCategoryMenu(TMenuModel& menu, uint8_t flag) {
  (void)flag;
  // The tags go to PresetCategoryClick as they are, so they must stay with their captions; the row
  // order only sets the menu order.
  static constexpr TTagged kLongOsc[] = {
      {"Osc-All", 8},     {"Osc-Bass", 9},    {"Osc-Synth", 10},  {"Osc-Organ", 11},  {"Osc-Pad", 12},
      {"Osc-Key", 13},    {"Osc-Perc", 14},   {"Osc-String", 15}, {"Osc-Vox", 16},    {"Osc-Brass", 17},
      {"Osc-Pipe", 18},   {"Osc-Bell", 19},   {"Osc-FX", 20},     {"Osc-Pluck", 21},  {"Osc-Simple", 23},
      {"Osc-FMod", 24},   {"Osc-FMod2", 25}};
  static constexpr TTagged kShortOsc[] = {
      {"Osc-Sin/Tri/Cos", 26},    {"Osc-Not Wave", 27},        {"Osc-Amp", 40},
      {"Osc-Pan", 41},            {"Osc-Amp/Pan", 42},         {"Osc-(Coarse/Fine)", 28},
      {"Osc-(Coarse/Fine)+", 29}, {"Osc-(Coarse/Fine)X", 30},  {"Osc-Coarse", 31},
      {"Osc-Coarse+", 32},        {"Osc-CoarseX", 33},         {"Osc-Fine1", 34},
      {"Osc-Fine2", 35},          {"Osc-Fine3", 36},           {"Osc-FineX", 37}};
  static constexpr TTagged kInstr[] = {{"Instr1", 0}, {"Instr2", 1}, {"Instr3", 2}, {"Instr4", 3}};
  static constexpr TTagged kOE[] = {{"OE-Short", 5}, {"OE-Medium", 6}, {"OE-Long", 7}};
  static constexpr TTagged kEnv[] = {{"Env", 4}};
  static constexpr TTagged kFMM[] = {{"FM-M", 38}, {"FM-M2", 39}};
  TDSPBasePlugin* p = this;
  // Generic because each table is an array type of its own length. The items capture the pointer
  // and the tag by value, as this function has returned by the time one is clicked.
  auto add = [&](const auto& list) {
    for (const auto& t : list) menu.Add(t.Caption, [p, tag = t.Tag] { p->PresetCategoryClick(tag); });
  };
  const int32_t f = PresetCategoryFlags;
  // The short flag only suppresses the long list. Osc alone (8) gives the long list followed by
  // the short one, Osc with ShortOsc (72) gives the short one, and ShortOsc alone (64) gives
  // neither.
  if ((f & kPresetCategoryOsc) && !(f & kPresetCategoryShortOsc)) add(kLongOsc);
  if (f & kPresetCategoryOsc) add(kShortOsc);
  if (f & kPresetCategoryInstr) add(kInstr);
  if (f & kPresetCategoryOE) add(kOE);
  if (f & kPresetCategoryEnv) add(kEnv);
  if (f & kPresetCategoryFMM) add(kFMM);
}
