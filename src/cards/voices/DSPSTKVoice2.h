#pragma once
// The voices of the physical-model cards: the synthesizer layer's
// two-oscillator voice whose oscillator slots are played by two instrument
// models instead (the card creates them; the voice owns them). The tuned
// voice strikes its models at 440 Hz at a note start and retunes them from
// its tuners; the static voice then starts them once at the note's own
// frequency and never retunes them.
//
// Threads: built, given models and given the rate context on the GUI thread
// (models size their lines there); note handling and rendering on the audio
// thread under the audio lock, allocating nothing.

#include <array>
#include <memory>

#include "cards/voices/XSPVoice.h"
#include "dsp/physical/DSPSTKBase.h"

// A model frequency held to what the models can play: at least 1 Hz (a NaN
// too), at most 45 % of the rate; the models hold it further to their lines.
double ClampModelFrequency(double hz, double rate);

class TDSPSTK_Voice2 : public xsp::TXSPVoice<2> {
 public:
  TDSPSTK_Voice2();
  ~TDSPSTK_Voice2() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void InitNoteValues() override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;
  // The models take the velocity themselves (breath, bow or strike, and their
  // output): the voice's gain keeps the key scaling only, or a moderate touch
  // would be heard through the velocity twice, some 26 dB under a full one.
  void UpdateVelocityScaling() override;

  TDSPSTK_Instrmnt* Model(int32_t n) const { return Models[static_cast<size_t>(n)].get(); }
  void SetModel(int32_t n, std::unique_ptr<TDSPSTK_Instrmnt> m);
  double Rate() const;

  // Gives model n a frequency unless it has that one already (retuning a
  // model can cost more than a block of it).
  void TuneModel(int32_t n, double hz) {
    TDSPSTK_Instrmnt* m = Model(n);
    if (!m || ModelHz[static_cast<size_t>(n)] == hz) return;
    ModelHz[static_cast<size_t>(n)] = hz;
    m->SetFrequency(hz);
  }

  std::array<std::unique_ptr<TDSPSTK_Instrmnt>, 2> Models;
  std::array<double, 2> ModelHz{};  // the frequency each model was last given
  bool StrikeOnNote = true;  // the models are struck at a note start
  bool StrikeMode = false;   // true: only when the voice was free
};

class TDSPSTK_Voice2Static : public TDSPSTK_Voice2 {
 public:
  void InitNoteValues() override;

  std::array<float, 2> CentreNote{60.0f, 60.0f};
  std::array<float, 2> KeyTracking{1.0f, 1.0f};
};
