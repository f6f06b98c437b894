// The stopped transport's clock ticks on its own thread while the GUI thread
// imports, opens and undoes: the tick must neither see half-replaced lists nor
// change them itself. Built with -fsanitize=thread (scripts/tsan) a fault shows
// as a data race; under AddressSanitizer as a use of freed memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "SeqTestSupport.h"
#include "arrangement/EditGuard.h"
#include "audio/cmpMidiData.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "sequencer/SequencerSongFile.h"
#include "song/MeterKeys.h"

namespace fs = std::filesystem;

namespace {

struct TTempDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_clockrace_" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Dir); }
  ~TTempDir() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
};

// A file with meter and tempo changes, so that an import rebuilds both lists.
void WriteMidi(const std::string& file) {
  TMidiData m;
  m.AddPortMeta = false;
  m.NewFile();
  m.SetPPQN(96);
  m.FileName = file;
  m.AddTrack(0);
  uint8_t tempo[3] = {0x07, 0xA1, 0x20};
  uint8_t meter34[4] = {3, 2, 24, 8};
  uint8_t meter68[4] = {6, 3, 24, 8};
  m.GetTrack(0)->AddMetaEvent(0, 0x51, 3, tempo);
  m.GetTrack(0)->AddMetaEvent(0, 0x58, 4, meter34);
  m.GetTrack(0)->AddMetaEvent(288, 0x58, 4, meter68);
  m.AddTrack(1);
  TMidiTrackStream& s = *m.GetTrack(1);
  s.BeginUpdate();
  for (int i = 0; i < 200; ++i) {
    s.AddShortMessage(i * 24, 0x90, static_cast<uint8_t>(40 + i % 24), 100);
    s.AddShortMessage(i * 24 + 30, 0x80, static_cast<uint8_t>(40 + i % 24), 0);
  }
  s.EndUpdate();
  m.SaveToFile();
}

TEST(ClockLoadRace, IdleTickStaysOutOfLoadsImportsAndUndo) {
  TTempDir dir;
  const std::string mid = dir.Path("song.mid");
  const std::string cmc = dir.Path("song.cmc");
  WriteMidi(mid);

  TSongHarness song;
  TSequencer& seq = *song.Seq;
  seq.UndoManager->SetFolder(dir.Path(""));
  ImportMidiIntoSequencer(mid, seq);
  TSongFileData kept;
  ASSERT_TRUE(SaveSequencerProjectCommand(seq, kept, cmc, true));
  {
    // One whole-song step to undo and redo: a meter change.
    TEditScope edit(*seq.EditGuard);
    ASSERT_TRUE(edit);
    TUndoRedo* step = seq.EditGuard->BeginUndo("Meter", 2);
    seq.MeterKeys->Add(new TMeterKeyEntry{5, 5, 4, 0});
    seq.MeterKeys->Changed();
    seq.EditGuard->EndUndo(step);
  }
  ASSERT_TRUE(seq.CanUndo());
  ASSERT_EQ(seq.Playing.load(), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread clock([&] {
    // As the engine's timer does: the tick runs only when the lock is free.
    while (!stop.load()) {
      if (!TryEnterAudioLock()) continue;
      seq.TimerTick(1.0);
      LeaveAudioLock();
      ticks.fetch_add(1);
    }
  });
  for (int round = 0; round < 12; ++round) {
    ImportMidiIntoSequencer(mid, seq);
    TSongFileData k;
    LoadSequencerProject(cmc, seq, k);
    EXPECT_TRUE(seq.Undo());
    EXPECT_TRUE(seq.Redo());
    DeliverPostsToGui();
  }
  // The tick runs again once the song is whole.
  const int before = ticks.load();
  while (ticks.load() < before + 5) std::this_thread::yield();
  stop = true;
  clock.join();
  DeliverPostsToGui();

  EXPECT_EQ(seq.Tracks->Count(), 1);
  TBarRecord bar;
  seq.MeterKeys->GetBarAtTime(0, bar);
  EXPECT_EQ(bar.Numerator, 3);
  EXPECT_EQ(seq.TimeInfoNumerator, 3);  // the idle tick's time information follows the song
  seq.UndoManager->Clear();
}

}  // namespace
