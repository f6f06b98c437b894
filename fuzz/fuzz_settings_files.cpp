// The global settings file and the per-feature settings files of the
// configuration folder. The first byte picks the file (modulo 6): 0 the global
// settings file, 1 the metronome, 2 the edit dialogs' values, 3 the project
// settings defaults, 4 the author texts, 5 a text list (search paths, song
// history; also read as project notes). The rest is the file. Files with a writer are written back, read
// and written again: both writes must be the same bytes.
#include <filesystem>

#include "FuzzSupport.h"
#include "base/GlobalSettings.h"
#include "dialogs/ProjectInfoModel.h"
#include "dialogs/ProjectSettingsModel.h"
#include "sequencer/Sequencer.h"

namespace {

// Not std::filesystem::copy_file: its sendfile gives up on the fuzzer's timer signal.
void Copy(const std::string& from, const std::string& to) { FuzzWriteFile(to, FuzzReadFile(from)); }

// Loads the file into a fresh song object, saves it to `out`.
using TLoadSave = void (*)(TSequencer& seq, const std::string& in, const std::string& out);

void Metronome(TSequencer& seq, const std::string& in, const std::string& out) {
  seq.Metronome->LoadFromFile(in);
  seq.Metronome->SaveToFile(out);
}

void EditParams(TSequencer& seq, const std::string& in, const std::string& out) {
  seq.RememberEditParams = true;
  Copy(in, seq.ConfigFile("envSongEditparams.env"));
  seq.LoadEditParams();
  std::filesystem::remove(seq.ConfigFile("envSongEditparams.env"));
  seq.SaveEditParams();
  std::filesystem::rename(seq.ConfigFile("envSongEditparams.env"), out);
}

void ProjectDefaults(TSequencer& seq, const std::string& in, const std::string& out) {
  Copy(in, seq.ConfigFile("envProjSettings.env"));
  TProjectSettings record;
  seq.LoadDefaultProjectSettings(record);
  // What the settings dialog shows of any record stores back to the same values.
  const TProjSettingsValues shown = ShowProjSettings(record);
  TProjectSettings stored = record;
  StoreProjSettings(shown, stored);
  if (ShowProjSettings(stored) != shown) FuzzOwnOutputRefused("project settings dialog", "values changed on store");
  seq.SaveDefaultProjectSettings(record);
  std::filesystem::rename(seq.ConfigFile("envProjSettings.env"), out);
}

void Author(TSequencer& seq, const std::string& in, const std::string& out) {
  Copy(in, seq.ConfigFile("envAuthor.env"));
  seq.LoadAuthorDefaults();
  std::filesystem::remove(seq.ConfigFile("envAuthor.env"));
  seq.SaveAuthorDefaults();
  std::filesystem::rename(seq.ConfigFile("envAuthor.env"), out);
}

void RoundTrip(const char* what, TLoadSave step, const std::string& in) {
  const std::string out1 = FuzzPath("out1.env"), out2 = FuzzPath("out2.env");
  std::filesystem::remove(out1);
  std::filesystem::remove(out2);
  {
    TFuzzSong song;
    song->ConfigFolder = FuzzPath("Config");
    step(*song, in, out1);
  }
  if (!std::filesystem::exists(out1)) return;
  TFuzzSong song;
  song->ConfigFolder = FuzzPath("Config");
  step(*song, out1, out2);
  FuzzExpectSameBytes(what, FuzzReadFile(out1), FuzzReadFile(out2));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  std::filesystem::create_directories(FuzzPath("Config"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int kind = in.TakeByte() % 6;
  const std::string file = FuzzPath("in.env");
  FuzzWriteFile(file, in.Data, in.Size);
  switch (kind) {
    case 0: {
      OpenGlobalIni(file);
      (void)GlobalIniBadLineCount();
      (void)ReadGlobalString("Directories", "SONGDIR", "");
      (void)ReadGlobalBool("SEQX", "SAFELOOP", true);
      (void)ReadGlobalInt("MIDI", "GBANKSELECTMETHOD", 0);
      {
        TFuzzSong song;
        song->ApplySettings();
      }
      WriteGlobalInt("SEQX", "MINLOOPQN", 8);
      CloseGlobalIni();
      break;
    }
    case 1: RoundTrip("metronome file", Metronome, file); break;
    case 2: RoundTrip("edit values file", EditParams, file); break;
    case 3: RoundTrip("project settings file", ProjectDefaults, file); break;
    case 4: RoundTrip("author file", Author, file); break;
    default: {
      // The same bytes as project notes: always valid UTF-8 text that reads back unchanged.
      {
        const std::string notes = NotesToText(in.Rest());
        FuzzExpectSameBytes("notes text", TextToNotes(notes), TextToNotes(NotesToText(TextToNotes(notes))));
        std::string text, error;
        (void)ReadNotesFile(file, text, error);
      }
      // Line ends are normalised (a stray carriage return may go), so no byte check here.
      std::vector<std::string> lines;
      if (!LoadTextList(file, lines)) break;
      SaveTextList(FuzzPath("out1.txt"), lines);
    }
  }
  return 0;
}
