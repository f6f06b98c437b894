// The arpeggiator's voice (its MIDI step sequencer at note starts, its rings)
// and the step sequencers a synth voice owns.
#include <gtest/gtest.h>

#include <memory>

#include "cards/voices/DSPStepSequencerVoice.h"
#include "synthesis/DSPSequencer.h"

namespace {

// Checks what a note start does to the sequencers a voice owns, and how the arpeggiator voice's
// event rings behave. The sequencer byte of the note start decides: 0 restarts, 1 and 2 copy the
// state of the source voice's sequencer, and 5 restarts only a sequencer that retriggers on notes.
// The tests first run a sequencer away from its start, so that a restart, a copy and no action
// leave different tick counts or steps. Clocks and shared data are declared before the voices that
// use them and so outlive them.
TVoiceNoteStart Start(uint8_t seqMode, TVoiceBase* source = nullptr) {
  TVoiceNoteStart n;
  n.PreviousState = kVoiceFree;
  n.SourceVoice = source;
  n.Retrigger[kNoteStartSequencers] = seqMode;
  return n;
}

// Builds a note-off: 128 is the MIDI status 0x80 on the first channel. The key also tells the
// events apart in the ring tests.
TDelayEvent Off(int key) {
  TDelayEvent e;
  e.Event = TSynthCardEventData{128, static_cast<int16_t>(key), 0, 0};
  return e;
}

}  // namespace

TEST(DSPStepSequencerVoice, RingsKeepTheirOrderAndRefuseWhenFull) {
  TDelayEventRing<4> ring;
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(ring.Push(Off(60 + k)));
  EXPECT_FALSE(ring.Push(Off(70)));
  EXPECT_EQ(ring.PopOldest().Event.Data1, 60);
  EXPECT_TRUE(ring.Push(Off(64)));  // wraps round
  std::vector<int> taken;
  // The ring now holds 61, 62, 63, 64. Returning true removes an event, so 62 leaves from the
  // middle and 64 from the end, and the remaining 61 and 63 must close up in their old order.
  ring.TakeIf([&](const TDelayEvent& e) {
    if (e.Event.Data1 % 2 == 0) {
      taken.push_back(e.Event.Data1);
      return true;
    }
    return false;
  });
  EXPECT_EQ(taken, (std::vector<int>{62, 64}));
  ASSERT_EQ(ring.Size(), 2u);
  EXPECT_EQ(ring[0].Event.Data1, 61);
  EXPECT_EQ(ring[1].Event.Data1, 63);
}

TEST(DSPStepSequencerVoice, NoteStartsRestartCopyOrLeaveTheSequencer) {
  TSongClock clock;
  auto voice = std::make_unique<TDSPStepSequencerVoice>();
  auto other = std::make_unique<TDSPStepSequencerVoice>();
  for (TDSPStepSequencerVoice* v : {voice.get(), other.get()}) {
    v->Sequencer.SetSongClock(&clock);
    v->Sequencer.SetEnabled(true);
  }
  TVoiceNoteStart fresh = Start(0);
  voice->NoteOn(fresh);
  voice->Sequencer.ProcessSample();
  EXPECT_TRUE(voice->Sequencer.NoteStarted);  // restarted: step 0 sounds at once
  for (int k = 0; k < 300; ++k) voice->Sequencer.ProcessSample();
  const int ticks = voice->Sequencer.Clock.Ticks;
  EXPECT_GT(ticks, 0);

  TVoiceNoteStart legato = Start(1, voice.get());
  other->NoteOn(legato);
  EXPECT_EQ(other->Sequencer.Clock.Ticks, ticks);
  EXPECT_EQ(other->Sequencer.CurrentStep, voice->Sequencer.CurrentStep);

  // No source is given, so only the sequencer's own flag can make a difference: the ticks stay
  // while it is off and drop to 0 once it is on.
  TVoiceNoteStart keep = Start(5);  // neither restart nor copy without the retrigger flag
  voice->NoteOn(keep);
  EXPECT_EQ(voice->Sequencer.Clock.Ticks, ticks);
  voice->Sequencer.RetriggerOnNote = true;
  voice->NoteOn(keep);
  EXPECT_EQ(voice->Sequencer.Clock.Ticks, 0);
}

TEST(DSPStepSequencerVoice, ResetEmptiesTheRingsAndEndsTheEnvelope) {
  TDSPStepSequencerVoice v;
  v.StrumQueue.Push(Off(60));
  v.PendingOffs.Push(Off(61));
  v.RecordPosition = 5;
  v.ResetVoice();
  EXPECT_TRUE(v.StrumQueue.Empty());
  EXPECT_TRUE(v.PendingOffs.Empty());
  EXPECT_EQ(v.RecordPosition, 0);
  EXPECT_TRUE(v.EnvelopeEnded());
}

TEST(DSPSynthVoiceSequencers, NoteStartsRestartTheSequencersAndLegatoCopiesThem) {
  TSynthVoiceShared shared;
  SetSongClockTempo(shared.SongClock, 120.0);
  auto make = [&] {
    auto v = std::make_unique<TDSPSynthVoice>();
    v->SetSharedData(&shared);
    // Attached after SetSharedData, so the voice has to hand its shared clock on to a sequencer
    // that arrives later.
    v->AttachSequencer(0, std::make_unique<TDSPSequencer>());
    v->AttachSequencer(2, std::make_unique<TDSPSequencer64>());
    return v;
  };
  auto a = make(), b = make();
  auto* seq = static_cast<TDSPSequencer64*>(a->Sequencers[2].get());
  EXPECT_EQ(seq->SongClock, &shared.SongClock);  // the card's clock reaches the sequencer
  EXPECT_TRUE(seq->Enabled);                       // power 1 and reset on new note by default
  TVoiceNoteStart fresh = Start(0);
  a->NoteOn(fresh);
  for (int k = 0; k < 400; ++k) seq->ProcessSample();
  EXPECT_GT(seq->CurrentStep, 0);
  TVoiceNoteStart legato = Start(2, a.get());
  b->NoteOn(legato);
  // The cast holds because make() puts a TDSPSequencer64 at position 2 of both voices.
  auto* copy = static_cast<TDSPSequencer64*>(b->Sequencers[2].get());
  EXPECT_EQ(copy->CurrentStep, seq->CurrentStep);
  EXPECT_EQ(copy->Clock.Ticks, seq->Clock.Ticks);
  // Without reset on note the sequencer is no longer enabled, so even byte 0, which restarts
  // enabled sequencers, leaves its step alone.
  seq->SetResetOnNote(false);
  EXPECT_FALSE(seq->Enabled);
  a->NoteOn(fresh);
  EXPECT_GT(seq->CurrentStep, 0);  // not restarted
}
