// The legend's and toolbar's names read from the track's instrument definition.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/MidiStatus.h"
#include "sequencer/SeqTestSupport.h"
#include "song/InstrFile.h"
#include "song/PortMapFile.h"
#include "song/TrackNameTables.h"
#include "views/InstrumentOutputNames.h"

namespace fs = std::filesystem;

namespace {

void Insert(TInstrFile& f, const char* section, std::initializer_list<std::string> lines) {
  f.Lines.insert(f.Lines.begin() + f.FindSection(section) + 1, lines);
}

class InstrumentOutputNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path dir = fs::path(::testing::TempDir()) / "outputnames";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Instruments.LoadFromFile((dir / "envInstr.Ins").string());
    Insert(Instruments, ".Note Names", {"[Kit]", "36=Kick", "38=Snare", ""});
    Insert(Instruments, ".Patch Names", {"[Drums]", "0=Standard", "8=Room", ""});
    Insert(Instruments, ".Instrument Definitions",
           {"[Drum Machine]", "Patch[*]=Drums", "Patch[3]=Drums", "Key[*,*]=Kit", ""});
    // Port 2, channel 10.
    Map.Map[9][1].InstrumentName = "Drum Machine";
    SetSongNameServices({&Instruments, &Map, nullptr});
    SetTrackOutputNames(&Names);
  }
  void TearDown() override {
    SetTrackOutputNames(nullptr);
    SetSongNameServices({});
  }
  TSongHarness Song;
  TInstrFile Instruments;
  TPortMapFile Map;
  TInstrumentOutputNames Names;
};

TEST_F(InstrumentOutputNames, PortNoteNamesAndProgramList) {
  TSequencerTrack* drums = Song.AddTrack(ttMidi, 2, 9);
  const std::vector<std::string> notes = TrackOutputNames().NoteNames(*drums);
  ASSERT_EQ(notes.size(), 152u);
  EXPECT_EQ(notes[36 + 24], "Kick");
  EXPECT_EQ(notes[38 + 24], "Snare");
  EXPECT_EQ(notes[37 + 24], "");  // not named: the row writes nothing
  EXPECT_EQ(RowLookFor(drums, true), legend::TRowLook::NoteNames);

  // The program change lane lists the banks, the definition's named ones by name.
  const std::vector<std::string> banks = TrackOutputNames().KnownControllers(*drums, midi::kProgramChange);
  ASSERT_EQ(banks.size(), 16384u);
  EXPECT_EQ(banks[3], "3 - Drums");
  EXPECT_EQ(banks[4], "4");

  // Another port has no definition: the keyboard, and no names.
  TSequencerTrack* plain = Song.AddTrack(ttMidi, 1, 0);
  EXPECT_TRUE(TrackOutputNames().NoteNames(*plain).empty());
  EXPECT_EQ(RowLookFor(plain, true), legend::TRowLook::Keyboard);

  // The names follow the track's output.
  drums->SetPort(1);
  EXPECT_TRUE(TrackOutputNames().NoteNames(*drums).empty());
}

}  // namespace
