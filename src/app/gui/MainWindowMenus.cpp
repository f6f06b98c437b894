/*
 * Builds five menus of the main window and keeps their captions, check marks and enabled states in
 * step with the current song and the application settings. Menu handlers ask MenuSequencer for the
 * song at the moment of the click, so a menu built once serves whichever song is current later.
 * Song edits run through RunSongCommand, ClipboardCommand or the shared edit commands object, and
 * then refresh the undo captions. Submenus that offer a choice carry each value as a tag in the
 * action's data, and RefreshMenuChecks compares those tags with the stored settings. The menus
 * must be built before FillPCKeyboardChannelMenu runs, because it fills a submenu made in
 * BuildOptionsMenu and starts the timer that updates the undo captions.
 */
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QActionGroup>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>
#include <typeinfo>

#include "app/AppGlobals.h"
#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "app/MenuCommands.h"
#include "app/ProjectList.h"
#include "app/gui/MainMenuKit.h"
#include "app/gui/QtDialogRegistry.h"
#include "base/UiServices.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterTheme.h"
#include "base/UndoManager.h"
#include "dialogs/ProjectDialogs.h"
#include "sequencer/AudioExport.h"
#include "sequencer/EditCommands.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "sequencer/SongListEdits.h"
#include "song/Markers.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "views/gui/SequencerWindows.h"
#include "song/MeterKeys.h"
#include "song/SysXBanks.h"
#include "views/gui/SeqGlobalsWindow.h"
#include "song/TempoList.h"
#include "views/gui/SongWindows.h"
#include "app/gui/MainWindowTheme.h"
#include "rack/gui/CPUUsageDlg.h"
#include "app/gui/MainWindowRack.h"
#include "app/gui/MainWindowSampler.h"
#include "song/SongAudioPool.h"

// The Edit, Track, View, Project and Options menus.

namespace {

constexpr int32_t kWhatsThisTag = 5000;  // never a value of its submenu
// Object name of the action, by which RefreshMenuChecks finds it with findChild instead of by a
// menu path.
constexpr const char* kLeftRightItem = "miShowLEFTRIGHTSourcesForAudioRecord";
// ClipboardCommand hands these values unchanged to ActiveFormEditMessage, so the front window's
// handler must know the same numbers.
constexpr int32_t kMsgCut = 768, kMsgCopy = 769, kMsgPaste = 770, kMsgDelete = 1563;
// Ctrl+Q quits on Linux: the blank clip moves to a free key.
constexpr const char* kPutBlankClipKey = "Ctrl+Shift+B";

// Main-window commands that run a model dialog: enabled only where the dialog has a window.
struct TDialogItem {
  // Place of the item as menu title, slash, caption. It must match the caption given when the menu
  // is built, or FindAction does not reach the item and RefreshMenuChecks passes over it.
  const char* Path;
  const std::type_info* Dialog;  // its fields' struct
  // When true, the item also stays disabled while no song is current, even if its dialog has a
  // window.
  bool NeedsSong;
};
// RefreshMenuChecks walks this table. The type_info pointers stay valid for the whole run, since
// typeid refers to objects of static storage duration.
const TDialogItem kDialogItems[] = {
    {"Project/Audio Record Settings", &typeid(TRecordSettingsFields), false},
    {"Project/Options", &typeid(TProjectSettingsFields), true},
    {"Project/Project Info", &typeid(TProjectInfoFields), true},
    {"File/New from Template...", &typeid(TNewSongFields), false},
    {"View/Markers", &typeid(TMarkersFields), true},
    {"View/Meter Key", &typeid(TMeterKeysFields), true},
};

// One entry of a tagged submenu: the caption shown and the value its command receives. The caption
// is a plain pointer, which is enough because string literals are passed.
struct TTagItem {
  const char* Caption;
  int32_t Tag;
};

// Items carry their value in data(); separators are "-".
// The bank select methods both the project's and the global menu offer.
constexpr TTagItem kBankMethod1{"Bank Select CC 0 Only (128 Banks)", 1};
constexpr TTagItem kBankMethod2{"Bank Select CC 32 Only (128 Banks)", 2};
constexpr TTagItem kBankMethod3{"Bank Select CC 0 And 32 (16384 Banks)", 3};
constexpr TTagItem kBankMethod4{"Progam Change 100..127", 4};
constexpr TTagItem kBankMethod5{"As Defined In MIDI Instruments Setup", 5};

// Adds a submenu whose items all run one command, each with its own tag. With checkable true the
// items can later be marked by MarkTags; the Track menu passes false because its items are
// actions, not settings.
QMenu* TaggedSubmenu(QMenu* parent, const char* title, std::initializer_list<TTagItem> items,
                     const std::function<void(int32_t)>& command, bool checkable = true) {
  QMenu* sub = parent->addMenu(QString::fromUtf8(title));
  for (const TTagItem& i : items) {
    // Only a caption of exactly one dash makes a separator; its Tag is ignored and the separator
    // gets kWhatsThisTag instead, so its data never equals a real choice such as 0.
    if (i.Caption[0] == '-' && i.Caption[1] == 0) {
      sub->addSeparator()->setData(kWhatsThisTag);
      continue;
    }
    QAction* a = sub->addAction(QString::fromUtf8(i.Caption));
    a->setData(i.Tag);
    a->setCheckable(checkable);
    const int32_t tag = i.Tag;
    // The lambda copies both the command and the tag, because the item list and the command
    // parameter are gone by the time the user clicks.
    QObject::connect(a, &QAction::triggered, sub, [command, tag] { command(tag); });
  }
  return sub;
}

// Adds the help item at the end of a submenu. The submenu's title is the key for the text, which
// is looked up only on the click. The item is not checkable, so MarkTags leaves it alone.
void AddWhatsThis(QMenu* sub, const char* submenu) {
  QAction* a = sub->addAction("Whats this?");
  a->setData(kWhatsThisTag);
  const std::string key = submenu;
  QObject::connect(a, &QAction::triggered, sub, [key] { ShowInfoMessage(MenuWhatsThis(key)); });
}

// Turns an item on and connects its command, then returns the same action so that the caller can
// go on setting it up. Qt drops the connection when the context object is destroyed, so a command
// that captures the window cannot run after it.
QAction* Enabled(QAction* a, QObject* context, const std::function<void()>& command) {
  a->setEnabled(true);
  QObject::connect(a, &QAction::triggered, context, command);
  return a;
}

// Checks the item whose tag equals the value and unchecks the other checkable ones. A value that
// no item carries clears all marks: RefreshMenuChecks passes -1 for the song's submenus when there
// is no song. A null submenu is accepted, so the result of SubmenuOf can be passed straight in.
void MarkTags(QMenu* sub, int32_t value) {
  if (!sub) return;
  for (QAction* a : sub->actions())
    if (a->isCheckable()) a->setChecked(a->data().toInt() == value);
}

// Gives null both when the path finds nothing and when the action found there has no submenu.
QMenu* SubmenuOf(const TAAForm_Main* window, const QString& path) {
  QAction* a = window->FindAction(path);
  return a ? a->menu() : nullptr;
}

}  // namespace

// The window's own Sequencer comes first and the global CurrentSequencer is the fallback. Both can
// be null, so the result has to be tested before it is used.
TSequencer* TAAForm_Main::MenuSequencer() const { return Sequencer ? Sequencer : CurrentSequencer; }

// Gives the edit commands object of the current song, made on first use and kept until
// MenuSequencer returns a different song. It returns null only when there is no song, which is why
// callers that have already tested the song use the result directly.
TEditCommands* TAAForm_Main::SongEditCommands() {
  TSequencer* seq = MenuSequencer();
  if (!seq) return nullptr;
  // Made again for another song.
  if (!EditCommands_ || EditCommandsSequencer_ != seq) {
    EditCommands_ = std::make_shared<TEditCommands>(*seq);
    // The hook looks at SongWindows_ when it is called, not now, so the commands object may be
    // made before the song windows exist.
    EditCommands_->FrontClipEditorClip = [this] { return SongWindows_ ? SongWindows_->FrontClipEditorClip() : nullptr; };
    EditCommandsSequencer_ = seq;
  }
  return EditCommands_.get();
}

// Runs a command on the song, then refreshes what follows the song.
void TAAForm_Main::RunSongCommand(const std::function<bool(TSequencer&)>& command) {
  TSequencer* seq = MenuSequencer();
  if (!seq) return;
  // The command's bool result is not used: the captions are refreshed even when the command
  // refused or changed nothing.
  command(*seq);
  RefreshUndoCaptions();
}

// Cut, copy, paste and delete go to the front window first.
void TAAForm_Main::ClipboardCommand(int32_t message) {
  TSequencer* seq = MenuSequencer();
  // The recording check comes before the message goes out, so it holds for the front window's
  // edits as well as for the song's.
  if (!seq || !seq->CheckRecord()) return;
  // Only a result of 1 means that the front window dealt with the message. With no handler set, or
  // any other result, the command falls through to the song's own selection.
  if (ActiveFormEditMessage && ActiveFormEditMessage(message) == 1) {
    RefreshUndoCaptions();  // the front window's edit is a step too
    return;
  }
  TEditCommands* edit = SongEditCommands();
  switch (message) {
    case kMsgCut:
      edit->CopyOrCut(true);
      break;
    case kMsgCopy:
      edit->CopyOrCut(false);
      break;
    case kMsgPaste:
      edit->DoPaste();
      break;
    // Delete arrives here, as does any value other than the three above.
    default:
      edit->DeleteSelection();
      break;
  }
  RefreshUndoCaptions();
}

void TAAForm_Main::BuildEditMenu(QMenuBar* bar) {
  // Undo, Redo and Clear Undos must stay the first three entries, in this order:
  // RefreshUndoCaptions finds them by position, since their captions change.
  QMenu* edit = bar->addMenu("Edit");
  Enabled(AddItem(edit, "Undo", "Ctrl+Z"), this,
          [this] { RunSongCommand([](TSequencer& s) { return s.CheckRecord() && s.Undo(); }); });
  QAction* redo = Enabled(AddItem(edit, "Redo"), this,
                          [this] { RunSongCommand([](TSequencer& s) { return s.CheckRecord() && s.Redo(); }); });
  // AddItem takes one shortcut, so the two for Redo are set here together.
  redo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  Enabled(AddItem(edit, "Clear Undos"), this, [this] { RunSongCommand(&ClearUndos); });
  edit->addSeparator();
  Enabled(AddItem(edit, "Cut", "Ctrl+X"), this, [this] { ClipboardCommand(kMsgCut); });
  Enabled(AddItem(edit, "Copy", "Ctrl+C"), this, [this] { ClipboardCommand(kMsgCopy); });
  Enabled(AddItem(edit, "Paste", "Ctrl+V"), this, [this] { ClipboardCommand(kMsgPaste); });
  Enabled(AddItem(edit, "Delete", "Del"), this, [this] { ClipboardCommand(kMsgDelete); });
  Enabled(AddItem(edit, "Select All", "Ctrl+A"), this, [this] { RunSongCommand(&SelectAllClips); });
  edit->addSeparator();
  struct TEditItem {
    const char* Caption;
    const char* Shortcut;
    // The table holds pointers to member functions, so one handler below serves every row; a new
    // row needs a method without parameters that returns bool.
    bool (TEditCommands::*Command)();
  };
  static const TEditItem kItems[] = {
      {"Transpose", "F2", &TEditCommands::DoTranspose},
      {"Scale Velocities", "F3", &TEditCommands::DoScaleVelocities},
      {"Quantize", "F4", &TEditCommands::DoQuantize},
      {"Randomize", "F6", &TEditCommands::DoRandomize},
      {"Length Percentage", "F8", &TEditCommands::DoScaleLengths},
      {"Length Fixed", "F9", &TEditCommands::DoFixedLengths},
      {"Interpolate", "F10", &TEditCommands::DoInterpolate},
      {"Thin data", "F11", &TEditCommands::DoThin},
      {"Force To Key", "F12", &TEditCommands::DoForceToKey},
  };
  for (const TEditItem& i : kItems) {
    // A copy of the member pointer goes into the lambda, so the handler does not depend on the
    // loop variable.
    auto command = i.Command;
    Enabled(AddItem(edit, i.Caption, i.Shortcut), this, [this, command] {
      TSequencer* seq = MenuSequencer();
      // CheckRecord is asked before the edit command runs, so a refusal leaves the song untouched
      // and opens no dialog. The song test also guarantees that SongEditCommands does not return
      // null on the next line.
      if (!seq || !seq->CheckRecord()) return;
      (SongEditCommands()->*command)();
      RefreshUndoCaptions();
    });
  }
  // The time shift and its dialog are built: the item is shown and runs them.
  Enabled(AddItem(edit, "Timeshift", "F7"), this, [this] {
    TSequencer* seq = MenuSequencer();
    if (!seq || !seq->CheckRecord()) return;
    SongEditCommands()->DoTimeShift();
    RefreshUndoCaptions();
  });
  // Items the menu keeps but does not offer, each with why.
  LeaveOut(AddItem(edit, "Rhythm Quantize", "F5"), "Rhythm quantizing has no routine: Quantize (F4) quantizes.", true);
  QMenu* create = AddSubmenu(edit, "Create", {"Random Sequence", "Harmony", "Controllers For Notes"});
  for (QAction* a : create->actions())
    LeaveOut(a, "The arrangement's Edit popup has Harmonize; a random sequence and controllers for notes have no routine.",
             false);
  LeaveOut(create->menuAction(),
           "The arrangement's Edit popup has Harmonize; a random sequence and controllers for notes have no routine.", true);
  // Filling and randomising durations between times have no routine: shown, disabled.
  QMenu* durations = AddSubmenu(edit, "Format Durations", {"Fill Between Times", "Random Between Times"});
  for (QAction* a : durations->actions())
    LeaveOut(a, "Durations are not filled or randomised between times: Length Fixed and Randomize change lengths.", false);
  LeaveOut(edit->addMenu("Function")->menuAction(), "The menu holds no functions.", false);
  LeaveOut(AddItem(edit, "Insert Program Change", "Ctrl+B"),
           "A clip's event list (its popup's Event Table) inserts program changes.", true);
  connect(edit, &QMenu::aboutToShow, this, [this] { RefreshUndoCaptions(); });
}

// Puts count tracks with the named kind of card into the song. It needs a song, the project's rack
// and a true result from CheckStopped, which is asked last and so only when the other two exist.
void TAAForm_Main::PutTracks(const char* cardName, int count, bool askSpread) {
  TSequencer* seq = MenuSequencer();
  TSynth* synth = CurrentProjectSynth();
  if (!seq || !synth || !seq->CheckStopped()) return;
  bool spread = true;
  // The question comes only when the caller allows it and more than one track is wanted. Yes gives
  // spread false and No gives true; without the question it stays true, for example for one track
  // or for the Thrummer submenus.
  if (askSpread && count >= 2) spread = !ConfirmYesNo("Give each track it's own Audio Channel ?");
  PutPluginsOnTracks(*seq, *synth, TrackMenuModule(cardName), count, spread);
  RefreshUndoCaptions();
}

void TAAForm_Main::BuildTrackMenu(QMenuBar* bar) {
  QMenu* track = bar->addMenu("Track");
  struct TTrackSub {
    const char* Title;
    const char* Card;
    // Whether PutTracks may ask about separate channels; among the three submenus only Audio
    // Channel does.
    bool Ask;
    bool ShortCaptions;
  };
  for (const TTrackSub& s : {TTrackSub{"Audio Channel Tracks", "Audio Channel", true, false},
                             TTrackSub{"Audio Thrummer Tracks", "Audio Thrummer", false, false},
                             TTrackSub{"MusicThrummer Tracks", "MusicThrummer", false, true}}) {
    // The lambda gets its own copies of the row's values, because the row belongs to a temporary
    // list that ends with the loop.
    const std::string card = s.Card;
    const bool ask = s.Ask;
    auto put = [this, card, ask](int32_t n) { PutTracks(card.c_str(), n, ask); };
    QMenu* sub =
        s.ShortCaptions
            ? TaggedSubmenu(track, s.Title, {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}}, put, false)
            : TaggedSubmenu(track, s.Title,
                            {{"1 Track", 1}, {"2 Tracks", 2}, {"4 Tracks", 4}, {"8 Tracks", 8}, {"16 Tracks", 16}}, put,
                            false);
    // These lists hold no dash entry, so the separator in front of the help item is added by hand.
    sub->addSeparator();
    AddWhatsThis(sub, s.Title);
  }
  track->addSeparator();
  // One track with a new card of the caption's kind; cards the rack does not have stay disabled.
  for (const TTrackMenuCard& c : TrackMenuCards()) {
    QAction* a = AddItem(track, c.Caption);
    if (TrackMenuModule(c.Caption).empty()) continue;
    const std::string card = c.Caption;
    // One track never needs the channel question, hence the false.
    Enabled(a, this, [this, card] { PutTracks(card.c_str(), 1, false); });
  }
  track->addSeparator();
  Enabled(AddItem(track, "Put Blank MIDI Clip", kPutBlankClipKey), this, [this] { RunSongCommand(&PutBlankMidiClip); });
}

void TAAForm_Main::BuildViewMenu(QMenuBar* bar) {
  QMenu* view = bar->addMenu("View");
  Enabled(AddItem(view, "Sequencer", "Ctrl+1"), this, [this] {
    if (TSequencer* s = MenuSequencer()) ShowSongSequencer(*s);
  });
  Enabled(AddItem(view, "Sampler", "Ctrl+2"), this, [this] { ShowProjectSampler(*this, MenuSequencer()); });
  Enabled(AddItem(view, "Synth", "Ctrl+3"), this, [this] { ShowProjectRack(*this, MenuSequencer()); });
  view->addSeparator();
  // These open the song's list dialogs once the song has them.
  QAction* tempos = AddItem(view, "Tempos", "Ctrl+Alt+T");
  connect(tempos, &QAction::triggered, this, [this] {
    if (TSequencer* s = MenuSequencer()) s->TempoList->ShowEditor();
  });
  LeaveOut(AddItem(view, "Event Table"), "A clip's event list opens from the clip's popup (Event Table).", true);
  QAction* markers = AddItem(view, "Markers");
  // The && keeps the editor from opening when CheckRecord refuses; Meter Key and SysX work the
  // same way.
  connect(markers, &QAction::triggered, this,
          [this] { RunSongCommand([](TSequencer& s) { return s.CheckRecord() && s.Markers->EditWithUndo(); }); });
  QAction* meter = AddItem(view, "Meter Key");
  connect(meter, &QAction::triggered, this,
          [this] { RunSongCommand([](TSequencer& s) { return s.CheckRecord() && s.MeterKeys->EditWithUndo(); }); });
  QAction* sysx = AddItem(view, "SysX");
  connect(sysx, &QAction::triggered, this,
          [this] { RunSongCommand([](TSequencer& s) { return s.CheckRecord() && s.SysXBanks->EditWithUndo(); }); });
  // Shown: the song's SoundFont list window has no other way in.
  Enabled(AddItem(view, "SoundFonts"), this, [this] { ShowProjectSoundFonts(*this, MenuSequencer()); });
  Enabled(AddItem(view, "Audio Files"), this, [this] {
    if (TSequencer* s = MenuSequencer(); s && s->AudioFiles) s->AudioFiles->ShowPoolDialog();
  });
  Enabled(AddItem(view, "CPU Monitor"), this, [this] {
    // The window receives the rack of this moment and also a function that returns the current
    // one, so it can ask again after the project changes.
    if (TSynth* rack = CurrentProjectSynth()) ShowCpuWindow(*rack, this, [] { return CurrentProjectSynth(); });
  });
  Enabled(AddItem(view, "Globals"), this, [this] {
    // The callback stores the adjustment in the application options, not in the song, and does
    // nothing while there is no application object.
    if (TSequencer* s = MenuSequencer())
      ShowMidiGlobals(*s, this, [](float ticks) {
        if (GlobalApp) GlobalApp->Options.XMidiAdjust = ticks;
      });
  });
  Enabled(AddItem(view, "Metronome", "Ctrl+Alt+M"), this, [this] {
    if (TSequencer* s = MenuSequencer()) EditMetronome(*s);
  });
}

void TAAForm_Main::BuildProjectMenu(QMenuBar* bar) {
  QMenu* project = bar->addMenu("Project");
  Enabled(AddItem(project, "Audio Record Settings"), this, [] { EditRecordSettings(); });
  Enabled(AddItem(project, "Options"), this, [this] { RunSongCommand(&EditProjectSettings); });
  Enabled(AddItem(project, "Timebase"), this, [this] { RunSongCommand(&ChangeTimebase); });
  Enabled(AddItem(project, "Project Info"), this, [this] { RunSongCommand(&EditProjectInfo); });
  project->addSeparator();
  // The tags are the stored mode values, not positions: Auto is listed first but carries 3, so a
  // song whose psMidiInMode byte is 3 shows Auto checked.
  TaggedSubmenu(project, "Midi In Mode",
                {{"Auto", 3},
                 {"To tracks by track channel", 0},
                 {"To synth plugins by plugin channel", 1},
                 {"To selected plugin in synth (Active Plugin)", 2}},
                [this](int32_t tag) {
                  if (TSequencer* s = MenuSequencer()) SetProjectMidiInMode(*s, tag);
                  // Qt has already flipped the clicked item's check mark by now. The refresh marks
                  // the stored mode again, so clicking the checked item does not leave the list
                  // without a mark.
                  RefreshMenuChecks();
                });
  QMenu* clock =
      TaggedSubmenu(project, "Midi Clock", {{"System Clock", 0}, {"MIDI Sync", 1}, {"-", 0}}, [this](int32_t tag) {
        if (TSequencer* s = MenuSequencer()) SetProjectSyncMode(*s, tag);
        RefreshMenuChecks();
      });
  AddWhatsThis(clock, "Midi Clock");
  // Here 0 stands for following the global method, whereas the submenu in Options shows 0 as
  // Default. Tags 1 to 5 are shared by both, through the kBankMethod constants.
  QMenu* bank = TaggedSubmenu(project, "Project MIDI Bank Select Method",
                              {{"Use The Global Setting", 0}, kBankMethod1, kBankMethod2, kBankMethod3, kBankMethod4,
                               kBankMethod5, {"-", 0}},
                              [this](int32_t tag) {
                                if (TSequencer* s = MenuSequencer()) SetProjectBankSelectMethod(*s, tag);
                                RefreshMenuChecks();
                              });
  AddWhatsThis(bank, "Project MIDI Bank Select Method");
  // Opening the submenu only fills it; its items act, the entry itself never does.
  CustomRateMenu_ = project->addMenu("Custom Samplerate");
  connect(CustomRateMenu_, &QMenu::aboutToShow, this, [this] { FillCustomSamplerateMenu(); });
  // The submenu is disabled while there is no song, so it has to be filled and enabled when its
  // parent opens, not only when it opens itself.
  connect(project, &QMenu::aboutToShow, this, [this] {
    RefreshMenuChecks();
    FillCustomSamplerateMenu();
  });
}

void TAAForm_Main::FillCustomSamplerateMenu() {
  QMenu* m = CustomRateMenu_;
  if (!m) return;
  // The items are rebuilt on each call, so the marks follow the current song and nothing may keep
  // a pointer to one of them. Without a song the menu is left empty and disabled.
  m->clear();
  TSequencer* seq = MenuSequencer();
  m->setEnabled(seq != nullptr);
  if (!seq) return;
  const int32_t rate = seq->ProjectSettings.Int32At(psSampleRate);
  // The stored rate is turned into the tag of the item to check, which may be a listed rate or one
  // of the two special entries.
  const int32_t marked = MarkedProjectRateTag(rate);
  auto choose = [this](int32_t tag) {
    // The song is fetched again on the click because the one that was current when the menu was
    // filled may have been replaced.
    TSequencer* s = MenuSequencer();
    if (!s) return;
    // The devices are reset only when ChooseProjectRate returns true, so a choice it turns down
    // does not interrupt the audio.
    if (ChooseProjectRate(*s, tag, CurrentSynthRate())) ResetAudioAndMidi();
  };
  auto add = [&](const QString& caption, int32_t tag) {
    QAction* a = m->addAction(caption);
    a->setData(tag);
    a->setCheckable(true);
    a->setChecked(tag == marked);
    // The lambda takes choose by value: add and the other locals end with this function, while the
    // items live until the next refill.
    connect(a, &QAction::triggered, this, [choose, tag] { choose(tag); });
  };
  // A listed rate is its own tag, so an item with the caption 48000 would pass 48000 to
  // ChooseProjectRate.
  for (int32_t r : ProjectRateChoices()) add(QString::number(r), r);
  m->addSeparator();
  add("Use Output Driver Samplerate", kOutputDriverRateTag);
  add("Custom Samplerate...", kCustomRateTag);
  m->addSeparator();
  QAction* keep = m->addAction("Save samplerate with project");
  keep->setCheckable(true);
  keep->setChecked(seq->ProjectSettings.Byte(psKeepSampleRate) != 0);
  // The handler flips the stored byte itself (0 becomes 1, anything else becomes 0) and does not
  // read the item's check mark, which is set from that byte at the next refill.
  connect(keep, &QAction::triggered, this, [this] {
    if (TSequencer* s = MenuSequencer())
      s->ProjectSettings.SetByte(psKeepSampleRate, s->ProjectSettings.Byte(psKeepSampleRate) ? 0 : 1);
  });
  AddWhatsThis(m, "Custom Samplerate");
}

void TAAForm_Main::BuildOptionsMenu(QMenuBar* bar) {
  QMenu* options = bar->addMenu("Options");
  Enabled(AddItem(options, "Application Options", "Ctrl+Alt+A"), this, [this] {
    EditApplicationOptions();
    RefreshMenuChecks();
  });
  Enabled(AddItem(options, "Audio And Midi Setup", "Ctrl+Alt+S"), this, [this] {
    TSequencer* s = MenuSequencer();
    // The setup opens without a song too; CheckRecord can hold it back only when there is one.
    if (s && !s->CheckRecord()) return;
    AudioMenuSetup();
  });
  Enabled(AddItem(options, "Reset Editing Parameters"), this, [this] {
    // The defaults are written straight into the song's EditParams. RefreshMenuChecks compares the
    // same bytes and disables the item while nothing differs from the defaults.
    RunSongCommand([](TSequencer& s) {
      if (!s.CheckRecord()) return false;
      DefaultEditParams(s.EditParams);
      return true;
    });
  });
  QMenu* global = TaggedSubmenu(options, "Global MIDI Bank Select Method",
                                {{"Default", 0}, kBankMethod1, kBankMethod2, kBankMethod3, kBankMethod4, kBankMethod5,
                                 {"-", 0}},
                                [this](int32_t tag) {
                                  SetGlobalBankSelectSetting(tag, MenuSequencer());
                                  RefreshMenuChecks();
                                });
  AddWhatsThis(global, "Global MIDI Bank Select Method");
  QAction* workFolder = AddItem(options, "Change Audio Work Folder");
  workFolder->setEnabled(true);
  connect(workFolder, &QAction::triggered, this, [] { ChooseAudioPath(); });
  Enabled(AddItem(options, "Clear frozen tracks offline folder"), this,
          [this] { RunSongCommand(&ClearFrozenTracksFolder); });
  // The tags are the lengths themselves, so RefreshMenuChecks compares them with
  // AudioClipBufferLength without an offset.
  QMenu* buffer = TaggedSubmenu(
      options, "Audio Clip Buffer Length",
      {{"512", 512}, {"1024", 1024}, {"2048", 2048}, {"4096", 4096}, {"8192", 8192}, {"-", 0}}, [this](int32_t tag) {
        SetAudioClipBufferLengthSetting(tag);
        RefreshMenuChecks();
      });
  AddWhatsThis(buffer, "Audio Clip Buffer Length");
  QMenu* clip = TaggedSubmenu(
      options, "Audio Clip Interpolation Quality",
      {{"Normal - Uses Least CPU", 100}, {"Higher", 101}, {"Very High - Requires more CPU", 102}, {"-", 0}},
      [this](int32_t tag) {
        // Tags 100 to 102 stand for settings 0 to 2: Higher has tag 101 and stores 1.
        // RefreshMenuChecks adds the 100 again, so both places must change together.
        SetAudioClipInterpolationSetting(tag - 100);
        RefreshMenuChecks();
      });
  AddWhatsThis(clip, "Audio Clip Interpolation Quality");
  QMenu* quality = TaggedSubmenu(
      options, "Default Soundfont Interp Quality",
      {{"Rough", 100}, {"Linear", 101}, {"Point3", 102}, {"Point4", 103}, {"Point5", 104}, {"Point6", 105}, {"-", 0}},
      [this](int32_t tag) { SetSoundFontInterpolation(tag - 99, true); });
  AddWhatsThis(quality, "Default Soundfont Interp Quality");
  QAction* leftRight = Enabled(AddItem(options, "Show LEFT/RIGHT Sources For Audio Record"), this, [this] {
    SetShowLeftRightRecordSources(!ShowLeftRightRecordSources());
    // The arrangement is refreshed at once, so the new setting does not wait for its next redraw.
    if (TSequencer* s = MenuSequencer(); s && s->TrackMaster) s->TrackMaster->Refresh(true);
    RefreshMenuChecks();
  });
  leftRight->setCheckable(true);
  leftRight->setObjectName(kLeftRightItem);  // its caption holds the path separator
  QAction* metronome = Enabled(AddItem(options, "Metronome On When Not Playing"), this, [this] {
    if (TSequencer* s = MenuSequencer()) ToggleMetronomeWhenStopped(*s);
    RefreshMenuChecks();
  });
  metronome->setCheckable(true);
  // Left empty here; FillPCKeyboardChannelMenu adds the sixteen channels and uses this pointer
  // without a test, so this menu must be built first.
  PCKeyboardChannelMenu_ = options->addMenu("PC Keyboard Channel");
  for (const char* caption : {"Save CPU by minimizing drawing", "Save CPU by cancelling gradient panels"})
    LeaveOut(AddItem(options, caption), "The program has no cheaper drawing mode to switch to.", true);
  QAction* mdi = Enabled(AddItem(options, "Use MDI For Main Panels"), this, [this] {
    ToggleMdiMainWindows();
    RefreshMenuChecks();
  });
  mdi->setCheckable(true);
  QAction* hints = Enabled(AddItem(options, "Show hints (Tooltips)"), this, [this] {
    ToggleShowHints();
    RefreshMenuChecks();
  });
  hints->setCheckable(true);
  // The current song's track master owns the theme; the submenu lists its presets.
  QMenu* theme = options->addMenu("Theme");
  Enabled(AddItem(options, "Edit Theme"), this, [this] {
    if (TSequencer* s = MenuSequencer(); s && s->TrackMaster) ShowTrackMasterColorsDialog(*s->TrackMaster);
  });
  connect(options, &QMenu::aboutToShow, this, [this] { RefreshMenuChecks(); });
  // The presets are listed anew each time Options opens, since another song brings another track
  // master.
  connect(options, &QMenu::aboutToShow, this, [this, theme] { RebuildThemeMenu(theme, MenuSequencer()); });
  RebuildThemeMenu(theme, MenuSequencer());
}

// Reads the settings of these menus; at construction and again once the settings file is open.
void TAAForm_Main::ReadWindowSettings() {
  ReadMenuSettings();
  // Passes the value just read through the setter so that it is applied and marked; false keeps it
  // from being written back to the settings.
  SetSoundFontInterpolation(SoundFontInterpolation, false);
}

// The samplers' default quality (1..6) and its item in the menu; `save` writes the setting.
void TAAForm_Main::SetSoundFontInterpolation(int32_t quality, bool save) {
  SetSoundFontInterpolationSetting(quality, save);
  // The mark comes from the stored SoundFontInterpolation, not from the argument, so it shows what
  // the setting really holds. Quality 4 marks tag 103.
  MarkTags(SubmenuOf(this, "Options/Default Soundfont Interp Quality"), SoundFontInterpolation + 99);
}

// The wiring step: the channel items, the marks, the undo captions and their refresh.
void TAAForm_Main::FillPCKeyboardChannelMenu() {
  // Tags count from 0 and captions from 1: a stored setting of 9 checks the item shown as 10. The
  // action group makes the sixteen items exclusive.
  PCKeyboardChannelMenu_->clear();
  auto* group = new QActionGroup(PCKeyboardChannelMenu_);
  for (int tag = 0; tag < 16; ++tag) {
    QAction* a = PCKeyboardChannelMenu_->addAction(QString::number(tag + 1));
    a->setData(tag);
    a->setCheckable(true);
    a->setChecked(tag == PCKeyboardChannelSetting());
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] {
      SetPCKeyboardChannelSetting(tag);
      RefreshMenuChecks();
    });
  }
  RefreshMenuChecks();
  RefreshUndoCaptions();
  // Steps come from every window of the song: the captions follow them here.
  if (!findChild<QTimer*>("UndoCaptionTimer")) {
    auto* timer = new QTimer(this);
    timer->setObjectName("UndoCaptionTimer");
    connect(timer, &QTimer::timeout, this, [this] { RefreshUndoCaptions(); });
    // Four refreshes a second also matter while the menu is closed: Qt ignores the shortcut of a
    // disabled action, so Ctrl+Z works after the song's first step only once Undo has been enabled
    // here.
    timer->start(250);
  }
}

// Copies the undo manager's state into the captions, enabled states and status tips of the first
// three Edit items. Without a song UndoMenuState is given null. It runs from the timer as well as
// after commands, so it should stay cheap.
void TAAForm_Main::RefreshUndoCaptions() {
  TSequencer* seq = MenuSequencer();
  const TUndoMenuState s = UndoMenuState(seq ? seq->UndoManager.get() : nullptr);
  // The captions change: the items are found by their place.
  QMenu* edit = FindMenu("Edit");
  // Before the Edit menu has its first three items there is nothing to update, and the indexing
  // below would run past the list.
  if (!edit || edit->actions().size() < 3) return;
  QAction* undo = edit->actions()[0];
  QAction* redo = edit->actions()[1];
  QAction* clear = edit->actions()[2];
  undo->setText(QString::fromStdString(s.Undo));
  undo->setEnabled(s.UndoEnabled);
  undo->setStatusTip(s.UndoEnabled ? QString() : QStringLiteral("No step of the song to undo yet."));
  redo->setText(QString::fromStdString(s.Redo));
  redo->setEnabled(s.RedoEnabled);
  redo->setStatusTip(s.RedoEnabled ? QString() : QStringLiteral("No undone step to redo."));
  clear->setText(QString::fromStdString(s.Clear));
  clear->setEnabled(s.ClearEnabled);
  clear->setStatusTip(s.ClearEnabled ? QString() : QStringLiteral("No undo steps are kept."));
}

// Sets the marks and enabled states from the settings and the current song. It changes only the
// menus, so it may be called at any time and as often as needed. Items that FindAction does not
// find are skipped.
void TAAForm_Main::RefreshMenuChecks() {
  TSequencer* seq = MenuSequencer();
  // While the song holds its notifications the whole refresh is skipped, application settings
  // included, and the menus keep their last state until the next call.
  if (seq && seq->NotificationsHeld) return;
  const TAAForm_Main* f = this;
  MarkTags(PCKeyboardChannelMenu_, PCKeyboardChannelSetting());
  MarkTags(SubmenuOf(f, "Options/Global MIDI Bank Select Method"), GlobalBankSelectMethod);
  MarkTags(SubmenuOf(f, "Options/Audio Clip Buffer Length"), AudioClipBufferLength);
  MarkTags(SubmenuOf(f, "Options/Audio Clip Interpolation Quality"), AudioClipInterpolation + 100);
  MarkTags(SubmenuOf(f, "Options/Default Soundfont Interp Quality"), SoundFontInterpolation + 99);
  if (auto* a = findChild<QAction*>(kLeftRightItem)) a->setChecked(ShowLeftRightRecordSources());
  if (QAction* a = FindAction("Options/Metronome On When Not Playing")) {
    a->setEnabled(seq != nullptr);
    a->setChecked(seq && seq->Metronome && seq->Metronome->AlwaysOn);
  }
  if (GlobalApp) {
    if (QAction* a = FindAction("Options/Use MDI For Main Panels")) a->setChecked(GlobalApp->Options.MDIMainWindows);
    if (QAction* a = FindAction("Options/Show hints (Tooltips)")) a->setChecked(GlobalApp->Options.ShowHints);
  }
  // Without a song -1 matches no tag, so the song's submenus show no mark instead of a stale one.
  MarkTags(SubmenuOf(f, "Project/Project MIDI Bank Select Method"), seq ? seq->BankSelectMethod : -1);
  MarkTags(SubmenuOf(f, "Project/Midi In Mode"), seq ? seq->ProjectSettings.Byte(psMidiInMode) : -1);
  MarkTags(SubmenuOf(f, "Project/Midi Clock"), seq ? seq->SyncMode() : -1);
  // Items of the song need one.
  const bool song = seq != nullptr;
  for (const char* p : {"Edit/Cut",
                        "Edit/Copy",
                        "Edit/Paste",
                        "Edit/Delete",
                        "Edit/Select All",
                        "Edit/Transpose",
                        "Edit/Scale Velocities",
                        "Edit/Quantize",
                        "Edit/Randomize",
                        "Edit/Length Percentage",
                        "Edit/Length Fixed",
                        "Edit/Interpolate",
                        "Edit/Thin data",
                        "Edit/Force To Key",
                        "Edit/Timeshift",
                        "Track/Put Blank MIDI Clip",
                        "Track/Zozizaz1",
                        "Options/Reset Editing Parameters",
                        "Options/Clear frozen tracks offline folder"})
    if (QAction* a = FindAction(p)) a->setEnabled(song);
  // Parameters at their defaults have nothing to reset.
  if (QAction* a = FindAction("Options/Reset Editing Parameters"); a && seq) {
    TEditParams defaults;
    DefaultEditParams(defaults);
    a->setEnabled(defaults.Bytes != seq->EditParams.Bytes);
    a->setStatusTip(a->isEnabled() ? QString() : QStringLiteral("The editing parameters are at their defaults."));
  }
  // The time base dialog is the edit commands' own (not a model dialog).
  for (const char* p : {"Project/Timebase", "Project/Midi In Mode", "Project/Midi Clock", "Project/Project MIDI Bank Select Method",
                        "Track/Audio Channel Tracks", "Track/Audio Thrummer Tracks", "Track/MusicThrummer Tracks"})
    if (QAction* a = FindAction(p)) a->setEnabled(song);
  for (const TDialogItem& d : kDialogItems)
    if (QAction* a = FindAction(d.Path)) {
      // The dialog decides first and the song can only narrow the result: an item without a window
      // for its dialog stays disabled even with a song, and Project Info with a window is still
      // disabled without one.
      SetAvailable(a, DialogAvailable(*d.Dialog));
      if (a->isEnabled() && d.NeedsSong) a->setEnabled(song);
    }
  if (QAction* a = FindAction("File/Export Audio...")) SetAvailable(a, DialogAvailable<TExportAudioFields>());
  // The song's list windows.
  for (const char* p : {"View/Tempos", "View/Globals", "View/SysX", "View/Sampler", "View/Audio Files"})
    if (QAction* a = FindAction(p)) {
      // SetAvailable comes first so that the song has the last word on the enabled state and the
      // status tip.
      SetAvailable(a, true);
      a->setEnabled(song);
      a->setStatusTip(song ? QString() : QStringLiteral("Open or start a song first: the window shows the song's own list."));
    }
  if (CustomRateMenu_) CustomRateMenu_->setEnabled(song);
}

// The song's sequencer window, with the workspace window around it when the windows share one.
void TAAForm_Main::ShowSongSequencer(TSequencer& seq) {
  SongWindows_->ShowSequencerWindow(seq);
  // The workspace is shown and raised only in MDI mode; otherwise the sequencer window stands on
  // its own and the workspace stays as it is.
  if (ChildArea_ && GlobalApp && GlobalApp->Options.MDIMainWindows) {
    ChildArea_->show();
    ChildArea_->raise();
  }
}

// The "Clips" button: the editor of the selected clip (else the song's first) when no
// editor of the song is open, else the open editors, at the button's top-left corner.
void TAAForm_Main::ShowClipEditorsMenu(QWidget* button) {
  TSequencer* seq = MenuSequencer();
  bool editorOpen = false;
  // Only visible editors of the current song count, so a hidden editor, or one that belongs to
  // another song, does not stop a clip from being opened.
  for (const auto& e : SongWindows_->ClipEditors())
    if (e && e->isVisible() && seq && e->Sequencer() == seq) editorOpen = true;
  if (seq && !editorOpen) {
    // The first selected clip wins. Otherwise the loop takes the first clip of the first track
    // that has any, so with tracks 0 and 1 empty it opens the first clip of track 2, and it stops
    // as soon as a clip is found.
    TTrackClip* clip = nullptr;
    if (seq->TrackMaster && seq->TrackMaster->SelectedClips.Count() > 0)
      clip = seq->TrackMaster->SelectedClips.GetClip(0);
    for (int i = 0; !clip && i < seq->Tracks->Count(); ++i)
      if (TSequencerTrack* t = seq->Tracks->GetTrack(i); t && t->Clips().Count() > 0) clip = t->Clips().GetClip(0);
    // With no clip in the song, or when the editor does not open, the click still has an effect:
    // the menu below appears.
    if (clip && SongWindows_->OpenClipEditor(*seq, clip->ClipId)) return;
  }
  QMenu* menu = SongWindows_->BuildClipEditorsMenu(seq, this);
  // popup returns at once while the menu is still open, so the menu cannot be deleted here; it
  // deletes itself on closing, and each click builds a new one.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(button->mapToGlobal(QPoint(0, 0)));
}
