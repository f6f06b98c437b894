// Freezing tracks: the render through the rack into one file, its timing
// over a long song, the trimmed ends, and the frozen-track store's chunk.
#include <gtest/gtest.h>

#include "arrangement/ArrangerDialogs.h"
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "arrangement/ArrangerDialogs.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "sequencer/SeqTestSupport.h"
#include "support/TestInstrument.h"

namespace fs = std::filesystem;

namespace {

const char* const kSequencerFreezeClickCardId = "FREEZECLICK.DLL";

// The size fields are kept as the header states them, so a test can hold them against FileSize.
// All stay 0 when the file is missing; a file under 44 bytes sets only FileSize.
struct TWav {
  uint16_t Tag = 0, Channels = 0, Bits = 0;
  uint32_t Rate = 0, RiffSize = 0, DataSize = 0;
  std::vector<float> Left;  // left channel
  size_t FileSize = 0;
};

// Little-endian: 44 AC 00 00 reads as 44100. The top byte is cast before its shift because it
// would otherwise be a signed int, and a byte of 0x80 or more would reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Expects the plain 44-byte header with the data right behind it and does not search for chunks as
// LeftSamples does. Samples are read to the end of the file, not to DataSize, so Left.size() is an
// independent check on the header.
TWav ReadWav(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TWav w;
  w.FileSize = b.size();
  if (b.size() < 44) return w;
  w.RiffSize = U32(b, 4);
  w.Tag = static_cast<uint16_t>(b[20] | b[21] << 8);
  w.Channels = static_cast<uint16_t>(b[22] | b[23] << 8);
  w.Rate = U32(b, 24);
  w.Bits = static_cast<uint16_t>(b[34] | b[35] << 8);
  w.DataSize = U32(b, 40);
  // Stereo float makes 8 bytes a frame, stereo 16-bit makes 4. A zero here would never advance the
  // loop, so it is tested in the condition.
  const size_t frameBytes = static_cast<size_t>(w.Channels) * w.Bits / 8;
  for (size_t at = 44; frameBytes && at + frameBytes <= b.size(); at += frameBytes) {
    if (w.Tag == 3) {
      float v;
      std::memcpy(&v, &b[at], 4);
      w.Left.push_back(v);
    } else {
      w.Left.push_back(static_cast<int16_t>(b[at] | b[at + 1] << 8) / 32768.0f);
    }
  }
  return w;
}


// Puts a real TSynth rack with one instrument card in place of the harness's recording synth, so
// that freezing produces actual sound. Each test gets a temporary folder of its own for the files.
class FreezeTest : public ::testing::Test {
 protected:
  // Runs once per suite, and so again for FreezeCommandTest, which inherits it. That is why
  // TearDownTestSuite takes the card registration back.
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    RegisterRackCard(kSequencerFreezeClickCardId, [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TTestInstrument>(c);
    });
  }
  static void TearDownTestSuite() { UnregisterRackCard(kSequencerFreezeClickCardId); }
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. The slash added below lets file names be appended directly.
    char tmpl[] = "/tmp/zarvo-freeze-XXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    Song = std::make_unique<TSongHarness>();
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    // The harness pointed the sequencer at its recording synth; from here the sequencer and the
    // rack refer to each other, and TearDown has to undo this in order.
    Song->Seq->Synth = Rack.get();
    Rack->SetSequencer(Song->Seq.get());
    CardId = Rack->NewCardId();
    ASSERT_TRUE(Rack->AddSynthCard(kSequencerFreezeClickCardId, 1, 1, CardId, false));
    Rack->ConnectCards(CardId, 0, Rack->MasterSlot->Id, 0, 0, false);
  }
  void TearDown() override {
    // The rack lets go of the sequencer before Song destroys it, and Song goes before the rack
    // that its sequencer still points to. The folder is removed once both are gone.
    Rack->SetSequencer(nullptr);
    Song.reset();
    Rack.reset();
    fs::remove_all(Dir);
  }
  // A note per beat (120 BPM, 100 ms each) for the given beats, from firstBeat on.
  TSequencerTrack* ClickTrack(int beats, int firstBeat = 0) {
    TSequencerTrack* t = Song->AddTrack(ttSynth, static_cast<int16_t>(CardId), 0);
    TPattern* p = Song->Seq->TrackMaster->Patterns.NewPattern(-1);
    const int32_t tpqn = Song->Seq->TPQN;
    for (int b = 0; b < beats; ++b) {
      TEventRecord* e = NewEvent();
      e->Time = (firstBeat + b) * tpqn;
      e->EventType = 0x90;
      e->Data1 = 81;
      e->Data2 = 110;
      // With 120 ticks to the beat this is 24 ticks, a fifth of the 500 ms beat, which leaves
      // about 400 ms of quiet for Onsets to tell the clicks apart.
      e->Length = tpqn / 5;
      p->AddSorted(e);
    }
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    // The pattern itself starts at tick 0 and firstBeat is in the note times, so leading silence
    // lies inside the clip.
    c->SetPatternStart(0);
    return t;
  }
  // Tag 3 is IEEE float in a wave header and tag 1 is PCM, hence 32 or 16 bits.
  TRenderResult Result(int32_t rate, uint16_t tag = 3) {
    TRenderResult r;
    r.SampleRate = rate;
    r.FormatTag = tag;
    r.BitsPerSample = tag == 3 ? 32 : 16;
    r.Folder = Dir;
    return r;
  }
  // Lists whatever is in the test's folder; an empty list shows that a freeze left no partial or
  // temporary file behind.
  std::vector<std::string> FilesLeft() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir)) out.push_back(e.path().filename().string());
    return out;
  }
  std::string Dir;
  std::unique_ptr<TSongHarness> Song;
  std::unique_ptr<TSynth> Rack;
  int32_t CardId = 0;
};

// Ten minutes of clicks stay on the 500 ms grid to the end at both rates: the
// song advances by the time each slice covers (44 frames at 44.1 kHz are
// 0.998 ms, not 1 ms), and the file ends at the last sound, not the song end.
TEST_F(FreezeTest, TenMinuteClickTrackKeepsTimeToTheEnd) {
  // 1200 beats of 500 ms are 600 s. Counting a 44-frame slice as a full 1 ms would make every beat
  // about 1.13 ms short and the last click some 1.36 s early, far beyond the 1 ms allowed below.
  const int beats = 1200;
  ClickTrack(beats);
  for (int32_t rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    TRenderResult r = Result(rate);
    ASSERT_TRUE(Song->Seq->FreezeTracks(r));
    ASSERT_EQ(r.Entries.size(), 1u);
    const TWav w = ReadWav(r.Entries[0].FileName);
    EXPECT_EQ(w.Rate, static_cast<uint32_t>(rate));
    EXPECT_EQ(w.Tag, 3);
    EXPECT_EQ(w.Channels, 2);
    EXPECT_EQ(w.DataSize, w.FileSize - 44);
    // A RIFF size leaves out the first 8 bytes, the tag and the size field itself, while the data
    // size leaves out the whole 44-byte header.
    EXPECT_EQ(w.RiffSize, w.FileSize - 8);
    const std::vector<size_t> on = Onsets(w.Left, rate);
    ASSERT_EQ(on.size(), static_cast<size_t>(beats));
    double worst = 0;
    for (size_t k = 0; k < on.size(); ++k) {
      // Measured from the first click, so a constant offset at the start cancels out and only
      // drift along the song counts.
      const double ms = (static_cast<double>(on[k]) - static_cast<double>(on[0])) * 1000.0 / rate;
      worst = std::max(worst, std::fabs(ms - 500.0 * static_cast<double>(k)));
    }
    EXPECT_LE(worst, 1.0);
    // The file starts at the first click and stops with the last one's release.
    EXPECT_LT(on[0], static_cast<size_t>(rate / 1000 * 3));
    // A click lasts 100 ms, so the file must run past its release but end within another 100 ms.
    const double tailMs = (static_cast<double>(w.Left.size()) - static_cast<double>(on.back())) * 1000.0 / rate;
    EXPECT_GT(tailMs, 100.0);
    EXPECT_LT(tailMs, 200.0);
    EXPECT_EQ(r.Entries[0].StartTick, -1);  // the tick of the first audible slice, minus one
    EXPECT_GT(r.Entries[0].EndTick, Song->Seq->FreezeSongEnd());
    // Removed so that the second rate starts with an empty folder and the check after the loop
    // finds only files that should not be there.
    fs::remove(r.Entries[0].FileName);
  }
  EXPECT_TRUE(FilesLeft().empty());
  EXPECT_EQ(Song->Seq->SongPosition(), 0);
}

TEST_F(FreezeTest, FileStartsAtTheFirstSoundAndPcmHalvesTheBytes) {
  ClickTrack(4, 8);  // silent for four seconds
  TRenderResult r = Result(48000, 1);
  ASSERT_TRUE(Song->Seq->FreezeTracks(r));
  ASSERT_EQ(r.Entries.size(), 1u);
  const TWav w = ReadWav(r.Entries[0].FileName);
  EXPECT_EQ(w.Tag, 1);
  EXPECT_EQ(w.Bits, 16);
  const std::vector<size_t> on = Onsets(w.Left, 48000);
  ASSERT_EQ(on.size(), 4u);
  // 144 samples are 3 ms. Had the leading silence been written, the first click would be at sample
  // 192000.
  EXPECT_LT(on[0], 48u * 3);
  // Beat 8 is tick 960; the file's start tick is its slice's, minus one.
  EXPECT_NEAR(r.Entries[0].StartTick, 8 * Song->Seq->TPQN - 1, 1);
  // Two channels of 2 bytes make 4 bytes a frame, against 8 for float.
  EXPECT_EQ(w.DataSize, w.Left.size() * 4);
}

TEST_F(FreezeTest, NothingAudibleGivesNoFileAndNoEntry) {
  TSequencerTrack* t = ClickTrack(4);
  t->SetMute(true);
  TRenderResult r = Result(44100);
  EXPECT_FALSE(Song->Seq->FreezeTracks(r));
  EXPECT_TRUE(r.Entries.empty());
  EXPECT_TRUE(FilesLeft().empty());
  // The muted track does not count towards the song's end, although its clip holds four beats of
  // notes.
  EXPECT_EQ(Song->Seq->FreezeSongEnd(), 0);
}

TEST_F(FreezeTest, RefusedWhilePlaying) {
  ClickTrack(4);
  ASSERT_TRUE(Song->Play());
  TRenderResult r = Result(44100);
  EXPECT_FALSE(Song->Seq->FreezeTracks(r));
  Song->Seq->Stop();
  // Exactly one message tells the user about the refusal, and no file is created.
  EXPECT_EQ(Song->Ui->Count(HeadlessUiServices::TCallKind::Info), 1u);
  EXPECT_TRUE(FilesLeft().empty());
}

TEST_F(FreezeTest, AnUnwritableFolderThrowsAndPutsTheSongBack) {
  ClickTrack(4);
  // A position other than 0 shows that the old place is restored and not merely rewound to the
  // start.
  Song->Seq->SetPosition(false, 240);
  TRenderResult r = Result(44100);
  r.Folder = Dir + "missing/";
  // The missing folder is not created. This failure comes as an exception, unlike the false
  // returned when nothing is audible or the song is playing.
  EXPECT_THROW(Song->Seq->FreezeTracks(r), std::exception);
  EXPECT_TRUE(r.Entries.empty());
  EXPECT_EQ(Song->Seq->SongPosition(), 240);
}

// The frozen clip opens its file for playback, and the store's chunk comes
// back the same with clips that open again.
TEST_F(FreezeTest, FrozenClipsOpenAndTheChunkRoundTrips) {
  ClickTrack(4);
  TRenderResult r = Result(44100);
  ASSERT_TRUE(Song->Seq->FreezeTracks(r));
  TOfflineTracks store;
  TOfflineTrack* t = store.AddTrack();
  TOfflineClip* c = t->AddClip(r.Entries[0]);
  ASSERT_TRUE(c->WaveValid());
  // ReadWav counts the frames on its own, so the clip's figures are not checked against the code
  // that produced them.
  const TWav w = ReadWav(r.Entries[0].FileName);
  EXPECT_EQ(c->WaveFrames(), w.Left.size());
  EXPECT_EQ(c->WaveRate(), 44100);

  TMemoryStream first;
  store.SaveToStream(first);
  first.SetPosition(0);
  TOfflineTracks back;
  // Equal to the stream's size, so the load consumed the whole chunk. The stream had to be rewound
  // first, as saving leaves it at its end.
  EXPECT_EQ(back.LoadFromStream(first), first.GetSize());
  ASSERT_EQ(back.Count(), 1);
  ASSERT_EQ(back.Get(0)->Clips.size(), 1u);
  const TOfflineClip& b = *back.Get(0)->Clips[0];
  EXPECT_TRUE(b.WaveValid());
  EXPECT_EQ(b.WaveFrames(), w.Left.size());
  EXPECT_EQ(b.StartTick, c->StartTick);
  EXPECT_EQ(b.EndTick, c->EndTick);
  TMemoryStream second;
  back.SaveToStream(second);
  // Saving the loaded store again must give the same bytes, which also covers fields not compared
  // one by one above.
  EXPECT_EQ(second.Bytes(), first.Bytes());

  // A clip whose file is gone reads back without a wave.
  fs::remove(r.Entries[0].FileName);
  first.SetPosition(0);
  TOfflineTracks gone;
  gone.LoadFromStream(first);
  // The clip itself survives the load; only its wave is invalid.
  EXPECT_FALSE(gone.Get(0)->Clips[0]->WaveValid());
}

}  // namespace

// The track master's "Freeze Track/s": the dialog's record in, the chosen
// synth tracks rendered into one shared frozen track in one undo step.
class FreezeCommandTest : public FreezeTest {
 protected:
  void SetUp() override {
    FreezeTest::SetUp();
    // Undo and freeze files both go into the test's folder, so the base TearDown removes them with
    // it.
    Song->Seq->UndoManager->SetFolder(Dir);
    Song->Seq->FreezeFolder = Dir;
    // Takes over from the harness's UI services, so messages and queued answers are found in
    // Dialog during these tests, not in Song->Ui.
    InstallUiServices(&Dialog);
  }
  void TearDown() override {
    // The harness's services come back before Dialog is destroyed, and the undo steps are cleared
    // while the sequencer and rack they belong to still exist.
    InstallUiServices(&*Song->Ui);
    Song->Seq->UndoManager->Clear();
    FreezeTest::TearDown();
  }
  // Answers the freeze dialog with the chosen lines and format and keeps the fields it was given.
  bool Freeze(const std::vector<int32_t>& selected, int32_t rateIndex = 3, bool asFloat = false) {
    // Queued before the command runs, since the dialog opens inside TrackCommand. Given is copied
    // before the edits and so shows what the command proposed, not the answer. Rate index 3 stands
    // for 48000, as the files' rates confirm.
    Dialog.QueueDialogEdit<TFreezeTracksFields>([this, selected, rateIndex, asFloat](TFreezeTracksFields& f) {
      Given = f;
      f.Selected = selected;
      f.SampleRateIndex = rateIndex;
      f.Float = asFloat;
    });
    return Song->Seq->TrackMaster->TrackCommand(49);
  }
  HeadlessUiServices Dialog;
  TFreezeTracksFields Given;
};

TEST_F(FreezeCommandTest, ChosenSynthTracksShareOneFrozenTrackInOneStep) {
  TSequencerTrack* a = ClickTrack(4);
  TSequencerTrack* b = ClickTrack(4, 1);
  TSequencerTrack* midi = Song->AddTrack(ttMidi, 1, 0);
  // Solo on b alone would normally silence a. The freeze has to render both and leave the solo
  // states as they were.
  b->SetSolo(true);
  ASSERT_TRUE(Freeze({0, 1, 2}));
  // The fields list every track with its state, the solo tracks for the dialog's button.
  ASSERT_EQ(Given.Tracks.size(), 3u);
  EXPECT_EQ(std::count_if(Given.Tracks.begin(), Given.Tracks.end(),
                          [](const std::string& line) { return line.find(" ( Track is empty )") != std::string::npos; }),
            1);
  EXPECT_EQ(Given.SoloTracks, std::vector<int32_t>{b->SongIndex()});

  ASSERT_NE(a->OfflineTrack, nullptr);
  EXPECT_EQ(a->OfflineTrack, b->OfflineTrack);
  EXPECT_EQ(a->OfflineTrackId, b->OfflineTrackId);
  // The MIDI track was among the chosen lines, but it is passed over without failing the command.
  EXPECT_EQ(midi->OfflineTrack, nullptr);
  EXPECT_FALSE(a->Solo);  // solo states as before
  EXPECT_TRUE(b->Solo);
  TOfflineTracks& store = *Song->Seq->FrozenTracks;
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Get(0)->Unsaved, 1);
  ASSERT_EQ(store.Get(0)->Clips.size(), 1u);
  const TWav w = ReadWav(store.Get(0)->Clips[0]->FileName);
  EXPECT_EQ(w.Rate, 48000u);
  EXPECT_EQ(w.Bits, 16);
  // a clicks on beats 0 to 3 and b on 1 to 4, and shared beats merge into one onset. With only the
  // solo track rendered there would be 4.
  EXPECT_EQ(Onsets(w.Left, 48000).size(), 5u);  // both tracks' clicks: beats 0..4

  ASSERT_EQ(Song->Seq->UndoManager->Count(), 1);
  EXPECT_EQ(Song->Seq->UndoManager->GetStep(0)->Kind, 65);
  EXPECT_EQ(Song->Seq->UndoManager->GetStep(0)->Caption, "Freeze Track/s");
  ASSERT_TRUE(Song->Seq->Undo());
  // The tracks are looked up again, so the check does not depend on a and b still being the song's
  // objects after the undo. -1 means no frozen track.
  EXPECT_EQ(Song->Seq->Tracks->GetTrack(0)->OfflineTrackId, -1);
  EXPECT_EQ(Song->Seq->Tracks->GetTrack(1)->OfflineTrackId, -1);
}

// Two tracks at 48000 with "Freeze as 32 Bit Float": stereo 32-bit float files at 48 kHz.
TEST_F(FreezeCommandTest, FloatAt48kGivesStereoFloatFiles) {
  ClickTrack(4);
  ClickTrack(4, 1);
  ASSERT_TRUE(Freeze({0, 1}, 3, true));
  TOfflineTracks& store = *Song->Seq->FrozenTracks;
  ASSERT_EQ(store.Count(), 1);
  // Without this an empty list would let the loop below pass with nothing checked.
  ASSERT_FALSE(store.Get(0)->Clips.empty());
  for (const auto& clip : store.Get(0)->Clips) {
    const TWav w = ReadWav(clip->FileName);
    EXPECT_EQ(w.Tag, 3);
    EXPECT_EQ(w.Bits, 32);
    EXPECT_EQ(w.Channels, 2);
    EXPECT_EQ(w.Rate, 48000u);
  }
}

TEST_F(FreezeCommandTest, NothingQualifiesGivesTheMessageAndNoStep) {
  TSequencerTrack* a = ClickTrack(4);
  Song->AddTrack(ttMidi, 1, 0);
  struct TCase {
    const char* Name;
    std::vector<int32_t> Selected;
    const char* Message;
  };
  a->SetMute(true);
  // Two refusals with different texts: lines were chosen but none can be frozen, or no valid line
  // was chosen. Index 7 is past the two tracks here and counts as no choice.
  for (const TCase& c : {TCase{"muted synth track and an empty MIDI track", {0, 1},
                               "All the tracks selected to be frozen were either empty, MIDI tracks or disabled. "
                               "Choose tracks with events or audio and try again."},
                         TCase{"no line chosen", {}, "Please choose at least one track..."},
                         TCase{"only lines past the list", {7}, "Please choose at least one track..."}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(Freeze(c.Selected));
    // Dialog gathers messages over all the cases, so only the latest belongs to this one.
    EXPECT_EQ(Dialog.Texts(HeadlessUiServices::TCallKind::Info).back(), c.Message);
    EXPECT_EQ(Song->Seq->UndoManager->Count(), 0);
    // The store may not exist before a first successful freeze, so null is accepted as well as an
    // empty one.
    EXPECT_TRUE(!Song->Seq->FrozenTracks || Song->Seq->FrozenTracks->Count() == 0);
    EXPECT_EQ(a->OfflineTrack, nullptr);
  }
  EXPECT_TRUE(FilesLeft().empty());
}

TEST_F(FreezeCommandTest, CancelAndPlaybackChangeNothing) {
  ClickTrack(4);
  EXPECT_FALSE(Song->Seq->TrackMaster->TrackCommand(49));  // the dialog cancelled
  ASSERT_TRUE(Song->Play());
  EXPECT_FALSE(Freeze({0}));
  Song->Seq->Stop();
  EXPECT_EQ(Dialog.Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Cannot freeze tracks during playback. Stop playback.");
  EXPECT_EQ(Song->Seq->UndoManager->Count(), 0);
  EXPECT_EQ(Song->Seq->Tracks->GetTrack(0)->OfflineTrack, nullptr);
}

TEST_F(FreezeCommandTest, AFrozenTrackIsNotFrozenAgain) {
  TSequencerTrack* a = ClickTrack(4);
  TSequencerTrack* b = ClickTrack(2, 6);
  ASSERT_TRUE(Freeze({a->SongIndex()}));
  // Kept to show that the second freeze, which chooses both tracks, leaves a with its own frozen
  // track. Were a rendered anew, it would share one with b as in the test above, and the store
  // would not hold two separate entries for them.
  void* first = a->OfflineTrack;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(b->OfflineTrack, nullptr);
  ASSERT_TRUE(Freeze({0, 1}));
  EXPECT_EQ(a->OfflineTrack, first);
  ASSERT_NE(b->OfflineTrack, nullptr);
  EXPECT_NE(b->OfflineTrack, first);
  EXPECT_EQ(Song->Seq->FrozenTracks->Count(), 2);
}
