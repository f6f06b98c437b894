// The card's MIDI input queue and the dispatch of its events.
#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTimeLockWait.h"
#include "plugin/DSPPluginX.h"

namespace {
// The audio lock, entered only when this thread does not hold it already
// (the audio thread always does: it then skips the mutex entirely). Only a
// caller off the audio thread, a render of its own, may wait here.
class TAudioLockUnlessHeld {
 public:
  // Taken_ remembers whether this object entered the lock, so a nested instance on the same thread
  // neither enters it again nor releases it early from its destructor.
  TAudioLockUnlessHeld() : Taken_(!AudioLockHeldByThisThread()) {
    if (Taken_) {
      // The permit's scope ends with this branch, so it covers the wait for the lock and not the
      // time the lock is held.
      TRealTimeLockWaitPermit offTheAudioThread;
      EnterAudioLock();
    }
  }
  ~TAudioLockUnlessHeld() {
    if (Taken_) LeaveAudioLock();
  }
  // A copy would carry the same Taken_ and leave the lock a second time.
  TAudioLockUnlessHeld(const TAudioLockUnlessHeld&) = delete;
  TAudioLockUnlessHeld& operator=(const TAudioLockUnlessHeld&) = delete;

 private:
  bool Taken_;
};

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
}  // namespace

// An active card only stores the event here; BeginProcess runs it later through FlushMidiQueue. An
// inactive card dispatches on the calling thread at once, where notes are ignored but controllers,
// parameter changes and program changes still act.
void TDSPPLuginX::MidiIn(const TSynthCardEventData& event) {
  TAudioLockUnlessHeld lock;
  if (!Active) {
    ProcessMidiEvent(event);
    return;
  }
  const int64_t now = Clock();
  if (now - LastFlushMs_ > kStaleQueueMs) {
    // Nobody collected these for 20 s (the card is not being processed).
    LastFlushMs_ = now;
    QueueLength_ = 0;
  }
  // When the queue is full the newest event is discarded and counted, which keeps the stored ones
  // in order. The counter orders no other data, so relaxed is enough.
  if (QueueLength_ < kCardMidiQueueCapacity) Queue_[static_cast<size_t>(QueueLength_++)] = event;
  else Dropped_.fetch_add(1, std::memory_order_relaxed);
}

void TDSPPLuginX::FlushMidiQueue() {
  ZARVO_REALTIME_SCOPE();
  TAudioLockUnlessHeld lock;
  // Events the dispatch itself queues are handled in this flush too.
  for (int32_t i = 0; i < QueueLength_; ++i) {
    // The event is copied out so that a write to the queue during dispatch cannot change the event
    // being handled.
    const TSynthCardEventData event = Queue_[static_cast<size_t>(i)];
    ProcessMidiEvent(event);
  }
  // The length is reset only after the loop, so events added during dispatch land behind the
  // waiting ones and not on top of them.
  QueueLength_ = 0;
  LastFlushMs_ = Clock();
}

void TDSPPLuginX::ProcessMidiEvent(const TSynthCardEventData& event) {
  switch (event.Status) {
    case midi::kCardRpn:
    case midi::kCardNrpn:
    case midi::kKeyPressure:
    case midi::kControlChange:
    case midi::kChannelPressure:
    case midi::kPitchBend: ControllerPath(event.Status, event); break;
    case midi::kCardParamChanged:
      if (IsParamIndex(event.Data1)) CtrlChanged(event.Data1);
      break;
    case midi::kNoteOff:
      if (Active) {
        NoteOff(event);
        // NoteCount is cleared after a note-off but before a note-on, so a value set inside NoteOn
        // survives.
        NoteCount = 0;
      }
      break;
    case midi::kNoteOn:
      if (Active) {
        NoteCount = 0;
        // By MIDI convention a note-on with velocity 0 is a note-off. The status is rewritten on a
        // copy, because the event is const and NoteOff should see a matching status.
        if (event.Data2 == 0) {
          TSynthCardEventData off = event;
          off.Status = midi::kNoteOff;
          NoteOff(off);
        } else {
          NoteOn(event);
        }
      }
      break;
    case midi::kProgramChange:
      // The program number travels in Data2; Data1 only has to be non-negative.
      if (AcceptsProgramChange() && event.Data1 >= 0 && event.Data2 >= 0) SetProgram(event.Data2);
      break;
    default: break;
  }
}

// Scales the event's value to about 0..1, then looks up the mapping by kind and controller number.
// Kinds without a number share source 0.
void TDSPPLuginX::ControllerPath(int kind, const TSynthCardEventData& event) {
  const bool numbered = kind == midi::kCardRpn || kind == midi::kCardNrpn || kind == midi::kControlChange;
  const int32_t source = numbered ? event.Data1 : 0;
  double x;
  switch (kind) {
    case midi::kCardRpn:
    case midi::kCardNrpn: x = event.Data2 / 16383.0; break;
    // Data2 is signed here: 8191 gives 1, 0 gives 0.5, and -8192 gives about -0.00006, so x can
    // fall just below 0.
    case midi::kPitchBend: x = (event.Data2 / 8191.0 + 1) * 0.5; break;
    case midi::kChannelPressure: x = event.Data1 / 127.0; break;
    default: x = event.Data2 / 127.0; break;
  }
  const TCCMapping* slot = ControllerMap().GetMappings(kind, source);
  // A missing slot drops the event, while a slot without targets falls back to the built-in
  // handling of controllers 118 and 119.
  if (!slot) return;
  if (slot->Targets.empty()) {
    EventControllerIndex(event);
    return;
  }
  for (size_t i = 0; i < slot->Targets.size(); ++i) ApplyTarget(slot->Targets[i], event, x);
}

void TDSPPLuginX::ApplyTarget(const TParamCtrl& t, const TSynthCardEventData& event, double x) {
  const double cx = MapCurveValue(t.CurveKind, static_cast<float>(x), static_cast<float>(t.MinF),
                                  static_cast<float>(t.MaxF), static_cast<float>(t.AmountF),
                                  static_cast<float>(t.SpeedF));
  // A NaN from the curve stops here, before it can reach a parameter, a controller value or a
  // wire's gain.
  if (std::isnan(cx)) return;
  switch (t.TargetKind) {
    case kTargetParameter: {
      if (!IsParamIndex(t.TargetIndex)) return;
      if (t.MapAsInteger) {
        const TParamDescriptor& d = Descriptor(t.TargetIndex);
        // Integer mapping skips the curve and takes Data2 itself. A value outside the parameter's
        // range is ignored, not clamped: with a range of 0..5, a 6 changes nothing.
        if (event.Data2 >= d.MinValue && event.Data2 <= d.MaxValue) SetParamValue(t.TargetIndex, event.Data2);
      } else {
        SetParamNormalized(t.TargetIndex, cx);
      }
      break;
    }
    case kTargetInternal: InternalController(t.TargetIndex, event, cx); break;
    case kTargetAlias: {
      // The curved value is turned back into the units of the event's own kind. For a pitch bend,
      // cx 1 gives 16383 - 8192 = 8191 and cx 0 gives -8192, where std::max also holds a slightly
      // negative cx.
      TSynthCardEventData copy = event;
      int32_t v;
      if (event.Status == midi::kCardRpn || event.Status == midi::kCardNrpn) v = RoundToInt(cx * 16383);
      else if (event.Status == midi::kPitchBend) v = std::max(RoundToInt(cx * 16383) - 8192, -8192);
      else v = std::min(RoundToInt(cx * 127), 127);
      copy.Data2 = static_cast<int16_t>(v);
      EventControllerIndex(copy);
      break;
    }
    case kTargetInput: {
      if (t.TargetIndex < 0 || t.TargetIndex >= static_cast<int32_t>(AudioInputs.size())) return;
      TInputOutputs& port = *AudioInputs[static_cast<size_t>(t.TargetIndex)];
      if (t.SubIndex < 0 || t.SubIndex >= port.WireCount) return;
      // A cx of 0.5 is unity gain and 1 doubles the signal. ConnectInput registered the address of
      // this Gain with the port's input sum, so the field must be changed in place.
      port.Wires[static_cast<size_t>(t.SubIndex)]->Gain = 2 * cx;
      Notify(kNotifyWireGain, t.TargetIndex, t.SubIndex);
      break;
    }
    default: break;
  }
}

void TDSPPLuginX::InternalController(int32_t f, const TSynthCardEventData& event, double x) {
  // A loaded map may name any function: only the controller table's 0..133 exist.
  if (f < 0 || f >= kControllerNameCount) return;
  const int ch = event.Channel;
  double* raw = MidiState.ControllerValues.data();
  switch (f) {
    case 7: case 10: {
      // When the controller drives the parameter (0 for volume, 1 for pan), the value goes there
      // and the raw entry stays as it was.
      const bool drives = f == 7 ? Cc7DrivesVolume : Cc10DrivesPan;
      if (drives) SetParamNormalized(f == 7 ? 0 : 1, x);
      else raw[f] = x;
      ControllerChanged(ch, f);
      break;
    }
    case 39: case 42: {
      raw[f] = x;
      const int32_t p = f == 39 ? 0 : 1;
      if (f == 39 ? Cc7DrivesVolume : Cc10DrivesPan) {
        // The parameter is treated as a 14-bit number whose low seven bits are replaced by the
        // fine controller. With the parameter at 0.5, r is 8192; x = 0.5 adds 64, giving 8256 /
        // 16384 = 0.5039.
        const int32_t r = RoundToInt(GetParamNormalized(p) * 16384.0) & ~127;
        SetParamNormalized(p, (r + x * 128) / 16384);
      }
      ControllerChanged(ch, f);
      break;
    }
    case 120: Reset(ch); break;
    case 121: ResetControllers(ch); break;
    case 123: AllNotesOff(ch); break;
    case 122: case 124: case 125: break;
    case 126:
      if (PassThrough) ControllerChanged(ch, f);
      else if (PolyphonyParam >= 0) {
        SavedPolyphony = GetParamInt(PolyphonyParam);
        SetParamValue(PolyphonyParam, 1);
      }
      break;
    case 127:
      if (PassThrough) ControllerChanged(ch, f);
      else if (PolyphonyParam >= 0) {
        // A count above 1 saved by function 126 is restored. Otherwise a parameter still at 1 or
        // below is raised to 6, and a higher one is left alone.
        if (SavedPolyphony > 1) SetParamValue(PolyphonyParam, SavedPolyphony);
        else if (GetParamInt(PolyphonyParam) <= 1) SetParamValue(PolyphonyParam, 6);
      }
      break;
    case 129: {
      const int key = std::clamp<int>(event.Data1, 0, 127);
      KeyPressureValues[static_cast<size_t>(key)] = x;
      KeyPressure(ch, event.Data1);
      break;
    }
    case 130:
      raw[130] = x;
      // Maps 0..1 back to the signed bend: 0 gives -8192 and 1 gives 8191.
      BendValue = x * 16383 - 8192;
      if (PassThrough) ControllerChanged(ch, f);
      else UpdatePitchBend();
      break;
    case 131: {
      raw[131] = x;
      const int32_t n = RoundToInt(x * 16384);
      // The upper bits are whole steps and the low seven a fraction: n = 320 gives 2 + 64/127,
      // about 2.504.
      BendRange = n / 128 + (n % 128) / 127.0;
      if (PassThrough) ControllerChanged(ch, f);
      else UpdatePitchBend();
      break;
    }
    default:
      raw[f] = x;
      ControllerChanged(ch, f);
      break;
  }
}

void TDSPPLuginX::EventControllerIndex(const TSynthCardEventData& event) {
  if (event.Status != midi::kControlChange) return;
  // Controller 118 selects the program its value names (within the table).
  if (event.Data1 == 118) SetProgram(event.Data2);
  else if (event.Data1 == 119) RestartPhases();
}

void TDSPPLuginX::ControllerChanged(int channel, int f) {
  TDSPBasePlugin::ControllerChanged(channel, f);
  const double* raw = MidiState.ControllerValues.data();
  // The fine value adds at most 1/127. Both at full scale give 1.0079, which the clamp brings back
  // to 1.
  auto pair = [&](int coarse, int fine) { return Clamp01(raw[coarse] + raw[fine] / 127); };
  switch (f) {
    case 1: case 33: CombinedModulation = pair(1, 33); UpdateModulationAmounts(); break;
    case 2: case 34: CombinedBreath = pair(2, 34); UpdateModulationAmounts(); break;
    case 4: case 36: CombinedFoot = pair(4, 36); break;
    case 5: case 37: CombinedPortamento = pair(5, 37); break;
    case 6: case 38: CombinedDataEntry = pair(6, 38); break;
    case 12: case 44: CombinedEffect1 = pair(12, 44); break;
    case 13: case 45: CombinedEffect2 = pair(13, 45); break;
    case 7: case 39:
      // The parameter already carries the volume in this mode, so the combined value is left
      // alone.
      if (Cc7DrivesVolume) break;
      CombinedVolume = pair(7, 39);
      if (Cc7ScalesVolume) CtrlChanged(0);
      break;
    case 8: case 40: {
      const double b = raw[8] + raw[40] / 127;
      CombinedBalance = Clamp01(b);
      // At b = 0.5 both sides are 1. Towards either end one side rises four times as fast as the
      // other falls: b = 1 gives left 0.75 and right 2, and b = 0 the mirror image.
      if (b >= 0.5) {
        BalanceLeft = 1 - (b - 0.5) * 0.5;
        BalanceRight = 1 + (b - 0.5) * 2;
      } else {
        BalanceLeft = 1 + (0.5 - b) * 2;
        BalanceRight = 1 - (0.5 - b) * 0.5;
      }
      if (!PassThrough) CtrlChanged(1);
      break;
    }
    case 10: case 42:
      if (Cc10DrivesPan) break;
      CombinedPan = pair(10, 42);
      if (Cc10OffsetsPan) CtrlChanged(1);
      break;
    case 11: case 43:
      CombinedExpression = pair(11, 43);
      if (!PassThrough) CtrlChanged(0);
      break;
    case 70: case 92: case 128: UpdateModulationAmounts(); break;
    case 132: {
      const int32_t n = RoundToInt(raw[132] * 16384);
      // Centred on 64: a raw value of 0.5 gives n = 8192 and offset 0, and n = 8242 gives 0.5.
      // Function 133 below keeps the whole steps only, through integer division.
      TuningOffset = (n / 128 - 64) + (n % 128) * 0.01;
      UpdateTuning();
      break;
    }
    case 133:
      TuningOffset = RoundToInt(raw[133] * 16384) / 128 - 64;
      UpdateTuning();
      break;
    default: break;
  }
}

void TDSPPLuginX::UpdateModulationAmounts() {
  if (!ModulationOn) return;
  const double* raw = MidiState.ControllerValues.data();
  const double a = raw[70];
  const double m = (CombinedModulation + CombinedBreath + raw[128]) * ModulationScale;
  const double c = raw[92];
  // Ten depths from three inputs: with a = 0, m = 1 and c = 0 they are 2, 0.5, 4, 0.25, 6, 0.75,
  // 0, 0.1, 0 and 1. The entry at index 8 is a constant 0.
  const double d[10] = {(2 * a + 1) * 2 * m, 0.5 * m, 4 * m, 0.25 * m, 6 * m, (3 * a + 1) * 0.75 * m,
                        0.25 * c, c + 0.1 * m, 0, m * (2 * a + 1)};
  for (int i = 0; i < 10; ++i) ModulationDepths[static_cast<size_t>(i)] = static_cast<float>(d[i]);
}

void TDSPPLuginX::UpdatePitchBend() {
  // Maps BendValue -8192..8191 to -1..1. At full bend, a factor of 2 and a range of 2 give 1 * 0.5
  // * 2 * 2 = 2.
  const double unit = -1 + 2 * (BendValue + 8192) / 16383;
  BendSemitones = unit * 0.5 * BendRangeFactor * BendRange;
}

void TDSPPLuginX::ResetControllers(int channel) {
  TDSPBasePlugin::ResetControllers(channel);
  // BendValue is derived from the raw entry, so it has to be recomputed after the base class has
  // done its reset.
  BendValue = MidiState.ControllerValues[130] * 16383 - 8192;
  UpdatePitchBend();
}
