// Sequencer tracks: data, setters, the "TrkS" chunk, sending to a port or a card.
#include <gtest/gtest.h>

#include "../sequencer/SeqTestSupport.h"
#include "base/Streams.h"
#include "song/TrackOutput.h"
#include "song/xsStreamUtils.h"

namespace {
std::vector<uint32_t> Messages(const TRecordingEngine& e) {
  std::vector<uint32_t> out;
  for (const auto& m : e.Sent) out.push_back(m.Message);
  return out;
}
// Packs a short message with the status in the lowest byte: Msg(0x90, 72, 100) is 0x00644890.
uint32_t Msg(int s, int d1, int d2) { return static_cast<uint32_t>(s | d1 << 8 | d2 << 16); }
}  // namespace

TEST(SequencerTrack, DefaultsAndClampingSetters) {
  TSongHarness h;
  TSequencerTrack t(h.Seq->Tracks.get());
  EXPECT_EQ(t.TrackType, ttSynth);
  EXPECT_EQ(t.Port, 1);
  EXPECT_EQ(t.MIDIChannel, 0);
  EXPECT_EQ(t.Bank, -1);
  EXPECT_EQ(t.Patch, -1);
  EXPECT_EQ(t.TrackVolume, 100);
  EXPECT_EQ(t.Pan, 64);
  EXPECT_EQ(t.TrackAmp, 1000);
  EXPECT_FLOAT_EQ(t.TrackGain, 1.0f);
  // The constructor enters the track in the list it is given, with no separate Add call.
  EXPECT_EQ(h.Seq->Tracks->IndexOf(&t), 0);
  t.SetBank(20000);
  // Banks are 14-bit numbers, so 16383 is the top; -1 is the lowest value and means that no bank
  // is chosen.
  EXPECT_EQ(t.Bank, 16383);
  t.SetBank(-5);
  EXPECT_EQ(t.Bank, -1);
  t.SetPatch(200);
  EXPECT_EQ(t.Patch, 127);
  t.SetTrackAmp(500);
  // The amplitude counts in thousandths: 500 / 1000 = 0.5.
  EXPECT_FLOAT_EQ(t.TrackGain, 0.5f);
  t.SetPatch(-1);
  t.SetPort(0);
  // Bank and Patch are -1 at this point and SetPort was given 0. Switching to MIDI must lift them
  // into the range of a port track: port 1, bank 0, patch 0.
  t.SetTrackType(ttMidi);
  EXPECT_EQ(t.Port, 1);
  EXPECT_EQ(t.Bank, 0);
  EXPECT_EQ(t.Patch, 0);
  t.SetName("");
  // An empty name gives a generated one, which shows the zero-based channel 0 as 1.
  EXPECT_EQ(t.GetName(), "MIDI Chn 1");
}

TEST(SequencerTrack, TrkSRoundTripAndOldVersions) {
  TSongHarness h;
  TSequencerTrack a(h.Seq->Tracks.get());
  a.SetTrackType(ttMidi);
  a.SetPort(5);
  a.SetMIDIChannel(9);
  a.SetTranspose(-3);
  a.SetTimeAdd(77);
  a.SetTrackAmp(700);
  TMemoryStream s;
  int64_t n = a.SaveToStream(s);
  s.SetPosition(0);
  TSequencerTrack b(h.Seq->Tracks.get());
  // Saving and loading both return the byte count, so equal numbers mean that the loader consumed
  // exactly what was written.
  EXPECT_EQ(b.LoadFromStream(s), n);
  EXPECT_EQ(b.TrackType, ttMidi);
  EXPECT_EQ(b.Port, 5);
  EXPECT_EQ(b.MIDIChannel, 9);
  EXPECT_EQ(b.Transpose, -3);
  EXPECT_EQ(b.TimeAdd, 77);
  EXPECT_EQ(b.TrackAmp, 700);

  // Version 2: channel stored 1-based; TrackAmp a fader position.
  struct Case {
    // Channel 1 loads as 0 and 3 as 2, but a stored 0 stays 0 and does not become -1. Amplitude
    // 1000 is kept, while 500 converts to 32, so the fader scale is not linear.
    int16_t channel, amp, expectChannel, expectAmp;
  } cases[] = {{1, 1000, 0, 1000}, {0, 1000, 0, 1000}, {3, 500, 2, 32}};
  for (const Case& c : cases) {
    TMemoryStream v;
    // The chunk is written by hand to get the old layout. The values carry no labels, so their
    // order and widths must match what the loader reads for version 2.
    WriteTag(v, "TrkO");
    WriteInt16(v, 1);
    WriteAnsiStrToStream(v, "old");
    for (int i = 0; i < 4; ++i) WriteByte(v, i == 0);
    WriteInt32(v, 38);
    WriteTag(v, "TrkS");
    WriteInt16(v, 2);
    WriteByte(v, 0);
    // The fourth of these eight values is the channel and the sixth the amplitude.
    for (int16_t x : {int16_t(2), int16_t(0), int16_t(0), c.channel, int16_t(100), c.amp, int16_t(64), int16_t(0)})
      WriteInt16(v, x);
    WriteInt32(v, 0);
    WriteInt16(v, 0);
    for (int i = 0; i < 3; ++i) WriteByte(v, 0);
    WriteInt32(v, 0);
    WriteByte(v, 0);
    WriteByte(v, 0);
    WriteInt16(v, 0);
    WriteInt16(v, 4);
    WriteInt32(v, 12);  // offline id naming nothing
    TTrackClipList empty;
    empty.SaveToStream(v);
    v.SetPosition(0);
    TSequencerTrack t(h.Seq->Tracks.get());
    // The loader must reach the very end, including the empty clip list.
    EXPECT_EQ(t.LoadFromStream(v), v.GetSize());
    EXPECT_EQ(t.MIDIChannel, c.expectChannel);
    EXPECT_EQ(t.TrackAmp, c.expectAmp);
    EXPECT_EQ(t.OfflineTrackId, -1);
    EXPECT_EQ(t.Name, "old");
  }
}

TEST(SequencerTrack, TruncatedChunkLoadsNothing) {
  TSongHarness h;
  TSequencerTrack a(h.Seq->Tracks.get());
  a.SetPort(9);
  TMemoryStream s;
  a.SaveToStream(s);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  s.Read(bytes.data(), bytes.size());
  TMemoryStream cut;
  // Dropping the last 20 bytes leaves the tags and leading fields readable, so the loader meets
  // the end only after it has begun.
  cut.Write(bytes.data(), bytes.size() - 20);
  cut.SetPosition(0);
  TSequencerTrack b(h.Seq->Tracks.get());
  int16_t before = b.Port;
  // A failed load is all or nothing: it returns 0, keeps the track's old port, puts the stream
  // back where it started and makes a call to the user interface.
  EXPECT_EQ(b.LoadFromStream(cut), 0);
  EXPECT_EQ(b.Port, before);
  EXPECT_EQ(cut.GetPosition(), 0);
  EXPECT_FALSE(h.Ui->Calls().empty());
}

TEST(TrackOutput, MidiTrackTransposeVelocityAndClamping) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  TSequencerTrack* t = h.AddTrack(ttMidi, 2, 0);
  t->SetTranspose(12);
  TEventRecord e;
  e.EventType = 0x90;
  e.Data1 = 60;
  e.Data2 = 100;
  // Cleared before each call under test, so that messages sent while setting up are not counted.
  h.Engine.Sent.clear();
  PlayTrackEvent(*t, e, s);
  EXPECT_EQ(Messages(h.Engine), (std::vector<uint32_t>{Msg(0x90, 72, 100)}));
  EXPECT_EQ(h.Engine.Sent[0].Port, 2);
  // Drum tracks and the global transpose.
  t->SetTranspose(0);
  t->SetDrumTrack(1);
  s.SetGlobalTranspose(5);
  // With the exclusion on, the drum key stays 60; with it off, the global transpose gives 60 + 5 =
  // 65.
  struct {
    uint8_t exclude;
    int key;
  } drum[] = {{1, 60}, {0, 65}};
  for (auto c : drum) {
    s.ExcludeDrumTracks = c.exclude;
    h.Engine.Sent.clear();
    PlayTrackEvent(*t, e, s);
    EXPECT_EQ(h.Engine.Sent.at(0).Data1(), c.key);
  }
  // Both are put back, or the global transpose would shift the range cases below.
  s.SetGlobalTranspose(0);
  t->SetDrumTrack(0);
  // Range clamps: 0..127 to ports.
  struct {
    // 125 + 12 = 137 is held at 127, and 0 - 30 = -30 is held at 0.
    int key, transpose, port;
  } ranges[] = {{125, 12, 127}, {0, -30, 0}};
  for (auto c : ranges) {
    t->SetTranspose(static_cast<int16_t>(c.transpose));
    e.Data1 = c.key;
    h.Engine.Sent.clear();
    PlayTrackEvent(*t, e, s);
    EXPECT_EQ(h.Engine.Sent.at(0).Data1(), c.port);
  }
  // Channel pressure sends nothing to a port.
  e.EventType = 0xD0;
  h.Engine.Sent.clear();
  PlayTrackEvent(*t, e, s);
  EXPECT_TRUE(h.Engine.Sent.empty());
}

TEST(TrackOutput, SynthTrackCardEvents) {
  TSongHarness h;
  TRecordingCard* card = h.Synth.AddCard(4);
  TSequencerTrack* t = h.AddTrack(ttSynth, 4, 3);
  ASSERT_EQ(t->OutputCard, card);
  TEventRecord e;
  e.EventType = 0x90;
  e.Data2 = 100;
  struct {
    // A card has a different lower limit than a port: 0 - 30 = -30 is held at -24, not 0. The
    // upper limit is still 127.
    int key, transpose, sent;
  } cases[] = {{125, 12, 127}, {0, -30, -24}};
  for (auto c : cases) {
    t->SetTranspose(static_cast<int16_t>(c.transpose));
    e.Data1 = c.key;
    card->Events.clear();
    PlayTrackEvent(*t, e, *h.Seq);
    ASSERT_EQ(card->Events.size(), 1u);
    EXPECT_EQ(card->Events[0].Data1, c.sent);
    EXPECT_EQ(card->Events[0].Channel, 3);
  }
  e.EventType = 0xD0;
  e.Data1 = 90;
  card->Events.clear();
  PlayTrackEvent(*t, e, *h.Seq);
  ASSERT_EQ(card->Events.size(), 1u);
  EXPECT_EQ(card->Events[0].Status, 0xD0);
  // NoteOn out of the MIDI range still reaches a card.
  card->Events.clear();
  t->NoteOn(130, 100, 0);
  ASSERT_EQ(card->Events.size(), 1u);
  EXPECT_EQ(card->Events[0].Data1, 130);
  // A card that leaves the rack disconnects the track.
  h.Synth.Cards.clear();
  // The track drops the card in RefreshOutput, which also sets the port to -1.
  t->RefreshOutput();
  EXPECT_EQ(t->OutputCard, nullptr);
  EXPECT_EQ(t->Port, -1);
}

TEST(TrackOutput, ProgramChangeForms) {
  TSongHarness h;
  // Bank 300 is 2 * 128 + 44. Form 0 sends both halves, form 1 the low half on controller 0, form
  // 2 the low half on controller 32, and form 3 sends program 127 in place of a bank select.
  struct Case {
    int form;
    std::vector<uint32_t> expect;
  } cases[] = {
      {0, {Msg(0xB0, 0, 2), Msg(0xB0, 32, 44), Msg(0xC0, 5, 0)}},
      {1, {Msg(0xB0, 0, 44), Msg(0xC0, 5, 0)}},
      {2, {Msg(0xB0, 32, 44), Msg(0xC0, 5, 0)}},
      {3, {Msg(0xC0, 127, 0), Msg(0xC0, 5, 0)}},
  };
  for (const Case& c : cases) {
    h.Engine.Sent.clear();
    SendProgramChange(1, 5, 300, c.form, 0);
    EXPECT_EQ(Messages(h.Engine), c.expect) << c.form;
  }
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 15);
  h.Engine.Sent.clear();
  t->NoteOn(60, 90, 0);
  t->NoteOff(60);
  // Key 130 lies above the MIDI range, so a port gets nothing for it, and only the two messages
  // for key 60 are expected.
  t->NoteOn(130, 90, 0);
  EXPECT_EQ(Messages(h.Engine), (std::vector<uint32_t>{Msg(0x9F, 60, 90), Msg(0x8F, 60, 0)}));
  t->SetBank(-1);
  t->SetPatch(5);
  // Writing the field directly goes round the setter, so SendProgram surely meets bank -1, which
  // it must send as bank 0.
  t->Bank = -1;
  h.Engine.Sent.clear();
  t->SendProgram();
  EXPECT_EQ(h.Engine.Sent.back().Message, Msg(0xCF, 5, 0));
  EXPECT_EQ(h.Engine.Sent.front().Data2(), 0);  // bank 0
  // Without a patch not even the bank select goes out.
  t->Patch = -1;
  h.Engine.Sent.clear();
  t->SendProgram();
  EXPECT_TRUE(h.Engine.Sent.empty());
}

TEST(TrackList, FindAndAssign) {
  TSongHarness h;
  TRecordingCard* card = h.Synth.AddCard(3);
  TSequencerTrack* a = h.AddTrack(ttSynth, 3, 0);
  TSequencerTrack* b = h.AddTrack(ttSynth, 3, 1);
  TSequencerTrack* c = h.AddTrack(ttMidi, 1, 1);
  TSequencerTrackList& list = *h.Seq->Tracks;
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FindById(c->TrackIdValue), c);
  EXPECT_EQ(list.FindById(999), nullptr);
  // A null card matches no track, although the list contains a MIDI track that plays to a port.
  EXPECT_EQ(list.FindByOutput(nullptr, 0), nullptr);
  EXPECT_EQ(list.FindByOutput(card, 1), b);
  b->SetRecord(true);
  a->SetRecord(true);
  EXPECT_EQ(list.FindByOutput(card, 0), a);
  // No track uses channel 7, so the answer falls back to whichever of the two recording tracks
  // comes first in the list.
  EXPECT_EQ(list.FindByOutput(card, 7), list.IndexOf(a) < list.IndexOf(b) ? a : b);
  // Tree order numbers the tracks and sorts the flat list.
  for (int i = 0; i + 1 < list.Count(); ++i)
    EXPECT_LT(list.GetTrack(i)->TrackIdValue, list.GetTrack(i + 1)->TrackIdValue);
}
