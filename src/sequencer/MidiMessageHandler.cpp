/*
 * Decodes short MIDI messages into event records and runs them through a small state machine per
 * channel. HandleShortMsg unpacks a message, ProcessEvent rewrites the record in place, and Pass
 * hands it to OnOutput if one is set. Bank selects and parameter selections are remembered per
 * channel, so the result for a program change or data entry depends on the controllers that came
 * before it.
 */
#include "sequencer/MidiMessageHandler.h"

#include <algorithm>
#include <cstring>

#include "base/MidiStatus.h"

void BytesToEventRecord(const uint8_t* b, TEventRecord& e) {
  SetEventDefaults(e);
  e.Time = 0;
  e.Channel = 0;
  e.Data.clear();
  uint8_t status = b[0];
  if (status == midi::kSongPosition) {
    e.EventType = midi::kSongPosition;
    e.Data2 = (b[2] & 0x7F) * 128 + (b[1] & 0x7F);
    return;
  }
  // Real-time messages carry no channel, so they must leave before the status is split: 0xF8 would
  // otherwise become type 0xF0 on channel 8.
  if (status >= midi::kClock && status <= midi::kStop) {
    e.EventType = status;
    return;
  }
  e.EventType = status & 0xF0;
  e.Channel = status & 0x0F;
  switch (e.EventType) {
    case midi::kNoteOff:
    case midi::kNoteOn:
      e.Data1 = b[1];
      e.Data2 = b[2];
      e.Length = 29;
      // A note-on with velocity 0 means note-off in MIDI.
      if (e.EventType == midi::kNoteOn && e.Data2 == 0) e.EventType = midi::kNoteOff;
      break;
    case midi::kKeyPressure:
    case midi::kControlChange:
    case midi::kChannelPressure:
      e.Data1 = b[1];
      e.Data2 = b[2];
      // A channel pressure has one data byte; the event edit keeps it in Data2.
      if (e.EventType == midi::kChannelPressure) e.Data2 = b[1];
      break;
    case midi::kProgramChange:
      // The program number goes into Data2; Data1 is the bank, which ProcessEvent overwrites once
      // the channel has received a bank select.
      e.Data1 = b[2];
      e.Data2 = b[1];
      break;
    case midi::kPitchBend:
      // Two 7-bit halves, low one first, centred on zero: bytes 0x00 0x40 give 64 * 128 - 8192 =
      // 0, and the range is -8192 to 8191.
      e.Data2 = ((b[2] & 0x7F) * 128 + (b[1] & 0x7F)) - 8192;
      e.Data1 = 0;
      break;
    default:
      e.EventType = midi::kSysEx;  // other system messages
      break;
  }
}

void ShortMsgToEventRecord(uint32_t message, TEventRecord& event) {
  uint8_t b[5] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                  static_cast<uint8_t>(message >> 16), static_cast<uint8_t>(message >> 24), 0};
  BytesToEventRecord(b, event);
}

TMidiMessageHandler::TMidiMessageHandler() { ResetAllChannels(); }

void TMidiMessageHandler::ResetChannel(int channel) {
  if (channel >= 0 && channel < 16) Channels_[channel] = TChannelState{};
}

void TMidiMessageHandler::ResetAllChannels() {
  for (int c = 0; c < 16; ++c) ResetChannel(c);
}

void TMidiMessageHandler::HandleShortMsg(const TMidiInRecord& input) {
  if (input.Kind != 0) return;
  TEventRecord e;
  ShortMsgToEventRecord(input.Message, e);
  ProcessEvent(e);
}

// Turns the data controller into an RPN event. The first data after a newly selected parameter
// starts from a default: the centre 64/0 (8192) for fine and coarse tuning (1 and 2), zero for
// others. Later data keeps the half it does not set.
void TMidiMessageHandler::CompleteRpn(TChannelState& c, TEventRecord& e) {
  e.EventType = kEventRpn;
  e.Data1 = c.RpnMsb * 128 + c.RpnLsb;
  if (c.RpnChanged) {
    if (e.Data1 == 1 || e.Data1 == 2) {
      c.RpnDataMsb = 64;
      c.RpnDataLsb = 0;
    } else {
      c.RpnDataMsb = c.RpnDataLsb = 0;
    }
    c.RpnChanged = 0;
  }
}

void TMidiMessageHandler::CompleteNrpn(TChannelState& c, TEventRecord& e) {
  e.EventType = kEventNrpn;
  e.Data1 = c.NrpnMsb * 128 + c.NrpnLsb;
  if (c.NrpnChanged) {
    c.NrpnDataMsb = c.NrpnDataLsb = 0;
    c.NrpnChanged = 0;
  }
}

void TMidiMessageHandler::ProcessEvent(TEventRecord& e) {
  TChannelState& c = Channels_[e.Channel & 0x0F];
  if (e.EventType == midi::kProgramChange) {
    // -1 means no such bank select has arrived. MSB 1 with LSB 2 gives bank 130; one half alone is
    // used unscaled, so MSB 1 alone gives 1.
    if (c.BankMsb != -1 && c.BankLsb != -1)
      e.Data1 = c.BankMsb * 128 + c.BankLsb;
    else if (c.BankMsb != -1)
      e.Data1 = c.BankMsb;
    else if (c.BankLsb != -1)
      e.Data1 = c.BankLsb;
    Pass(e);
    return;
  }
  if (e.EventType != midi::kControlChange) {
    Pass(e);
    return;
  }
  const int n = e.Data1;
  const int16_t v = static_cast<int16_t>(e.Data2);
  if (n == CtlBankMsb_) {
    c.BankMsb = v;
    Pass(e);
    return;
  }
  if (n == CtlBankLsb_) {
    c.BankLsb = v;
    Pass(e);
    return;
  }
  // Switching off stops only the RPN/NRPN folding; banks are still tracked above.
  if (!Enabled_) {
    Pass(e);
    return;
  }
  // Selections are swallowed, not passed on: the parameter number travels in the event that the
  // next data controller makes. Selecting the same number again leaves the data values as they
  // were.
  if (n == CtlRpnMsb_ || n == CtlRpnLsb_) {
    c.Kind = kEventRpn;
    int16_t& slot = n == CtlRpnMsb_ ? c.RpnMsb : c.RpnLsb;
    if (slot != v) {
      slot = v;
      c.RpnChanged = 1;
    }
    return;
  }
  if (n == CtlNrpnMsb_ || n == CtlNrpnLsb_) {
    c.Kind = kEventNrpn;
    int16_t& slot = n == CtlNrpnMsb_ ? c.NrpnMsb : c.NrpnLsb;
    if (slot != v) {
      slot = v;
      c.NrpnChanged = 1;
    }
    return;
  }
  // Each data byte sends an event of its own: for RPN 0, data MSB 2 sends 256, and a following LSB
  // 50 sends 306. With no parameter selected it passes as a plain controller.
  if (n == CtlDataMsb_ || n == CtlDataLsb_) {
    if (c.Kind == kEventRpn) {
      CompleteRpn(c, e);
      (n == CtlDataMsb_ ? c.RpnDataMsb : c.RpnDataLsb) = v;
      c.RpnValue = static_cast<int16_t>(c.RpnDataMsb * 128 + c.RpnDataLsb);
      e.Data2 = c.RpnValue;
    } else if (c.Kind == kEventNrpn) {
      CompleteNrpn(c, e);
      (n == CtlDataMsb_ ? c.NrpnDataMsb : c.NrpnDataLsb) = v;
      c.NrpnValue = static_cast<int16_t>(c.NrpnDataMsb * 128 + c.NrpnDataLsb);
      e.Data2 = c.NrpnValue;
    }
    Pass(e);
    return;
  }
  if ((n == CtlDataInc_ || n == CtlDataDec_) && c.Kind != 0) {
    int step = n == CtlDataInc_ ? 1 : -1;
    bool rpn = c.Kind == kEventRpn;
    if (rpn)
      CompleteRpn(c, e);
    else
      CompleteNrpn(c, e);
    int16_t& value = rpn ? c.RpnValue : c.NrpnValue;
    // Stepping works on the joined 14-bit value so that it carries between the halves: 127 + 1
    // gives MSB 1, LSB 0. The ends hold at 0 and 16383.
    value = static_cast<int16_t>(std::clamp(value + step, 0, 16383));
    (rpn ? c.RpnDataMsb : c.NrpnDataMsb) = static_cast<int16_t>(value / 128);
    (rpn ? c.RpnDataLsb : c.NrpnDataLsb) = static_cast<int16_t>(value % 128);
    e.Data2 = value;
    Pass(e);
    return;
  }
  Pass(e);
}
