#pragma once
// Vendor-specific requests the tests send to the test plug-ins (index of
// effVendorSpecific): one list for the plug-ins and the tests that call them.
#include <cstdint>

enum : int32_t {
  kZtHold = 1,       // a busy call: returns once the std::atomic<bool> at ptr is set (value: limit in ms)
  kZtLastTempo = 2,  // answers the tempo read at the last block, x 1000
  kZtGrow = 3,       // raises the outputs to value and tells the host
  kZtMidiLog = 4,    // value -1: messages logged; else message value as status | d1 << 8 | d2 << 16
};
