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
#include "designer/modules/MixerModules.h"

namespace {

template <class T>
T* Child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

TEST(DesignInfoDialog, PluginIdsAreFourCharactersOrNew) {
  struct TCase {
    const char* Typed;
    bool Kept;
  } cases[] = {{"abcdef", true}, {"", false}, {"ab", false}, {"wxyz", true}};
  std::mt19937 rng(5);
  for (const TCase& c : cases) {
    TSPList list;
    list.SetTopLevel(true);
    list.PluginId = "QQQQ";
    TAForm_SCDesignInfo dialog(DesignInfoFields(list));
    QLineEdit* id = Child<QLineEdit>(dialog, "edtVSTid");
    ASSERT_TRUE(id);
    EXPECT_FALSE(id->isHidden());
    id->setText(c.Typed);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    StoreDesignInfo(list, dialog.Fields(), rng);
    ASSERT_EQ(list.PluginId.size(), 4u) << c.Typed;
    if (c.Kept) EXPECT_EQ(list.PluginId, std::string(c.Typed).substr(0, 4));
    else EXPECT_NE(list.PluginId, "QQQQ");
  }
  TSPList nested;
  TAForm_SCDesignInfo inner(DesignInfoFields(nested));
  EXPECT_TRUE(Child<QLineEdit>(inner, "edtVSTid")->isHidden());
}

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
    EXPECT_EQ(shown, 1074);
  }
  TDesignerFieldDialog::HelpHook() = saved;
}

TEST(PortDialog, BothBlankShowsTwoBoxesAndStaysOpen) {
  ScopedHeadlessUi ui;
  TSPIOPort port;
  port.Name = "In";
  port.Label = "I";
  port.IsInput = true;
  TAForm_SPIOProperties dialog(PortFields(port));
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtType")->text(), "Audio Processor Input");
  Child<QLineEdit>(dialog, "edtName")->setText("  ");
  Child<QLineEdit>(dialog, "edtLabel")->setText("");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  const auto texts = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Must have a label");
  EXPECT_EQ(texts[1], "Must have a name");
  Child<QLineEdit>(dialog, "edtName")->setText("Left");
  Child<QLineEdit>(dialog, "edtLabel")->setText("L");
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  StorePort(port, dialog.Fields());
  EXPECT_EQ(port.Name, "Left");
  EXPECT_EQ(port.Label, "L");
}

TEST(SettingsDialog, DefaultsThenCancelChangesNothing) {
  TSPMaster master;
  master.FeedbackMethod = 0;
  master.UndenormalizationMethod = 1;
  TDialogFields f = DesignSettingsFields(master);
  {
    TAForm_SCDSettings dialog(f);
    Child<QPushButton>(dialog, "btnDefaults")->click();
    Child<QPushButton>(dialog, "btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(master.FeedbackMethod, 0);
  EXPECT_EQ(master.UndenormalizationMethod, 1);
  TAForm_SCDSettings dialog(f);
  Child<QPushButton>(dialog, "btnDefaults")->click();
  dialog.OkButton()->click();
  StoreDesignSettings(master, dialog.Fields());
  EXPECT_EQ(master.FeedbackMethod, 1);
  EXPECT_EQ(master.UndenormalizationMethod, 0);
}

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
  ASSERT_TRUE(list.CreateProcessor(info));
  TAForm_SPProperties dialog(ProcessorFields(*info.Processor));
  std::vector<std::string> shown;
  if (QWidget* panel = dialog.OptionPanel())
    for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!w->isHidden() && !w->objectName().isEmpty()) shown.push_back(w->objectName().toStdString());
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected = GetParam().Shown;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  if (expected.empty()) {
    EXPECT_EQ(dialog.OptionPanel(), nullptr);
    EXPECT_EQ(dialog.height(), dialog.ButtonBar()->sizeHint().height() + dialog.TextPanel()->sizeHint().height() + 2);
  }
}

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
        TClassRow{mcCustomProcessor, {"In Parent Panel", "Icon Transparent"}}),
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
  count->setText("2000000000");
  dialog.OkButton()->click();
  TDialogFields f = dialog.Fields();
  StoreProcessor(*info.Processor, f);
  EXPECT_EQ(static_cast<TSPMixer*>(info.Processor)->PairCount, TSPMixer::kMaxPairs);
  EXPECT_EQ(f["Mixer Input Count"], std::to_string(TSPMixer::kMaxPairs));
}

TEST(ProcessorDialog, AnEmptyCaptionKeepsTheDialogOpen) {
  ScopedHeadlessUi ui;
  TSPLabel label;
  TAForm_SPProperties dialog(ProcessorFields(label));
  Child<QLineEdit>(dialog, "edtCaption")->setText("");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Must have a caption"});
}

TEST(SavePresetDialog, NeedsANameAndChoosesTheSlot) {
  ScopedHeadlessUi ui;
  TfrmSavePanelPreset dialog({{"Name", "Untitled"}, {"Index", "1"}, {"Presets", "  0-A\n  1-B\n"}});
  auto* name = Child<QLineEdit>(dialog, "edtPresetName");
  auto* index = Child<QComboBox>(dialog, "cmToIndex");
  EXPECT_EQ(index->currentIndex(), 1);
  name->setText(" ");
  dialog.OkButton()->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Must enter a preset name!"});
  name->setText("Bright");
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Fields().at("Name"), "Bright");
  EXPECT_EQ(dialog.Fields().at("Index"), "1");
  EXPECT_EQ(dialog.Fields().at("SaveNew"), "0");
}

}  // namespace
