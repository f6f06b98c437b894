/*
 * Exercises the chain that turns numbers in events into readable names. TInstrFile holds the named
 * lists and instrument definitions, TPortMapFile tells which instrument sits on a port and
 * channel, and TTrackNameTables combines both, or asks a synth card, to fill a track's
 * TTrackInfoData and the texts of its events. The file tests work in fresh temporary folders, and
 * the MIDI track test must register its two files through SetSongNameServices before it updates
 * the tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SongTestSupport.h"
#include "base/IniFile.h"
#include "song/InstrFile.h"
#include "song/PortMapFile.h"
#include "song/TrackNameTables.h"

namespace fs = std::filesystem;

namespace {

// The folder is emptied first, so a file left by an earlier run cannot turn a missing-file test
// into a reading test.
fs::path TempFolder(const std::string& name) {
  fs::path p = fs::path(::testing::TempDir()) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TInstrFile FromLines(TStringLines lines) {
  TInstrFile f;
  f.Lines = std::move(lines);
  return f;
}

// A track whose answers are plain public fields, so a test can change its kind, port or card
// between calls. Card is only borrowed and stays null for a MIDI track.
class TTestNameTrack : public TNameTableTrack {
 public:
  TTrackKind K = TTrackKind::ttMidi;
  int32_t PortValue = 1, BankValue = 0, PatchValue = 0;
  int16_t Channel = 0;
  TTrackOutputCard* Card = nullptr;
  TTrackInfoData Info;
  TTrackKind Kind() const override { return K; }
  int32_t Port() const override { return PortValue; }
  void SetPort(int32_t p) override { PortValue = p; }
  int16_t MidiChannel() const override { return Channel; }
  int32_t Bank() const override { return BankValue; }
  int32_t Patch() const override { return PatchValue; }
  TTrackOutputCard* OutputCard() override { return Card; }
  bool IsAudioChannelTrack() const override { return false; }
  int32_t InputSourceIndex() const override { return 1; }
  TTrackInfoData& TrackInfo() override { return Info; }
  std::string BankNumberText(int32_t b) override { return std::to_string(b); }
};

// A card with awkward answers: a bank name with blanks around it, an empty program name and a
// value text of dashes. They drive the trimming and the fallback to plain numbers. Controller
// names are added only for kind 176, which is the control change status 0xB0.
class TSilentCard : public TTrackOutputCard {
 public:
  std::string BankName(int32_t) override { return " Bank A "; }
  std::string ProgramName(int32_t, int32_t, int32_t) override { return ""; }
  void FillBankNames(TNameList& l) override { l = {"0-A", "1-B"}; }
  void FillProgramNames(TNameList& l, int32_t) override { l = {"Pad"}; }
  void AppendControllerNames(int kind, TNameList& l) override {
    if (kind == 176) l.push_back("74=Cutoff");
  }
  std::string ValueText(int, int32_t, int32_t) override { return "---"; }
};

}  // namespace

TEST(InstrFileTest, MissingFileGetsTheSkeletonAndGeneralMidi) {
  fs::path dir = TempFolder("instr_missing");
  std::string file = (dir / "envInstr.Ins").string();
  TInstrFile f;
  f.LoadFromFile(file);
  TInstrFile disk;
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text));
  // Only the skeleton is on disk. The 128 General Midi patch names alone would need more than 34
  // lines, so they exist just in f.Lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 34);
  EXPECT_TRUE(f.HasList(".Patch Names", "General Midi"));
  int h = f.FindInstrument("General Midi");
  ASSERT_LT(h + 3, static_cast<int>(f.Lines.size()));
  EXPECT_EQ(f.Lines[h + 1], "Control=General Midi");
  EXPECT_EQ(f.Lines[h + 2], "RPN=General Midi");
  EXPECT_EQ(f.Lines[h + 3], "Patch[*]=General Midi");
  EXPECT_EQ(f.GetNoteListName("General Midi", "ALL - General Midi", "0", true), "Diatonic");
  EXPECT_EQ(f.GetPatchName("General Midi", "5"), "5-Chorused Piano");
  TStringLines names;
  f.GetNames(".Note Names", "General Midi Drums", names);
  EXPECT_EQ(names.size(), 47u);
  f.GetNames(".Note Names", "General Midi", names);
  // The vector still held 47 names from the call before, so being empty here also shows that
  // GetNames replaces its contents.
  EXPECT_TRUE(names.empty());
  f.GetNames(".Note Names", "0..127", names);
  // Despite its name the list starts at -24: 24 negative entries plus 0 to 127 make 152.
  EXPECT_EQ(names.size(), 152u);
  EXPECT_EQ(names.front(), "-24");
  f.GetNames(".RPN Names", "General Midi", names);
  EXPECT_EQ(names, (TStringLines{"0=0-Pitch Bend Sensitivity", "1=1-Fine Tuning", "2=2-Coarse Tuning"}));
  // The lookup goes by the zero-based patch number, and the list supplies the one-based label.
  EXPECT_EQ(f.GetPatchName("1..128", "0"), "1");
  f.GetPatchNames("Nowhere", names);  // a list that does not exist reads nothing and stops at the end
  EXPECT_TRUE(names.empty());
}

TEST(InstrFileTest, QueriesOnDefinitions) {
  // The definitions cover three cases: Synth has a wildcard and a specific bank, Bare has no
  // entries, and Last ends the file in a Patch key that has no closing bracket.
  TInstrFile f = FromLines({".Patch Names", "[general midi]", "0=x", "; --", ".Instrument Definitions", "", "[Synth]",
                            "Patch[*]=A", "Patch[2]=B", "Key[*,*]=X", "BankSelMethod=2", "", "[Bare]", "", "[Last]",
                            "Patch[3"});
  f.AddGeneralMidi();
  // The lower-case list counts as present: no built-in patch names are added.
  EXPECT_EQ(std::count(f.Lines.begin(), f.Lines.end(), "0=Acoustic Grand Piano"), 0);
  TStringLines banks;
  f.GetBankList("Synth", banks);
  // The wildcard key is shown as "ALL", and an instrument without a usable Patch line falls back
  // to General Midi, as Bare and Last do below.
  EXPECT_EQ(banks, (TStringLines{"ALL - A", "2 - B"}));
  f.GetBankList("Bare", banks);
  EXPECT_EQ(banks, (TStringLines{"ALL - General Midi"}));
  f.GetBankList("Last", banks);  // a line without "]" at the very end
  EXPECT_EQ(banks, (TStringLines{"ALL - General Midi"}));
  EXPECT_EQ(f.GetPatchListName("Synth", "2"), "B");
  // Bank 5 and patch 7 have no Key line of their own, so only Key[*,*] can answer. The last
  // argument decides whether such a wildcard counts.
  EXPECT_EQ(f.GetNoteListName("Synth", "5 - Whatever", "7", true), "X");
  EXPECT_EQ(f.GetNoteListName("Synth", "5 - Whatever", "7", false), "");
  EXPECT_EQ(f.GetBankSelMethod("Synth"), 2);
  EXPECT_EQ(f.GetInstrumentValue("Nobody", "RPN"), "");
}

TEST(PortMapFileTest, DefaultsPartialFilesAndLongNames) {
  fs::path dir = TempFolder("portmap");
  std::string file = (dir / "envPortMap.env").string();
  TPortMapFile map(file);
  map.Load();
  TIniFile written(file);
  // One key for each pair of 16 ports and 16 channels: 16 * 16 = 256.
  EXPECT_EQ(written.ReadSection("PORTMAP").size(), 256u);
  EXPECT_EQ(map.InstrumentName(16, 16), "General Midi");

  std::string longName(200, 'x');
  {
    std::ofstream out(file, std::ios::trunc);
    out << "[PORTMAP]\n3/2=Synth\n4/4=" << longName << "\n";
  }
  TPortMapFile partial;
  partial.LoadFromFile(file);
  EXPECT_EQ(partial.InstrumentName(3, 2), "Synth");
  // Pairs that the file leaves out stay empty here; LoadFromFile does not fill them with General
  // Midi.
  EXPECT_EQ(partial.InstrumentName(1, 1), "");
  // Names are cut at 128 characters, so 72 of the 200 are dropped.
  EXPECT_EQ(partial.InstrumentName(4, 4), longName.substr(0, 128));
  EXPECT_EQ(partial.InstrumentName(17, 1), "");

  // The folder "missing" is never created, so there is no file to read and no place to write one.
  // Load must come through this with the names left empty.
  TPortMapFile nowhere((dir / "missing" / "envPortMap.env").string());
  nowhere.Load();
  EXPECT_EQ(nowhere.InstrumentName(1, 1), "");
}

TEST(TrackInfoTest, AssignCopiesAndResetEmpties) {
  TTrackInfoData a;
  a.NoteNames = {"1=x", "2=y"};
  a.InstrumentName = "Synth";
  TTrackInfoData b;
  b.Assign(a);
  // Changing the copy must leave the source alone, so Assign has to copy the strings themselves.
  b.NoteNames[0] = "changed";
  EXPECT_EQ(a.NoteNames[0], "1=x");
  EXPECT_EQ(b.InstrumentName, "Synth");
  b.Reset();
  EXPECT_TRUE(b.NoteNames.empty() && b.InstrumentName.empty());
}

TEST(TrackNameTablesTest, MidiTrackNamesAndEventTexts) {
  fs::path dir = TempFolder("nametables");
  TInstrFile instruments;
  instruments.LoadFromFile((dir / "envInstr.Ins").string());
  // A drum set that names note 60.
  instruments.Lines.insert(instruments.Lines.begin() + instruments.FindSection(".Note Names") + 1,
                           {"[Kit]", "60=Bongo", ""});
  TPortMapFile map((dir / "envPortMap.env").string());
  map.Load();
  // The services keep pointers to these two locals, so they must be unregistered before the test
  // ends.
  SetSongNameServices({&instruments, &map, nullptr});

  TTestNameTrack track;
  TTrackNameTables t(track);
  t.UpdateNameTables();
  EXPECT_EQ(track.Info.InstrumentName, "General Midi");
  EXPECT_EQ(track.Info.NoteSetName, "General Midi");
  // The note set is General Midi, which has no list of note names, so the event text below is just
  // the computed "C 5" (60 / 12 = octave 5).
  EXPECT_TRUE(track.Info.NoteNames.empty());
  EXPECT_EQ(track.Info.ControllerNames.size(), 14u);
  EXPECT_EQ(track.Info.PatchNames.size(), 128u);

  TEventRecord note;
  note.EventType = 0x90;
  note.Data1 = 60;
  TEventTexts out;
  t.GetEventTexts(note, 0, out);
  EXPECT_EQ(out.Column1, "C 5");
  track.Info.NoteSetName = "Kit";
  t.SetNoteNames();
  ASSERT_EQ(track.Info.NoteNames.size(), 152u);
  t.GetEventTexts(note, 10, out);
  EXPECT_EQ(out.Column1, "60=Bongo (C 5)");
  // GetEventTexts also writes its second argument into the event's Time, so the event passed in is
  // changed.
  EXPECT_EQ(note.Time, 10);

  TEventRecord pc;
  pc.EventType = 0xC0;
  pc.Data2 = 0;
  t.GetEventTexts(pc, 0, out);
  EXPECT_EQ(out.Column2, "0");
  TEventRecord rpn;
  rpn.EventType = 20;
  // The 14-bit value is shown as high/low halves: 300 = 2 * 128 + 44 gives "2/44".
  rpn.Data2 = 300;
  t.GetEventTexts(rpn, 0, out);
  EXPECT_EQ(out.Column3, "2/44");
  EXPECT_EQ(out.Column1, "0=0-Pitch Bend Sensitivity");

  TNameList list;
  t.FillDataNameList(192, list);
  // Without a card the list for 192 holds every 14-bit bank number, 128 * 128 = 16384, as plain
  // text.
  ASSERT_EQ(list.size(), 16384u);
  EXPECT_EQ(list[5], "5");
  t.FillDataNameList(224, list);
  EXPECT_EQ(list, TNameList{"Pitchbend"});
  // Drops the pointers to instruments and map before they are destroyed.
  SetSongNameServices({});
}

TEST(TrackNameTablesTest, SynthTrackUsesTheCard) {
  TSilentCard card;
  TTestNameTrack track;
  track.K = TTrackKind::ttSynth;
  track.Card = &card;
  TTrackNameTables t(track);
  EXPECT_EQ(t.GetPatchName(0, -1), "    ---    ");
  // The card returns an empty program name, so the number itself becomes the text.
  EXPECT_EQ(t.GetPatchName(0, 7), "7");
  EXPECT_EQ(t.GetBankName(0), "Bank A");
  t.UpdateNameTables();
  EXPECT_EQ(track.Info.ControllerNames, TNameList{"74=Cutoff"});
  TEventRecord cc;
  cc.EventType = 0xB0;
  cc.Data1 = 74;
  cc.Data2 = 9;
  TEventTexts out;
  t.GetEventTexts(cc, 0, out);
  EXPECT_EQ(out.Column1, "74=Cutoff");
  EXPECT_EQ(out.Column2, "9");
  TNameList list;
  t.FillDataNameList(192, list);
  // The same kind 192 that numbers all banks on a MIDI track takes the card's own bank names here.
  EXPECT_EQ(list, (TNameList{"0-A", "1-B"}));
  EXPECT_EQ(t.GetOutputName(), "");
}
