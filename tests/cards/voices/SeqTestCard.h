/*
 * Renders polyphonic sine voices so that tests can hear the step sequencers as a gain and look up
 * the Marp's events in a log. A test feeds notes with Note and settings with Set; Run then
 * processes blocks under the audio lock and delivers GUI posts after releasing it. Within a block
 * the Marp goes first, then the voice count, then each busy voice runs its sequencers, envelope
 * and oscillator into one mono mix, which the render and output stages take over.
 */
#pragma once
// A card on the step-sequencer layers for the tests: sine voices through one
// ADSR, Seq1/Seq2, the Marp and four Seq64 blocks. Parameters: 0..9 the
// card's, 10 attack, 11 decay, 12 sustain, 13 release, 14 polyphony, then
// the Seq1/Seq2 kinds 0-137 at 15, kinds 138-157 at 153, the Marp at 173 and
// the Seq64 blocks at 660 (2136 in all). The events the Marp sends are kept
// in Sent with their block numbers (reserved ahead: the audio thread never
// grows them).
//
// Threads: as any card; construct, rate-set and destroy on the test's thread.

#include <cmath>
#include <memory>
#include <vector>

#include "base/NumberHelpers.h"
#include "engine/AudioLock.h"
#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "synthesis/DSPSequencer.h"
#include "ui/xsMusic.h"

// The oscillator is a point (Cos, Sin) on the unit circle, turned by (StepCos, StepSin) for each
// sample, so trigonometric calls are needed only when the note changes.
class TSeqSineVoice : public TDSPSynthVoice {
 public:
  double Cos = 1.0, Sin = 0.0, StepCos = 1.0, StepSin = 0.0;
  // Note for which the step pair was computed; -1 is no MIDI key, so the first block of a new
  // voice computes it.
  int16_t StepNote = -1;
  void NoteOn(TVoiceNoteStart& note) override {
    TDSPSynthVoice::NoteOn(note);
    // A voice that was still busy keeps its phase; setting it back to zero in mid-cycle would
    // click.
    if (note.PreviousState == kVoiceFree) {
      Cos = 1.0;
      Sin = 0.0;
    }
  }
};

class TSeqTestCard : public TSynthCardSeq64Synth {
 public:
  static constexpr int32_t kAttack = 10, kDecay = 11, kSustain = 12, kRelease = 13, kVoices = 14;
  static constexpr int32_t kFirstSeq = 15, kFirstSeqExtra = 153, kFirstMarp = 173, kFirstSeq64 = 660;
  // Four Seq64 blocks are counted whatever seq64Count is, so the parameter numbers are the same
  // for each card a test builds.
  static constexpr int32_t kParamCount = kFirstSeq64 + 4 * stepseq::kSeq64Kinds;

  explicit TSeqTestCard(TDSPRateContext* context, int32_t seq64Count = 4, bool marp = true, int32_t polyphony = 8) {
    if (ChordTable.empty()) BuildChordTable();
    DisplayName = "SeqTestCard";
    SetUniqueId('S', 'q', 'T', 'c');
    Version = 12;
    SetParameterCount(kParamCount);
    PolyphonyParam = kVoices;
    SharedBlock = &Shared;
    Seq64Count = seq64Count;
    MapSeqKinds(kFirstSeq, kFirstSeqExtra);
    // Without the Marp its kinds get -1 as their first parameter, but the Seq64 blocks still start
    // at 660.
    MapParamKinds(marp ? kFirstMarp : -1, kFirstSeq64);
    BuildParamIndexMap();
    Initialize();
    SetRateContext(context);
    SetParamValue(kVoices, polyphony);
    ApplyAllParameters();
    SetPolyphony(polyphony);
    DeliverPostsToGui();
    Sent.reserve(1 << 20);
    SentBlock.reserve(1 << 20);
  }
  const char* ClassName() const override { return "TSeqTestCard"; }

  void DeclareParams() override {
    TSynthCardSeq64Synth::DeclareParams();
    DeclareParam(59, Descriptor(kAttack), "Attack", 0, 2, 0, 5000, "Attack time");
    DeclareParam(59, Descriptor(kDecay), "Decay", 0, 50, 0, 5000, "Decay time");
    DeclareParam(59, Descriptor(kSustain), "Sustain", 0, 700, 0, 1000, "Sustain level");
    DeclareParam(59, Descriptor(kRelease), "Release", 0, 20, 0, 5000, "Release time");
    DeclareParam(8, Descriptor(kVoices), "Voices", 0, 8, 1, 64, "Voice count");
    LoadDefaults();
  }
  void CtrlChanged(int32_t index) override {
    TSynthCardSeq64Synth::CtrlChanged(index);
    if (index >= kAttack && index <= kRelease) {
      for (auto& p : Voices) ApplyEnvelope(static_cast<TSeqSineVoice&>(*p));
    } else if (index == kVoices) {
      const int32_t n = GetParamInt(kVoices);
      // Only a request is left here, since this may run on the audio thread, where the pool must
      // not be rebuilt. An unchanged count asks for nothing.
      if (n != Polyphony && n >= 1) {
        RequestedPolyphony = n;
        PolyphonyChanged = true;
      }
    }
  }
  void ApplyEnvelope(TSeqSineVoice& v) {
    v.Env1.SetAttack(GetParamValue(kAttack));
    v.Env1.SetDecay(GetParamValue(kDecay));
    // Sustain is stored as 0..1000 and scaled to 0..1: the default 700 gives a level of 0.7. The
    // times go in as stored.
    v.Env1.SetSustain(GetParamValue(kSustain) * 0.001);
    v.Env1.SetRelease(GetParamValue(kRelease));
  }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override {
    SetVoicesCreateDspObjects(false);
    auto v = std::make_unique<TSeqSineVoice>();
    SetVoicesCreateDspObjects(true);
    return v;
  }
  void VoiceCreated(TVoiceBase& voice) override {
    TSynthCardSeq64Synth::VoiceCreated(voice);
    // A voice made later, as in a polyphony change, needs the present settings at once;
    // CtrlChanged reaches only voices that exist when a parameter moves.
    ApplyEnvelope(static_cast<TSeqSineVoice&>(voice));
  }
  void SetRateContext(TDSPRateContext* given) override {
    TSynthCardSeq64Synth::SetRateContext(given);
    // The base call comes first because the size is read from Context, not from the argument.
    // ProcessAudio needs at least SamplesPerMs values here.
    EnvBuffer.assign(static_cast<size_t>(Context->SamplesPerMs) + 64, 0.0);
  }
  void TempoChanged() override {
    TSynthCardSeq64Synth::TempoChanged();
    SetSongClockTempo(Shared.SongClock, Tempo > 0 ? Tempo : 120.0);
  }
  void SendMarpEvent(const TSynthCardEventData& event) override {
    // Once the reserved room is full, events still go on to the base but are no longer recorded.
    // Both vectors grow together, so one index serves both.
    if (Sent.size() < Sent.capacity()) {
      Sent.push_back(event);
      SentBlock.push_back(Blocks);
    }
    TSynthCardSeq64Synth::SendMarpEvent(event);
  }

  void ProcessAudio() override {
    // Raised before the Marp runs, so an event it sends in the first block is recorded with 1.
    ++Blocks;
    RunMarp();
    UpdateVoiceCount();
    const int32_t n = Context->SamplesPerMs;
    double* mix = WorkLeft;
    for (int32_t i = 0; i < n; ++i) mix[i] = 0.0;
    BlockHasSound = false;
    double* env = EnvBuffer.data();
    for (auto& p : Voices) {
      auto& v = static_cast<TSeqSineVoice&>(*p);
      if (v.State == kVoiceFree) continue;
      BlockHasSound = true;
      // The sequencers run before the mix loop reads the first one's Buffer as gain; a voice
      // without that sequencer plays at gain 1.
      for (auto& s : v.Sequencers)
        if (s) static_cast<TDSPSequencerBase&>(*s).ProcessSample();
      VoiceStepHook(v);
      const TDSPSequencerBase* s1 = VoiceSequencer(v, 0);
      if (v.StepNote != v.Note) {
        // Angle per sample in radians: 440 Hz at a rate of 48000 gives about 0.0576.
        const double w = 6.283185307179586 * NoteToFreq(v.Note) * Context->InvRate;
        v.StepCos = std::cos(w);
        v.StepSin = std::sin(w);
        v.StepNote = v.Note;
      }
      v.Env1.ProcessBuffer(env);
      double c = v.Cos, s = v.Sin;
      for (int32_t i = 0; i < n; ++i) {
        const double gain = s1 ? s1->Buffer[static_cast<size_t>(i)] : 1.0;
        mix[i] += s * env[i] * gain * 0.25;
        // c2 holds the new cosine until the sine has been computed from the old one.
        const double c2 = c * v.StepCos - s * v.StepSin;
        s = s * v.StepCos + c * v.StepSin;
        c = c2;
      }
      // Rounding slowly moves the point off the circle; this approximates 1 / sqrt(c*c + s*s) near
      // 1. A squared radius of 1.002 gives g = 0.999 and comes back to about 0.999997.
      const double g = 1.5 - 0.5 * (c * c + s * s);
      v.Cos = c * g;
      v.Sin = s * g;
      v.Age += n;
      v.FirstBlockMark = 0;
      // A voice whose gate is still on stays busy even if its envelope has sunk to zero.
      if (v.Env1.Gate <= 0 && v.Env1.Counter >= v.Env1.ReleaseCount) EndVoice(v);
    }
    for (int32_t i = 0; i < n; ++i) WorkRight[i] = mix[i];
    RenderBlock();
    RenderOutputStage();
  }

  // Parameter of a Seq64 setting j of sequencer s (0..3), of Marp kind k, of Seq kind k.
  static constexpr int32_t Seq64Param(int32_t s, int32_t j) { return kFirstSeq64 + stepseq::kSeq64Kinds * s + j; }
  static constexpr int32_t MarpParam(int32_t k) { return kFirstMarp + k; }
  // Kind 137 lands on 152, kind 138 on 153 and kind 157 on 172, right below the Marp.
  static constexpr int32_t SeqParamOf(int32_t k) { return k < 138 ? kFirstSeq + k : kFirstSeqExtra + k - 138; }

  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    SetParamValue(index, value);
  }
  void Note(int key, int velocity, int channel = 0) {
    // Velocity 0 or less is sent as a note-off. Unlike Set, this takes no lock of its own.
    MidiIn(TSynthCardEventData{static_cast<int16_t>(velocity > 0 ? 0x90 : 0x80), static_cast<int16_t>(key),
                               static_cast<int16_t>(velocity), static_cast<int16_t>(channel)});
  }
  void Run(int blocks) {
    for (int i = 0; i < blocks; ++i) {
      {
        TAudioLockGuard lock;
        Process();
      }
      DeliverPostsToGui();
    }
  }
  const double* Output() const { return AudioOutputs[0]->OutputSum->OutputBlock(); }

  TSynthVoiceShared Shared;
  std::vector<double> EnvBuffer;
  std::vector<TSynthCardEventData> Sent;
  std::vector<int32_t> SentBlock;  // the block each event went in
  int32_t Blocks = 0;
};
