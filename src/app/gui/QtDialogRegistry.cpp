#include "app/gui/QtDialogRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "app/gui/AppSongDialogs.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMasterTheme.h"
#include "audio/WaveEffectNames.h"
#include "audio/WaveFormat.h"
#include "base/TraceLog.h"
#include "app/gui/ExportProgressWindow.h"
#include "dialogs/gui/SequencerColorsDlg.h"
#include "dialogs/gui/AudioFileFxDlg.h"
#include "dialogs/gui/AudioFormatDialogs.h"
#include "dialogs/gui/AudioRecordSettingsDlg.h"
#include "dialogs/gui/ExportToAudioDlg.h"
#include "dialogs/gui/ImportMidiFileDlg.h"
#include "dialogs/gui/MarkerDialogs.h"
#include "dialogs/gui/CustomSamplerateDlg.h"
#include "dialogs/gui/AlignSelectionDlg.h"
#include "dialogs/gui/FreezeTracksDlg.h"
#include "dialogs/gui/LinkClipsDlg.h"
#include "dialogs/gui/NewClipDlg.h"
#include "dialogs/gui/NewPluginTrackDlg.h"
#include "sequencer/MidiExportChoice.h"
#include "plugin/ParamDetails.h"
#include "plugin/gui/ParamDetailsDlg.h"
#include "plugin/gui/QuickHelpDlg.h"
#include "plugin/gui/ScaleParamDlg.h"
#include "sequencer/PluginTrack.h"
#include "dialogs/gui/ProjSettingsDlg.h"
#include "dialogs/gui/ProjectInfoDlg.h"
#include "dialogs/gui/ProgramChangeDlg.h"
#include "dialogs/gui/WaveEditDialogs.h"
#include "dialogs/gui/WaveRecordDlg.h"
#include "dialogs/gui/SaveAudioFileDlg.h"
#include "audio/WaveRecordDialogs.h"
#include "designer/DesignerProperties.h"
#include "designer/ProcessorList.h"
#include "designer/gui/DesignerDialogs.h"
#include "dialogs/gui/SamplerBankDialogs.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/OldControllerMapDialog.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "sampler/SamplerDialogs.h"
#include "sequencer/AudioExport.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SongListEdits.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/AudioFilePoolWindow.h"

namespace {

std::map<std::string, TQtDialogRunner>& Registry() {
  static std::map<std::string, TQtDialogRunner> registry;
  return registry;
}

}  // namespace

void RegisterQtDialog(const std::string& name, TQtDialogRunner runner) {
  if (runner)
    Registry()[name] = std::move(runner);
  else
    Registry().erase(name);
}

void UnregisterQtDialog(const std::string& name) { Registry().erase(name); }

bool QtDialogRegistered(const std::string& name) { return Registry().count(name) != 0; }

std::vector<std::string> RegisteredQtDialogs() {
  std::vector<std::string> names;
  for (const auto& [name, runner] : Registry()) names.push_back(name);
  return names;
}

bool RunQtDialog(const std::string& name, TDialogFields& fields, QWidget* parent) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    // A command reached a dialog the program has no window for: its menu item should have been off.
    TraceLog("ExecuteDialog: no window for the dialog \"" + name + "\"");
    return false;
  }
  // A copy: the routine may register or unregister while it runs.
  const TQtDialogRunner run = it->second;
  TDialogFields edited = fields;
  if (!run(parent, edited)) return false;
  fields = std::move(edited);
  return true;
}

bool DialogAvailable(const std::string& name) {
  return dynamic_cast<QtUiServices*>(&Ui()) == nullptr || QtDialogRegistered(name);
}

// One line per dialog: RegisterQtDialog(name, [](QWidget* parent, TDialogFields& f) { ... });
void InstallQtDialogs() {
  RegisterQtDialog(kImportMidiDialogName, [](QWidget*, TDialogFields& f) { return ExecImportMidiFileDialog(f); });
  RegisterQtDialog(kExportDialogName, [](QWidget*, TDialogFields& f) { return ExecExportToAudioDialog(CurrentSequencer, f); });
  // The song's list dialogs run inside their undo steps; the names make their commands available.
  RegisterQtDialog("Markers", [](QWidget*, TDialogFields&) { return CurrentSequencer && CurrentSequencer->Markers->EditWithUndo(); });
  RegisterQtDialog("MeterKeys", [](QWidget*, TDialogFields&) { return CurrentSequencer && CurrentSequencer->MeterKeys->EditWithUndo(); });
  RegisterQtDialog(kNewSongDialogName, [](QWidget*, TDialogFields& f) {
    return ExecNewSongDlg(f[kNewSongFolderField], f[kNewSongChoiceField]);
  });
  InstallQtFormatDialogs();
  // The card's parameter dialogs, opened by the plug-in base's commands.
  RegisterQtDialog(kScaleParameterDialogName, [](QWidget* p, TDialogFields& f) { return ExecScaleParameterDialog(f, p); });
  RegisterQtDialog(kParameterDetailsDialogName, [](QWidget* p, TDialogFields& f) { return ExecParameterDetailsDialog(f, p); });
  RegisterQtDialog(kQuickHelpDialogName, [](QWidget* p, TDialogFields& f) { return ExecQuickHelpDialog(f[kQuickHelpAddressField], p); });
  InstallExportProgressWindow();
  InstallTrackSettingsDialog();
  InstallClipPropertiesDialog();
  RegisterQtDialog("Project Settings", [](QWidget*, TDialogFields& f) {
    if (!CurrentSequencer) return false;
    TProjectSettings r = CurrentSequencer->ProjectSettings;
    std::string error;
    if (!ProjSettingsFromFields(f, r, error) || !ExecProjSettingsDlg(r, CurrentSequencer)) return false;
    f = ProjSettingsToFields(r);
    return true;
  });
  RegisterQtDialog("Custom Samplerate", [](QWidget*, TDialogFields& f) {
    const int32_t rate = ExecCustomSamplerateDlg(std::atoi(f["Rate"].c_str()));
    if (rate < 0) return false;
    f["Rate"] = std::to_string(rate);
    return true;
  });
  RegisterQtDialog("Project Info", [](QWidget*, TDialogFields& f) { return ExecProjectInfoDlg(f, CurrentSequencer); });
  RegisterQtDialog("Audio Record Settings", [](QWidget*, TDialogFields&) { return ExecRecordSettingsDialog(); });
  RegisterQtDialog("NoteValues", [](QWidget*, TDialogFields& f) { return ExecNoteValuesDialog(CurrentSequencer, f); });
  // The wave editor's own dialogs, opened by its window and its commands.
  RegisterQtDialog(kWaveEditorOptionsDialogName, [](QWidget*, TDialogFields&) { return ExecWaveOptionsDialog(); });
  RegisterQtDialog(kWaveEditorAboutDialogName, [](QWidget*, TDialogFields&) {
    ShowAboutEditor();
    return false;
  });
  RegisterQtDialog(kWaveFadeDialogName, [](QWidget*, TDialogFields& f) { return ExecWaveFadeDialog(f); });
  RegisterQtDialog(kWaveScaleDialogName, [](QWidget*, TDialogFields& f) { return ExecWaveScaleDialog(f); });
  RegisterQtDialog(kWavePasteOptionsDialogName, [](QWidget*, TDialogFields& f) { return ExecWavePasteOptionsDialog(f); });
  RegisterQtDialog(kFxDialogName, [](QWidget*, TDialogFields& f) { return ExecAudioFileFxDialog(f); });
  // The wave editor's format choices ("Convert Format", the new files' format):
  // "FormatTag", "Channels", "Rate" and "Bits" in and out.
  for (const char* name : {"WaveConvertFormat", "WaveNewFileFormat"}) {
    const bool convert = std::string(name) == "WaveConvertFormat";
    RegisterQtDialog(name, [convert](QWidget*, TDialogFields& f) {
      const int channels = std::atoi(f["Channels"].c_str()) == 1 ? 1 : 2;
      const uint32_t rate = static_cast<uint32_t>(std::max(1, std::atoi(f["Rate"].c_str())));
      TWaveFormatEx format{};
      if (std::atoi(f["FormatTag"].c_str()) == 3)
        MakeFloatWaveFormat(static_cast<uint16_t>(channels), rate, format);
      else
        MakePCMWaveFormat(static_cast<uint16_t>(channels), rate, static_cast<uint16_t>(std::atoi(f["Bits"].c_str())), format);
      if (!(convert ? ExecConvertFormatDlg(format) : ExecGetFormatDlg(format, 0))) return false;
      f["FormatTag"] = std::to_string(format.FormatTag);
      f["Channels"] = std::to_string(format.Channels);
      f["Rate"] = std::to_string(format.SamplesPerSec);
      f["Bits"] = std::to_string(format.BitsPerSample);
      return true;
    });
  }
  RegisterQtDialog(kWaveRecordingDialogName, [](QWidget*, TDialogFields& f) { return ExecWaveRecordingDialog(f); });
  RegisterQtDialog(kWaveStopRecordDialogName, [](QWidget*, TDialogFields& f) { return ExecStopRecordDialog(f); });
  // The arrangement's clip and track dialogs, the new plug-in track and the MIDI export question.
  RegisterQtDialog("NewClip", [](QWidget*, TDialogFields& f) {
    return ExecNewClipDialog(CurrentSequencer, CurrentSequencer ? CurrentSequencer->AudioFiles.get() : nullptr, f);
  });
  RegisterQtDialog("LinkClips", [](QWidget*, TDialogFields& f) { return ExecLinkClipsDialog(f); });
  RegisterQtDialog("InsertAudioClip", [](QWidget*, TDialogFields& f) { return ExecInsertAudioClipDialog(CurrentSequencer, f); });
  RegisterQtDialog("FreezeTracks", [](QWidget*, TDialogFields& f) { return ExecFreezeTracksDialog(f); });
  RegisterQtDialog("AlignSelection", [](QWidget*, TDialogFields& f) { return ExecAlignSelectionDialog(f); });
  RegisterQtDialog(kNewPluginTrackDialogName, [](QWidget*, TDialogFields& f) { return ExecNewPluginTrackDialog(f); });
  RegisterQtDialog(kExportMidiDialogName, [](QWidget*, TDialogFields& f) { return ExecExportMidiDialog(f); });
  // The sampler's bank information, MIDI bank number and sample selection.
  RegisterQtDialog(kSoundFontInfoDialogName, [](QWidget*, TDialogFields& f) { return ExecSoundFontInfoDlg(f); });
  RegisterQtDialog(kMidiBankDialogName, [](QWidget*, TDialogFields& f) { return ExecSBMidiBankDlg(f); });
  RegisterQtDialog(kSelectSamplesDialogName, [](QWidget*, TDialogFields& f) { return ExecSelectSamplesDlg(f); });
  // The arrangement windows take the song's theme before its editor opens.
  InstallSeqColorsDialog([](TTrackMaster& master) { InstallArrangementWindow(&TrackMasterTheme(master)); });
  // The wave editor's Save As / export dialog (an export copy is no plain save).
  InstallWaveExportDialog();
  // Loaded wave effects get their idle ticks from QTimers.
  InstallWaveEffectTimers();
  InstallAudioFilePoolWindow();
  // The piano roll's "CC" button: the map window of the track's card ("CardId").
  RegisterQtDialog("CardControllerMap", [](QWidget*, TDialogFields& f) {
    auto* synth = CurrentSequencer ? dynamic_cast<TSynth*>(CurrentSequencer->Synth) : nullptr;
    if (TDSPPLuginX* card = synth ? synth->CardObject(std::atoi(f["CardId"].c_str())) : nullptr)
      ShowControllerMapWindow(*card);
    return false;  // modeless: nothing to read back
  });
  RegisterQtDialog(kOldControllerMapDialog, [](QWidget* parent, TDialogFields& f) {
    f["Choice"] = std::to_string(ExecConvertOldCCDialog(parent));
    return true;
  });
  // The designer's property and information dialogs and its panel-preset save dialog.
  RegisterQtDialog(kDesignInfoDialog, [](QWidget* p, TDialogFields& f) { return ExecDesignInfoDialog(f, p); });
  RegisterQtDialog(kDesignSettingsDialog, [](QWidget* p, TDialogFields& f) { return ExecDesignSettingsDialog(f, p); });
  RegisterQtDialog(kPortPropertiesDialog, [](QWidget* p, TDialogFields& f) { return ExecPortPropertiesDialog(f, p); });
  RegisterQtDialog(kProcessorPropertiesDialog,
                   [](QWidget* p, TDialogFields& f) { return ExecProcessorPropertiesDialog(f, p); });
  RegisterQtDialog(kSavePanelPresetDialog, [](QWidget* p, TDialogFields& f) { return ExecSavePanelPresetDialog(f, p); });
}
