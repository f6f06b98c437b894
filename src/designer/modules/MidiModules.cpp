#include "designer/modules/MidiModules.h"

#include <algorithm>
#include <cstdio>

#include "base/RealTime.h"
#include "designer/DesignMaster.h"
#include "designer/DesignVoices.h"
#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {
std::string FloatText(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}
}  // namespace

// ---- base -------------------------------------------------------------------------------

TSPMidiProcessor::TSPMidiProcessor(int32_t typeCode, const char* label, const char* outputLabel, int32_t help) {
  TypeCode = typeCode;
  PerVoice = false;
  SetPortCounts(0, 1);
  Output(0).Label = outputLabel;
  TypeLabel = Caption = label;
  HelpNumber = help;
}

void TSPMidiProcessor::Publish(double value) {
  PushData.Value = value;
  if (OwnBuffers[0]) std::fill(OwnBuffers[0].get(), OwnBuffers[0].get() + Context->PaddedBlock, value);
  PushToConsumersAllVoices(PushData, 0);
}

// ---- note modules -------------------------------------------------------------------------

TSPVoicedMidiProcessor::TSPVoicedMidiProcessor(int32_t typeCode, const char* label, const char* outputLabel,
                                               int32_t help)
    : TSPMidiProcessor(typeCode, label, outputLabel, help) {
  PerVoice = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

void TSPVoicedMidiProcessor::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPControl>(); }

bool TSPVoicedMidiProcessor::GetOutputBuffer(double*& buffer, int, int voice) {
  const int k = VoiceIndexed && voice >= 0 && voice < VoiceCount ? voice : 0;
  if (k >= VoiceCount || !Kernels[k] || !Kernels[k]->OutputBuffer) return false;
  buffer = Kernels[k]->OutputBuffer;
  return true;
}

void TSPVoicedMidiProcessor::PrecomputeNonCritical() {
  ZARVO_REALTIME_SCOPE();
  if (!Voices) return;
  for (int i = 0; i < VoiceCount && i < TSPVoices::kVoices; ++i) {
    const TSPVoice& voice = Voices->Voice(i);
    if (voice.Note < LowKey || voice.Note > HighKey) continue;
    double value = 0.0;
    if (!VoiceValue(i, value)) continue;
    TDSPControl* k = Kernels[i].get();
    if (!k) continue;
    if (k->OutputBuffer) k->FillBuffer(k->OutputBuffer, value);
    k->Output = value;
    PushData.Voice = static_cast<int16_t>(i);
    PushData.Value = value;
    PushToConsumers(PushData, 0);
  }
}

void TSPVoicedMidiProcessor::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  LowKey = ReadInt16(s);
  HighKey = ReadInt16(s);
}

void TSPVoicedMidiProcessor::SaveToStream(TStream& s) const {
  WriteInt16(s, LowKey);
  WriteInt16(s, HighKey);
}

TSPNotePitch::TSPNotePitch() : TSPVoicedMidiProcessor(kModule.Code, "NotePitch", "P", 1166) {
  Description = "Outputs the pitch of a note for a voice - normally between 0..127";
}

bool TSPNotePitch::VoiceValue(int voice, double& value) {
  value = Voices->Voice(voice).Note;
  return true;
}

TSPGate::TSPGate() : TSPVoicedMidiProcessor(kModule.Code, "NoteGate", "G", 1167) {
  Description = "Outputs 1 when a note is on , otherwise 0 .";
}

bool TSPGate::VoiceValue(int voice, double& value) {
  const TSPVoice& v = Voices->Voice(voice);
  if (v.State == 128) Held_ = 0.0;
  else if (v.State == 144) Held_ = UseVelocity ? v.Velocity : 1.0;
  value = Held_;
  return true;
}

void TSPGate::LoadFromStream(TStream& s, const std::string& version) {
  TSPVoicedMidiProcessor::LoadFromStream(s, version);
  if (VersionAtLeast(version, "1.63")) UseVelocity = ReadByte(s);
}

void TSPGate::SaveToStream(TStream& s) const {
  TSPVoicedMidiProcessor::SaveToStream(s);
  WriteByte(s, UseVelocity);
}

TSPNoteVelocity::TSPNoteVelocity() : TSPVoicedMidiProcessor(kModule.Code, "NoteVelocity", "V", 1168) {
  Description = "Midi velocity (0..127) , scaled to between 0 and 1";
}

bool TSPNoteVelocity::VoiceValue(int voice, double& value) {
  const TSPVoice& v = Voices->Voice(voice);
  if (v.State == 144 && RespondToNoteOn) Held_ = v.NoteOnVelocity;
  else if (v.State != 144 && RespondToNoteOff) Held_ = UseOnVelocityForOff ? v.NoteOnVelocity : v.Velocity;
  else return false;
  value = Held_;
  return true;
}

void TSPNoteVelocity::LoadFromStream(TStream& s, const std::string& version) {
  TSPVoicedMidiProcessor::LoadFromStream(s, version);
  if (VersionBefore(version, "1.63")) return;
  RespondToNoteOn = ReadByte(s);
  RespondToNoteOff = ReadByte(s);
  UseOnVelocityForOff = ReadByte(s);
}

void TSPNoteVelocity::SaveToStream(TStream& s) const {
  TSPVoicedMidiProcessor::SaveToStream(s);
  WriteByte(s, RespondToNoteOn);
  WriteByte(s, RespondToNoteOff);
  WriteByte(s, UseOnVelocityForOff);
}

// ---- controllers ------------------------------------------------------------------------------

TSPMidiControllerBase::TSPMidiControllerBase(int32_t typeCode, TKind kind, const char* label, int32_t help,
                                             float minValue, float maxValue)
    : TSPMidiProcessor(typeCode, label, "O", help), Kind_(kind) {
  SetMinText(FloatText(minValue));
  SetMaxText(FloatText(maxValue));
}

void TSPMidiControllerBase::SetMinText(const std::string& text) {
  MinText = CutTo8BitLength(text, kMaxTextLength);
  MinValue = SafeStrToFloat(MinText);
}

void TSPMidiControllerBase::SetMaxText(const std::string& text) {
  MaxText = CutTo8BitLength(text, kMaxTextLength);
  MaxValue = SafeStrToFloat(MaxText);
}

int32_t TSPMidiControllerBase::HighestNumber() const {
  switch (Kind_) {
    case kController: return 127;
    case kRpn:
    case kNrpn: return 16383;
    default: return 0;
  }
}

void TSPMidiControllerBase::PrecomputeNonCritical() {
  ZARVO_REALTIME_SCOPE();
  double raw = 0.0, low = 0.0, high = 127.0;
  if (Master) switch (Kind_) {
      case kController: raw = Master->ControllerValue(ControllerNumber); break;
      case kRpn: raw = std::max(0, Master->RpnValue(ControllerNumber)); high = 16383.0; break;
      case kNrpn: raw = std::max(0, Master->NrpnValue(ControllerNumber)); high = 16383.0; break;
      case kPitchBend: raw = Master->PitchBend; low = -8192.0; high = 8191.0; break;
    }
  else if (Kind_ == kRpn || Kind_ == kNrpn) high = 16383.0;
  else if (Kind_ == kPitchBend) low = -8192.0, high = 8191.0;
  const double min = MinValue, max = MaxValue;
  LastValue = min + (max - min) * (raw - low) / (high - low);
  Publish(LastValue);
}

void TSPMidiControllerBase::ForwardRefresh() {
  if (MaxValue <= MinValue) {
    MaxValue = MinValue + 1.0f;
    MaxText = FloatText(MaxValue);
  }
  const float span = MaxValue - MinValue;
  if (span > -0.001f && span < 0.001f) {
    MaxValue = MinValue + 0.01f;
    MaxText = FloatText(MaxValue);
  }
  if (Kind_ != kPitchBend && (ControllerNumber < 0 || ControllerNumber > HighestNumber())) ControllerNumber = 0;
}

void TSPMidiControllerBase::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  ControllerNumber = ReadInt32(s);
  // An out-of-range number would listen to nothing: it reads as 0, as the properties dialog leaves it.
  if (Kind_ != kPitchBend && (ControllerNumber < 0 || ControllerNumber > HighestNumber())) ControllerNumber = 0;
  if (VersionBefore(version, "1.72")) {
    float lo = 0.0f, hi = 0.0f;
    s.ReadBuffer(&lo, 4);
    s.ReadBuffer(&hi, 4);
    MinValue = lo;
    MaxValue = hi;
    MinText = FloatText(lo);
    MaxText = FloatText(hi);
    return;
  }
  std::string text;
  ReadByteStrFromStream(s, text);
  SetMinText(text);
  ReadByteStrFromStream(s, text);
  SetMaxText(text);
}

void TSPMidiControllerBase::SaveToStream(TStream& s) const {
  WriteInt32(s, ControllerNumber);
  WriteByteStrToStream(s, MinText);
  WriteByteStrToStream(s, MaxText);
}

// ---- host values ---------------------------------------------------------------------------------

TSPHostValue::TSPHostValue(int32_t typeCode, TKind kind, const char* label, int32_t help, const char* description)
    : TSPMidiProcessor(typeCode, label, "O", help), Kind_(kind) {
  Description = description;
}

void TSPHostValue::PrecomputeNonCritical() {
  ZARVO_REALTIME_SCOPE();
  double v = 0.0;
  switch (Kind_) {
    case kTickLength: v = Master ? Master->TickLength : 5.0; break;
    case kBeatsPerMeasure: v = Master ? Master->BeatsPerMeasure : 4.0; break;
    case kBeatValue: v = Master ? Master->BeatValue : 4.0; break;
    case kSampleRate: v = Context->SampleRate; break;
    case kTempo:
      v = Master ? Master->Tempo : 100.0;
      if (IncludeTempoPercent) v = v * (Master ? Master->TempoPercent : 100.0) / 100.0;
      break;
  }
  Publish(v);
}

void TSPHostValue::LoadFromStream(TStream& s, const std::string& version) {
  if (Kind_ == kTempo && VersionAtLeast(version, "1.63")) IncludeTempoPercent = ReadByte(s);
}

void TSPHostValue::SaveToStream(TStream& s) const {
  if (Kind_ == kTempo) WriteByte(s, IncludeTempoPercent);
}

// ---- factory -------------------------------------------------------------------------------------

std::unique_ptr<TSPBase> CreateMidiModule(int32_t code) {
  using C = TSPMidiControllerBase;
  using H = TSPHostValue;
  std::unique_ptr<TSPBase> p;
  switch (code) {
    case mcGate: return std::make_unique<TSPGate>();
    case mcNoteVelocity: return std::make_unique<TSPNoteVelocity>();
    case mcNotePitch: return std::make_unique<TSPNotePitch>();
    case mcPitchBend: {
      auto c = std::make_unique<C>(mcPitchBend, C::kPitchBend, "Pitchbend", 1172, -2.0f, 2.0f);
      c->Description =
          "Pitchbend with adjustable range - The output is the Pitchbend amount for the plugin hosting the design, "
          "scaled to a range that can be set in the properties";
      return c;
    }
    case mcMidiController:
      return std::make_unique<C>(mcMidiController, C::kController, "MidiController", 1169, 0.0f, 127.0f);
    case mcMidiRpn: {
      auto c = std::make_unique<C>(mcMidiRpn, C::kRpn, "MidiRPN", 1170, 0.0f, 16383.0f);
      c->Description = "Registered Parameter Number";
      return c;
    }
    case mcMidiNrpn: {
      auto c = std::make_unique<C>(mcMidiNrpn, C::kNrpn, "MidiNRPN", 1171, 0.0f, 16383.0f);
      c->Description =
          "Non registered parameter Number - This can be used to synchronise to the fading of a plugin connection "
          "volume";
      return c;
    }
    case mcTickLength:
      return std::make_unique<H>(mcTickLength, H::kTickLength, "TickLength", 1173,
                                 "The length, in milliseconds, of a midi tick at the current tempo for 480 TPQN.");
    case mcBeatsPerMeasure:
      return std::make_unique<H>(mcBeatsPerMeasure, H::kBeatsPerMeasure, "BeatsPerMeasure", 1174,
                                 "Beats Per Measure at current position in song");
    case mcBeatValue:
      return std::make_unique<H>(mcBeatValue, H::kBeatValue, "BeatValue", 1175,
                                 "Beat Value at current position in song");
    case mcSampleRate:
      return std::make_unique<H>(mcSampleRate, H::kSampleRate, "Samplerate", 1176,
                                 "The Samplerate of the selected wave-out device for the synthesizer");
    case mcTempo:
      return std::make_unique<H>(
          mcTempo, H::kTempo, "Tempo", 1177,
          "Tempo at current position in song with option to include tempo percentage modifier as well");
    default: return p;
  }
}
