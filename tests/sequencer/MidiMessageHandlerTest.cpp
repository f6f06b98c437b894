/*
 * Checks how packed short messages become event records, and how the handler gathers controller
 * sequences into single RPN, NRPN and bank-aware program events. The handler keeps parameter and
 * bank numbers between messages, so each sequence runs on a fresh collector, which stores what the
 * output callback delivers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sequencer/MidiMessageHandler.h"

namespace {

struct TCollector {
  TMidiMessageHandler Handler;
  std::vector<TEventRecord> Out;
  TCollector() {
    Handler.OnOutput = [this](TEventRecord& e, int32_t) { Out.push_back(e); };
  }
  void Send(uint8_t status, uint8_t d1, uint8_t d2 = 0) {
    TMidiInRecord r;
    // Status goes in the lowest byte, then the two data bytes: Send(0xB0, 6, 2) packs 0x000206B0.
    r.Message = status | (uint32_t{d1} << 8) | (uint32_t{d2} << 16);
    Handler.HandleShortMsg(r);
  }
};

}  // namespace

TEST(MidiMessageHandler, MessageBytesToEvents) {
  TEventRecord e;
  ShortMsgToEventRecord(0x00403C93, e);  // note-on ch 3 key 60 vel 64
  EXPECT_EQ(e.EventType, 0x90);
  EXPECT_EQ(e.Channel, 3);
  EXPECT_EQ(e.Length, 29);
  ShortMsgToEventRecord(0x00003C90, e);  // velocity 0
  EXPECT_EQ(e.EventType, 0x80);
  ShortMsgToEventRecord(0x000005C0, e);
  EXPECT_EQ(e.Data2, 5);
  EXPECT_EQ(e.Data1, 0);
  ShortMsgToEventRecord(0x00400000 | 0xE0, e);
  EXPECT_EQ(e.Data2, 0);  // centre
  // The two seven-bit data bytes join low first: 0x7F + 1 * 128 = 255.
  ShortMsgToEventRecord(0x00017FF2, e);
  EXPECT_EQ(e.EventType, 0xF2);
  EXPECT_EQ(e.Data2, 255);
}

TEST(MidiMessageHandler, RpnNrpnAndBank) {
  TCollector c;
  c.Send(0xB0, 101, 0);
  c.Send(0xB0, 100, 0);
  c.Send(0xB0, 6, 2);
  ASSERT_EQ(c.Out.size(), 1u);
  EXPECT_EQ(c.Out[0].EventType, kEventRpn);
  EXPECT_EQ(c.Out[0].Data1, 0);
  EXPECT_EQ(c.Out[0].Data2, 256);

  TCollector fine;
  fine.Send(0xB1, 101, 0);
  fine.Send(0xB1, 100, 1);
  fine.Send(0xB1, 38, 5);
  ASSERT_EQ(fine.Out.size(), 1u);
  // No coarse value was sent, so the fine 5 lands on a starting coarse value of 64.
  EXPECT_EQ(fine.Out[0].Data2, 64 * 128 + 5);

  TCollector top;
  top.Send(0xB0, 101, 0);
  top.Send(0xB0, 100, 0);
  top.Send(0xB0, 6, 127);
  top.Send(0xB0, 38, 127);
  top.Send(0xB0, 96, 0);
  // 127 * 128 + 127 is already the 14-bit maximum, so the increment (controller 96) must not go
  // past it.
  EXPECT_EQ(top.Out.back().Data2, 16383);

  TCollector nrpn;
  nrpn.Send(0xB0, 99, 1);
  nrpn.Send(0xB0, 98, 2);
  nrpn.Send(0xB0, 6, 3);
  ASSERT_EQ(nrpn.Out.size(), 1u);
  EXPECT_EQ(nrpn.Out[0].EventType, kEventNrpn);
  EXPECT_EQ(nrpn.Out[0].Data1, 130);
  EXPECT_EQ(nrpn.Out[0].Data2, 384);

  TCollector bank;
  bank.Send(0xB0, 0, 1);
  bank.Send(0xB0, 32, 2);
  bank.Send(0xC0, 5);
  ASSERT_EQ(bank.Out.size(), 3u);
  EXPECT_EQ(bank.Out[2].EventType, 0xC0);
  // Bank 1 * 128 + 2; both bank messages were also passed on, hence three events.
  EXPECT_EQ(bank.Out[2].Data1, 130);
  EXPECT_EQ(bank.Out[2].Data2, 5);

  TCollector off;
  off.Handler.SetEnabled(false);
  off.Send(0xB0, 101, 0);
  EXPECT_EQ(off.Out.size(), 1u);  // passes unchanged
}
