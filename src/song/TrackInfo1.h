#pragma once
// The name tables of a sequencer track: banks, notes, programs, controllers, RPNs, NRPNs.

#include <string>
#include <vector>

using TNameList = std::vector<std::string>;

class TTrackInfoData {
 public:
  TNameList BankNames;
  TNameList NoteNames;
  TNameList PatchNames;
  TNameList ControllerNames;
  TNameList RpnNames;
  TNameList NrpnNames;
  std::string InstrumentName;  // up to 255 characters each
  std::string BankText;
  std::string BankSetName;
  std::string NoteSetName;

  void Assign(const TTrackInfoData& source) {
    if (&source != this) *this = source;
  }
  void Reset() { *this = TTrackInfoData(); }
};
