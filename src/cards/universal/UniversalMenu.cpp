// The universal card's popup menu: its sampler-bank commands first, then the
// instrument base's items. Menu data; the windows turn it into menus.
#include <filesystem>

#include "audio/AudioFilesHistory.h"
#include "base/MenuModel.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "sampler/BankSearch.h"
#include "sampler/SamplerEngine.h"

namespace {

// An empty name is rejected before the disk is asked, and the error_code overload turns a failed
// query into false instead of an exception.
bool IsFile(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

}  // namespace

void TPAMSynth2::BuildRackMenu(TMenuModel& menu) {
  menu.Add("Load Soundfont...", [this] {
    std::string chosen;
    if (!BrowseBankFile(chosen) || TrimText(chosen).empty() || !IsFile(chosen)) return;
    // The name enters the history only after the bank has loaded, so a failed load leaves the list
    // as it was.
    if (LoadSamplerBank(chosen)) AddToSamplerHistory(chosen);
  });
  TMenuModel recent;
  if (const std::string history = SamplerHistoryFile(); !history.empty())
    for (const TAudioFilesHistory::TMenuEntry& e : AudioHistoryMenuEntries(history))
      recent.Add(e.Caption, [this, name = e.Hint] {
        // The file may have gone since the menu was built, so it is tested at the click; a missing
        // one is ignored without a message.
        if (IsFile(name)) LoadSamplerBank(name);
      }, {}, e.Hint);
  if (recent.Empty()) {
    TMenuModelItem& none = menu.Add("Re-Open", nullptr);
    none.Enabled = false;
    none.Hint = "No bank was opened yet.";
  }
  else menu.AddSub("Re-Open", std::move(recent));
  menu.Add("Clear Loaded SoundFont", [this] { ClearLoadedBank(); });
  // Fixes the caption while the menu is built; the click handler tests the fields again and
  // reports the state at that moment.
  const bool own = LoadedBank > 0 && !BankFileName.empty();
  menu.Add("Current Bank: " + (own ? BankFileNamePart(BankFileName) : std::string("Default Bank")), [this] {
    if (LoadedBank > 0 && !BankFileName.empty()) ShowInfoMessage(BankFileName);
    else
      ShowInfoMessage("Currently using default built in bank. Click load SoundFont to load a SoundFont into the plugin.");
  });
  menu.Add("Load Soundfont - WARNING", [] {
    ShowInfoMessage("Try load SoundFonts only when all instances of the plugin are not playing any notes. A large "
                    "SoundFont being loaded while playing could cause unpredictable results.");
  });
}

void TPAMSynth2::BuildPopupMenu(TMenuModel& menu, uint8_t flag) {
  BuildRackMenu(menu);
  TSynthCardXSPSynth::BuildPopupMenu(menu, flag);
}
