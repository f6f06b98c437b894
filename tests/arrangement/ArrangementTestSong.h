#pragma once
// A song of tracks, clips and patterns for the arrangement tests: its undo
// snapshot is the pattern pool and the track tree, plus whatever a derived
// song adds in front of them.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "../song/SongTestSupport.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "arrangement/EditGuard.h"
#include "song/Pattern.h"

class TArrangementTestSong : public TEditGuardHost {
 public:
  explicit TArrangementTestSong(const char* folderTag) {
    InitAudioLocks();
    SetSequencerTrackFactory([](TCustomSequencerList* owner) { return std::make_unique<TTestTrack>(owner); });
    ctx.PatternsPtr = &patterns;
    ctx.ArrangementPtr = &root;
    std::string tmpl = std::string("/tmp/zarvo-") + folderTag + "-XXXXXX";
    dir = std::string(::mkdtemp(tmpl.data())) + "/";
    manager.SetFolder(dir);
  }
  ~TArrangementTestSong() override {
    manager.Clear();
    root.Clear();
    patterns.Clear();
    SetSequencerTrackFactory(nullptr);
    std::filesystem::remove_all(dir);
  }
  bool IsPlaying() const override { return false; }
  bool IsRecording() const override { return false; }
  void SetHoldClock(uint8_t) override {}
  void SendControllerToAll(int) override {}
  void WriteSnapshot(TStream& s, int16_t) override {
    WriteSongLists(s);
    patterns.SaveToStream(s);
    root.SaveToStream(s);
  }
  void WriteClipSnapshot(TStream& s, TTrackClip*) override { WriteSnapshot(s, 0); }
  void ReadSnapshot(TStream& s, int16_t, bool) override {
    root.Clear();
    patterns.Clear();
    ReadSongLists(s);
    patterns.LoadFromStream(s);
    root.LoadFromStream(s);
  }
  // The song's own lists (tempo, meter, markers) where a derived song has them.
  virtual void WriteSongLists(TStream&) {}
  virtual void ReadSongLists(TStream&) {}

  Bytes Snapshot() {
    TMemoryStream m;
    WriteSnapshot(m, 0);
    return m.Bytes();
  }
  TTestTrack* NewTrack() {
    auto* t = new TTestTrack();
    t->SetParent(&root);
    return t;
  }
  // A pattern of one note per quarter (96 ticks).
  TPattern* NewPattern(int notes, int key) {
    TPattern* p = patterns.NewPattern(-1);
    for (int i = 0; i < notes; ++i) {
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Time = i * 96;
      e->Data1 = key;
      e->Data2 = 100;
      e->Length = 48;
      p->AddSorted(e);
    }
    return p;
  }
  TTrackClip* NewClip(TTestTrack* t, TPattern* p, int64_t position, int32_t offset = 0, int32_t duration = 0) {
    auto* c = new TTrackClip(t);
    c->ClipId = root.NewClipId();
    t->ClipList.Add(c);
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPatternStart(position);
    c->SetStartOffset(offset);
    c->SetDuration(duration);
    c->EndUpdate();
    return c;
  }

  ScopedHeadlessUi ui;
  TRecordingSongContext ctx;
  TPatternList patterns;
  TArrangementRoot root;
  std::string dir;
  TUndoManager manager;
  TEditGuard guard{*this, manager};
};
