// Synth voices: the oscillator slots of each level, wave choice, the
// step-sequencer operations at a note start, oscillator retrigger, and the
// voice's life on a card from note start to free.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/DSPSynthVoice.h"
#include "dsp/DSPCurves.h"
#include "support/SynthVoiceInstrument.h"

namespace {

std::unique_ptr<TDSPSynthVoice> DSPSynthVoiceMakeVoice(int slots) {
  switch (slots) {
    case 0: return std::make_unique<TDSPSynthVoice>();
    case 1: return std::make_unique<TDSPSynthVoice1>();
    case 2: return std::make_unique<TDSPSynthVoice2>();
    case 3: return std::make_unique<TDSPSynthVoice3>();
    default: return std::make_unique<TDSPSynthVoice6>();
  }
}

// A note start from a free voice, every byte 0 unless given.
TVoiceNoteStart FreshStart(TVoiceBase* source = nullptr) {
  TVoiceNoteStart n;
  n.PreviousState = kVoiceFree;
  n.SourceVoice = source;
  return n;
}

std::vector<double> RenderOsc(TDSPOscillator& osc, const TDSPRateContext& ctx, int slices) {
  const int32_t n = ctx.SamplesPerMs;
  std::vector<double> x(static_cast<size_t>(n * slices));
  for (int s = 0; s < slices; ++s) osc.ProcessBuffer(x.data() + static_cast<size_t>(s * n));
  return x;
}

// Frequency from the first to the last upward zero crossing, interpolated.
double HzByCrossings(const std::vector<double>& x, double rate) {
  double first = -1.0, last = -1.0;
  int count = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      last = t;
      ++count;
    }
  }
  return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

class TFakeSequencer : public TVoiceSequencer {
 public:
  void Restart() override {
    ++Restarts;
    Position = 0;
  }
  void CopyStateFrom(const TVoiceSequencer& source) override {
    ++Copies;
    Position = static_cast<const TFakeSequencer&>(source).Position;
  }
  void SetTempo(float bpm) override { Tempo = bpm; }
  void SetPlayState(int32_t state) override { Play = state; }
  void SetSharedData(void* data) override { Shared = data; }
  void SetRateContext(TDSPRateContext* context) override { Rate = context; }
  void Recalculate() override {}

  int Restarts = 0, Copies = 0, Position = -1;
  float Tempo = 0.0f;
  int32_t Play = -1;
  void* Shared = nullptr;
  TDSPRateContext* Rate = nullptr;
};

std::array<TFakeSequencer*, TDSPSynthVoice::kSequencers> AttachFakes(TDSPSynthVoice& v, int firstPosition) {
  std::array<TFakeSequencer*, TDSPSynthVoice::kSequencers> s{};
  for (int i = 0; i < TDSPSynthVoice::kSequencers; ++i) {
    auto f = std::make_unique<TFakeSequencer>();
    f->Position = firstPosition + i;
    s[static_cast<size_t>(i)] = f.get();
    v.AttachSequencer(i, std::move(f));
  }
  return s;
}

class SynthVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCardTestServices(); }
};

}  // namespace

// Every slot of every level plays its own pitch (note + its tuner's steps) at
// the voice's rate, whatever the rate: a slot that missed the rate context
// would play at the default rate's pitch.
TEST_F(SynthVoiceTest, EachSlotOfEachLevelPlaysItsPitch) {
  for (int rate : {44100, 48000, 96000}) {
    TCardRate r(rate);
    for (int level : {1, 2, 3, 6}) {
      auto v = DSPSynthVoiceMakeVoice(level);
      v->SetRateContext(&r.Context);
      ASSERT_EQ(v->SlotCount(), level);
      EXPECT_EQ(v->Slot(0), nullptr);
      EXPECT_EQ(v->Slot(level + 1), nullptr);
      TVoiceNoteStart start = FreshStart();
      v->NoteOn(start);
      v->Note = 57;
      v->InitNoteValues();
      for (int n = 1; n <= level; ++n) {
        SCOPED_TRACE("rate " + std::to_string(rate) + " level " + std::to_string(level) + " slot " +
                     std::to_string(n));
        TDSPSynthVoice::TOscillatorSlot* slot = v->Slot(n);
        ASSERT_NE(slot, nullptr);
        slot->Osc.SetWave(kWaveSineComputed);
        slot->Osc.SetAmplitude(1.0);
        slot->Tune.SetSteps(2.0 * (n - 1));
        slot->Tune.Input = v->Note;
        slot->Tune.ProcessSample();
        slot->Osc.SetPitch(slot->Tune.Output);
        const double want = NoteToFreq(57.0 + 2.0 * (n - 1));
        EXPECT_NEAR(HzByCrossings(RenderOsc(slot->Osc, r.Context, 300), rate) / want, 1.0, 0.002);
      }
    }
  }
}

// Wave numbers through the voice's oscillators: 120..127 and anything above
// play the sine of wave 6 (from its table), below 0 the first wave; out-of-range numbers never
// leave an oscillator without a wave.
TEST_F(SynthVoiceTest, WaveSelectionIncludingOutOfRangeNumbers) {
  struct TCase {
    double Set;
    int Plays;
  };
  const TCase cases[] = {{6, 6}, {120, 6}, {127, 6}, {200, 6}, {-4, 0}, {0, 0}, {5, 5}};
  TCardRate r(48000);
  auto v = DSPSynthVoiceMakeVoice(6);
  v->SetRateContext(&r.Context);
  for (const TCase& c : cases) {
    SCOPED_TRACE("wave " + std::to_string(c.Set));
    TDSPOscillator reference;
    reference.SetRateContext(&r.Context);
    reference.SetWave(c.Plays);
    reference.SetPitch(64.0);
    const std::vector<double> want = RenderOsc(reference, r.Context, 20);
    std::vector<TDSPOscillator*> oscs;
    for (int n = 1; n <= 6; ++n) oscs.push_back(&v->Slot(n)->Osc);
    for (auto& o : v->Oscillators) oscs.push_back(o.get());
    for (TDSPOscillator* o : oscs) {
      o->SetWave(c.Set);
      EXPECT_EQ(o->WaveNumber(), c.Set > 127 ? 127 : c.Set < 0 ? 0 : static_cast<int>(c.Set));
      o->SetPitch(64.0);
      o->ResetPhase();
      const std::vector<double> got = RenderOsc(*o, r.Context, 20);
      ASSERT_EQ(got.size(), want.size());
      // 120..127 read the sine table, 6 computes its sine: equal to table precision.
      for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-4) << "sample " << i;
    }
  }
}

// The card's two curve pairs: numbers 1..32 pick a table and its routine,
// every other number gives no table and leaves values unchanged; the pairs
// are independent and the third keeps its identity routine.
TEST_F(SynthVoiceTest, SelectWaveCurvePairs) {
  TCardRate r(44100);
  TSynthVoiceInstrument card(&r.Context, 1, 2);
  struct TCase {
    int16_t N;
    bool Table;
  };
  const TCase cases[] = {{1, true}, {5, true}, {32, true}, {0, false}, {33, false}, {-1, false}, {127, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("curve " + std::to_string(c.N));
    card.SelectWave1(3);
    card.SelectWave2(c.N);
    EXPECT_EQ(card.CurveTables[1] != nullptr, c.Table);
    double x = 0.3;
    card.CurveRoutines[1](x);
    EXPECT_DOUBLE_EQ(x, c.Table ? CurveLookup(c.N, 0.3) : 0.3);
    EXPECT_EQ(card.CurveTables[0], BuildCurveTable(3));
    EXPECT_EQ(card.CurveTables[2], nullptr);
    double y = 0.3;
    card.CurveRoutines[2](y);
    EXPECT_EQ(y, 0.3);
  }
}

// The sequencer byte of a note start: 0 restarts the enabled sequencers, 1 and
// 2 take over the source voice's sequencer of the same position (nothing
// without a source), other values restart the enabled ones that retrigger on
// a note.
TEST_F(SynthVoiceTest, SequencerOperationsAtNoteStart) {
  struct TCase {
    uint8_t Mode;
    bool Enabled, Retrigger, Source;
    bool Restarted, Copied;
  };
  const TCase cases[] = {
      {0, true, false, false, true, false},  {0, false, true, true, false, false},
      {1, true, true, true, false, true},    {2, false, false, true, false, true},
      {1, true, true, false, false, false},  {2, true, false, false, false, false},
      {3, true, true, true, true, false},    {3, true, false, true, false, false},
      {9, false, true, false, false, false}, {200, true, true, false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.Mode) + (c.Enabled ? " enabled" : "") +
                 (c.Retrigger ? " retrigger" : "") + (c.Source ? " source" : ""));
    TDSPSynthVoice voice, source;
    auto own = AttachFakes(voice, 100);
    AttachFakes(source, 10);
    for (TFakeSequencer* s : own) {
      s->Enabled = c.Enabled;
      s->RetriggerOnNote = c.Retrigger;
    }
    TVoiceNoteStart start = FreshStart(c.Source ? &source : nullptr);
    start.Retrigger[kNoteStartSequencers] = c.Mode;
    voice.NoteOn(start);
    for (int i = 0; i < TDSPSynthVoice::kSequencers; ++i) {
      const TFakeSequencer& s = *own[static_cast<size_t>(i)];
      EXPECT_EQ(s.Restarts, c.Restarted ? 1 : 0) << "sequencer " << i;
      EXPECT_EQ(s.Copies, c.Copied ? 1 : 0) << "sequencer " << i;
      const int position = c.Restarted ? 0 : c.Copied ? 10 + i : 100 + i;
      EXPECT_EQ(s.Position, position) << "sequencer " << i;
    }
  }
}

// Tempo, play state, shared data and rate reach all six sequencers; the note
// reaches them unclamped; the envelope players of each group up to its count
// step at the card's tempo record, the others keep theirs.
TEST_F(SynthVoiceTest, SettingsReachSequencersAndPlayers) {
  TCardRate r(48000);
  TDSPSynthVoice voice;
  auto seq = AttachFakes(voice, 0);
  const TMultiPointEnvTempo* before = voice.GroupA[5].Tempo;
  TSynthVoiceShared shared;
  voice.SetPlayerCounts(3, 40);
  EXPECT_EQ(voice.GroupBCount, TDSPSynthVoice::kGroupBPlayers);
  voice.SetTempo(133.0f);
  voice.SetPlayState(1);
  voice.SetSharedData(&shared);
  voice.SetRateContext(&r.Context);
  voice.Velocity = 1.0;
  voice.Note = 130;
  voice.InitNoteValues();
  EXPECT_EQ(voice.NoteValues.Key, 127);
  for (TFakeSequencer* s : seq) {
    EXPECT_EQ(s->Tempo, 133.0f);
    EXPECT_EQ(s->Play, 1);
    EXPECT_EQ(s->Shared, &shared);
    EXPECT_EQ(s->Rate, voice.Context);
    EXPECT_EQ(s->Note, 130);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(voice.GroupA[static_cast<size_t>(i)].Tempo, &shared.EnvTempo);
  EXPECT_EQ(voice.GroupA[5].Tempo, before);
  for (const TMultiPointEnvPlayer& p : voice.GroupB) EXPECT_EQ(p.Tempo, &shared.EnvTempo);
}

// Note-off and steal both release every envelope player that has data; the
// group bytes start the players up to each group's count: 0 restarts them,
// values without a meaning of their own restart only those whose envelope
// triggers on every note.
TEST_F(SynthVoiceTest, EnvelopePlayersReleaseAndStartByGroupByte) {
  for (bool steal : {false, true}) {
    SCOPED_TRACE(steal ? "FadeOut" : "NoteOff");
    TMultiPointEnvSettings settings;
    InitMultiPointEnvelopeSettings(settings);
    settings.TriggerMode = 0;
    TMultiPointEnvelopeData env(&settings);
    env.AddPoint(0.0f, 0.0f);
    env.AddPoint(100.0f, 1.0f);
    TDSPSynthVoice voice;
    voice.SetPlayerCounts(1, 1);
    for (TMultiPointEnvPlayer* p : {&voice.GroupA[0], &voice.GroupA[1], &voice.GroupB[0]}) p->Envelope = &env;
    auto released = [&] {
      return std::vector<int>{voice.GroupA[0].Released, voice.GroupA[1].Released, voice.GroupB[0].Released,
                              voice.GroupB[1].Released};
    };
    auto end = [&] {
      if (steal) voice.FadeOut();
      else voice.NoteOff();
    };
    end();
    EXPECT_EQ(released(), (std::vector<int>{1, 1, 1, 0}));
    TVoiceNoteStart start = FreshStart();
    start.Retrigger[kNoteStartEnvGroupA] = 0;
    start.Retrigger[kNoteStartEnvGroupB] = 7;
    voice.NoteOn(start);
    EXPECT_EQ(released(), (std::vector<int>{0, 1, 1, 0}));
    settings.TriggerMode = 1;
    end();
    voice.NoteOn(start);
    EXPECT_EQ(released(), (std::vector<int>{0, 1, 0, 0}));
  }
}

// The oscillator byte: 0 restarts the synced base oscillators (phase and both
// counters), 1 and 2 take phase and counters from the source voice, others
// leave everything running. Without DSP objects the same calls only touch the
// counters.
TEST_F(SynthVoiceTest, OscillatorRetrigger) {
  TCardRate r(44100);
  auto advance = [&](TDSPSynthVoice& v, int slices) {
    for (size_t i = 0; i < 3; ++i) {
      v.Oscillators[i]->SetPitch(60.0 + static_cast<double>(i));
      RenderOsc(*v.Oscillators[i], r.Context, slices);
      v.OscCounterA[i] = 5;
      v.OscCounterB[i] = 7;
    }
  };
  auto phase = [](const TDSPSynthVoice& v, size_t i) { return v.Oscillators[i]->InnerOscillator()->Phase; };
  for (uint8_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TDSPSynthVoice voice, source;
    voice.SetRateContext(&r.Context);
    source.SetRateContext(&r.Context);
    voice.OscSync = {true, false, true};
    advance(voice, 3);
    advance(source, 7);
    source.OscCounterA = {11, 12, 13};
    const double p1 = phase(voice, 1);
    TVoiceNoteStart start = FreshStart(&source);
    start.Retrigger[kNoteStartOscillators] = mode;
    voice.NoteOn(start);
    for (size_t i = 0; i < 3; ++i) {
      const double start0 = voice.Oscillators[i]->InnerOscillator()->StartPhase;
      if (mode == 0) {
        EXPECT_EQ(phase(voice, i), voice.OscSync[i] ? start0 : (i == 1 ? p1 : phase(voice, i)));
        EXPECT_EQ(voice.OscCounterA[i], voice.OscSync[i] ? 0 : 5);
      } else if (mode == 3) {
        EXPECT_NE(phase(voice, i), start0);
        EXPECT_EQ(voice.OscCounterA[i], 5);
      } else {
        EXPECT_EQ(phase(voice, i), phase(source, i));
        EXPECT_EQ(voice.OscCounterA[i], source.OscCounterA[i]);
        EXPECT_EQ(voice.OscCounterB[i], 7);
      }
    }
  }

  SetVoicesCreateDspObjects(false);
  TDSPSynthVoice bare, other;
  SetVoicesCreateDspObjects(true);
  for (auto& o : bare.Oscillators) EXPECT_EQ(o, nullptr);
  for (auto& f : bare.Filters) EXPECT_EQ(f, nullptr);
  for (auto& s : bare.Shapers) EXPECT_EQ(s, nullptr);
  bare.SetRateContext(&r.Context);
  bare.OscCounterA = {3, 3, 3};
  other.OscCounterA = {9, 9, 9};
  bare.RestartOscillators();
  EXPECT_EQ(bare.OscCounterA[1], 0);
  bare.SyncOscillators();
  bare.SetFilterOption(1);
  TVoiceNoteStart start = FreshStart(&other);
  start.Retrigger[kNoteStartOscillators] = 1;
  bare.NoteOn(start);
  EXPECT_EQ(bare.OscCounterA[2], 9);
}

// A note on each level sounds, then ends and frees its voice after its
// release, at both card rates; the output stays finite throughout.
TEST_F(SynthVoiceTest, VoiceEndsAndFreesAfterRelease) {
  for (int rate : {44100, 48000}) {
    for (int level : {1, 2, 3, 6}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " level " + std::to_string(level));
      TCardRate r(rate);
      TSynthVoiceInstrument card(&r.Context, level, 4);
      ASSERT_NE(dynamic_cast<TDSPSynthVoice*>(card.Voices[0].get()), nullptr);
      card.Note(60, 100);
      card.Note(67, 90);
      double peak = 0.0;
      for (int b = 0; b < 60; ++b) {
        RunBlocks(card, 1);
        for (int i = 0; i < 2 * r.Context.SamplesPerMs; ++i) {
          ASSERT_TRUE(std::isfinite(card.Output()[i]));
          peak = std::max(peak, std::fabs(card.Output()[i]));
        }
      }
      EXPECT_GT(peak, 0.05);
      EXPECT_EQ(card.BusyVoices(), 2);
      card.Note(60, 0);
      card.Note(67, 0);
      RunBlocks(card, 5);
      EXPECT_EQ(card.BusyVoices(), 2);  // releasing
      RunBlocks(card, 60);              // release is 20 ms
      EXPECT_EQ(card.BusyVoices(), 0);
      EXPECT_EQ(card.ActiveVoices, 0);
    }
  }
}

// A voice stolen while the sustain pedal holds it fades out and frees itself;
// the note that took its place keeps sounding.
TEST_F(SynthVoiceTest, StolenSustainedVoiceFrees) {
  TCardRate r(44100);
  TSynthVoiceInstrument card(&r.Context, 6, 1, true);
  card.Controller(64, 127);
  card.Note(60, 100);
  RunBlocks(card, 10);
  card.Note(62, 100);
  RunBlocks(card, 100);
  EXPECT_EQ(card.BusyVoices(), 1);
  EXPECT_EQ(card.ActiveVoices, 1);
  card.Note(60, 0);
  card.Note(62, 0);
  card.Controller(64, 0);
  RunBlocks(card, 100);
  EXPECT_EQ(card.BusyVoices(), 0);
  EXPECT_EQ(card.ActiveVoices, 0);
}

// Note starts, steals and renders of six-slot voices allocate nothing.
TEST_F(SynthVoiceTest, NoteStartAndRenderAllocateNothing) {
  TCardRate r(48000);
  TSynthVoiceInstrument card(&r.Context, 6, 4, true);
  RunBlocks(card, 2);
  uint64_t allocations = 0;
  uint32_t x = 12345;
  for (int b = 0; b < 400; ++b) {
    TAudioLockGuard lock;
    x = x * 1664525u + 1013904223u;
    card.Note(40 + static_cast<int>((x >> 12) % 30), (x >> 9) & 1 ? 100 : 0);
    const uint64_t before = ThreadAllocationCount();
    card.Process();
    allocations += ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
}
