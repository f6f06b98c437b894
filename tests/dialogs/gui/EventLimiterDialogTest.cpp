// The event limiter: one kept dialog per owner, the restrictions per operation
// code, "No Events"/"All Events", the exclusive filters and presets per code.
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/UiServices.h"
#include "dialogs/gui/ChordSequenceDialog.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace fs = std::filesystem;

namespace {

// Limiter dialogs outlive their run and are kept per owner address. The fixture itself and its
// member Other serve as the two owners, and the presets go to a folder named after the process id,
// so that parallel test processes do not share files.
class EventLimiterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(ZARVO_TEST_OUTPUT) / ("limiter-dlg-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    SetSeqPresetRoot(Root.string());
  }
  void TearDown() override {
    // The owners are addresses inside this fixture, so their dialogs have to go before it does;
    // otherwise a later fixture at the same address could be handed an old dialog.
    FreeEventLimiterDialog(this);
    // Most tests never open a dialog for Other, so freeing an owner without one has to be
    // harmless.
    FreeEventLimiterDialog(&Other);
    SetSeqPresetRoot("");
    fs::remove_all(Root);
  }
  // Gives an empty list while the preset folder does not exist yet. The names are sorted because
  // directory iteration has no fixed order.
  std::vector<std::string> PresetFileNames() const {
    std::vector<std::string> names;
    fs::path dir = Root / "SeqPresets/EventFilter";
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static TEventRangeRecord Defaults(int32_t code) {
    TEventRangeRecord r;
    InitEventRange(code, r);
    return r;
  }
  fs::path Root;
  // The value is unused; its address is the second owner.
  int Other = 0;
  ScopedHeadlessUi Ui_;
};

TQuickCheckBox* Box(TSeqDialog& d, const char* name) { return Child<TQuickCheckBox>(d, name); }
TAudioEdit* Edit(TSeqDialog& d, const char* name) { return Child<TAudioEdit>(d, name); }

}  // namespace

TEST_F(EventLimiterDialogTest, OkHandsBackTheEditedRecordCancelNothing) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    Edit(d, "SpinNoteKeyMin")->SetValue(36);
    Edit(d, "spinWheelMin")->SetValue(-100);
    Box(d, "cbxIncMarkers")->setChecked(true);
  });
  TEventRangeRecord r = Defaults(erSearch);
  // These fields have no control in the dialog. They get odd values here so that a record rebuilt
  // from the widgets alone would be noticed.
  r.Reserved[3] = 0x77;
  r.HasEventKinds = 0x42;
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(r.OpCode, erSearch);
  EXPECT_EQ(r.NoteKeyMin, 36);
  EXPECT_EQ(r.BendValueMin, -100);
  EXPECT_EQ(r.MarkersInclude, 1);
  EXPECT_EQ(r.Reserved[3], 0x77);     // not the dialog's
  EXPECT_EQ(r.HasEventKinds, 0x42);
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Event Limiter - Search for events within these limits ..."});

  driver.Then([](TSeqDialog& d) { Edit(d, "SpinNoteKeyMin")->SetValue(1); }, false);
  // The later byte comparison covers the whole record, so Cancel may not even normalise a field.
  const TEventRangeRecord before = r;
  EXPECT_FALSE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(EventLimiterDialogTest, OneDialogPerOwner) {
  // Asking for the owner's dialog before any run gives the same object that the later runs use.
  TAForm_Limiter* first = EventLimiterDialogOf(this);
  TDialogDriver driver;
  std::vector<TAForm_Limiter*> seen;
  // Each run records the address of its dialog and cancels. The pointers can be compared after the
  // runs because the dialogs are kept.
  for (int i = 0; i < 3; ++i) driver.Then([&](TSeqDialog& d) { seen.push_back(&static_cast<TAForm_Limiter&>(d)); }, false);
  TEventRangeRecord r = Defaults(erSearch);
  ExecEventLimiterDialog(this, erSearch, r);
  ExecEventLimiterDialog(this, erTranspose, r);
  ExecEventLimiterDialog(&Other, erSearch, r);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], first);
  EXPECT_EQ(seen[1], first);
  EXPECT_NE(seen[2], first);
  // The global pointer is set for a run at most; it is null here although two dialogs still exist.
  EXPECT_EQ(AForm_Limiter, nullptr);
}

TEST_F(EventLimiterDialogTest, RestrictionsFollowTheCode) {
  // code, whether the non-note kinds are live, whether "Randomize To Key Signature" starts ticked.
  struct Row { int32_t code; bool othersLive; bool diatonic; };
  // erSearch comes again after erTranspose because both use the same kept dialog: controls
  // disabled for one code must come back to life for the next.
  const Row rows[] = {{erSearch, true, false}, {erTranspose, false, false}, {erSearch, true, false},
                      {erRandomize, true, true}, {erForceToKey, false, false}, {erQuantize, true, false}};
  for (const Row& row : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      for (const char* name : {"cbxincKeyAft", "cbxIncControl", "cbxincWheel", "cbxIncSpecialSysX", "cbxIncTempoChanges"}) {
        EXPECT_EQ(Box(d, name)->isEnabled(), row.othersLive) << row.code << name;
        if (!row.othersLive) {
          // The record ticks these kinds, so an unticked box shows that the restriction clears it
          // as well as disabling it.
          EXPECT_FALSE(Box(d, name)->isChecked()) << row.code << name;
        }
      }
      EXPECT_EQ(Edit(d, "spinWheelMin")->isEnabled(), row.othersLive) << row.code;
      EXPECT_TRUE(Box(d, "cbxincNote")->isEnabled());
      EXPECT_TRUE(Edit(d, "SpinNoteKeyMin")->isEnabled());
      EXPECT_EQ(Box(d, "cbxDiatonic")->isChecked(), row.diatonic) << row.code;
      EXPECT_EQ(Box(d, "cbxDiatonic")->isEnabled(), row.diatonic) << row.code;
      EXPECT_FALSE(Box(d, "cbxIncSpecialMCI")->isVisible());
    }, false);
    TEventRangeRecord r = Defaults(erSearch);  // every kind included
    r.KeyPressInclude = r.CtrlInclude = r.BendInclude = r.SysExInclude = r.TempoInclude = 1;
    // Holds the opposite of the expected tick: erRandomize gets 0 and must show it ticked, the
    // other codes get 1 and must show it clear.
    r.RandomToKey = row.diatonic ? 0 : 1;  // the code decides, not the record
    ExecEventLimiterDialog(this, row.code, r);
  }
}

TEST_F(EventLimiterDialogTest, NoEventsSelectsNothingAllEventsTicksBothFilters) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) { static_cast<TAForm_Limiter&>(d).btnNoEvents->click(); });
  TEventRangeRecord r = Defaults(erSearch);
  // Flags and ranges start away from what the button sets, so that each reset is visible: TickMax
  // has to fall from 1500 to 999 and NoteKeyMin from 20 to 0.
  r.NoteInclude = r.NoteKeyOn = r.UseChords = 1;
  r.TickMax = 1500;
  r.NoteKeyMin = 20;
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_FALSE(EventRangeHasEventKinds(r));
  // With flags of 0 or 1, the sum is zero only when all five are off.
  EXPECT_EQ(r.NoteInclude + r.NoteKeyOn + r.UseChords + r.UseNoteTable + r.MarkersInclude, 0);
  EXPECT_EQ(r.TickMax, 999);
  EXPECT_EQ(r.NoteKeyMin, 0);
  EXPECT_EQ(r.BendValueMin, -8192);
  EXPECT_EQ(r.ChannelMin, 1);

  // Starts from the emptied record of the run before. The button ticks the chord and note table
  // filters together, although a click on either box would clear the other.
  driver.Then([](TSeqDialog& d) { static_cast<TAForm_Limiter&>(d).btnEverything->click(); });
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(r.UseChords, 1);
  EXPECT_EQ(r.UseNoteTable, 1);
  EXPECT_EQ(r.NrpnValueOn, 1);
  EXPECT_EQ(r.RandomToKey, 0);  // cleared again by the code's restrictions
}

// The exclusion belongs to the click, not to the loading: a record with both filters on shows both
// ticked until one box is clicked.
TEST_F(EventLimiterDialogTest, FilterBoxesExcludeEachOtherOnClick) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto* table = Box(d, "cbxIncNoteTable");
    auto* chords = Box(d, "cbxIncChordSequence");
    EXPECT_TRUE(table->isChecked() && chords->isChecked());  // loaded as stored
    // Both boxes start ticked, so this click leaves neither on. The next click turns chords on,
    // and the last one turns the table on and chords off again.
    table->click();  // unticks itself, clears the other
    EXPECT_FALSE(chords->isChecked());
    chords->click();
    EXPECT_TRUE(chords->isChecked());
    table->click();
    EXPECT_TRUE(table->isChecked());
    EXPECT_FALSE(chords->isChecked());
  });
  TEventRangeRecord r = Defaults(erSearch);
  r.UseNoteTable = r.UseChords = 1;
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(r.UseNoteTable, 1);
  EXPECT_EQ(r.UseChords, 0);
}

TEST_F(EventLimiterDialogTest, IncludeBoxSwitchesItsFirstRange) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    // The box is set from code and not clicked, so the range has to follow the change of state.
    // Only the controller number range comes on; the value range stays off.
    Box(d, "cbxIncControl")->setChecked(true);
    EXPECT_TRUE(Box(d, "cbxIncControlNumber")->isChecked());
    EXPECT_FALSE(Box(d, "cbxincControlValue")->isChecked());
  });
  TEventRangeRecord r = Defaults(erSearch);
  // All three start at 0 so that ticking the box is a real change; setting a box to the state it
  // already has emits no toggle.
  r.CtrlInclude = r.CtrlNumberOn = r.CtrlValueOn = 0;
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(r.CtrlInclude, 1);
  EXPECT_EQ(r.CtrlNumberOn, 1);
}

TEST_F(EventLimiterDialogTest, PresetsByTrimmedNameAndCode) {
  TDialogDriver driver;
  // Save "Low" for code 2 with key minimum 10 and for code 4 with 50; OK writes both.
  driver.Then([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_Limiter&>(d);
    // The blanks around the name are dropped, both in the record's Name and in the file name.
    l.cmbxPresets->setEditText("  Low  ");
    Edit(d, "SpinNoteKeyMin")->SetValue(10);
    l.btnSaveCriteria->click();
  });
  TEventRangeRecord r = Defaults(erSearch);
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(r.Name.Get(), "Low");
  driver.Then([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_Limiter&>(d);
    EXPECT_EQ(l.cmbxPresets->count(), 0);  // the code-2 preset is not listed for code 4
    // The name is entered before the key minimum, because entering the name of a stored preset
    // loads it and would overwrite a value set earlier.
    l.cmbxPresets->setEditText("Low");
    Edit(d, "SpinNoteKeyMin")->SetValue(50);
    l.btnSaveCriteria->click();
  });
  TEventRangeRecord t = Defaults(erTranspose);
  EXPECT_TRUE(ExecEventLimiterDialog(this, erTranspose, t));
  // A file name is the operation code followed by the preset name, so "Low" can exist once for
  // erSearch (2) and once for erTranspose (4).
  EXPECT_EQ(PresetFileNames(), (std::vector<std::string>{"2Low.pst", "4Low.pst"}));

  // Choosing "low" for code 4 loads its own preset; deleting it leaves code 2's file.
  driver.Then([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_Limiter&>(d);
    ASSERT_EQ(l.cmbxPresets->count(), 1);
    // Presets are matched without regard to case: "low" finds the stored "Low" and brings back its
    // 50.
    l.cmbxPresets->setEditText("low");
    EXPECT_EQ(Edit(d, "SpinNoteKeyMin")->IntValue(), 50);
    l.cmbxPresets->setEditText("Low");
    // 3 differs from the stored 50, so the check after the deletion shows whether anything was
    // loaded over it.
    Edit(d, "SpinNoteKeyMin")->SetValue(3);
    l.btnDeleteCriteria->click();
    EXPECT_EQ(l.cmbxPresets->count(), 0);
    EXPECT_EQ(l.cmbxPresets->currentText(), "");
    EXPECT_EQ(Edit(d, "SpinNoteKeyMin")->IntValue(), 3);  // nothing left to load
  }, false);
  TEventRangeRecord t2 = Defaults(erTranspose);
  // The run is cancelled, yet the deleted file stays gone: Cancel does not undo a deletion.
  EXPECT_FALSE(ExecEventLimiterDialog(this, erTranspose, t2));
  EXPECT_EQ(PresetFileNames(), std::vector<std::string>{"2Low.pst"});
}

TEST_F(EventLimiterDialogTest, DeleteSelectsThePreviousEntryAndLoadsIt) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_Limiter&>(d);
    for (int i = 0; i < 3; ++i) {
      l.cmbxPresets->setEditText(QString("P%1").arg(i));
      // P0, P1 and P2 get 100, 101 and 102, so the value in the edit tells which preset was
      // loaded.
      Edit(d, "spinTickMax")->SetValue(100 + i);
      l.btnSaveCriteria->click();
    }
  });
  TEventRangeRecord r = Defaults(erSearch);
  EXPECT_TRUE(ExecEventLimiterDialog(this, erSearch, r));
  driver.Then([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_Limiter&>(d);
    ASSERT_EQ(l.cmbxPresets->count(), 3);
    l.cmbxPresets->setCurrentIndex(2);
    EXPECT_EQ(Edit(d, "spinTickMax")->IntValue(), 102);
    // Deleting index 2 moves the selection to index 1, and its 101 replaces the 102 on screen.
    l.btnDeleteCriteria->click();
    EXPECT_EQ(l.cmbxPresets->count(), 2);
    EXPECT_EQ(l.cmbxPresets->currentText(), "P1");
    EXPECT_EQ(Edit(d, "spinTickMax")->IntValue(), 101);
  }, false);
  EXPECT_FALSE(ExecEventLimiterDialog(this, erSearch, r));
  EXPECT_EQ(PresetFileNames(), (std::vector<std::string>{"2P0.pst", "2P1.pst"}));
}

TEST_F(EventLimiterDialogTest, ChordEditorWorksOnTheDialogsCopy) {
  TEventRangeRecord r = Defaults(erSearch);
  r.Chords.Count = 2;
  r.Chords.Entries[0].Percent = 100;
  r.Chords.Entries[1].Percent = 0;
  // The cancelled pass comes first, while r must still equal this copy; the pass with OK then
  // changes r.
  const TEventRangeRecord before = r;
  // ok: how the limiter closes after the chord dialog took the default sequence.
  for (bool ok : {false, true}) {
    TDialogDriver driver;
    bool chordDialogSeen = false;
    // The chord dialog opens inside this action. The driver has already taken this action off the
    // queue, so the nested dialog gets the one queued next.
    driver.Raw([&](TSeqDialog& d) {
      static_cast<TAForm_Limiter&>(d).btnEditChordSequence->click();  // runs the action below, nested
      EXPECT_TRUE(chordDialogSeen);
      // Reached after the chord dialog has closed, so the limiter's own result is set last.
      d.SetModalResult(ok ? kModalOk : kModalCancel);
    });
    driver.Then([&](TSeqDialog& d) {
      chordDialogSeen = d.Caption() == "Chord Sequence";
      static_cast<TAForm_ChordSequence&>(d).btnDefault->click();
    });
    EXPECT_EQ(ExecEventLimiterDialog(this, erSearch, r), ok);
    if (!ok) {
      // The chord dialog was closed with OK, but its sequence went into the limiter's copy and is
      // dropped with it.
      EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
  }
  TChordSequence want;
  DefaultChordSequence(want);
  // After OK the whole sequence equals the default one, with nothing left of the two entries set
  // above.
  EXPECT_EQ(std::memcmp(&r.Chords, &want, sizeof want), 0);
}
