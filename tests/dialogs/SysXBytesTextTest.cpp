// The SysEx byte editor's text: how bytes show, how a text reads, and which
// texts are refused (by their text and by the bytes they read as).
#include <gtest/gtest.h>

#include "dialogs/SysXBytesText.h"

namespace {
using SysXBytesTextBytes = std::vector<uint8_t>;
}

TEST(SysXBytesText, BytesShowAsUpperCaseHexPairs) {
  EXPECT_EQ(SysXBytesToText({0xF0, 0x43, 0x10, 0xF7}), "F0 43 10 F7");
  EXPECT_EQ(SysXBytesToText({0x0a}), "0A");
  EXPECT_EQ(SysXBytesToText({}), "");
}

TEST(SysXBytesText, ParseTable) {
  struct Row {
    const char* text;
    SysXBytesTextBytes bytes;
  };
  const Row rows[] = {
      {"F0 43 10 4C 00 00 7E 00 F7", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
      {"F043104C00007E00F7", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
      {"F0 4 F7", {0xF0, 0x04, 0xF7}},      // a lone digit before a blank is one byte
      {"F0 12 3F7", {0xF0, 0x12, 0x3F}},    // a lone digit at the end is dropped
      {"f0 7e  f7", {0xF0, 0x7E, 0xF7}},
      {"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseSysXText(r.text), r.bytes) << r.text;
}

TEST(SysXBytesText, CheckTable) {
  using F = TSysXTextFault;
  struct Row {
    const char* text;
    F fault;
    SysXBytesTextBytes bytes;
  };
  const Row rows[] = {
      {"F0 43 10 4C 00 00 7E 00 F7", F::None, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
      {"\r\n  F0 4 f7 \n", F::NoEnd, {}},          // the end must be upper case too
      {"\r\n  F0 4 7f F7 \n", F::None, {0xF0, 0x04, 0x7F, 0xF7}},
      {"F0F7", F::None, {0xF0, 0xF7}},
      {"f0 43 F7", F::NoStart, {}},
      {"F0 43 10", F::NoEnd, {}},
      {"F0 43\n10 F7", F::BadCharacter, {}},
      {"F0 4G F7", F::BadCharacter, {}},
      // The text passes, its bytes do not.
      {"F0 12 3F7", F::NoEnd, {}},
      {"F0 43 F7 10 F7", F::StatusInside, {}},
      {"F0 43 80 F7", F::StatusInside, {}},
      {"F0 F0 F7", F::StatusInside, {}},
      {"F07", F::NoEnd, {}},
      // Empty and short texts fail the first check.
      {"", F::NoStart, {}},
      {" \n ", F::NoStart, {}},
      {"F", F::NoStart, {}},
      {"F0", F::NoEnd, {}},
  };
  for (const Row& r : rows) {
    SysXBytesTextBytes got{0x55};
    EXPECT_EQ(ReadSysXText(r.text, got), r.fault) << r.text;
    EXPECT_EQ(got, r.fault == F::None ? r.bytes : SysXBytesTextBytes{0x55}) << r.text;
    EXPECT_EQ(SysXTextFaultMessage(r.fault).empty(), r.fault == F::None);
  }
  EXPECT_EQ(SysXTextFaultMessage(F::NoStart), "System Exclusive messages always start with F0 ...");
  EXPECT_EQ(SysXTextFaultMessage(F::NoEnd), "System Exclusive messages always end with F7 ...");
}
