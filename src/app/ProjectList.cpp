/*
 * Owns the open projects and the song history, and runs the checks made before the program closes.
 * A new project is added first, then given its song, and taken off again if the song is refused.
 * Changes to the list go through Changed, which renumbers the projects before it calls
 * OnProjectsChange. Add and Clear leave that call to their caller.
 */
#include "app/ProjectList.h"

#include <algorithm>
#include <filesystem>

#include "base/GlobalSettings.h"
#include "app/Project.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"

TProjectList* GlobalProjects = nullptr;
TSongHistory* SongHistory = nullptr;

// ---- project list -------------------------------------------------------------------------------

TProjectList::TProjectList(std::string historyFile) : HistoryFile_(std::move(historyFile)) {
  History = std::make_unique<TSongHistory>();
  History->LoadFromFile(HistoryFile_);
  SongHistory = History.get();
}

TProjectList::~TProjectList() {
  // An exception leaving a destructor would end the program, so a history that can't be written is
  // dropped.
  try {
    History->SaveToFile(HistoryFile_);
  } catch (...) {
  }
  // The projects go while SongHistory and GlobalProjects still stand, so code run by their
  // destructors can still read both.
  Clear();
  if (SongHistory == History.get()) SongHistory = nullptr;
  if (GlobalProjects == this) GlobalProjects = nullptr;
}

int TProjectList::Add(std::unique_ptr<TProject> project) {
  project->Projects = this;
  Items_.push_back(std::move(project));
  return Count() - 1;
}

void TProjectList::Clear() {
  // Slots turn null one by one while Count stays the same, so loops that run during a project's
  // destruction must test for null.
  for (auto& p : Items_) p.reset();
  Items_.clear();
}

void TProjectList::Remove(TProject* project) {
  auto it = std::find_if(Items_.begin(), Items_.end(), [&](const auto& p) { return p.get() == project; });
  if (it == Items_.end()) return;
  // Taken out before it is destroyed, so its destructor no longer finds it in the list.
  std::unique_ptr<TProject> gone = std::move(*it);
  Items_.erase(it);
  gone.reset();
  Changed();
}

bool TProjectList::Playing() const {
  for (const auto& p : Items_)
    if (p && p->GetPlaying()) return true;
  return false;
}

void TProjectList::BroadcastCommand(int32_t message) {
  for (auto& p : Items_)
    if (p) p->ExecuteCommand(message);
}

bool TProjectList::NewDeltaProject() {
  // Made without a list; Add sets Projects.
  auto project = std::make_unique<TDeltaProject>(nullptr);
  TDeltaProject* proj = project.get();
  Add(std::move(project));
  proj->ProjectHandle = Count() - 1;
  bool ok = true;
  try {
    proj->Sequencer()->Modified = 0;
    ok = proj->Sequencer()->NewSong(false);
  } catch (...) {
    ShowErrorMessage("TProjectList.NewDeltaProject 3 *** EXCEPTION in Result:= xProj.Sequencer.NewSong( not DSPStandalone);");
    ok = true;
  }
  if (ok) {
    proj->ShowMainForm();
    Changed();
    proj->UpdateMainForm();
    return true;
  }
  ShowErrorMessage("WARNING - TProjectList.NewDeltaProject 5 - Result = FALSE");
  Items_.pop_back();
  return false;
}

void TProjectList::Changed() {
  Renumber();
  if (OnProjectsChange) OnProjectsChange(this);
}

void TProjectList::Renumber() {
  if (Items_.empty()) {
    CurrentIndex = -1;
  } else {
    // With three projects and CurrentIndex 2, removing one gives 1. The first project moves -1 to
    // 0.
    if (CurrentIndex >= Count()) CurrentIndex = Count() - 1;
    if (CurrentIndex == -1) CurrentIndex = 0;
  }
  // ProjectHandle is the position in the list, so it can change when an earlier project goes.
  for (int i = 0; i < Count(); ++i)
    if (Items_[static_cast<size_t>(i)]) Items_[static_cast<size_t>(i)]->ProjectHandle = i;
}

void StopAllProjects() {
  if (!GlobalProjects) return;
  for (int i = 0; i < GlobalProjects->Count(); ++i)
    if (TProject* p = GlobalProjects->Get(i)) p->Stop();
}

bool CheckProjectsStoppedAndSaved() {
  if (!GlobalProjects) return true;
  for (int i = 0; i < GlobalProjects->Count(); ++i) {
    TProject* p = GlobalProjects->Get(i);
    if (!p) continue;
    // Asked even of unmodified projects. A refusal or Cancel stops here, but projects saved
    // earlier in the loop stay saved.
    if (!p->CanCloseSong()) return false;
    if (!p->IsModified()) continue;
    const std::string name = std::filesystem::path(p->GetFilename()).filename().string();
    switch (Ui().AskYesNoCancel("Save changes to \"" + name + "\" ?")) {
      case TUiAnswer::Yes:
        if (!p->Save()) return false;
        break;
      case TUiAnswer::No:
        break;
      case TUiAnswer::Cancel:
        return false;
    }
  }
  return true;
}
