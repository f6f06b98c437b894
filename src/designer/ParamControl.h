#pragma once
// Panel controls that are card parameters: the small interface the card that
// hosts a design needs of them (range, step, display kind, MIDI mapping, a
// value per program of the host card), and the "PcCk" panel-state record
// that stores their values in panel presets and in the card's programs.
//
// Threads: values are set on the GUI thread, or on the audio thread by the
// host card's parameter setters under the audio lock; a value change pushes
// the control's output into the graph at once and allocates nothing unless a
// program beyond the value array is written for the first time.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "designer/CuSignalProcessor.h"

class TSPList;

enum class TParamControlKind : uint8_t { Fader, Switch, MultiSwitch, Other };

// A never-critical processor with one output: its value for the host card's
// current program, linear from Minimum to Maximum.
class TSPParamControl : public TSPNeverCritical {
 public:
  explicit TSPParamControl(TParamControlKind kind = TParamControlKind::Fader);

  TParamControlKind ControlKind() const { return ControlKind_; }

  // ---- values (program -1: the host card's current program) ----
  // Without InPresets every program reads and writes element 0; a program at
  // or beyond the array reads element 0.
  float GetNormalizedValue(int32_t program) const;
  float GetControlValue(int32_t program) const;
  // Clamped to 0..1; stores and pushes the new output.
  void SetNormalizedValue(int32_t program, float x);
  void SetControlValue(int32_t program, float x);
  // Pushes the value of the current program (after a program change).
  void ValueChanged();

  // ---- compile and own data ----
  void CreateVoiceKernel(int voice) override;
  // Holds the options in range: finite limits, a switch's 1..128 positions,
  // a MIDI number inside its kind's range (else the first free one).
  void ForwardRefresh() override;
  // Value of program 0 (normalised), limits, step, data type, positions, MIDI
  // kind and number, the presets flag. Read values are held in range at once.
  void SaveToStream(TStream& s) const override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  static constexpr int32_t kMaxSwitchPositions = 128;

  // ---- options ----
  float Minimum = 0.0f, Maximum = 1.0f, Increment = 0.01f;
  int16_t DataType = 8;        // display kind of the card parameter
  int32_t InputCount = 2;      // a switch's positions
  int32_t MidiKind = 0;        // 176 controller, 20 RPN, 21 NRPN, others: none
  int32_t MidiNumber = 0;
  bool InPresets = true;
  std::vector<float> Values{0.0f};  // normalised, per program

 private:
  int32_t ResolveProgram(int32_t program) const;
  TParamControlKind ControlKind_;
};

// The design's parameter controls in list order, nested lists depth first.
void CollectParamControls(const TSPList& list, std::vector<TSPParamControl*>& out);

// ---- "PcCk" panel-state record ----
constexpr int16_t kPanelRecordVersion = 2;

struct TPanelRecordEntry {
  int32_t Id = 0;
  bool HasValue = false;  // data held at least 4 bytes
  float Value = 0.0f;
};

struct TPanelRecord {
  int16_t Version = kPanelRecordVersion;
  bool HasName = false;
  std::string Name;
  std::vector<TPanelRecordEntry> Entries;
};

// Writes one record: tag, version 2, the name when given, an entry per
// control (its value for the program when InPresets, else no data), the end
// marker. Answers the bytes written.
int64_t WritePanelRecord(const TSPList& list, TStream& s, int32_t program, const std::string* name);
// Reads one record aside. False, with the stream where it was, when the tag
// is not "PcCk". Throws EStreamError when a name or entry length is negative
// or runs past the bytes left, or the end marker is missing; nothing is
// applied then.
bool ParsePanelRecord(TStream& s, TPanelRecord& record, bool withName);
// Sets every listed control found in the design tree to its stored value for
// the program, under the master's compile lock; answers how many were set.
int32_t ApplyPanelRecord(TSPList& list, const TPanelRecord& record, int32_t program);
