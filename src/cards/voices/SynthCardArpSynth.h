#pragma once
// TSynthCardArpSynth: the layer of the two 32-step sequencers (Seq1, Seq2)
// every voice of a synth card can carry. It owns their 158 parameter kinds
// (Seq1 0-68, Seq2 69-137: 37 settings and 32 steps each; 138-157 their
// diatonic chance and key signature, and the settings kept for a composer of
// the 32-step patterns). A card maps the kinds it carries to its parameters
// (SeqKindToIndex, then BuildParamIndexMap); an unmapped layer declares and
// does nothing, so cards without step sequencers are unchanged.
//
// The voices' sequencers sit in slots 0 (Seq1) and 1 (Seq2) of a
// TDSPSynthVoice; the card's parameter changes reach every voice's object.
// Once per slice the renderer runs a voice's sequencers and then the voice
// level routine (VoiceStepHook): it turns the sequencers' outputs into the
// voice's master-gain curve in Seq1's buffer. The layers above pick their
// own routine in SelectVoiceLevelRoutine.
//
// SeqMode (the pool's sequencer note-start rule) is on while any sequencer
// of the card is powered; SeqRestartPending is set when a sequencer's power
// or its reset-on-new-note setting changes.
//
// Threads: parameter changes run under the audio lock and allocate nothing;
// the level routine runs on the rendering thread. Mapping, declaring and
// attaching sequencers to new voices run on the GUI thread.

#include <array>
#include <cstdint>
#include <vector>

#include "cards/voices/StepSeqTables.h"
#include "cards/voices/SynthLayerCard.h"

class TDSPSynthVoice;
class TDSPSequencerBase;

class TSynthCardArpSynth : public TSynthLayerCard {
 public:
  // The per-voice level routine and the card it belongs to, replaced as a whole.
  using TLevelRoutine = void (*)(TSynthCardArpSynth& card, TDSPSynthVoice& voice);
  struct TVoiceStepHook {
    TLevelRoutine Routine = nullptr;
    TSynthCardArpSynth* Card = nullptr;
    void operator()(TDSPSynthVoice& voice) const {
      if (Routine) Routine(*Card, voice);
    }
  };

  TSynthCardArpSynth();
  ~TSynthCardArpSynth() override;
  const char* ClassName() const override { return "TSynthCardArpSynth"; }

  // Maps kinds 0..137 from firstSeq on and 138..157 from firstExtra on; a
  // negative first leaves those kinds unmapped. Then BuildParamIndexMap.
  void MapSeqKinds(int32_t firstSeq, int32_t firstExtra);
  // Sizes the parameter-to-kind map to the parameter count and fills it from
  // SeqKindToIndex; marks the step group present when any kind is mapped.
  virtual void BuildParamIndexMap();
  // Sets Seq1Active/Seq2Active from the power settings and installs this
  // layer's routine; SeqMode follows.
  virtual void SelectVoiceLevelRoutine();
  // Note-length presets: unit parameter := 1 ("Tick"), length parameter :=
  // 480, 240, 120, 60, 40, 30, 20, 15 or 10 ticks for unit 0..8.
  void SetStepUnit(int32_t unit, int32_t lengthParam, int32_t unitParam);

  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void Resume(bool flag) override;
  void VoiceCreated(TVoiceBase& voice) override;

  // The kind of a parameter (-1 none) and the parameter of a kind (-1 none).
  int32_t SeqKindOf(int32_t param) const;
  int32_t SeqParam(int32_t kind) const;
  // Sequencer slot s (0..5) of a voice; null when the voice has none there.
  static TDSPSequencerBase* VoiceSequencer(TVoiceBase& voice, int32_t slot);
  // The same for a synth voice (the rendering thread's form: no type check
  // of the voice; the slots hold only this layer's sequencers).
  static TDSPSequencerBase* VoiceSequencer(TDSPSynthVoice& voice, int32_t slot);
  // Whether a voice sequencer contributes level: Seq1/Seq2 unless their power is 0, 3 or 4.
  static bool SeqContributes(const TDSPSequencerBase* s);

  // ---- fields ----
  std::array<int16_t, stepseq::kSeqKinds> SeqKindToIndex;
  std::vector<int16_t> ParamToSeqKind;
  bool StepGroupPresent = false;
  bool Seq1Active = false, Seq2Active = false;
  TVoiceStepHook VoiceStepHook;
  std::array<double, 2> SeqToPitch{};  // the card's pitch scaling of Seq1 and Seq2's pitch output

 protected:
  // Whether any sequencer of the card is powered (the layers above add theirs).
  virtual bool AnySequencerPowered() const;
  // Applies Seq kind k to sequencer s (0 Seq1, 1 Seq2) of every voice.
  void ApplySeqKind(int32_t kind);
  int32_t SeqValue(int32_t kind);
};
