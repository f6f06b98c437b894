// zarvo-batch: the headless driver. Runs the program's real code paths on files
// without a display; tests, benchmarks and CI use it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ZarvoVersion.h"
#include "app/AppGlobals.h"
#include "app/FileInfo.h"
#include "audio/AudioFileInfo.h"
#include "audio/WaveFrames.h"
#include "cards/registry/CardAudition.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "audio/WaveBatch.h"
#include "audio/WaveTakeWriter.h"
#include "base/GlobalSettings.h"
#include "app/StartupSequence.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"
#include "base/DataFolderTree.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongRecordBatch.h"
#include "sequencer/SongFileCommands.h"
#include "base/FileSearch.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/ProgramFileInfo.h"
#include "plugin/PluginProbe.h"
#include "plugin/PluginScan.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "designer/DesignExport.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/modules/DesignerModules.h"
#include "designer/ModuleRegistry.h"
#include "rack/SynthStream.h"
#include "sampler/BankFileKinds.h"
#include "sampler/SamplerBank.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "arrangement/TrackMaster.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "cards/registry/CardRegistry.h"
#include "cards/voices/SCSamplerBase.h"
#include "rack/RackCardList.h"
#include "engine/AudioLock.h"
#include "engine/SoundEngine.h"
#include "plugin/ParamDescriptor.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SoundFont2Import.h"
#include "sequencer/AudioExport.h"
#include "sequencer/PresetFiles.h"
#include "ui/SkinThemes.h"
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

struct TBatchCommand {
  const char* Name;
  const char* Usage;
  const char* Help;
  int (*Run)(const std::vector<std::string>& args);
};

// info FILE.ccm: the active targets and labels of a controller map.
int RunControllerMapInfo(const std::string& path) {
  TParamCtrlMap map;
  if (map.LoadFromFile(path) == 0 || !map.ReadProblem().empty())
    throw std::runtime_error(path + ": " + map.ReadProblem());
  std::fputs(ControllerMapSummary(map).c_str(), stdout);
  return 0;
}

// info FILE: the song summary of a project or MIDI file.
// info FILE.scd / FILE.sci: a short header summary of a design or module file.
int RunDesignInfo(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
  file.ReadBuffer(bytes.data(), bytes.size());
  TDesignFileSummary s;
  std::string error;
  if (!SummarizeDesignFile(bytes, s, &error)) throw std::runtime_error(fileName + ": " + error);
  std::printf("%s file, written by version %s, design version %s\n",
              s.Kind == TDesignFileKind::Module ? "Module" : "Design", s.FileVersion.c_str(), s.DesignVersion.c_str());
  std::printf("Caption: %s\nVoices: %d\nProcessors: %d (%d with nested ones)\nWires: %d\nPresets: %d\n",
              s.Caption.c_str(), s.Voices, s.Processors, s.AllProcessors, s.Wires, s.Presets);
  return 0;
}

// A sound bank of any kind, loaded whole.
void LoadBankFile(const std::string& fileName, TSamplerBank& bank) {
  if (bank.LoadFromFile(fileName) <= 0)
    throw std::runtime_error(bank.LastError.empty() ? fileName + ": no sound bank" : bank.LastError);
}

int RunFileInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) throw std::runtime_error("usage: info [FILE]");
  if (IsBankFileName(args[0])) {
    TSamplerBank bank;
    LoadBankFile(args[0], bank);
    std::fputs(DescribeBank(bank).c_str(), stdout);
    return 0;
  }
  std::string ext = ExtensionOf(args[0]);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (std::string said; DescribeOtherFile(args[0], said)) {
    std::fputs(said.c_str(), stdout);
    return 0;
  }
  if (ext == "ccm") return RunControllerMapInfo(args[0]);
  if (ext == "fxp" || ext == "fxb" || ext == "pch" || ext == "spi" || ext == "spf") {
    std::fputs(DescribeProgramFile(args[0]).c_str(), stdout);
    return 0;
  }
  if (IsAudioFileName(args[0])) {
    std::fputs(DescribeAudioFile(args[0]).c_str(), stdout);
    return 0;
  }
  if (ext == "mnv") {
    std::fputs(DescribeMultiPointEnvelopeFile(args[0]).c_str(), stdout);
    return 0;
  }
  if (ext == "map") {
    std::fputs(DescribeValueMapFile(args[0]).c_str(), stdout);
    return 0;
  }
  if (ext == "scd" || ext == "sci") return RunDesignInfo(args[0]);
  if (ext == "dsc" || ext == "scf") {
    std::fputs(DescribeSynthConfigFile(args[0]).c_str(), stdout);
    return 0;
  }
  TSequencer seq;
  TSongFileData kept;
  OpenSequencerSongFile(args[0], seq, kept);
  std::fputs(SequencerSongSummary(seq).c_str(), stdout);
  if (ext == "cmc" || ext == "cmw") std::fputs(DescribeRackSections(kept.Project.RackSections, kept.Project.HasSamplerBankList).c_str(), stdout);
  return 0;
}

// convert IN OUT: opens IN by its extension, writes OUT by its extension.
int RunConvert(const std::vector<std::string>& args) {
  if (args.size() != 2) throw std::runtime_error("usage: convert IN OUT");
  if (IsBankFileName(args[0])) {
    TSamplerBank bank;
    LoadBankFile(args[0], bank);
    if (bank.SaveToFile(args[1]) < 1) throw std::runtime_error(bank.LastError);
    return 0;
  }
  TSequencer seq;
  TSongFileData kept;
  OpenSequencerSongFile(args[0], seq, kept);
  SaveSequencerSongFile(seq, kept, args[1]);
  return 0;
}

int RunWave(const std::vector<std::string>& args) {
  const TWaveWorkFolders& f = WaveWorkFolders();
  return RunWaveBatch(args, f.WorkFolder, f.TempFolder, f.ClipboardFile);
}

// record SECONDS OUT.wav [--tone HZ]: a take through the song's recording path.
int RunRecord(const std::vector<std::string>& args) {
  TSongRecordBatchOptions options;
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tone" && i + 1 < args.size()) {
      options.ToneHz = std::atof(args[++i].c_str());
      if (!(options.ToneHz > 0.0 && options.ToneHz < 20000.0)) throw std::runtime_error("--tone takes 1..19999 Hz");
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.size() != 2) throw std::runtime_error("usage: record SECONDS OUT.wav [--tone HZ]");
  char* end = nullptr;
  options.Seconds = std::strtod(plain[0].c_str(), &end);
  if (end == plain[0].c_str() || *end) throw std::runtime_error("SECONDS is not a number: " + plain[0]);
  // Takes are made in the program's wave temp folder, where the next start finds a broken one.
  const TWaveWorkFolders& f = WaveWorkFolders();
  SetTakeFolders(f.TempFolder, f.WorkFolder);
  RecordSongAudio(plain[1], options);
  return 0;
}

int RunInfo(const std::vector<std::string>& args) {
  if (!args.empty()) return RunFileInfo(args);
  const TDataFolders& f = DataFolders();
  std::printf("Program folder: %s\n", f.ProgramFolder.c_str());
  std::printf("Settings file:  %sZarvo_L.ini\n", f.SystemFolder.c_str());
  std::printf("Start-up units:\n");
  for (const auto& s : StartupSteps())
    std::printf("  %2d %-34s %s\n", s.Number, s.Name, s.Run ? "ready" : s.NotNeeded);
  return 0;
}

// plugins PATH...: one line per library (folders are searched for .so files),
// each probed in a child, so a broken library cannot end the run.
int RunPlugins(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--timeout" && i + 1 < args.size()) {
      char* end = nullptr;
      const long ms = std::strtol(args[i + 1].c_str(), &end, 10);
      if (end == args[i + 1].c_str() || *end || ms <= 0) throw std::runtime_error("--timeout wants milliseconds: " + args[i + 1]);
      SetPluginProbeTimeout(static_cast<int>(ms));
      ++i;
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) paths = VstPathList();
  if (paths.empty()) throw std::runtime_error("no PATH given and no VST folder exists");
  for (const std::string& path : paths) {
    for (const std::string& library : PluginLibrariesUnder(path)) {
      const TPluginProbeResult vst = ProbePluginInChild(library, TProbeMode::Vst);
      if (vst.Outcome == TProbeOutcome::NotStarted) throw std::runtime_error(vst.Problem);
      TPluginProbeResult card;
      const bool askCard = vst.Outcome == TProbeOutcome::Answered && vst.Answer.Loaded && !vst.Answer.IsVST;
      if (askCard) card = ProbePluginInChild(library, TProbeMode::Card);
      std::printf("%s\n", DescribeProbe(library, vst, askCard ? &card : nullptr).c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}

// The child side of the plug-in scan: one answer line on stdout, then out at
// once, before the library's own clean-up can run (or crash).
[[noreturn]] void RunProbePlugin(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "vst") != 0 && std::strcmp(argv[2], "card") != 0)) {
    std::fprintf(stderr, "usage: probe-plugin vst|card LIBRARY\n");
    std::_Exit(2);
  }
  const TProbeMode mode = std::strcmp(argv[2], "card") == 0 ? TProbeMode::Card : TProbeMode::Vst;
  const std::string line = FormatProbeAnswer(ProbePluginHere(argv[3], mode));
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}


// The writer of an export target by its extension, at a rate.
// The whole extension, lower case, without the dot.
std::string FullExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::shared_ptr<TAudioFormat> RenderFormatFor(const std::string& out, int32_t rate) {
  std::string ext = FullExtension(out);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  InitCodecLibraries();
  auto f = std::make_shared<TAudioFormat>();
  auto put = [](auto& record, int offset, int32_t v) { std::memcpy(record.data() + offset, &v, 4); };
  if (ext == "wav") {
    f->ApplyPreset(0);
    MakePCMWaveFormat(2, static_cast<uint32_t>(rate), 16, f->PCMFormat);
  } else if (ext == "mp3") {
    if (!LameLoaded()) throw std::runtime_error(out + ": the LAME MP3 encoder (libmp3lame) is not present");
    f->ApplyPreset(13);
    f->SetLame(TAudioFormat::lcSampleRate, SnapMp3SampleRate(rate));
  } else if (ext == "ogg") {
    if (!VorbisLoaded()) throw std::runtime_error(out + ": the Ogg Vorbis library (libvorbis) is not present");
    f->ApplyPreset(21);
    put(f->VorbisConfig, 16, rate);
  } else if (ext == "flac") {
    if (!SndFileLoaded()) throw std::runtime_error(out + ": libsndfile is not present");
    f->ApplyPreset(25);
    put(f->SndFileInfo, 16, 0x170002);  // FLAC, 16-bit
    put(f->SndFileInfo, 8, rate);
  } else {
    throw std::runtime_error(out + ": the target must end in .wav, .mp3, .ogg or .flac");
  }
  return f;
}

// SIGINT and SIGTERM during a render: the handler only notes the signal; the
// render's progress sees it and stops through Stop, so the partial files go
// and OUT is left as it was.
volatile std::sig_atomic_t g_renderSignal = 0;

extern "C" void OnRenderSignal(int signal) { g_renderSignal = signal; }

class TRenderSignals {
 public:
  TRenderSignals() {
    g_renderSignal = 0;
    struct sigaction a {};
    a.sa_handler = OnRenderSignal;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, &OldInt_);
    sigaction(SIGTERM, &a, &OldTerm_);
  }
  ~TRenderSignals() {
    sigaction(SIGINT, &OldInt_, nullptr);
    sigaction(SIGTERM, &OldTerm_, nullptr);
  }
  TRenderSignals(const TRenderSignals&) = delete;
  TRenderSignals& operator=(const TRenderSignals&) = delete;

 private:
  struct sigaction OldInt_ {}, OldTerm_ {};
};

// "90", "90s", "30m", "24h", "2d": a length in milliseconds; 0 is no limit.
int64_t RenderLengthArg(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  double unit = 1000;
  const std::string suffix = end ? std::string(end) : std::string();
  if (suffix == "m") unit = 60e3;
  else if (suffix == "h") unit = 3600e3;
  else if (suffix == "d") unit = 86400e3;
  else if (!suffix.empty() && suffix != "s") unit = -1;
  if (end == text.c_str() || unit < 0 || !(v >= 0) || v * unit > 366 * 86400e3)
    throw std::runtime_error("--max-length takes seconds, or a number with s, m, h or d (0: no limit): " + text);
  return static_cast<int64_t>(std::llround(v * unit));
}

// cards: every card the rack can make, then every designer module, one per line:
// unit (a module's class name), kind, display name, parameter count (a module's
// inputs) and what a render through it needs besides notes ("--bank", "--input"
// or "-"), tab-separated. The rack's own master card comes first.
int RunCards(const std::vector<std::string>& args) {
  if (!args.empty()) throw std::runtime_error("usage: cards");
  for (const TRackCardInfo& c : RackCardList()) {
    const TCardEntry* e = FindRegisteredCard(c.Unit);
    const char* needs = !e ? "-" : e->Identity->NeedsBank ? "--bank" : e->Identity->NeedsInput ? "--input" : "-";
    std::printf("%s\t%s\t%s\t%d\t%s\n", c.Unit.c_str(), c.Kind.c_str(), c.DisplayName.c_str(), c.ParamCount, needs);
  }
  for (const TModuleListing& m : ListDesignerModules())
    std::printf("%s\tmodule\t%s\t%d\t-\n", m.ClassName.c_str(), m.DisplayName.c_str(), m.ParameterCount);
  return 0;
}

// --card UNIT with its --param INDEX=VALUE settings, checked before anything is opened.
struct TCardChoice {
  const TCardEntry* Entry = nullptr;
  bool Master = false;  // the rack's own master card: the General MIDI card plays through it
  std::vector<std::pair<int32_t, double>> Params;
  std::string Bank;   // a sampler bank file of the card's own
  std::string Input;  // a WAV for the card's second input
  std::shared_ptr<const std::vector<float>> InputSamples;  // its frames, stereo interleaved, at the render's rate
  bool Chosen() const { return Entry || Master; }
  std::string Unit() const { return Master ? "MasterFX" : Entry ? Entry->Identity->Unit : ""; }
};

// The --input WAV as stereo frames; refused when its rate is not the render's.
std::vector<float> ReadInputWave(const std::string& path, int32_t rate) {
  int32_t fileRate = 0;
  std::vector<float> frames;
  try {
    frames = ReadWaveFrames(path, fileRate);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("--input ") + e.what());
  }
  if (fileRate != rate)
    throw std::runtime_error("--input " + path + ": " + std::to_string(fileRate) + " Hz, the render runs at " +
                             std::to_string(rate) + " Hz (--rate)");
  return frames;
}

// The card that plays --input into a card's second input, in a loop: the
// render's flush before the song may take any number of blocks, and a
// carrier or an impulse that ran out would leave the card silent.
class TInputWaveCard : public TDSPPLuginX {
 public:
  static constexpr const char* kModuleId = "ZARVOBATCHINPUT.DLL";
  TInputWaveCard() {
    DisplayName = "Input";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    const size_t n = Samples ? Samples->size() / 2 : 0;
    for (int32_t i = 0; i < BlockFrames(); ++i) {
      out[2 * i] = n ? (*Samples)[2 * Frame] : 0.0;
      out[2 * i + 1] = n ? (*Samples)[2 * Frame + 1] : 0.0;
      if (n && ++Frame == n) Frame = 0;
    }
    Sounding = OutputSounding = n > 0;
    EndProcess();
    return Sounding;
  }
  std::shared_ptr<const std::vector<float>> Samples;  // the card keeps them as long as it lives
  size_t Frame = 0;
};

std::pair<int32_t, double> ParamSetting(const std::string& text) {
  const size_t eq = text.find('=');
  const std::string index = text.substr(0, eq), value = eq == std::string::npos ? "" : text.substr(eq + 1);
  char* end = nullptr;
  const long i = std::strtol(index.c_str(), &end, 10);
  if (eq == std::string::npos || index.empty() || *end || i < 0 || i > INT32_MAX)
    throw std::runtime_error("--param takes INDEX=VALUE with a parameter index from 0: " + text);
  const double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end || !std::isfinite(v)) throw std::runtime_error("--param " + text + ": not a number: " + value);
  return {static_cast<int32_t>(i), v};
}

bool IsMasterUnit(const std::string& unit) {
  std::string u = unit;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "MASTERFX" || u == kMasterModuleId;
}

const TCardEntry& PlayableCard(const std::string& unit) {
  const TCardEntry* e = FindRegisteredCard(unit);
  if (!e) throw std::runtime_error("--card: no card unit named '" + unit + "' (see zarvo-batch cards)");
  const TCardKind kind = e->Identity->Kind;
  if (kind != TCardKind::Instrument && kind != TCardKind::Effect && kind != TCardKind::Midi)
    throw std::runtime_error(std::string("--card: ") + e->Identity->Unit + " is a " + CardKindName(kind) +
                             " card; a render plays through an instrument, an effect or a MIDI card");
  return *e;
}

// The song's tracks play on the General MIDI card gm: an instrument takes its
// place (gm goes), an effect is wired between it and the master, a MIDI card
// takes the tracks and plays gm through every MIDI output. Then the settings,
// each checked against the new card's parameter.
// Each --param setting, checked against the card's parameter.
void SetCardParams(TDSPPLuginX& card, const std::string& unit, const TCardChoice& choice) {
  for (const auto& [index, value] : choice.Params) {
    if (!card.IsParamIndex(index))
      throw std::runtime_error("--param " + std::to_string(index) + ": " + unit + " has parameters 0.." +
                               std::to_string(card.ParamCount() - 1));
    const TParamDescriptor& d = card.Descriptor(index);
    if (value < d.MinValue || value > d.MaxValue) {
      char range[96];
      std::snprintf(range, sizeof range, "%g..%g", static_cast<double>(d.MinValue), static_cast<double>(d.MaxValue));
      throw std::runtime_error("--param " + std::to_string(index) + "=" + std::to_string(value) + ": " +
                               d.ShortName + " of " + unit + " takes " + range);
    }
    TAudioLockGuard lock;
    card.SetParamValue(index, value);
  }
}

void PlayThroughCard(TSequencer& seq, TSynth& rack, const TCardChoice& choice) {
  int32_t gm = -1;
  for (int i = 0; seq.Tracks && i < seq.Tracks->Count(); ++i)
    if (const TSequencerTrack* t = seq.Tracks->GetTrack(i); t && t->OutputCard) gm = t->OutputCard->CardId();
  if (gm < 0 || !rack.MasterSlot) throw std::runtime_error("the song has no track to play through a card");
  if (choice.Master) {
    // The General MIDI card already plays through it: only the settings change.
    if (TDSPPLuginX* master = rack.CardObject(rack.MasterSlot->Id)) SetCardParams(*master, "MasterFX", choice);
    return;
  }
  const TCardIdentity& id = *choice.Entry->Identity;
  const int32_t made = rack.NewCardId();
  {
    TAudioLockGuard lock;
    if (!rack.AddSynthCard(choice.Entry->ModuleId, 1, 200, made, false))
      throw std::runtime_error(std::string("--card: ") + id.Unit + " could not be made");
  }
  TDSPPLuginX* card = rack.CardObject(made);
  TSynthCardLink* link = rack.CardById(made);
  if (!card || !link) throw std::runtime_error(std::string("--card: ") + id.Unit + " could not be made");
  SetCardParams(*card, id.Unit, choice);
  if (!choice.Input.empty()) {
    if (card->AudioInputs.size() < 2) throw std::runtime_error(std::string("--input: ") + id.Unit + " has no second input");
    RegisterRackCard(TInputWaveCard::kModuleId,
                     [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> { return std::make_unique<TInputWaveCard>(); });
    const int32_t source = rack.NewCardId();
    TAudioLockGuard lock;
    if (!rack.AddSynthCard(TInputWaveCard::kModuleId, 1, 400, source, false))
      throw std::runtime_error("--input: its card could not be made");
    if (auto* wave = dynamic_cast<TInputWaveCard*>(rack.CardObject(source))) wave->Samples = choice.InputSamples;
    rack.ConnectCards(source, 0, made, 1, 0, false);
  }
  if (!choice.Bank.empty()) {
    auto* sampler = dynamic_cast<TSCSamplerBase*>(card);
    if (!sampler || !sampler->OwnBankMode)
      throw std::runtime_error(std::string("--bank: ") + id.Unit + " plays no bank file of its own");
    // Takes the audio lock itself, while it swaps the bank in.
    if (!sampler->LoadBankFile(choice.Bank)) {
      // The card keeps no reason: the bank is read once more for it.
      std::string why;
      try {
        TSamplerBank probe;
        LoadBankFile(choice.Bank, probe);
      } catch (const std::exception& e) {
        why = e.what();
      }
      for (const std::string& named : {"\"" + choice.Bank + "\": ", "\"" + choice.Bank + "\" ", choice.Bank + ": "})
        if (why.rfind(named, 0) == 0) why.erase(0, named.size());
      throw std::runtime_error(choice.Bank + ": not a sampler bank that reads" + (why.empty() ? "" : ": " + why));
    }
  }
  TAudioLockGuard lock;
  auto takeTracks = [&] {
    for (int i = 0; i < seq.Tracks->Count(); ++i) {
      TSequencerTrack* t = seq.Tracks->GetTrack(i);
      if (!t || !t->OutputCard || t->OutputCard->CardId() != gm) continue;
      t->Port = static_cast<int16_t>(made);
      t->OutputCard = link;
    }
  };
  if (id.Kind == TCardKind::Midi) {
    takeTracks();
    for (int32_t port = 0; port < static_cast<int32_t>(card->MidiOutputs.size()); ++port)
      rack.ConnectCards(made, port, gm, 0, 1, false);
    seq.TracksChanged();
    return;
  }
  if (id.Kind == TCardKind::Instrument) {
    takeTracks();
    rack.DeleteCard(gm);
  } else {
    rack.DisconnectCards(gm, 0, rack.MasterSlot->Id, 0, 0);
    rack.ConnectCards(gm, 0, made, 0, 0, false);
  }
  rack.ConnectCards(made, 0, rack.MasterSlot->Id, 0, 0, false);
  seq.TracksChanged();
}

// render IN OUT: a MIDI file on one GM card, or a project with its own rack, exported to OUT.
int RunRender(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  std::string soundFont;
  int32_t rate = 44100, tailMs = 2000;
  int32_t threads = 0;  // every core
  int64_t maxLengthMs = 24LL * 3600 * 1000;
  TCardChoice cardChoice;
  for (size_t i = 0; i < args.size(); ++i) {
    auto number = [&](const char* what, int32_t lo, int32_t hi) {
      if (i + 1 >= args.size()) throw std::runtime_error(std::string(what) + " needs a value");
      char* end = nullptr;
      const long v = std::strtol(args[++i].c_str(), &end, 10);
      if (end == args[i].c_str() || *end || v < lo || v > hi)
        throw std::runtime_error(std::string(what) + " takes " + std::to_string(lo) + ".." + std::to_string(hi) + ": " + args[i]);
      return static_cast<int32_t>(v);
    };
    if (args[i] == "--soundfont" && i + 1 < args.size()) soundFont = args[++i];
    else if (args[i] == "--rate") rate = number("--rate", 8000, 192000);
    else if (args[i] == "--tail") tailMs = number("--tail", 0, 60000);
    else if (args[i] == "--threads") threads = number("--threads", 1, TWorkerPool::kMaxThreads);
    else if (args[i] == "--max-length" && i + 1 < args.size()) maxLengthMs = RenderLengthArg(args[++i]);
    else if (args[i] == "--card" && i + 1 < args.size()) {
      ++i;
      cardChoice.Master = IsMasterUnit(args[i]);
      cardChoice.Entry = cardChoice.Master ? nullptr : &PlayableCard(args[i]);
    }
    else if (args[i] == "--input" && i + 1 < args.size()) cardChoice.Input = args[++i];
    else if (args[i] == "--param" && i + 1 < args.size()) cardChoice.Params.push_back(ParamSetting(args[++i]));
    else if (args[i] == "--bank" && i + 1 < args.size()) cardChoice.Bank = args[++i];
    else plain.push_back(args[i]);
  }
  if (plain.size() != 2)
    throw std::runtime_error(
        "usage: render IN.mid|IN.cmc OUT.wav|.mp3|.ogg|.flac [--soundfont FILE] [--rate HZ] [--tail MS] "
        "[--max-length TIME] [--threads N] [--card UNIT [--param INDEX=VALUE]... [--bank FILE] [--input FILE]]");
  if (!cardChoice.Chosen() && !cardChoice.Params.empty()) throw std::runtime_error("--param needs --card UNIT");
  if (!cardChoice.Chosen() && !cardChoice.Bank.empty()) throw std::runtime_error("--bank needs --card UNIT");
  if (!cardChoice.Chosen() && !cardChoice.Input.empty()) throw std::runtime_error("--input needs --card UNIT");
  if (!cardChoice.Bank.empty() && !std::filesystem::is_regular_file(cardChoice.Bank))
    throw std::runtime_error(cardChoice.Bank + ": no such bank file");
  if (cardChoice.Master && !cardChoice.Bank.empty())
    throw std::runtime_error("--bank: MasterFX plays no bank file of its own");
  if (cardChoice.Master && !cardChoice.Input.empty()) throw std::runtime_error("--input: MasterFX has no second input");
  // A card that would render silence without its bank or its second input is refused.
  if (cardChoice.Entry && cardChoice.Entry->Identity->NeedsBank && cardChoice.Bank.empty())
    throw std::runtime_error(std::string("--card ") + cardChoice.Entry->Identity->Unit +
                             " needs --bank FILE: it plays a sampler bank file of its own");
  if (cardChoice.Entry && cardChoice.Entry->Identity->NeedsInput && cardChoice.Input.empty())
    throw std::runtime_error(std::string("--card ") + cardChoice.Entry->Identity->Unit +
                             " needs --input FILE: a WAV for its second input (a vocoder's carrier, a convolver's "
                             "impulse)");
  if (cardChoice.Entry && !cardChoice.Input.empty() && !cardChoice.Entry->Identity->NeedsInput)
    throw std::runtime_error(std::string("--input: ") + cardChoice.Entry->Identity->Unit + " has no second input");
  if (!cardChoice.Input.empty()) {
    if (!std::filesystem::is_regular_file(cardChoice.Input))
      throw std::runtime_error("--input " + cardChoice.Input + ": no such file");
    cardChoice.InputSamples = std::make_shared<const std::vector<float>>(ReadInputWave(cardChoice.Input, rate));
  }
  const std::string& in = plain[0];
  const std::string& out = plain[1];
  std::string inExt = FullExtension(in);
  for (char& c : inExt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool midi = inExt == "mid" || inExt == "midi" || inExt == "rmi";
  if (!midi && inExt != "cmc" && inExt != "cmw") throw std::runtime_error(in + ": not a MIDI file or project");
  if (cardChoice.Chosen() && !midi) throw std::runtime_error(in + ": --card plays a MIDI file's tracks, not a project's");
  if (!std::filesystem::is_regular_file(in)) throw std::runtime_error(in + ": no such file");
  if (!soundFont.empty() && !std::filesystem::is_regular_file(soundFont))
    throw std::runtime_error(soundFont + ": no such SoundFont");
  const auto format = RenderFormatFor(out, rate);
  // A bank the sampler cannot read would render silence: refused as info
  // refuses it. Read again only when the sampler could not open it: a large
  // bank takes a good part of a render's time to read.
  auto refuseUnreadableBank = [&] {
    TSamplerBank probe;
    LoadBankFile(soundFont, probe);
  };
  // The bank's pages are written by as many threads as the render may use.
  SetOfflineRenderThreads(threads);
  const TRenderSignals signals;
  // The render keeps its own time. A running device would play the rack
  // between the set-up below and the render's start, for no buffer or for one
  // as the machine's load has it, and a card's free-running state (an LFO, a
  // bowed string) would begin the render where that left it.
  struct TPausedDevices {
    TPausedDevices() {
      if (SoundEngine) SoundEngine->PauseDrivers();
    }
    ~TPausedDevices() {
      if (SoundEngine) SoundEngine->ResumeDrivers();
    }
  } const paused;

  auto* project = GlobalProjects && GlobalProjects->Count() > 0
                      ? dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0))
                      : nullptr;
  auto* rack = project ? dynamic_cast<TSynth*>(project->Synth()) : nullptr;
  auto* sampler = project ? dynamic_cast<TSamplerEngine*>(project->SamplerEngine()) : nullptr;
  if (!rack) throw std::runtime_error("no project with a synth rack");
  auto* ui = dynamic_cast<HeadlessUiServices*>(&Ui());
  // Messages are gathered and the failure said once, in one line.
  if (ui) {
    ui->EchoToStderr = false;
    ui->Clear();
  }
  auto lastMessage = [&]() -> std::string {
    if (!ui) return "failed";
    for (const auto kind : {HeadlessUiServices::TCallKind::Error, HeadlessUiServices::TCallKind::Info}) {
      const auto texts = ui->Texts(kind);
      if (!texts.empty()) return texts.back();
    }
    return "failed";
  };
  TSequencer& seq = *project->Sequencer();
  if (midi) {
    TSongFileData kept;
    OpenSequencerSongFile(in, seq, kept);
  } else if (!project->OpenFile(in)) {
    throw std::runtime_error(in + ": " + lastMessage());
  }
  // What the load said (a card that could not be made, a card state that did
  // not read) is said once, and the render goes on without it.
  if (ui) {
    for (std::string said : ui->Texts(HeadlessUiServices::TCallKind::Error)) {
      std::replace(said.begin(), said.end(), '\r', ' ');
      std::replace(said.begin(), said.end(), '\n', ' ');
      std::fprintf(stderr, "zarvo-batch render: %s: %s\n", in.c_str(), said.c_str());
    }
    ui->Clear();
  }
  int32_t gmVoices = 0;
  if (midi) {
    const std::string bank = soundFont.empty() ? FindDefaultGMSoundFont() : soundFont;
    if (bank.empty()) throw std::runtime_error(in + ": no General MIDI SoundFont found (use --soundfont FILE)");
    {
      // The bank serves this render's General MIDI card alone: each sample is
      // read when a note first plays it. A card chosen to play the tracks may
      // read the bank otherwise: it gets the whole bank.
      const TDeferredSampleLoading defer(cardChoice.Entry == nullptr);
      PutTracksOnGmCard(seq, *rack, sampler, bank);
    }
    if (!soundFont.empty() && (!sampler || !sampler->Banks.LastError.empty())) {
      refuseUnreadableBank();
      if (sampler) throw std::runtime_error(sampler->Banks.LastError);
    }
    gmVoices = SongVoiceNeed(seq);
    if (cardChoice.Chosen()) {
      PlayThroughCard(seq, *rack, cardChoice);
      if (cardChoice.Entry && cardChoice.Entry->Identity->Kind == TCardKind::Instrument) gmVoices = 0;
    }
  } else if (!soundFont.empty()) {
    if (!sampler) throw std::runtime_error(in + ": the project has no sampler engine");
    if (sampler->Banks.OpenBank(soundFont, 0, false) != 0) {
      refuseUnreadableBank();
      throw std::runtime_error(soundFont + ": " + sampler->Banks.LastError);
    }
  }
  if (const std::string said = midi ? "" : PlayPortTracksOnGmCard(seq, *rack, sampler, soundFont); !said.empty())
    std::fprintf(stderr, "zarvo-batch render: %s\n", said.c_str());
  TMasterSilenceWatch silence(*rack);
  TExportSettings s;
  s.FileName = out;
  s.Format = format;
  s.StartTick = 0;
  s.EndTick = seq.TrackMaster->SongEndTick();
  s.Tail = tailMs;
  s.MaxLengthMs = maxLengthMs;
  s.Threads = threads;
  if (maxLengthMs > 0 && ExportRenderLengthMs(seq, s) > static_cast<double>(maxLengthMs))
    throw std::runtime_error(in + ": the render would last " + RenderLengthText(ExportRenderLengthMs(seq, s)) +
                             ", longer than the limit of " + RenderLengthText(static_cast<double>(maxLengthMs)) +
                             " (--max-length)");
  using TClock = std::chrono::steady_clock;
  std::string stage;
  TClock::time_point started = TClock::now();
  int lastShown = -100;
  s.Progress = [&](const std::string& name, int percent, double seconds) {
    if (g_renderSignal) return false;
    if (name != stage) {
      stage = name;
      started = TClock::now();
      lastShown = -100;
    }
    if (percent / 25 != lastShown / 25 || (percent == 100 && lastShown != 100)) {
      const double wall = std::chrono::duration<double>(TClock::now() - started).count();
      // A stage that finished with the render (encoding runs beside it) has no speed of its own.
      if (wall >= 0.05)
        std::fprintf(stderr, "%-9s %3d%%  %.1f s of audio  %.1fx real time\n", name.c_str(), percent, seconds,
                     seconds / wall);
      else
        std::fprintf(stderr, "%-9s %3d%%  %.1f s of audio\n", name.c_str(), percent, seconds);
      lastShown = percent;
    }
    return true;
  };
  if (g_renderSignal) throw std::runtime_error(out + ": interrupted before the render; nothing was written");
  // A stopped render never takes the place of OUT: an old OUT stays, none is made.
  const bool written = ExportSequencerAudio(seq, s);
  if (const int signal = g_renderSignal) {
    if (written)
      std::fprintf(stderr, "zarvo-batch render: %s: interrupted by signal %d after it was written whole\n", out.c_str(),
                   signal);
    else
      std::fprintf(stderr, "zarvo-batch render: %s: interrupted by signal %d; nothing was written\n", out.c_str(),
                   signal);
    return 128 + signal;
  }
  if (!written) throw std::runtime_error(out + ": " + lastMessage());
  if (const std::string warning = silence.Warning(out, seq, sampler); !warning.empty()) std::fprintf(stderr, "zarvo-batch render: %s\n", warning.c_str());
  if (gmVoices > 0) {
    // A comparison at equal voices needs none stolen: the notes that found none free say so.
    int64_t withoutFree = 0;
    for (int32_t i = 0; i < rack->CardCount(); ++i)
      if (const auto* gm = dynamic_cast<const TMIDIMultiChannelSynth*>(rack->SlotAt(i).Card()))
        withoutFree += gm->NotesWithoutFreeVoice();
    std::fprintf(stderr, "zarvo-batch render: the General MIDI card had %d voices; %lld notes found none free\n",
                 gmVoices, static_cast<long long>(withoutFree));
  }
  return 0;
}

// Runs exe with args (no shell) and waits: its exit code, -1 when it did not
// run; its error output goes to errFile.
int RunChild(const std::string& exe, const std::vector<std::string>& args, const std::string& errFile) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  // The child's error output: a temporary file of the audition's folder.
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (started != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last line a file holds (a child's error output).
std::string LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// audition [--soundfont FILE] [--renderer EXE] [UNIT...]: each card rendered
// (through zarvo-batch render --card, or EXE's) and measured, one table row each.
int RunAudition(const std::vector<std::string>& args) {
  std::string soundFont, renderer = "/proc/self/exe";
  long keyStep = 1;
  std::vector<std::string> units;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--soundfont" && i + 1 < args.size()) soundFont = args[++i];
    else if (args[i] == "--renderer" && i + 1 < args.size()) renderer = args[++i];
    else if (args[i] == "--key-step" && i + 1 < args.size()) {
      char* end = nullptr;
      keyStep = std::strtol(args[++i].c_str(), &end, 10);
      if (args[i].empty() || *end || keyStep < 1 || keyStep > 12) throw std::runtime_error("audition: --key-step takes 1 to 12, not " + args[i]);
    } else if (!args[i].empty() && args[i][0] == '-')
      throw std::runtime_error("usage: audition [--soundfont FILE] [--renderer EXE] [--key-step N] [UNIT...]");
    else units.push_back(args[i]);
  }
  if (soundFont.empty()) soundFont = FindDefaultGMSoundFont();
  if (soundFont.empty() || !std::filesystem::is_regular_file(soundFont))
    throw std::runtime_error("audition: no General MIDI SoundFont found (use --soundfont FILE)");
  static constexpr TCardIdentity kMaster{.Unit = "MasterFX", .ClassName = "", .Kind = TCardKind::Effect,
                                         .DisplayName = "MasterFX"};
  std::vector<const TCardIdentity*> cards;
  if (units.empty()) {
    cards.push_back(&kMaster);
    for (const TCardEntry& e : RegisteredCards())
      if (e.Identity->Kind == TCardKind::Instrument || e.Identity->Kind == TCardKind::Effect) cards.push_back(e.Identity);
  }
  for (const std::string& u : units) {
    if (IsMasterUnit(u)) {
      cards.push_back(&kMaster);
      continue;
    }
    const TCardEntry* e = FindRegisteredCard(u);
    if (!e || (e->Identity->Kind != TCardKind::Instrument && e->Identity->Kind != TCardKind::Effect))
      throw std::runtime_error("audition: " + u + " is no instrument or effect card (see zarvo-batch cards)");
    cards.push_back(e->Identity);
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zarvo-audition-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct TRemove {
    fs::path Dir;
    ~TRemove() {
      std::error_code ec;
      fs::remove_all(Dir, ec);
    }
  } remove{dir};
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    // A temporary file of the audition's own folder.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const std::string instrumentSong = write("instrument.mid", audition::InstrumentSong());
  const std::string effectSong = write("effect.mid", audition::EffectSong());
  const std::string rangeSong = write("range.mid", audition::RangeSong(static_cast<int32_t>(keyStep)));
  const std::string input = write("input.wav", audition::SideInputWave());
  const std::string bank = (dir / "tone.mf2").string();
  if (!audition::WriteToneBank(bank)) throw std::runtime_error("audition: the tone bank could not be written");
  const std::string errFile = (dir / "stderr.txt").string();
  // The song's render, a card's or the General MIDI card's alone; the failure's last line.
  auto render = [&](const std::string& song, const std::vector<std::string>& extra, int32_t tailMs,
                    std::vector<float>& frames) -> std::string {
    const std::string out = (dir / "out.wav").string();
    std::vector<std::string> a = {"render", song, out, "--soundfont", soundFont, "--rate",
                                  std::to_string(audition::kRate), "--tail", std::to_string(tailMs)};
    a.insert(a.end(), extra.begin(), extra.end());
    if (RunChild(renderer, a, errFile) != 0) {
      const std::string said = LastLine(errFile);
      return said.empty() ? "the render failed" : said;
    }
    try {
      int32_t rate = 0;
      frames = ReadWaveFrames(out, rate);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  std::vector<float> reference;
  if (const std::string said = render(effectSong, {}, 2000, reference); !said.empty())
    throw std::runtime_error("audition: the General MIDI card's own render failed: " + said);
  std::printf("%s\n", audition::TableHeader().c_str());
  std::fflush(stdout);
  for (const TCardIdentity* id : cards) {
    const bool effect = id->Kind == TCardKind::Effect;
    std::vector<std::string> extra = {"--card", id->Unit};
    // An effect's own volume at unity: every card's stands at 90 of 127 (-3 dB)
    // when made, the General MIDI card's too, so at its default the level
    // against the input read the effect's fader, not what it does. The master
    // card is in the input's path as well.
    if (effect && id != &kMaster) extra.insert(extra.end(), {"--param", "0=127"});
    if (id->NeedsBank) extra.insert(extra.end(), {"--bank", bank});
    if (id->NeedsInput) extra.insert(extra.end(), {"--input", input});
    std::vector<float> frames;
    const std::string said =
        render(effect ? effectSong : instrumentSong, extra, effect ? 2000 : audition::kInstrumentTailMs, frames);
    audition::TFigures f;
    std::vector<std::string> faults;
    std::string worst = "-";
    if (said.empty()) {
      f = effect ? audition::MeasureEffect(frames, reference) : audition::MeasureInstrument(frames, id->Unpitched || id->Struck, id->StrikeTone);
      faults = audition::Faults(*id, f);
      // An instrument plays the range too, on a card of its own: its first note is the card's first.
      if (!effect) {
        std::vector<float> range;
        if (const std::string refused = render(rangeSong, extra, 1000, range); !refused.empty()) {
          faults.push_back("range render refused: " + refused);
        } else {
          const audition::TRangeResult r = audition::MeasureRange(*id, range, static_cast<int32_t>(keyStep));
          worst = r.Worst.Text();
          for (const std::string& t : audition::RangeFaults(r)) faults.push_back(t);
        }
      }
    } else {
      faults.push_back("render refused: " + said);
    }
    std::printf("%s\n", audition::TableRow(id->Unit, effect ? "effect" : "instrument", f, faults, worst).c_str());
    std::fflush(stdout);
  }
  return 0;
}

// skins [INDEX FILE]: the built-in card skins, or one of them written as a skin file.
int RunSkins(const std::vector<std::string>& args) {
  if (!Themes) throw std::runtime_error("the built-in skins were not built");
  if (args.empty()) {
    for (int i = 0; i < Themes->Count(); ++i) {
      const TSPTheme* theme = Themes->GetAItem(i);
      int styles = 0;
      for (const TSPThemeControlList* list : theme->ListsInFileOrder()) styles += list->Count();
      std::printf("%d\t%s\t%d styles\n", i, theme->Name.c_str(), styles);
    }
    return 0;
  }
  if (args.size() != 2) throw std::runtime_error("usage: skins [INDEX FILE]");
  char* end = nullptr;
  const long index = std::strtol(args[0].c_str(), &end, 10);
  if (args[0].empty() || *end || index < 0 || index >= Themes->Count())
    throw std::runtime_error("no built-in skin " + args[0] + " (0 to " + std::to_string(Themes->Count() - 1) + ")");
  Themes->GetAItem(static_cast<int>(index))->SaveToFile(args[1]);
  return 0;
}

// preset FILE: the kind, count and names of an edit-dialog preset file or bank.
int RunPreset(const std::vector<std::string>& args) {
  if (args.size() != 1) throw std::runtime_error("usage: preset FILE");
  std::fputs(DescribePresetFile(args[0]).c_str(), stdout);
  return 0;
}

// export-design IN.scd OUT.so: the design as a plug-in library.
int RunExportDesign(const std::vector<std::string>& args) {
  if (args.size() != 2 || !IsPluginExportName(args[1])) throw std::runtime_error("usage: export-design IN.scd OUT.so");
  RegisterDesignerModules();
  TSPMaster master;
  std::string error;
  if (!master.OpenDesign(args[0], &error)) throw std::runtime_error(args[0] + ": " + error);
  error = ExportDesignAsPlugin(master, args[1]);
  if (!error.empty()) throw std::runtime_error(error);
  std::printf("%s\n", args[1].c_str());
  return 0;
}

// One line per subcommand.
const TBatchCommand kCommands[] = {
    {"info", "info [FILE]", "without FILE: list the program folder and the start-up units; with FILE (.cmc .cmw .mid .rmi): summarise the song; .ccm: list a controller map or clip-composer parts; .cgv: a clip-composer groove; .mnv .map: the envelope or value map header; .pbs: a skin; .mosc: a universal-card oscillator preset; .marp .seq64: a step composer preset; .sqt: a sequencer theme; .wgxf: a peak file; .kbm: a PC key map; .lng: a language file; .ins: instrument definitions; envPortMap.env: the MIDI port map; .scd .sci: summarise the design; .dsc .scf: list the rack (a .cmc lists its rack too); .fxp .fxb .pch .spi .spf: the program, bank or sub-preset header and names; audio files (.wav .mp3 .ogg .aiff .flac ...): reader, formats, frames, loops and tags; sound banks (.sf2 .dls .mf2 .wbf): sample, instrument and preset counts, then \"bank:program name\" per preset with its key ranges", RunInfo},
    {"wave", "wave IN OUT [--op NAME[=ARGS]] [--range A:B]", "open the audio file IN as the wave editor does, run one pass (normalize reverse invert scale=L[,R] quantize=L[,R] noise=L[,R] fadein fadeout fade=A,B[,C,D] silence dc partial=MS xfade=S trim crop delete) over frames A to B (default all) and write OUT as its extension's type (.wav in IN's format, .mp3 through LAME, .ogg .oga .flac .aif .aiff .au .snd .caf .w64 through libsndfile; any other extension is refused)", RunWave},
    {"record", "record SECONDS OUT.wav [--tone HZ]", "record SECONDS of audio input through the song's recording path (an armed audio track, paced in real time) and write the take to OUT.wav through a temporary file in its folder (a link is written through and the file's mode kept; a write-protected OUT or folder is refused before recording); --tone feeds a sine instead of the silent input; a take cut off by a crash, or whose write to OUT was cut off, is recovered into Work/Wave/Recordings/ at the next start", RunRecord},
    {"plugins", "plugins [--timeout MS] [PATH...]", "probe each library (PATH a .so file or a folder searched below; default the VST folders) in a child process and print one line per library: path, then \"kind 1\", instrument or effect and the plug-in's name, or \"kind 0\" for a card library, or \"not recognised\" with the reason (a crash or a hang of the library ends only the child; --timeout: the time each child gets, default 10000 ms)", RunPlugins},
    {"cards", "cards", "list every card the rack can make, one per line: unit name, kind (instrument, effect, MIDI, host; the rack's own master card: master), display name, parameter count and what render --card needs besides the notes (--bank: a bank file of its own; --input: a WAV for its second input; -: nothing), separated by tabs; then every designer module (kind module: class name, display name, inputs, -)", RunCards},
    {"render", "render IN OUT [--soundfont FILE] [--rate HZ] [--tail MS] [--max-length TIME] [--threads N] [--card UNIT [--param INDEX=VALUE]... [--bank FILE] [--input FILE]]", "render a MIDI file (.mid .rmi: its tracks on one General MIDI card playing FILE, default the system GM SoundFont, drums on channel 10) or a project (.cmc .cmw: its own rack and banks; FILE replaces bank 0; a bank that does not read is refused; when no track reaches a card, the MIDI-port tracks play through a General MIDI card and a line says so) offline into OUT by its extension: .wav 16-bit PCM, .mp3 LAME, .ogg Vorbis, .flac 16-bit; rate HZ (default 44100); after the song's end its last notes are released and ring out: at least MS (default 2000), then until the sound stays below -90 dBFS for 100 ms, at most 30 s; --threads N: the threads the render may use (1..64, default every core; the file is the same to the bit with any N); a render longer than TIME (seconds, or with s m h d; default 24h; 0 no limit) is refused before anything is written, and one that outgrows the disk stops; a line per stage on stderr; a render that is silent throughout warns; on failure one line and no OUT; SIGINT or SIGTERM stops it without writing OUT (an existing OUT stays as it was), no temporary file left, exit code 128 + the signal; --card UNIT (a MIDI file only; units as zarvo-batch cards lists them): the tracks play through a new card of that unit instead of the General MIDI card, or, for an effect unit, the General MIDI card plays into it, or, for a MIDI unit, the tracks play into it and the notes it sends play on the General MIDI card, or, for MasterFX, the General MIDI card plays through the rack's master card with its settings; --param INDEX=VALUE (repeatable) sets that card's parameter first, in the parameter's own units; --bank FILE gives a sampler card that plays a bank of its own (Jorvex2, Mireval) that bank file, which it needs; --input FILE plays a WAV (at the render's rate, in a loop) into the second input of a card that needs one (a vocoder's carrier, the convolver's impulse); an unknown unit, a host card, a parameter the card lacks, a value outside its range, a card without the --bank or --input it needs, a bank or an input for a card without one, a bank that does not read or an input that is no WAV at the render's rate is refused before anything is written", RunRender},
    {"audition", "audition [--soundfont FILE] [--renderer EXE] [--key-step N] [UNIT...]", "render every instrument and effect card (or each UNIT; MasterFX the master card) through render --card at 44100 Hz and print a table, tab-separated, a header line then one line per card: unit, kind, pitch error in cents (the worst of keys 48, 69, 84), RMS of a held A4, peak of a four-note chord at velocity 127, DC, non-harmonic energy above 16 kHz against the whole, the peak 5 s after the last note-off (an effect: the last 10 ms before its output ends), velocity 127 against 32 (dB), an effect's level against its input (dB), the range's worst note (an instrument: \"key K velocity V: \" and its figure; an effect: -), and the figures outside the card's limits (- none); an instrument plays held notes, a velocity ramp and the chord, then, on a new card, the range: its first note, held notes on every key (--key-step N: every Nth, 1..12) from 36 to 96 at velocities 40, 64, 100 and 127, each after one at another key, and four-note chords at velocity 127 low, in the middle and high, each note held to the limits (its first half second above -45 dBFS at velocity 64 and up, velocity 64 within 24 dB of 127, in tune within 10 cents but for a card that plays a bank's samples, DC under -50 dBFS, under full scale), an effect takes the General MIDI card's notes, its own volume at unity (FILE, default the system GM SoundFont; a card with a second input gets noise there, one with a bank of its own a sine bank); --renderer EXE renders with another zarvo-batch (another build's, to compare)", RunAudition},
    {"skins", "skins [INDEX FILE]", "list the built-in card skins (index, name, style count); with INDEX and FILE write that skin as a skin file (the record \"SPTT\"), through a temporary file so a failed write keeps the old FILE", RunSkins},
    {"preset", "preset FILE", "list an edit-dialog preset file (.pst) or bank (event limiter, quantize, chord sequence): the kind, the count and a line per preset (event limiter: the operation code, then the name)", RunPreset},
    {"export-design", "export-design IN.scd OUT.so", "write the design IN as a VST plug-in library OUT (a copy of the plug-in core zarvo-design-core.so from lib/zarvo/ beside the program, or $ZARVO_DESIGN_CORE, with the design appended); without the core nothing is written and the command fails naming it; the file is written through a temporary file, so a failed write keeps the old OUT", RunExportDesign},
    {"convert", "convert IN OUT", "open IN (.cmc .cmw .mid .rmi) and write OUT by its extension (.cmc project, .mid MIDI file); a sound bank IN (.sf2 .dls .mf2 .wbf) is written as .sf2 or .mf2/.wbf", RunConvert},
};

void PrintHelp() {
  std::printf("Usage: zarvo-batch COMMAND [ARGS...]\n\nCommands:\n");
  std::printf("  %-28s %s\n", "--version", "print the program's version text");
  std::printf("  %-28s %s\n", "--help", "list the commands");
  for (const auto& c : kCommands)
    if (c.Name) std::printf("  %-28s %s\n", c.Usage, c.Help);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp();
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf("Zarvo %s\n", ZARVO_VERSION_TEXT);
    return 0;
  }
  // Before any start-up: the child loads unknown code and touches nothing of ours.
  if (cmd == "probe-plugin") RunProbePlugin(argc, argv);
  if (cmd == "--help" || cmd == "-h") {
    PrintHelp();
    return 0;
  }
  const TBatchCommand* command = nullptr;
  for (const auto& c : kCommands)
    if (c.Name && cmd == c.Name) command = &c;
  if (!command) {
    std::fprintf(stderr, "zarvo-batch: unknown command '%s' (see --help)\n", cmd.c_str());
    return 2;
  }
  HeadlessUiServices ui;
  ui.EchoToStderr = true;
  InstallUiServices(&ui);
  // The same start-up units as the program, minus windows; a batch run may
  // work beside a running program, so it takes no single-instance lock and
  // writes no settings.
  SetBatchRun(true);
  if (!InitWholeSystemHeadless()) {
    std::fprintf(stderr, "zarvo-batch: start-up failed\n");
    InstallUiServices(nullptr);
    return 1;
  }
  int rc = 1;
  if (!IsExistingFolder(DataFolders().SystemFolder)) {
    std::fprintf(stderr, "zarvo-batch: cannot create the program folder '%s'\n", DataFolders().ProgramFolder.c_str());
  } else {
    try {
      rc = command->Run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zarvo-batch %s: %s\n", command->Name, e.what());
      rc = 1;
    }
  }
  ShutdownWholeSystemHeadless();
  InstallUiServices(nullptr);
  return rc;
}
