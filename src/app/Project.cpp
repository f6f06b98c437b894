#include "app/Project.h"

#include "app/ProjectList.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "sequencer/Sequencer.h"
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
  // Saving writes the project file; sections this build cannot interpret ride along.
  InstallSequencerSaveHandler(*Sequencer_, std::make_shared<TSongFileData>());
  CurrentSequencer = Sequencer_.get();
  RequireSequencer();
  TProjectFactories& f = ProjectFactories();
  if (f.CreateSynth) Synth_ = f.CreateSynth();
  if (f.CreateSampler) Sampler_ = f.CreateSampler();
  if (Synth_) {
    Synth_->AdoptEngineSettings();
    Synth_->SetSequencer(Sequencer_.get());
    Synth_->SetSamplerEngine(Sampler_.get());
  }
  Sequencer_->Synth = Synth_.get();
  Sequencer_->SamplerEngine = Sampler_.get();
  if (Sampler_) Sampler_->SetSynth(Synth_.get());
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
  Sequencer_.reset();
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
