/*
 * Carries out the song file commands: it checks the sequencer's state, asks about unsaved changes,
 * shows the dialogs and then replaces, imports or exports the song. The dialog methods gather a
 * file name and hand it to the methods that take one, which do the work and report failures
 * themselves. Those inner methods do not ask about unsaved changes, so that question has to come
 * from the caller beforehand. Project and Seq are references to objects owned elsewhere, and
 * imports mark the song modified through Seq.
 */
#include "app/FileCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "app/Project.h"
#include "arrangement/TrackMaster.h"
#include "song/SongAudioPool.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiMessageCount.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/hosts/AudioChannelCard.h"
#include "engine/AudioLock.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/MidiExportChoice.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongListEdits.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace fs = std::filesystem;

namespace {

// Whether a song file can be opened at all, told to the user when not: asked
// before the current song is offered for saving.
bool CanOpenSongFile(const std::string& fileName) {
  std::error_code ec;
  std::string problem;
  // The first failing check supplies the reason, so the order runs from existence to size. The
  // error_code overloads do not throw. When file_size fails it returns the largest possible value
  // and sets ec; the !ec tests keep that from being reported as a size problem.
  if (!fs::exists(fileName, ec))
    problem = "no such file";
  else if (!fs::is_regular_file(fileName, ec))
    problem = "it is not a file";
  else if (access(fileName.c_str(), R_OK) != 0)
    problem = "it cannot be read";
  else if (fs::file_size(fileName, ec) == 0 && !ec)
    problem = "the file is empty";
  else if (OpenKindOf(fileName) == TOpenKind::MidiFile && fs::file_size(fileName, ec) > uint64_t{kMaxMidiFileBytes} &&
           !ec)
    problem = "it is too large for a MIDI file";
  if (problem.empty()) return true;
  ShowErrorMessage("Cannot open \"" + fileName + "\": " + problem);
  return false;
}

// The result keeps its dot: "Tune.CMC" gives ".cmc", and a name without an extension gives an
// empty string. The cast to unsigned char matters for non-ASCII bytes, since tolower is undefined
// for negative values.
std::string LowerExtension(const std::string& fileName) {
  std::string e = fs::path(fileName).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

bool OneOf(const std::string& e, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* x) { return e == x; });
}

// The rack's flag that makes a track for every new card, off for a scope.
class TNoAutoTracks {
 public:
  // Saved_ takes the old value before the body clears the flag, so nested scopes restore it
  // correctly. The synth must outlive the scope.
  explicit TNoAutoTracks(TSynth& synth) : Synth_(synth), Saved_(synth.AutoCreateTracks) {
    synth.AutoCreateTracks = false;
  }
  ~TNoAutoTracks() { Synth_.AutoCreateTracks = Saved_; }
  TNoAutoTracks(const TNoAutoTracks&) = delete;
  TNoAutoTracks& operator=(const TNoAutoTracks&) = delete;

 private:
  TSynth& Synth_;
  bool Saved_;
};

// Closes the edit guard on every way out.
class TSongEditScope {
 public:
  // BeginEdit can refuse. EndEdit then is not called, which keeps the pairs balanced, and the
  // caller has to test Open() before it edits.
  explicit TSongEditScope(TSequencer& seq) : Seq_(seq), Open_(seq.BeginEdit()) {}
  ~TSongEditScope() {
    if (Open_) Seq_.EndEdit();
  }
  TSongEditScope(const TSongEditScope&) = delete;
  TSongEditScope& operator=(const TSongEditScope&) = delete;
  bool Open() const { return Open_; }

 private:
  TSequencer& Seq_;
  bool Open_;
};

// The folder a dialog starts in ("PATHS" key) and the one it ended in.
std::string StartFolder(const char* key) {
  std::string f = ReadGlobalString("PATHS", key, "");
  // The stored folder has no trailing slash, because parent_path drops it. It is added back so
  // that a file name can be appended directly. An empty setting stays empty and does not turn into
  // the root folder.
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}
void RememberFolder(const char* key, const std::string& fileName) {
  WriteGlobalString("PATHS", key, fs::path(fileName).parent_path().string());
}

// A new song from a MIDI file is untitled: saving asks for a name, proposing the file's.
void TitleImportedSong(TSequencer& seq, const std::string& fileName) {
  seq.FileName = ProposedSongFileName(fileName, DataFolders().ProjectsFolder);
  seq.Untitled = 1;
}

}  // namespace

// With projects folder "songs", the source "midi/tune.mid" gives "midi/tune.cmc" when "midi" is
// writable and "songs/tune.cmc" when it is not. A bare file name is tested against the current
// folder.
std::string ProposedSongFileName(const std::string& sourceFile, const std::string& projectsFolder) {
  fs::path name = fs::path(sourceFile).replace_extension(".cmc");
  // A song imported from a CD, a shared folder or a package could never be saved beside its source.
  const fs::path folder = name.has_parent_path() ? name.parent_path() : fs::path(".");
  // Without a projects folder there is nowhere else to go, so the name beside the source is
  // returned whatever its folder allows.
  if (projectsFolder.empty() || ::access(folder.c_str(), W_OK) == 0) return name.string();
  return (fs::path(projectsFolder) / name.filename()).string();
}

// Judges by the name alone; the file need not exist.
TOpenKind OpenKindOf(const std::string& fileName) {
  if (fileName.empty()) return TOpenKind::None;
  const std::string e = LowerExtension(fileName);
  if (OneOf(e, {".cmc", ".cmw"})) return TOpenKind::Project;
  if (OneOf(e, {".mid", ".midi", ".rmi"})) return TOpenKind::MidiFile;
  if (OneOf(e, {".wav", ".ogg", ".mp3", ".au", ".aiff", ".voc", ".snd", ".xi", ".paf", ".mat4", ".mat5"}))
    return TOpenKind::AudioFile;
  if (e == ".wbf") return TOpenKind::SamplerBank;
  if (e == ".scd") return TOpenKind::Design;
  return TOpenKind::None;
}

std::vector<std::string> ReopenableSongs(const std::vector<std::string>& history) {
  std::vector<std::string> out;
  for (const std::string& name : history) {
    std::error_code ec;
    // The error_code overload makes an unreachable path count as not a file, so one bad entry is
    // left out and does not end the list with an exception.
    if (OpenKindOf(name) == TOpenKind::Project && fs::is_regular_file(name, ec)) out.push_back(name);
  }
  return out;
}

// Dereferences the project's sequencer at once, so the project must already have one and must
// outlive this object.
TFileCommands::TFileCommands(TCustomDeltaProject& project) : Project(project), Seq(*project.Sequencer()) {}

bool TFileCommands::Guard(TFileGuard guard) {
  return guard == TFileGuard::Record ? Seq.CheckRecord() : Seq.CheckStopped();
}

bool TFileCommands::QuerySave() {
  if (!Project.IsModified()) return true;
  const std::string name = fs::path(Seq.FileName).filename().string();
  switch (Ui().AskYesNoCancel("Save changes to project - \"" + name + "\" ?")) {
    case TUiAnswer::Yes:
      // A save that fails or is cancelled returns false as well, which stops the caller from
      // replacing the song.
      return Project.Save();
    case TUiAnswer::No:
      return true;
    // An unexpected answer counts as Cancel: the song is given up only on a clear No.
    case TUiAnswer::Cancel:
    default:
      return false;
  }
}

bool TFileCommands::NewSong() {
  // The guard comes first, so the user is not asked to save for a command that would be refused
  // anyway.
  if (!Guard(TFileGuard::Stopped) || !QuerySave()) return false;
  return Seq.NewSong(false);
}

bool TFileCommands::NewSongFromTemplate() {
  if (!Guard(TFileGuard::Stopped) || !QuerySave()) return false;
  const std::string folder = SongTemplatesFolder();
  std::string choice;
  if (!ChooseSongTemplate(folder, choice)) return false;
  if (choice == kBlankSongChoice) return Seq.NewSong(false);
  // The two strings are simply joined, so the templates folder has to end with a slash.
  if (!OpenProject(folder + choice)) return false;
  // The template stays as it is: the song is a new one that only starts from it.
  Seq.FileName = "Untitled";
  Seq.Untitled = 1;
  Seq.StampNewSongTimes();
  // Cleared after the other changes, so an untouched copy of a template does not count as unsaved
  // work.
  Seq.Modified = 0;
  return true;
}

bool TFileCommands::OpenProjectDialog() {
  if (!Guard(TFileGuard::Stopped)) return false;
  // The same string goes into the dialog as the start folder and comes out as the chosen file.
  std::string name = SongDialogFolder(false);
  if (!Ui().OpenFileDialog("Open Project",
                           "Songs (*.cmc *.cmw *.mid *.midi *.rmi);;Zarvo Files (*.cmc);;Legacy Bundles (*.cmw);;"
                           "Midi Files (*.mid *.midi *.rmi)",
                           name) ||
      name.empty())
    return false;
  if (!CanOpenSongFile(name)) return false;
  // A MIDI file is imported into a new song, as "Import MIDI" does.
  if (OpenKindOf(name) == TOpenKind::MidiFile) {
    if (!QuerySave() || !ImportMidiFile(name)) return false;
    RememberFolder("MIDI", name);
    RememberSongDialogFolder(name);  // Open starts where it was last used
    return true;
  }
  if (!QuerySave() || !OpenProject(name)) return false;
  // Remembered only after the project opened, so a failed open leaves the start folder alone.
  RememberSongDialogFolder(name);
  return true;
}

bool TFileCommands::OpenProject(const std::string& fileName) {
  // Checked here too, because templates and OpenByExtension arrive without the check that the open
  // dialog makes.
  if (!CanOpenSongFile(fileName)) return false;
  // Playback has to end before the song under it is replaced.
  Seq.Stop();
  return Project.OpenFile(fileName);
}

// The Record guard lets a song be saved while it plays.
bool TFileCommands::Save() { return Guard(TFileGuard::Record) && Project.Save(); }
bool TFileCommands::SaveAs() { return Guard(TFileGuard::Record) && Project.SaveAs(); }

bool TFileCommands::ImportMidiDialog() {
  // Playback may still be running after this guard; ImportMidiFile stops it.
  if (!Guard(TFileGuard::Record)) return false;
  if (!QuerySave()) return false;
  std::string name = StartFolder("MIDI");
  if (!Ui().OpenFileDialog("Import Midi File", "Midi Files (*.mid);;RMI files (*.RMI);;Riff Files (*.RIFF)", name) ||
      name.empty() || !CanOpenSongFile(name))
    return false;
  RememberFolder("MIDI", name);
  return ImportMidiFile(name);
}

bool TFileCommands::ImportMidiFile(const std::string& fileName) {
  Seq.Stop();
  try {
    ImportMidiIntoSequencer(fileName, Seq);  // the song stays as it was when the file is refused
  } catch (const std::exception& e) {
    ShowErrorMessage(std::string("Error opening midi file!\n") + e.what());
    return false;
  }
  // Reached only after a successful import, so a refused file leaves the song's name as it was.
  TitleImportedSong(Seq, fileName);
  // The imported song exists in no song file yet, so it counts as unsaved.
  Seq.Modified = 1;
  return true;
}

bool TFileCommands::ExportMidiDialog() {
  if (!Guard(TFileGuard::Record)) return false;
  // A song named "Tune.cmc" is proposed as "Tune.mid" in the last MIDI folder.
  std::string name = StartFolder("MIDI") + fs::path(Seq.FileName).filename().replace_extension(".mid").string();
  if (!Ui().SaveFileDialog("Export Midi File", "Midi Files (*.mid)", name) || name.empty()) return false;
  // A name typed without an extension gets one; a name that has an extension stays as typed.
  if (fs::path(name).extension().empty()) name += ".mid";
  RememberFolder("MIDI", name);
  TMidiExportLayout layout = TMidiExportLayout::TracksAsTheyAre;
  // Cancelling here writes nothing, although the folder has already been remembered.
  if (!AskMidiExportLayout(layout)) return false;
  try {
    ExportSequencerMidi(Seq, name, layout);
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot write \"" + name + "\": " + e.what());
    return false;
  }
  return true;
}

bool TFileCommands::ImportAudioDialog() {
  if (!Guard(TFileGuard::Record) || !Seq.AudioFiles) return false;
  return Seq.AudioFiles->ImportFilesDialog();
}

int32_t TFileCommands::ImportAudioFile(const std::string& fileName) {
  if (!Seq.AudioFiles) return -1;
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) {
    ShowErrorMessage("Cannot import \"" + fileName + "\": no such file");
    return -1;
  }
  try {
    // Compared after a failed import: if the count went from 3 to 4, the reader has already told
    // the user why, and the general message is left out.
    const uint64_t said = ErrorMessagesShown();
    if (!Seq.AudioFiles->ImportFile(fileName, true, false)) {
      // The file's reading says why it failed; one message for one failure.
      if (ErrorMessagesShown() == said)
        ShowErrorMessage("Cannot import \"" + fileName + "\": it is no audio file this program reads");
      return -1;
    }
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot import \"" + fileName + "\": " + e.what());
    return -1;
  }
  // The id is looked up by name after the import. Callers take ids below 1 as a failure.
  return Seq.AudioFiles->FindFile(fileName);
}

bool TFileCommands::ExportAudio() { return Guard(TFileGuard::Record) && Seq.ExportAudioCommand(); }

bool TFileCommands::ExportSelectionToMp3(const std::function<void(bool)>& busy) {
  if (!ConfirmYesNo("Create MP3 file ?") || !Guard(TFileGuard::Record)) return false;
  // The callback is optional, and calling an empty std::function would throw.
  if (busy) busy(true);
  const bool done = Seq.ExportAudioQuick();
  if (busy) busy(false);
  return done;
}

bool TFileCommands::LoadSoundFontDialog() {
  if (!Guard(TFileGuard::Record)) return false;
  // Starts where a bank was last opened or saved, else in the program folder's bank folder.
  std::string name = StartFolder("SAMPLER");
  std::error_code ec;
  // Also covers a remembered folder that has since been removed or renamed.
  if (name.empty() || !fs::is_directory(name, ec)) name = DataFolders().SamplerBanksFolder + "/";
  if (!Ui().OpenFileDialog("Load SoundFont", "SoundFont Files (*.sf2 *.SF2);;Sampler Banks (*.wbf)", name) ||
      name.empty())
    return false;
  if (!OpenSamplerBank(name)) return false;
  RememberFolder("SAMPLER", name);
  return true;
}

bool TFileCommands::OpenSamplerBank(const std::string& fileName) {
  // The cast gives null both for a project without a sampler and for a sampler of another type.
  auto* sampler = dynamic_cast<TSamplerEngine*>(Project.SamplerEngine());
  if (!sampler) {
    ShowErrorMessage("Cannot open \"" + fileName + "\": there is no sampler.");
    return false;
  }
  // The General MIDI cards play bank 0 first: a first SoundFont goes there.
  const int32_t number = sampler->Banks.OpenBank(fileName, sampler->Banks.IsBankNumberUsed(0) ? -1 : 0, false);
  // Bank 0 was requested if it was unused, otherwise -1 left the choice to OpenBank. A negative
  // result is a refusal, with its reason in LastError.
  if (number < 0) {
    ShowErrorMessage("Cannot open the bank \"" + fileName + "\": " + sampler->Banks.LastError);
    return false;
  }
  Seq.Modified = 1;
  std::string said = "Loaded \"" + fs::path(fileName).filename().string() + "\" as sampler bank " +
                     std::to_string(number) + ".";
  // The rack may be null; the loop condition tests it, and the list of cards then stays empty.
  auto* rack = dynamic_cast<TSynth*>(Seq.Synth);
  std::vector<std::string> gmCards;
  for (int32_t i = 0; rack && i < rack->CardCount(); ++i)
    if (rack->SlotAt(i).Card() && rack->SlotAt(i).ModuleName == kMusicThrummerModuleId)
      gmCards.push_back(rack->SlotAt(i).Caption.empty() ? rack->SlotAt(i).Card()->GetDisplayName()
                                                        : rack->SlotAt(i).Caption);
  const TTrackReach reach = CountTrackReach(Seq);
  // Three outcomes: a General MIDI card is there and is named; no card exists but tracks play on
  // ports only, so one is offered; or the user gets a hint. The question is the last condition, so
  // it appears only for bank 0 with no track on a card. Answering No leads to the hint.
  if (!gmCards.empty()) {
    said += "\nThe General MIDI card \"" + gmCards.front() + "\" plays it" +
            (number == 0 ? "." : " for the programs the banks before it do not hold.");
  } else if (rack && reach.OnCards == 0 && reach.OnPorts > 0 && number == 0 &&
             ConfirmYesNo(std::to_string(reach.OnPorts) +
                          " tracks play on MIDI ports and reach no card. Play them through a General MIDI card "
                          "with this SoundFont?")) {
    said += "\n" + PlayPortTracksOnGmCard(Seq, *rack, sampler, fileName) + ".";
  } else {
    said += "\nNo General MIDI card is in the rack: \"Track > MusicThrummer Tracks\" makes one that plays it.";
  }
  ShowInfoMessage(said);
  return true;
}

// Returns the kind only when the open succeeded, so None stands for an unknown extension as well
// as for a failure.
TOpenKind TFileCommands::OpenByExtension(const std::string& fileName) {
  const TOpenKind kind = OpenKindOf(fileName);
  switch (kind) {
    case TOpenKind::Project:
      return OpenProject(fileName) ? kind : TOpenKind::None;
    case TOpenKind::MidiFile:
      return ImportMidiFile(fileName) ? kind : TOpenKind::None;
    case TOpenKind::AudioFile: {
      const int32_t id = ImportAudioFile(fileName);
      if (id < 1) return TOpenKind::None;
      Seq.Modified = 1;
      // Without a wave editor the import still counts as done.
      if (ShowWave) ShowWave(id);
      return kind;
    }
    case TOpenKind::SamplerBank:
      return OpenSamplerBank(fileName) ? kind : TOpenKind::None;
    case TOpenKind::Design:
      // No handler counts as a refusal, and the song is not marked modified.
      if (!OpenDesign || !OpenDesign(fileName)) return TOpenKind::None;
      Seq.Modified = 1;
      return kind;
    case TOpenKind::None:
    default:
      return TOpenKind::None;
  }
}

int TFileCommands::CreateProjectFromWavFolder(int windowHeight) {
  if (!Guard(TFileGuard::Stopped)) return 0;
  // Stays open until the function returns, by whichever return that is.
  TSongEditScope edit(Seq);
  if (!edit.Open()) return 0;
  if (Seq.WavFolder.empty()) Seq.WavFolder = DataFolders().ProgramFolder;
  std::string folder = Seq.WavFolder;
  if (!Ui().ChooseFolder("Create Project from WAV folder", folder) || folder.empty()) return 0;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Seq.WavFolder = folder;
  std::vector<std::string> files;
  std::error_code ec;
  // Looks at this folder only, not at subfolders. A listing error ends the loop and keeps the
  // files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && LowerExtension(it->path().string()) == ".wav") files.push_back(it->path().string());
  if (files.empty()) return 0;
  // Directory order is unspecified, and this order becomes the track order. Names compare
  // character by character, so "take10.wav" comes before "take2.wav".
  std::sort(files.begin(), files.end());
  // Asked only once there are files to import, so an empty folder costs the user no question.
  if (!QuerySave()) return 0;

  Seq.NewSong(false);
  // The folder "takes/drums" gives "takes/drums/drums.cmc". This relies on the trailing slashes
  // being stripped above, since filename() of "drums/" is empty.
  Seq.FileName = folder + "/" + fs::path(folder).filename().string() + ".cmc";
  TTrackMaster& master = *Seq.TrackMaster;
  auto* rack = dynamic_cast<TSynth*>(Seq.Synth);
  int made = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // The pool entry itself is no step of its own: the clip's step keeps the song.
    if (!Seq.AudioFiles->ImportFile(files[i], false, false)) continue;
    const int32_t id = Seq.AudioFiles->FindFile(files[i]);
    // A file that did not reach the pool is skipped and the rest go on.
    if (id < 1) continue;
    // Both updates are closed in reverse order below; a new early exit in between would have to
    // close them too.
    master.BeginUpdate();
    Seq.Tracks->BeginUpdate();
    // Stays -1 without a rack or when the card is refused; the track is then made without a port.
    int32_t cardId = -1;
    if (rack) {
      // Keeps the audio thread out while the card is added and wired. The lock ends with this
      // block, before the track is built.
      TAudioLockGuard lock;
      // Otherwise the new card would bring a track of its own beside the one inserted below.
      TNoAutoTracks noTracks(*rack);
      cardId = rack->NewCardId();
      // Lays the cards out six to a row, 100 units apart: with made at 7 the card goes to 101,
      // 101. The position depends on clips made, not files tried, so skipped files leave no gaps.
      if (rack->AddSynthCard(kAudioChannelModuleId, 1 + 100 * (made % 6), 1 + 100 * (made / 6), cardId, false)) {
        if (rack->MasterSlot) rack->ConnectCards(cardId, 0, rack->MasterSlot->Id, 0, 0, false);
      } else {
        cardId = -1;
      }
    }
    const bool undo = Seq.BeginUndo("Insert Audio Clip", ukInsertAudioClip);
    TSequencerTrack* track = master.InsertTrackAt(&master);
    track->SetTrackType(ttSynth);
    // A synth track's port is the id of the card it plays on.
    if (cardId >= 0) track->SetPort(static_cast<int16_t>(cardId));
    TTrackClip* clip = track->AddTakeClip(0, id);
    if (clip) {
      if (clip->Pattern) clip->Pattern->SetName(fs::path(files[i]).filename().string());
      clip->SetHighlight(false);
      // The selection is what CollectSelectedClips gathers after the loop.
      clip->SetSelected(true);
      ++made;
    }
    Seq.Tracks->EndUpdate();
    master.EndUpdate();
    // EndUndo only matches a BeginUndo that really opened a step.
    if (undo) Seq.EndUndo();  // each clip its own step
    // While there is a single clip, the time selection and zoom are fitted to its length: a track
    // value of 2480 gives a zoom of 100. Later clips leave both alone.
    if (made == 1) {
      master.SetTimeSelection(0, master.MaxTrackValue());
      master.SetHZoom(static_cast<int32_t>(std::lround(master.MaxTrackValue() / 24.8)));
    }
    // The count is at least 1, so the division below is defined. A window height of 1000 with 4
    // tracks gives rows of 380. Every row is set again after each file because the track count has
    // grown.
    const int count = std::max(Seq.Tracks->Count(), 1);
    const auto height = static_cast<int32_t>(std::lround(windowHeight * 1.52 / count));
    for (int t = 0; t < Seq.Tracks->Count(); ++t)
      if (TSequencerTrack* each = Seq.Tracks->GetTrack(t)) each->RowHeight = height;
    master.Refresh(false);
    // Lets the window handle its pending events between files during a long import.
    Ui().ProcessMessages();
  }
  master.SelectedClips.Clear();
  master.CollectSelectedClips(master.SelectedClips);
  if (!Seq.LoopOn) Seq.SetLoopOn(true);
  // With no clip made, the flag keeps the value it had.
  Seq.Modified = made > 0 ? 1 : Seq.Modified;
  Seq.TracksChanged();
  return made;
}
