#pragma once
// The sampler window of a project: the banks of its sampler engine, one at a
// time, on three pages (bank texts; samples with their panel, wave view and
// play bar; instruments and presets with their zones). What it shows and the
// edits it makes come from TSamplerWindowModel; the window only fills and
// reads widgets. Filling takes no audio lock: only model writes do.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "sampler/SamplerWindowModel.h"
#include "views/gui/SequencerForm.h"

class QComboBox;
class QLabel;
class QListWidget;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QLineEdit;
class QToolButton;
class TSamplerWaveWidget;
class TSamplerZonePanel;
struct TZoneSelection;

class TSamplerWindow : public TSequencerMDIForm {
  Q_OBJECT
 public:
  explicit TSamplerWindow(TSamplerEngine* engine, QWidget* owner = nullptr);
  ~TSamplerWindow() override;

  TSamplerWindowModel& Model() { return Model_; }
  TSamplerEngine* Engine() const { return Model_.Engine; }

  // Rebuilds every list and panel from the model (no lock taken).
  void RefreshWindow();
  // After an edit: caches rebuilt (under the lock), lists refilled, the bank
  // marked modified, the audition target set and the cards told.
  void UpdateWindow(bool rebuildBanks, bool rebuildSamples, bool markModified);
  void FullRefresh();
  // Opens a bank file (asks for one when empty) and shows it.
  bool OpenBank(const std::string& fileName, int32_t number = -1);
  void ChooseBank(int index);
  void ChooseLevel(bool presets);
  void ChooseOwner(int index);
  void ChooseSample(int index);
  // Points the rack's sampler card at what the window shows.
  void AuditionSelection();
  void PlaySample();
  void StopSample();
  // A MIDI event (bare status or with a channel) for the rack's sampler card,
  // on channel 0 under the audio lock; nothing without a bank. The engine's
  // NotifyEditor reaches it while the window exists.
  void SendMidiToPreview(int32_t status, int32_t data1, int32_t data2);
  // The page shown: 0 bank, 1 samples, 2 instruments and presets.
  void ShowPage(int page);

  // The zone parameter panel's place (on the instruments page, beside the zone list).
  QWidget* ZonePanelHost() const { return ZonePanelHost_; }
  // The page inside it shown for a writable bank, holding the scrolled zone
  // panel (the read-only notice replaces it for other banks).
  QWidget* ZonePanelPage() const;
  // Called after every refresh and zone selection change with the bank, level,
  // owner and zones shown (the zone panel follows the same selection).
  std::function<void(const TSamplerSelection&)> OnZoneSelection;
  // The zone panel changed the model: lists rebuilt, the bank marked modified.
  void ZoneValuesChanged() { UpdateWindow(false, false, true); }
  TSamplerZonePanel* ZonePanel() const { return ZonePanel_; }
  // The window's selection as the zone panel and the zone commands take it.
  TZoneSelection ZoneSelection() const;
  QWidget* WaveView() const;

  void SetSequencer(TSequencer* s) override;
  void SongLoaded() override;
  void InitWindow() override;
  void SequencerMessage(int32_t message, int32_t lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;  // a click on the sample name renames
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void BuildBar(QWidget* parent);
  QWidget* BuildBankPage();
  QWidget* BuildSamplesPage();
  QWidget* BuildInstrumentsPage();
  // The four pop-up menus (SamplerWindowMenus.cpp), each from a table of items.
  struct TMenuRow;
  struct TCommandMenuActions;
  void BuildMenus();
  void BuildSamplerMenu();
  void BuildSamplesMenu();
  void BuildZoneMenu();
  void BuildCommandMenu();
  // Adds the rows in order; rows with an enabled state or a check mark are set each time the menu shows.
  void AddMenuRows(QMenu* menu, const std::vector<TMenuRow>& rows);
  void AddItemCommands(TCommandMenuActions& actions);
  void AddBankCommands(TCommandMenuActions& actions);
  void UpdateCommandMenu(const TCommandMenuActions& actions);
  void PutGlobalZoneCommand();
  void ChangeSampleCommand();
  void RetuneCommand();
  void PasteCopyCommand(bool atEnd);
  // The bank files opened last, most recent first; none before the data folders are known.
  static std::string RecentBankFiles();
  void FillBankCombo();
  void ApplyStates();
  void ShowSamplePanel();
  void FillZones();
  bool Stopped();
  // Runs a zone command on the selected zones inside the bracket, then updates.
  void RunZoneCommand(const std::function<bool(const std::vector<TSBZone*>&)>& command, bool needsInstrument);
  void SampleCommand(int which);
  void NewBank(int kind);
  void SaveBank(bool as);
  void RenameSample();
  // An edit written by the zone panel: the bank marked modified, the rack's
  // sampler cards told; names and preset numbers also refresh the lists.
  void ZonePanelEdited(int tag);

  TSamplerWindowModel Model_;
  QWidget* Notice_ = nullptr;
  QTabWidget* Pages_ = nullptr;
  QComboBox* Banks_ = nullptr;
  QMenu* SamplerMenu_ = nullptr;
  QMenu* SamplesMenu_ = nullptr;
  QMenu* ZoneMenu_ = nullptr;
  QMenu* CommandMenu_ = nullptr;
  // bank page
  QLabel* BankLabels_[7] = {};
  QPlainTextEdit* Comments_ = nullptr;
  // samples page
  QListWidget* Samples_ = nullptr;
  QPushButton *Import_ = nullptr, *Export_ = nullptr, *DeleteSample_ = nullptr, *Purge_ = nullptr,
              *Edit_ = nullptr, *New_ = nullptr, *Play_ = nullptr, *Stop_ = nullptr;
  QWidget* SamplePanel_ = nullptr;
  QWidget* PlayBar_ = nullptr;
  QLineEdit* SampleName_ = nullptr;
  QSpinBox *RootKey_ = nullptr, *LoopStart_ = nullptr, *LoopEnd_ = nullptr, *Key_ = nullptr;
  QComboBox* LoopType_ = nullptr;
  QSlider* Scale_ = nullptr;
  QLabel* ScaleLabel_ = nullptr;
  QLabel* SampleLabels_[6] = {};
  TSamplerWaveWidget* Wave_ = nullptr;
  // instruments page
  QComboBox *Owners_ = nullptr, *Level_ = nullptr;
  QListWidget* Zones_ = nullptr;
  QToolButton *ZoneUp_ = nullptr, *ZoneDown_ = nullptr, *AddZone_ = nullptr, *RemoveZone_ = nullptr,
              *DuplicateZone_ = nullptr;
  QWidget* ZonePanelHost_ = nullptr;
  QStackedWidget* ZonePanelStack_ = nullptr;
  QLabel* ReadOnlyNotice_ = nullptr;
  TSamplerZonePanel* ZonePanel_ = nullptr;
  // What "Copy" took; checked against the bank before every use.
  struct {
    TSamplerBank* Bank = nullptr;
    bool Presets = false;
    TSBInstrument* Instrument = nullptr;
    TSBPreset* Preset = nullptr;
  } Copied_;
  bool CopiedStillThere() const;
  bool RebuildSamples_ = true;
};

// The project's sampler window: made on first use (into `area` when the
// windows share one, else a top-level window centred on the screen), shown and
// raised. The engine's editor-shown flag follows it.
// Null when the song has no sampler engine.
TSamplerWindow* ShowSamplerWindow(TSequencer& sequencer, QWidget* owner, QMdiArea* area);
// The window of the engine when one was made.
TSamplerWindow* FindSamplerWindow(const TSamplerEngine* engine);
