/*
 * Plays audio files as pooled voices that borrow their players. A note fetches a player through
 * the card's lookup and remembers its step, Render bends that step and interleaves the two
 * channels, and the note's end puts the step back. Scratch must be sized before a voice can sound,
 * which the card does when it creates a voice with a context present and again when the context
 * changes. Parameter changes either set the level at once or leave a polyphony request pending.
 */
#include "cards/voices/AudioCardBase.h"

#include <cmath>
#include <cstring>

#include "audio/WavePlayBuffer.h"
#include "base/NumberHelpers.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

// ---- voice -------------------------------------------------------------------------------

void TDSPAudioVoice::NoteOn(TVoiceNoteStart& note) {
  TVoiceBase::NoteOn(note);
  Reader = Owner && Owner->ReaderLookup ? Owner->ReaderLookup(Owner->ReaderContext, Channel, Note) : nullptr;
  // Kept as the unbent reference that Render multiplies and NoteOff restores.
  BaseStep = Reader ? Reader->Step() : 1.0;
}

void TDSPAudioVoice::NoteOff() {
  TVoiceBase::NoteOff();
  // Render leaves the bent step on the player. Without this, a note bent by 12 semitones would
  // leave step 2.0 behind, and the next one would take that as its base.
  if (Reader) Reader->SetStep(BaseStep);
  Reader = nullptr;
  State = kVoiceFree;
}

void TDSPAudioVoice::ResetVoice() {
  TVoiceBase::ResetVoice();
  Reader = nullptr;
}

// The end counts only for a positive step; at zero or below, the reader stays active.
bool TDSPAudioVoice::ReaderActive() const { return Reader && !(Reader->Step() > 0 && Reader->AtEnd()); }

void TDSPAudioVoice::SizeScratch(int32_t frames) {
  Left_.assign(static_cast<size_t>(frames), 0.0);
  Right_.assign(static_cast<size_t>(frames), 0.0);
}

void TDSPAudioVoice::Render(double* out, int32_t frames) {
  // A block longer than the scratch gives silence instead of writing past it.
  if (!ReaderActive() || frames > static_cast<int32_t>(Left_.size())) {
    std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
    return;
  }
  Reader->SetStep(BaseStep * BendRatio);
  Reader->RenderInto(Left_.data(), Right_.data(), frames);
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = Left_[static_cast<size_t>(i)];
    out[2 * i + 1] = Right_[static_cast<size_t>(i)];
  }
}

// ---- card --------------------------------------------------------------------------------

TAudioCardBase::TAudioCardBase() {
  Category = kCategoryInstrument;
  Version = 1;
  SetParameterCount(kParamTotal);
  PolyphonyParam = kVoices;
}

void TAudioCardBase::DeclareParams() {
  TInstrumentCardBase::DeclareParams();
  // Without room for the highest index, neither row is declared.
  if (!IsParamIndex(kVoices)) return;
  static constexpr TParamRow kRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Audio file gain", .Kind = TParamKind::FaderGain, .Min = -1502,
       .Max = 1502, .Default = 1000},
      {.Index = kVoices, .Name = "Voices", .Description = "Audio files that play at once", .Kind = TParamKind::Number,
       .Min = 1, .Max = 64, .Default = 8},
  };
  DeclareParamRows(*this, kRows);
}

void TAudioCardBase::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  if (index == kGain) {
    VoiceParams.Level = static_cast<float>(FaderToGain(GetParamInt(kGain) * 0.001));
  } else if (index == kVoices) {
    const int32_t n = GetParamInt(kVoices);
    // The change is only requested here; the voices are not touched.
    if (n >= 1 && n != Polyphony) {
      RequestedPolyphony = n;
      PolyphonyChanged = true;
    }
  }
}

void TAudioCardBase::SetRateContext(TDSPRateContext* given) {
  TVoicePoolCardBase::SetRateContext(given);
  for (auto& v : Voices)
    if (v) static_cast<TDSPAudioVoice&>(*v).SizeScratch(BlockFrames());
}

std::unique_ptr<TVoiceBase> TAudioCardBase::CreateVoice(int16_t) { return std::make_unique<TDSPAudioVoice>(); }

void TAudioCardBase::VoiceCreated(TVoiceBase& voice) {
  auto& v = static_cast<TDSPAudioVoice&>(voice);
  v.Owner = this;
  // With no context yet, the scratch stays empty and Render gives silence until SetRateContext
  // sizes it.
  if (Context) v.SizeScratch(BlockFrames());
}

// 0 semitones gives 1, 12 gives 2 and -12 gives 0.5.
double TAudioCardBase::BendRatio() const { return std::pow(2.0, BendSemitones / 12.0); }

std::string TAudioCardBase::ParamDisplay(int32_t index, double value) const {
  if (!IsParamIndex(index)) return "---";
  const TParamDescriptor& d = Descriptor(index);
  std::string text;
  FormatParamValue(d.Kind, text, value, d.MinValue, d.MaxValue);
  return text;
}
