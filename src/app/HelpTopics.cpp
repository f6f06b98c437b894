/*
 * Turns a help request into a page on screen. ApplicationHelp has ResolveHelpRequest choose a
 * topic name, has FindHelpPage look for its file in the data folder and then in the shipped
 * folders, and passes the result to a viewer built on demand. The topic table, the viewer with its
 * factory and use count, and the shipped folder list are shared by the whole process and have no
 * lock around them. Requests are answered only while the use count is above zero, and context
 * numbers find their topics only once the table has been filled.
 */
#include "app/HelpTopics.h"

#include <filesystem>
#include <vector>

#include "base/DataFolderTree.h"
#include "base/StoredPaths.h"
#include "base/UiServices.h"

namespace {

struct TTopic {
  std::string Name;
  int32_t Context;
};
// Kept in registration order and searched from the front, so when a context is registered twice
// the earlier name wins and the later one is never returned.
std::vector<TTopic> g_topics;

// May be empty. A request that finds its page then still counts as handled, but no window opens.
std::function<std::unique_ptr<THelpViewer>()> g_viewerFactory;
std::unique_ptr<THelpViewer> g_viewer;
// Acquires not yet released. It gates ApplicationHelp and decides when the viewer is destroyed; it
// never drops below zero.
int g_useCount = 0;

// Consecutive names of a block get consecutive numbers.
struct TTopicBlock {
  // Context of the first name; the name at index i gets First + i. In the block starting at 1010,
  // "EventTable" has index 1 and so context 1011.
  int32_t First;
  std::vector<const char*> Names;
};

// Position in a block is what fixes a topic's number, so inserting or removing a name shifts all
// names after it in that block, and contexts used elsewhere would then open the wrong page. A jump
// in the numbering needs a new block: the first one ends at 1008 with "TracksEditor", and 1009
// belongs to no topic. Blocks need not be in ascending order, as the one for 1326 shows.
const std::vector<TTopicBlock>& TopicBlocks() {
  static const std::vector<TTopicBlock> blocks = {
    {1000, {"Contents", "Overview", "SequencerContents", "SynthContents", "TroubleShooting", "SystemRequirements", "Tracks", "TracksArrangement", "TracksEditor"}},
    {1010, {"SequencerGlobals", "EventTable", "TempoView", "ProjectInfo", "SynthOverview", "SynthPlugins", "EditContents", "EditQuantize", "EditRhythmQuantize", "EditTranspose", "EditScaleVelocity", "EditCreateHarmony", "EditRandomSequence", "EditControllersForNotes", "EditRandomize", "EditInterpolate", "EditCopy", "EditPaste", "EditDeleteSel", "EditThin", "EditFormatDurations", "EditLimiter", "EditForceToKey", "EditLengthFormat", "EditTimeshift"}},
    {1036, {"AppOptions", "SynthSettings", "MIDIInstruments", "MIDITimebase", "ProjectSettings", "Metronome", "Colors", "ExternalTools", "KeyboardTool", "MenusOverview", "GlossaryPlugin", "GlossaryTPQN", "GlossaryMaster", "PluginBuilderContents", "GlossarySample", "MIDIImport", "Disclaimer"}},
    {1054, {"GlossarySteinberg", "GlossaryThread", "GlossaryMIDI", "FileFormat", "EditResolution", "SamplerSelectSamples", "EditChordSequence", "CPUMonitor", "EditSysXBytes", "GetTimePanel", "GetValuePanel", "ImagesPanel", "MarkerPanel", "MarkersList", "MeterKeyPanel", "MeterKeyList", "NewSongPanel", "NoteTable", "NoteParameters", "Oscilloscope", "PluginBPlugInfo", "PluginBIOProperties", "PluginBPanel", "PluginBSPProperties", "WriteToTrackList", "VSTPluginPanel", "SysXBanksPanel", "StreamToDiskPanel", "SamplerOverview", "SynthPluginParams", "SynthPluginProperties"}},
    {1086, {"PluginBMultiAdd", "PluginBSubtract", "PluginBFDiv", "PluginBMul2", "PluginBSignalProcessors"}},
    {1092, {"PluginBWhiteNoise", "PluginBNoiseOsc2", "PluginBSineOsc"}},
    {1096, {"PluginBSineFMOsc", "PluginBTriangleFMOsc", "PluginBSawAA", "PluginBSquarePulseOsc", "PluginBTrianglePulseOsc", "PluginBEnvADSR", "PluginBEnvAD", "PluginBEnvADR", "PluginBEnvA", "PluginBEnvDSR", "PluginBEnvDR", "PluginBEnvD", "PluginBConstant"}},
    {1111, {"PluginBSquareRoot", "PluginBSin", "PluginBLog2", "PluginBCotan", "PluginBCos", "PluginBTan", "PluginBSign", "PluginBPower", "PluginBArcTan"}},
    {1121, {"PluginBArcCos", "PluginBFloor", "PluginBCeil", "PluginBRound", "PluginBArcSin", "PluginBAbs", "PluginBLog10"}},
    {1137, {"PluginBDelay", "PluginBComb"}},
    {1140, {"PluginBAllpass"}},
    {1144, {"PluginBWaveguide", "PluginBFMWaveguide", "PluginWaveguide2", "PluginBFMWaveguide2", "PluginBOneSampleDelay"}},
    {1155, {"PluginBRelay", "PluginBDiatonicTune"}},
    {1162, {"PluginBMultiSwitch", "PluginBLabel", "PluginBSwitch", "PluginBFader", "PluginBNotePitch", "PluginBNoteGate", "PluginBNoteVelocity", "PluginBMIDIController", "PluginBMIDIRPN", "PluginBMIDINRPN", "PluginBPitchBend", "PluginBTicklength", "PluginBBeatsPerMeasure", "PluginBBeatValue", "PluginBSamplerate", "PluginBTempo", "PluginBKeySignature", "PluginBVoiceReduction", "PluginBVoiceCombiner", "PluginBCustomInput", "PluginBCustomOutput", "BeatCalculator", "PluginBParaOsc", "PluginBSawtoothOsc", "PluginBAdd2", "PluginBMultiMultiply", "PluginBFrac", "PluginBLogN", "PluginBLn", "PluginBExp"}},
    {1198, {"PluginBPluginInput", "PluginBPluginOutput", "PluginBUndenormalize"}},
    {1202, {"PluginB24DBHPFilter", "PluginB24DBLPFilter", "PluginB24DBBPFilter", "PluginBOverview", "PluginBPicture"}},
    {1208, {"PluginBCustomProcessors", "PluginB3BandEQ", "PluginIMonoKick", "PluginIMonoSynth", "PluginNRev", "PluginAmpMod", "PluginPanMod", "PluginDelay2", "Plugin3BandEQ", "PluginMultiplexer", "PluginIString", "PluginIHammondFM", "PluginIBlowhole", "PluginIFlute", "PluginIClarinet", "PluginISaxofony", "PluginIPlucked", "PluginIStifKarp", "PluginIVUravIzavu", "PluginIWurlitzer", "PluginIBandedWG", "PluginIMesh2D", "PluginIShakers", "PluginISitar", "PluginIRhodesFM", "PluginIFMBells", "PluginIMultistring", "PluginIFMVoices", "PluginIZEviva2", "PluginBWFilter", "PluginDelay", "Plugin4TapDelay", "PluginXSReverb", "PluginFlanger1", "PluginFlanger2", "PluginMultiFilter", "PluginXVerb", "PluginReverb2", "PluginReverb", "Plugin5BandEQ", "PluginChorus2", "PluginPitchShift2", "PluginMultiShaper", "PluginDistortion2", "PluginConvolution", "PluginPhaser", "PluginNoiseGate", "PluginCompressor", "PluginChorus3", "PluginFlanger3", "PluginDistortion", "PluginModVerb", "PluginIFeedbackFM", "PluginIFMFlute", "PluginIFMSynth", "PluginIXSPSynth", "PluginMaster", "PluginBPluginInfo", "PluginVocoder", "PluginUniversalFFT", "PluginMultiDelay", "PluginEchoDelay", "PluginFreeVerb", "PluginITube", "PluginIAudioChannel", "PluginIZozizaz1", "PluginBComb2", "PluginBAllpass2"}},
    {1278, {"PluginISampler2", "PluginIWaveSynth", "AssociateFiles", "CreateContextMenu", "AudioRepository", "AudioRecording", "WaveEditorContents", "WaveEditorChangeFormat", "WaveEditorAddNoise", "WaveEditorSelection", "WaveEditorFade", "WaveEditorInsertSilence", "WaveEditorQuantize", "WaveEditorReverse", "WaveEditorScale", "WaveEditorSelectAll", "WaveEditorSilence", "WaveEditorTrim", "PluginSoundIn", "SetupDirectXAudio", "SetupWindowsMME", "SetupMIDI", "SetupMIDIDevices", "AudioLAMEOptions", "AudioBladeEnc", "AudioConversion", "AudioCompressionManager", "AudioExport", "PCMFormat", "VSTPlugins", "OggVorbis", "SetupAudioAndMidi", "PluginIRUVEZorud6", "PluginChorus", "PluginPitchShift", "PluginBRampOsc", "PluginBEnvelope", "PluginBControlOrders", "PluginIBowed", "PluginIBrass", "PluginIBottle", "PluginIRAruvu", "PluginIVaviRorav", "PluginIREDazoz", "PluginIDIRURedud", "PluginIRIDUVazed2", "PluginIMonoFM", "PluginIHiHat"}},
    {1327, {"PluginIMonoNoise2", "Plugin16BandEQ", "PluginRKFilter", "PluginPRCRev", "PluginShift", "PluginSurround", "MIDIConversion", "WaveEditorMarkLoop", "WaveEditorNormalize", "WaveEditorInvert", "WaveEditorDelete", "WaveEditorPaste", "WaveEditorCopy", "WaveEditorCut", "SamplerImportSF2"}},
    {1343, {"SamplerMain", "SamplerEnv1", "SamplerEnv2", "SamplerFilter1x2", "SamplerLFO123", "SamplerShaping", "SamplerDistortion", "SamplerPitch", "SamplerFM", "SetupDirectXOut", "SetupDirectXIn", "SetupDevicesOptions"}},
    {1326, {"PluginIMonoNoise"}},
    {1488, {"MIDIInputMode", "SamplerCopyingInstruments"}},
    {4000, {"SamplerMakingSamples", "Copyright", "GlossarySSP", "GlossaryVST", "CreateAProject", "SetupTimers", "GlossaryVelocity", "PluginBPanelControls", "PluginBGettingStarted", "GlossaryModulator", "WaveEditorAbout"}},
    {4012, {"PluginBConnectingSP", "PluginBUtilitySP", "SetupDevicesAbout", "GlossaryKarplusStrong", "NativeEffectPlugins", "WaveEditorMouse", "GlossaryPhysicalModelling", "PluginBDeleteConnection", "GlossaryParameter", "SaveProject", "SamplerInstruments", "ProjectMIDIOptions", "WaveEditorDiskOperation", "SharingProjects", "AudioExportToWave", "WaveEditorCopyright", "SamplerPlayingBanks", "PluginBMIDISP", "MouseAndKeyboard", "GlossaryEnvelope", "QuickStartTutorials", "OptimizingPerformance", "PluginBSignalProcessor", "MIDIClock", "SamplerInstrumentParameters", "WaveEditorCaution", "ParameterAutomation", "SetupDevicesAudio", "GlossaryFilter", "PluginBNoteFrequency", "Plugins", "WaveEditorDisclaimer", "PluginBDesign", "GlossaryFrequencyDomain", "SamplerSamples", "GlossaryWaveform", "PluginBTriangleOsc", "SetupDevicesPanel", "SamplerInstrAbout", "GlossaryPolyphony", "PluginBMathSP", "PluginFXOverview", "PluginSynthsOverview", "Tutorial303Sounds", "GlossaryHertz", "FilterTerminology", "WaveEditorFunctions", "SamplerRecordingNewSample", "PluginBTutorialA1", "PluginBFilterSP", "PluginBOscillators", "SamplerEditingSamples", "SamplerUsingIt", "SynthNativePlugins", "PluginXProperties", "PluginBDelaySP", "ProjectOtherSettings", "SamplerCopyPasteInstr", "GlossaryFloatingPoint", "SynthPluginInstr", "ProjectAudioSettings", "SynthXOptions", "PluginBDistortion", "PluginBSignalRate", "AvoidingClicks", "GlossaryPulsewidth", "PluginBFeedback", "GlossaryOscillator", "PluginBCreateControls", "SamplerRouting", "MIDISync", "PluginsOther", "GlossaryWhiteNoise", "CPUOptions"}},
    {4087, {"ReUseSynthConfig"}},
    {4089, {"GlossaryFFT", "ChaseEvents", "WaveEditorRecordingAudio", "GlossaryGUI", "CreateXNewProject", "PluginsXInternal", "GlossaryLFO", "PluginBVoiceSP", "PluginBTroubleshoot", "GlossaryDenormal", "PluginBSkins", "PluginsXGeneric", "MIDIModManual", "PluginUniversalFX", "PluginISorvane1", "PluginISorvane2", "PluginISorvane3", "PluginISorvane6", "PluginIKeltrid", "PluginIJorvex2", "PluginIMireval", "PluginControllerMap", "MIDIControllers", "PluginIUniversal", "EditClips", "PluginAudioChannel", "AlignSelection", "EditFreeze", "PluginIMusicThrummer", "PluginIFenwald", "RecordToTrackDlg", "RecordWaveDlg", "PluginReverbX", "PluginChorusX", "PluginPhaserX", "PluginIPellomar", "PluginIKT719", "PluginITrevanik", "PluginITrevanik2", "PluginIWuxen1", "PluginIWuxen2", "PluginIWuxen3", "PluginMIDIArp", "PluginMIDIChannelSplit", "PluginMIDIKeySplit", "PluginMIDIRiff", "PluginAudioThrummer", "EditComposeClip", "EditArranging"}},
  };
  return blocks;
}

// Nothing is inserted between the two parts, so a data root that is not empty must already end in
// "/".
std::string HelpFolder(const std::string& dataRoot) { return dataRoot + "help/html/"; }

// Builds the search list from the running program's own location and from the folders set at build
// time. Both macros must be string literals, since the "/" is joined to them by literal
// concatenation. No folder is checked for existence here; a missing one simply yields no page
// later.
std::vector<std::string> DefaultShippedFolders() {
  namespace fs = std::filesystem;
  std::vector<std::string> folders;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Going up twice drops the file name and its folder: /opt/x/bin/app leads to
  // /opt/x/share/zarvo/help/html/. When the link cannot be read, the error code is set instead of
  // an exception being thrown, and this entry is left out.
  if (!ec && exe.has_parent_path())
    folders.push_back((exe.parent_path().parent_path() / "share/zarvo/help/html").string() + "/");
#ifdef ZARVO_HELP_INSTALL_DIR
  folders.push_back(ZARVO_HELP_INSTALL_DIR "/");
#endif
#ifdef ZARVO_HELP_SOURCE_DIR
  folders.push_back(ZARVO_HELP_SOURCE_DIR "/");
#endif
  return folders;
}

// The list is built at first use and handed out by reference, so the setter and the reset below
// change the same list that FindHelpPage searches.
std::vector<std::string>& Shipped() {
  static std::vector<std::string> folders = DefaultShippedFolders();
  return folders;
}

}  // namespace

void RegisterHelpTopic(const std::string& name, int32_t context) { g_topics.push_back({name, context}); }

// Appends without clearing, so a second call doubles the count though lookups give the same
// answers. Call ClearHelpTopics first to rebuild the table.
void RegisterHelpTopics() {
  for (const auto& b : TopicBlocks())
    for (size_t i = 0; i < b.Names.size(); ++i) RegisterHelpTopic(b.Names[i], b.First + static_cast<int32_t>(i));
}

void ClearHelpTopics() { g_topics.clear(); }
size_t HelpTopicCount() { return g_topics.size(); }

std::string FindHelpTopic(int32_t context) {
  for (const auto& t : g_topics)
    if (t.Context == context) return t.Name;
  return "";
}

// Decides from the two numbers and the topic table alone, without looking for a page. Command 0 is
// taken only with data 0, so (0, 5) comes back unhandled with an empty topic; command 1 is handled
// whatever its data.
THelpRequest ResolveHelpRequest(int command, int data) {
  THelpRequest r;
  if (command == 0 && data == 0) {
    r.Handled = true;
    r.Topic = "Contents";
  } else if (command == 1) {
    r.Handled = true;
    // Numbers up to 999 are not looked up at all. Those and unregistered contexts both fall back
    // to the contents, so 999 and 1009 give the same result with the built-in table.
    std::string topic = data > 999 ? FindHelpTopic(data) : "";
    r.Topic = topic.empty() ? "Contents" : topic;
  }
  return r;
}

std::string HelpPageFileName(const std::string& dataRoot, const std::string& topic) {
  return HelpFolder(dataRoot) + topic + ".htm";
}

std::vector<std::string> ShippedHelpFolders() { return Shipped(); }
void SetShippedHelpFolders(std::vector<std::string> folders) { Shipped() = std::move(folders); }
// Computes the defaults afresh, so folders set earlier are dropped, not merged.
void ResetShippedHelpFolders() { Shipped() = DefaultShippedFolders(); }

// The data folder comes first, which lets a page placed there override the shipped page of the
// same topic. The first match ends the search, and the name returned is the one found on disk,
// whose letter case may differ from the topic's.
std::string FindHelpPage(const std::string& dataRoot, const std::string& topic) {
  if (topic.empty()) return "";
  // With an empty root the path would become the relative "help/html/...", which does not name the
  // data folder, so that step is skipped and only the shipped folders are searched.
  if (!dataRoot.empty())
    if (std::string page = FindFileIgnoringCase(HelpPageFileName(dataRoot, topic)); !page.empty()) return page;
  for (const std::string& folder : Shipped())
    if (std::string page = FindFileIgnoringCase(folder + topic + ".htm"); !page.empty()) return page;
  return "";
}

// Tells a missing help folder from a missing page inside an existing one. Only the data folder is
// named, even though the shipped folders were searched too.
std::string MissingHelpPageText(const std::string& dataRoot, const std::string& topic) {
  if (dataRoot.empty() || FindPathIgnoringCase(HelpFolder(dataRoot)).empty())
    return "The help folder " + HelpFolder(dataRoot) + " was not found, so the help page \"" + topic +
           "\" cannot be shown.";
  return "The help page " + HelpPageFileName(dataRoot, topic) + " was not found.";
}

// A viewer that already exists stays in use. The new factory takes effect at the next page shown
// after that viewer has been released.
void SetHelpViewerFactory(std::function<std::unique_ptr<THelpViewer>()> factory) {
  g_viewerFactory = std::move(factory);
}

// Ownership stays here: the last release destroys the viewer, so callers must not keep the pointer
// beyond it.
THelpViewer* HelpViewer() { return g_viewer.get(); }

void AcquireHelpComponent() { ++g_useCount; }

void ReleaseHelpComponent() {
  // A surplus release is ignored. Without this test the count would go negative and the next
  // acquire would not bring it above zero, leaving help switched off.
  if (g_useCount <= 0) return;
  // Only the viewer goes; the topics, factory and shipped folders stay, so a later acquire can
  // show pages again without being set up anew.
  if (--g_useCount == 0) g_viewer.reset();
}

int HelpComponentUseCount() { return g_useCount; }

// Returns false when no component is held or the request is not a help command, and true in all
// other cases, including when only the error box could be shown.
bool ApplicationHelp(int command, int data) {
  if (g_useCount <= 0) return false;
  THelpRequest r = ResolveHelpRequest(command, data);
  if (!r.Handled) return false;
  const std::string& root = DataFolders().DataRoot;
  // A topic without a page of its own shows the contents.
  std::string topic = r.Topic;
  std::string page = FindHelpPage(root, topic);
  // The assignment inside the call is deliberate in effect: topic becomes "Contents", so the
  // viewer is told which page it really gets, while r.Topic keeps the name asked for and the error
  // message can report it.
  if (page.empty()) page = FindHelpPage(root, topic = "Contents");
  if (page.empty()) {
    Ui().ShowErrorMessage(MissingHelpPageText(root, r.Topic));
    return true;
  }
  // Reached only with a page in hand, so a failed request never creates a window. Later requests
  // reuse the same viewer, and a factory may return null, hence the second test.
  if (!g_viewer && g_viewerFactory) g_viewer = g_viewerFactory();
  if (g_viewer) g_viewer->ShowPage(page, topic);
  return true;
}

bool ShowHelpContext(int context) { return ApplicationHelp(1, context); }
