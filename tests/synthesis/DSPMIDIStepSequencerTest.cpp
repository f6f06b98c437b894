/*
 * Drives a step sequencer with a song clock moved on by hand and records in which block and at
 * which tick notes start, gates end and held notes are cut. Each test changes a few step settings,
 * restarts, runs a number of blocks and compares the recorded ticks. At 120 beats per minute a
 * block moves the clock by 0.002 beats, and a sixteenth step is 30 ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/RealTimeBlock.h"
#include "synthesis/DSPMIDIStepSequencer.h"
#include "ui/xsMusic.h"

namespace {

// Block counts the ProcessSample calls of one Run from 0, Tick is the sequencer's position after
// that call. Value is the note value for 'n' and 0 for the other kinds.
struct TEvent {
  int Block;
  int Tick;
  char Kind;  // 'n' note start, 'e' gate end, 'c' cut
  int Value;
};

struct TRig {
  TSongClock Clock;
  TDSPMIDIStepSequencer Seq;
  TRig() {
    SetSongClockTempo(Clock, 120.0);
    Clock.Running = 1;
    Seq.SetSongClock(&Clock);
    Seq.SeedRandom(3);
    Seq.SetEnabled(true);
    Seq.SetSteps(8);
    Seq.SoundingKey = 60;
  }
  std::vector<TEvent> Run(int blocks) {
    std::vector<TEvent> ev;
    for (int b = 0; b < blocks; ++b) {
      // The sequencer runs before the clock moves on, so the first block after Restart sees
      // position 0 and the first note lands on tick 0. For GateEnd and Cut, -1 means that nothing
      // happened in this block.
      Seq.ProcessSample();
      Clock.SongPosition += 120.0 / 60000.0;
      if (Seq.NoteStarted) ev.push_back({b, Seq.TickPosition, 'n', Seq.NoteValue});
      if (Seq.Cut != -1) ev.push_back({b, Seq.TickPosition, 'c', 0});
      if (Seq.GateEnd != -1) ev.push_back({b, Seq.TickPosition, 'e', 0});
    }
    return ev;
  }
};

std::vector<int> TicksOf(const std::vector<TEvent>& ev, char kind) {
  std::vector<int> t;
  for (const TEvent& e : ev)
    if (e.Kind == kind) t.push_back(e.Tick);
  return t;
}

}  // namespace

TEST(DSPMIDIStepSequencer, NotesStartOnTheStepsAndEndAfterTheGate) {
  TRig r;
  for (int i = 0; i < 8; ++i) r.Seq.SetStepPitch(i, i);
  r.Seq.Restart();
  const auto ev = r.Run(990);  // 237 ticks: eight sixteenths
  EXPECT_EQ(TicksOf(ev, 'n'), (std::vector<int>{0, 30, 60, 90, 120, 150, 180, 210}));
  EXPECT_EQ(TicksOf(ev, 'e'), (std::vector<int>{23, 53, 83, 113, 143, 173, 203, 233}));
  std::vector<int> pitches;
  for (const TEvent& e : ev)
    if (e.Kind == 'n') pitches.push_back(e.Value);
  EXPECT_EQ(pitches, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(TicksOf(ev, 'c').empty());
}

TEST(DSPMIDIStepSequencer, SwingLengthensTheEvenSteps) {
  TRig r;
  r.Seq.SetSwing(0.66);
  r.Seq.Restart();
  const auto ev = r.Run(490);
  // Two steps share 60 ticks, and the first takes 0.66 of them: 39.6, so the second note starts at
  // tick 40. The next pair starts at 60 again and plays its second note at 100.
  EXPECT_EQ(TicksOf(ev, 'n'), (std::vector<int>{0, 40, 60, 100}));
}

TEST(DSPMIDIStepSequencer, TieOffAndOverCodes) {
  TRig r;
  r.Seq.SetSteps(4);
  r.Seq.SetStepLenScale(1, kMIDIStepTie);   // holds through step 2
  r.Seq.SetStepLenScale(3, kMIDIStepOff);   // no note
  r.Seq.Restart();
  auto ev = r.Run(500);  // 120 ticks
  EXPECT_EQ(TicksOf(ev, 'n'), (std::vector<int>{0, 30, 120}));
  // The tied note starts at 30 and runs on through step 2, so its gate ends 23 ticks into that
  // step, at 60 + 23 = 83. The step that is off adds neither a start nor an end.
  EXPECT_EQ(TicksOf(ev, 'e'), (std::vector<int>{23, 83}));

  TRig o;
  o.Seq.SetSteps(2);
  o.Seq.SetStepLenScale(0, kMIDIStepOver);
  o.Seq.Restart();
  ev = o.Run(130);
  EXPECT_EQ(TicksOf(ev, 'n'), (std::vector<int>{0, 30}));
  EXPECT_EQ(TicksOf(ev, 'c'), (std::vector<int>{30}));  // the new note replaces the held one
  EXPECT_TRUE(TicksOf(ev, 'e').empty());
}

TEST(DSPMIDIStepSequencer, AFullLengthGateEndsBeforeTheNextNoteStarts) {
  TRig r;
  r.Seq.SetLengthFine(1.0);
  r.Seq.Restart();
  const auto ev = r.Run(300);
  // A tick spans about four blocks, so the gate end and the next start can share tick 30 and still
  // be in different blocks. A block with both would have two entries with the same number.
  for (size_t i = 1; i < ev.size(); ++i) EXPECT_NE(ev[i].Block, ev[i - 1].Block) << i;
  const auto notes = TicksOf(ev, 'n');
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(TicksOf(ev, 'e').front(), 30);
}

TEST(DSPMIDIStepSequencer, ArpeggioStepCounterBendAndModulation) {
  // ChordTable has to be filled before the arpeggio is run and before its offsets are read as the
  // expected notes.
  BuildChordTable();
  TRig r;
  r.Seq.SetPitchMode(1);
  r.Seq.SetArpChord(1);
  r.Seq.SetArpMode(1);
  r.Seq.SetStepBend(0, 4096);
  r.Seq.SetStepMod1(0, 500);
  r.Seq.SetStepLevel(0, -10);
  r.Seq.Restart();
  const auto ev = r.Run(400);
  const auto& notes = ChordTable[1].Offsets;
  size_t k = 0;
  for (const TEvent& e : ev)
    if (e.Kind == 'n') {
      EXPECT_EQ(e.Value, notes[k % notes.size()]) << k;
      ++k;
    }
  EXPECT_EQ(r.Seq.StepCounter, static_cast<int32_t>(k) - 1);  // 0 for the first note

  TRig m;
  m.Seq.SetStepBend(0, 4096);
  m.Seq.SetStepMod1(0, 500);
  m.Seq.SetStepLevel(0, -10);
  m.Seq.Restart();
  // A single block is enough for the first step's values to take effect. The modulation is stored
  // in thousandths, so 500 becomes 0.5.
  m.Run(1);
  EXPECT_EQ(m.Seq.StepBend, 4096);
  EXPECT_DOUBLE_EQ(m.Seq.Mod1, 0.5);
  EXPECT_DOUBLE_EQ(m.Seq.LevelOffset, -10.0);
  EXPECT_EQ(m.Seq.CtrlCountdown, -1);  // one less per block
}

TEST(DSPMIDIStepSequencer, DisablingEndsTheRunningNote) {
  TRig r;
  r.Seq.SetLengthFine(1.0);
  r.Seq.Restart();
  // With a full-length gate the note is still sounding after five blocks. Disabling must end it in
  // the very next block, and the 200 blocks after that, 48 ticks, must stay empty.
  r.Run(5);
  r.Seq.SetEnabled(false);
  const auto ev = r.Run(1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].Kind, 'e');
  EXPECT_TRUE(r.Run(200).empty());
}

TEST(DSPMIDIStepSequencer, BlocksAllocateNothing) {
  BuildChordTable();
  TRig r;
  r.Seq.SetArpChord(2);
  r.Seq.SetArpMode(21);
  r.Seq.SetDiatonic(true);
  r.Seq.SetOctaves(2);
  r.Seq.SetMode(10);
  // Declared after the setters, so only Restart and the blocks run while it is alive.
  TRealTimeBlock block;
  r.Seq.Restart();
  for (int b = 0; b < 2000; ++b) {
    r.Seq.ProcessSample();
    r.Clock.SongPosition += 0.002;
  }
  // 2000 blocks of 0.002 beats are 4 beats, or 16 steps. This makes sure that the sequencer really
  // stepped during the run.
  EXPECT_GE(r.Seq.StepCounter, 10);
}
