// The wave editor window's tool bar and menus: the menu bar, the pop-up menu with the
// edit commands at its end, and the keys they answer.
#include "views/gui/WaveEditorWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <functional>
#include <tuple>
#include <vector>

#include "audio/WaveCommands.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveEngineSetup.h"
#include "audio/WaveEditModes.h"
#include "audio/WaveFile.h"
#include "audio/WaveMenus.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "ui/gui/MenuModelQt.h"
#include "ui/gui/SpeedButtonX.h"
#include "views/WaveEditorModel.h"
#include "views/gui/WaveToolPictures.h"

namespace {

// Menu items show their keys but answer them only while their menu is open:
// the window's own key actions (built from the popup) answer them otherwise.
void MenuKeysOnlyWhileOpen(QMenu& menu) {
  // Refilled menus hold new actions, whose context starts as the window-wide default, so this has
  // to run after each refill. It descends into submenus because their actions are not listed in
  // the parent menu.
  for (QAction* a : menu.actions()) {
    a->setShortcutContext(Qt::WidgetShortcut);
    if (a->menu()) MenuKeysOnlyWhileOpen(*a->menu());
  }
}

constexpr int kWaveEditorHelpContext = 1284;
constexpr const char* kInsertClipTip = "Inserts the selected portion of the wave as a clip.";
// Why "Insert selection as clip" is not offered in a sample's editor.
constexpr const char* kNoClipOfSampleTip =
    "A sampler sample is no file of the song's audio files, so it cannot become a clip";

}  // namespace

// ToolBar_ is set before the buttons are made, because Button searches below it, and each button
// is then found again by its hint.
void TWaveEditorWindow::BuildToolBar(QWidget* bar) {
  ToolBar_ = bar;
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(2, 2, 2, 2);
  l->setSpacing(1);
  // The hint is both the tool tip and the key that Button compares, so a changed hint must also be
  // changed where it is looked up, as in the command menu's handler below. Without run the button
  // gets no click handler; the winding buttons rely on this and connect press and release
  // themselves.
  auto add = [&](const char* name, TToolPicture picture, const QString& hint, std::function<void()> run = {}) {
    auto* b = new TSpeedButtonX(bar);
    b->setObjectName(name);
    const QImage face = ToolPictureImage(picture);
    b->SetPictureOff(&face);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setFixedSize(22, 22);
    l->addWidget(b);
    if (run) connect(b, &TSpeedButtonX::clicked, this, std::move(run));
    return b;
  };
  add("btn01_Menu", TToolPicture::Menu, "Command menu", [this] {
    RefreshPopup();
    // The refresh has to come first, since it fills in the marks and the edit commands that the
    // popup shows. The popup opens at the button's top left corner.
    Popup_->popup(Button("Command menu")->mapToGlobal(QPoint(0, 0)));
  });
  // Returns a click handler for one play mode. The mode is captured by value because the handler
  // runs long after this call has returned.
  auto playMode = [this](int mode) {
    return [this, mode] {
      Transport([this, mode] {
        // Play with a part of the file selected plays that part once, as "Play loop once".
        const bool part =
            Wave_.SelEnd > Wave_.SelStart && (Wave_.SelStart > 0 || Wave_.SelEnd + 1 < Wave_.FrameCount());
        // Only plain Play (0) is changed by a selection; modes 1 to 4 pass through. SelEnd counts
        // as the last selected frame: in a wave of 1000 frames, 200 to 499 is a part and gives
        // mode 1, while 0 to 999 covers the whole wave (999 + 1 is not below 1000) and stays 0.
        // The mode is stored before playing starts.
        Wave_.PlayMode = mode == 0 && part ? 1 : mode;
        PlaybackStateOf(Wave_).SetPlaying(true);
      });
    };
  };
  // These show the transport's state: only the window switches them.
  for (TSpeedButtonX* b :
       {add("btnRecord", TToolPicture::Record, "Record",
            [this] { Transport([this] { PlaybackStateOf(Wave_).SetRecording(true); }); }),
        add("btnPlay", TToolPicture::Play, "Play", playMode(0)),
        add("btnStop", TToolPicture::Stop, "Stop",
            [this] {
              // Both states are cleared without asking which one is on, so the one button ends
              // playback and recording alike.
              Transport([this] {
                PlaybackStateOf(Wave_).SetPlaying(false);
                PlaybackStateOf(Wave_).SetRecording(false);
              });
            }),
        add("btnPause", TToolPicture::Pause, "Pause",
            [this] { Transport([this] { PlaybackStateOf(Wave_).TogglePause(); }); })}) {
    // Stop is in the list only to get its place between Play and Pause, as the list's elements are
    // created from left to right. It has no lasting state to show, so it keeps the default click
    // behaviour.
    if (b->objectName() == "btnStop") continue;
    b->SetClickTogglesOn(false);
    b->SetHoldOn(true);
  }
  add("SpeedButtonX1", TToolPicture::LoopForward, "Play loop forward", playMode(2));
  add("SpeedButtonX2", TToolPicture::LoopPingPong, "Play loop ping-pong", playMode(3));
  add("SpeedButtonX3", TToolPicture::LoopBackward, "Play loop backwards", playMode(4));
  add("SpeedButtonX4", TToolPicture::LoopOnce, "Play loop once", playMode(1));
  add("SpeedButtonX5", TToolPicture::RewindToStart, "Rewind to start and stop", [this] {
    Transport([this] {
      PlaybackStateOf(Wave_).SetPlaying(false);
      PlaybackStateOf(Wave_).SetRecording(false);
      Wave_.SetPlayPosition(0);
    });
  });
  // Winding lasts as long as the button is held, so these two use pressed and released in place of
  // clicked.
  for (auto [name, picture, hint, forward] :
       {std::tuple{"btnRewind", TToolPicture::Rewind, "Rewind", false},
        std::tuple{"btnFF", TToolPicture::FastForward, "Fast-forward", true}}) {
    TSpeedButtonX* b = add(name, picture, hint);
    // The flag is set before the timer starts and cleared after it stops, so no tick runs without
    // a direction. The explicit copy of forward is needed because a structured binding cannot be
    // captured by its bare name before C++20.
    connect(b, &TSpeedButtonX::pressed, this, [this, forward = forward] {
      (forward ? Wave_.FastForward : Wave_.Rewind) = true;
      PosTimer_->start();
    });
    connect(b, &TSpeedButtonX::released, this, [this, forward = forward] {
      PosTimer_->stop();
      (forward ? Wave_.FastForward : Wave_.Rewind) = false;
    });
  }
  const std::tuple<const char*, TToolPicture, const char*, const char*> commands[] = {
      {"btnCut", TToolPicture::Cut, "Cut selection", "cut"},
      {"btnCopy", TToolPicture::Copy, "Copy selection", "copy"},
      {"btnPaste", TToolPicture::Paste, "Paste Insert", "paste"},
      {"btnSelectAll", TToolPicture::SelectAll, "Select All", "selectall"},
      {"btnCrop", TToolPicture::Crop, "Crop to selection", "cropselection"},
      {"btnFadeIn", TToolPicture::FadeIn, "Fade in", "fadein"},
      {"btnFadeOut", TToolPicture::FadeOut, "Fade out", "fadeout"},
      {"btnMarkLoop", TToolPicture::MarkLoop, "Mark Loop", "markloop"},
      {"btnlszerocrossback", TToolPicture::LoopStartBack, "Find zero crossing from loop start going backwards",
       "lszerocrossback"},
      {"btnlszerocrossfwd", TToolPicture::LoopStartForward, "Find zero crossing from loop start going forwards",
       "lszerocrossfwd"},
      {"btnlezerocrossback", TToolPicture::LoopEndBack, "Find zero crossing from loop end going backwards",
       "lezerocrossback"},
      {"btnlezerocrossfwd", TToolPicture::LoopEndForward, "Find zero crossing from loop end going forwards",
       "lezerocrossfwd"},
  };
  // The last column is the command's name, which the playback state looks up when the button is
  // clicked. Adding a plain command therefore takes only a new row in the table.
  for (const auto& [name, picture, hint, command] : commands)
    add(name, picture, hint, [this, command = std::string(command)] {
      PlaybackStateOf(Wave_).ExecuteCommandName(command);
      UpdateControls();
    });
  add("btnFullView", TToolPicture::FullView, "Hide/Show full view", [this] { View_->SetFullView(!View_->FullView()); });
  TSpeedButtonX* insert = add("btnInsertSelection", TToolPicture::InsertClip, "Insert selection as clip in the sequencer",
                              [this] { Wave_.InsertSelectionAsClip(); });
  // Only a file of the song's audio pool can become a clip.
  insert->setVisible(Mode_ == TWaveEditMode::AudioClip);
  if (Mode_ != TWaveEditMode::AudioClip) insert->setStatusTip(kNoClipOfSampleTip);
  // The stretch takes up the spare width, so the buttons stay packed at the left when the window
  // is widened.
  l->addStretch(1);
}

// The comparison is exact, including upper and lower case, and the first match wins, so hints must
// stay unique. The result is null before the tool bar is built or when no button has the hint.
TSpeedButtonX* TWaveEditorWindow::Button(const QString& hint) const {
  if (!ToolBar_) return nullptr;
  for (TSpeedButtonX* b : ToolBar_->findChildren<TSpeedButtonX*>())
    if (b->toolTip() == hint) return b;
  return nullptr;
}

bool TWaveEditorWindow::ButtonOn(const QString& hint) const {
  const TSpeedButtonX* b = Button(hint);
  // An unknown hint reads as off.
  return b && b->ButtonOn();
}

// Runs a transport change and then refreshes the controls, so the buttons that do not toggle
// themselves show the new state at once.
void TWaveEditorWindow::Transport(const std::function<void()>& f) {
  f();
  UpdateControls();
}

// Runs twice, first for the menu bar and then for the popup, and both runs append to the same item
// lists. RefreshPopup relies on that: the latency list holds the whole table two times over, in
// table order.
void TWaveEditorWindow::FillSetupMenu(QMenu* setup, bool popup) {
  connect(setup->addAction(popup ? "Setup" : "Setup..."), &QAction::triggered, this, [] {
    if (WaveEditorHost().ShowSetup) WaveEditorHost().ShowSetup();
  });
  QMenu* latency = setup->addMenu("Latency");
  // Only the popup's submenu is remembered, so only that one is hidden for devices without a
  // latency choice.
  if (popup) LatencyMenu_ = latency;
  for (const TWaveLatencyItem& item : kWaveLatencyItems) {
    QAction* a = latency->addAction(item.Caption);
    a->setCheckable(true);
    a->setData(item.Ms);
    LatencyItems_.push_back(a);
    // A checkable action flips its own mark when clicked, whether or not the engine took the
    // value. The marks are set again from the engine the next time a Setup menu opens.
    connect(a, &QAction::triggered, this, [ms = item.Ms] {
      const auto& host = WaveEditorHost();
      if (TSoundEngineClient* engine = host.Engine ? host.Engine() : nullptr)
        SetWaveOutputLatency(*engine, ms);
      else
        Ui().ShowInfoMessage(WaveLatencyRefusedText());
    });
  }
  QMenu* driver = setup->addMenu("Driver");
  // Named for the sound systems the two kinds play through here; the tags stay.
  const std::pair<const char*, int> drivers[] = {
      {popup ? "PulseAudio ( Sequencing )" : "PulseAudio", kWaveDriverTagDirectX},
      {popup ? "JACK ( Live Performance )" : "JACK", kWaveDriverTagAsio}};
  for (const auto& [caption, tag] : drivers) {
    QAction* a = driver->addAction(caption);
    a->setCheckable(true);
    a->setData(tag);
    DriverItems_.push_back(a);
    connect(a, &QAction::triggered, this, [this, tag = tag] {
      const auto& host = WaveEditorHost();
      TSoundEngineClient* engine = host.Engine ? host.Engine() : nullptr;
      // A host without AllowDeviceChange counts as consent; one that returns false leaves the
      // driver alone. The refresh below runs in either case, because the click has already flipped
      // the item's mark and a refused change must not leave it on the wrong driver.
      if (engine && (!host.AllowDeviceChange || host.AllowDeviceChange())) SelectWaveDriver(*engine, tag);
      RefreshPopup();
    });
  }
  QMenu* quality = setup->addMenu("Quality");
  const std::pair<const char*, int> rates[] = {{"Highest - 48000hz  (CPU Expensive)", 48000},
                                               {"High - 44100hz", 44100},
                                               {"Medium - 22050hz", 22050},
                                               {"Low - 11025hz     (CPU Cheap)", 11025}};
  for (const auto& [caption, rate] : rates) {
    QAction* a = quality->addAction(caption);
    a->setCheckable(true);
    a->setData(rate);
    // They only show the engine's rate: off, with where the rate is chosen.
    a->setEnabled(false);
    a->setStatusTip("Shows the sound device's output rate; Setup chooses it.");
    QualityItems_.push_back(a);
  }
  connect(setup->addAction("Whats this?"), &QAction::triggered, this,
          [] { ShowInfoMessage("Settings for the audio input and output devices"); });
  // Opening either Setup menu refreshes the marks in both.
  connect(setup, &QMenu::aboutToShow, this, [this] { RefreshPopup(); });
}

// Has to run before the first UpdateMenus, which uses the menus, the drag item and the separator
// created here without checking them for null.
void TWaveEditorWindow::BuildMenus() {
  auto save = [this] {
    Wave_.Save();
    UpdateControls();
  };
  auto exportAs = [this] {
    Wave_.SaveAs();
    UpdateControls();
  };
  QMenu* file = MenuBar_->addMenu("&File");
  QAction* s = file->addAction("&Save...");
  // The File menu is not passed to MenuKeysOnlyWhileOpen, so Ctrl+S and Ctrl+W keep the
  // window-wide context and work while the menu is closed.
  s->setShortcut(QKeySequence("Ctrl+S"));
  connect(s, &QAction::triggered, this, save);
  connect(file->addAction("Export/Save As..."), &QAction::triggered, this, exportAs);
  // Closing asks what closing the window asks (playback running, a sample's changes).
  file->addSeparator();
  QAction* closeItem = file->addAction("&Close");
  closeItem->setShortcut(QKeySequence("Ctrl+W"));
  connect(closeItem, &QAction::triggered, this, &QWidget::close);
  EditMenu_ = MenuBar_->addMenu("&Edit");
  VolumeMenu_ = MenuBar_->addMenu("Volume");
  EffectsMenu_ = MenuBar_->addMenu("Effects");
  // Effects are built only as the menu opens and are not among the models UpdateMenus reads, so
  // keys on these items get no window action.
  connect(EffectsMenu_, &QMenu::aboutToShow, this, [this] {
    TMenuModel fx;
    BuildWaveEffectsMenu(Wave_, fx);
    RefillQMenu(*EffectsMenu_, fx);
    MenuKeysOnlyWhileOpen(*EffectsMenu_);
  });
  LoopMenu_ = MenuBar_->addMenu("Loop");
  FillSetupMenu(MenuBar_->addMenu("Setup"), false);
  QMenu* view = MenuBar_->addMenu("View");
  connect(view->addAction("Toolbar"), &QAction::triggered, this, [this] {
    // The item switches the master strip, not ToolBar_. Visibility is read again after the switch,
    // so the stored value is the new state.
    Strip_->setVisible(!Strip_->isVisible());
    WriteGlobalBool("Ondrix", "XMASTERTOOLBAR", Strip_->isVisible());
  });
  OptionsMenu_ = MenuBar_->addMenu("Options");
  connect(OptionsMenu_, &QMenu::aboutToShow, this, [this] {
    TMenuModel options;
    BuildWaveOptionsMenu(Wave_, options);
    RefillQMenu(*OptionsMenu_, options);
    MenuKeysOnlyWhileOpen(*OptionsMenu_);
  });
  QMenu* help = MenuBar_->addMenu("&Help");
  connect(help->addAction("&Contents"), &QAction::triggered, this, [] {
    if (WaveEditorHost().ShowHelp) WaveEditorHost().ShowHelp(kWaveEditorHelpContext);
  });
  connect(help->addAction("&About..."), &QAction::triggered, this, [] {
    TWaveEditorAboutFields fields;
    Ui().Ask(fields);
  });

  Popup_ = new QMenu(this);
  QMenu* pfile = Popup_->addMenu("&File");
  // The popup's file items carry no keys, because a second action with Ctrl+S or Ctrl+W in the
  // same window would make the key ambiguous and Qt would trigger neither.
  connect(pfile->addAction("&Save..."), &QAction::triggered, this, save);
  connect(pfile->addAction("Export/Save As..."), &QAction::triggered, this, exportAs);
  pfile->addSeparator();
  connect(pfile->addAction("&Close"), &QAction::triggered, this, &QWidget::close);
  // The edit commands follow at the popup's end; this menu keeps only its placeholder.
  QAction* placeholder = Popup_->addMenu("&Edit")->addAction("<...>");
  placeholder->setEnabled(false);
  placeholder->setStatusTip("The edit commands are at the end of this menu.");
  PopupVolume_ = Popup_->addMenu("Volume");
  PopupLoop_ = Popup_->addMenu("Loop");
  PopupOptions_ = Popup_->addMenu("Options");
  FillSetupMenu(Popup_->addMenu("Setup"), true);
  PopupDragItem_ = Popup_->addAction("Drag Selection");
  PopupDragItem_->setCheckable(true);
  // The new value comes from the stored setting, not from the item's own mark, and UpdateMenus
  // then sets the mark from the setting.
  connect(PopupDragItem_, &QAction::triggered, this, [this] {
    SetDragSelection(!DragSelection());
    UpdateMenus();
  });
  QAction* insert = Popup_->addAction("Insert selection as clip");
  insert->setStatusTip(Mode_ == TWaveEditMode::AudioClip ? kInsertClipTip : kNoClipOfSampleTip);
  insert->setVisible(Mode_ == TWaveEditMode::AudioClip);
  connect(insert, &QAction::triggered, this, [this] { Wave_.InsertSelectionAsClip(); });
  // This is the border of the rebuilt part: UpdateMenus removes whatever follows it, so fixed
  // items must be added above.
  PopupSeparator_ = Popup_->addSeparator();
  // Built at every state change for the keys, and again as they open.
  for (QMenu* m : {EditMenu_, VolumeMenu_, LoopMenu_})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
}

// Ten calls during one event lead to a single refresh, since the first sets the flag and the other
// nine return. With the window as the timer's context, a pending refresh is dropped if the window
// is destroyed first.
void TWaveEditorWindow::ScheduleMenus() {
  if (MenusPending_) return;
  MenusPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh, so a message that arrives during it schedules another one and is
    // not lost.
    MenusPending_ = false;
    UpdateControls();
  });
}

void TWaveEditorWindow::UpdateMenus() {
  // What follows the separator is rebuilt on every refresh, never added twice.
  const QList<QAction*> items = Popup_->actions();
  bool after = false;
  for (QAction* a : items) {
    // Tested before the flag is set, so the separator itself stays: from Drag, Insert, separator,
    // Cut, Copy only the last two go. Removing an action does not delete it; the old tail menu
    // still owns it.
    if (after) Popup_->removeAction(a);
    if (a == PopupSeparator_) after = true;
  }
  // Deletion waits for the event loop because this refresh may have been started by one of the
  // tail's own actions, which must outlive its handler.
  if (PopupTail_) PopupTail_->deleteLater();
  PopupDragItem_->setChecked(DragSelection());
  TMenuModel edit, volume, loop, options;
  BuildWaveEditMenu(Wave_, edit);
  BuildWaveVolumeMenu(Wave_, volume);
  BuildWaveLoopMenu(Wave_, loop);
  BuildWaveOptionsMenu(Wave_, options);
  // The tail's actions and submenus live in a hidden menu of their own.
  PopupTail_ = new QMenu(Popup_);
  FillQMenu(*PopupTail_, edit);
  // The popup only borrows these actions from the tail menu, so the tail must live as long as they
  // are shown.
  Popup_->addActions(PopupTail_->actions());
  RefillQMenu(*EditMenu_, edit);
  RefillQMenu(*LoopMenu_, loop);
  RefillQMenu(*PopupLoop_, loop);
  RefillQMenu(*VolumeMenu_, volume);
  RefillQMenu(*PopupVolume_, volume);
  RefillQMenu(*PopupOptions_, options);
  // Without this, the visible copies of a command and its window action below would all claim the
  // same key, and Qt would treat it as ambiguous. The menu bar's Options menu does the same for
  // itself when it opens.
  for (QMenu* m : {PopupTail_, EditMenu_, LoopMenu_, PopupLoop_, VolumeMenu_, PopupVolume_, PopupOptions_})
    MenuKeysOnlyWhileOpen(*m);
  // The popup answers the window's keys, as its items show them.
  for (QAction* a : KeyActions_) {
    removeAction(a);
    // A key's handler can lead back here, so its action is taken off the window now but deleted
    // later, after the handler has returned.
    a->deleteLater();
  }
  KeyActions_.clear();
  // Held in a std::function because the lambda calls itself for submenus.
  std::function<void(const std::vector<TMenuModelItem>&)> addKeys = [&](const std::vector<TMenuModelItem>& list) {
    for (const TMenuModelItem& it : list) {
      if (it.IsSubmenu()) {
        // A disabled submenu is skipped whole, so no key can reach a command inside it that the
        // user could not open.
        if (it.Enabled) addKeys(it.SubItems);
        continue;
      }
      if (it.Key.empty() || !it.Enabled || !it.OnClick) continue;
      auto* a = new QAction(this);
      // One item may name several keys, separated by a semicolon and a space, and each of them
      // triggers the action.
      a->setShortcuts(QKeySequence::listFromString(QString::fromStdString(it.Key)));
      a->setShortcutContext(Qt::WindowShortcut);
      // The handler is copied because the models are local and are gone when this method returns.
      connect(a, &QAction::triggered, this, [this, f = it.OnClick] {
        f();
        UpdateControls();
      });
      addAction(a);
      KeyActions_.push_back(a);
    }
  };
  for (const TMenuModel* m : {&edit, &volume, &loop, &options}) addKeys(m->Items);
}

// Without an engine, kind and latency are -1, and without an OutputRate callback the rate is 0,
// which matches none of the listed qualities.
void TWaveEditorWindow::RefreshPopup() {
  const auto& host = WaveEditorHost();
  TSoundEngineClient* engine = host.Engine ? host.Engine() : nullptr;
  const int32_t kind = engine ? engine->AudioDriverKind() : -1;
  const int32_t latency = engine ? engine->OutputLatency() : -1;
  const int mark = WaveLatencyItemFor(latency);
  // The modulo maps both copies of the table to the same rows: with n rows, item 0 and item n are
  // both row 0, so the menu bar and the popup get the same mark.
  for (size_t i = 0; i < LatencyItems_.size(); ++i)
    LatencyItems_[i]->setChecked(static_cast<int>(i % kWaveLatencyItems.size()) == mark);
  const int32_t rate = host.OutputRate ? host.OutputRate() : 0;
  // A rate of 44100 checks the High item in both menus; a rate not in the list, such as 96000,
  // checks none.
  for (QAction* a : QualityItems_) a->setChecked(a->data().toInt() == rate);
  for (QAction* a : DriverItems_) a->setChecked(a->data().toInt() == WaveDriverTagOfKind(kind));
  if (LatencyMenu_) {
    const bool shown = WaveLatencyMenuShown(kind);
    // A submenu is hidden through its menu action, since the visibility of the QMenu itself only
    // means that it is open.
    LatencyMenu_->menuAction()->setVisible(shown);
    LatencyMenu_->menuAction()->setStatusTip(shown ? QString() : "This sound device's latency is chosen in Setup.");
  }
  UpdateMenus();
}
