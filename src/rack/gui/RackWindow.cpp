/*
 * Runs the rack's top-level window: a bar of buttons above a scrolled view of the cards, with
 * separate popup menus for a card, a wire and empty space. The view reports clicks through
 * callbacks set in the constructor; the window remembers the card id, wire point or card place
 * that came with the click, and the menu command that follows works on it. Commands change the
 * rack first, then take a new snapshot for the view, and most also mark the song modified. Menus
 * are built once and brought up to date when they open. Functions that belong to other windows are
 * reached through one shared set of hooks, tested before use because a hook can be empty.
 */
#include "rack/gui/RackWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>

#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/Paths.h"
#include "base/UiServices.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/hosts/VstHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/PluginFolderScan.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/SCSamplerBase.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/DSPPluginX.h"
#include "rack/MasterCard.h"
#include "rack/RackCardCommands.h"
#include "rack/RackViewLink.h"
#include "rack/Synth.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/CardProperties.h"
#include "rack/gui/RackView.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/MenuModelQt.h"

namespace {

// Takes out each ampersand, so a caption read back from a menu with a mnemonic mark in it, such as
// "New &Plugin", compares equal to the plain "New Plugin".
std::string DropAmpersands(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// Ampersands shown as such in a menu caption.
QString MenuText(const std::string& s) { return QString::fromStdString(s).replace("&", "&&"); }

const char* const kNotHere = "This command needs a window this run does not have.";

// Shows or hides a card item for the card the menu is made for; hidden, its tip says why, shown it
// has its own tip again.
void ShowForCard(QAction* a, bool shown, const char* reason) {
  static constexpr const char* kOwnTip = "ownTip";
  // The first call stores the tip the item was built with; the property is invalid only until
  // then, so a later reason is never mistaken for the item's own tip. An item built without a tip
  // stores an empty string, which still counts as valid.
  if (!a->property(kOwnTip).isValid()) a->setProperty(kOwnTip, a->statusTip());
  a->setVisible(shown);
  a->setStatusTip(shown ? a->property(kOwnTip).toString() : QString(reason));
}

}  // namespace

// One set of hooks for the whole program, made at the first call and returned by reference, so an
// assignment made through it is seen by every later caller.
TRackWindowHooks& RackWindowHooks() {
  static TRackWindowHooks hooks;
  return hooks;
}

// The list is made at the first call and then kept, so a card registered after that call does not
// appear. The returned reference stays valid until the program ends.
const std::vector<TCatalogueEntry>& RackCatalogue() {
  static const std::vector<TCatalogueEntry> list = [] {
    std::vector<TCatalogueEntry> out;
    // Counts how often each plain caption has come up. The first card called "Reverb" keeps its
    // name and a second one becomes "Reverb (Unit)"; the count is raised under the plain name,
    // before the unit is added, so a third is caught as well. An empty caption gets its unit even
    // the first time.
    std::map<std::string, int> seen;
    for (const TCardEntry& e : RegisteredCards()) {
      // Entries without an identity are dropped first because everything below reads through that
      // pointer. The master is left out, so it cannot be added from the menus.
      if (!e.Identity || e.ModuleId == kMasterModuleId) continue;
      TCatalogueEntry c;
      c.Caption = e.Identity->DisplayName ? e.Identity->DisplayName : e.Identity->Unit;
      // Two cards of one display name are told apart by their unit.
      if (seen[c.Caption]++ > 0 || c.Caption.empty()) c.Caption += std::string(" (") + e.Identity->Unit + ")";
      c.ModuleId = e.ModuleId;
      // Group has to be one of the names BuildViewMenu makes a menu for, because that method looks
      // the menu up by this text and calls through the pointer it finds. A new card kind needs a
      // case here, and a new group needs an entry there too.
      switch (e.Identity->Kind) {
        case TCardKind::Instrument: c.Group = "Standard", c.Family = "Synths"; break;
        case TCardKind::Effect: c.Group = "Standard", c.Family = "Effects"; break;
        case TCardKind::Midi: c.Group = "Standard", c.Family = "MIDI"; break;
        case TCardKind::Host: c.Group = "Other", c.Family = "Synths"; break;
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return list;
}

// Returns an empty string for a caption the catalogue does not hold, which AddCatalogueCard takes
// as "no such card". The first entry with an equal caption wins, so the captions have to stay
// distinct.
std::string CatalogueModuleId(const std::string& caption) {
  const std::string plain = DropAmpersands(caption);
  // A builder card with an empty design, to be filled in its structure window.
  if (plain == "New Plugin") return kDesignCardModuleId;
  for (const TCatalogueEntry& e : RackCatalogue())
    if (e.Caption == plain) return e.ModuleId;
  return {};
}

// Gives one entry per folder that holds at least one design, in the order of the path list, with
// the captions sorted. No path store or no list for this kind gives an empty result.
std::vector<TDesignFolder> ListDesignFolders(int32_t pathKind) {
  std::vector<TDesignFolder> out;
  const TPaths* paths = GlobalPaths();
  const std::vector<std::string>* folders = paths ? paths->GetList(pathKind) : nullptr;
  if (!folders) return out;
  for (const std::string& folder : *folders) {
    TDesignFolder f{folder, {}};
    // With an error code the directory calls report failure instead of throwing. A folder that is
    // missing or cannot be read ends its loop at once, and the next folder is tried with a fresh
    // code.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".scd") f.Captions.push_back(it->path().stem().string());
    if (f.Captions.empty()) continue;
    // A directory is read in no fixed order, so the captions are sorted to keep the menu steady
    // from one opening to the next.
    std::sort(f.Captions.begin(), f.Captions.end());
    out.push_back(std::move(f));
  }
  return out;
}

// Tries the folders in their listed order and returns the first regular file called caption plus
// ".scd"; when two folders hold the same caption, the earlier folder wins. An empty result means
// none has it.
std::string FindDesignFile(const std::vector<std::string>& folders, const std::string& caption) {
  std::error_code ec;
  for (const std::string& folder : folders) {
    const std::string file = folder + "/" + caption + ".scd";
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

// ---- window ---------------------------------------------------------------------

TAForm_Synth::TAForm_Synth(TSynth& synth, QWidget* owner) : QWidget(owner, Qt::Window), Synth_(synth) {
  setObjectName("AForm_Synth");
  setWindowTitle("Synth");
  resize(738, 499);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // BuildBar adds its panel through layout(), so the box layout must already be set on the window.
  // It also has to run before the scroll area is added, or the bar would end up below the view.
  BuildBar();
  Scroll_ = new QScrollArea(this);
  Scroll_->setFrameShape(QFrame::NoFrame);
  View_ = new TRackView(Synth_);
  Scroll_->setWidget(View_);
  Scroll_->setWidgetResizable(false);
  box->addWidget(Scroll_, 1);
  BuildCardMenu();
  BuildWireMenu();
  // This makes pmSynths, to which BuildOptionMenus then adds its "Options" submenu, so the two
  // calls cannot be swapped. It also makes the VST, recent and custom menus that UpdateMenus fills
  // at the end of the constructor.
  BuildViewMenu();
  BuildOptionMenus();

  View_->CardMenu = pmSynthCards;
  View_->PrepareCardMenu = [this](int32_t id) { PrepareCardMenu(id); };
  // The click's place is stored before the menu opens, because the command that adds a card runs
  // later and no longer knows where the click was.
  View_->ShowViewMenu = [this](QPoint at) {
    SetNewCardPlace(at.x(), at.y());
    UpdateMenus();
    pmSynths->popup(View_->mapToGlobal(at));
  };
  View_->ShowWireMenu = [this](QPoint at) {
    // Only the point is kept, not the wire: the menu's commands look the wire up again when they
    // run, so one that has gone in the meantime is simply not found.
    WirePoint_ = at;
    pmHotSpots->popup(View_->mapToGlobal(at));
  };
  View_->OpenCardPanel = [this](int32_t id) { OpenPanel(id); };
  View_->EmptyDoubleClick = [this] { PluginExplorer(); };
  View_->Modified = [this] { MarkModified(); };
  View_->Inform = [this](const std::string& text) { Inform(text); };
  // valueChanged also fires when code moves a bar or when a smaller range pushes its value back,
  // so such moves count as changes to the song just as the user's scrolling does.
  connect(Scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { MarkModified(); });
  connect(Scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MarkModified(); });

  // These two settings are copied into the rack here and again when their items under "Options"
  // are clicked. A change to the stored value alone does not reach the rack.
  Synth_.AutoCreateTracks = ReadGlobalBool("SYNTH", "MAINAUTOCREATETRACKS", true);
  Synth_.SetActiveInstrumentsOnly(ReadGlobalBool("SYNTH", "MAINKEYSANDMIDINOFX", true));
  Synth_.OnActiveCardChanged = [this] { UpdateActiveLabel(); };
  UpdateTimer = new QTimer(this);
  UpdateTimer->setInterval(360);
  // A lamp can lag behind the sound by up to one interval, 360 ms. While the window is hidden the
  // timer keeps running, but its ticks take no snapshot.
  connect(UpdateTimer, &QTimer::timeout, this, [this] {
    if (isVisible()) View_->UpdatePanels();
  });
  UpdateTimer->start();
  UpdateMenus();
  UpdateActiveLabel();
  RefreshHookStates();
}

TAForm_Synth::~TAForm_Synth() {
  UpdateTimer->stop();
  // The callback holds this window's pointer and the rack is only borrowed by reference, so it is
  // cleared here; otherwise the next change of the active card would call into a destroyed window.
  Synth_.OnActiveCardChanged = nullptr;
  // The parameter window drops its card before the view goes.
  ParamWindow_.reset();
}

void TAForm_Synth::SongLoaded() {
  // The rack gets the view before the refresh below asks it to redraw. The hook states are read
  // again as well, since hooks may have been set after the constructor ran.
  SetRackView(Synth_, View_);
  RefreshHookStates();
  RackRefresh();
}

// The two buttons copy the hook state rather than follow it: after a hook is set or cleared this
// has to run again, or the button keeps its old look. The click handlers test the hook themselves,
// so an outdated button does not call an empty function.
void TAForm_Synth::RefreshHookStates() {
  for (auto [button, hooked] : {std::pair{SpeedButton1, bool(RackWindowHooks().ShowKeyMap)},
                                std::pair{QuickButton3, bool(RackWindowHooks().ScopeCard)}}) {
    button->setEnabled(hooked);
    button->setStatusTip(hooked ? QString() : QString(kNotHere));
  }
}

void TAForm_Synth::closeEvent(QCloseEvent* event) {
  // The window stays alive: closing only hides it, View > "Synth" shows it again.
  event->ignore();
  hide();
}

void TAForm_Synth::BuildBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("Panel1");
  bar->setFixedHeight(25);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 4, 0);
  lblActiveCard = new QLabel(bar);
  lblActiveCard->setObjectName("lblActiveCard");
  lblActiveCard->setToolTip("Selected card. Keyboard and MIDI events will be routed to this card.");
  row->addWidget(lblActiveCard, 1);
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    row->addWidget(b);
    return b;
  };
  SpeedButton1 = button("SpeedButton1", "Key Map");
  QuickButton1 = button("QuickButton1", "Menu");
  QuickButton2 = button("QuickButton2", "PC Key Chan");
  QuickButton3 = button("QuickButton3", "Scope");
  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    if (RackWindowHooks().ShowKeyMap) RackWindowHooks().ShowKeyMap(*this);
  });
  connect(QuickButton1, &QToolButton::clicked, this, [this] {
    // Without a sequencer the mode reads as 0, which checks "MIDI to tracks by channel". The
    // effect-exclusion item is picked out by name first because it carries no tag: its data would
    // read as 0 and match that mode. "Reset PC Keyboard Transpose" is not checkable and falls
    // through both tests.
    const int mode = Synth_.Sequencer ? Synth_.Sequencer->ProjectSettings.Byte(psMidiInMode) : 0;
    for (QAction* a : tbMenu->actions()) {
      if (a->objectName() == "KeysAndMIDINoFX") a->setChecked(Synth_.ActiveInstrumentsOnly);
      else if (a->isCheckable()) a->setChecked(a->data().toInt() == mode);
    }
    tbMenu->popup(QuickButton1->mapToGlobal(QPoint(0, 0)));
  });
  connect(QuickButton2, &QToolButton::clicked, this, [this] {
    // The items carry the channel as 0 to 15 while their captions read 1 to 16, so channel 9
    // checks the item shown as "10".
    for (QAction* a : pmChan->actions()) a->setChecked(a->data().toInt() == PCKeyboardChannel());
    pmChan->popup(QuickButton2->mapToGlobal(QPoint(0, 0)));
  });
  connect(QuickButton3, &QToolButton::clicked, this, [this] {
    if (Synth_.MasterSlot && RackWindowHooks().ScopeCard) RackWindowHooks().ScopeCard(*this, Synth_.MasterSlot->Id, 0);
  });
  layout()->addWidget(bar);
}

// Also called by the rack through OnActiveCardChanged, so it must cope with an id that has no
// slot. The update() call only schedules a repaint from the snapshot the view already has;
// RackRefresh takes a new one before it comes here.
void TAForm_Synth::UpdateActiveLabel() {
  const TSynthCardSlot* s = Synth_.SlotById(Synth_.ActiveCardId);
  lblActiveCard->setText(s ? QString::fromStdString("Active Plugin: " + s->Caption)
                           : QString("Active Plugin: Not selected"));
  View_->update();
}

void TAForm_Synth::MarkModified() {
  if (Synth_.Sequencer) Synth_.Sequencer->SetModified();
}

void TAForm_Synth::RackRefresh() {
  RequestRackRefresh(Synth_);
  View_->Refresh();
  UpdateActiveLabel();
}

// The result is false whatever the text, so a failing command can show its message and report
// failure in one return statement.
bool TAForm_Synth::Inform(const std::string& text) {
  ShowInfoMessage(text);
  return false;
}

// ---- card menu ------------------------------------------------------------------

QAction* TAForm_Synth::CardItem(const char* name, const char* caption, std::function<void(int32_t)> run) {
  QAction* a = pmSynthCards->addAction(caption);
  a->setObjectName(name);
  // The menu is built once and serves each card in turn, so the card is read from MenuCardId_ at
  // the click and not fixed here. The slot is looked up first because the card may have left the
  // rack since the menu opened; then nothing runs.
  connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
    if (Synth_.SlotById(MenuCardId_)) run(MenuCardId_);
  });
  return a;
}

// The object names are the keys by which PrepareCardMenu finds and adjusts the items, and
// "miDeleteSynthCard" also marks where a card's own commands go in. A renamed item has to be
// renamed there too, or it silently stops being adjusted.
void TAForm_Synth::BuildCardMenu() {
  pmSynthCards = new QMenu(this);
  pmSynthCards->setObjectName("pmSynthCards");
  CardItem("miCenterPan", "Center Pan", [this](int32_t id) { CenterPan(id); });
  CardItem("miRandomPan", "Random Pan", [this](int32_t id) { RandomPan(id); });
  // Qt flips the check mark of a checkable item by itself on a click. That mark is not relied on:
  // PrepareCardMenu sets it from the card's parameter before each opening.
  CardItem("miSolo", "Solo", [this](int32_t id) { SoloCommand(id); })->setCheckable(true);
  CardItem("miMute", "Mute", [this](int32_t id) { ToggleMute(id); })->setCheckable(true);
  pmSynthCards->addSeparator();
  CardItem("miSynthCardPanel", "Panel", [this](int32_t id) { OpenPanel(id); });
  QAction* track = CardItem("miCreateTrack", "Create Track", [this](int32_t id) {
    if (RackWindowHooks().CreateTrack) {
      RackWindowHooks().CreateTrack(*this, id);
      MarkModified();
    }
  });
  (void)track;
  CardItem("miProperties1", "Parameters", [this](int32_t id) { ShowParameters(id); });
  CardItem("miProperties", "Properties", [this](int32_t id) { ShowProperties(id); });
  CardItem("miControllers", "Controllers", [this](int32_t id) { ShowControllers(id); });
  pmSynthCards->addSeparator();
  // The dashes are only a stand-by caption: PrepareCardMenu gives the item its text for a sampler
  // or VST card and hides it for others. The handler makes the same two casts, and for another
  // kind of card it returns before the song is marked modified.
  CardItem("miProgramChangeToPresets", "--------------", [this](int32_t id) {
    TDSPPLuginX* c = Synth_.CardObject(id);
    if (auto* sampler = dynamic_cast<TSCSamplerBase*>(c)) {
      sampler->ProgramChangeToPresets = !sampler->ProgramChangeToPresets;
      ShowInfoMessage("Save and re-open the song for these changes to take effect.");
    } else if (auto* vst = dynamic_cast<TInstrVSTMaster1*>(c)) {
      vst->MidiProgramChange = !vst->MidiProgramChange;
    } else {
      return;
    }
    MarkModified();
  })->setCheckable(true);
  // The design card's items: where its design is saved.
  QAction* linked = CardItem("miLinkedSCD", "Save Plugin In Song", [this](int32_t id) {
    auto* card = dynamic_cast<TPBPlugin*>(Synth_.CardObject(id));
    if (!card) return;
    // The flag is compared before and after because the call may leave it as it was; only a real
    // change marks the song modified.
    const bool was = card->SaveInSong;
    card->SetSaveInSong(!was);
    if (card->SaveInSong != was) MarkModified();
  });
  linked->setStatusTip("Saves the Plugin design inside the project, otherwise to disk.");
  linked->setCheckable(true);
  linked->setVisible(false);
  CardItem("miAboutLinkedSCD", "Whats this?", [](int32_t) {
    ShowInfoMessage(
        "Vevave vivezed files can be stored on disk or inside the project. When you store to disk and then edit the "
        "file. The changes take effect for all songs that use the file like this. This includes the programs or "
        "presets. If you need custom programs or edited the parameters save the plugin file inside the project so "
        "that it will not affect other songs that use the plugin file.");
  })->setVisible(false);
  CardItem("miDeleteSynthCard", "&Delete", [this](int32_t id) { DeleteCardCommand(id); });
  CardItem("miOscilloscope1", "Oscilloscope", [this](int32_t id) {
    if (RackWindowHooks().ScopeCard) RackWindowHooks().ScopeCard(*this, id, 0);
  })->setStatusTip("View the oscilloscope for the final output");
  CardItem("miStreamToDisk1", "Stream To Disk", [this](int32_t id) {
    if (RackWindowHooks().StreamCard) RackWindowHooks().StreamCard(*this, id, 0);
  });
  pmSynthCards->addSeparator();
  CardItem("miReplace", "Replace", [this](int32_t id) { ReplaceCard(id); })->setStatusTip("Replace the plugin.");
  CardItem("miInsertBefore", "Insert Before", [this](int32_t id) { InsertBeforeCard(id); })
      ->setStatusTip("Put a plugin before this one. It will take over all the current input connections.");
  CardItem("miCloneFX", "Clone FX", [this](int32_t id) { CloneCard(id); })
      ->setStatusTip("Put in a pluign with the same connections as this one");
  pmSynthCards->addSeparator();
  CardItem("miAbout", "About", [this](int32_t id) { ShowAbout(id); });
  // Its tag is the card's help topic, not the card id.
  QAction* help = pmSynthCards->addAction("Help ...");
  help->setObjectName("miSCHelp");
  connect(help, &QAction::triggered, this, [this, help] {
    if (Synth_.SlotById(MenuCardId_) && RackWindowHooks().ShowHelp) RackWindowHooks().ShowHelp(help->data().toInt());
  });
}

// Turns the one shared menu into the menu of this card and has to run before each popup. Order
// matters: the last card's additions go first, then this card's own items come in, the fixed items
// are set, and the card's commands are added last. For an id without a card object it stops after
// the removal and leaves the fixed items as they were.
void TAForm_Synth::PrepareCardMenu(int32_t id) {
  MenuCardId_ = id;
  // The last card's own commands and items go first.
  for (QAction* a : pmSynthCards->actions())
    if (a->statusTip().startsWith("COMM") || a->property(kCardItemProperty).toBool()) {
      // Commands are recognised by the "COMMAND : " tip given to them below, so no fixed item may
      // have a tip that begins with "COMM". The loop walks a copy of the action list, which lets
      // it remove while it goes, and deletion waits for the event loop in case an action is still
      // delivering its signal.
      pmSynthCards->removeAction(a);
      a->deleteLater();
    }
  // A submenu is a widget beside the action that opens it, so removing the action does not free it
  // and it is deleted separately.
  for (QMenu* sub : CardItemMenus_)
    if (sub) sub->deleteLater();
  CardItemMenus_.clear();
  TDSPPLuginX* c = Synth_.CardObject(id);
  if (!c) return;
  // A card whose popup menu has no editor to open it from yet shows its own items here.
  TMenuModel items;
  if (auto* universal = dynamic_cast<TPAMSynth2*>(c)) universal->BuildRackMenu(items);
  if (!items.Empty()) {
    // The new items are found by comparing the action list before and after filling. The list is
    // taken ahead of the separator, so the separator is marked too and goes away with the rest at
    // the next opening.
    const QList<QAction*> before = pmSynthCards->actions();
    pmSynthCards->addSeparator();
    FillQMenu(*pmSynthCards, items);
    for (QAction* a : pmSynthCards->actions())
      if (!before.contains(a)) {
        a->setProperty(kCardItemProperty, true);
        if (a->menu()) CardItemMenus_.push_back(a->menu());
      }
  }
  const bool master = c->GetCategory() == 0 || (Synth_.MasterSlot && Synth_.MasterSlot->Id == id);
  auto* source = dynamic_cast<TEffectEditorSource*>(c);
  // Exactly one of "Panel" and "Parameters" is visible for a card, chosen by this flag. A VST card
  // always counts as having an editor.
  const bool hasEditor = (source && source->HasEditor) || dynamic_cast<TInstrVSTMaster1*>(c);
  for (QAction* a : pmSynthCards->actions()) {
    const QString n = a->objectName();
    // Each item gets the card id first, and the help item's branch then overwrites its own with
    // the help topic. Moving this line below the branches would lose that topic.
    a->setData(id);
    if (n == "miSolo" || n == "miMute" || n == "miCenterPan" || n == "miRandomPan") {
      // Pan, mute and solo are the card's parameters 1, 2 and 3: a card without them offers none.
      const int index = n == "miSolo" ? 3 : n == "miMute" ? 2 : 1;
      const bool has = c->IsParamIndex(index);
      // The rack solos instruments only.
      const bool solo = n != "miSolo" || c->GetCategory() == kCategoryInstrument;
      a->setEnabled(has && solo);
      a->setStatusTip(!has    ? QString("This card has no pan, mute or solo of its own.")
                      : !solo ? QString("Solo is for instrument cards.")
                              : QString());
      // A card without the parameter is shown unchecked and its value is not read. Otherwise the
      // normalized value is split at one half: 1.0 shows a check mark, 0.0 none.
      if (a->isCheckable()) a->setChecked(has && c->GetParamNormalized(index) >= 0.5f);
    }
    else if (n == "miProperties1") ShowForCard(a, !hasEditor, "This card has a panel of its own: Panel shows its parameters.");
    else if (n == "miSynthCardPanel") ShowForCard(a, hasEditor, "This card has no drawn panel: Parameters lists its values.");
    else if (n == "miLinkedSCD" || n == "miAboutLinkedSCD") {
      auto* design = dynamic_cast<TPBPlugin*>(c);
      ShowForCard(a, design != nullptr, "Only a designed plug-in card is stored in the song or on disk.");
      if (n == "miLinkedSCD") a->setChecked(design && design->SaveInSong);
    }
    else if (n == "miOscilloscope1" || n == "miStreamToDisk1") {
      ShowForCard(a, master, "Only the master card's output, the rack's final output, is shown or streamed.");
      const bool hooked = n == "miOscilloscope1" ? bool(RackWindowHooks().ScopeCard) : bool(RackWindowHooks().StreamCard);
      // The tip for an empty hook replaces the one ShowForCard has just set. The item's own tip
      // stays in its property, so it comes back at the next opening once the hook exists.
      a->setEnabled(hooked);
      if (!hooked) a->setStatusTip(kNotHere);
    } else if (n == "miDeleteSynthCard") a->setEnabled(!master);
    else if (n == "miSCHelp") {
      a->setData(c->HelpContext);
      a->setEnabled(bool(RackWindowHooks().ShowHelp));
      a->setStatusTip(a->isEnabled() ? QString() : QString(kNotHere));
    } else if (n == "miReplace" || n == "miInsertBefore" || n == "miCloneFX") {
      a->setEnabled(bool(RackWindowHooks().ChooseOneCard));
      if (!a->isEnabled()) a->setStatusTip(kNotHere);
    } else if (n == "miCreateTrack") {
      a->setEnabled(bool(RackWindowHooks().CreateTrack));
      if (!RackWindowHooks().CreateTrack) a->setStatusTip(kNotHere);
    } else if (n == "miProgramChangeToPresets") {
      // Each branch sets everything it needs because the last card may have left the item hidden,
      // disabled and not checkable. For the same reason the item is made checkable before its
      // check mark is set.
      a->setVisible(true);
      if (auto* sampler = dynamic_cast<TSCSamplerBase*>(c)) {
        a->setText("MIDI Program Change To SoundFont Synth(Otherwise Plugin Programs)");
        a->setCheckable(true);
        a->setEnabled(true);
        a->setChecked(sampler->ProgramChangeToPresets);
      } else if (auto* vst = dynamic_cast<TInstrVSTMaster1*>(c)) {
        a->setText("Volume, Pan, And Program Change CC to VST");
        a->setStatusTip("Normally, vol and pan is for the plugin host, but can be routed to the VST directly from here.");
        a->setCheckable(true);
        a->setEnabled(true);
        a->setChecked(vst->MidiProgramChange);
      } else {
        // The other cards have no such switch: the separator above already parts the groups.
        a->setText("--------------");
        a->setChecked(false);
        a->setCheckable(false);
        a->setEnabled(false);
        a->setVisible(false);
        a->setStatusTip("Only sampler and VST cards route program changes here.");
      }
    }
  }
  // Each command goes right after "&Delete", so they show in the reverse of the card's order.
  for (const TSynthCardCommand& command : c->CardCommands) {
    // The list is read afresh for each command because the one before has already changed it. With
    // commands A and B the menu first reads Delete, A and then Delete, B, A.
    const QList<QAction*> items = pmSynthCards->actions();
    qsizetype at = 0;
    while (at < items.size() && items[at]->objectName() != "miDeleteSynthCard") ++at;
    QAction* a = new QAction(MenuText(command.Name), pmSynthCards);
    a->setStatusTip(QString::fromStdString("COMMAND : " + command.Name));
    a->setData(command.Id);
    // The id is copied out because the loop variable refers into the card's own list, which may be
    // gone when the item is clicked. RunCardCommand then finds the card again by MenuCardId_.
    const int32_t commandId = command.Id;
    connect(a, &QAction::triggered, this, [this, commandId] { RunCardCommand(MenuCardId_, commandId); });
    // When "&Delete" is the last item, or is not found, the null position makes Qt append the
    // command at the end.
    pmSynthCards->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, a);
  }
}

// Does nothing when the card has gone since the menu opened. The command id is the whole message;
// the other arguments stay null or zero.
void TAForm_Synth::RunCardCommand(int32_t id, int32_t commandId) {
  if (TDSPPLuginX* c = Synth_.CardObject(id)) c->HostMessage(commandId, nullptr, 0, 0, 0);
}

void TAForm_Synth::CenterPan(int32_t id) {
  if (TDSPPLuginX* c = Synth_.CardObject(id)) {
    // Parameter 1 is the pan, normalized to 0..1, so 0.5 is the middle. The panel draws its bar
    // from the snapshot, so the new value shows only after the refresh.
    c->SetParamFromWindow(1, 0.5);
    View_->Refresh();
    MarkModified();
  }
}

void TAForm_Synth::RandomPan(int32_t id) {
  if (TDSPPLuginX* c = Synth_.CardObject(id)) {
    const double v = std::uniform_real_distribution<double>(0.0, 1.0)(Random_);
    c->SetParamFromWindow(1, v);
    View_->Refresh();
    MarkModified();
  }
}

void TAForm_Synth::SoloCommand(int32_t id) {
  // A solo that is already under way is not started a second time from inside itself. The refresh
  // and the modified mark follow in either case.
  if (!Synth_.SoloBusy) Synth_.SoloCard(id);
  View_->Refresh();
  MarkModified();
}

// Only an exact 0 counts as not muted: 0 becomes 1, while 1 and a value between such as 0.3 become
// 0. A card without parameter 2 is left alone and the song is not marked modified.
void TAForm_Synth::ToggleMute(int32_t id) {
  TDSPPLuginX* c = Synth_.CardObject(id);
  if (!c || !c->IsParamIndex(2)) return;
  // Setting the value makes the card work out whether it plays (UpdateActive).
  c->SetParamFromWindow(2, c->GetParamNormalized(2) == 0.0f ? 1.0 : 0.0);
  View_->Refresh();
  MarkModified();
}

// One parameter window is made at first use and shared by the cards in turn. It has no Qt parent,
// so this object alone owns it, and the destructor frees it while the view still exists.
TAForm_SynthCard* TAForm_Synth::ParamWindow() {
  // Made on the GUI thread without the audio lock: it only reads the rack when shown.
  if (!ParamWindow_) ParamWindow_ = std::make_unique<TAForm_SynthCard>(Synth_, nullptr);
  return ParamWindow_.get();
}

// A card that cannot show an editor of its own falls back to the shared parameter window, so a
// double click on a panel still opens something.
void TAForm_Synth::OpenPanel(int32_t id) {
  TDSPPLuginX* c = Synth_.CardObject(id);
  if (!c) return;
  std::string problem;
  if (!c->ShowEditor(problem)) ShowParameters(id);
}

void TAForm_Synth::ShowParameters(int32_t id) {
  TSynthCardSlot* slot = Synth_.SlotById(id);
  if (!slot) return;
  TAForm_SynthCard* w = ParamWindow();
  // ShowCard runs only when the slot differs; a window that already shows this card is just
  // brought to the front.
  if (w->Slot() != slot) w->ShowCard(slot);
  w->show();
  w->raise();
}

void TAForm_Synth::ShowProperties(int32_t id) {
  if (TSynthCardSlot* slot = Synth_.SlotById(id); slot && EditCardProperties(Synth_, *slot)) RackRefresh();
}

void TAForm_Synth::ShowAbout(int32_t id) {
  if (TSynthCardSlot* slot = Synth_.SlotById(id); slot && slot->Card()) {
    TAForm_AboutCard dialog(this);
    // The slot's caption is set after Fill, so the name the user sees in the rack is the one that
    // stays.
    dialog.Fill(*slot->Card());
    dialog.lblName->setText(QString::fromStdString(slot->Caption));
    dialog.exec();
  }
}

void TAForm_Synth::ShowControllers(int32_t id) {
  if (TDSPPLuginX* c = Synth_.CardObject(id)) c->ShowControllerMapDialog();
}

void TAForm_Synth::DeleteCardCommand(int32_t id) {
  if (ReadGlobalBool("SYNTH", "CONFIRMPLUGDELETE", true) && !ConfirmYesNo("Delete plugin?")) return;
  // The parameter window lets go before the card is deleted, since it would otherwise keep
  // pointing at a slot that no longer exists. If the rack then refuses the deletion, the window
  // stays without a card.
  if (ParamWindow_ && ParamWindow_->Slot() == Synth_.SlotById(id)) ParamWindow_->ShowCard(nullptr);
  if (Synth_.DeleteCard(id)) {
    RackRefresh();
    MarkModified();
  }
}

void TAForm_Synth::ReplaceCard(int32_t id) { ChooserCommand(int32_t(TChooserCommand::Replace), id); }
void TAForm_Synth::InsertBeforeCard(int32_t id) { ChooserCommand(int32_t(TChooserCommand::InsertBefore), id); }
void TAForm_Synth::CloneCard(int32_t id) { ChooserCommand(int32_t(TChooserCommand::CloneFx), id); }

// Replace, Insert Before and Clone FX share this path and differ only in the command value. The
// chooser makes a new card, the rack reports it in LastAddedSlot, and ApplyChosenCard then joins
// it to the card with this id.
void TAForm_Synth::ChooserCommand(int32_t kind, int32_t id) {
  const auto command = static_cast<TChooserCommand>(kind);
  if (!RackWindowHooks().ChooseOneCard || !CanStartChooserCommand(Synth_, command, id)) return;
  const TSynthCardSlot* slot = Synth_.SlotById(id);
  // Cleared beforehand so that a value found after the chooser can only be the card it added, not
  // one left from an earlier command.
  Synth_.LastAddedSlot = nullptr;
  bool chosen = false;
  {
    // A replacing card takes over the old card's tracks, so it is offered none of its own.
    struct TKeepTracks {
      // The old setting is put back by the destructor, so it returns on every way out of the
      // block, an exception included. The block ends before the new card is applied, so
      // AutoCreateTracks already has its old value there.
      TSynth& S;
      bool Was;
      ~TKeepTracks() { S.AutoCreateTracks = Was; }
    } keep{Synth_, Synth_.AutoCreateTracks};
    if (command == TChooserCommand::Replace) Synth_.AutoCreateTracks = false;
    // The chooser makes the card through the rack, outside the audio lock.
    chosen = RackWindowHooks().ChooseOneCard(*this, slot->PanelLeft + 8, slot->PanelTop + 8);
  }
  // Both tests are needed: the chooser may be cancelled, or may end without the rack having added
  // a card. Only a replacement makes the parameter window drop the old card, because the other two
  // commands keep it.
  if (chosen && Synth_.LastAddedSlot) {
    if (command == TChooserCommand::Replace && ParamWindow_ && ParamWindow_->Slot() == Synth_.SlotById(id))
      ParamWindow_->ShowCard(nullptr);
    ApplyChosenCard(Synth_, command, id);
    // Showing the same slot again makes an open window read its card anew after the connections
    // have changed. After a replacement the slot can be null here, which leaves the window empty.
    if (ParamWindow_ && ParamWindow_->isVisible()) ParamWindow_->ShowCard(ParamWindow_->Slot());
  }
  RackRefresh();
  MarkModified();
}

// ---- wire menu ------------------------------------------------------------------

void TAForm_Synth::BuildWireMenu() {
  pmHotSpots = new QMenu(this);
  pmHotSpots->setObjectName("pmHotSpots");
  QAction* del = pmHotSpots->addAction("Delete Connection");
  del->setObjectName("miDeleteConnection");
  connect(del, &QAction::triggered, this, [this] { DeleteConnectionAt(WirePoint_); });
  QAction* scope = pmHotSpots->addAction("Oscilloscope");
  scope->setObjectName("miWireScope");
  scope->setStatusTip("Displays oscilloscope for connection source channel audio");
  QAction* stream = pmHotSpots->addAction("Stream To Disk");
  stream->setObjectName("miWireStream");
  // Captures only the window, so it can be copied into both handlers. The wire is looked up at the
  // click, and its source card and output port are passed on, since that output is the signal the
  // wire carries.
  auto onWire = [this](bool scopeOne) {
    const TRackWire w = View_->WireAt(WirePoint_.x(), WirePoint_.y());
    if (!w.Valid()) return;
    auto& hook = scopeOne ? RackWindowHooks().ScopeCard : RackWindowHooks().StreamCard;
    if (hook) hook(*this, w.FromId, w.FromPort);
  };
  connect(scope, &QAction::triggered, this, [onWire] { onWire(true); });
  connect(stream, &QAction::triggered, this, [onWire] { onWire(false); });
  connect(pmHotSpots, &QMenu::aboutToShow, this, [scope, stream] {
    scope->setEnabled(bool(RackWindowHooks().ScopeCard));
    stream->setEnabled(bool(RackWindowHooks().StreamCard));
  });
}

// When there is no wire at the point it returns false and leaves both the view and the modified
// state untouched.
bool TAForm_Synth::DeleteConnectionAt(QPoint viewPoint) {
  if (!View_->DisconnectWireAt(viewPoint.x(), viewPoint.y())) return false;
  RackRefresh();
  MarkModified();
  return true;
}

// ---- view menu ------------------------------------------------------------------

QPoint TAForm_Synth::FreePlace(QPoint want) {
  // A new panel would hide one already there: it goes below the panels it meets,
  // as they are now (cards added since the last refresh included).
  constexpr int kWidth = 62, kHeight = 38, kGap = 8;
  if (View_) View_->Refresh();
  // A step down can land on another panel, even one earlier in the list, so the whole list is
  // checked again until a pass moves nothing. Each pass that moves ends strictly lower than it
  // began, and 256 passes are the limit. The left edge is never changed.
  for (int tries = 0; tries < 256; ++tries) {
    const QRect place(want.x(), want.y(), kWidth, kHeight);
    bool moved = false;
    for (int32_t i = 0; i < Synth_.CardCount(); ++i) {
      const TSynthCardSlot& slot = Synth_.SlotAt(i);
      const TSynthCardPanel* panel = View_ ? View_->PanelOfCard(slot.Id) : nullptr;
      const QRect there(slot.PanelLeft, slot.PanelTop, panel ? panel->Width : kWidth, panel ? panel->Height : kHeight);
      if (!place.intersects(there.adjusted(-kGap, -kGap, kGap, kGap))) continue;
      // QRect::bottom() is the last row inside, hence the extra 1. A 38-high panel at top 50 ends
      // at row 87, or 95 with the gap; a new card wanted at 60 goes to 87 + 1 + 8 = 96, the first
      // row that no longer meets the widened panel.
      want.setY(there.bottom() + 1 + kGap);
      moved = true;
    }
    if (!moved) break;
  }
  return want;
}

// An unknown caption returns before anything is moved or marked. After that the place is shifted
// off the existing panels first, because the card is added at PlaceTop_ and PlaceLeft_, in that
// order.
bool TAForm_Synth::AddCatalogueCard(const std::string& caption) {
  const std::string module = CatalogueModuleId(caption);
  if (module.empty()) return false;
  MovePlaceOffPanels();
  // No audio lock here: the rack takes it itself only to list the new card.
  const bool added = Synth_.AddSynthCard(module, PlaceTop_, PlaceLeft_, Synth_.NewCardId(), true);
  RackRefresh();
  MarkModified();
  return added;
}

bool TAForm_Synth::AddPluginFile(const std::string& fileName) {
  MovePlaceOffPanels();
  const bool added = Synth_.AddSynthCard(fileName, PlaceTop_, PlaceLeft_, Synth_.NewCardId(), true);
  if (!added) {
    // A refused file is said so, and not offered again as a recent plug-in.
    if (!Synth_.LastRefusal.empty())
      ShowErrorMessage("Cannot open the plug-in \"" + fileName + "\": " + Synth_.LastRefusal + ".");
    Recent_.erase(std::remove(Recent_.begin(), Recent_.end(), fileName), Recent_.end());
    return false;
  }
  // The old entry is removed before the name goes in front, so a file is listed once: with a, b, c
  // in the list, opening c gives c, a, b. The newest ten are kept and the oldest drops off.
  Recent_.erase(std::remove(Recent_.begin(), Recent_.end(), fileName), Recent_.end());
  Recent_.insert(Recent_.begin(), fileName);
  if (Recent_.size() > 10) Recent_.resize(10);
  RackRefresh();
  MarkModified();
  return added;
}

// The file is searched again at the click because the menu shows the folders as they were when it
// was filled. A design that has since been removed gives false and adds nothing.
bool TAForm_Synth::AddDesignItem(int32_t pathKind, const std::string& caption) {
  const TPaths* paths = GlobalPaths();
  const std::vector<std::string>* folders = paths ? paths->GetList(pathKind) : nullptr;
  const std::string file = folders ? FindDesignFile(*folders, caption) : std::string();
  if (file.empty()) return false;
  return AddDesignFile(file);
}

bool TAForm_Synth::AddDesignFile(const std::string& fileName) {
  MovePlaceOffPanels();
  const bool added = AddDesignCard(Synth_, fileName, PlaceTop_, PlaceLeft_, true);
  RackRefresh();
  if (added) MarkModified();
  return added;
}

void TAForm_Synth::PluginExplorer() {
  if (!RackWindowHooks().PluginExplorer) return;
  // The left edge goes first here, the reverse of AddSynthCard and AddDesignCard, which take the
  // top first.
  RackWindowHooks().PluginExplorer(*this, PlaceLeft_, PlaceTop_);
  RackRefresh();
  MarkModified();
}

bool TAForm_Synth::OpenPluginFile() {
  // The same string goes in as the starting folder and comes back as the chosen file. Only its
  // parent folder is stored, so the next dialog opens there; a cancel returns before that and
  // keeps the old folder.
  std::string fileName = ReadGlobalString("PATHS", "BROWSEVSTPLUGINPATH", "");
  if (!Ui().OpenFileDialog("Open Plugin...", "VST Plugin Files (*.so);;Vevave Vivezed Plugins (*.scd)", fileName))
    return false;
  const std::filesystem::path path(fileName);
  WriteGlobalString("PATHS", "BROWSEVSTPLUGINPATH", path.parent_path().string());
  // A design file opens in a design card. Any other extension is handed to the rack as a plug-in
  // library.
  if (path.extension() != ".scd") return AddPluginFile(fileName);
  return AddDesignFile(fileName);
}

void TAForm_Synth::LoadPluginsSetup() {
  if (Synth_.Sequencer && !Synth_.Sequencer->CheckStopped()) return;
  // The parameter window lets go of its card only once a file is chosen: a cancel keeps it showing.
  if (!Synth_.OpenConfigDialog([this] {
        if (ParamWindow_) ParamWindow_->ShowCard(nullptr);
      }))
    return;
  RackRefresh();
  MarkModified();
}

void TAForm_Synth::ClearPlugins() {
  if (Synth_.Sequencer && !Synth_.Sequencer->CheckStopped()) return;
  if (!ConfirmYesNo("Clear synth ?")) return;
  // The parameter window drops its card before NewConfig clears the rack, but only after the user
  // has agreed, so a refusal leaves it as it was.
  if (ParamWindow_) ParamWindow_->ShowCard(nullptr);
  Synth_.NewConfig();
  RackRefresh();
  MarkModified();
}

void TAForm_Synth::BuildViewMenu() {
  pmSynths = new QMenu(this);
  pmSynths->setObjectName("pmSynths");
  std::map<std::string, QMenu*> groups, families;
  for (const char* g : {"Standard", "Other", "Experimental", "Native"}) {
    QMenu* m = pmSynths->addMenu(g);
    m->setObjectName(QString("mi") + g);
    groups[g] = m;
  }
  for (const TCatalogueEntry& e : RackCatalogue()) {
    // The key joins group and family because "Synths" occurs under both "Standard" and "Other" and
    // needs a menu in each. The reference points into the map: it is null at first use, filled on
    // the next line, and found ready for later cards.
    QMenu*& fam = families[e.Group + "/" + e.Family];
    if (!fam) fam = groups[e.Group]->addMenu(QString::fromStdString(e.Family));
    QAction* a = fam->addAction(MenuText(e.Caption));
    const std::string caption = e.Caption;
    connect(a, &QAction::triggered, this, [this, caption] { AddCatalogueCard(caption); });
  }
  // Groups with no card are not shown.
  for (auto& [name, m] : groups) {
    m->menuAction()->setVisible(!m->isEmpty());
    if (m->isEmpty()) m->menuAction()->setStatusTip("The catalogue has no card of this group.");
  }
  // Two menus carry the caption "VST": this one lists the libraries, the next one holds the advice
  // for when there are none. UpdateMenus shows exactly one of them, so the user sees a single
  // entry.
  VstMenu_ = pmSynths->addMenu("VST");
  VstMenu_->setObjectName("miVST");
  VstMenu_->menuAction()->setStatusTip("VST");
  NoVstMenu_ = pmSynths->addMenu("VST");
  NoVstMenu_->setObjectName("miNoVST");
  connect(NoVstMenu_->addAction("No VST plugins found. Click for info on how to setup VST paths."),
          &QAction::triggered, this,
          [] { ShowInfoMessage("Open Application \"Options\" and click to the paths tab to edit the VST paths."); });
  AddScanItem(NoVstMenu_);
  QMenu* custom = pmSynths->addMenu("Custom");
  custom->setObjectName("miCustom");
  custom->menuAction()->setStatusTip("Custom");
  CustomSynths_ = custom->addMenu("Synths");
  CustomEffects_ = custom->addMenu("Effects");
  pmSynths->addSeparator();
  QAction* explorer = pmSynths->addAction("Plugin Explorer");
  explorer->setObjectName("miPluginExplorer");
  explorer->setStatusTip("Choose multiple plugins from a tree view");
  connect(explorer, &QAction::triggered, this, [this] { PluginExplorer(); });
  QAction* openVst = pmSynths->addAction("Open VST...");
  openVst->setObjectName("miOpenVST");
  connect(openVst, &QAction::triggered, this, [this] { OpenPluginFile(); });
  RecentMenu_ = pmSynths->addMenu("Recent Plugin");
  RecentMenu_->setObjectName("miRecentPlugin");
  QAction* newPlugin = pmSynths->addAction("New Plugin");
  newPlugin->setObjectName("miNewPlugin");
  newPlugin->setStatusTip("Create new Vevave Vivezed plugin");
  // The caption is read back at the click and handed over as it stands. CatalogueModuleId strips
  // mnemonic marks and maps "New Plugin" to an empty design card, which is not in the catalogue
  // list.
  connect(newPlugin, &QAction::triggered, this, [this, newPlugin] { AddCatalogueCard(newPlugin->text().toStdString()); });
  pmSynths->addSeparator();
  QAction* clear = pmSynths->addAction("Clear Plugins");
  clear->setObjectName("miClearPlugins");
  clear->setStatusTip("Deletes all plugins except the Master");
  connect(clear, &QAction::triggered, this, [this] { ClearPlugins(); });
  // Wraps a rack-wide command: run it, take a new snapshot, mark the song modified. The refresh
  // has to follow the command, since the view draws only what the snapshot holds.
  auto simple = [this](const char* caption, const char* tip, std::function<void()> run) {
    QAction* a = pmSynths->addAction(caption);
    if (tip) a->setStatusTip(tip);
    connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
      run();
      View_->Refresh();
      MarkModified();
    });
    return a;
  };
  simple("Mute All", "Mute all plugins", [this] { Synth_.MuteAll(true); });
  simple("UnMute All", "Unmute all plugins", [this] { Synth_.MuteAll(false); });
  simple("Mute All Instruments", nullptr, [this] { Synth_.MuteInstruments(); });
  simple("Solo Random", "Solo a plugin at random - Useful to find a cool part to go to during breaks and bridges",
         [this] { Synth_.RandomSolo(); });
  pmSynths->addSeparator();
  QAction* load = pmSynths->addAction("Load plugins setup");
  load->setObjectName("miLoadPluginsSetup");
  connect(load, &QAction::triggered, this, [this] { LoadPluginsSetup(); });
  QAction* save = pmSynths->addAction("Save plugins setup");
  save->setObjectName("miSavePluginsSetup");
  connect(save, &QAction::triggered, this, [this] {
    if (Synth_.SaveConfigDialog()) View_->Refresh();
  });
  pmSynths->addSeparator();
  QAction* cpu = pmSynths->addAction("CPU Monitor");
  cpu->setObjectName("miCPUMonitor");
  connect(cpu, &QAction::triggered, this, [this] {
    if (RackWindowHooks().ShowCpuMonitor) RackWindowHooks().ShowCpuMonitor(*this);
  });
  // The hooks are asked at each opening, so a function that becomes available later is enabled
  // without building the menu again.
  connect(pmSynths, &QMenu::aboutToShow, this, [this, explorer, cpu] {
    UpdateMenus();
    explorer->setEnabled(bool(RackWindowHooks().PluginExplorer));
    cpu->setEnabled(bool(RackWindowHooks().ShowCpuMonitor));
    if (!cpu->isEnabled()) cpu->setStatusTip(kNotHere);
  });
}

// Replaces the whole list, and leaves it empty when there is no path store or no VST folder list,
// which makes UpdateMenus show the advice menu.
void TAForm_Synth::FillVstList() {
  const TPaths* paths = GlobalPaths();
  const std::vector<std::string>* folders = paths ? paths->GetList(pkVst) : nullptr;
  VstLibraries = folders ? ListPluginLibraries(*folders) : std::vector<TPluginLibrary>{};
}

void TAForm_Synth::AddScanItem(QMenu* menu) {
  QAction* scan = menu->addAction("Scan VST Folders");
  scan->setObjectName("miScanVST");
  scan->setStatusTip("Looks for new or changed .so plug-ins in the VST folders (Options, File Paths), each tested in a separate process");
  connect(scan, &QAction::triggered, this, [this] { ScanVstFolders(); });
}

void ScanVstFoldersWithProgress() {
  const TPaths* paths = GlobalPaths();
  const std::vector<std::string>* folders = paths ? paths->GetList(pkVst) : nullptr;
  if (!folders || folders->empty()) return;
  ShowProgress(0, "VST Plugins", "Scanning the VST folders", "", 100);
  ScanPluginLibraries(*folders, [](int done, int total, const std::string& file) {
    // With 3 of 12 files done this shows 25 percent. A total of 0 shows 100 and avoids a division
    // by zero. The false returned after a cancel tells the scan to stop, and the progress display
    // is then hidden as after a full run.
    SetProgressText(total > 0 ? done * 100 / total : 100, file);
    return !ProgressCancelled();
  });
  HideProgress();
}

void TAForm_Synth::ScanVstFolders() {
  ScanVstFoldersWithProgress();
  UpdateMenus();
}

// Empties and refills the recent, VST and design menus from the stored list and the folders on
// disk. It expects BuildViewMenu to have run, because it uses the menus made there without testing
// them.
void TAForm_Synth::UpdateMenus() {
  RecentMenu_->clear();
  // Each item keeps its own copy of the path, since AddPluginFile removes and inserts entries in
  // Recent_ while it is still using the name.
  for (const std::string& f : Recent_)
    connect(RecentMenu_->addAction(MenuText(f)), &QAction::triggered, this, [this, f] { AddPluginFile(f); });
  RecentMenu_->menuAction()->setVisible(!Recent_.empty());
  RecentMenu_->menuAction()->setStatusTip(Recent_.empty() ? QStringLiteral("No plug-in file was opened yet.") : QString());
  // The folders are read again: a plug-in written since (an exported design) is listed.
  FillVstList();
  VstMenu_->clear();
  std::map<std::string, QMenu*> subfolders;
  for (const TPluginLibrary& lib : VstLibraries) {
    QMenu* menu = VstMenu_;
    if (!lib.Folder.empty()) {
      // Libraries with the same folder name share one submenu, made when the first of them turns
      // up; those with an empty folder name go straight into the VST menu.
      QMenu*& sub = subfolders[lib.Folder];
      if (!sub) sub = VstMenu_->addMenu(MenuText(lib.Folder));
      menu = sub;
    }
    QAction* a = menu->addAction(MenuText(lib.Caption));
    const std::string f = lib.File;
    a->setStatusTip(QString::fromStdString(f));
    connect(a, &QAction::triggered, this, [this, f] { AddPluginFile(f); });
  }
  VstMenu_->addSeparator();
  AddScanItem(VstMenu_);
  VstMenu_->menuAction()->setVisible(!VstLibraries.empty());
  VstMenu_->menuAction()->setStatusTip(VstLibraries.empty() ? QStringLiteral("No .so plug-in is in the VST folders.")
                                                            : QStringLiteral("VST"));
  NoVstMenu_->menuAction()->setVisible(VstLibraries.empty());
  NoVstMenu_->menuAction()->setStatusTip(VstLibraries.empty() ? QString()
                                                              : QStringLiteral("The VST folders hold plug-ins: the VST menu lists them."));
  // Design files list under their folders; a click opens one in a new design card.
  const TPaths* paths = GlobalPaths();
  // Both design menus are filled by the same steps and differ only in path kind and tips. The
  // braced list needs its two tuples to be of one type, which the int conversions provide.
  for (auto [menu, kind, tip, none] :
       {std::tuple{CustomSynths_, int(pkScdInstr), "Load a plugin builder instrument",
                   "No paths defined for Vevave Vivezed Instruments . Define paths in Application Options."},
        std::tuple{CustomEffects_, int(pkScdFx), "Load a Vevave Vivezed Effect",
                   "No paths defined for Vevave Vivezed Effects . Define paths in Application Options."}}) {
    menu->clear();
    const int32_t pathKind = kind;
    const std::vector<std::string>* folders = paths ? paths->GetList(kind) : nullptr;
    // The tip depends on whether folders are defined, not on whether they hold designs: a defined
    // but empty folder gives the normal tip and an empty menu.
    menu->menuAction()->setStatusTip(folders && !folders->empty() ? tip : none);
    for (const TDesignFolder& f : ListDesignFolders(pathKind)) {
      QMenu* sub = menu->addMenu(MenuText(std::filesystem::path(f.Folder).filename().string()));
      sub->menuAction()->setStatusTip(QString::fromStdString(f.Folder));
      for (const std::string& caption : f.Captions) {
        QAction* a = sub->addAction(MenuText(caption));
        a->setStatusTip(QString::fromStdString(f.Folder + "/" + caption + ".scd"));
        connect(a, &QAction::triggered, this, [this, pathKind, caption] { AddDesignItem(pathKind, caption); });
      }
    }
  }
}

void TAForm_Synth::BuildOptionMenus() {
  tbMenu = new QMenu(this);
  tbMenu->setObjectName("tbMenu");
  // The tags are the values stored in the project's MIDI input mode and compared again when the
  // menu opens. The order of the items is free, but a new number for one would change the meaning
  // of modes already stored.
  for (auto [caption, tag] : {std::pair{"MIDI Auto", 3}, std::pair{"MIDI to tracks by channel", 0},
                              std::pair{"MIDI to plugins by channel", 1}, std::pair{"MIDI to active plugin", 2}}) {
    QAction* a = tbMenu->addAction(caption);
    a->setCheckable(true);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] {
      if (!Synth_.Sequencer) return;
      Synth_.Sequencer->ProjectSettings.SetByte(psMidiInMode, static_cast<uint8_t>(tag));
      MarkModified();
    });
  }
  tbMenu->addSeparator();
  QAction* noFx = tbMenu->addAction("Exclude MIDI when active plugin is effect");
  noFx->setObjectName("KeysAndMIDINoFX");
  noFx->setCheckable(true);
  // The new state is taken from the rack, not from the check mark. The same setting appears under
  // "Options" as well; both places write the same key and set their marks at opening, so they
  // agree.
  connect(noFx, &QAction::triggered, this, [this] {
    Synth_.SetActiveInstrumentsOnly(!Synth_.ActiveInstrumentsOnly);
    WriteGlobalBool("SYNTH", "MAINKEYSANDMIDINOFX", Synth_.ActiveInstrumentsOnly);
  });
  connect(tbMenu->addAction("Reset PC Keyboard Transpose"), &QAction::triggered, this,
          [this] { Synth_.Keyboard.ResetRootKey(); });

  pmChan = new QMenu(this);
  pmChan->setObjectName("pmChan");
  for (int i = 0; i < 16; ++i) {
    QAction* a = pmChan->addAction(QString::number(i + 1));
    a->setCheckable(true);
    a->setData(i);
    connect(a, &QAction::triggered, this, [i] {
      PCKeyboardChannel() = static_cast<int16_t>(i);
      WriteGlobalInt("KEYBOARD", "CHANNEL", i);
    });
  }

  // The rack's settings under "Options" of the view menu.
  QMenu* options = pmSynths->addMenu("Options");
  options->setObjectName("miOptions");
  struct TSetting {
    const char* Name;
    const char* Caption;
    const char* Section;
    const char* Key;
  };
  // Each row ties one item to a stored yes/no setting. A setting that was never stored reads as
  // true, so all six start out checked.
  for (const TSetting& s : {TSetting{"miAutoCreateTracks", "Create Tracks For New Synths", "SYNTH", "MAINAUTOCREATETRACKS"},
                            TSetting{"KeysAndMIDINoFX2", "Exclude MIDI when active plugin is effect", "SYNTH",
                                     "MAINKEYSANDMIDINOFX"},
                            TSetting{"miConfirmDelete", "Confirm When Deleting A Plugin", "SYNTH", "CONFIRMPLUGDELETE"},
                            TSetting{"AutoNumberPluginCaptions1", "Auto Number Plugin Captions", "SYNTH",
                                     "AUTONUMBERPLUGCAPS"},
                            TSetting{"miAutoConnect", "Connect Synths To Master", "NEWPLUGINS", "AUTOCONNECT"},
                            TSetting{"miShowTrackDlgEveryTime", "Show Track Create Dialog Every Time",
                                     "NEWPLUGINTRACKSDLG", "SHOWEVERYTIME"}}) {
    QAction* a = options->addAction(s.Caption);
    a->setObjectName(s.Name);
    a->setCheckable(true);
    const std::string section = s.Section, key = s.Key;
    // The mark is read from the settings at each opening because another menu or window may have
    // changed the value. The item itself is the connection's context, so the connection ends with
    // it.
    connect(options, &QMenu::aboutToShow, a, [a, section, key] { a->setChecked(ReadGlobalBool(section, key, true)); });
    connect(a, &QAction::triggered, this, [this, a, section, key] {
      // Qt has already flipped the mark when triggered arrives, so isChecked() is the new value.
      WriteGlobalBool(section, key, a->isChecked());
      // Only these two have a live copy in the rack that must change at once. A setting such as
      // the delete confirmation is read from the store when it is needed.
      if (key == "MAINAUTOCREATETRACKS") Synth_.AutoCreateTracks = a->isChecked();
      if (key == "MAINKEYSANDMIDINOFX") Synth_.SetActiveInstrumentsOnly(a->isChecked());
    });
  }
  options->addSeparator();
  connect(options->addAction("Clear All Loaded Sub Presets From Plugins"), &QAction::triggered, this, [this] {
    if (!ConfirmYesNo("Clear all the sub-presets from these loaded plugins?")) return;
    // A slot can be without a card object, so each one is tested before the call.
    for (int i = 0; i < Synth_.CardCount(); ++i)
      if (TDSPPLuginX* c = Synth_.SlotAt(i).Card()) c->ClearAllSubPresets();
    MarkModified();
  });
  connect(options->addAction("Reset All Plugins Controller Maps"), &QAction::triggered, this, [this] {
    if (!ConfirmYesNo("Reset \"controller to parameter\" maps for all the plugins?")) return;
    for (int i = 0; i < Synth_.CardCount(); ++i)
      if (TDSPPLuginX* c = Synth_.SlotAt(i).Card()) c->ResetControllerMap();
    MarkModified();
  });
  connect(options->addAction("Ensure all plugins in view"), &QAction::triggered, this, [this] {
    // The positions are corrected in the rack first; the view then needs a new snapshot to draw
    // the panels at their new places.
    ClampPanelPositions(Synth_);
    View_->Refresh();
  });
}
