/*
 * Keeps one table, keyed by the C++ type of a dialog's fields, that tells how to open the window
 * and how to create, copy and free such fields through void pointers. InstallQtDialogs fills it
 * and has to run before a dialog is asked for, since a type without an entry ends in an error
 * message. RunQtTypedDialog looks the type up, lets the window edit a private copy and writes that
 * copy back only when the runner returns true. The runners therefore share one contract: true
 * means there are values to read back, false means the caller's fields stay as they were. The
 * table has no lock, so it belongs to the GUI thread.
 */
#include "app/gui/QtDialogRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "app/gui/AppSongDialogs.h"
#include "app/gui/GlobalOptionsDlg.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/TrackMasterTheme.h"
#include "audio/WaveEffectNames.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveFormat.h"
#include "base/TraceLog.h"
#include "cards/voices/SynthCardSeq64Compose.h"
#include "app/gui/ExportProgressWindow.h"
#include "dialogs/gui/SequencerColorsDlg.h"
#include "dsp/gui/MPERiffDialog.h"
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
#include "dialogs/gui/AutoChopDlg.h"
#include "dialogs/gui/MetronomeDlg.h"
#include "dialogs/gui/EditEventDlg.h"
#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/GetTicksDialog.h"
#include "dialogs/gui/HarmonyDlg.h"
#include "dialogs/gui/LengthFixedDialog.h"
#include "dialogs/gui/LengthPctDialog.h"
#include "dialogs/gui/MIDIDelayEffectDlg.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "dialogs/gui/ScaleVelocityDialog.h"
#include "dialogs/gui/SequencerCopyDlg.h"
#include "dialogs/gui/SequencerDeleteDlg.h"
#include "dialogs/gui/SequencerPasteDlg.h"
#include "dialogs/gui/SequencerSnapDlg1.h"
#include "dialogs/gui/SequencerSnapDlg2.h"
#include "dialogs/gui/TimeShiftDialog.h"
#include "dialogs/gui/TransposeDialog.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/SnapDialogs.h"
#include "sequencer/MidiExportChoice.h"
#include "plugin/ParamDetails.h"
#include "plugin/gui/ParamDetailsDlg.h"
#include "plugin/gui/QuickHelpDlg.h"
#include "plugin/gui/ScaleParamDlg.h"
#include "sequencer/PluginTrack.h"
#include "ui/gui/GraphicsX.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/gui/ProjSettingsDlg.h"
#include "dialogs/gui/ProjectInfoDlg.h"
#include "dialogs/gui/ProgramChangeDlg.h"
#include "dialogs/gui/WaveEditDialogs.h"
#include "dialogs/gui/WaveRecordDlg.h"
#include "dialogs/gui/SaveAudioFileDlg.h"
#include "audio/WaveRecordDialogs.h"
#include "designer/DesignerProperties.h"
#include "designer/ProcessorList.h"
#include "designer/gui/ControlOrdersDialog.h"
#include "designer/gui/DesignerDialogs.h"
#include "designer/gui/StructureColorsDialog.h"
#include "dialogs/gui/SamplerBankDialogs.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/OldControllerMapDialog.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "rack/gui/CardProperties.h"
#include "sampler/SamplerDialogs.h"
#include "sequencer/AudioExport.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SongListEdits.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "synthesis/gui/ComposeDialogs.h"
#include "views/ViewDialogs.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/AudioFilePoolWindow.h"

namespace {

// The four functions see the fields only as void*, so the compiler can't check them against each
// other. All of them must be written for the very type that keys the entry; a mismatch would read
// or free an object as the wrong type.
struct TTypedEntry {
  TQtTypedDialogRunner Run;
  std::function<void*()> MakeDefault;
  std::function<void(void*)> Free;
  std::function<void(void*, const void*)> Assign;
};

// A function-local static is built on first use, so registering works even from another file's
// static initialiser, where a plain global map might not exist yet.
std::map<std::type_index, TTypedEntry>& TypedRegistry() {
  static std::map<std::type_index, TTypedEntry> registry;
  return registry;
}

// An object of the entry's type, freed with it.
struct TFieldsCopy {
  // Held by reference because the destructor needs Free again. The entry must outlive this object,
  // so both users declare their local entry first and this object after it; locals are destroyed
  // in reverse order.
  const TTypedEntry& Entry;
  void* Fields;
  explicit TFieldsCopy(const TTypedEntry& entry) : Entry(entry), Fields(entry.MakeDefault()) {}
  ~TFieldsCopy() { Entry.Free(Fields); }
  // A copied holder would own the same Fields pointer, and the second destructor would free it
  // again.
  TFieldsCopy(const TFieldsCopy&) = delete;
  TFieldsCopy& operator=(const TFieldsCopy&) = delete;
};

// A format dialog over the fields: the format it opens on in, the chosen one out.
bool ExecWaveFormatFields(TWaveFormatFields& f, const std::function<bool(TWaveFormatEx&)>& run) {
  // Only mono and stereo are offered to the dialog: 1 stays 1, and every other count, such as 0 or
  // 6, opens as 2.
  const int channels = f.Channels == 1 ? 1 : 2;
  // The lower limit is applied while the value is still signed. A rate of -1 becomes 1 here,
  // whereas a direct cast would turn it into 4294967295.
  const uint32_t rate = static_cast<uint32_t>(std::max(1, f.Rate));
  TWaveFormatEx format{};
  if (f.FormatTag == 3)
    MakeFloatWaveFormat(static_cast<uint16_t>(channels), rate, format);
  else
    MakePCMWaveFormat(static_cast<uint16_t>(channels), rate, static_cast<uint16_t>(f.Bits), format);
  // Nothing has been written to f up to this point, so a cancelled dialog also leaves the
  // unadjusted channel count and rate in place. After acceptance all four values come from the
  // format, including the bit depth, which the float branch doesn't take from f.
  if (!run(format)) return false;
  f.FormatTag = format.FormatTag;
  f.Channels = format.Channels;
  f.Rate = static_cast<int32_t>(format.SamplesPerSec);
  f.Bits = format.BitsPerSample;
  return true;
}

}  // namespace

// Registering a type a second time replaces its entry, so the last call wins. A window that is
// already open isn't affected, because it runs from a copy of the old entry.
void RegisterQtTypedDialog(std::type_index type, TQtTypedDialogRunner run, std::function<void*()> makeDefault,
                           std::function<void(void*)> free, std::function<void(void*, const void*)> assign) {
  TypedRegistry()[type] = {std::move(run), std::move(makeDefault), std::move(free), std::move(assign)};
}

// Erasing a type that has no entry does nothing, so this may be called without asking first.
void UnregisterQtTypedDialog(std::type_index type) { TypedRegistry().erase(type); }

bool QtTypedDialogRegistered(std::type_index type) { return TypedRegistry().count(type) != 0; }

// The type must be the real type of the object behind fields, since the entry's functions cast the
// pointer without a check. Returns false both for a cancelled dialog and for a type with no entry;
// only the second case logs and shows a message.
bool RunQtTypedDialog(std::type_index type, void* fields, QWidget* parent) {
  auto it = TypedRegistry().find(type);
  if (it == TypedRegistry().end()) {
    // A command reached a dialog this build has no window for: a registration line is missing.
    const std::string text = "This program has no window for the dialog " + DialogTypeName(type) + ".";
    TraceLog("Ask: " + text);
    Ui().ShowErrorMessage(text);
    return false;
  }
  // A copy of the entry: the window may register or unregister while it runs.
  const TTypedEntry entry = it->second;
  // The window works on its own object so that it can change values freely while open. If it is
  // cancelled, the early return below drops the object and the caller never sees half-made edits.
  // The holder frees it on each way out, also when the runner throws.
  TFieldsCopy edited(entry);
  entry.Assign(edited.Fields, fields);
  if (!entry.Run(parent, edited.Fields)) return false;
  entry.Assign(fields, edited.Fields);
  return true;
}

// The table counts only when the active UI service is the Qt one. With any other implementation
// behind Ui() the answer is true for every type, because such a service doesn't depend on windows
// registered here. The pointer form of dynamic_cast gives null on a mismatch instead of throwing.
bool DialogAvailable(std::type_index type) {
  return dynamic_cast<QtUiServices*>(&Ui()) == nullptr || QtTypedDialogRegistered(type);
}

// The names come in the map's type_index order, which the implementation chooses. It isn't
// alphabetical and may differ between builds, so sort the list before showing or comparing it.
std::vector<std::string> RegisteredTypedDialogs() {
  std::vector<std::string> names;
  for (const auto& [type, entry] : TypedRegistry()) names.push_back(DialogTypeName(type));
  return names;
}

// Opens a dialog by name on freshly made fields, with no caller's data behind it. The edited
// values are discarded on return; the result tells only whether the runner accepted, and is also
// false for an unknown name.
bool RunTypedDialogWithDefaults(const std::string& name, QWidget* parent) {
  for (const auto& [type, entry] : TypedRegistry())
    if (DialogTypeName(type) == name) {
      // The window may change the table while it runs, which could invalidate the loop's
      // references. The copy keeps the functions alive, and returning straight from the loop means
      // the map's iterator isn't used again afterwards.
      const TTypedEntry copy = entry;
      TFieldsCopy fields(copy);
      return copy.Run(parent, fields.Fields);
    }
  return false;
}

// One line per dialog: RegisterDialog<TFields>([](QWidget* parent, TFields& f) { ... }).
void InstallQtDialogs() {
  // The runners capture nothing. A global such as CurrentSequencer is read when the dialog opens,
  // not when it is registered, so this function can run before a song exists and the dialogs
  // follow a later change of sequencer. Runners with an unnamed QWidget* drop the parent they are
  // given.
  RegisterDialog<TImportMidiFields>([](QWidget*, TImportMidiFields& f) { return ExecImportMidiFileDialog(f); });
  RegisterDialog<TExportAudioFields>([](QWidget*, TExportAudioFields& f) { return ExecExportToAudioDialog(CurrentSequencer, f); });
  InstallSongListDialogs();
  RegisterDialog<TNewSongFields>([](QWidget*, TNewSongFields& f) { return ExecNewSongDlg(f.Folder, f.Choice); });
  InstallQtFormatDialogs();
  // The card's parameter dialogs, opened by the plug-in base's commands.
  RegisterDialog<TScaleParameterFields>([](QWidget* p, TScaleParameterFields& f) { return ExecScaleParameterDialog(f, p); });
  // Runners that name the parent pass it on to the dialog function.
  RegisterDialog<TParameterDetailsFields>([](QWidget* p, TParameterDetailsFields& f) { return ExecParameterDetailsDialog(f, p); });
  RegisterDialog<TQuickHelpFields>([](QWidget* p, TQuickHelpFields& f) { return ExecQuickHelpDialog(f.Address, p); });
  InstallExportProgressWindow();
  InstallTrackSettingsDialog();
  InstallClipPropertiesDialog();
  RegisterDialog<TProjectSettingsFields>([](QWidget*, TProjectSettingsFields& f) {
    if (!CurrentSequencer) return false;
    // A working copy: it starts with the sequencer's present settings and then takes the values
    // from the fields. The dialog edits this copy, and the result goes back through f.Values, so
    // this runner itself doesn't assign to the sequencer's settings.
    TProjectSettings r = CurrentSequencer->ProjectSettings;
    StoreProjSettings(f.Values, r);
    if (!ExecProjSettingsDlg(r, CurrentSequencer)) return false;
    f.Values = ShowProjSettings(r);
    return true;
  });
  RegisterDialog<TCustomSamplerateFields>([](QWidget*, TCustomSamplerateFields& f) {
    // The field is clamped as a 64-bit value before it is narrowed: 3000000000 becomes 2147483647
    // instead of wrapping to a negative number, and -5 becomes 0. A negative result is the
    // dialog's sign for cancel, while 0 counts as a chosen rate.
    const int32_t rate = ExecCustomSamplerateDlg(static_cast<int32_t>(std::clamp<int64_t>(f.Rate, 0, INT32_MAX)));
    if (rate < 0) return false;
    f.Rate = rate;
    return true;
  });
  RegisterDialog<TProjectInfoFields>([](QWidget*, TProjectInfoFields& f) { return ExecProjectInfoDlg(f, CurrentSequencer); });
  // The fields serve only as the key that selects the dialog; nothing is passed in or read back
  // from them. The application options and the wave editor options work the same way.
  RegisterDialog<TRecordSettingsFields>([](QWidget*, TRecordSettingsFields&) { return ExecRecordSettingsDialog(); });
  // The null test comes first because the sequencer is dereferenced for the call. Without one, no
  // window opens and the caller sees the same false as after a cancel.
  RegisterDialog<TMetronomeFields>([](QWidget*, TMetronomeFields& f) { return f.Sequencer && ExecMetronomeDlg(*f.Sequencer); });
  RegisterDialog<TApplicationOptionsFields>([](QWidget*, TApplicationOptionsFields&) { return ExecOptionsDlg(); });
  RegisterDialog<TNoteValuesFields>([](QWidget*, TNoteValuesFields& f) { return ExecNoteValuesDialog(CurrentSequencer, f); });
  // The sequencer's edit dialogs; the event limiter keeps its one window (and its last filter) between runs.
  static const int limiterOwner = 0;
  // The address of limiterOwner is the owner key, not its value. It has to be static: the address
  // must stay valid and unchanged after this function returns, and a static can be used in the
  // lambda without a capture.
  RegisterDialog<TEventLimiterFields>([](QWidget*, TEventLimiterFields& f) { return ExecEventLimiterDialog(&limiterOwner, f.Code, f.Range); });
  RegisterDialog<TScaleVelocityFields>([](QWidget*, TScaleVelocityFields& f) { return ExecScaleVelocityDialog(f.Values); });
  RegisterDialog<TLengthPercentFields>([](QWidget*, TLengthPercentFields& f) { return ExecLengthPctDialog(f.Values); });
  RegisterDialog<TFixedLengthFields>([](QWidget*, TFixedLengthFields& f) { return ExecLengthFixedDialog(f.Values); });
  RegisterDialog<TTimeShiftFields>([](QWidget*, TTimeShiftFields& f) { return ExecTimeShiftDialog(f.Values); });
  RegisterDialog<TTransposeFields>([](QWidget*, TTransposeFields& f) { return ExecTransposeDialog(f.Values); });
  RegisterDialog<TQuantizeFields>([](QWidget*, TQuantizeFields& f) { return ExecQuantizeDialog(f.Tpqn, f.Values); });
  RegisterDialog<THarmonyFields>([](QWidget*, THarmonyFields& f) { return ExecHarmonyDialog(f.Values); });
  RegisterDialog<TMidiDelayFields>([](QWidget*, TMidiDelayFields& f) { return ExecMidiDelayDialog(f.Tpqn, f.Values); });
  RegisterDialog<TEditEventFields>([](QWidget*, TEditEventFields& f) { return ExecEditEventDialog(f.Values); });
  RegisterDialog<TEventTimeFields>([](QWidget*, TEventTimeFields& f) { return ExecGetTicksDialog(GetTicksSongLink(), f.Ticks); });
  RegisterDialog<TCutCopyFields>([](QWidget*, TCutCopyFields& f) { return ExecCutCopyDialog(f.Values); });
  RegisterDialog<TDeleteFields>([](QWidget*, TDeleteFields& f) { return ExecDeleteDialog(f.Values); });
  RegisterDialog<TPasteFields>([](QWidget*, TPasteFields& f) { return ExecPasteDialog(f.Values); });
  RegisterDialog<TAutoChopFields>([](QWidget*, TAutoChopFields& f) { return ExecAutoChopDialog(f.Values); });
  RegisterDialog<TTimeBaseFields>([](QWidget*, TTimeBaseFields& f) { return ExecTimeBaseDialog(f.Tpqn); });
  RegisterDialog<TProgramChangeFields>([](QWidget*, TProgramChangeFields& f) {
    // A missing clip ends here as a cancel, before the reference to it is formed.
    return f.Clip && ExecProgramChangeDialog(CurrentSequencer, *f.Clip, f.Values);
  });
  // The snap resolution dialogs, also the quantize dialog's grid chooser.
  RegisterDialog<TSnapFields>([](QWidget*, TSnapFields& f) { return ExecSnapDlg(f.Initial, f.Resolution, f.Tpqn); });
  RegisterDialog<TSnapRangeFields>([](QWidget*, TSnapRangeFields& f) { return ExecSnapRangeDlg(f.Resolution, f.Tpqn); });
  RegisterDialog<TSeqSnapFields>([](QWidget*, TSeqSnapFields& f) { return ExecSeqSnapDlg(f.Initial, f.Resolution, f.Tpqn); });
  SetQuantizeSnapRangeChooser([](int32_t tpqn, int32_t& resolution) {
    // The braces fill the fields by position, resolution first and tpqn second, so reordering the
    // members of TSnapRangeFields would silently swap the two integers.
    TSnapRangeFields f{resolution, tpqn};
    // Goes through Ui() rather than calling ExecSnapRangeDlg directly, so the quantize dialog's
    // chooser follows whatever UI service is active. The caller's resolution changes only on
    // acceptance.
    if (!Ui().Ask(f)) return false;
    resolution = f.Resolution;
    return true;
  });
  // The wave editor's own dialogs, opened by its window and its commands.
  RegisterDialog<TWaveEditorOptionsFields>([](QWidget*, TWaveEditorOptionsFields&) { return ExecWaveOptionsDialog(); });
  // Returns false because the box yields no values; for the caller this isn't a sign of failure.
  RegisterDialog<TWaveEditorAboutFields>([](QWidget*, TWaveEditorAboutFields&) {
    ShowAboutEditor();
    return false;
  });
  RegisterDialog<TWaveFadeFields>([](QWidget*, TWaveFadeFields& f) { return ExecWaveFadeDialog(f); });
  RegisterDialog<TWaveScaleFields>([](QWidget*, TWaveScaleFields& f) { return ExecWaveScaleDialog(f); });
  RegisterDialog<TWavePasteOptionsFields>([](QWidget*, TWavePasteOptionsFields& f) { return ExecWavePasteOptionsDialog(f); });
  RegisterDialog<TWaveEffectFields>([](QWidget*, TWaveEffectFields& f) { return ExecAudioFileFxDialog(f); });
  RegisterDialog<TWaveColorFields>([](QWidget*, TWaveColorFields& f) {
    // The colour dialog gives back just a colour, so acceptance is judged by comparison.
    // Confirming the colour that was already set returns false, and callers can take true to mean
    // that something really changed.
    const TColor chosen = ExecuteColorDialog(f.Title, f.Color);
    const bool changed = chosen != f.Color;
    f.Color = chosen;
    return changed;
  });
  // The wave editor's format choices ("Convert Format", the new files' format).
  RegisterDialog<TWaveConvertFormatFields>([](QWidget*, TWaveConvertFormatFields& f) {
    return ExecWaveFormatFields(f, [](TWaveFormatEx& format) { return ExecConvertFormatDlg(format); });
  });
  RegisterDialog<TWaveNewFileFormatFields>([](QWidget*, TWaveNewFileFormatFields& f) {
    return ExecWaveFormatFields(f, [](TWaveFormatEx& format) { return ExecGetFormatDlg(format, 0); });
  });
  RegisterDialog<TWaveRecordingFields>([](QWidget*, TWaveRecordingFields& f) { return ExecWaveRecordingDialog(f); });
  RegisterDialog<TWaveStopRecordFields>([](QWidget*, TWaveStopRecordFields& f) { return ExecStopRecordDialog(f); });
  // The arrangement's clip and track dialogs, the new plug-in track and the MIDI export question.
  RegisterDialog<TNewClipFields>([](QWidget*, TNewClipFields& f) {
    // The test guards the member access: without a sequencer the dialog gets a null file list
    // instead of a read through a null pointer.
    return ExecNewClipDialog(CurrentSequencer, CurrentSequencer ? CurrentSequencer->AudioFiles.get() : nullptr, f);
  });
  RegisterDialog<TLinkClipsFields>([](QWidget*, TLinkClipsFields& f) { return ExecLinkClipsDialog(f); });
  RegisterDialog<TInsertAudioClipFields>([](QWidget*, TInsertAudioClipFields& f) { return ExecInsertAudioClipDialog(CurrentSequencer, f); });
  RegisterDialog<TFreezeTracksFields>([](QWidget*, TFreezeTracksFields& f) { return ExecFreezeTracksDialog(f); });
  RegisterDialog<TAlignSelectionFields>([](QWidget*, TAlignSelectionFields& f) { return ExecAlignSelectionDialog(f); });
  RegisterDialog<TNewPluginTrackFields>([](QWidget*, TNewPluginTrackFields& f) { return ExecNewPluginTrackDialog(f); });
  RegisterDialog<TExportMidiFields>([](QWidget*, TExportMidiFields& f) { return ExecExportMidiDialog(f); });
  // The sampler's bank information, MIDI bank number and sample selection.
  RegisterDialog<TSoundFontInfoFields>([](QWidget*, TSoundFontInfoFields& f) { return ExecSoundFontInfoDlg(f); });
  RegisterDialog<TMidiBankFields>([](QWidget*, TMidiBankFields& f) { return ExecSBMidiBankDlg(f); });
  RegisterDialog<TSelectSamplesFields>([](QWidget*, TSelectSamplesFields& f) { return ExecSelectSamplesDlg(f); });
  // The arrangement windows take the song's theme before its editor opens.
  InstallSeqColorsDialog([](TTrackMaster& master) { InstallArrangementWindow(&TrackMasterTheme(master)); });
  // The wave editor's Save As / export dialog (an export copy is no plain save).
  InstallWaveExportDialog();
  // Loaded wave effects get their idle ticks from QTimers.
  InstallWaveEffectTimers();
  InstallAudioFilePoolWindow();
  // The piano roll's "CC" button: the map window of the track's card.
  RegisterDialog<TCardControllerMapFields>([](QWidget*, TCardControllerMapFields& f) {
    // Each step may yield null: no sequencer, a Synth that isn't a TSynth, or a card id that isn't
    // found. In all three cases no window opens and the user gets no message from here.
    auto* synth = CurrentSequencer ? dynamic_cast<TSynth*>(CurrentSequencer->Synth) : nullptr;
    if (TDSPPLuginX* card = synth ? synth->CardObject(f.CardId) : nullptr)
      ShowControllerMapWindow(*card);
    return false;  // modeless: nothing to read back
  });
  RegisterDialog<TOldControllerMapFields>([](QWidget* parent, TOldControllerMapFields& f) {
    // Returns true whatever the answer was, so Choice is always copied back. The caller has to
    // look at Choice itself and can't rely on the result to detect a refusal.
    f.Choice = ExecConvertOldCCDialog(parent);
    return true;
  });
  // The rack's card properties.
  RegisterDialog<TCardPropertiesFields>([](QWidget* p, TCardPropertiesFields& f) { return ExecCardPropertiesDialog(f, p); });
  // The step composer's settings of the Marp and the Seq64 sequencers.
  RegisterDialog<TMarpComposeFields>([](QWidget* p, TMarpComposeFields& f) { return ExecMarpCompose(p, f.Folder, f.Settings); });
  RegisterDialog<TSeq64ComposeFields>([](QWidget* p, TSeq64ComposeFields& f) { return ExecSeq64Compose(p, f.Folder, f.Settings); });
  // The envelope editor's "Compose Riff".
  RegisterDialog<TMultiPointRiffSettings>([](QWidget* p, TMultiPointRiffSettings& f) { return ExecMultiPointRiffDialog(f, p); });
  // The designer's property and information dialogs, its panel-preset save dialog, the structure
  // colours and the parameter order.
  RegisterDialog<TDesignInfoFields>([](QWidget* p, TDesignInfoFields& f) { return ExecDesignInfoDialog(f, p); });
  RegisterDialog<TDesignSettingsFields>([](QWidget* p, TDesignSettingsFields& f) { return ExecDesignSettingsDialog(f, p); });
  RegisterDialog<TPortPropertiesFields>([](QWidget* p, TPortPropertiesFields& f) { return ExecPortPropertiesDialog(f, p); });
  RegisterDialog<TProcessorPropertiesFields>(
      [](QWidget* p, TProcessorPropertiesFields& f) { return ExecProcessorPropertiesDialog(f, p); });
  RegisterDialog<TSavePanelPresetFields>([](QWidget* p, TSavePanelPresetFields& f) { return ExecSavePanelPresetDialog(f, p); });
  RegisterDialog<TStructureColorsFields>([](QWidget* p, TStructureColorsFields& f) { return ExecStructureColorsDialog(f, p); });
  RegisterDialog<TControlOrdersFields>([](QWidget* p, TControlOrdersFields& f) { return ExecControlOrdersDialog(f, p); });
}
