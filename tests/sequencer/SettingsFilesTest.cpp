// The sequencer's settings files: edit parameters, project settings defaults, author texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "SeqTestSupport.h"
#include "base/GlobalSettings.h"

namespace {
struct TTempFolder {
  std::filesystem::path Path;
  TTempFolder() {
    Path = std::filesystem::temp_directory_path() / ("zarvo_seq_cfg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Path);
  }
  ~TTempFolder() { std::filesystem::remove_all(Path); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path / name, std::ios::binary) << bytes;
  }
};
}  // namespace

TEST(SequencerSettings, EditParamsFile) {
  TTempFolder dir;
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.ConfigFolder = dir.Path.string();
  s.RememberEditParams = true;
  // A foreign signature: the file is left as it is and the defaults are used.
  dir.Write("envSongEditparams.env", "XXXXXXXX3.03" + std::string(68, '\x7f'));
  s.LoadEditParams();
  EXPECT_EQ(std::filesystem::file_size(dir.Path / "envSongEditparams.env"), 80u);
  EXPECT_EQ(s.EditParams.Int32At(56), 8);
  EXPECT_EQ(s.EditParams.Int32At(12), 15);
  EXPECT_EQ(s.EditParams.Int32At(20), 100);
  // Version 1.42: the two fields at 60 and 64 become 100.
  TEditParams p;
  DefaultEditParams(p);
  p.SetInt32At(56, 3);
  p.SetInt32At(64, 7);
  dir.Write("envSongEditparams.env",
            "KVRMEPRM1.42" + std::string(reinterpret_cast<const char*>(p.Bytes.data()), 68));
  s.LoadEditParams();
  EXPECT_EQ(s.EditParams.Int32At(56), 3);
  EXPECT_EQ(s.EditParams.Int32At(60), 100);
  EXPECT_EQ(s.EditParams.Int32At(64), 100);
  // Round trip.
  s.EditParams.SetInt32At(28, -12);
  s.SaveEditParams();
  s.EditParams.SetInt32At(28, 0);
  s.LoadEditParams();
  EXPECT_EQ(s.EditParams.Int32At(28), -12);
}

TEST(SequencerSettings, ProjectDefaultsAndAuthorTexts) {
  TTempFolder dir;
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.ConfigFolder = dir.Path.string();
  TProjectSettings r;
  InitProjectSettings(r);
  r.SetByte(30, 1);
  s.SaveDefaultProjectSettings(r);
  TProjectSettings back;
  s.LoadDefaultProjectSettings(back);
  EXPECT_EQ(back.Byte(30), 1);
  dir.Write("envProjSettings.env", "WRONGSIG");
  s.LoadDefaultProjectSettings(back);
  EXPECT_EQ(back.Byte(30), 0);
  // A file of another kind is left as it is: the coded defaults stand in.
  EXPECT_EQ(std::filesystem::file_size(dir.Path / "envProjSettings.env"), 8u);

  s.InfoTexts[0] = "Title";
  s.InfoTexts[11] = "Twelfth";
  s.InfoTexts[13] = "not written";
  s.SaveAuthorDefaults();
  for (auto& t : s.InfoTexts) t = "x";
  s.LoadAuthorDefaults();
  EXPECT_EQ(s.InfoTexts[0], "Title");
  EXPECT_EQ(s.InfoTexts[11], "Twelfth");
  EXPECT_EQ(s.InfoTexts[13], "x");  // the file holds twelve; the rest stay
}

TEST(SequencerSettings, MinLoopQuarterNotesIsLimited) {
  TTempFolder dir;
  OpenGlobalIni((dir.Path / "Zarvo_L.ini").string());
  TSongHarness h;
  for (auto [stored, expect] : {std::pair{0, 1}, std::pair{100, 64}, std::pair{8, 8}}) {
    WriteGlobalInt("SEQX", "MINLOOPQN", stored);
    h.Seq->ApplySettings();
    EXPECT_EQ(h.Seq->MinLoopQN, expect);
  }
  CloseGlobalIni();
}
