#pragma once
// The list of open projects (one in practice) and the song history: the
// recently saved song files of the file menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFilesHistory.h"

class TProject;

// The song history is an audio-files history kept in the system folder.
using TSongHistory = TAudioFilesHistory;

class TProjectList {
 public:
  // historyFile: the song history file (System folder + "Config/envSongHistory.env"); empty for none.
  explicit TProjectList(std::string historyFile = {});
  virtual ~TProjectList();
  TProjectList(const TProjectList&) = delete;
  TProjectList& operator=(const TProjectList&) = delete;

  int32_t CurrentIndex = -1;
  std::function<void(TProjectList*)> OnProjectsChange;
  std::function<void(TProjectList*)> OnActiveProjectChange;
  std::unique_ptr<TSongHistory> History;

  int Count() const { return static_cast<int>(Items_.size()); }
  TProject* Get(int index) const { return Items_[static_cast<size_t>(index)].get(); }
  int Add(std::unique_ptr<TProject> project);
  void Clear();
  // Frees the project and takes it out of the list.
  void Remove(TProject* project);
  bool Playing() const;
  void BroadcastCommand(int32_t message);
  bool AllowDeviceChange() const { return true; }
  bool NewDeltaProject();
  void Changed();
  void Renumber();

 private:
  std::vector<std::unique_ptr<TProject>> Items_;
  std::string HistoryFile_;
};

class TDeltaProjects : public TProjectList {
 public:
  using TProjectList::TProjectList;
};

extern TProjectList* GlobalProjects;

// The main window's close: stops every project's transport.
void StopAllProjects();
// Then asks for each project with unsaved changes: Yes saves (a failed or
// cancelled save keeps the program open), No discards, Cancel keeps it open.
// False: the program stays open.
bool CheckProjectsStoppedAndSaved();
extern TSongHistory* SongHistory;
