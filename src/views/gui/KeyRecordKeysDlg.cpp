/*
 * Edits the forward and backward step keys held in a TKeyRecordKeys object that outlives the
 * dialog. LoadKeys copies the keys into the two edits, and AcceptOk rounds the edits back into the
 * object and saves it. Holding the mouse on a learn button raises a flag in the same object, and
 * releasing it drops the flag. The free functions reach the open dialog through a global pointer,
 * which the destructor clears.
 */
#include "views/gui/KeyRecordKeysDlg.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickPanels.h"

TfrmKeyRecordMIDIKeys* frmKeyRecordMIDIKeys = nullptr;

namespace {

// Turns a learn flag on while the mouse is held on a button.
class TLearnPress : public QObject {
 public:
  // The parent owns the filter, so passing the watched button as parent ends both together.
  TLearnPress(QObject* parent, std::function<void()> down, std::function<void()> up)
      : QObject(parent), Down_(std::move(down)), Up_(std::move(up)) {}

 protected:
  // Callbacks run before the button sees the event, and the event is passed on, so the button
  // still reacts to the press as usual.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) Down_();
    if (e->type() == QEvent::MouseButtonRelease) Up_();
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> Down_, Up_;
};

// Limits the edit to the allowed key range; a small step moves one semitone and a big step 12, an
// octave.
TAudioEdit* MakeKeyEdit(QWidget* parent, const char* name) {
  auto* e = new TAudioEdit(parent);
  e->setObjectName(name);
  e->SetAudioEditKind(aekNote);
  e->SetMinValue(kKeyRecordKeyMin);
  e->SetMaxValue(kKeyRecordKeyMax);
  e->SetIncrement(1);
  e->SetBigIncrement(12);
  return e;
}

TQuickLabel* KeyRecordKeysMakeLabel(QWidget* parent, const char* name, const char* caption) {
  auto* l = new TQuickLabel(parent);
  l->setObjectName(name);
  l->SetCaption(caption);
  return l;
}

TQuickButton* KeyRecordKeysMakeButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new TQuickButton(parent);
  b->setObjectName(name);
  b->SetCaption(caption);
  return b;
}

// Rounds to the nearest key, with halves going away from zero: 60.4 gives 60 and 60.5 gives 61.
int32_t RoundedKey(const TAudioEdit* e) { return static_cast<int32_t>(std::lround(e->Value())); }

}  // namespace

// A null keys argument selects the program's shared state. The dialog does not own the object,
// which must outlive it because the destructor still writes to it.
TfrmKeyRecordMIDIKeys::TfrmKeyRecordMIDIKeys(QWidget* owner, TKeyRecordKeys* keys)
    : TSeqDialog("055", "Key Record MIDI Control Keys", 0, Qt::Tool),
      Keys_(keys ? keys : &KeyRecordKeys()) {
  (void)owner;
  setObjectName("frmKeyRecordMIDIKeys");
  setFixedSize(353, 226);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel = new TQuickPanel(this);
  Panel->setObjectName("QuickPanel1");
  layout->addWidget(Panel);

  Label12 = KeyRecordKeysMakeLabel(Panel, "Label12", "Step Forwards Key");
  Label12->setGeometry(16, 18, 150, 18);
  aeForwardKey = MakeKeyEdit(Panel, "aeForwardKey");
  aeForwardKey->setGeometry(176, 14, 90, 22);
  QuickLabel1 = KeyRecordKeysMakeLabel(Panel, "QuickLabel1", "Step Backwards Key");
  QuickLabel1->setGeometry(16, 48, 150, 18);
  aeBackwardKey = MakeKeyEdit(Panel, "aeBackwardKey");
  aeBackwardKey->setGeometry(176, 44, 90, 22);

  QuickGroupBox1 = new TQuickGroupBox(Panel);
  QuickGroupBox1->setObjectName("QuickGroupBox1");
  QuickGroupBox1->setTitle("PC Keyboard Alternative");
  QuickGroupBox1->setGeometry(12, 78, 329, 90);
  QuickLabel2 = KeyRecordKeysMakeLabel(QuickGroupBox1, "QuickLabel2",
                          "Use TAB or ENTER to step forwards, and use ESCAPE to step backwards.");
  // With automatic sizing off and wrapping on, the long text breaks within the fixed width of 309
  // pixels.
  QuickLabel2->SetAutoSize(false);
  QuickLabel2->SetWordWrap(true);
  QuickLabel2->setGeometry(10, 24, 309, 56);

  QuickButton3 = KeyRecordKeysMakeButton(Panel, "QuickButton3", "Press mouse here and press MIDI key to set Forward Key");
  QuickButton3->setGeometry(12, 78, 329, 24);
  // Starts hidden; its rectangle, y 78 to 102, lies inside that of the group box, y 78 to 168.
  QuickButton3->setVisible(false);
  QuickButton3->installEventFilter(
      new TLearnPress(QuickButton3, [this] { QuickButton3MouseDown(); }, [this] { QuickButton3MouseUp(); }));
  QuickButton4 = KeyRecordKeysMakeButton(Panel, "QuickButton4", "Press mouse here and press MIDI key to set Backward Key");
  QuickButton4->setGeometry(12, 108, 329, 24);
  QuickButton4->setVisible(false);
  QuickButton4->installEventFilter(
      new TLearnPress(QuickButton4, [this] { QuickButton4MouseDown(); }, [this] { QuickButton4MouseUp(); }));

  QuickButton1 = KeyRecordKeysMakeButton(Panel, "QuickButton1", "&Ok");
  QuickButton1->setGeometry(176, 184, 75, 27);
  QuickButton1->OnClick = [this](TQuickButton*) { QuickButton1Click(); };
  QuickButton2 = KeyRecordKeysMakeButton(Panel, "QuickButton2", "&Cancel");
  QuickButton2->setGeometry(264, 184, 75, 27);
  QuickButton2->OnClick = [this](TQuickButton*) { QuickButton2Click(); };

  // FormCreate
  Keys_->LearnForward = false;
  // Both learn flags live in the shared state and not in the dialog, so each dialog starts by
  // clearing whatever was left there.
  Keys_->LearnBack = false;
}

// Clears the flags again because the dialog can go away while a learn button is held, and then no
// release would drop them.
TfrmKeyRecordMIDIKeys::~TfrmKeyRecordMIDIKeys() {
  Keys_->LearnForward = false;
  Keys_->LearnBack = false;
  // The comparison keeps the destruction of one dialog from clearing a pointer that refers to
  // another.
  if (frmKeyRecordMIDIKeys == this) frmKeyRecordMIDIKeys = nullptr;
}

// Also runs through RefreshKeyRecordKeysDialog while the dialog is open. Both edits are then
// reloaded, so a typed value not yet stored is replaced by the stored key.
void TfrmKeyRecordMIDIKeys::LoadKeys() {
  aeForwardKey->SetValue(Keys_->Forward);
  aeBackwardKey->SetValue(Keys_->Back);
}

// The shared state is updated before saving, since SaveKeyRecordKeys writes from that object and
// not from the edits.
bool TfrmKeyRecordMIDIKeys::AcceptOk() {
  Keys_->Forward = RoundedKey(aeForwardKey);
  Keys_->Back = RoundedKey(aeBackwardKey);
  SaveKeyRecordKeys(*Keys_);
  return true;
}

// The two click handlers only set the modal result; the keys are stored in AcceptOk.
void TfrmKeyRecordMIDIKeys::QuickButton1Click() { SetModalResult(kModalOk); }
void TfrmKeyRecordMIDIKeys::QuickButton2Click() { SetModalResult(kModalCancel); }
void TfrmKeyRecordMIDIKeys::QuickButton3MouseDown() { Keys_->LearnForward = true; }
void TfrmKeyRecordMIDIKeys::QuickButton3MouseUp() { Keys_->LearnForward = false; }
void TfrmKeyRecordMIDIKeys::QuickButton4MouseDown() { Keys_->LearnBack = true; }
void TfrmKeyRecordMIDIKeys::QuickButton4MouseUp() { Keys_->LearnBack = false; }

bool ShowKeyRecordKeysDialog(QWidget* owner) {
  // The launcher receives the global pointer itself, a factory, the step that loads the keys into
  // the new dialog, and a last callback that has nothing to do here.
  return RunDialogLauncher(
      frmKeyRecordMIDIKeys, [owner] { return new TfrmKeyRecordMIDIKeys(owner); },
      [](TfrmKeyRecordMIDIKeys& d) { d.LoadKeys(); }, [](TfrmKeyRecordMIDIKeys&) {});
}

void RefreshKeyRecordKeysDialog() {
  // Does nothing when no dialog is open, so callers need not check first.
  if (frmKeyRecordMIDIKeys) frmKeyRecordMIDIKeys->LoadKeys();
}

bool KeyRecordKeysDialogActive() {
  // The null test comes first: without it, a missing dialog would equal the null that activeWindow
  // returns when no window of the application is active.
  return frmKeyRecordMIDIKeys && QApplication::activeWindow() == frmKeyRecordMIDIKeys;
}
