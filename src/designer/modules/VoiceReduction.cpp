/*
 * Finds released voices whose watched signal has gone silent and reports them to the voice set.
 * RegisterVoiceReduction must succeed first: it points each voice's kernel at the source's block
 * and raises the voices' reduction limit. CheckVoices then counts silence per block and reports a
 * voice once per note.
 */
#include "designer/modules/VoiceReduction.h"

#include <algorithm>

#include "base/RealTime.h"
#include "designer/DesignVoices.h"
#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"

TSPVoiceReduction::TSPVoiceReduction() {
  TypeCode = kModule.Code;
  SetPortCounts(1, 0);
  auto& in = Input(0);
  in.Name = "Input";
  in.Label = "In";
  in.Description = "Voice off detection . Connect this to envelope outputs to turn voices off upon envelope completion";
  TypeLabel = "Voice Reduction";
  Caption = "VR";
  Description =
      "When the input signal reaches zero , the voice is turned off . If there are many VR processors , then the "
      "voice will only turn off when they have all detected a zero signal . Normally this gets connected to envelope "
      "signals . The signal is not changed .";
  HelpNumber = 1179;
  DrawStyle = 2;
  StateIcon = false;
  VoiceIndexed = true;
}

// A plain kernel is enough as storage: Inputs[0] is the watched block and Output holds the silence
// counter.
void TSPVoiceReduction::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPControl>(); }

void TSPVoiceReduction::KernelsCreated() {
  std::fill(std::begin(Reported_), std::end(Reported_), false);
  std::fill(std::begin(ReportedAge_), std::end(ReportedAge_), 0);
}

// SetVoiceTimeout stores its value unchecked; the range is enforced here and on loading.
void TSPVoiceReduction::ForwardRefresh() { VoiceTimeout = std::clamp(VoiceTimeout, kMinTimeout, kMaxTimeout); }

bool TSPVoiceReduction::RegisterVoiceReduction() {
  // Cleared first, so any early return below leaves CheckVoices doing nothing.
  Registered_ = false;
  auto& in = Input(0);
  if (in.Connections.empty() || in.Disabled) return false;
  auto& c = in.Connections.front();
  TSPBase* source = c.Processor;
  int port = c.Port;
  // The call may replace source and port with the real origin of the signal, so source is tested
  // again afterwards.
  if (!source || !source->GetResolvedSource(source, port, VoiceCount) || !source) return false;
  in.Resolved = true;
  c.ResolvedSource = source;
  c.ResolvedSourcePort = static_cast<int16_t>(port);
  for (int v = 0; v < VoiceCount; ++v) {
    double* buffer = nullptr;
    if (Kernels[v] && source->GetOutputBuffer(buffer, port, v) && buffer) Kernels[v]->Inputs[0] = buffer;
  }
  // Each successful call adds one to the limit of all voices, including those beyond VoiceCount.
  if (Voices)
    for (int v = 0; v < TSPVoices::kVoices; ++v) ++Voices->Voice(v).ReductionLimit;
  Registered_ = true;
  return true;
}

void TSPVoiceReduction::CheckVoices() {
  ZARVO_REALTIME_SCOPE();
  if (!Voices || !Registered_) return;
  const int32_t steps = Context->BlockSize;
  for (int i = 0; i < VoiceCount && i < TSPVoices::kVoices; ++i) {
    TSPVoice& voice = Voices->Voice(i);
    // A new note since the report: the voice may be reported again.
    if (Reported_[i] && (voice.State == 144 || voice.Age < ReportedAge_[i] || voice.ReductionCount == 0))
      Reported_[i] = false;
    if (voice.Finished || voice.State != 128) continue;
    TDSPControl* k = Kernels[i].get();
    if (!k) continue;
    double& counter = k->Output;
    // The block's first sample decides for the whole block, and only an exact zero counts as
    // silent.
    const bool silent = k->Inputs[0][0] == 0.0;
    for (int32_t n = 0; n < steps; ++n) {
      if (!silent) {
        counter = 0.0;
        continue;
      }
      // The test comes before the increment of 10 per sample. With a timeout of 10 the counter
      // reads 0, 10, 20, so a fresh count reports on the third silent sample.
      if (counter > VoiceTimeout && !Reported_[i]) {
        Reported_[i] = true;
        // A later age below this one shows that the voice has started again, which clears the flag
        // above.
        ReportedAge_[i] = voice.Age;
        voice.ReductionTick();
      }
      counter += 10.0;
    }
  }
}

double TSPVoiceReduction::SilenceCount(int voice) const {
  const TDSPControl* k = Kernel(voice);
  return k ? k->Output : 0.0;
}

// Designs older than 1.63 keep the current timeout, and nothing is read from the stream.
void TSPVoiceReduction::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  VoiceTimeout = std::clamp(ReadInt32(s), kMinTimeout, kMaxTimeout);
}

void TSPVoiceReduction::SaveToStream(TStream& s) const { WriteInt32(s, VoiceTimeout); }
