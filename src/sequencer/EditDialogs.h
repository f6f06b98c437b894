#pragma once
// The dialogs the sequencer's edit commands open, one method per launcher:
// each takes its value record, edits it in place and answers true for OK,
// false for Cancel (the record is then left as it was). The program installs
// the Qt dialogs; tests and batch runs answer from queued records.

#include <any>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "arrangement/ClipOperations.h"
#include "sequencer/EditRecords.h"

class TSequencerDialogs {
 public:
  virtual ~TSequencerDialogs() = default;
  // The event limiter for an operation code (the record is edited as that code).
  virtual bool ExecEventLimiterDlg(int32_t code, TEventRangeRecord& range) = 0;
  virtual bool ExecScaleVelocityDlg(TScaleVelocityValues& v) = 0;
  virtual bool ExecLengthPctDlg(TLengthPercentValues& v) = 0;
  virtual bool ExecLengthFixedDlg(TFixedLengthValues& v) = 0;
  virtual bool ExecTimeShiftDlg(TTimeShiftValues& v) = 0;
  virtual bool ExecTransposeDlg(TTransposeValues& v) = 0;
  virtual bool ExecQuantizeDlg(int32_t tpqn, TQuantizeSettings& v) = 0;
  virtual bool ExecHarmonyDlg(THarmonyParams& v) = 0;
  virtual bool ExecMidiDelayDlg(int32_t tpqn, TMidiDelayValues& v) = 0;
  virtual bool ExecEditEventDlg(TEditEventValues& v) = 0;
  // A position for a new event (caption: the prompt); ticks in and out.
  virtual bool ExecGetTicksDlg(const std::string& caption, int64_t& ticks) = 0;
  virtual bool ExecCutCopyDlg(bool cut, TCutCopyValues& v) = 0;
  virtual bool ExecDeleteDlg(TDeleteValues& v) = 0;
  virtual bool ExecPasteDlg(TPasteDialogValues& v) = 0;
  virtual bool ExecChopDlg(TTrackClip& clip, TChopOptions& v) = 0;
  // Dialogs whose windows come later: until a host gives them, they answer Cancel.
  virtual bool ExecProgramChangeDlg(TTrackClip& clip, TProgramChangeValues& v) {
    (void)clip, (void)v;
    return false;
  }
  // The song's ticks per quarter note in and out.
  virtual bool ExecTimeBaseDlg(int16_t& tpqn) {
    (void)tpqn;
    return false;
  }
};

// Answers each launcher from the records queued for its type, front first;
// with none queued it answers Cancel. Records every call.
class TQueuedSequencerDialogs : public TSequencerDialogs {
 public:
  // Queues the record a launcher hands back, with OK (or Cancel when ok is false).
  template <class T>
  void Queue(const T& value, bool ok = true) {
    Queues_[std::type_index(typeid(T))].push_back({value, ok});
  }
  // Queues an OK that keeps the values the command passed in.
  template <class T>
  void QueueOk() {
    Queues_[std::type_index(typeid(T))].push_back({std::any(), true});
  }
  std::vector<std::string> Calls;
  std::vector<int32_t> LimiterCodes;

  bool ExecEventLimiterDlg(int32_t code, TEventRangeRecord& range) override {
    LimiterCodes.push_back(code);
    return Take("EventLimiter", range);
  }
  bool ExecScaleVelocityDlg(TScaleVelocityValues& v) override { return Take("ScaleVelocity", v); }
  bool ExecLengthPctDlg(TLengthPercentValues& v) override { return Take("LengthPct", v); }
  bool ExecLengthFixedDlg(TFixedLengthValues& v) override { return Take("LengthFixed", v); }
  bool ExecTimeShiftDlg(TTimeShiftValues& v) override { return Take("TimeShift", v); }
  bool ExecTransposeDlg(TTransposeValues& v) override { return Take("Transpose", v); }
  bool ExecQuantizeDlg(int32_t, TQuantizeSettings& v) override { return Take("Quantize", v); }
  bool ExecHarmonyDlg(THarmonyParams& v) override { return Take("Harmony", v); }
  bool ExecMidiDelayDlg(int32_t, TMidiDelayValues& v) override { return Take("MidiDelay", v); }
  bool ExecEditEventDlg(TEditEventValues& v) override { return Take("EditEvent", v); }
  bool ExecGetTicksDlg(const std::string&, int64_t& ticks) override { return Take("GetTicks", ticks); }
  bool ExecCutCopyDlg(bool, TCutCopyValues& v) override { return Take("CutCopy", v); }
  bool ExecDeleteDlg(TDeleteValues& v) override { return Take("Delete", v); }
  bool ExecPasteDlg(TPasteDialogValues& v) override { return Take("Paste", v); }
  bool ExecChopDlg(TTrackClip&, TChopOptions& v) override { return Take("Chop", v); }
  bool ExecProgramChangeDlg(TTrackClip&, TProgramChangeValues& v) override { return Take("ProgramChange", v); }
  bool ExecTimeBaseDlg(int16_t& tpqn) override { return Take("TimeBase", tpqn); }

 private:
  struct TAnswer {
    std::any Value;
    bool Ok;
  };
  template <class T>
  bool Take(const char* name, T& value) {
    Calls.push_back(name);
    auto& q = Queues_[std::type_index(typeid(T))];
    if (q.empty()) return false;
    TAnswer a = std::move(q.front());
    q.pop_front();
    if (a.Ok && a.Value.has_value()) value = std::any_cast<T>(a.Value);
    return a.Ok;
  }
  std::map<std::type_index, std::deque<TAnswer>> Queues_;
};

// The dialogs the program's commands open: the Qt program installs its own;
// until then (tests, batch runs) every launcher answers Cancel.
TSequencerDialogs& SequencerDialogs();
void SetSequencerDialogs(TSequencerDialogs* dialogs);
