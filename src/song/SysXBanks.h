#pragma once
// The song's System Exclusive banks, stored as "SYSx" and sent to MIDI outputs.

#include "song/EventRecord.h"
#include "song/SequencerList.h"
#include "base/Streams.h"

// A MIDI long-message header.
struct TMidiLongHeader {
  const uint8_t* Buffer = nullptr;
  uint32_t Length = 0;
  uint32_t Flags = 0;
};

// The engine's MIDI outputs for long messages; calls answer 0 on success.
class TMidiLongMessageOut {
 public:
  static constexpr int kStillPlaying = 65;
  virtual ~TMidiLongMessageOut() = default;
  virtual int DeviceCount() = 0;
  virtual int PrepareHeader(int device, TMidiLongHeader& header) = 0;
  virtual int LongMsg(int device, TMidiLongHeader& header) = 0;
  // kStillPlaying while the device still plays the buffer.
  virtual int UnprepareHeader(int device, TMidiLongHeader& header) = 0;
};
void SetMidiLongMessageOut(TMidiLongMessageOut* out);
TMidiLongMessageOut* MidiLongMessageOut();

class TSysXBanks : public TCustomSequencerList {
 public:
  TSysXBanks() = default;
  ~TSysXBanks() override;

  TSysXBank* GetBank(int index) const { return static_cast<TSysXBank*>(Get(index)); }
  virtual void Clear() override;
  virtual void AssignBanks(const TSysXBanks& source);
  TSysXBank* GetBankData(int number) const;
  void DeleteBank(int number);
  void SortByNumber();
  void SendBank(int number);
  void SendAll();
  int SelectBank();
  bool EditWithUndo();
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);
};
