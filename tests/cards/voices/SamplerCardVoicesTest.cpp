// The sampler voices' note-start rules: which sample-player byte restarts,
// continues or leaves the player, and what note-off and reset do to one and
// two players.
#include <gtest/gtest.h>

#include <memory>

#include "cards/support/CardTestSupport.h"
#include "cards/voices/SamplerCardVoices.h"

namespace {

// The voice is built with DSP object creation switched off, and the switch goes back on for later
// code. The voice keeps the addresses of params and context, so both must outlive it.
template <class V>
std::unique_ptr<V> MakeVoice(TVoiceParamBlock& params, TDSPRateContext& context) {
  SetVoicesCreateDspObjects(false);
  auto v = std::make_unique<V>();
  SetVoicesCreateDspObjects(true);
  v->VoiceParams = &params;
  v->SetRateContext(&context);
  return v;
}

// Starts key on the voice as the pool does: NoteOn, then the note values.
void StartSamplerVoice(TDSPSamplerVoice1& v, int16_t key, uint8_t playerByte, TVoiceBase* source = nullptr) {
  // PreviousState has to be read here, before State becomes kVoiceSounding below.
  TVoiceNoteStart r;
  r.PreviousState = v.State;
  r.SourceVoice = source;
  r.TargetVoice = &v;
  r.Key = key;
  r.Velocity = 100;
  r.Retrigger[kNoteStartSamplePlayers] = playerByte;
  // NoteOn runs while the voice still holds its old Note, Velocity and State; InitNoteValues runs
  // last, when all three are those of the new note.
  v.NoteOn(r);
  v.Note = key;
  v.Velocity = 100 / 127.0;
  v.State = kVoiceSounding;
  v.InitNoteValues();
}

// ExpectAlive shows which path ran: 0 is a restart, 7 was copied from the source, and 3 is the
// player's own count left alone.
struct TStartCase {
  const char* What;
  uint8_t Byte;
  bool WithSource;
  int32_t ExpectKey;
  int32_t ExpectAlive;  // the player's BlocksAlive after the start
};

TEST(SamplerVoices, ThePlayerByteDecidesHowThePlayerStarts) {
  TCardRate rate(44100);
  TVoiceParamBlock params;
  const TStartCase cases[] = {
      {"0 restarts with the new key", 0, false, 64, 0},
      {"1 continues the source's note with the new key", 1, true, 64, 7},
      {"2 without a source still takes the key", 2, false, 64, 3},
      {"3 leaves the previous sample playing", 3, true, 60, 3},
  };
  for (const auto& c : cases) {
    auto v = MakeVoice<TDSPSamplerSampleVoice1>(params, rate.Context);
    auto source = MakeVoice<TDSPSamplerSampleVoice1>(params, rate.Context);
    source->Player1->BlocksAlive = 7;
    StartSamplerVoice(*v, 60, 0);
    // Set only after the first start, because a start with byte 0 puts this count back to 0.
    v->Player1->BlocksAlive = 3;
    StartSamplerVoice(*v, 64, c.Byte, c.WithSource ? source.get() : nullptr);
    EXPECT_EQ(v->Player1->Key, c.ExpectKey) << c.What;
    EXPECT_EQ(v->Player1->BlocksAlive, c.ExpectAlive) << c.What;
    // No restart may be left waiting for a later block, whichever byte was given.
    EXPECT_FALSE(v->RestartPending1) << c.What;
  }
}

TEST(SamplerVoices, NoteOffReleasesTheFirstPlayerAndCutsTheSecond) {
  TCardRate rate(44100);
  TVoiceParamBlock params;
  auto v = MakeVoice<TDSPSamplerInstrVoice2>(params, rate.Context);
  StartSamplerVoice(*v, 60, 0);
  v->NoteOff();
  EXPECT_EQ(v->Player(1)->NoteState, kSamplerReleased);
  EXPECT_EQ(v->Player(2)->NoteState, kSamplerFinished);
  // A second start gives ResetVoice a sounding voice, so the first player's finished state cannot
  // stem from the NoteOff above, which only released it.
  StartSamplerVoice(*v, 62, 0);
  v->ResetVoice();
  EXPECT_EQ(v->State, kVoiceFree);
  EXPECT_EQ(v->Player(1)->NoteState, kSamplerFinished);
  EXPECT_EQ(v->Player(2)->NoteState, kSamplerFinished);
}

TEST(SamplerVoices, EachLeafHoldsItsPlayers) {
  TCardRate rate(44100);
  TVoiceParamBlock params;
  auto instr = MakeVoice<TDSPSamplerInstrVoice1>(params, rate.Context);
  auto sample = MakeVoice<TDSPSamplerSampleVoice1>(params, rate.Context);
  EXPECT_NE(dynamic_cast<TDSPSamplerInstr*>(instr->Player(1)), nullptr);
  EXPECT_NE(dynamic_cast<TDSPSamplerSample*>(sample->Player(1)), nullptr);
  // Asking a one-player voice for player 2 gives null, so callers must check the pointer.
  EXPECT_EQ(sample->Player(2), nullptr);
  // Both players read the voice's velocity scaling.
  EXPECT_EQ(instr->Player1->VelocityScale, &instr->NoteValues.ModFactor);
}

}  // namespace
