// The parameter order command: the rows it asks, a typed answer reordering
// the controls (and their MIDI numbers), Cancel and an answer that is no
// order of the controls leaving the design as it was.
#include <gtest/gtest.h>

#include <vector>

#include "base/UiServices.h"
#include "designer/ControlOrders.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/ModuleCodes.h"
#include "designer/SPFader.h"
#include "designer/modules/DesignerModules.h"
#include "support/RecordingHost.h"

namespace {

using designer_test::TRecordingHost;

// Four faders at orders 3, 5, 7, 9 (the last inside a custom processor) and
// MIDI numbers 100 up.
struct TOrdersRig {
  TRecordingHost Host;
  // Takes the address of Host, so Host must stay declared above it: it is built first and
  // destroyed last.
  TSPMaster Master{&Host};
  std::vector<TSPFader*> Faders;
  TOrdersRig() {
    RegisterDesignerModules();
    TProcessorInfo box;
    box.TypeCode = mcCustomProcessor;
    box.New = true;
    EXPECT_TRUE(List().CreateProcessor(box));
    box.Processor->Caption = "Box";
    for (int i = 0; i < 4; ++i) {
      TProcessorInfo info;
      info.TypeCode = mcFader;
      info.New = true;
      // The last fader goes into the box's inner list, so the tests also cover controls nested
      // below the top level.
      TSPList& into = i == 3 ? *static_cast<TSignalProcessorContainer*>(box.Processor)->InnerList : List();
      EXPECT_TRUE(into.CreateProcessor(info));
      auto* f = static_cast<TSPFader*>(info.Processor);
      f->Caption = i == 1 ? "" : "F" + std::to_string(i);
      // The gaps between 3, 5, 7 and 9 make renumbering visible: even an unchanged answer turns
      // them into 3, 4, 5, 6.
      f->SetControlOrder(3 + 2 * i);
      f->SetMidiNumber(100 + i);
      Faders.push_back(f);
    }
    // Cleared after the building, so a later true can come from the edit alone.
    Master.Modified = false;
  }
  TSPList& List() { return *Master.List(); }
  // Element i belongs to Faders[i], not to the i-th parameter, so {4, 3, 6, 5} means that the
  // first fader has order 4.
  std::vector<int32_t> Orders() const {
    std::vector<int32_t> o;
    for (const TSPFader* f : Faders) o.push_back(f->ControlOrder);
    return o;
  }
  std::vector<int32_t> MidiNumbers() const {
    std::vector<int32_t> o;
    for (const TSPFader* f : Faders) o.push_back(f->MidiNumber);
    return o;
  }
};

TEST(ControlOrders, TheRowsAreTheControlsInParameterOrder) {
  TOrdersRig rig;
  // The orders are now 8, 5, 7, 9, which sorts the faders as second (5), third (7), first (8),
  // fourth (9) and makes 5 the first order.
  rig.Faders[0]->SetControlOrder(8);  // now after the second and third
  const TControlOrdersFields f = ControlOrdersFields(rig.List());
  ASSERT_EQ(f.Rows.size(), 4u);
  EXPECT_EQ(f.FirstOrder, 5);
  EXPECT_EQ(f.Rows[0].Caption, rig.Faders[1]->TypeLabel);  // no caption: its type
  EXPECT_EQ(f.Rows[1].Caption, "F2");
  EXPECT_EQ(f.Rows[2].Caption, "F0");
  EXPECT_EQ(f.Rows[3].Caption, "F3");
  EXPECT_EQ(f.Rows[3].Owner, "Box");
  EXPECT_EQ(f.Rows[0].Owner, "");
  EXPECT_EQ(f.Order, (std::vector<int>{0, 1, 2, 3}));
  // An empty MIDI order means the MIDI numbers stay as they are, as the first two cases of the
  // next test show.
  EXPECT_TRUE(f.MidiOrder.empty());
}

TEST(ControlOrders, TheAnswerOrdersTheControlsFromTheFirstOrder) {
  // order[k] names the row that takes parameter FirstOrder + k. In the third case {1, 0, 3, 2}
  // gives row 1 order 3, row 0 order 4, row 3 order 5 and row 2 order 6, which is {4, 3, 6, 5} by
  // fader. A non-empty midiOrder numbers the MIDI side in the same way, also from 3 and not from
  // the old 100.
  struct Case {
    const char* name;
    std::vector<int> order, midiOrder;
    std::vector<int32_t> orders, midi;
  };
  const Case cases[] = {
      {"unchanged: made consecutive", {0, 1, 2, 3}, {}, {3, 4, 5, 6}, {100, 101, 102, 103}},
      {"reversed", {3, 2, 1, 0}, {}, {6, 5, 4, 3}, {100, 101, 102, 103}},
      {"MIDI numbers from an earlier order", {1, 0, 3, 2}, {0, 1, 3, 2}, {4, 3, 6, 5}, {3, 4, 6, 5}},
  };
  for (const Case& c : cases) {
    TOrdersRig rig;
    ScopedHeadlessUi ui;
    // The queued edit changes the fields during EditControlOrders and accepts them. It captures c
    // by reference, which holds because the call comes within the same pass.
    ui->QueueDialogEdit<TControlOrdersFields>([&](TControlOrdersFields& f) {
      f.Order = c.order;
      f.MidiOrder = c.midiOrder;
    });
    EXPECT_TRUE(EditControlOrders(rig.List())) << c.name;
    EXPECT_EQ(ui->Asked<TControlOrdersFields>(), 1u);
    EXPECT_EQ(rig.Orders(), c.orders) << c.name;
    EXPECT_EQ(rig.MidiNumbers(), c.midi) << c.name;
    EXPECT_TRUE(rig.Master.Modified) << c.name;
    // Depth must be back at zero, so whatever the edit opened on the host it has closed again.
    EXPECT_EQ(rig.Host.Depth, 0) << c.name;
  }
}

TEST(ControlOrders, CancelOrAnAnswerThatIsNoOrderLeavesTheDesign) {
  // In turn: a row is left out, a row comes twice while row 3 is absent, an index lies past the
  // last row, an index is negative.
  const std::vector<std::vector<int>> bad = {{0, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 4}, {-1, 0, 1, 2}};
  // One pass more than there are bad answers; the last one cancels the dialog.
  for (size_t i = 0; i <= bad.size(); ++i) {
    TOrdersRig rig;
    ScopedHeadlessUi ui;
    if (i == bad.size())
      ui->QueueDialogCancel<TControlOrdersFields>();
    else
      ui->QueueDialogEdit<TControlOrdersFields>([&](TControlOrdersFields& f) { f.Order = bad[i]; });
    EXPECT_FALSE(EditControlOrders(rig.List())) << i;
    EXPECT_EQ(rig.Orders(), (std::vector<int32_t>{3, 5, 7, 9})) << i;
    EXPECT_EQ(rig.MidiNumbers(), (std::vector<int32_t>{100, 101, 102, 103})) << i;
    EXPECT_FALSE(rig.Master.Modified) << i;
  }
  // A MIDI order that is no order refuses the answer too.
  TOrdersRig rig;
  ScopedHeadlessUi ui;
  // Order keeps its valid default, so the refusal comes from the MIDI side alone. Had the
  // parameter half been applied, the orders would read 3, 4, 5, 6.
  ui->QueueDialogEdit<TControlOrdersFields>([](TControlOrdersFields& f) { f.MidiOrder = {0, 0, 1, 2}; });
  EXPECT_FALSE(EditControlOrders(rig.List()));
  EXPECT_EQ(rig.Orders(), (std::vector<int32_t>{3, 5, 7, 9}));
}

}  // namespace
