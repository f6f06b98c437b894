#include "app/Project.h"

#include <cstddef>

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/HelpTopics.h"
#include "app/ProjectList.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/ArrangerLink.h"
#include "sequencer/MidiGlobals.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/SongWindowLinks.h"
#include "sequencer/SequencerSongFile.h"
#include "song/EventRecord.h"
#include "song/TrackList.h"

TProjectFactories& ProjectFactories() {
  static TProjectFactories f;
  return f;
}

// ---- TProject ---------------------------------------------------------------------------

TProject::TProject(TProjectList* projects) : Projects(projects) {}
TProject::~TProject() = default;

void TProject::ShowMainForm() {
  if (MainForm) MainForm->Show();
}

// ---- TCustomDeltaProject -------------------------------------------------------------------

TCustomDeltaProject::TCustomDeltaProject(TProjectList* projects) : TProject(projects) {
  Sequencer_ = std::make_unique<TSequencer>(this);
  Sequencer_->ConfigFolder = DataFolders().ConfigFolder;
  Sequencer_->FreezeFolder = WaveWorkFolders().OfflineFolder;
  // Saving writes the project file; sections this build cannot interpret ride
  // along, the engines' sections are taken from the engines first.
  Kept_ = std::make_shared<TSongFileData>();
  InstallSequencerSaveHandler(*Sequencer_, Kept_);
  Sequencer_->SaveHandler = [this, save = std::move(Sequencer_->SaveHandler)](bool saveAs) {
    StoreEngineSections();
    return save(saveAs);
  };
  CurrentSequencer = Sequencer_.get();
  RequireSequencer();
  TProjectFactories& f = ProjectFactories();
  if (f.SongWindowOpeners) Sequencer_->SongWindowOpeners = f.SongWindowOpeners();
  if (f.SequencerWindows) f.SequencerWindows(*Sequencer_);
  Sequencer_->ArrangerCommands->HelpTopic = [](int32_t context) { ShowHelpContext(context); };
  if (f.CreateSynth) Synth_ = f.CreateSynth();
  if (f.CreateSampler) Sampler_ = f.CreateSampler();
  if (Synth_) {
    Synth_->AdoptEngineSettings();
    Synth_->SetSequencer(Sequencer_.get());
    Synth_->SetSamplerEngine(Sampler_.get());
  }
  Sequencer_->Synth = Synth_.get();
  // The program's MIDI time adjust is where every new song starts.
  if (GlobalApp) SetMidiTimeAdjust(*Sequencer_, GlobalApp->Options.XMidiAdjust);
  Sequencer_->SamplerEngine = Sampler_.get();
  if (Sampler_) Sampler_->SetSynth(Synth_.get());
  // An imported MIDI file is offered the project's own cards.
  if (auto* rack = dynamic_cast<TSynth*>(Synth_.get()))
    InstallMidiImportToCards(*Sequencer_, *rack, dynamic_cast<TSamplerEngine*>(Sampler_.get()));
  if (Synth_) {
    try {
      Synth_->Init();
    } catch (...) {
      ShowErrorMessage("constructor TCustomDeltaProject.Create - *** Exception in fSynth.Init ***");
    }
  }
  // The sequencer's settings and its clock: the rack's audio clock when there
  // is a rack on a sounding device, else the engine's timer (the silent device keeps it too).
  try {
    Sequencer_->LoadSettings();
  } catch (...) {
    ShowErrorMessage("constructor TCustomDeltaProject.Create - *** Exception in Sequencer.LoadSettings ***");
  }
}

TCustomDeltaProject::~TCustomDeltaProject() {
  // The project frees its own sequencer (whichever is current), then the synth and the sampler.
  if (Sequencer_ && SongWindowLink()) SongWindowLink()->SequencerGoing(*Sequencer_);
  Sequencer_.reset();
  // The sampler tells the rack when its banks go: it must not reach a freed rack.
  if (Sampler_) Sampler_->SetSynth(nullptr);
  Synth_.reset();
  Sampler_.reset();
}

bool TCustomDeltaProject::GetPlaying() { return Sequencer_ && Sequencer_->Playing; }
std::string TCustomDeltaProject::GetFilename() { return Sequencer_ ? Sequencer_->FileName : std::string(); }
bool TCustomDeltaProject::IsModified() { return Sequencer_ && Sequencer_->Modified != 0; }
void TCustomDeltaProject::Stop() {
  if (Sequencer_) Sequencer_->Stop();
}

void TCustomDeltaProject::Close() {
  // The list owns its projects: closing frees this one through it.
  if (Projects) Projects->Remove(this);
}

int32_t TCustomDeltaProject::ExecuteCommand(int32_t message) {
  switch (message) {
    case 1526:
    case 1549:
      if (Sequencer_) Sequencer_->Tracks->ApplyAll();
      break;
    case 1538:
      if (Synth_) Synth_->ApplySampleRate();
      break;
    case 1548:
      if (Sequencer_) Sequencer_->ApplySettings();
      if (Synth_) Synth_->RereadOptions();
      break;
    default:
      break;
  }
  return 1;
}

bool TCustomDeltaProject::OpenFile(const std::string& fileName) {
  // The file's tracks come before its rack: until the rack is rebuilt they
  // keep the card numbers the file gave them, then find their cards by them.
  struct TLoading {
    TSequencer& Seq;
    explicit TLoading(TSequencer& seq) : Seq(seq) { Seq.BeginLoad(); }
    ~TLoading() {
      Seq.EndLoad();
      for (int i = 0; i < Seq.Tracks->Count(); ++i)
        if (TSequencerTrack* t = Seq.Tracks->GetTrack(i)) t->RefreshOutput();
    }
  } loading(*Sequencer_);
  if (!OpenSequencerProjectCommand(fileName, *Sequencer_, *Kept_)) return false;
  ReadEngineSections();
  return true;
}

bool TCustomDeltaProject::SaveFile(const std::string& fileName) {
  StoreEngineSections();
  return SaveSequencerProjectCommand(*Sequencer_, *Kept_, fileName, true);
}

namespace {
std::vector<uint8_t> SoundFontListBytes(const TSamplerEngineLink& sampler) {
  TMemoryStream m;
  sampler.SaveSoundFontList(m);
  return m.Bytes();
}
}  // namespace

// The opened file's sections go to the engines. Without a rack (batch tools,
// tests) they stay bytes in Kept_, written back as they came.
void TCustomDeltaProject::ReadEngineSections() {
  TProjectFileState& p = Kept_->Project;
  BanksInFile_.clear();
  for (const auto& e : p.SamplerBanks) BanksInFile_.emplace_back(e.Number, e.FileName);
  if (Sampler_) {
    if (p.HasSamplerBankList) Sampler_->OpenProjectBankList(BanksInFile_);
    BanksAtOpen_ = Sampler_->ProjectBankList();
  }
  KeepRackBytes_ = false;
  RackInFile_.clear();
  SoundFontsInFile_.clear();
  if (!Synth_ || !Synth_->ReadsProjectSection()) return;
  const std::vector<uint8_t>& bytes = p.RackSections;
  const std::string where = Sequencer_->FileName;
  if (!bytes.empty() && !p.HasSamplerBankList) {
    KeepRackBytes_ = true;
    ShowErrorMessage("The rack of \"" + where +
                     "\" cannot be read (the section before it is no sampler bank list); it is kept as stored.");
    return;
  }
  size_t used = 0;
  std::string error;
  // A rack of no cards is the empty form earlier builds wrote: the new rack stays.
  const bool emptyRack = bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == 0;
  if (emptyRack) {
    used = 2;
  } else if (!bytes.empty() && !Synth_->LoadProjectSection(bytes.data(), bytes.size(), used, error)) {
    KeepRackBytes_ = true;
    ShowErrorMessage("The synth configuration in \"" + where + "\" is damaged: " + error +
                     "\nThe rack stays as it was; the file's rack is kept as stored.");
    return;
  }
  RackInFile_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
  RackAtOpen_ = Synth_->SaveProjectSection();
  SoundFontsInFile_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
  if (!Sampler_ || !Sampler_->KeepsSoundFontList()) return;
  if (!SoundFontsInFile_.empty()) {
    try {
      TMemoryStream m(SoundFontsInFile_);
      Sampler_->LoadSoundFontList(m);
      if (m.Remaining() != 0) throw EStreamError("unknown bytes after the SoundFont list");
    } catch (const std::exception& e) {
      KeepRackBytes_ = true;
      ShowErrorMessage("The SoundFont list in \"" + where + "\" is damaged: " + e.what() +
                       "\nIt is kept as stored.");
      return;
    }
  }
  SoundFontsAtOpen_ = SoundFontListBytes(*Sampler_);
}

// The engines' sections into Kept_ for the writer. An engine unchanged since
// the file was opened writes the file's bytes again.
void TCustomDeltaProject::StoreEngineSections() {
  TProjectFileState& p = Kept_->Project;
  if (Sampler_) {
    const TBankList banks = Sampler_->ProjectBankList();
    p.SamplerBanks.clear();
    for (const auto& [number, name] : banks == BanksAtOpen_ ? BanksInFile_ : banks)
      p.SamplerBanks.push_back({number, name});
    if (banks != BanksAtOpen_) p.HasSamplerBankList = true;
  }
  if (!Synth_ || !Synth_->ReadsProjectSection() || KeepRackBytes_) return;
  const std::vector<uint8_t> rack = Synth_->SaveProjectSection();
  const bool rackSame = !RackAtOpen_.empty() && rack == RackAtOpen_;
  std::vector<uint8_t> soundFonts = SoundFontsInFile_;
  bool fontsSame = true;
  if (Sampler_ && Sampler_->KeepsSoundFontList()) {
    std::vector<uint8_t> now = SoundFontListBytes(*Sampler_);
    fontsSame = !SoundFontsAtOpen_.empty() && now == SoundFontsAtOpen_;
    if (!fontsSame) soundFonts = std::move(now);
  }
  // A file without these sections stays so while nothing was added.
  if (rackSame && fontsSame && RackInFile_.empty() && SoundFontsInFile_.empty()) {
    p.RackSections.clear();
    return;
  }
  std::vector<uint8_t> sections = rackSame && !RackInFile_.empty() ? RackInFile_ : rack;
  if (soundFonts.empty()) soundFonts = {0, 0, 0, 0};  // the empty list
  sections.insert(sections.end(), soundFonts.begin(), soundFonts.end());
  p.RackSections = std::move(sections);
  // The writer puts the bank list in front of the rack only when there is one.
  p.HasSamplerBankList = true;
}

// ---- TDeltaProject -------------------------------------------------------------------------

TDeltaProject::TDeltaProject(TProjectList* projects) : TCustomDeltaProject(projects) {
  if (ProjectFactories().MainWindow) MainForm = ProjectFactories().MainWindow();
}

TDeltaProject::~TDeltaProject() {
  try {
    if (Sequencer_) Sequencer_->SaveMetronome();
  } catch (...) {
  }
  // The main window belongs to the program, which frees it; the project only lets go.
  MainForm = nullptr;
}

bool TDeltaProject::CanCloseSong() {
  if (!Sequencer_) return true;
  if (!Sequencer_->CheckStopped()) return false;
  return true;
}

bool TDeltaProject::DoSave(bool saveAs) {
  if (!Sequencer_) return false;
  bool wasUntitled = Sequencer_->Untitled != 0;
  if (Sampler_ && !Sampler_->QuerySaveChanges()) return false;
  bool ok = Sequencer_->SaveTo(saveAs);
  if (ok && (saveAs || wasUntitled) && SongHistory) {
    SongHistory->Add(Sequencer_->FileName);
    SongHistory->Changed();
  }
  return ok;
}

bool TDeltaProject::Save() { return DoSave(false); }
bool TDeltaProject::SaveAs() { return DoSave(true); }

int32_t TDeltaProject::ExecuteCommand(int32_t message) {
  int32_t r = TCustomDeltaProject::ExecuteCommand(message);
  if (MainForm) MainForm->ExecuteCommand(message);
  return r;
}

void TDeltaProject::UpdateMainForm() {
  if (MainForm) MainForm->OpenCommandLine();
}
