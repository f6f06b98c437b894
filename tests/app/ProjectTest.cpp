// Projects and the project list: engine creation order, ownership, history.
#include <gtest/gtest.h>

#include <filesystem>

#include "../sequencer/SeqTestSupport.h"
#include "app/Project.h"
#include "app/ProjectList.h"

namespace {
// Checks the order in which a project makes, links and frees its engines, how the project list
// numbers its entries and keeps the song history, and how the rack and SoundFont sections of a
// project file survive opening and saving. The engines come from global factories, which the
// fixtures set before a project is constructed and clear again afterwards. The order tests use
// fake engines that log into one shared list. The file tests use the real rack and sampler and
// compare unpacked file bodies, since the save times would make two saves differ.
std::vector<std::string> g_events;

// Logs its calls, so a test can compare the whole sequence with one list. The inherited recording
// rack does the rest.
class TOrderSynth : public TRecordingSynth {
 public:
  TOrderSynth() { g_events.push_back("synth"); }
  ~TOrderSynth() override { g_events.push_back("~synth"); }
  void SetSequencer(TSequencer* s) override {
    // "link ?" stands for a null sequencer or one that is not yet CurrentSequencer, so the
    // expected "link sequencer" also proves that the project publishes its sequencer before it
    // links the rack.
    g_events.push_back(s && s == CurrentSequencer ? "link sequencer" : "link ?");
  }
  void Init() override { g_events.push_back("init"); }
};
class TOrderSampler : public TSamplerEngineLink {
 public:
  TOrderSampler() { g_events.push_back("sampler"); }
  ~TOrderSampler() override { g_events.push_back("~sampler"); }
  // A null rack is logged as "sampler ?", which is how the test sees the sampler being unlinked at
  // destruction.
  void SetSynth(TSynthRackLink* s) override { g_events.push_back(s ? "sampler synth" : "sampler ?"); }
};

class ProjectTest : public ::testing::Test {
 protected:
  ScopedHeadlessUi ui;
  void SetUp() override {
    // The log is global and still holds the destructor events of the test before.
    g_events.clear();
    ProjectFactories().CreateSynth = [] { return std::make_unique<TOrderSynth>(); };
    ProjectFactories().CreateSampler = [] { return std::make_unique<TOrderSampler>(); };
  }
  // Back to empty factories, so that a later test does not get the logging engines by accident.
  void TearDown() override { ProjectFactories() = {}; }
};
}  // namespace

TEST_F(ProjectTest, CreatesEnginesInOrderAndLinksThem) {
  {
    TDeltaProject p(nullptr);
    ASSERT_NE(p.Sequencer(), nullptr);
    EXPECT_EQ(CurrentSequencer, p.Sequencer());
    EXPECT_EQ(p.Sequencer()->Synth, p.Synth());
    EXPECT_EQ(p.Sequencer()->SamplerEngine, p.SamplerEngine());
    EXPECT_EQ(g_events, (std::vector<std::string>{"synth", "sampler", "link sequencer", "sampler synth", "init"}));
    // Drops the creation events, so that what is compared after the block is the destruction
    // alone.
    g_events.clear();
  }
  // The sampler lets go of the rack before the rack is freed.
  EXPECT_EQ(g_events, (std::vector<std::string>{"sampler ?", "~synth", "~sampler"}));
  EXPECT_EQ(CurrentSequencer, nullptr);
}

TEST_F(ProjectTest, DestructorFreesItsOwnSequencerNotTheCurrentOne) {
  auto first = std::make_unique<TDeltaProject>(nullptr);
  auto second = std::make_unique<TDeltaProject>(nullptr);
  // Constructing the second project made its sequencer the current one. The first project's
  // destructor therefore has to free its own sequencer and leave the global pointer alone.
  TSequencer* current = CurrentSequencer;
  ASSERT_EQ(current, second->Sequencer());
  first.reset();
  EXPECT_EQ(CurrentSequencer, current);
  // The second project's song is still whole and plays.
  second->Sequencer()->TrackMaster->InsertTrackAt(second->Sequencer()->TrackMaster.get());
  EXPECT_EQ(second->Sequencer()->Tracks->Count(), 1);
  second.reset();
  EXPECT_EQ(CurrentSequencer, nullptr);
}

TEST_F(ProjectTest, ListRenumbersAndReportsPlaying) {
  TProjectList list;
  EXPECT_FALSE(list.Playing());
  // An empty list has no valid index, so Renumber leaves -1 instead of moving to 0.
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, -1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.NewDeltaProject());
  // With three projects the valid indexes are 0 to 2: Renumber pulls 7 down to 2, and below it
  // lifts -1 to 0.
  list.CurrentIndex = 7;
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, 2);
  list.CurrentIndex = -1;
  list.Renumber();
  EXPECT_EQ(list.CurrentIndex, 0);
  // The handle is the position in the list, so code that holds a handle must expect Renumber to
  // change it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Get(i)->ProjectHandle, i);
  EXPECT_FALSE(list.Playing());
  list.BroadcastCommand(1526);
  list.Get(0)->Close();
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ProjectTest, SavingAddsUntitledSongsToTheHistory) {
  auto path = std::filesystem::temp_directory_path() / "zarvo_song_history_test.env";
  // A file left by an aborted run would add its entries to the history and break the size checks.
  std::filesystem::remove(path);
  {
    TProjectList list(path.string());
    ASSERT_TRUE(list.NewDeltaProject());
    auto* p = static_cast<TDeltaProject*>(list.Get(0));
    TSequencer& s = *p->Sequencer();
    // Stands in for the real save: it names the song and clears Untitled but writes no file. The
    // history entry thus comes from the change from untitled to named during Save, and the second
    // Save, which starts with a named song, adds none.
    s.SaveHandler = [&](bool) {
      s.FileName = "/songs/new.cmc";
      s.Untitled = 0;
      return true;
    };
    ASSERT_TRUE(p->Save());
    ASSERT_EQ(SongHistory->Items.size(), 1u);
    EXPECT_EQ(SongHistory->Items[0], "/songs/new.cmc");
    ASSERT_TRUE(p->Save());  // has a file now: history untouched
    EXPECT_EQ(SongHistory->Items.size(), 1u);
  }
  TSongHistory h;
  ASSERT_TRUE(h.LoadFromFile(path.string()));
  EXPECT_EQ(h.Items, (std::vector<std::string>{"/songs/new.cmc"}));
  std::filesystem::remove(path);
}

TEST(SongHistory, KeepsTwentyThreeNewestWithoutDuplicates) {
  TSongHistory h;
  for (int i = 0; i < 23; ++i) h.Add("f" + std::to_string(i));
  // The list is full with f22 at the front and f0 at the back. The 24th name pushes out f0, which
  // leaves f1 last.
  h.Add("new");
  ASSERT_EQ(h.Items.size(), 23u);
  EXPECT_EQ(h.Items.front(), "new");
  EXPECT_EQ(h.Items.back(), "f1");
  // A name already in the list moves to the front and is not entered a second time.
  h.Add("f10");
  EXPECT_EQ(h.Items.front(), "f10");
  EXPECT_EQ(std::count(h.Items.begin(), h.Items.end(), "f10"), 1);
}

// ---- the rack, the banks and the SoundFont list in the project file ----------------------------

#include <unistd.h>

#include <fstream>

#include "../rack/SynthTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "engine/ZlibWrappers.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SequencerSongFile.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"
#include "support/BatchRun.h"

namespace {

namespace fs = std::filesystem;
using TCallKind = HeadlessUiServices::TCallKind;

// A project file's body with the save times cleared.
std::vector<uint8_t> FileBody(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint8_t> body;
  size_t n = 0;
  EXPECT_GT(b.size(), 17u);
  // 17 is the header that WriteBody puts in front: 8 bytes of signature, 4 of version, 1 flag byte
  // and 4 for the packed length. EXPECT_GT does not stop the function, so this return keeps the
  // subtraction below from wrapping around.
  if (b.size() <= 17) return body;
  EXPECT_EQ(DecompressBuffer(b.data() + 17, b.size() - 17, body, n), 0);
  // Cuts the buffer to the length the unpacker reported, so that spare bytes at the end do not
  // take part in comparisons.
  body.resize(n);
  // The times fill bytes 32 to 55. A body built from this one carries zeros there too, which is
  // why it can be compared with a later save.
  std::fill(body.begin() + 32, body.begin() + 56, 0);
  return body;
}

// The reverse of FileBody: packs a body and puts the 17-byte header in front, so a test can open a
// file whose contents it has composed byte by byte.
void WriteBody(const std::vector<uint8_t>& body, const std::string& file) {
  std::vector<uint8_t> packed;
  size_t plen = 0;
  ASSERT_EQ(CompressBuffer(body.data(), body.size(), packed, 3, plen), 0);
  std::ofstream f(file, std::ios::binary);
  f.write("KVRMSONG", 8);
  f.write(kProjectFileVersion, 4);
  f.put(1);
  // The length field counts the packed bytes, not the body, and is written as four bytes in the
  // machine's own order.
  int32_t n = static_cast<int32_t>(plen);
  f.write(reinterpret_cast<const char*>(&n), 4);
  f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(plen));
}

// Gets the bytes of a SoundFont list with one entry from the list's own writer, so the test data
// follows the format without spelling it out.
std::vector<uint8_t> SoundFontListWith(int16_t slot, const std::string& file) {
  TSoundFonts list;
  auto e = std::make_unique<TSoundFontBank>();
  e->SlotIndex = slot;
  e->FileName = file;
  e->BankName = "Piano";
  e->FileSize = 4242;
  list.PutEntry(std::move(e));
  TMemoryStream m;
  list.SaveToStream(m);
  return m.Bytes();
}

// Runs projects with the real rack and sampler in a scratch directory of their own. The helpers
// build file bodies with chosen rack sections and reach the engines behind a project's link types.
class ProjectRackSections : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The test cards must be registered by then, as
  // the racks make them by their id.
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    RegisterTestCards();
  }
  void SetUp() override {
    fs::create_directories(Dir);
    ProjectFactories().CreateSynth = [] { return std::make_unique<TSynth>(); };
    ProjectFactories().CreateSampler = [] { return std::make_unique<TSamplerEngine>(); };
  }
  void TearDown() override {
    ProjectFactories() = {};
    fs::remove_all(Dir);
  }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
  // Works only for a project made while the factories of SetUp are in force. With no rack or
  // another kind the cast gives null, which must not be dereferenced.
  static TSynth& Rack(TCustomDeltaProject& p) { return *dynamic_cast<TSynth*>(p.Synth()); }
  static TSamplerEngine& Sampler(TCustomDeltaProject& p) { return *dynamic_cast<TSamplerEngine*>(p.SamplerEngine()); }
  // The body an earlier build wrote for an empty song, its rack sections replaced by tail.
  std::vector<uint8_t> EarlierBody(const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> body;
    {
      TSongHarness song;
      EXPECT_TRUE(song.Seq->NewSong(false));
      TSongFileData kept;
      SaveSequencerProject(*song.Seq, kept, Path("empty.cmc"), true);
      body = FileBody(Path("empty.cmc"));
    }
    // Eight bytes are the three empty forms together: 2 for the bank list, 2 for the card count
    // and 4 for the SoundFont list. The tail takes their place.
    body.resize(body.size() - 8);  // the empty bank list, rack and SoundFont list
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
  }
  ScopedHeadlessUi ui;
  fs::path Dir = fs::temp_directory_path() / ("zarvo_projrack_" + std::to_string(::getpid()));
};

TEST_F(ProjectRackSections, RackAndSoundFontsRoundTripThroughTheFile) {
  int32_t a = 0, b = 0;
  std::vector<uint8_t> stream;
  {
    TDeltaProject first(nullptr);
    TSynth& rack = Rack(first);
    a = rack.NewCardId();
    ASSERT_TRUE(rack.AddSynthCard(kTestInstrumentId, -1000, -1000, a, false));
    b = rack.NewCardId();
    ASSERT_TRUE(rack.AddSynthCard(kPassCardId, -1000, -1000, b, false));
    rack.ConnectCards(a, 0, b, 0, 0, false);
    rack.SlotById(a)->Caption = "Lead";
    auto e = std::make_unique<TSoundFontBank>();
    e->SlotIndex = 3;
    e->FileName = "/sf/piano.sf2";
    e->FileSize = 4242;
    ASSERT_TRUE(Sampler(first).SoundFonts.PutEntry(std::move(e)));
    // Kept from before the save, to compare with the stream of the rack that is rebuilt from the
    // file.
    stream = rack.SaveSynthStream();
    ASSERT_TRUE(first.SaveFile(Path("a.cmc")));
  }
  TDeltaProject second(nullptr);
  ASSERT_TRUE(second.OpenFile(Path("a.cmc")));
  TSynth& rack = Rack(second);
  // Rebuilt from the file, not kept as bytes: the cards and the wire exist.
  ASSERT_EQ(rack.CardCount(), 3);
  ASSERT_NE(rack.CardObject(b), nullptr);
  EXPECT_EQ(rack.SlotById(a)->Caption, "Lead");
  EXPECT_TRUE(rack.CardObject(a)->HasOutputWire(0, 0, false, static_cast<int16_t>(b)));
  EXPECT_EQ(rack.SaveSynthStream(), stream);
  const TSoundFontBank* slot = Sampler(second).SoundFonts.GetSlot(3);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->FileName, "/sf/piano.sf2");
  EXPECT_EQ(slot->FileSize, 4242);
  ASSERT_TRUE(second.SaveFile(Path("b.cmc")));
  // Saving what was just opened must give the same body, so opening loses nothing and adds
  // nothing.
  EXPECT_EQ(FileBody(Path("b.cmc")), FileBody(Path("a.cmc")));
  EXPECT_EQ(ui->Count(TCallKind::Error), 0u);

  // An edit after opening is what the next save writes.
  ASSERT_TRUE(rack.DeleteCard(b));
  Sampler(second).SoundFonts.FreeSlot(3);
  ASSERT_TRUE(second.SaveFile(Path("c.cmc")));
  TDeltaProject third(nullptr);
  ASSERT_TRUE(third.OpenFile(Path("c.cmc")));
  // The master and card a are left.
  EXPECT_EQ(Rack(third).CardCount(), 2);
  EXPECT_EQ(Rack(third).CardObject(b), nullptr);
  EXPECT_EQ(Sampler(third).SoundFonts.GetSlot(3), nullptr);
}

// The file's rack replaces the open project's cards: its tracks keep the card
// numbers the file gave them and play those cards again.
TEST_F(ProjectRackSections, TracksReachTheirCardsAfterTheRackIsRebuilt) {
  TDeltaProject project(nullptr);
  TSequencer& seq = *project.Sequencer();
  TSynth& rack = Rack(project);
  const int32_t id = rack.NewCardId();
  ASSERT_TRUE(rack.AddSynthCard(kTestInstrumentId, -1000, -1000, id, false));
  TSequencerTrack* t = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
  t->TrackType = ttSynth;
  t->Port = static_cast<int16_t>(id);
  // Type and port were set as plain fields, so this call is what looks up the card for the port.
  t->RefreshOutput();
  ASSERT_NE(t->OutputCard, nullptr);
  ASSERT_TRUE(project.SaveFile(Path("card.cmc")));
  // The second round opens the file over the cards that the first round built, so replacing a rack
  // that itself came from a file is covered too.
  for (const char* how : {"into the same rack", "into the same rack again"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(project.OpenFile(Path("card.cmc")));
    ASSERT_EQ(seq.Tracks->Count(), 1);
    TSequencerTrack* back = seq.Tracks->GetTrack(0);
    EXPECT_EQ(back->Port, id);
    EXPECT_NE(back->OutputCard, nullptr);
    // Comparing with the rack's present card matters: a pointer kept from the replaced rack would
    // also be non-null.
    EXPECT_EQ(back->OutputCard, Rack(project).CardById(id));
  }
  // This rack has never held a card with that id, so the file alone must supply both the card and
  // the link to it.
  TDeltaProject fresh(nullptr);
  ASSERT_TRUE(fresh.OpenFile(Path("card.cmc")));
  TSequencerTrack* back = fresh.Sequencer()->Tracks->GetTrack(0);
  EXPECT_EQ(back->Port, id);
  EXPECT_NE(back->OutputCard, nullptr);
}

// Files of earlier builds open into the rack and save as they were.
TEST_F(ProjectRackSections, EarlierFilesSaveByteForByte) {
  TSynthCardState pass;
  pass.ModuleName = kPassCardId;
  pass.CardId = 7;
  pass.Caption = "Fx";
  const std::vector<uint8_t> oneCard = SynthStreamBytes({pass});
  const std::vector<uint8_t> fonts = SoundFontListWith(9, "/sf/organ.sf2");
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Tail;
    int Cards;  // after opening (the rack always has its master)
    // What the save adds: earlier builds also completed a body without the
    // sections with their empty forms.
    std::vector<uint8_t> Added = {};
  };
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // Only the body that ends before the bank list grows: its save adds eight zero bytes. The one
  // that ends after the bank list keeps its two bytes and gains nothing.
  const std::vector<TCase> cases = {
      {"empty forms", {0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"ends after the bank list", {0, 0}, 1},
      {"ends before the bank list", {}, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"one card, no SoundFont", join({{0, 0}, oneCard, {0, 0, 0, 0}}), 2},
      {"empty rack, one SoundFont", join({{0, 0}, {0, 0}, fonts}), 1},
      {"one card, one SoundFont", join({{0, 0}, oneCard, fonts}), 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> body = EarlierBody(c.Tail);
    WriteBody(body, Path("old.cmc"));
    TDeltaProject p(nullptr);
    ASSERT_TRUE(p.OpenFile(Path("old.cmc")));
    EXPECT_EQ(Rack(p).CardCount(), c.Cards);
    ASSERT_TRUE(p.SaveFile(Path("again.cmc")));
    std::vector<uint8_t> expected = body;
    expected.insert(expected.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(FileBody(Path("again.cmc")), expected);
    EXPECT_EQ(ui->Count(TCallKind::Error), 0u);
  }
}

// A section that cannot be read is reported once, the engines keep what they
// had and the file's bytes are written back unchanged.
// A card only this test program knows cannot be made by zarvo-batch: the
// render names it and goes on without it.
TEST_F(ProjectRackSections, ARenderNamesACardThatCannotBeMadeAndGoesOn) {
  {
    // The project is saved and closed before the batch program opens the file.
    TDeltaProject project(nullptr);
    ASSERT_TRUE(Rack(project).AddSynthCard(kTestInstrumentId, -1000, -1000, Rack(project).NewCardId(), false));
    ASSERT_TRUE(project.SaveFile(Path("unknown-card.cmc")));
  }
  const batchrun::TRun r =
      batchrun::Batch(Dir, "render '" + Path("unknown-card.cmc") + "' '" + Path("out.wav") + "' --tail 100");
  // A card that cannot be made is only a message: the exit code stays 0 and the WAV file is still
  // written.
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find(Path("unknown-card.cmc") + ": The system could not find plugin file \"" +
                       std::string(kTestInstrumentId) + "\""),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(fs::exists(Path("out.wav")));
}

TEST_F(ProjectRackSections, DamagedSectionsAreReportedAndKept) {
  TSynthCardState pass;
  pass.ModuleName = kPassCardId;
  pass.CardId = 7;
  std::vector<uint8_t> good = SynthStreamBytes({pass});
  // Three bytes short, so the stream announces one card but ends inside its record.
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Tail;
    const char* Message;
  };
  std::vector<uint8_t> truncated = {0, 0};
  truncated.insert(truncated.end(), cut.begin(), cut.end());
  std::vector<uint8_t> badFonts = {0, 0};
  badFonts.insert(badFonts.end(), good.begin(), good.end());
  for (int b : {5, 0, 0, 0, 1, 2}) badFonts.push_back(static_cast<uint8_t>(b));  // five slots in six bytes
  // In the first case the bank list is the empty {0, 0}, and the next two bytes, 0x40 and 0,
  // announce 64 cards with only three bytes left. In the SoundFont case the rack section in front
  // is whole, so the fault lies in the last section alone.
  const std::vector<TCase> cases = {
      {"card count beyond the file", {0, 0, 0x40, 0, 1, 2, 3}, "synth configuration"},
      {"truncated card record", truncated, "synth configuration"},
      {"broken SoundFont list", badFonts, "SoundFont list"},
      {"no bank list in front", {0xFF, 0xFF, 1, 2, 3}, "cannot be read"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The error count is checked per case, so reports from the case before have to go.
    ui->Clear();
    const std::vector<uint8_t> body = EarlierBody(c.Tail);
    WriteBody(body, Path("bad.cmc"));
    TDeltaProject p(nullptr);
    // The state of a new rack, which a failed read has to leave as it is.
    const std::vector<uint8_t> before = Rack(p).SaveSynthStream();
    ASSERT_TRUE(p.OpenFile(Path("bad.cmc")));
    const std::vector<std::string> errors = ui->Texts(TCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.Message), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("bad.cmc"), std::string::npos) << errors[0];
    // Left out for the broken SoundFont list, because its rack section is readable and brings in
    // card 7.
    if (std::string(c.Message) != "SoundFont list") {
      EXPECT_EQ(Rack(p).SaveSynthStream(), before);
    }
    ASSERT_TRUE(p.SaveFile(Path("bad2.cmc")));
    // The damaged bytes come back exactly, so opening and saving a file does not destroy data that
    // could not be read.
    EXPECT_EQ(FileBody(Path("bad2.cmc")), body);
    // Still the one report from opening: the save adds no second one.
    EXPECT_EQ(ui->Count(TCallKind::Error), 1u);
  }
}

// Without a rack (batch tools, tests) the sections stay bytes, as before.
TEST_F(ProjectRackSections, WithoutARackTheSectionsStayBytes) {
  // Undoes what SetUp installed, so the project below is made without a rack or sampler.
  ProjectFactories() = {};
  // The same bytes as the card count case above, which a rack reports as an error. Here nothing
  // interprets them, so they pass through with no message.
  const std::vector<uint8_t> tail = {0, 0, 0x40, 0, 1, 2, 3};
  const std::vector<uint8_t> body = EarlierBody(tail);
  WriteBody(body, Path("raw.cmc"));
  TDeltaProject p(nullptr);
  ASSERT_TRUE(p.OpenFile(Path("raw.cmc")));
  ASSERT_TRUE(p.SaveFile(Path("raw2.cmc")));
  EXPECT_EQ(FileBody(Path("raw2.cmc")), body);
  EXPECT_EQ(ui->Count(TCallKind::Error), 0u);
}

}  // namespace
