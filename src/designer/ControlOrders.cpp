/*
 * Lists a design's parameter controls for the reorder window and writes the answer back. Reading
 * and storing each collect the controls afresh from the top list, so a row number names the same
 * control in both only while the design keeps its controls. The answer is checked in full before
 * any control is touched.
 */
#include "designer/ControlOrders.h"

#include <algorithm>

#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"

namespace control_orders_local {

// True only when each row from 0 to n - 1 occurs once: with n = 3, {2, 0, 1} passes, {0, 0, 1}
// fails on the repeat and {0, 1, 3} on the range.
bool IsOrderOf(const std::vector<int>& order, size_t n) {
  if (order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (int row : order) {
    if (row < 0 || static_cast<size_t>(row) >= n || seen[static_cast<size_t>(row)]) return false;
    seen[static_cast<size_t>(row)] = true;
  }
  return true;
}

}  // namespace control_orders_local
using namespace control_orders_local;

TControlOrdersFields ControlOrdersFields(TSPList& list) {
  std::vector<TSPGuiController*> controls;
  CollectParamControls(*list.TopList(), controls);
  TControlOrdersFields f;
  if (!controls.empty()) f.FirstOrder = controls.front()->ControlOrder;
  for (const TSPGuiController* c : controls) {
    std::string owner;
    if (c->List && !c->List->IsTopLevel() && c->List->Container) owner = c->List->Container->Caption;
    f.Rows.push_back({owner, c->Caption.empty() ? c->TypeLabel : c->Caption});
    f.Order.push_back(static_cast<int>(f.Order.size()));
  }
  return f;
}

bool StoreControlOrders(TSPList& list, const TControlOrdersFields& f) {
  TSPList& top = *list.TopList();
  std::vector<TSPGuiController*> controls;
  CollectParamControls(top, controls);
  const size_t n = controls.size();
  if (f.Rows.size() != n || !IsOrderOf(f.Order, n) || (!f.MidiOrder.empty() && !IsOrderOf(f.MidiOrder, n)))
    return false;
  const int32_t first = n ? controls.front()->ControlOrder : 0;
  auto place = [&](const std::vector<int>& order) {
    for (size_t p = 0; p < n; ++p)
      controls[static_cast<size_t>(order[p])]->SetControlOrder(first + static_cast<int32_t>(p));
  };
  TSPMaster* m = top.Master;
  if (m) {
    m->BeginUpdate();
    m->BeginEdit();
  }
  // MIDI numbers derive from the orders in force, so MidiOrder is placed first and Order last.
  if (!f.MidiOrder.empty()) {
    place(f.MidiOrder);
    top.MidiNumbersFromOrder();
  }
  // With a first order of 5, {2, 0, 1} gives row 2 the order 5, row 0 6 and row 1 7.
  place(f.Order);
  if (m) {
    m->EndEdit();
    m->EndUpdate();
  }
  return true;
}

bool EditControlOrders(TSPList& list) {
  TControlOrdersFields f = ControlOrdersFields(list);
  return Ui().Ask(f) && StoreControlOrders(list, f);
}
