#pragma once
// A project: one open song with the three engines that play it, its
// sequencer, synth rack and sampler engine, created in that order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "song/RackLinks.h"

class TSequencer;
class TProjectList;
struct TSongFileData;
class TSongWindowOpeners;

// The main window as a project sees it.
class TProjectMainForm {
 public:
  virtual ~TProjectMainForm() = default;
  virtual void Show() {}
  virtual int32_t ExecuteCommand(int32_t message) {
    (void)message;
    return 1;
  }
  virtual void OpenCommandLine() {}
};

// How a project makes its engines and finds its window; the program installs
// the real rack, sampler engine and main window, tests install doubles.
struct TProjectFactories {
  std::function<std::unique_ptr<TSynthRackLink>()> CreateSynth;
  std::function<std::unique_ptr<TSamplerEngineLink>()> CreateSampler;
  std::function<TProjectMainForm*()> MainWindow;
  // The windows a new project's song lists open (the windowed program's).
  std::function<TSongWindowOpeners*()> SongWindowOpeners;
  // Windows a new project's sequencer keeps for its life (the clip composer).
  std::function<void(TSequencer&)> SequencerWindows;
};
TProjectFactories& ProjectFactories();

class TProject {
 public:
  explicit TProject(TProjectList* projects);
  virtual ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  TProjectMainForm* MainForm = nullptr;
  TProjectList* Projects = nullptr;
  int32_t ProjectHandle = 0;

  virtual bool GetPlaying() { return false; }
  virtual std::string GetFilename() { return {}; }
  virtual void Close() {}
  virtual void ShowMainForm();
  virtual bool IsSequencerProject() { return false; }
  virtual bool ExportAudio() { return false; }
  virtual bool CanCloseSong() { return true; }
  // Whether the song has changes not saved yet.
  virtual bool IsModified() { return false; }
  virtual void Stop() {}
  virtual bool Save() { return true; }
  virtual bool SaveAs() { return true; }
  virtual int32_t ExecuteCommand(int32_t message) {
    (void)message;
    return 1;
  }
  virtual void UpdateMainForm() {}
};

class TCustomDeltaProject : public TProject {
 public:
  explicit TCustomDeltaProject(TProjectList* projects);
  ~TCustomDeltaProject() override;

  TSequencer* Sequencer() const { return Sequencer_.get(); }
  TSynthRackLink* Synth() const { return Synth_.get(); }
  TSamplerEngineLink* SamplerEngine() const { return Sampler_.get(); }

  bool GetPlaying() override;
  std::string GetFilename() override;
  bool IsModified() override;
  void Stop() override;
  void Close() override;
  bool IsSequencerProject() override { return true; }
  int32_t ExecuteCommand(int32_t message) override;

  // Opens a project file: the song, then the sampler banks, the rack and the
  // SoundFont list it stores. False (reported) when the song cannot be read;
  // a rack section that cannot be read is reported once and kept as bytes.
  bool OpenFile(const std::string& fileName);
  // Saves the song and the engines' sections under fileName; false (reported) on failure.
  bool SaveFile(const std::string& fileName);
  // What the project file keeps besides the song, from open to save.
  TSongFileData& Kept() const { return *Kept_; }

 protected:
  void ReadEngineSections();
  void StoreEngineSections();

  std::unique_ptr<TSequencer> Sequencer_;
  std::unique_ptr<TSynthRackLink> Synth_;
  std::unique_ptr<TSamplerEngineLink> Sampler_;
  std::shared_ptr<TSongFileData> Kept_;

 private:
  using TBankList = std::vector<std::pair<int16_t, std::string>>;
  // The sections as the opened file stored them and as the engines wrote them
  // right after loading: an engine that has not changed since writes the
  // file's bytes again (a card or bank that could not be loaded is not lost).
  TBankList BanksInFile_, BanksAtOpen_;
  std::vector<uint8_t> RackInFile_, RackAtOpen_, SoundFontsInFile_, SoundFontsAtOpen_;
  // The rack sections could not be read: they are written back as they came.
  bool KeepRackBytes_ = false;
};

class TDeltaProject : public TCustomDeltaProject {
 public:
  explicit TDeltaProject(TProjectList* projects);
  ~TDeltaProject() override;

  bool CanCloseSong() override;
  bool Save() override;
  bool SaveAs() override;
  int32_t ExecuteCommand(int32_t message) override;
  void UpdateMainForm() override;

 private:
  bool DoSave(bool saveAs);
};
