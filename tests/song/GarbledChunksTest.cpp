// Garbled copies of valid chunks: every reader must survive them (the sanitizers
// watch for overflows and bad memory use) and leave the stream inside its bounds.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "SongTestSupport.h"
#include "base/UiServices.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"

namespace {

template <class T>
Bytes GarbledChunksSaved(T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}

// Damages one to four bytes of a valid chunk in each round and passes the result to the reader.
// The seed is fixed, so a failing round comes up again on the next run. Whether the read succeeds
// is not checked, as some damaged copies are still valid chunks. The chunk must not be empty,
// because positions are taken modulo its size.
void Garble(const Bytes& valid, const std::function<void(TStream&)>& load, int rounds = 300) {
  std::mt19937 rng(11);
  for (int r = 0; r < rounds; ++r) {
    Bytes b = valid;
    int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      size_t at = rng() % b.size();
      switch (rng() % 3) {
        case 0: b[at] = static_cast<uint8_t>(rng()); break;
        // 0xFF and 0x7F turn counts, sizes and times into negative or very large numbers, which
        // purely random bytes would hit less often.
        case 1: b[at] = 0xFF; break;
        default: b[at] = 0x7F; break;
      }
    }
    TMemoryStream s(b);
    load(s);
    // Leaves this call alone on failure; the chunks that follow are still tried.
    ASSERT_LE(s.GetPosition(), s.GetSize());
  }
}

TEventRecord* GarbledChunksEv(uint8_t kind, int32_t time, int32_t d1, int32_t d2, int32_t len) {
  TEventRecord* e = NewEvent();
  e->EventType = kind;
  e->Time = time;
  e->Data1 = d1;
  e->Data2 = d2;
  e->Length = len;
  return e;
}

}  // namespace

TEST(GarbledChunksTest, EveryReaderSurvives) {
  ScopedHeadlessUi ui;
  TRecordingSongContext ctx;
  TPatternList patterns;
  TArrangementRoot root;
  TTestAudioPool pool;
  pool.Entries.push_back(TAudioPoolEntry{3, "/w/a.wav", 44100, 44100, true});
  ctx.PatternsPtr = &patterns;
  ctx.ArrangementPtr = &root;
  ctx.Pool = &pool;
  // Reading a folder has to create the tracks inside it, and this tells the reader how. The
  // setting is global and is cleared at the end of the test.
  SetSequencerTrackFactory([](TCustomSequencerList* owner) { return std::make_unique<TTestTrack>(owner); });

  TPattern* p = patterns.NewPattern(-1);
  {
    TUpdateBracket<TCustomSequencerList> b(*p);
    // This note ends 647 ticks below the largest 32-bit value, so a small change to a time or
    // offset already puts sums at risk of overflow.
    p->Add(GarbledChunksEv(0x90, 0, 60, 100, 2147483000));
    p->Add(GarbledChunksEv(0xE0, 5, 0, -8192, 0));
    TEventRecord* sx = GarbledChunksEv(0xF0, 7, 1, 0, 0);
    sx->Data = {0xF0, 1, 2, 0xF7};
    p->Add(sx);
    p->NotesChanged();
  }
  patterns.NewPattern(3);
  // Folder, track, clip and pattern are nested so that one saved folder takes the reader through
  // the levels below it.
  auto* folder = new TTrackFolder();
  folder->SetParent(&root);
  auto* track = new TTestTrack();
  track->SetParent(folder);
  auto* clip = new TTrackClip(track);
  track->ClipList.Add(clip);
  clip->SetPattern(p);
  clip->SetStartOffset(10);

  TMarkers markers;
  AddMarker(5, "Intro", markers);
  TMeterKeys meters;
  meters.Add(new TMeterKeyEntry{3, 3, 4, 1});
  TSysXBanks banks;
  auto* bank = new TSysXBank;
  bank->Name = "x";
  bank->Data = {1, 2, 3};
  banks.Add(bank);
  TTempoList tempo;
  tempo.Normalize();

  Garble(GarbledChunksSaved(patterns), [](TStream& s) { TPatternList l; l.LoadFromStream(s); });
  Garble(GarbledChunksSaved(*folder), [](TStream& s) { TTrackFolder f; f.LoadFromStream(s); });
  Garble(GarbledChunksSaved(track->ClipList), [](TStream& s) {
    TTestTrack t;
    t.ClipList.LoadFromStream(s, &t);
  });
  Garble(GarbledChunksSaved(markers), [](TStream& s) { TMarkers l; l.LoadFromStream(s); });
  Garble(GarbledChunksSaved(meters), [](TStream& s) {
    TMeterKeys l;
    l.LoadFromStream(s);
    // Also uses what was read, since a damaged entry could load and then fail when its text is
    // made.
    l.MeterText(2);
  });
  Garble(GarbledChunksSaved(banks), [](TStream& s) { TSysXBanks l; l.LoadFromStream(s); });
  Garble(GarbledChunksSaved(tempo), [](TStream& s) { TTempoList l; l.LoadFromStream(s); });
  TMemoryStream clipFile;
  clip->WriteClipFile(clipFile);
  Garble(clipFile.Bytes(), [&](TStream& s) {
    // The clip sits on the existing track but is not added to its list, so it goes away at the end
    // of the round.
    TTrackClip c(track);
    c.ReadClipFile(s, 0);
  });
  // Reading a clip file can add a pattern to the song, and those whose clips are gone are dropped
  // here. The root is cleared next, while the remaining patterns still exist for its clips.
  patterns.DeleteUnusedPatterns();
  root.Clear();
  SetSequencerTrackFactory(nullptr);
}
