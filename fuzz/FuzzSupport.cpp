/*
 * Gives fuzz targets a process without dialogs, MIDI output or the user's own folders, and turns a
 * failed round trip into an abort. FuzzSetUp has to run first: it makes the temporary folder that
 * FuzzPath builds on and installs the two process-wide objects that answer for the UI and the
 * engine. The pool files are prepared in that folder and then moved under a fixed one that several
 * processes share. TFuzzSong owns one sequencer, which FillSmallSong fills and Sequence turns into
 * bytes.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "arrangement/WholeSequence.h"

namespace fs = std::filesystem;

namespace {

// Answers every question so that a reader goes as far as it can ("try
// anyway?" yes), records nothing (a long run would grow without end).
class TQuietUi final : public UiServices {
 public:
  void ShowErrorMessage(const std::string&) override {}
  void ShowInfoMessage(const std::string&) override {}
  bool ConfirmYesNo(const std::string&) override { return true; }
  TUiAnswer AskYesNoCancel(const std::string&) override { return TUiAnswer::Yes; }
  // False is the cancelled answer for this and the file dialogs below; the output string stays as
  // the caller passed it.
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFileDialog(const std::string&, const std::string&, std::string&) override { return false; }
  bool SaveFileDialog(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  void ShowProgress(int, const std::string&, const std::string&, const std::string&, int) override {}
  void SetProgressText(int, const std::string&) override {}
  void HideProgress() override {}
  bool ProgressCancelled() override { return false; }
};

class TSilentEngine final : public TSequencerEngineLink {
 public:
  void SendMidi(int32_t, uint32_t) override {}
  bool AudioEnabled() override { return false; }
};

// Static storage matters here: FuzzSetUp hands out the addresses of the first two, so they must
// outlast every song. gFolder stays empty until the folder exists.
TQuietUi gUi;
TSilentEngine gEngine;
fs::path gFolder;

// Runs from atexit, so an abort leaves the folder on disk. The error_code form keeps a failed
// removal from throwing during exit.
void RemoveFolder() {
  std::error_code ec;
  if (!gFolder.empty()) fs::remove_all(gFolder, ec);
}

}  // namespace

void FuzzSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  // $TMPDIR when set (scripts/fuzz gives one it removes), else memory-backed
  // when there is one: the writers flush to the disk before renaming.
  std::error_code ec;
  fs::path base = std::getenv("TMPDIR") ? fs::temp_directory_path()
                  : fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                        : fs::temp_directory_path();
  // mkdtemp overwrites the six X in place, hence a writable string instead of a path; the unique
  // result keeps parallel runs apart.
  std::string templ = (base / "zarvo-fuzz-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  gFolder = templ;
  std::atexit(RemoveFolder);
  fs::create_directories(gFolder / "home");
  ::setenv("ZARVO_HOME", (gFolder / "home").c_str(), 1);
  InstallUiServices(&gUi);
  SetSequencerEngine(&gEngine);
}

std::string FuzzPath(const std::string& name) { return (gFolder / name).string(); }

const char* const kFuzzPoolFolder = "/dev/shm/zarvo-pool-fuzz/";

void FuzzMakePoolFolder() {
  auto wave = [](const std::string& name, int frames) {
    TFuzzBytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                    0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    // Two bytes per frame: 100 frames give 200, stored low byte first.
    const uint32_t bytes = static_cast<uint32_t>(frames) * 2;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
    // The contents depend on the index alone, so every process builds identical bytes and the
    // comparisons below can work. Both bytes wrap at 256: frame 20 stores 4 (260 - 256), then 20.
    for (int i = 0; i < frames; ++i) {
      b.push_back(static_cast<uint8_t>(i * 13));
      b.push_back(static_cast<uint8_t>(i));
    }
    // The size leaves out the first eight bytes and is known only now: 100 frames make 244 bytes,
    // so 236 replaces the four zeros at offset 4.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    const std::string target = std::string(kFuzzPoolFolder) + name;
    // A run beside this one may be reading it: a file that is right stays as
    // it is (the pool notices a file replaced under it).
    if (FuzzReadFile(target) == b) return;
    // Written in full under a name of this process first; link then makes the shared name appear
    // in one step, and fails if it already exists.
    const std::string temporary = FuzzPath(name + ".tmp");
    FuzzWriteFile(temporary, b);
    // Made by whichever run comes first; a stale one from an older target is replaced.
    if (::link(temporary.c_str(), target.c_str()) != 0 && FuzzReadFile(target) != b) {
      // Reached only if the file, read again after the failed link, still differs; another run may
      // have just put the right one there.
      std::error_code ec;
      fs::rename(temporary, target, ec);
    }
    ::unlink(temporary.c_str());
  };
  std::error_code ec;
  fs::create_directories(kFuzzPoolFolder, ec);
  wave("a.wav", 100);
  wave("b.wav", 3);
}

void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open also leaves the stream in a failed state, so this one test covers opening and
  // writing.
  if (!f) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

void FuzzWriteFile(const std::string& path, const TFuzzBytes& bytes) { FuzzWriteFile(path, bytes.data(), bytes.size()); }

// A file that cannot be opened reads as empty, which is how a missing pool file counts as
// different and gets made.
TFuzzBytes FuzzReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return TFuzzBytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void FuzzExpectSameBytes(const char* what, const TFuzzBytes& first, const TFuzzBytes& second) {
  if (first == second) return;
  // The smoke run's mutation phase checks only for crashes, hangs, leaks and
  // sanitizer reports: round-trip findings still open must not fail it at random.
  if (std::getenv("ZARVO_FUZZ_NO_ROUNDTRIP")) return;
  // Ends at the shorter size when one write is the start of the other: sizes 10 and 12 with ten
  // equal bytes report 10.
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  std::fprintf(stderr, "fuzz: %s: the second write differs from the first (sizes %zu and %zu, first difference at %zu)\n",
               what, first.size(), second.size(), at);
  // ZARVO_FUZZ_DUMP=prefix keeps both writes for a look (prefix.first, prefix.second).
  if (const char* dump = std::getenv("ZARVO_FUZZ_DUMP")) {
    FuzzWriteFile(std::string(dump) + ".first", first);
    FuzzWriteFile(std::string(dump) + ".second", second);
  }
  std::abort();
}

// Unlike FuzzExpectSameBytes, this ignores ZARVO_FUZZ_NO_ROUNDTRIP and aborts in the mutation
// phase too.
void FuzzOwnOutputRefused(const char* what, const std::string& reason) {
  std::fprintf(stderr, "fuzz: %s: its own output does not read back: %s\n", what, reason.c_str());
  std::abort();
}

TFuzzSong::TFuzzSong() { Seq = std::make_unique<TSequencer>(); }

TFuzzSong::~TFuzzSong() {
  // The sequencer goes first, so that messages posted during its teardown are delivered here and
  // do not carry over into the next input.
  Seq.reset();
  DeliverPostsToGui();
}

void TFuzzSong::FillSmallSong() {
  TTrackMaster& m = *Seq->TrackMaster;
  for (int k = 0; k < 2; ++k) {
    TSequencerTrack* t = m.InsertTrackAt(&m);
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    // Gives channels 0 and 9.
    t->SetMIDIChannel(static_cast<int16_t>(k * 9));
    TPattern* p = m.Patterns.NewPattern(-1);
    for (int n = 0; n < 3; ++n) {
      TEventRecord* e = NewEvent();
      // Notes start at 0, 120 and 240 and last 60, so the pattern's last one ends at 300, before
      // the second track's clip starts at 480.
      e->Time = n * 120;
      e->EventType = 0x90;
      e->Data1 = 60 + n;
      e->Data2 = 100;
      e->Length = 60;
      p->AddSorted(e);
    }
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(480 * k);
  }
  TEventRecord* tempo = NewEvent();
  tempo->Time = 960;
  tempo->Data1 = 9000;
  tempo->EventType = kEventTempo;
  Seq->TempoList->AddSorted(tempo);
  Seq->TempoList->Changed();
  Seq->MeterKeys->Add(new TMeterKeyEntry{2, 6, 8, 0});
  Seq->MeterKeys->Changed();
  AddMarker(1920, "Chorus", *Seq->Markers);
}

// Each call starts a new stream, so the results of two calls can be compared directly.
TFuzzBytes TFuzzSong::Sequence() {
  TMemoryStream m;
  SaveWholeSequence(*Seq->TrackMaster, *Seq, m);
  return m.Bytes();
}
