/*
 * Renders one stereo block by summing the sounding voices and the input routed from the rack into
 * the first output port. SetRateContext has to size both work buffers before a block can sound.
 * Process flushes the queued MIDI first, so that its notes count for the block about to be
 * rendered, then calls ProcessAudio, which leaves its verdict in BlockHasSound for the gain step
 * and the return value.
 */
#include "cards/hosts/AudioInputCard.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"
#include "engine/InputPortBuffers.h"

TAudioCard1::TAudioCard1() {
  DisplayName = kIdentity.DisplayName;
  SecondName = DisplayName;
  Author = "Tallowmarsh";
  Description = kIdentity.Description;
  Category = kCategoryInstrument;
  Version = 1;
  HelpContext = kIdentity.HelpContext;
  UseParamPagesEditor(*this, 467, 100);
}

void TAudioCard1::DeclareParams() {
  TAudioCardBase::DeclareParams();
  if (!IsParamIndex(kVoices)) return;
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(*this),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Read by both DeclareParams and BuildEditorLayout, so the placed controls and the panels come
// from one list.
std::vector<TParamPage> TAudioCard1::EditorPages() { return {ParamRangePage("Audio", {{kGain, kVoices}})}; }

TEffectEditorLayout TAudioCard1::BuildEditorLayout() { return ParamPagesLayout(*this, GetDisplayName(), EditorPages()); }

void TAudioCard1::SetRateContext(TDSPRateContext* given) {
  TAudioCardBase::SetRateContext(given);
  InputBuffer.assign(2 * static_cast<size_t>(Context->PaddedBlock), 0.0);
  Routed_.assign(2 * static_cast<size_t>(BlockFrames()), 0.0f);
}

bool TAudioCard1::Process() {
  ZARVO_REALTIME_SCOPE();
  FlushMidiQueue();
  StartCpuTiming();
  bool result = false;
  if (Active) {
    ProcessAudio();
    if (BlockHasSound) ApplyOutputGain();
    result = BlockHasSound;
  }
  OutputSounding = Sounding = result;
  StopCpuTiming();
  return result;
}

void TAudioCard1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  BlockHasSound = false;
  if (AudioOutputs.empty() || InputBuffer.empty()) return;
  const int32_t b = BlockFrames();
  const size_t values = 2 * static_cast<size_t>(b);
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, values * sizeof(double));
  double* in = InputBuffer.data();
  const double ratio = BendRatio();
  for (auto& p : Voices) {
    auto* v = static_cast<TDSPAudioVoice*>(p.get());
    if (!v || v->State == kVoiceFree || !v->ReaderActive()) continue;
    v->BendRatio = ratio;
    // Cleared for each voice, so one that fills only part of the block adds silence for the rest,
    // not what the voice before it left there.
    std::memset(in, 0, values * sizeof(double));
    v->Render(in, b);
    for (size_t i = 0; i < values; ++i) out[i] += in[i];
  }
  // Without a rack link, or with Routed_ shorter than the block, the voices play alone.
  if (RackLink && Routed_.size() >= values) {
    std::memset(Routed_.data(), 0, values * sizeof(float));
    TSPPortReadRequest request;
    request.Buffer = Routed_.data();
    request.ValueCount = static_cast<int32_t>(values);
    request.ByteCount = static_cast<int32_t>(values * sizeof(float));
    RackLink->AddRoutedInput(request, *this);
    for (size_t i = 0; i < values; ++i) out[i] += Routed_[i];
  }
  for (size_t i = 0; i < values; ++i)
    if (std::fabs(out[i]) > 0.00001) {
      BlockHasSound = true;
      break;
    }
  // The level follows the sound test, so a card turned down to 0 still reports sound while its
  // unscaled sum exceeds 0.00001.
  const double level = VoiceParams.Level;
  for (size_t i = 0; i < values; ++i) out[i] *= level;
}

std::unique_ptr<TDSPPLuginX> CreateAudioInputCard() { return std::make_unique<TAudioCard1>(); }
