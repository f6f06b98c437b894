#pragma once
// The track settings dialog without widgets: what each control shows, and what
// each change does to the track while the dialog is open. Most changes act on
// the track at once so that they are heard; the name, the enabled flag and the
// time offset wait for OK.

#include <cstdint>
#include <string>
#include <vector>

class TTrackObject;
class TSequencerTrack;
class TTrackFolder;

// The first maxBytes bytes of a UTF-8 text, never splitting a character.
std::string CutUtf8ToBytes(const std::string& text, size_t maxBytes);

class TTrackParamsModel {
 public:
  explicit TTrackParamsModel(TTrackObject& object);

  TSequencerTrack* Track() const { return Track_; }
  TTrackFolder* Folder() const { return Folder_; }

  // Fills the lists and the values from the object; no change handler acts meanwhile.
  void Load();

  // ---- what the controls show ----
  std::string Name;
  std::string TimeAddText;
  int32_t VelAdd = 0, Tune = 0, Vol = 0, Pan = 0, TrackAmp = 1000;
  bool Drum = false, Enabled = true;
  int32_t BankSelectIndex = 0;
  std::vector<std::string> Ports, Channels, InPorts, InChannels, Banks, Programs, RecordSources;
  int32_t PortIndex = 0, ChannelIndex = 0, InPortIndex = 0, InChannelIndex = 0, ProgramIndex = -1, RecordSourceIndex = 0;
  std::string BankText, ProgramText;
  bool RecordSourceVisible = false;
  std::string FolderName;
  static const std::vector<std::string>& BankSelectItems();

  struct TLabels {
    std::string VelAdd, Tune, Vol, Pan, TrackAmp;
  };
  TLabels Labels() const;

  // ---- change handlers (each does nothing while loading) ----
  void VelAddChanged(int32_t position);
  void TuneChanged(int32_t position);
  void TrackAmpChanged(int32_t position);
  void VolChanged(int32_t position);
  void PanChanged(int32_t position);
  void DrumChanged(bool checked);
  void PortChanged(int32_t index);
  void ChannelChanged(int32_t index);
  void BankTextChanged(const std::string& text);
  void ProgramTextChanged(const std::string& text);
  void BankSelectChanged(int32_t index);
  void InPortChanged(int32_t index);
  void InChannelChanged(int32_t index);
  void RecordSourceChanged(int32_t index);
  // Pan 64, volume 100, tune 0, velocity offset 0, time offset 0, drum off, gain 1000, each applied.
  void Defaults();
  // OK: the waiting fields reach the object (a folder takes only its name).
  void ApplyTextFields();

  bool Loading() const { return Updating_ > 0; }

 private:
  void FillBankList();
  void FillProgramList();
  void FillRecordSources();
  bool ProgramsCountFromOne();

  TTrackObject& Object_;
  TSequencerTrack* Track_ = nullptr;
  TTrackFolder* Folder_ = nullptr;
  int32_t Updating_ = 0;
  // A track without a name of its own shows the name its header shows; left
  // as it is, the track stays without one.
  std::string ShownName_;
};
