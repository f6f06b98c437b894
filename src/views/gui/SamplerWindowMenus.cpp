// The sampler window's four pop-up menus: each is a table of items walked by one loop,
// with the rules that enable, check and name its items when it is about to show.
#include "views/gui/SamplerWindow.h"

#include <QMenu>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/AudioFilesHistory.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/BankList.h"
#include "sampler/SamplerEngine.h"
#include "sampler/ZoneListCommands.h"
#include "ui/gui/QtText.h"

// One item of a menu table: no caption makes a separator.
struct TSamplerWindow::TMenuRow {
  // Rows are written with designated initializers, so a new field must keep its place in this
  // order, and fields left out of a row take these defaults. Name and Tip default to an empty
  // string rather than null because AddMenuRows dereferences both without a null test.
  const char* Caption = nullptr;
  const char* Name = "";  // the object name
  const char* Tip = "";   // the tool tip
  std::function<void()> Run;
  // A pointer to member, so a row names a flag without holding a value: the flag is looked up in a
  // fresh TSamplerControlStates each time the menu shows. Null leaves the enabled state to other
  // code.
  bool TSamplerControlStates::*Enabled = nullptr;  // the window state that enables it
  bool (*Checked)() = nullptr;                     // a checkable item's mark
  // Written once while AddMenuRows runs and not kept afterwards, so it may point to a local
  // variable of the caller.
  QAction** Keep = nullptr;                        // where an item with rules of its own is kept
};

// The items the command menu renames and enables as it shows.
struct TSamplerWindow::TCommandMenuActions {
  // Filled through the Keep pointers while the menu is built, then read by UpdateCommandMenu at
  // every show. The pointers do not own the actions; the menus do.
  QAction *Retune = nullptr, *NewItem = nullptr, *RenameItem = nullptr, *CopyItem = nullptr,
          *PasteInsert = nullptr, *PasteNew = nullptr, *PasteMix = nullptr, *PasteReplace = nullptr,
          *DeleteItem = nullptr;
  QMenu* Other = nullptr;
  std::vector<QAction*> BankWide;
};

namespace {

constexpr const char* kReadOnlyBankTip = "The bank is read-only.";

// Keeps a cancelled dialog apart from a typed zero: cancelling gives nullopt, while " 12 " gives
// 12 and both "abc" and "1.5" give 0. Callers that treat 0 as "do nothing" therefore also cover
// text that cannot be read.
std::optional<int> AskNumber(const std::string& caption, const std::string& prompt, const std::string& initial) {
  std::string text = initial;
  if (!Ui().InputQuery(caption, prompt, text)) return std::nullopt;
  bool ok = false;
  const int v = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok ? v : 0;  // a text that is not a number counts as 0
}

// The setting stores the permission while the menu item shows the prohibition, so the value is
// inverted: a stored false puts a check mark on the item.
bool SF2SavingDisabled() { return !ReadGlobalBool("SAMPLER", "ALLOWSAVESF2", true); }
bool WarnBeforeSavingSF2() { return ReadGlobalBool("SAMPLER", "WARNSAVESF2", true); }

}  // namespace

// Makes one action per row in table order, then installs a single handler for the rows that have a
// rule. It may be called several times on one menu, and each call appends below what is there and
// adds its own handler for its own rows.
void TSamplerWindow::AddMenuRows(QMenu* menu, const std::vector<TMenuRow>& rows) {
  // These row pointers lead into the caller's table, often a temporary, so they are good only
  // until this call returns.
  std::vector<std::pair<QAction*, const TMenuRow*>> ruled;
  for (const TMenuRow& row : rows) {
    if (!row.Caption) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(row.Caption);
    if (*row.Name) a->setObjectName(row.Name);
    if (*row.Tip) a->setToolTip(row.Tip);
    if (row.Checked) a->setCheckable(true);
    // The connection keeps its own copy of Run, so the command outlives the row. Using the window
    // as context drops the connection when the window is destroyed.
    connect(a, &QAction::triggered, this, row.Run);
    if (row.Keep) *row.Keep = a;
    if (row.Enabled || row.Checked) ruled.emplace_back(a, &row);
  }
  if (ruled.empty()) return;
  // Only the action, the flag and the check function are copied out of each row, because the
  // handler below runs long after the table is gone. Capturing the row pointers instead would
  // leave them dangling.
  std::vector<std::tuple<QAction*, bool TSamplerControlStates::*, bool (*)()>> rules;
  for (const auto& [a, row] : ruled) rules.emplace_back(a, row->Enabled, row->Checked);
  connect(menu, &QMenu::aboutToShow, this, [this, rules] {
    // Read once per show, so all the items ruled by this handler reflect the same moment. Edits
    // elsewhere do not have to update these actions, since nothing is seen until the next show.
    const TSamplerControlStates s = Model_.States();
    for (const auto& [a, enabled, checked] : rules) {
      if (checked) a->setChecked(checked());
      if (enabled) a->setEnabled(s.*enabled);
    }
  });
}

void TSamplerWindow::BuildMenus() {
  BuildSamplerMenu();
  BuildSamplesMenu();
  BuildZoneMenu();
  BuildCommandMenu();
}

// The order of the calls is the order on screen: the submenu for new banks, the open item, the
// submenu of recent files, then the long table. That is why the rows are split over several
// AddMenuRows calls instead of standing in one table.
void TSamplerWindow::BuildSamplerMenu() {
  SamplerMenu_ = new QMenu(this);
  SamplerMenu_->setObjectName("pmSampler");
  AddMenuRows(SamplerMenu_->addMenu("New Sampler Bank..."),
              {{.Caption = "SoundFont (.sf2)", .Run = [this] { NewBank(1); }},
               {.Caption = "MusicFont (.mf2)", .Run = [this] { NewBank(0); }}});
  AddMenuRows(SamplerMenu_, {{.Caption = "Open Sampler Bank", .Run = [this] { OpenBank({}); }}});
  // Asked again at every show, so a bank opened a moment ago is already listed. An empty list
  // string returns no entries without going through the history function.
  auto recentBanks = [] {
    const std::string list = RecentBankFiles();
    return list.empty() ? std::vector<TAudioFilesHistory::TMenuEntry>{} : AudioHistoryMenuEntries(list);
  };
  QMenu* reopen = SamplerMenu_->addMenu("Re-open");
  reopen->setObjectName("miReOpen");
  connect(reopen, &QMenu::aboutToShow, this, [this, reopen, recentBanks] {
    // The submenu is rebuilt at each show; without the clear, the same files would be added again
    // every time.
    reopen->clear();
    for (const auto& e : recentBanks()) {
      QAction* a = reopen->addAction(Q(e.Caption));
      a->setStatusTip(Q(e.Hint));
      // Hint serves twice, as the status tip and as the file name to open. It is copied into the
      // handler because the entry list ends with this function, while the action lives until the
      // next clear.
      connect(a, &QAction::triggered, this, [this, file = e.Hint] { OpenBank(file); });
    }
  });
  using S = TSamplerControlStates;
  AddMenuRows(
      SamplerMenu_,
      {{.Caption = "Save Bank", .Name = "SaveBank1", .Run = [this] { SaveBank(false); }, .Enabled = &S::SaveBank},
       {.Caption = "Save Bank As",
        .Name = "SaveBankAs1",
        .Run = [this] { SaveBank(true); },
        .Enabled = &S::SaveBankAs},
       {.Caption = "Clear Bank",
        .Name = "DeleteBank1",
        .Run =
            [this] {
              TSamplerBank* b = Model_.CurrentBank();
              // Both tests come before the question, so the user is not asked to confirm a command
              // that cannot run.
              if (!b || !Stopped()) return;
              if (!ConfirmYesNo(zonecmd::ClearBankQuestion(*b))) return;
              zonecmd::ClearBank(Engine()->Banks, b);  // the voices stop before the bank is freed
              // Bank and sample lists are rebuilt, but the modified mark is left off: the bank
              // that was changed has just been cleared.
              UpdateWindow(true, true, false);
            },
        .Enabled = &S::ClearBank},
       {.Caption = "Clear All Banks",
        .Run =
            [this] {
              // The tests run from left to right, and the confirmation is reached only with a bank
              // present and Stopped returning true.
              if (!Model_.HasBank() || !Stopped() || !ConfirmYesNo("Clear All Banks?")) return;
              // A second way out after the confirmation: a false here leaves all the banks as they
              // were, so this must stay ahead of Clear.
              if (!Engine()->Banks.QuerySaveChanges()) return;
              Engine()->Banks.Clear();
              UpdateWindow(true, true, false);
            }},
       {},
       {.Caption = "Open Sampler Config",
        .Run =
            [this] {
              if (Stopped() && Engine()->OpenConfiguration()) UpdateWindow(true, true, false);
            }},
       {.Caption = "Save Sampler Config", .Run = [this] { Engine()->SaveConfigurationAs(); }},
       {},
       {.Caption = "Disable editing and saving of all (SoundFont) SF2 files",
        .Name = "miAllowSaveSF2",
        .Run =
            [this] {
              // Flips the stored value: true is written back as false, and the item then shows its
              // check mark at the next opening. No bank content changes, so the window is rebuilt
              // without marking a bank modified.
              WriteGlobalBool("SAMPLER", "ALLOWSAVESF2", !ReadGlobalBool("SAMPLER", "ALLOWSAVESF2", true));
              UpdateWindow(true, true, false);
            },
        .Checked = SF2SavingDisabled},
       {.Caption = "Warn before saving SoundFont(SF2) files",
        .Name = "miWarnSaveSF2",
        .Run = [] { WriteGlobalBool("SAMPLER", "WARNSAVESF2", !ReadGlobalBool("SAMPLER", "WARNSAVESF2", true)); },
        .Checked = WarnBeforeSavingSF2},
       {.Caption = "Why warn before saving?", .Run = [] {
          ShowInfoMessage(
              "Saved SoundFonts might not contain all the original data from a SoundFont file, for example, zone "
              "modulator information. This is to protect your files from accidentally being overwritten.");
        }}});
  // Hides the entry for recent files when there are none. It is done on the menu action because
  // that action is what the parent menu displays, and on the parent's signal because the submenu's
  // own signal would come too late.
  connect(SamplerMenu_, &QMenu::aboutToShow, this,
          [reopen, recentBanks] { reopen->menuAction()->setVisible(!recentBanks().empty()); });
}

// All the items go through SampleCommand, and the table only joins a caption to its number. The
// order on screen is free of the numbering: "Replace Sample" stands fourth but runs command 8.
void TSamplerWindow::BuildSamplesMenu() {
  SamplesMenu_ = new QMenu(this);
  SamplesMenu_->setObjectName("pmSamples");
  struct TSampleItem {
    const char* Caption;
    int Command;  // SampleCommand's number
  };
  static constexpr TSampleItem kItems[] = {
      {"Import Sample/s", 0}, {"Export Sample/s", 1},      {"Delete Sample", 2},
      {"Replace Sample", 8},  {"Edit", 4},                 {"New", 5},
      {"Clear Unused Samples", 3}, {"Sort Samples By Name", 6}, {"Name Zones From Samples", 7}};
  std::vector<TMenuRow> rows;
  // Command 1, the export, follows the Export flag, and the other eight follow SampleMenu. A new
  // item that needs a flag of its own has to be told apart here. The number is copied into each
  // handler, so the loop variable is not needed later.
  for (const TSampleItem& it : kItems)
    rows.push_back({.Caption = it.Caption,
                    .Run = [this, command = it.Command] { SampleCommand(command); },
                    .Enabled = it.Command == 1 ? &TSamplerControlStates::Export : &TSamplerControlStates::SampleMenu});
  AddMenuRows(SamplesMenu_, rows);
}

// The commands come in two forms. Some pass ZoneSelection to a zonecmd function and refresh the
// window here when it returns true; the others hand a function to RunZoneCommand, which does the
// update itself and must not be followed by a second one.
void TSamplerWindow::BuildZoneMenu() {
  ZoneMenu_ = new QMenu(this);
  ZoneMenu_->setObjectName("pmInstr");
  // Both are set through Keep before AddMenuRows returns, so they can be used right after it. They
  // get their own rules below because those depend on the selected zones and not on a window flag.
  QAction *defaults = nullptr, *changeSample = nullptr;
  AddMenuRows(
      ZoneMenu_,
      {{.Caption = "Number Sequentially (Key Splits)",
        .Tip = "Places sequential samples in even key order on the keyboard . Useful for assigning key numbers to "
               "drum samples .",
        .Run =
            [this] {
              if (Model_.HasInstrument() && zonecmd::AskNumberZonesSequentially(ZoneSelection()))
                UpdateWindow(false, false, true);
            }},
       {.Caption = "Tune Sequentially",
        .Tip = "Tune sequential selection in order . Useful for assigning tune values to drum samples . ",
        .Run =
            [this] {
              if (!Model_.HasInstrument()) return;
              auto k = AskNumber("Start Pitch", "60 = C5", "60");
              if (!k) return;
              auto n = AskNumber("Increment", "Default=1", "1");
              if (!n) return;
              // Catches a typed 0 and unreadable text alike, as AskNumber turns both into 0. With
              // start 60 and increment "abc" the message appears and no zone is touched.
              if (*n == 0) return ShowInfoMessage("Increment invalid . Must be non-zero");
              RunZoneCommand([&](const auto& z) { return TuneZonesSequentially(z, *k, *n); }, true);
            }},
       {.Caption = "Tune",
        .Tip = "Tunes all selected samples .",
        .Run =
            [this] {
              if (!Model_.HasInstrument()) return;
              // Only a cancelled dialog stops here: the test is whether there is an answer, not
              // its value, so 0 still reaches TuneZones. Its result then decides whether the
              // window is updated and the bank marked modified.
              if (auto a = AskNumber("Tune Selected Zones", "Enter amount in semi-tones", "0");
                  a && zonecmd::TuneZones(ZoneSelection(), *a))
                UpdateWindow(false, false, true);
            }},
       {.Caption = "Scale Volumes",
        .Run =
            [this] {
              if (!Model_.HasInstrument()) return;
              if (auto p = AskNumber("Scale Volume", "Enter percentage greater than 0", "100");
                  p && zonecmd::ScaleZoneVolumes(ZoneSelection(), *p))
                UpdateWindow(false, false, true);
            }},
       {.Caption = "Adjust Finetune",
        .Run =
            [this] {
              if (!Model_.HasInstrument()) return;
              // Unlike the tune command above, an answer of 0 also ends here, since the second
              // test looks at the value itself.
              if (auto c = AskNumber("Adjust Finetune", "Enter amount in cents(1/100th of semi-tone)", "0"); c && *c)
                RunZoneCommand([&](const auto& z) { return AdjustZoneFinetune(z, *c); }, true);
            }},
       {.Caption = "Default Values",
        .Tip = "Sets all parameters for selected instrument zones to default values .",
        .Run =
            [this] {
              // Level and bank type are read up front and passed along, as they choose which
              // defaults apply. The last argument is false because this command also works on the
              // zones of a preset.
              const bool presets = Model_.IsPresetLevel(), sf = Model_.IsSoundFontBank();
              RunZoneCommand([&](const auto& z) { return DefaultZoneValues(z, presets, sf); }, false);
            },
        .Keep = &defaults},
       {.Caption = "Put Global Zone", .Run = [this] { PutGlobalZoneCommand(); }},
       {.Caption = "Change Sample", .Run = [this] { ChangeSampleCommand(); }, .Keep = &changeSample}});
  changeSample->setStatusTip("Gives the selected zones the sample chosen on the samples page");
  connect(ZoneMenu_, &QMenu::aboutToShow, this, [this, changeSample, defaults] {
    // The first item stands for the whole menu. Without this return the code below would switch
    // two items back on inside a menu that is otherwise disabled.
    if (!ZoneMenu_->actions().front()->isEnabled()) return;  // the whole menu is off
    const bool zones = !Model_.SelectedZoneIndexes().empty();
    defaults->setEnabled(zones);
    defaults->setStatusTip(zones ? QString() : QString("Select zones first."));
    // Only a change: a sample chosen, zones selected, and one of them on another sample.
    TSBInstrument* inst = Model_.CurrentInstrument();
    TSBSample* s = Model_.CurrentSample();
    // With sample A chosen, selected zones on A, A and B set this to true because of B, while A, A
    // and A leave it false. Zones that have no sample are passed over and cannot enable the item.
    bool differs = false;
    if (inst && s)
      for (int i : Model_.SelectedZoneIndexes())
        if (TSBInstrumentZone* z = inst->Get(i); z && z->GetSample() && z->GetSample() != s) differs = true;
    // With a preset shown there is no instrument, and the item stays enabled on purpose: choosing
    // it leads to the message in ChangeSampleCommand that explains it is only for instruments.
    changeSample->setEnabled(!inst || differs);
    changeSample->setStatusTip(!inst || differs ? QString("Gives the selected zones the sample chosen on the samples page")
                                                : QString("Choose a sample on the samples page that the selected zones do not use yet."));
  });
}

void TSamplerWindow::PutGlobalZoneCommand() {
  // Guarantees that a preset or an instrument is current. The lines below depend on it, since they
  // use the instrument whenever the preset is null.
  if (!Model_.HasZoneOwner()) return;
  TSBPreset* p = Model_.CurrentPreset();
  TSBInstrument* i = Model_.CurrentInstrument();
  if (p ? p->HasGlobalZone() : i->HasGlobalZone()) return ShowInfoMessage("A global zone already exists...");
  {
    // The inner block ends the edit bracket before UpdateWindow runs, as the caches are rebuilt
    // there in a step of its own.
    TSamplerEditBracket edit(Engine());
    p ? PutGlobalZone(*p) : PutGlobalZone(*i);
  }
  // The current zone and the selected set are changed together, so both name index 0 when the
  // lists are refilled. Indexes selected before the insertion are dropped.
  Model_.Sel.Zone = 0;
  Model_.Sel.Zones = {0};
  UpdateWindow(false, false, true);
}

void TSamplerWindow::ChangeSampleCommand() {
  TSBInstrument* inst = Model_.CurrentInstrument();
  if (!inst) return ShowInfoMessage("This function is not for presets. Only for instruments.");
  TSBSample* s = Model_.CurrentSample();
  std::vector<TSBInstrumentZone*> zones;
  for (int i : Model_.SelectedZoneIndexes()) zones.push_back(inst->Get(i));
  // Declared outside the block so the result can be tested once the bracket has closed. A false
  // leaves the lists and the modified mark alone.
  bool changed = false;
  {
    TSamplerEditBracket edit(Engine());
    changed = ChangeZoneSample(zones, s);
  }
  if (changed) UpdateWindow(false, true, true);
}

void TSamplerWindow::BuildCommandMenu() {
  CommandMenu_ = new QMenu(this);
  CommandMenu_->setObjectName("pmCommand");
  // Shared ownership keeps the struct alive after this function returns: the handler below holds
  // it for as long as the connection exists.
  auto actions = std::make_shared<TCommandMenuActions>();
  AddItemCommands(*actions);
  CommandMenu_->addSeparator();
  AddBankCommands(*actions);
  connect(CommandMenu_, &QMenu::aboutToShow, this, [this, actions] { UpdateCommandMenu(*actions); });
}

// The commands on the current instrument or preset.
void TSamplerWindow::AddItemCommands(TCommandMenuActions& a) {
  // Serves both Paste Mix and Paste Replace, which differ only in the flag. CopiedStillThere comes
  // before any use of the copied pointers, and Stopped comes last, so it is not called for a paste
  // that cannot happen.
  auto pasteInto = [this](bool replace) {
    TSamplerBank* b = Model_.CurrentBank();
    if (!b || !Model_.HasZoneOwner() || !CopiedStillThere() || !Stopped()) return;
    // Only the pointer that belongs to the copied level is passed: for a copied preset the
    // instrument argument is null, and the reverse for a copied instrument.
    if (zonecmd::PasteInto(*b, Model_.IsPresetLevel(), Model_.Sel.Owner, Copied_.Presets ? nullptr : Copied_.Instrument,
                           Copied_.Presets ? Copied_.Preset : nullptr, replace))
      UpdateWindow(false, true, true);
  };
  AddMenuRows(
      CommandMenu_,
      {{.Caption = "Retune Instrument", .Run = [this] { RetuneCommand(); }, .Keep = &a.Retune},
       {},
       {.Caption = "New Instrument",
        .Run =
            [this] {
              TSamplerBank* b = Model_.CurrentBank();
              if (!b) return;
              const int at = zonecmd::AskNewInstrumentOrPreset(*b, Model_.IsPresetLevel());
              // A negative index means nothing was added. Otherwise the new item is made current
              // before the refresh, so the window opens on it.
              if (at < 0) return;
              Model_.ChooseOwner(at);
              UpdateWindow(false, false, true);
            },
        .Keep = &a.NewItem},
       {.Caption = "Rename Instrument",
        .Run =
            [this] {
              TSamplerBank* b = Model_.CurrentBank();
              if (!b || !Model_.HasZoneOwner()) return;
              const bool presets = Model_.IsPresetLevel();
              std::string name = presets ? Model_.CurrentPreset()->Name : Model_.CurrentInstrument()->Name;
              if (!Ui().InputQuery(presets ? "Rename preset" : "Rename instrument", "Enter new name", name)) return;
              if (zonecmd::RenameInstrumentOrPreset(*b, presets, Model_.Sel.Owner, name))
                UpdateWindow(false, false, true);
            },
        .Keep = &a.RenameItem},
       {.Caption = "Copy Instrument",
        .Run =
            [this] {
              // Copying takes pointers, not data. Edits made to the original afterwards therefore
              // show up in a later paste, and the pointers can go stale, which is why each paste
              // begins with CopiedStillThere.
              Copied_ = {Model_.CurrentBank(), Model_.IsPresetLevel(), Model_.CurrentInstrument(),
                         Model_.CurrentPreset()};
            },
        .Keep = &a.CopyItem},
       {.Caption = "Paste Insert",
        .Tip = "Inserts a copy of the copied item before the current one",
        .Run = [this] { PasteCopyCommand(false); },
        .Keep = &a.PasteInsert},
       {.Caption = "Paste New",
        .Tip = "Adds a copy of the copied item at the end of the list",
        .Run = [this] { PasteCopyCommand(true); },
        .Keep = &a.PasteNew},
       {.Caption = "Paste Mix", .Run = [pasteInto] { pasteInto(false); }, .Keep = &a.PasteMix},
       {.Caption = "Paste Replace", .Run = [pasteInto] { pasteInto(true); }, .Keep = &a.PasteReplace},
       {.Caption = "Delete Instrument",
        .Run =
            [this] {
              TSamplerBank* b = Model_.CurrentBank();
              if (!b || !Model_.HasZoneOwner() || !Stopped()) return;
              // Taken before the deletion, since the current item is a different one afterwards.
              // It is only compared as an address and never read through.
              const void* item = Model_.IsPresetLevel() ? static_cast<const void*>(Model_.CurrentPreset())
                                                        : static_cast<const void*>(Model_.CurrentInstrument());
              if (!zonecmd::AskDeleteInstrumentOrPreset(*b, Model_.IsPresetLevel(), Model_.Sel.Owner)) return;
              // A copy of the deleted item is emptied instead of being left pointing to it. The
              // level not in use holds null in Copied_, but it cannot match by accident because
              // HasZoneOwner ensured a current item above.
              if (item == Copied_.Instrument || item == Copied_.Preset) Copied_ = {};
              UpdateWindow(false, false, true);
            },
        .Keep = &a.DeleteItem}});
}

// Works on the whole current instrument and not on the selected zones, unlike the tune commands of
// the zone menu.
void TSamplerWindow::RetuneCommand() {
  TSBInstrument* inst = Model_.CurrentInstrument();
  if (!inst) return ShowInfoMessage("This function is not for presets. Only for instruments.");
  auto a = AskNumber("Retune by", "Amount in semi-tones (-36..36)", "0");
  // A cancelled dialog, a 0 and unreadable text all end quietly here, before any confirmation is
  // asked.
  if (!a || *a == 0) return;
  if (RetuneNeedsConfirmation(*a) && !ConfirmYesNo(RetuneConfirmationText(*a))) return;
  {
    TSamplerEditBracket edit(Engine());
    RetuneZones(*inst, *a);
  }
  UpdateWindow(false, false, true);
}

// Paste Insert puts the copy before the current item; Paste New adds it at the end.
void TSamplerWindow::PasteCopyCommand(bool atEnd) {
  TSamplerBank* b = Model_.CurrentBank();
  // Stopped is called only for Paste New, because the test on atEnd short-circuits it for Paste
  // Insert.
  if (!b || !CopiedStillThere() || (atEnd && !Stopped())) return;
  // A position of -1 means the end of the list. With item 3 current, Paste Insert passes 3 and the
  // copy lands in front of it.
  const int at = zonecmd::PasteInsert(*b, Copied_.Presets ? nullptr : Copied_.Instrument,
                                      Copied_.Presets ? Copied_.Preset : nullptr, atEnd ? -1 : Model_.Sel.Owner);
  if (at < 0) return;
  Model_.ChooseOwner(at);
  // The flag doubles as the request to rebuild the samples: Paste New may bring samples in from
  // another bank, while Paste Insert stays within its own.
  UpdateWindow(false, atEnd, true);
}

// Bank-wide commands; each that frees what a card may play stops the voices first.
void TSamplerWindow::AddBankCommands(TCommandMenuActions& a) {
  // Sized before the rows take the addresses of its elements, as growing it later would move them.
  // The size must match the indexes 0 to 4 below, because UpdateCommandMenu uses every slot
  // without a null test.
  a.BankWide.resize(5);
  AddMenuRows(
      CommandMenu_,
      {{.Caption = "Normalize Volume For Instruments And Samples",
        .Run =
            [this] {
              if (TSamplerBank* b = Model_.CurrentBank(); b && zonecmd::AskNormalizeVolumes(*b))
                UpdateWindow(false, true, true);
            },
        .Keep = &a.BankWide[0]},
       {.Caption = "Auto Number Preset Bank And Patch Numbers",
        .Run =
            [this] {
              if (TSamplerBank* b = Model_.CurrentBank(); b && zonecmd::AskRenumberPresets(*b))
                UpdateWindow(false, false, true);
            },
        .Keep = &a.BankWide[1]},
       {.Caption = "Clear Presets And Create A Preset For Each Instrument",
        .Run =
            [this] {
              if (TSamplerBank* b = Model_.CurrentBank(); b && zonecmd::CreatePresetsForInstruments(*b))
                UpdateWindow(false, false, true);
            },
        .Keep = &a.BankWide[2]},
       {.Caption = "Create Instruments For Samples...",
        .Run =
            [this] {
              TSamplerBank* b = Model_.CurrentBank();
              // One item does two jobs, depending on the level shown: instruments from samples, or
              // presets from chosen instruments. Only the first reports a missing bank and
              // rebuilds the samples.
              if (!Model_.IsPresetLevel()) {
                if (!b) return ShowInfoMessage("No Soundfont active...");
                if (zonecmd::CreateInstrumentsForSamples(*b)) UpdateWindow(false, true, true);
              } else if (b && Model_.HasZoneOwner() && zonecmd::CreatePresetsForChosenInstruments(*b)) {
                UpdateWindow(false, false, true);
              }
            },
        .Keep = &a.BankWide[3]},
       {.Caption = "Purge Unused Instruments",
        .Run =
            [this] {
              if (zonecmd::AskPurgeUnusedInstruments(Model_.CurrentBank())) UpdateWindow(false, true, true);
            },
        .Keep = &a.BankWide[4]}});
  a.Other = CommandMenu_->addMenu("Other");
  // Wraps a sorting function into a menu handler, so the three sorts share the bank test, the edit
  // bracket and the update. It takes a plain function pointer, so the lambdas passed to it cannot
  // capture anything. The bank is marked modified even when the order was already right.
  auto sort = [this](void (*change)(TSamplerBank&)) {
    return [this, change] {
      TSamplerBank* b = Model_.CurrentBank();
      if (!b) return;
      {
        TSamplerEditBracket edit(Engine());
        change(*b);
      }
      UpdateWindow(false, false, true);
    };
  };
  AddMenuRows(a.Other,
              {{.Caption = "Sort Presets By Bank And Patch",
                .Run = sort([](TSamplerBank& b) { b.Presets.SortByBankAndProgram(); })},
               {.Caption = "Sort Presets By Name", .Run = sort([](TSamplerBank& b) { b.Presets.SortByName(); })},
               {.Caption = "Sort Instruments By Name",
                .Run = sort([](TSamplerBank& b) { b.Instruments.SortByName(); })}});
}

void TSamplerWindow::UpdateCommandMenu(const TCommandMenuActions& a) {
  // Asked without a copied bank, as this first set of states serves the items that do not paste.
  // The pastes use a second set further down, made with the real copy.
  const TSamplerMenuStates m = Model_.MenuStates(nullptr, false);
  // Required by every command here that changes the bank. It is false both for a read-only bank
  // and when there is no bank, so the tips below test HasBank again to tell the two apart.
  const bool writable = Model_.HasBank() && !Model_.IsReadOnly();
  a.Retune->setText(Q("Retune " + m.Word));
  a.Retune->setVisible(m.RetuneItem);
  a.Retune->setEnabled(writable);
  // The sorts change the bank: not a read-only one.
  a.Other->setEnabled(m.BankCommands && writable);
  a.Other->menuAction()->setStatusTip(m.BankCommands && !writable ? QString(kReadOnlyBankTip) : QString());
  a.NewItem->setText(Q("New " + m.Word));
  a.NewItem->setEnabled(writable && m.NewItem);
  a.RenameItem->setText(Q("Rename " + m.Word));
  a.RenameItem->setEnabled(writable && m.RenameItem);
  a.CopyItem->setText(Q("Copy " + m.Word));
  // Copying only reads, so it stays available in a read-only bank, from which an item can be
  // pasted into a writable one.
  a.CopyItem->setEnabled(m.CopyItem);
  // Only within the bank and level it was copied from: an item refers to its bank's samples or instruments.
  a.PasteInsert->setEnabled(writable && CopiedStillThere() && Copied_.Bank == Model_.CurrentBank() &&
                            Copied_.Presets == Model_.IsPresetLevel());
  a.DeleteItem->setText(Q("Delete " + m.Word));
  a.DeleteItem->setEnabled(writable && m.DeleteItem);
  // Mix, Replace and New also take an item of another bank (imported with what it uses).
  const TSamplerMenuStates c = Model_.MenuStates(CopiedStillThere() ? Copied_.Bank : nullptr, Copied_.Presets);
  a.PasteMix->setEnabled(writable && c.PasteInto);
  a.PasteReplace->setEnabled(writable && c.PasteInto);
  // Paste New needs the copy to be of the level shown, as it adds to that level's list. Mix and
  // Replace leave the question of level to PasteInto.
  a.PasteNew->setEnabled(writable && c.PasteNew && Copied_.Presets == Model_.IsPresetLevel());
  // Why a paste is off: a bank that cannot be written, nothing copied, a copy of the other
  // level, or (Paste Insert) a copy from another bank.
  const bool sameLevel = Copied_.Presets == Model_.IsPresetLevel();
  for (QAction* paste : {a.PasteInsert, a.PasteMix, a.PasteReplace, a.PasteNew}) {
    QString why;
    // The first reason that fits wins. With a preset copied in one bank and the instruments of
    // another shown, Paste Insert names the level and not the bank. Without a bank this first test
    // fails, so nothing is called read-only.
    if (Model_.HasBank() && !writable) why = kReadOnlyBankTip;
    else if (!CopiedStillThere()) why = "Copy an instrument or a preset first.";
    else if (!sameLevel) why = "The copy is of the other level of the bank.";
    else if (paste == a.PasteInsert && Copied_.Bank != Model_.CurrentBank()) why = "Paste Insert takes an item of this bank only.";
    else why = "Choose an instrument or a preset to paste into first.";
    // Cleared when the item is enabled, or the reason from an earlier show would remain.
    paste->setStatusTip(paste->isEnabled() ? QString() : why);
  }
  for (QAction* b : a.BankWide) {
    b->setEnabled(writable);
    b->setStatusTip(Model_.HasBank() && !writable ? QString(kReadOnlyBankTip) : QString());
  }
}
