// Per-block card processing: the block procedures, input gathering, bypass,
// output gain and pan with their ramp, level meters and processing time.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include "plugin/DSPPluginX.h"
#include "plugin/TailFloor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// The unit depends on the platform: time stamp counter ticks on x86, nanoseconds elsewhere.
// Compare results only with values in the same unit, gCpuOverloadThreshold included.
int64_t CpuTicks() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<int64_t>(__rdtsc());
#else
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

namespace {
bool AnySound(const double* b, int32_t samples) {
  for (int32_t i = 0; i < samples; ++i)
    if (b[i] != 0.0) return true;
  return false;
}

// NaN counts as sounding: a broken card is not silenced unseen.
bool AboveTailFloor(const double* b, int32_t samples) {
  // Written as a negated "less than" because a NaN would fail a plain "greater or equal" test.
  for (int32_t i = 0; i < samples; ++i)
    if (!(std::fabs(b[i]) < kTailFloor)) return true;
  return false;
}
}  // namespace

// Runs the card only while an input sounds. Otherwise the output block keeps its old samples,
// which readers skip because GatherInputs mixes only cards whose Sounding is set.
bool TDSPPLuginX::Process() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  bool result = false;
  if (Active && GatherInputs()) {
    if (Bypass) result = PassInputToOutput();
    else {
      result = ProcessCore();
      if (result) ApplyOutputGain();
    }
  }
  // GatherInputs used Sounding for the input; from here it describes the output, which downstream
  // cards read.
  Sounding = result;
  EndProcess();
  return result;
}

// Keeps a card running after its input stops, so that its tail can fade. With Timeout 3 and output
// below the floor, silent blocks 1 and 2 are still processed and block 3 is cleared.
bool TDSPPLuginX::ProcessTimed() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  bool result = false;
  if (!Active) {
    Sounding = false;
  } else {
    GatherInputs();
    if (SilentBlocks < Timeout) {
      if (Bypass) {
        PassInputToOutput();
      } else {
        ProcessAudio();
        // The time-out counts only blocks whose output stayed below the floor.
        for (auto& port : AudioOutputs)
          if (AboveTailFloor(port->OutputSum->OutputBlock(), 2 * BlockFrames())) SilentBlocks = 0;
      }
      Sounding = true;
      result = true;
    } else {
      ClearAudioOutputs();
      Sounding = false;
    }
    TimedResult = result;
    // This also runs on cleared blocks, so a volume ramp goes on advancing during silence.
    if (!Bypass) ApplyOutputGain();
  }
  EndProcess();
  return result;
}

bool TDSPPLuginX::ProcessWhenFed() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  bool result = false;
  if (Active && GatherInputs()) {
    if (Bypass) result = PassInputToOutput();
    else {
      ProcessAudio();
      // GatherInputs cleared OutputSounding, so the block counts as sound only if ProcessAudio set
      // it again, for example through CheckSilence.
      result = OutputSounding;
      if (result) ApplyOutputGain();
    }
  }
  Sounding = result;
  EndProcess();
  return result;
}

void TDSPPLuginX::BeginProcess() {
  TDSPBasePlugin::BeginProcess();
  NoteBlockBegun();
  // After a pending program, so a turn made since lands on it.
  if (PostsPending()) ApplyPostedParams();
  FlushMidiQueue();
  // Timing starts last, which leaves posted parameters and MIDI dispatch out of the measured time.
  StartCpuTiming();
}

void TDSPPLuginX::EndProcess() {
  TDSPBasePlugin::EndProcess();
  StopCpuTiming();
}

void TDSPPLuginX::UpdateTimeInfo() {
  // The flag limits the work to one run until it is cleared again elsewhere.
  if (TimeInfoFlags[0]) return;
  TimeInfoFlags[0] = 1;
  if (!FollowsSong) return;
  TimeInfoFlags[1] = TimeInfoFlags[2] = TimeInfoFlags[3] = 1;
  TempoSync.Updated = 1;
  TCardTimeInfo info;
  // A failed read leaves the previous tempo, meter and play state in place. An always-on card, or
  // one without a link, uses the default values instead.
  if (!AlwaysOn && SequencerLink && !SequencerLink->ReadTimeInfo(info)) return;
  if (AlwaysOn || !SequencerLink) info = TCardTimeInfo{};
  // The two halves of the meter are compared separately, so a change from 3/4 to 6/8 calls
  // MeterChanged twice, the first time with 6/4.
  if (info.Numerator != TimeSignature[0]) {
    TimeSignature[0] = info.Numerator;
    MeterChanged();
  }
  if (info.Denominator != TimeSignature[1]) {
    TimeSignature[1] = info.Denominator;
    MeterChanged();
  }
  auto updateSync = [&] {
    TempoSync.TickLength = static_cast<float>(TempoFactor);
    // A tempo of 0 gives a TickLength of 0; the fixed 0.001 avoids dividing by it.
    TempoSync.Inverse = TempoSync.TickLength == 0.0f ? 0.001f : 1.0f / TempoSync.TickLength;
    TempoSync.Inverse2 = TempoSync.Inverse;
    TempoSync.Updated = 1;
    const int32_t option = TempoSyncOption != 0 ? TempoSyncOption : PluginOptions().TempoSyncOpt;
    if (info.Playing && option != 6) {
      TempoSync.Position = TempoSync.PreviousPosition = info.PositionQn;
      TempoSync.Running = 1;
    } else {
      TempoSync.Position = TempoSync.PreviousPosition = 0.0;
      TempoSync.Running = 0;
    }
  };
  if (info.Tempo != Tempo || info.TempoScale != TempoScale) {
    Tempo = info.Tempo;
    TempoScale = info.TempoScale;
    SecondTempo = info.TempoScale;
    // At a tempo of 120 this is 500 / 120, about 4.17. It must be set before updateSync, which
    // copies it, and updateSync must precede TempoChanged so that the handler finds current sync
    // values.
    TempoFactor = info.Tempo > 0 ? 60000.0 / info.Tempo * (1.0 / 120.0) : 0.0;
    updateSync();
    TempoChanged();
  } else {
    updateSync();
  }
  if (info.PlayState != PlayState) {
    PlayState = info.PlayState;
    PlayStateChanged();
  }
}

bool TDSPPLuginX::GatherInputs() {
  Sounding = false;
  OutputSounding = false;
  for (auto& port : AudioInputs) {
    port->InputSum->ClearMix();
    for (int32_t j = 0; j < port->WireCount; ++j) {
      Gathering = true;
      const TDSPPLuginX* remote = port->Wires[static_cast<size_t>(j)]->Remote();
      // Only sounding cards are mixed, since a silent one may still hold an old block. Wire index
      // j also selects the source entry in the sum.
      if (remote && remote->Sounding) {
        SilentBlocks = 0;
        Sounding = true;
        port->InputSum->AddSourceToMix(j);
      }
      Gathering = false;
    }
  }
  // Counting stops at INT32_MAX because signed overflow is undefined.
  if (!Sounding && SilentBlocks < INT32_MAX) ++SilentBlocks;
  return Sounding;
}

bool TDSPPLuginX::ProcessCore() {
  if (AudioOutputs.size() != 1) return false;
  return AudioOutputs[0]->OutputSum->RenderBlock();
}

void TDSPPLuginX::ClearAudioOutputs() {
  const size_t n = 2 * static_cast<size_t>(BlockFrames());
  for (auto& port : AudioOutputs) std::memset(port->OutputSum->OutputBlock(), 0, n * sizeof(double));
}

bool TDSPPLuginX::PassInputToOutput() {
  if (!Sounding || AudioInputs.empty()) {
    ClearAudioOutputs();
    return false;
  }
  const int32_t n = 2 * BlockFrames();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  bool result = false;
  for (auto& port : AudioOutputs) {
    double* out = port->OutputSum->OutputBlock();
    // Once one port has found sound, the others get a plain copy. An all-zero mix is scanned again
    // for each port.
    if (result) {
      std::memcpy(out, in, static_cast<size_t>(n) * sizeof(double));
      continue;
    }
    for (int32_t i = 0; i < n; ++i) {
      out[i] = in[i];
      if (!result && in[i] != 0.0) result = true;  // NaN counts as sound
    }
  }
  if (result) OutputSounding = true;
  return result;
}

// The gains step before they are used, so the first frame already has one increment. They are
// members, so the ramp continues in the next block.
void TDSPPLuginX::RampBlock(double* b) {
  const int32_t n = BlockFrames();
  for (int32_t k = 0; k < n; ++k) {
    GainL += IncL;
    GainR += IncR;
    b[2 * k] *= GainL;
    b[2 * k + 1] *= GainR;
  }
}

void TDSPPLuginX::ConstantGainBlock(double* b) {
  const int32_t n = BlockFrames();
  // Local copies let the compiler keep the gains in registers, as a write through b could
  // otherwise alias the members.
  const double l = GainL, r = GainR;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    b[2 * k] *= l;
    b[2 * k + 1] *= r;
    b[2 * k + 2] *= l;
    b[2 * k + 3] *= r;
    b[2 * k + 4] *= l;
    b[2 * k + 5] *= r;
    b[2 * k + 6] *= l;
    b[2 * k + 7] *= r;
  }
  for (; k < n; ++k) {
    b[2 * k] *= l;
    b[2 * k + 1] *= r;
  }
}

// A one-pole high-pass at 5 Hz: below any note's fundamental.
void TDSPPLuginX::BlockOutputDc(double* b) {
  // At 48000 Hz the pole is 1 - 31.416 / 48000, about 0.99935.
  const double pole = 1.0 - 2.0 * M_PI * 5.0 / Context->SampleRate;
  auto& [inL, inR, outL, outR] = OutputDcState;
  const int32_t n = BlockFrames();
  for (int32_t k = 0; k < n; ++k) {
    // The previous input must be used before it is replaced, and b is overwritten last because it
    // still holds the new input. The state is kept between blocks.
    outL = b[2 * k] - inL + pole * outL;
    inL = b[2 * k];
    b[2 * k] = outL;
    outR = b[2 * k + 1] - inR + pole * outR;
    inR = b[2 * k + 1];
    b[2 * k + 1] = outR;
  }
}

void TDSPPLuginX::ApplyOutputGain() {
  if (!AudioOutputs.empty()) {
    double* b = AudioOutputs[0]->OutputSum->OutputBlock();
    if (OutputDcBlock) BlockOutputDc(b);
    // Apart from the volume's ramp: a new card's first blocks are trimmed too.
    if (OutputTrim != 1.0)
      for (int32_t i = 0; i < 2 * BlockFrames(); ++i) b[i] *= OutputTrim;
  }
  // DC removal and trim above touch the first output only; volume and pan for several outputs are
  // handled in ApplyOutputGains.
  if (AudioOutputs.size() != 1) {
    ApplyOutputGains();
    return;
  }
  double* b = AudioOutputs[0]->OutputSum->OutputBlock();
  if (RampCount >= 1) {
    RampBlock(b);
    // RampCount counts blocks, not frames. Setting the targets at the end removes the rounding
    // error of the summed increments.
    if (--RampCount == 0) {
      GainL = TargetL;
      GainR = TargetR;
    }
  } else if (GainL != 1.0 || GainR != 1.0) {  // unity (centre, full volume) leaves the block as it is
    ConstantGainBlock(b);
  }
}

// The gains are shared, so only the first wired output can carry the ramp; a second RampBlock
// would advance them twice. The other wired outputs take the value the ramp has reached at the end
// of the block.
void TDSPPLuginX::ApplyOutputGains() {
  bool first = true;
  const bool ramp = RampCount >= 1;
  for (auto& port : AudioOutputs) {
    if (port->WireCount < 1) continue;
    double* b = port->OutputSum->OutputBlock();
    if (ramp && first) RampBlock(b);
    else if (GainL != 1.0 || GainR != 1.0) ConstantGainBlock(b);
    first = false;
  }
  if (ramp && --RampCount == 0) {
    GainL = TargetL;
    GainR = TargetR;
  }
}

void TDSPPLuginX::CheckSilence(const double* buffer) {
  OutputSounding = AnySound(buffer, 2 * BlockFrames());
}

void TDSPPLuginX::StartCpuTiming() { StartTicks = CpuTicks(); }
// The CPU usage window reads the time on the GUI thread.
void TDSPPLuginX::StopCpuTiming() {
  // A single value is shared and nothing else depends on its order, so a relaxed atomic store is
  // enough.
  std::atomic_ref<int64_t>(ElapsedTicks).store(CpuTicks() - StartTicks, std::memory_order_relaxed);
}

void TDSPPLuginX::CheckCpuOverload() {
  // The count rises by one for a slow block and falls by one otherwise, so alternating blocks
  // never build up. With a limit of 10, eleven slow calls in a row from zero trigger the handler.
  if (ElapsedTicks > gCpuOverloadThreshold) ++OverloadCount;
  else if (OverloadCount > 0) --OverloadCount;
  if (OverloadCount > OverloadLimit) {
    HandleCpuOverload();
    OverloadCount = 0;
  }
}

void TDSPPLuginX::GetOutputLevels(double& left, double& right) {
  if (AudioOutputs.empty() || !Active || !Sounding) {
    LevelL *= 0.5;
    LevelR *= 0.5;
  } else {
    TAudioLockGuard lock;
    const int32_t n = BlockFrames();
    const double* b = AudioOutputs[0]->OutputSum->OutputBlock();
    double l = 0, r = 0;
    for (int32_t k = 0; k < n; ++k) {
      l += std::fabs(b[2 * k]);
      r += std::fabs(b[2 * k + 1]);
    }
    if (n > 0) {
      // The block's mean absolute value is averaged with the last level: a steady 0.4 starting
      // from 0 shows 0.2, 0.3, 0.35. The speed depends on how often this is called.
      LevelL = (l / n + LevelL) / 2;
      LevelR = (r / n + LevelR) / 2;
    }
  }
  left = LevelL;
  right = LevelR;
}

// Works in place on 2 * BlockFrames() interleaved floats in place of wired input. An inactive
// card, or one without audio inputs, leaves them unchanged and returns false.
bool TDSPPLuginX::ProcessBuffer(float* values) {
  BeginProcess();
  bool sounding = false;
  if (Active && !AudioInputs.empty()) {
    const int32_t n = 2 * BlockFrames();
    double* in = AudioInputs[0]->InputSum->MixBlock();
    for (int32_t i = 0; i < n; ++i) in[i] = values[i];
    // GatherInputs is not called here, so its results are set by hand; without Sounding,
    // PassInputToOutput would clear the outputs.
    SilentBlocks = 0;
    Sounding = true;
    if (Bypass) sounding = PassInputToOutput();
    else {
      ProcessAudio();
      ApplyOutputGain();
      sounding = true;
    }
    if (!AudioOutputs.empty()) {
      const double* out = AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t i = 0; i < n; ++i) values[i] = static_cast<float>(out[i]);
    }
  }
  Sounding = sounding;
  EndProcess();
  return sounding;
}
