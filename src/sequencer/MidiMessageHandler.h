#pragma once
// Turns raw MIDI channel messages into song events: folds bank select into
// program changes and RPN/NRPN controller sequences into events of kind 20/21.

#include <cstdint>
#include <functional>

#include "base/MidiStatus.h"
#include "song/EventRecord.h"

// A MIDI-in record: kind 0 is a short message packed status-first into the low bytes.
struct TMidiInRecord {
  int32_t Kind = 0;
  uint32_t Message = 0;
  int32_t Time = 0;
};

void BytesToEventRecord(const uint8_t* bytes, TEventRecord& event);
void ShortMsgToEventRecord(uint32_t message, TEventRecord& event);

class TMidiMessageHandler {
 public:
  TMidiMessageHandler();

  using TOutput = std::function<void(TEventRecord& event, int32_t value)>;
  TOutput OnOutput;

  void HandleShortMsg(const TMidiInRecord& input);
  void ProcessEvent(TEventRecord& event);
  void ResetChannel(int channel);
  void ResetAllChannels();
  void SetEnabled(bool enabled) { Enabled_ = enabled; }
  bool Enabled() const { return Enabled_; }

 private:
  struct TChannelState {
    int16_t BankMsb = -1, BankLsb = -1;
    int16_t Kind = 0;
    int16_t RpnMsb = 0, RpnLsb = 0, NrpnMsb = 0, NrpnLsb = 0;
    int16_t RpnDataMsb = 0, RpnDataLsb = 0, NrpnDataMsb = 0, NrpnDataLsb = 0;
    int16_t RpnValue = 0, NrpnValue = 0;
    uint8_t RpnChanged = 1, NrpnChanged = 0;
  };
  void Pass(TEventRecord& event) {
    if (OnOutput) OnOutput(event, 0);
  }
  void CompleteRpn(TChannelState& c, TEventRecord& event);
  void CompleteNrpn(TChannelState& c, TEventRecord& event);

  TChannelState Channels_[16];
  bool Enabled_ = true;
  uint8_t CtlBankMsb_ = midi::kCcBankSelectMsb, CtlBankLsb_ = midi::kCcBankSelectLsb, CtlRpnMsb_ = midi::kCcRpnMsb,
          CtlRpnLsb_ = midi::kCcRpnLsb, CtlNrpnMsb_ = midi::kCcNrpnMsb, CtlNrpnLsb_ = midi::kCcNrpnLsb,
          CtlDataMsb_ = midi::kCcDataEntryMsb, CtlDataLsb_ = midi::kCcDataEntryLsb, CtlDataDec_ = midi::kCcDataDecrement,
          CtlDataInc_ = midi::kCcDataIncrement;
};
