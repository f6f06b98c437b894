#pragma once
// "Arpeggiator": each held key plays a repeating pattern of up to four notes
// a step, eight steps 30 ticks apart (a sixteenth), each note 22.5 ticks
// long, at the song's tempo. The pattern is the card's parameters: steps 0-7
// of a 32-step table of (Pitch, Vel, Offset) per note; a Pitch p plays the
// key + p - 64, 128 none. ENV1 sets how long the pattern goes on after the
// key is let go. Its editor is its parameters as knobs on pages (the card
// has no panel of its own): the settings, then eight steps a page.
//
// Kept as declared and stored, read by nothing: Steps, Rate, Method, Octave,
// every Offset and Tune (the sent notes do not include the tuning).
//
// Threads: notes, ticks and sends on the audio thread under the audio lock;
// the pool is built on the GUI thread.

#include "cards/base/CardIdentity.h"
#include "cards/midi/SynthcardMidiBase.h"
#include "cards/voices/DSPMidiVoice.h"
#include "plugin/CardEditorPages.h"

namespace InstrArpeggiator {

class TInstrArpeggiator : public TIdentifiedCard<TInstrArpeggiator, TSynthcardMidiBase> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kLegato, kVoices, kAttack, kDecay, kSustain, kRelease, kSteps, kRate, kMethod, kOctave,
    kFirstStep, kDeclared = kFirstStep + 32 * 12, kParamCount = 428
  };
  static int32_t PitchParam(int32_t step, int32_t note) { return kFirstStep + 12 * step + 3 * note; }
  // Its own id (the card never had one; banks and lookups need one).
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrArpeggiator", .ClassName = "InstrArpeggiator.TArpeggiatorPlugin", .Kind = TCardKind::Midi,
      .DisplayName = "Arpeggiator",
      .Description = "Arpeggiator. Outputs MIDI messages to instrument plugins for arpeggiated notes.",
      .UniqueId = "MdAr", .ParamCount = kParamCount};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrArpeggiator();

  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void ProcessAudio() override;
  TEffectEditorLayout BuildEditorLayout() override;
  static std::vector<TParamPage> EditorPages();
  void FlushVoice(TVoiceBase& voice) override;
  // The per-millisecond update of one voice.
  virtual void VoiceTick(TDSPArpeggiatorVoice& voice);

 private:
  void EmitStep(TDSPArpeggiatorVoice& v);
  void SendDue(TDSPArpeggiatorVoice& v);
  void Queue(TDSPArpeggiatorVoice& v, double due, const TSynthCardEventData& e);
  template <class F>
  void ForEachEnvelope(F&& f);
};

}  // namespace InstrArpeggiator
