#pragma once
// The two MIDI keys that step key recording forward and back: a modal dialog
// with a note edit for each. OK stores both keys and saves them ("SEQ"
// section); Cancel saves nothing. While a learn flag is set, the main
// window's MIDI input takes the next note-on as that key and calls
// RefreshKeyRecordKeysDialog.

#include "dialogs/gui/DialogConventions.h"
#include "views/KeyRecordKeys.h"

class TAudioEdit;
class TQuickButton;
class TQuickGroupBox;
class TQuickLabel;
class TQuickPanel;

class TfrmKeyRecordMIDIKeys : public TSeqDialog {
  Q_OBJECT
 public:
  // keys: the state the dialog shows and changes (the program's by default).
  explicit TfrmKeyRecordMIDIKeys(QWidget* owner = nullptr, TKeyRecordKeys* keys = nullptr);
  ~TfrmKeyRecordMIDIKeys() override;

  // Shows the current keys in the two edits (clamped to their range).
  void LoadKeys();

  void QuickButton1Click();  // Ok
  void QuickButton2Click();  // Cancel
  void QuickButton3MouseDown();
  void QuickButton3MouseUp();
  void QuickButton4MouseDown();
  void QuickButton4MouseUp();

  TKeyRecordKeys& Keys() { return *Keys_; }

  TQuickPanel* Panel = nullptr;
  TQuickButton* QuickButton1 = nullptr;
  TQuickButton* QuickButton2 = nullptr;
  TQuickLabel* Label12 = nullptr;
  TQuickLabel* QuickLabel1 = nullptr;
  TAudioEdit* aeForwardKey = nullptr;
  TAudioEdit* aeBackwardKey = nullptr;
  TQuickGroupBox* QuickGroupBox1 = nullptr;
  TQuickLabel* QuickLabel2 = nullptr;
  TQuickButton* QuickButton3 = nullptr;
  TQuickButton* QuickButton4 = nullptr;

 protected:
  // Ok: both keys rounded from the edits, stored and saved.
  bool AcceptOk() override;

 private:
  TKeyRecordKeys* Keys_;
};

// The open dialog, null when none is.
extern TfrmKeyRecordMIDIKeys* frmKeyRecordMIDIKeys;

// Creates the dialog, loads the keys, runs it modally and frees it; true on OK.
bool ShowKeyRecordKeysDialog(QWidget* owner);
// Shows the keys again in the open dialog (after a key was taken from MIDI input).
void RefreshKeyRecordKeysDialog();
// Whether the dialog is open and the active window (learning from MIDI input applies only then).
bool KeyRecordKeysDialogActive();
