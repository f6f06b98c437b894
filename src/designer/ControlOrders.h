#pragma once
// "Plugin Parameters List": the design's value controls in parameter order,
// asked as rows the window moves. On OK the controls take the new order,
// consecutive from the first control's, and the design compiles again (its
// parameters renumbered); Cancel changes nothing. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class TSPList;

// One control: the custom processor holding it ("" at the top level) and its
// caption (its type label when it has none).
struct TControlOrderRow {
  std::string Owner;
  std::string Caption;
};

// Rows in the controls' parameter order; the window shows the row at place p
// as "<FirstOrder + p> : <Owner> : <Caption>". The answer: Order[p] is the row
// now at place p; MidiOrder is Order as it stood when "To Midi Numbers" was
// last pressed (empty: not pressed), as each panel control's MIDI number
// becomes its order of that moment.
struct TControlOrdersFields {
  std::vector<TControlOrderRow> Rows;
  int32_t FirstOrder = 0;
  std::vector<int> Order;
  std::vector<int> MidiOrder;
};

// The rows of the design list holds (its top list), Order in place.
TControlOrdersFields ControlOrdersFields(TSPList& list);
// Puts the answer in force inside one edit bracket of the master; false, with
// nothing changed, when Order or MidiOrder is no order of the list's controls.
bool StoreControlOrders(TSPList& list, const TControlOrdersFields& f);
bool EditControlOrders(TSPList& list);
