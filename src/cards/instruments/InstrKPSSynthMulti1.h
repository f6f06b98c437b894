#pragma once
// "Multistring": plucked strings. Every note sounds four delay-line strings
// (loops fed back with a gain below 1), each driven by three wave exciters
// during its first samples; three free-running LFOs, sampled when a note
// starts, spread pitch, loop gain, attack and excitation over the strings and
// move each string's pan while it sounds. Nine note slots of the card's own;
// a tenth note is dropped. A note ends when all four strings have been quiet
// for more than 2048 samples. No effect chain: the strings go straight to the
// output.
//
// The pitch bend and its range, the exciter and LFO wave shapes and the two
// filter groups are declared, stored and shown but change nothing.
//
// A fractional string plays its exact period: a loop of whole samples with a
// lowpass and an allpass whose delays at the fundamental make up the rest.
// (Reading between two samples and writing back to a whole one left the top
// keys' strings some 3 cents sharp.)
//
// The exciters write a part of one cycle into the loop, so every string
// carries a large DC offset: each string's output passes two DC blockers
// (the offset dies away with the loop, and one left a high key's note some
// -44 dBFS of it), two octaves under the string's fundamental and no lower
// than 20 Hz: a high key's short loop folds the whole excitation into a few
// samples, its tone dies long before its offset, and at 20 Hz the offset's
// trail outlasted the tone. A
// note's level follows its velocity, and the card sits 12 dB down (its
// output trim); the attacks of a chord at full velocity, which add in phase,
// pass a soft knee that holds them below full scale.
//
// Threads: notes and render on the audio thread under the audio lock. The
// delay lines are sized for the lowest pitch when the rate is set (GUI
// thread, under the audio lock), so a note start only clears them.

#include <array>
#include <cstdint>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoCardSupport.h"
#include "plugin/CardEditorPages.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/oscillators/DSPBaseOscillator.h"

namespace InstrKPSSynthMulti1 {

constexpr int32_t kStrings = 4, kExciters = 3, kLfos = 3, kNoteSlots = 9;
constexpr int32_t kQuietLimit = 2048;
constexpr double kOutputTrim = 0.25;  // -12 dB

struct TKSNote {
  std::array<std::vector<double>, kStrings> Buffer;
  std::array<double, kStrings> Position{}, Period{}, Step{}, LoopGain{}, CurrentPan{};
  // The output's two DC blockers per string (last input and output of
  // each, and their pole), and the note's gain from its velocity.
  std::array<double, kStrings> DcIn{}, DcOut{}, DcIn2{}, DcOut2{}, DcPole{};
  // A fractional string's loop: a line of LineLength whole samples, then a
  // two-point lowpass (its last input) and a first-order allpass (its
  // coefficient, last input and output) that add the period's fraction.
  std::array<double, kStrings> TapLast{}, AllpassCoef{}, AllpassIn{}, AllpassOut{};
  std::array<int32_t, kStrings> LineLength{};
  double VelocityGain = 1.0;
  std::array<int32_t, kStrings> LoopLength{}, AttackLength{}, AttackCount{}, ExciteCount{}, QuietCount{};
  std::array<std::array<double, kExciters>, kStrings> ExcitePhase{}, ExciteAmount{};
  std::array<bool, kStrings> Finished{}, Fractional{};
  std::array<int16_t, kExciters> ExciteSpan{};
  std::array<double, kExciters> ExciteIncrement{};
  int8_t Key = 0;
  uint8_t Velocity = 0;
  int32_t ReleaseState = 0;
  bool Started = false;
  bool Used = false;  // the slot holds a note
};

class TInstrKPSSynthMulti1 : public TIdentifiedCard<TInstrKPSSynthMulti1, TVoicePoolCardBase>,
                             public TEffectEditorSource {
 public:
  enum : int32_t {
    kPitchBend = 10, kBendRange = 11, kNoteOffSustain = 12, kLevel = 13, kPan = 17, kExciteWave = 21,
    kExciteShape = 24, kExciteTone = 27, kExciteLength = 30, kAttack = 33, kRelease = 37, kReleaseScale = 41,
    kTune = 45, kFinetune = 49, kStringExcite = 53, kFractional = 65, kFilter1 = 69, kFilter2 = 80,
    kLfoFrequency = 91, kLfoWave = 94, kLfoShape = 97, kExciteToneLfo = 100, kExciteLengthLfo = 109,
    kPitchLfo = 118, kPanLfo = 130, kExciteLfo = 142, kReleaseLfo = 178, kAttackLfo = 190, kParamCount = 202
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrKPSSynthMulti1", .ClassName = "InstrKPSSynthMulti1.TSynthCardInstrument",
      .Kind = TCardKind::Instrument, .DisplayName = "Multistring", .Description = "Plucked string emulation",
      .HelpContext = 1234, .UniqueId = "Kpsm", .ParamCount = kParamCount};

  TInstrKPSSynthMulti1();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  // The editor: the parameters on switched pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override;
  void ProcessAudio() override;

  // Delay-line room for the lowest pitch at a rate.
  static int32_t LongestLine(int32_t rate);

  // ---- working values (indices 0-based: string s, exciter r, LFO l) ----
  double NoteOffDamping = 0;
  std::array<double, kStrings> StringLevel{}, StringPan{}, StringRelease{}, StringReleaseScale{}, StringFinetune{};
  std::array<uint8_t, kExciters> ExciteWave{};
  std::array<double, kExciters> ExciteStep{};
  std::array<int16_t, kExciters> ExciteLength{};
  std::array<int32_t, kStrings> StringAttack{};
  std::array<int8_t, kStrings> StringTune{};
  std::array<std::array<double, kExciters>, kStrings> StringExcite{};
  std::array<bool, kStrings> StringFractional{};
  std::array<double, kLfos> LfoStep{}, LfoPhase{}, LfoValue{};
  std::array<uint8_t, kLfos> LfoWave{};
  std::array<std::array<double, kLfos>, kExciters> ExciteToneLfo{}, ExciteLengthLfo{};
  std::array<std::array<double, kLfos>, kStrings> PitchLfo{}, PanLfo{}, ReleaseLfo{}, AttackLfo{};
  std::array<std::array<std::array<double, kLfos>, kExciters>, kStrings> ExciteLfo{};
  // The card-wide pitch offset the note start adds; nothing sets it.
  double PitchOffset = 0;

  std::array<TKSNote, kNoteSlots> Notes;

 private:
  void SizeLines();
  void StartNote(TKSNote& note);
  void RenderString(TKSNote& note, int32_t s, double* out, int32_t frames);
  void LimitPeaks(double* out, int32_t count);
  TOscRandom Random;
  monocard::TRackSeed NoiseSeed;  // Random's seed follows the card's place in the rack
};

}  // namespace InstrKPSSynthMulti1
