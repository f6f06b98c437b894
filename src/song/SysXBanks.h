#pragma once
// The song's System Exclusive banks, stored as "SYSx" and sent to MIDI outputs.

#include "song/EventRecord.h"
#include "song/SequencerList.h"
#include "base/Streams.h"

#include <memory>
#include <vector>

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

// The dispatch reads the banks (SendBank) on the clock's thread under the audio
// lock; every change of the list, of a bank's bytes or of its port is made under
// that lock on the GUI thread. Copies are built and old banks freed outside it.
// The SysEx banks dialog (Ui().Ask): it edits the current song's banks in place;
// SelectedBank gets the chosen bank number, -1 for none.
struct TSysXBanksFields {
  int32_t SelectedBank = -1;
};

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
  // Adds the bank at its place by number (the caller checked the number is free).
  void InsertBank(std::unique_ptr<TSysXBank> bank);
  // The bank's bytes become data (the old bytes are freed after the lock).
  void SetBankData(int number, std::vector<uint8_t> data);
  void SetBankPort(int number, int8_t port);
  void SendBank(int number);
  void SendAll();
  // The banks dialog for a choice, inside the undo step "Edit SysX Banks", kept
  // when the banks changed. The chosen bank on OK, else -1; *confirmed tells OK
  // from Cancel. Null context: the current song.
  int SelectBank(class TSongContext* context = nullptr, bool* confirmed = nullptr);
  bool EditWithUndo(class TSongContext* context = nullptr);
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);
  // The chunk's bytes, to tell whether the banks changed.
  std::vector<uint8_t> SavedBytes();

 private:
  // Makes items the list's content under the audio lock; answers the banks it
  // held, for the caller to free.
  std::vector<std::unique_ptr<TSysXBank>> Exchange(std::vector<std::unique_ptr<TSysXBank>> items);
};
