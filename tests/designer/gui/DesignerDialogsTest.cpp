// The designer's dialogs through their real widgets: the model's fields in,
// the user's edits out, the checks that keep a dialog open, and the option
// panel each processor class shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/DesignerProperties.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/gui/DesignerDialogs.h"
#include "designer/modules/DelayModules.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/MidiModules.h"
#include "designer/modules/MixerModules.h"
#include "designer/modules/NoiseModules.h"
#include "designer/modules/RampModules.h"
#include "designer/modules/UtilityModules.h"

namespace {

// Finds a descendant widget by type and object name. A missing one is recorded as a non-fatal
// failure under its name and null comes back, so a test that uses the result straight away would
// crash; a caller that wants to stop cleanly has to assert on the pointer first.
template <class T>
T* Child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Runs each typed id through a whole round trip: fields from the list, an edit in the widget, OK,
// then StoreDesignInfo back into the same list.
TEST(DesignInfoDialog, PluginIdsAreFourCharactersOrNew) {
  struct TCase {
    const char* Typed;
    // True when the first four typed characters must become the id, false when the entry is too
    // short and a new id has to be made.
    bool Kept;
  } cases[] = {{"abcdef", true}, {"", false}, {"ab", false}, {"wxyz", true}};
  // The fixed seed makes the generated ids repeat from run to run. One generator serves all four
  // cases, so each new id continues the same sequence.
  std::mt19937 rng(5);
  for (const TCase& c : cases) {
    TSPList list;
    list.SetTopLevel(true);
    // A known old id lets the short entries show that it was replaced and not just left standing.
    list.PluginId = "QQQQ";
    TAForm_SCDesignInfo dialog(DesignInfoFields(list));
    QLineEdit* id = Child<QLineEdit>(dialog, "edtVSTid");
    ASSERT_TRUE(id);
    // isHidden reads the widget's own flag, so it works on a dialog that was not shown; isVisible
    // would be false for every field here.
    EXPECT_FALSE(id->isHidden());
    id->setText(c.Typed);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    StoreDesignInfo(list, dialog.Fields(), rng);
    ASSERT_EQ(list.PluginId.size(), 4u) << c.Typed;
    // "abcdef" must be cut to "abcd" and "wxyz" kept whole. For "" and "ab" the new id can't be
    // predicted, so the test asks for four characters that differ from "QQQQ".
    if (c.Kept) EXPECT_EQ(list.PluginId, std::string(c.Typed).substr(0, 4));
    else EXPECT_NE(list.PluginId, "QQQQ");
  }
  // This list did not get SetTopLevel(true), and that alone must hide the id field.
  TSPList nested;
  TAForm_SCDesignInfo inner(DesignInfoFields(nested));
  EXPECT_TRUE(Child<QLineEdit>(inner, "edtVSTid")->isHidden());
}

// The hook is static and shared by the dialogs, so the test saves it, tries it empty and set, and
// puts it back. Each dialog is built after its hook is in place.
TEST(DesignInfoDialog, HelpShowsItsTopicOrIsDisabledWithoutAViewer) {
  TSPList list;
  auto saved = TDesignerFieldDialog::HelpHook();
  TDesignerFieldDialog::HelpHook() = nullptr;
  {
    TAForm_SCDesignInfo dialog(DesignInfoFields(list));
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnHelp")->isEnabled());
  }
  int shown = 0;
  TDesignerFieldDialog::HelpHook() = [&](int context) { shown = context; };
  {
    TAForm_SCDesignInfo dialog(DesignInfoFields(list));
    Child<QPushButton>(dialog, "btnHelp")->click();
    // The counter started at 0, so this number can only have come from the dialog through the
    // hook.
    EXPECT_EQ(shown, 1074);
  }
  // The hook set above refers to the local variable shown; left in place, it would be called with
  // a dangling reference once this test returns.
  TDesignerFieldDialog::HelpHook() = saved;
}

TEST(PortDialog, BothBlankShowsTwoBoxesAndStaysOpen) {
  // Collects the message boxes raised while it lives, so it has to exist before OK is clicked.
  ScopedHeadlessUi ui;
  TSPIOPort port;
  port.Name = "In";
  port.Label = "I";
  port.IsInput = true;
  TAForm_SPIOProperties dialog(PortFields(port));
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtType")->text(), "Audio Processor Input");
  // Two spaces must count as blank, just like the empty label on the next line.
  Child<QLineEdit>(dialog, "edtName")->setText("  ");
  Child<QLineEdit>(dialog, "edtLabel")->setText("");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  const auto texts = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(texts.size(), 2u);
  // The label is checked before the name, and the first problem does not stop the second check:
  // one click reports both.
  EXPECT_EQ(texts[0], "Must have a label");
  EXPECT_EQ(texts[1], "Must have a name");
  // The same dialog object goes on after the refusal, which shows that a refused OK leaves it
  // usable.
  Child<QLineEdit>(dialog, "edtName")->setText("Left");
  Child<QLineEdit>(dialog, "edtLabel")->setText("L");
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The edits reach the port here, through StorePort; accepting the dialog fills its fields but
  // the test relies on this call to write them back.
  StorePort(port, dialog.Fields());
  EXPECT_EQ(port.Name, "Left");
  EXPECT_EQ(port.Label, "L");
}

TEST(SettingsDialog, DefaultsThenCancelChangesNothing) {
  TSPMaster master;
  // Both start values are the opposite of the defaults expected at the end (1 and 0), so a
  // Defaults click that leaked through Cancel would show in either field.
  master.FeedbackMethod = 0;
  master.UndenormalizationMethod = 1;
  const TDesignSettingsFields f = DesignSettingsFields(master);
  {
    TAForm_SCDSettings dialog(f);
    Child<QPushButton>(dialog, "btnDefaults")->click();
    Child<QPushButton>(dialog, "btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(master.FeedbackMethod, 0);
  EXPECT_EQ(master.UndenormalizationMethod, 1);
  // Built again from the same fields, this time closed with OK and stored, to show that the
  // Defaults button does change both settings.
  TAForm_SCDSettings dialog(f);
  Child<QPushButton>(dialog, "btnDefaults")->click();
  dialog.OkButton()->click();
  StoreDesignSettings(master, dialog.Fields());
  EXPECT_EQ(master.FeedbackMethod, 1);
  EXPECT_EQ(master.UndenormalizationMethod, 0);
}

// One module code and the object names of the controls its option panel must show. The order in a
// row is free because both lists are sorted before they are compared.
struct TClassRow {
  int32_t Code;
  std::vector<std::string> Shown;
};

class ProcessorDialogRows : public ::testing::TestWithParam<TClassRow> {};

TEST_P(ProcessorDialogRows, ShowExactlyTheirRowsControls) {
  RegisterDesignerModules();
  TSPList list;
  TProcessorInfo info;
  info.TypeCode = GetParam().Code;
  info.New = true;
  // The new processor comes back in info.Processor, which the next line dereferences, hence the
  // fatal assertion.
  ASSERT_TRUE(list.CreateProcessor(info));
  TAForm_SPProperties dialog(ProcessorFields(*info.Processor));
  std::vector<std::string> shown;
  // Gathers the named direct children that are not hidden. Widgets without an object name don't
  // count, and a module without a panel leaves the list empty.
  if (QWidget* panel = dialog.OptionPanel())
    for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!w->isHidden() && !w->objectName().isEmpty()) shown.push_back(w->objectName().toStdString());
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected = GetParam().Shown;
  std::sort(expected.begin(), expected.end());
  // Compares whole lists, so an extra control fails the test as surely as a missing one, and a
  // name that appears twice is noticed too.
  EXPECT_EQ(shown, expected);
  if (expected.empty()) {
    EXPECT_EQ(dialog.OptionPanel(), nullptr);
    // Without a panel the dialog must shrink to its text panel and button bar plus 2 pixels, with
    // no gap left where the options would stand.
    EXPECT_EQ(dialog.height(), dialog.ButtonBar()->sizeHint().height() + dialog.TextPanel()->sizeHint().height() + 2);
  }
}

// Rows with an empty list, such as mcLabel and mcBeatValue, take the branch that expects no panel
// at all. The last argument names each test after the module's class name; googletest needs those
// names to be unique, so a code can have one row here.
INSTANTIATE_TEST_SUITE_P(
    Classes, ProcessorDialogRows,
    ::testing::Values(
        TClassRow{mcFader, {"Value", "Min", "Max", "Increment", "Horizontal", "Slider", "Show Caption", "Show Value",
                            "Value Edit", "Control Order", "Midi Number", "Midi Type", "Data Type", "In Presets"}},
        TClassRow{mcSwitch, {"Value", "Inputs", "On Off Switch", "Show Caption", "Show Value", "Value Edit",
                             "Control Order", "Midi Number", "Midi Type", "Data Type", "In Presets"}},
        TClassRow{mcMultiSwitch, {"Value", "Inputs", "Sections", "On Off Switch", "Show Caption", "Show Value",
                                  "Value Edit", "Control Order", "Midi Number", "Midi Type", "Data Type", "In Presets",
                                  "Fast Update"}},
        TClassRow{mcVUMeter, {"Max", "Horizontal", "VU meter", "Show Caption", "Show Value", "Value Edit", "VU Method"}},
        TClassRow{mcPicture, {"Draw Style", "Picture Transparent"}}, TClassRow{mcLabel, {}},
        TClassRow{mcOutline, {}}, TClassRow{mcMixer, {"Mixer Input Count"}},
        TClassRow{mcCustomProcessor, {"In Parent Panel", "Icon Transparent"}},
        TClassRow{mcNotePitch, {"Minimum Key Value", "Maximum Key Value"}},
        TClassRow{mcGate, {"Minimum Key Value", "Maximum Key Value", kGateVelocityCaption}},
        TClassRow{mcNoteVelocity, {"Minimum Key Value", "Maximum Key Value", kNoteVelocityCaptions[0],
                                   kNoteVelocityCaptions[1], kNoteVelocityCaptions[2]}},
        TClassRow{mcMidiController, {"Controller Number", "Controller Min", "Controller Max"}},
        TClassRow{mcPitchBend, {"Controller Number", "Controller Min", "Controller Max"}},
        TClassRow{mcTempo, {kTempoPercentCaption}}, TClassRow{mcBeatValue, {}},
        TClassRow{mcSetDelayOne, {"Initial Value"}},
        TClassRow{mcOneSampleDelay, {"Initial Value", "Reset for note on", "Undenormalize"}},
        TClassRow{mcWhiteNoiseOscillator, {"Noise Average", "Random Seed", "Reset for note on"}},
        TClassRow{mcSawAAOscillator, {"Nyquist Attenuation", "Integrator Cutoff"}},
        TClassRow{mcADSREnvelope, {kLogarithmicCaption}},
        TClassRow{mcRampOscillator, {"Ramp Count", "BWLT Length", "Oversample", "Bandlimited", "Blend"}},
        TClassRow{mcMultiRelay, {"Section Count", "Sync"}}, TClassRow{mcSyncRelay, {"Section Count", "Sync"}},
        TClassRow{mcIntegerDelay, {"Max Delay", "Time Unit", "Loop", "Interpolate"}},
        TClassRow{mcSchroederReverb, {"Max Delay", "Time Unit"}}),
    [](const auto& i) { return std::string(ModuleIdentity(static_cast<TModuleCode>(i.param.Code)).ClassName); });

TEST(ProcessorDialog, NumbersAreHeldToTheModulesCaps) {
  RegisterDesignerModules();
  TSPList list;
  TProcessorInfo info;
  info.TypeCode = mcMixer;
  info.New = true;
  ASSERT_TRUE(list.CreateProcessor(info));
  TAForm_SPProperties dialog(ProcessorFields(*info.Processor));
  auto* count = qobject_cast<QLineEdit*>(dialog.OptionControl("Mixer Input Count"));
  ASSERT_NE(count, nullptr);
  // Two thousand million still fits a signed 32-bit integer (limit 2147483647), so this tries the
  // module's cap and not a number that fails to parse.
  count->setText("2000000000");
  dialog.OkButton()->click();
  // Not const, because StoreProcessor writes the value the module really kept back into these
  // fields; the last check reads it from there.
  TProcessorPropertiesFields f = dialog.Fields();
  StoreProcessor(*info.Processor, f);
  EXPECT_EQ(static_cast<TSPMixer*>(info.Processor)->PairCount, TSPMixer::kMaxPairs);
  EXPECT_EQ(f.Values["Mixer Input Count"], std::to_string(TSPMixer::kMaxPairs));
}

// Typed texts, what the module keeps and what the dialog then shows.
struct TStoreRow {
  int32_t Code;
  // Entered in this order; a caption that isn't listed keeps what the dialog loaded from the
  // module.
  std::vector<std::pair<std::string, std::string>> Typed;
  std::vector<std::pair<std::string, std::string>> Shown;  // the fields after storing
};

class ModuleOptionStores : public ::testing::TestWithParam<TStoreRow> {};

// Types each text into its real control, accepts, stores into the module, and then compares both
// the fields that StoreProcessor updated and a fresh load with the expected texts.
TEST_P(ModuleOptionStores, KeepWhatWasTypedWithinTheModulesLimits) {
  RegisterDesignerModules();
  TSPList list;
  TSPBase* p = list.AddNewProcessor(GetParam().Code, 0, 0);
  ASSERT_NE(p, nullptr);
  TAForm_SPProperties dialog(ProcessorFields(*p));
  for (const auto& [caption, text] : GetParam().Typed) {
    QWidget* w = dialog.OptionControl(caption);
    ASSERT_NE(w, nullptr) << caption;
    // The kind of control decides how the text is entered. A check box is on for "1" and off for
    // anything else. A combo box that can't be edited ignores a text it has no entry for, so the
    // rows must spell the entries exactly.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text == "1");
    else if (auto* b = qobject_cast<QComboBox*>(w)) b->setCurrentText(QString::fromStdString(text));
  }
  dialog.OkButton()->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  TProcessorPropertiesFields f = dialog.Fields();
  StoreProcessor(*p, f);
  // A fresh load shows what the module kept.
  const TProcessorPropertiesFields again = ProcessorFields(*p);
  // Checking both copies catches a module that limits a value while the dialog's fields still show
  // what was typed, and the reverse.
  for (const auto& [caption, text] : GetParam().Shown) {
    EXPECT_EQ(f.Values[caption], text) << caption;
    EXPECT_EQ(again.Values.at(caption), text) << caption;
  }
}

// Where Typed and Shown differ, the module's limit is at work: a lowest key of -500 comes back as
// -24, a controller number of 2000000000 as 127, an attenuation of 0.9 as 0.5 and a cutoff of 1 as
// 0.999. Equal texts show that values inside the limits pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleOptionStores,
    ::testing::Values(
        TStoreRow{mcGate,
                  {{"Minimum Key Value", "-500"}, {"Maximum Key Value", "60"}, {kGateVelocityCaption, "0"}},
                  {{"Minimum Key Value", "-24"}, {"Maximum Key Value", "60"}, {kGateVelocityCaption, "0"}}},
        TStoreRow{mcNoteVelocity,
                  {{kNoteVelocityCaptions[0], "0"}, {kNoteVelocityCaptions[1], "1"}, {kNoteVelocityCaptions[2], "0"}},
                  {{kNoteVelocityCaptions[0], "0"}, {kNoteVelocityCaptions[1], "1"}, {kNoteVelocityCaptions[2], "0"}}},
        TStoreRow{mcMidiController,
                  {{"Controller Number", "2000000000"}, {"Controller Min", "-1"}, {"Controller Max", "1"}},
                  {{"Controller Number", "127"}, {"Controller Min", "-1"}, {"Controller Max", "1"}}},
        TStoreRow{mcPitchBend, {{"Controller Max", "12"}}, {{"Controller Number", kNoControllerNumber}, {"Controller Max", "12"}}},
        TStoreRow{mcTempo, {{kTempoPercentCaption, "0"}}, {{kTempoPercentCaption, "0"}}},
        TStoreRow{mcSetDelayOne, {{"Initial Value", "0.25"}}, {{"Initial Value", "0.25"}}},
        TStoreRow{mcOneSampleDelay,
                  {{"Initial Value", "1.5"}, {"Reset for note on", "1"}, {"Undenormalize", "Add noise"}},
                  {{"Initial Value", "1.5"}, {"Reset for note on", "1"}, {"Undenormalize", "Add noise"}}},
        TStoreRow{mcWhiteNoiseOscillator,
                  {{"Noise Average", "2000000000"}, {"Random Seed", "77"}, {"Reset for note on", "0"}},
                  {{"Noise Average", std::to_string(TSPWhiteNoiseOscillator::kMaxNoiseAverage)},
                   {"Random Seed", "77"},
                   {"Reset for note on", "0"}}},
        TStoreRow{mcSawAAOscillator,
                  {{"Nyquist Attenuation", "0.9"}, {"Integrator Cutoff", "1"}},
                  {{"Nyquist Attenuation", "0.5"}, {"Integrator Cutoff", "0.999"}}},
        TStoreRow{mcADSREnvelope, {{kLogarithmicCaption, "1"}}, {{kLogarithmicCaption, "1"}}},
        TStoreRow{mcRampOscillator,
                  {{"Ramp Count", "2000000000"}, {"BWLT Length", "4096"}, {"Oversample", "4"}, {"Blend", "0"}},
                  {{"Ramp Count", std::to_string(TSPRampOsc::kMaxRampCount)},
                   {"BWLT Length", "4096"},
                   {"Oversample", "4"},
                   {"Blend", "0"}}},
        TStoreRow{mcMultiRelay,
                  {{"Section Count", "2000000000"}, {"Sync", "1"}},
                  {{"Section Count", std::to_string(TSPMultiRelay::kMaxSections)}, {"Sync", "1"}}},
        TStoreRow{mcSchroederReverb,
                  {{"Max Delay", "2000000000"}, {"Time Unit", "Seconds"}},
                  {{"Max Delay", std::to_string(kMaxDelayMsCap)}, {"Time Unit", "Seconds"}}}),
    [](const auto& i) { return std::string(ModuleIdentity(static_cast<TModuleCode>(i.param.Code)).ClassName); });

TEST(ProcessorDialog, APitchBendNumberIsShownDisabledAndNeverStored) {
  RegisterDesignerModules();
  TSPList list;
  TSPBase* p = list.AddNewProcessor(mcPitchBend, 0, 0);
  ASSERT_NE(p, nullptr);
  TAForm_SPProperties dialog(ProcessorFields(*p));
  QWidget* number = dialog.OptionControl("Controller Number");
  ASSERT_NE(number, nullptr);
  EXPECT_FALSE(number->isEnabled());
  // The field holds a fixed text in place of a number, so storing it must not try to use it as
  // one.
  EXPECT_EQ(qobject_cast<QLineEdit*>(number)->text().toStdString(), kNoControllerNumber);
  dialog.OkButton()->click();
  TProcessorPropertiesFields f = dialog.Fields();
  StoreProcessor(*p, f);
  // After OK and a store the module's number is still 0: the text of the disabled field did not
  // reach it.
  EXPECT_EQ(static_cast<TSPMidiControllerBase*>(p)->ControllerNumber, 0);
}

TEST(ProcessorDialog, AMultiRelaysSectionsChangeItsPorts) {
  RegisterDesignerModules();
  TSPList list;
  TSPBase* p = list.AddNewProcessor(mcMultiRelay, 0, 0);
  ASSERT_NE(p, nullptr);
  TProcessorPropertiesFields f = ProcessorFields(*p);
  // Changes the fields directly, without a dialog, since the subject here is what StoreProcessor
  // does to the ports.
  f.Values["Section Count"] = "3";
  StoreProcessor(*p, f);
  // Three sections give 2 * 3 + 2 = 8 inputs, so storing the count must also rebuild the port
  // list.
  EXPECT_EQ(p->InputCount(), 2 * 3 + 2);
}

TEST(ProcessorDialog, AnEmptyCaptionKeepsTheDialogOpen) {
  ScopedHeadlessUi ui;
  TSPLabel label;
  // The label belongs to no list; the dialog needs just the processor itself.
  TAForm_SPProperties dialog(ProcessorFields(label));
  Child<QLineEdit>(dialog, "edtCaption")->setText("");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Must have a caption"});
}

TEST(SavePresetDialog, NeedsANameAndChoosesTheSlot) {
  ScopedHeadlessUi ui;
  // The values are the name, the chosen slot, the SaveNew flag and the slot captions. Index 1 must
  // preselect the second caption, "  1-B".
  TfrmSavePanelPreset dialog(TSavePanelPresetFields{"Untitled", 1, false, {"  0-A", "  1-B"}});
  auto* name = Child<QLineEdit>(dialog, "edtPresetName");
  auto* index = Child<QComboBox>(dialog, "cmToIndex");
  EXPECT_EQ(index->currentIndex(), 1);
  // A single space must be refused like an empty name.
  name->setText(" ");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Must enter a preset name!"});
  name->setText("Bright");
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Fields().Name, "Bright");
  EXPECT_EQ(dialog.Fields().Index, 1);
  // Nothing in this test asks for a new preset, so the flag must come out as it went in.
  EXPECT_FALSE(dialog.Fields().SaveNew);
}

}  // namespace
