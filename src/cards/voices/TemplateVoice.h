#pragma once
// TTemplateVoice<N>: the voice of the template subtractive ladder. It is the
// numbered synth voice of N oscillator slots (each an oscillator and its
// diatonic tuner) with the voice's two envelopes, its four multi-mode filters
// (filter 1 left and right, filter 2 left and right) and its two shapers
// (left, right), plus what the ladder adds: three LFOs on the shared
// control-rate context, which the card steps once per control tick, their
// restart switches, and the control counter of the card's millisecond tick
// (-1 from note start and after a rate change until the first tick).
//
// Threads: built on the GUI thread; everything else on the audio thread under
// the audio lock, allocating nothing.

#include <array>
#include <cstdint>

#include "cards/voices/DSPSynthVoice.h"
#include "engine/DSPBase.h"
#include "synthesis/FMIndexLimit.h"
#include "synthesis/PhaseStageLimit.h"

template <int32_t N>
class TTemplateVoice : public TDSPSynthVoiceLevel<N, 1> {
 public:
  static constexpr int32_t kOscillators = N;

  TTemplateVoice() {
    for (TDSPOscillator& l : Lfos) {
      l.ShareRateContext();
      if (ControlRateContext) l.SetRateContext(ControlRateContext);
    }
  }
  void NoteOn(TVoiceNoteStart& note) override {
    TDSPSynthVoiceLevel<N, 1>::NoteOn(note);
    ControlCounter = -1;
    if (!note.Legato) FmPhase1 = 0.0;
    for (size_t k = 0; k < Lfos.size(); ++k)
      if (LfoReset[k]) Lfos[k].ResetPhase();
  }
  void SetRateContext(TDSPRateContext* given) override {
    TDSPSynthVoiceLevel<N, 1>::SetRateContext(given);
    ControlCounter = -1;
  }

  TDSPOscillator& Osc(int32_t n) { return this->Slots[static_cast<size_t>(n)].Osc; }
  TDSPDiatonicTune1& Tune(int32_t n) { return this->Slots[static_cast<size_t>(n)].Tune; }
  // f 0: filter 1, 1: filter 2; side 0 left, 1 right.
  TDSPMultiFilter& Filter(int32_t f, int32_t side) { return *this->Filters[static_cast<size_t>(2 * f + side)]; }
  TDSPMultiShaper1& Shaper(int32_t side) { return *this->Shapers[static_cast<size_t>(side)]; }

  std::array<TDSPOscillator, 3> Lfos;
  std::array<bool, 3> LfoReset{};
  int32_t ControlCounter = -1;
  // The FM cards' running phases and their increments per sample, and the
  // alternative FM card's stage depths (oscillator k, stage j at [3k + j]).
  double FmPhase1 = 0.0, FmPhaseInc1 = 0.0, FmPhase2 = 0.0, FmPhaseInc2 = 0.0;
  fmlimit::TSpeakingHold FmHold;  // the three-modulator chain's further hold near the top
  std::array<double, 6> ModDepth{};
  std::array<stagelimit::TTwiceRate, 2> BentTwice;  // the alternative FM card's bent waves back to the rate
};
