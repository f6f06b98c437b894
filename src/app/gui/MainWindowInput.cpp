/*
 * Brings live MIDI, computer keys and audio blocks to the song and the rack. Key events pass
 * TMainKeyFilter, which tries them as transport keys first, then gives the router a snapshot of
 * the active window, focus and keyboard switches and acts on its outcome. MIDI records go from
 * their recorder to Midi, which works with the same router, and audio blocks go to the host.
 * WireInput creates and starts all this, and UnwireInput destroys it, which stops it first.
 */
#include "app/gui/MainWindowInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cstring>

#include "app/EngineLink.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowMixer.h"
#include "audio/Recorders.h"
#include "base/GlobalSettings.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureWindow.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/VstPluginWindow.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/VirtualKeys.h"
#include "views/gui/KeyRecordKeysDlg.h"
#include "views/gui/SequencerForm.h"
#include "views/gui/SequencerWindows.h"

// MIDI, PC-keyboard and audio input of the main window.

TInputWindow InputWindowKind(const QWidget* w) {
  // The first match wins. A sub-window frame is not unwrapped here, so callers pass the widget
  // inside it.
  if (!w) return TInputWindow::Other;
  if (qobject_cast<const TAAForm_Main*>(w)) return TInputWindow::Main;
  // The workspace window of the song, rack and sampler windows is the main window's.
  if (qobject_cast<const QMdiArea*>(w) && w->isWindow() && qobject_cast<const TAAForm_Main*>(w->parentWidget()))
    return TInputWindow::Main;
  if (qobject_cast<const TAForm_Sequencer*>(w)) return TInputWindow::Sequencer;
  if (qobject_cast<const TAAForm_InternalPlugin*>(w)) return TInputWindow::InternalPlugin;
  if (qobject_cast<const TVstPluginWindow*>(w)) return TInputWindow::VstPlugin;
  if (qobject_cast<const TAForm_SPStructureDlgBase*>(w)) return TInputWindow::PluginStructure;
  if (qobject_cast<const TAForm_SPPanelDlg*>(w)) return TInputWindow::PluginPanel;
  // Windows not recognised above can carry their kind as an int in this dynamic property. When it
  // was never set, the variant is invalid and the kind is Other.
  const QVariant v = w->property(kInputWindowProperty);
  return v.isValid() ? static_cast<TInputWindow>(v.toInt()) : TInputWindow::Other;
}

// ---- the program's host ------------------------------------------------------------------

TInputWindow TWindowInputHost::ActiveWindow() {
  // Asking has a side effect: each call marks MidiInSeen while the main window exists.
  if (AAForm_Main) AAForm_Main->MidiInSeen = true;
  if (KeyRecordKeysDialogActive()) return TInputWindow::KeyRecordDialog;
  QWidget* w = QApplication::activeWindow();
  // With the main window or its workspace in front, the active sub-window's content decides; if
  // there is none, the answer stays Main.
  if (InputWindowKind(w) == TInputWindow::Main)
    if (QMdiArea* area = AAForm_Main ? AAForm_Main->ChildArea() : nullptr)
      if (QMdiSubWindow* sub = area->activeSubWindow()) w = sub->widget();
  return InputWindowKind(w);
}

TSequencer* TWindowInputHost::Sequencer() { return Main.Sequencer ? Main.Sequencer : TProgramInputHost::Sequencer(); }
void TWindowInputHost::RefreshDisplays() { Main.update(); }
// repaint() paints before it returns, whereas update() above queues a paint event.
void TWindowInputHost::RepaintMain() { Main.repaint(); }
void TWindowInputHost::CloseMixer() {
  // Closes the mixer only while it is the active child; one lying behind another window stays
  // open.
  if (QWidget* w = ActiveChild(TInputWindow::Mixer)) w->close();
}
void TWindowInputHost::RefreshKeyRecordDialog() { RefreshKeyRecordKeysDialog(); }
void TWindowInputHost::ShowMixer() { ShowMainMixer(Main); }
QWidget* TWindowInputHost::ActiveChild(TInputWindow kind) {
  // Gives the content widget, not its frame. A mixer in the workspace is reached from the main
  // window through the active sub-window to its widget(), whose kind is then compared. With no
  // active sub-window the result is null, even for kind Main.
  QWidget* w = QApplication::activeWindow();
  if (InputWindowKind(w) == TInputWindow::Main) w = Main.ChildArea() ? Main.ChildArea()->activeSubWindow() : nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) w = sub->widget();
  return InputWindowKind(w) == kind ? w : nullptr;
}

// ---- the transport's keys ------------------------------------------------------------------

namespace {

// A control where the key is text (or moves a text cursor).
bool TakesText(const QWidget* w) {
  if (!w) return false;
  // A read-only field takes no typing, so Space and Home still drive the transport from there. The
  // same holds for a combo box that is not editable.
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
  return qobject_cast<const QAbstractSpinBox*>(w) || w->property(kInputWindowEditProperty).toBool();
}

// The transport window and the song's windows (in the workspace or on their own).
bool TransportKeysApply(TAAForm_Main& main, QWidget* active) {
  if (!active) return false;
  if (active == &main) return true;
  QWidget* front = active;
  // When the workspace is the active window, its front sub-window decides. With none, front is
  // null, the cast below gives null and the keys do not apply.
  if (auto* area = qobject_cast<QMdiArea*>(active)) {
    QMdiSubWindow* sub = area->activeSubWindow();
    front = sub ? sub->widget() : nullptr;
  }
  return qobject_cast<TSequencerForm*>(front) != nullptr;
}

// Space plays and stops, Home stops and goes to the start; press and release
// are both taken, so nothing behind sees half a key.
bool TransportKey(TAAForm_Main& main, QKeyEvent& key) {
  if (key.key() != Qt::Key_Space && key.key() != Qt::Key_Home) return false;
  // The keypad modifier is not in this mask, so Home on the number pad works too.
  if (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (TakesText(QApplication::focusWidget()) || !TransportKeysApply(main, QApplication::activeWindow())) return false;
  // Repeats and releases are taken without acting: holding Space down gives one play command, not
  // one for each repeat.
  if (key.type() == QEvent::KeyPress && !key.isAutoRepeat()) {
    if (key.key() == Qt::Key_Space)
      main.TransportPlay();
    else
      main.TransportRewindToStart();
  }
  return true;
}

}  // namespace

// ---- the key filter ------------------------------------------------------------------------

bool TMainKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return QObject::eventFilter(watched, event);
  // One look per key, where it first arrives: Qt offers a key nobody took to
  // every widget up the chain, each time through this filter.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  if (watched != first) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  TMainWindowInput* in = Main.Input();
  // Input() is null before WireInput and after UnwireInput; keys then take Qt's normal path.
  if (!in || Main.Destroying) return QObject::eventFilter(watched, event);
  // Ahead of the router, so a key the transport takes is not also played as a note.
  if (TransportKey(Main, *key)) return true;
  // The router gets one press and one release for a held key, however long it is held.
  if (key->isAutoRepeat()) return QObject::eventFilter(watched, event);
  TKeyInput k;
  k.Down = event->type() == QEvent::KeyPress;
  k.Key.Key = VirtualKey(key->key());
  // Zero means the key has no virtual key code, so the router is not asked.
  if (k.Key.Key == 0) return QObject::eventFilter(watched, event);
  const Qt::KeyboardModifiers m = key->modifiers();
  // Packs the modifiers into flags, so Shift with Ctrl gives kInputShift | kInputCtrl. The Meta
  // key is not passed on.
  k.Key.Modifiers = (m & Qt::ShiftModifier ? kInputShift : 0) | (m & Qt::ControlModifier ? kInputCtrl : 0) |
                    (m & Qt::AltModifier ? kInputAlt : 0);
  QWidget* active = QApplication::activeWindow();
  QWidget* focus = QApplication::focusWidget();
  k.Active = InputWindowKind(active);
  QWidget* child = nullptr;
  if (k.Active == TInputWindow::Main) {
    // Differs from TakesText: a read-only line edit counts here, and a text edit counts only if it
    // carries the property.
    k.MainFocusIsEdit = focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
                                  focus->property(kInputWindowEditProperty).toBool());
    if (QMdiArea* area = Main.ChildArea())
      if (QMdiSubWindow* sub = area->activeSubWindow()) child = sub->widget();
    k.Child = InputWindowKind(child);
  }
  // The window whose keyboard switch counts: the workspace's active child when the main window is
  // in front, otherwise the active window itself. It is null when the workspace has no active
  // child, and the switches then keep their defaults.
  QWidget* target = k.Active == TInputWindow::Main ? child : active;
  if (target) {
    k.PanelKeyboardOn = target->property(kInputWindowKeyboardProperty).toBool();
    // This test and the next overwrite the property's answer for their own window classes.
    if (const auto* panel = qobject_cast<const TAForm_SPPanelDlg*>(target)) k.PanelKeyboardOn = panel->PlayKeyboard;
    // A plug-in's own window plays while its "Play Keyboard" item is ticked.
    if (qobject_cast<const TVstPluginWindow*>(target))
      k.PanelKeyboardOn = ReadGlobalBool("SYNTH", "VSTPCKEYBOARD", true);
    // A card's editor window plays while its "Play PC keyboard" item is ticked.
    const auto* plugin = qobject_cast<const TAAForm_InternalPlugin*>(target);
    const QAction* play = plugin ? plugin->ToolsItem("Play PC keyboard") : nullptr;
    // For a card's editor a missing menu item counts as off; for other windows the value repeats
    // PanelKeyboardOn.
    k.InternalPluginKeyboardOn = plugin ? play && play->isChecked() : k.PanelKeyboardOn;
    k.ClipEditorFocusIsCombo = focus && target->isAncestorOf(focus) && qobject_cast<QComboBox*>(focus);
  }
  const TKeyOutcome out = in->Router.KeyMessage(k);
  // The main window's own controls let go; a workspace window keeps the control the user chose.
  if (out.ClearMainFocus && focus && Main.isAncestorOf(focus) && !(child && child->isAncestorOf(focus)))
    focus->clearFocus();
  if (out.ClearClipEditorFocus && focus && target && target->isAncestorOf(focus)) focus->clearFocus();
  // True ends the event here; false lets the focused widget have the key.
  return out.Handled;
}

// ---- wiring ---------------------------------------------------------------------------------

TMainWindowInput::TMainWindowInput(TAAForm_Main& main)
    : Host(main), Router(Host), Midi(Host, Router), KeyFilter(main) {
  // The key-record keys dialog shows and sets the router's keys.
  SetKeyRecordKeys(&Router.KeyRecord);
  // Fills the same keys the dialog was just pointed at, before Start installs the filter that uses
  // the router.
  LoadKeyRecordKeys(Router.KeyRecord);
  // A request for on counts only if AudioIn is still on when it arrives: on = true with On() false
  // ends in SetAudioInput(false).
  AudioIn.Apply = [this](bool on) { SetAudioInput(on && AudioIn.On()); };
}

TMainWindowInput::~TMainWindowInput() {
  Stop();
  // The dialog's pointer leads into Router, so it is withdrawn before the members are destroyed.
  SetKeyRecordKeys(nullptr);
}

void TMainWindowInput::Start() {
  TSoundEngineClient& client = ProgramEngineClient();
  MidiRecorder = std::make_unique<TDSEMidiRecorder>(&client);
  // Set before the recorder is activated, so the first record already finds its handler.
  MidiRecorder->OnData = [this](const TSPMidiInRecord& r) { Midi.Received(r); };
  Midi.SetWatching(true);
  if (client.Engine) MidiRecorder->SetActive(true);
  // Created but left inactive; SetAudioInput switches it on when input is wanted.
  AudioRecorder = std::make_unique<TDSEAudioRecorder>(&client);
  AudioRecorder->OnData = [this](const TSPInputBlock& b) { AudioBlock(b); };
  qApp->installEventFilter(&KeyFilter);
  if (TSequencer* s = Host.Sequencer()) s->OnAudioInputNeeded = [](TSequencer*) {
    // Captures nothing and goes through the global, so the callback may outlive this object.
    if (AAForm_Main) AAForm_Main->AudioInputNeeded();
  };
}

void TMainWindowInput::Stop() {
  // Raised first, so blocks that still arrive during the following steps are dropped in
  // AudioBlock. The recorders are freed last, after both were switched off, because their
  // callbacks capture this object.
  Closing.store(true, std::memory_order_release);
  qApp->removeEventFilter(&KeyFilter);
  Midi.Close();
  if (MidiRecorder) MidiRecorder->SetActive(false);
  Midi.SetWatching(false);
  SetAudioInput(false);
  MidiRecorder.reset();
  AudioRecorder.reset();
}

void TMainWindowInput::SetAudioInput(bool on) {
  if (on) {
    // The rack is made ready before blocks can come; switching off goes the other way round.
    Host.SetRackSoundInput(true);
    if (AudioRecorder) AudioRecorder->SetActive(true);
  } else {
    // A failure to switch the recorder off must not leave the rack's input on. It must not escape
    // either, since the destructor gets here through Stop and an exception leaving a destructor
    // ends the program.
    try {
      if (AudioRecorder) AudioRecorder->SetActive(false);
    } catch (...) {
    }
    Host.SetRackSoundInput(false);
  }
}

void TMainWindowInput::AudioBlock(const TSPInputBlock& block) {
  // Pairs with the release store in Stop, so the flag is also seen by a block delivered on another
  // thread.
  if (Closing.load(std::memory_order_acquire)) return;
  Host.AudioInputBlock(block);
}

// Defined where TMainWindowInput is complete; the header only declares it, and deleting an
// incomplete type would not run its destructor.
void TAAForm_Main::TInputDeleter::operator()(TMainWindowInput* p) const { delete p; }

// After the start-up: live input reaches the song and the cards.
void TAAForm_Main::WireInput() {
  // Stored before Start, so Input() already answers when the key filter goes in.
  Input_.reset(new TMainWindowInput(*this));
  if (!Synth) Synth = Input_->Host.Rack();
  Input_->Start();
}

// reset() clears the pointer before it deletes the object, so a key or command arriving during the
// teardown already finds null.
void TAAForm_Main::UnwireInput() { Input_.reset(); }

void TAAForm_Main::AudioInCommand() {
  if (!Input_) return;
  // A refusal by CheckRecord leaves the input as it was. The sequencer's own request, in
  // AudioInputNeeded, does not ask this.
  if (TSequencer* s = Input_->Host.Sequencer(); s && !s->CheckRecord()) return;
  Input_->AudioIn.Toggle(Input_->Host.HasAudioInput());
}

void TAAForm_Main::AudioInputNeeded() {
  if (Input_) Input_->AudioIn.Needed(Input_->Host.HasAudioInput());
}
