#pragma once
// The voices of the monophonic, organ, plucked-string and FM cards. A voice
// owns the DSP objects of one note (two multi-stage envelopes, an LFO, a
// filter, and oscillators, strings or an FM engine) and says what happens to
// them at note start, legato start, note values, release, fade and reset; the
// card renders the audio from these objects itself.
//
// Note-start bytes read (positions in TVoiceNoteStart::Retrigger): envelope
// legato mode (0 restart, 1 continue the source's course, 2 take its levels,
// other values leave the envelopes running), LFO legato mode (0 phase sync,
// 1 take the source's LFO), keep-filter flag, and the string and engine
// legato modes (0 pluck or reset, 1 and 2 take the source's state). The
// "trigger mode" is the taking voice's previous state: 2 (free) clears the
// running values.
//
// Threads: built, sized (SetOscillatorCount) and given rate contexts on the
// GUI thread; the note operations run on the audio thread and allocate nothing.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/voices/DSPSynthVoice.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "synthesis/DSPFMX.h"
#include "synthesis/DSPPluckedString.h"

inline constexpr int kMonoEnvLegatoByte = kNoteStartEnvelopes;
inline constexpr int kMonoLfoLegatoByte = 3;
inline constexpr int kMonoKeepFilterByte = 15;
inline constexpr int kMonoPluckLegatoByte = kNoteStartOscillators;
inline constexpr int kMonoFM3LegatoByte = kNoteStartOscillators;
inline constexpr int kMonoFM1LegatoByte = kNoteStartOscillators;
inline constexpr int kMonoFM2LegatoByte = kNoteStartOscillators;

// What a mono card hands its voices through SetParamBlock.
struct TMonoVoiceCardData {
  float EnvFactor = 1.0f;  // k: scales the attack and release times
};

// Lays out a voice or operator envelope: 7 stages (delay, attack, hold,
// decay, sustain, release), release stage 5, sustain stage 4.
void SetupMonoEnvelope(TEnvStages& env);

class TDSPMonoSynthVoice : public TVoiceBase {
 public:
  // How NoteOn left an envelope for InitNoteValues.
  struct TEnvMark {
    bool Restart = false;
    bool Continue = false;
    int32_t Position = 0;  // ms into the course being continued
  };

  TDSPMonoSynthVoice();
  ~TDSPMonoSynthVoice() override;

  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;
  void SyncOscillators() override;
  void NoteOff() override;
  void FadeOut() override;
  void RestartOscillators() override;
  void CopyFromSourceVoice(const TVoiceNoteStart& note) override;
  void InitNoteValues() override;
  void ResetVoice() override;

  // The card's envelope factor k (1 without card data).
  double EnvFactor() const;
  // The velocity and key scaling of the note's times.
  double TimeScaling() const { return NoteValues.ModFactor; }

  TEnvStages AmpEnv, FilterEnv;
  TDSPOscillator VoiceLfo;  // on the control-rate context
  TDSPMultiFilter VoiceFilter;
  std::array<double, 2> RunValues{};
  float AmpEnvScale = 1.0f, FilterEnvScale = 1.0f;
  bool LfoKeySync = true;
  bool FreshStart = true;
  TEnvMark AmpMark, FilterMark;

 protected:
  // Step 4 of a note start for one envelope.
  void StartEnvelope(TEnvStages& env, TEnvStages* source, TEnvMark& mark, uint8_t mode,
                     const TVoiceNoteStart& note, int32_t sourceAge);
  // Restarts or re-positions a marked envelope with the note's time factors.
  void ScaleEnvelope(TEnvStages& env, double scale, TEnvMark& mark);
  // The voice a legato start continues: the record's source, else this one.
  template <class T>
  T* SourceOf(const TVoiceNoteStart& note) {
    T* s = dynamic_cast<T*>(note.SourceVoice);
    return s ? s : dynamic_cast<T*>(this);
  }
  // Age of a voice in blocks of this voice's context.
  int32_t AgeInBlocks(int32_t age) const;
};

class TDSPMonoSynthVoice1Osc : public TDSPMonoSynthVoice {
 public:
  TDSPMonoSynthVoice1Osc();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;

  TDSPOscillator Osc2;
};

class TDSPMonoSynthVoice2Osc : public TDSPMonoSynthVoice1Osc {
 public:
  TDSPMonoSynthVoice2Osc();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;

  TDSPOscillator Osc3;
};

class TDSPMonoSynthVoiceXOsc : public TDSPMonoSynthVoice {
 public:
  static constexpr int32_t kMaxOscillators = 33;

  TDSPMonoSynthVoiceXOsc();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;
  // Replaces the oscillators by n new ones (held to 1..33). GUI thread, under
  // the audio lock while the card plays.
  void SetOscillatorCount(int32_t n);

  int32_t OscCount = 0;
  std::array<std::unique_ptr<TDSPOscillator>, kMaxOscillators> Oscillators;
};

class TDSPMonoPluckVoice : public TDSPMonoSynthVoice {
 public:
  TDSPMonoPluckVoice();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;

  TDSPPluckedString PluckString;

 protected:
  static void StartString(TDSPPluckedString& string, const TDSPPluckedString* source, uint8_t mode);
  bool TwoStrings = false;  // the two-string voice places both strings' fundamentals itself
};

class TDSPMonoPluckVoice2 : public TDSPMonoPluckVoice {
 public:
  TDSPMonoPluckVoice2();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;

  TDSPPluckedString PluckString2;
};

// The FM voices: Engine is TDSPFMX1, TDSPFMX2 or TDSPFMX with Ops operators.
template <class Engine, int Ops, int LegatoByte>
class TDSPMonoVoiceFM : public TDSPMonoSynthVoice {
 public:
  TDSPMonoVoiceFM();
  void SetRateContext(TDSPRateContext* given) override;
  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void InitNoteValues() override;
  void ResetVoice() override;

  Engine FMEngine;
  std::array<double, Ops> OpEnvScale{};
  std::array<TEnvMark, 3> OpMarks;
};

using TDSPMonoVoiceFM1 = TDSPMonoVoiceFM<TDSPFMX1, 1, kMonoFM1LegatoByte>;
using TDSPMonoVoiceFM2 = TDSPMonoVoiceFM<TDSPFMX2, 2, kMonoFM2LegatoByte>;
using TDSPMonoVoiceFM3 = TDSPMonoVoiceFM<TDSPFMX, 3, kMonoFM3LegatoByte>;

extern template class TDSPMonoVoiceFM<TDSPFMX1, 1, kMonoFM1LegatoByte>;
extern template class TDSPMonoVoiceFM<TDSPFMX2, 2, kMonoFM2LegatoByte>;
extern template class TDSPMonoVoiceFM<TDSPFMX, 3, kMonoFM3LegatoByte>;
