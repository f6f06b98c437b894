/*
 * Keeps a bank's sample, instrument and preset lists: lookup, import, copy, sorting, deletion and
 * stereo splitting, followed by the editing steps that go through audio files and a wave editor.
 * Slots in a list may be empty, so loops test each item. Deleting a sample or an instrument first
 * removes the zones that point at it, one level up. The editing functions load audio into a
 * scratch sample, bring it into the list under the audio lock, and end a successful edit with
 * Notify.
 */
#include "sampler/BankList.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SampleImport.h"
#include "sampler/SamplerEngine.h"

namespace {

// The cast matters: tolower is undefined for negative values, which bytes above 127 have where
// char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool NameLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

// ---- samples ------------------------------------------------------------------------------
void TSBSample::CopyFrom(const TSBSample& source) {
  // The Header includes SampleId, so a copy meant for a list that holds the source's number needs
  // a new one, as ImportSample gives it.
  Header = source.Header;
  WaveHeader = source.WaveHeader;
  Data = source.Data;
}

// SampleId is left out of the comparison, so the same sound under another number still counts as
// equal.
bool TSBSample::SameAs(const TSBSample& other) const {
  if (this == &other) return true;
  const TSBSampleHeader& a = Header;
  const TSBSampleHeader& b = other.Header;
  if (a.Length != b.Length || a.LoopStart != b.LoopStart || a.LoopEnd != b.LoopEnd || a.Scale != b.Scale ||
      a.RootKey != b.RootKey || a.LoopType != b.LoopType || a.PitchCorrection != b.PitchCorrection ||
      a.SampleType != b.SampleType || a.SampleLink != b.SampleLink)
    return false;
  if (TrimText(Name()) != TrimText(other.Name())) return false;
  size_t n = a.Length;
  // The comparison below reads n values from both buffers, so a buffer shorter than Length is
  // settled here by size alone.
  if (Data.size() < n || other.Data.size() < n) return Data.size() == other.Data.size();
  // Values past Length are ignored. SplitStereo leaves such a tail, as it halves Length but not
  // the buffer.
  return std::equal(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(n), other.Data.begin());
}

int TSBSamples::IndexOfId(int32_t sampleId) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i) && Get(i)->Header.SampleId == sampleId) return i;
  return -1;
}

TSBSample* TSBSamples::FindByName(const std::string& name) const {
  std::string key = Lower(name);
  for (const auto& s : Items_)
    if (s && Lower(s->Name()) == key) return s.get();
  return nullptr;
}

// Numbers run from 1 to 32000, which also fits the 16-bit SampleLink. Duplicates take up one
// number and those out of range none, so free is exact and the drawing loop has something to find.
int32_t TSBSamples::NewSampleId() const {
  constexpr int32_t kMaxId = 32000;
  std::vector<bool> used(kMaxId + 1, false);
  int free = kMaxId;
  for (const auto& s : Items_) {
    int32_t id = s ? s->Header.SampleId : 0;
    if (id >= 1 && id <= kMaxId && !used[static_cast<size_t>(id)]) {
      used[static_cast<size_t>(id)] = true;
      --free;
    }
  }
  // Drawing until a free number turns up never ends on a full bank.
  if (free == 0) throw EStreamError("The bank holds 32000 samples: no sample number is free");
  static std::mt19937 random{std::random_device{}()};
  for (;;) {
    int32_t id = std::uniform_int_distribution<int32_t>(1, kMaxId)(random);
    if (!used[static_cast<size_t>(id)]) return id;
  }
}

bool TSBSamples::HasStereo() const {
  for (const auto& s : Items_)
    if (s && s->Channels() > 1) return true;
  return false;
}

TSBSample* TSBSamples::FindEqual(const TSBSample& sample) const {
  for (const auto& s : Items_)
    if (s && s->SameAs(sample)) return s.get();
  return nullptr;
}

TSBSample* TSBSamples::ImportSample(const TSBSample* sample) {
  // A sample already in this list gives null, but one equal to a listed sample gives that listed
  // sample, so callers can share it instead of storing it twice.
  if (!sample || IndexOf(sample) >= 0) return nullptr;
  if (TSBSample* equal = FindEqual(*sample)) return equal;
  // Drawn before Add, so that a full bank throws with the list unchanged.
  int32_t id = NewSampleId();
  TSBSample* copy = Add();
  copy->CopyFrom(*sample);
  copy->Header.SampleId = id;
  return copy;
}

void TSBSamples::SortByName() {
  std::stable_sort(Items_.begin(), Items_.end(), [](const auto& a, const auto& b) {
    return NameLess(a ? a->Name() : std::string(), b ? b->Name() : std::string());
  });
}

bool TSBSamples::DeleteSample(TSBSample* sample) {
  if (!sample) return false;
  // Zones hold plain pointers to the sample, so they have to go before Delete frees it.
  if (Bank) Bank->Instruments.RemoveSampleZones(sample);
  int i = IndexOf(sample);
  if (i >= 0) Delete(i);
  return true;
}

bool TSBSamples::PurgeUnused() {
  bool any = false;
  for (auto& s : Items_) {
    // Without a Bank no sample counts as used, and the whole list is emptied.
    if (s && !(Bank && Bank->Instruments.UsesSample(s.get()))) {
      s.reset();
      any = true;
    }
  }
  // Packed once after the loop, since taking entries out inside it would upset the iteration.
  Pack();
  return any;
}

// Turns an interleaved stereo sample into two mono ones: s keeps the left channel in place and a
// new sample r takes the right. It rewrites Data that voices may be playing, so the editing
// functions stop them and hold the audio lock around it.
bool TSBSamples::SplitStereo(TSBSample* s, bool makeZones) {
  if (!s || s->Channels() < 2) return false;
  // The only free number may be missing, in which case this throws before s or the list is
  // touched.
  int32_t id = NewSampleId();
  TSBSample* r = Add();
  uint32_t half = s->Header.Length / 2;
  r->Header.Length = half;
  r->SetFormat(1, s->SampleRate());
  r->AllocateData();
  // Working in place is possible because step k reads at 2k and 2k + 1 and writes at k, never
  // ahead of the reading. With Length 8, half is 4: r gets values 1, 3, 5, 7 and s gets 0, 2, 4,
  // 6.
  for (uint32_t k = 0; k < half; ++k) {
    r->Data[k] = s->Data[2 * k + 1];
    s->Data[k] = s->Data[2 * k];
  }
  // Clears the stale second half. The buffer keeps its size, so Header.Length and not Data.size()
  // tells where the sample ends.
  std::fill(s->Data.begin() + half, s->Data.end(), int16_t{0});
  s->Header.Length = half;
  // Gives s the one-channel format that SetFormat built for r, at the same rate.
  s->WaveHeader = r->WaveHeader;
  std::string name = s->Name();
  s->SetName(name + "(L)");
  r->SetName(name + "(R)");
  r->Header.SampleId = id;
  r->Header.RootKey = s->Header.RootKey;
  r->Header.PitchCorrection = s->Header.PitchCorrection;
  r->Header.LoopType = s->Header.LoopType;
  r->Header.LoopStart = s->Header.LoopStart;
  r->Header.LoopEnd = s->Header.LoopEnd;
  r->Header.Scale = s->Header.Scale;
  // SoundFont sample types: 4 is a left and 2 a right channel. Each half's SampleLink then holds
  // the other's SampleId.
  s->Header.SampleType = 4;
  r->Header.SampleType = 2;
  s->Header.SampleLink = static_cast<int16_t>(r->Header.SampleId);
  r->Header.SampleLink = static_cast<int16_t>(s->Header.SampleId);
  if (makeZones && Bank) Bank->Instruments.AddRightChannelZones(s, r);
  if (Bank) Bank->Changed();
  return true;
}

bool TSBSamples::SplitAllStereo(bool makeZones) {
  // The count is taken first because SplitStereo appends the right halves, which need no visit.
  int n = Count();
  for (int i = 0; i < n; ++i)
    if (Get(i) && Get(i)->Channels() > 1) SplitStereo(Get(i), makeZones);
  return true;
}

void TSBSamples::ApplyLoopTypesToZones() {
  if (!Bank) return;
  for (const auto& ins : Bank->Instruments) {
    if (!ins) continue;
    for (const auto& z : *ins) {
      // Zones with a loop type of their own are left alone. Those filled in here become such
      // zones, so a later change to the sample's loop type no longer reaches them through this
      // call.
      if (!z || !z->Sample || z->Generators.OwnLoopType != 0) continue;
      z->Generators.OwnLoopType = 1;
      z->Generators.ZoneLoopType = z->Sample->Header.LoopType;
    }
  }
}

// ---- instruments ----------------------------------------------------------------------------
bool TSBInstruments::DeleteInstrument(TSBInstrument* instrument) {
  if (!instrument) return false;
  // Same order as for samples: preset zones point at the instrument and must be gone before it is
  // freed.
  if (Bank) Bank->Presets.RemoveInstrumentZones(instrument);
  int i = IndexOf(instrument);
  if (i >= 0) Delete(i);
  return true;
}

void TSBInstruments::RemoveSampleZones(const TSBSample* sample) {
  for (auto& ins : Items_)
    if (ins) ins->RemoveSampleZones(sample);
}

bool TSBInstruments::UsesSample(const TSBSample* sample) const {
  for (const auto& ins : Items_)
    if (ins && ins->UsesSample(sample)) return true;
  return false;
}

void TSBInstruments::AddRightChannelZones(const TSBSample* left, TSBSample* right) {
  for (auto& ins : Items_)
    if (ins) ins->AddRightChannelZones(left, right);
}

TSBInstrument* TSBInstruments::ImportInstrument(const TSBInstrument* instrument) {
  if (!instrument || IndexOf(instrument) >= 0) return nullptr;
  TSBInstrument* n = Add();
  n->CopyFrom(instrument, false);
  return n;
}

TSBInstrument* TSBInstruments::InsertCopy(const TSBInstrument* source, int index) {
  if (!source) return nullptr;
  auto n = std::make_unique<TSBInstrument>(Bank);
  TSBInstrument* p = n.get();
  // An index outside the list appends: with 3 instruments, 1 inserts there, while 3 or -1 adds at
  // the end. The objects themselves don't move, so source stays valid even when it belongs to this
  // list.
  if (index >= 0 && index < Count())
    Insert(index, std::move(n));
  else
    Append(std::move(n));
  p->CopyFrom(source, true);
  return p;
}

void TSBInstruments::SortByName() {
  // Empty slots compare as empty names and so come first; equal names keep their order.
  std::stable_sort(Items_.begin(), Items_.end(), [](const auto& a, const auto& b) {
    return NameLess(a ? a->Name : std::string(), b ? b->Name : std::string());
  });
}

// ---- presets ------------------------------------------------------------------------------------
bool TSBPresets::DeletePreset(TSBPreset* preset) {
  int i = IndexOf(preset);
  if (i >= 0) Delete(i);
  return true;
}

void TSBPresets::RemoveInstrumentZones(const TSBInstrument* instrument) {
  for (auto& p : Items_)
    if (p) p->RemoveInstrumentZones(instrument);
}

void TSBPresets::CollectUsedInstruments(std::vector<TSBInstrument*>& list) const {
  for (const auto& p : Items_)
    if (p) p->CollectInstruments(list);
}

namespace {
// One body for both InsertCopy overloads; the type of source picks the matching
// TSBPreset::CopyFrom.
template <class Source>
TSBPreset* InsertPresetCopy(TSBPresets& list, const Source* source, int index) {
  if (!source) return nullptr;
  auto n = std::make_unique<TSBPreset>(list.Bank);
  TSBPreset* p = n.get();
  if (index >= 0 && index < list.Count())
    list.Insert(index, std::move(n));
  else
    list.Append(std::move(n));
  p->CopyFrom(source, true);
  return p;
}
}  // namespace

TSBPreset* TSBPresets::InsertCopy(const TSBPreset* source, int index) { return InsertPresetCopy(*this, source, index); }
TSBPreset* TSBPresets::InsertCopy(const TSBInstrument* source, int index) {
  return InsertPresetCopy(*this, source, index);
}

void TSBPresets::SortByName() {
  std::stable_sort(Items_.begin(), Items_.end(), [](const auto& a, const auto& b) {
    return NameLess(a ? a->Name : std::string(), b ? b->Name : std::string());
  });
}

void TSBPresets::SortByBankAndProgram() {
  std::stable_sort(Items_.begin(), Items_.end(), [](const auto& a, const auto& b) {
    // Empty slots go last. Two empty ones compare as equal, which the sort needs for a consistent
    // order.
    if (!a || !b) return static_cast<bool>(a) && !b;
    if (a->MidiBank != b->MidiBank) return a->MidiBank < b->MidiBank;
    // Compared as signed, so a Program of 65535 counts as -1 and sorts before 0.
    return static_cast<int16_t>(a->Program) < static_cast<int16_t>(b->Program);
  });
}

// Numbers presets in their present list order, with bank 128 counted apart. There programs rise to
// 127 and further presets all get 127. Elsewhere they run from 0 to 126: the 127th preset gets
// bank 0, program 126, and the 128th bank 1, program 0.
void TSBPresets::Renumber(bool resort) {
  int bank = 0, program = 0, drum = 0;
  for (auto& p : Items_) {
    if (!p) continue;
    if (p->MidiBank == 128) {
      p->Program = static_cast<uint16_t>(drum);
      if (drum < 127) ++drum;
    } else {
      p->MidiBank = static_cast<int16_t>(bank);
      p->Program = static_cast<uint16_t>(program);
      if (++program == 127) {
        ++bank;
        program = 0;
      }
    }
  }
  if (resort) SortByBankAndProgram();
}

// ---- editing through files and the wave editor -----------------------------------------------
namespace {

// A context without the callback counts as stopped.
bool Stopped(const TBankEditContext& c) { return !c.CheckStopped || c.CheckStopped(); }

void Notify(TSamplerBank* bank, const TBankEditContext& c) {
  if (bank) {
    // The lock covers only Changed and is released before the engine is told.
    TAudioLockGuard lock;
    bank->Changed();
  }
  if (c.Engine) c.Engine->NotifyBanksChanged();
}

bool FileThere(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

// Exchanges contents and not objects, so zones pointing at sample stay valid. The Header goes
// along with its SampleId, which is why callers have scratch imported under the sample's own
// number. Afterwards scratch holds the old audio.
void SwapSampleAudio(TSBSample& sample, TSBSample& scratch, TSamplerEngine* engine) {
  TAudioLockGuard lock;
  // Voices stop before the data changes: none reads past a shorter new sample.
  if (engine) engine->StopVoices();
  std::swap(sample.Header, scratch.Header);
  std::swap(sample.WaveHeader, scratch.WaveHeader);
  sample.Data.swap(scratch.Data);
}

bool ImportSampleFiles(TSBSamples& samples, const TBankEditContext& context, std::vector<std::string> files,
                       bool normalize) {
  if (files.empty()) {
    std::string name;
    if (!Ui().OpenFileDialog("Select a wave file ...", "Audio files (*.wav *.flac *.ogg *.mp3 *.aif *.aiff)", name) ||
        name.empty()) {
      Notify(samples.Bank, context);
      return false;
    }
    files.push_back(name);
    // The answer replaces the normalize argument, which counts only when the caller names the
    // files.
    normalize = Ui().ConfirmYesNo(
        "Normalize sample/s on import?\r\nThis makes the sample/s have maximum amplitude (preferred).\r\nIt will not "
        "affect the original sample/s ...");
  }
  bool any = false;
  for (const auto& file : files) {
    // Read whole before the list changes: a refused file adds nothing.
    TSBSample scratch(&samples);
    // A file that fails is skipped and the rest still go in; the result is true if at least one
    // did.
    if (ImportSampleFile(scratch, file, true, normalize, 0) < 0) continue;
    auto sample = std::make_unique<TSBSample>(&samples);
    sample->Header = scratch.Header;
    sample->WaveHeader = scratch.WaveHeader;
    sample->Data.swap(scratch.Data);
    // Taken per file and only for the append, so reading and converting audio doesn't hold up
    // playback.
    TAudioLockGuard lock;
    samples.Append(std::move(sample));
    any = true;
  }
  // In a SoundFont bank stereo samples are stored as linked mono pairs. The false means that no
  // zones are made for the right halves.
  if (any && samples.Bank && samples.Bank->GetKind() == TSBBankKind::SoundFont) {
    TAudioLockGuard lock;
    if (context.Engine) context.Engine->StopVoices();
    samples.SplitAllStereo(false);
  }
  Notify(samples.Bank, context);
  return any;
}

bool ReplaceSampleFromFile(TSBSamples& samples, TSBSample* sample, const TBankEditContext& context,
                           std::string fileName, bool normalize) {
  if (!sample) return false;
  if (fileName.empty()) {
    if (!Ui().OpenFileDialog("Replacing Sample...", "Audio files (*.wav *.flac *.ogg *.mp3 *.aif *.aiff)",
                             fileName) ||
        fileName.empty())
      return false;
    normalize = Ui().ConfirmYesNo("Normalize sample?\r\n");
  }
  TSBSample scratch(&samples);
  if (ImportSampleFile(scratch, fileName, false, normalize, sample->Header.SampleId) <= 0) return false;
  SwapSampleAudio(*sample, scratch, context.Engine);
  // Frees the old audio at once, outside the lock, instead of keeping it through the split.
  scratch.Data.clear();
  scratch.Data.shrink_to_fit();
  if (samples.Bank && samples.Bank->GetKind() == TSBBankKind::SoundFont) {
    TAudioLockGuard lock;
    if (context.Engine) context.Engine->StopVoices();
    samples.SplitAllStereo(false);
  }
  Notify(samples.Bank, context);
  return true;
}

bool NewSampleFromWaveEditor(TSBSamples& samples, const TBankEditContext& context) {
  if (!Stopped(context) || !context.NewWaveEditor) return false;
  std::unique_ptr<TSampleWaveEditor> editor = context.NewWaveEditor();
  if (!editor || !editor->NewFile(1, 44100, 16) || !editor->EditModal()) return false;
  std::string file = editor->FileName();
  // The name is copied first, as closing the editor destroys its owner; the editor is gone before
  // its file is imported.
  editor.reset();
  return ImportSampleFiles(samples, context, {file}, false);
}

bool EditSampleInWaveEditor(TSBSamples& samples, int index, const TBankEditContext& context) {
  if (!Stopped(context) || !context.NewWaveEditor) return false;
  TSBSample* sample = samples.Get(index);
  if (!sample) return false;
  std::string name = TrimText(sample->Name());
  std::string temp = context.TempFolder + name + ".wav";
  // Looks for an unused name: "Kick.wav", then "Kick1.wav", "Kick2.wav" and so on.
  for (int n = 1; FileThere(temp); ++n) temp = context.TempFolder + name + std::to_string(n) + ".wav";
  // Deletes the temporary file on each way out, exceptions included. Being set up before the
  // export, it also catches a partly written file.
  struct TRemove {
    std::string Name;
    ~TRemove() { ::unlink(Name.c_str()); }
  } removeTemp{temp};
  if (!ExportSampleById(samples, sample->Header.SampleId, false, temp)) return false;
  std::unique_ptr<TSampleWaveEditor> editor = context.NewWaveEditor();
  if (!editor || !editor->OpenFile(temp) || !editor->EditModal()) return false;
  std::string edited = editor->FileName();
  editor.reset();
  TSBSample scratch(&samples);
  // Anything but the sample's own number counts as failure, and the sample is still unchanged at
  // this point.
  if (ImportSampleFile(scratch, edited, false, false, sample->Header.SampleId) != sample->Header.SampleId) return false;
  SwapSampleAudio(*sample, scratch, context.Engine);
  if (samples.Bank && samples.Bank->GetKind() == TSBBankKind::SoundFont && samples.HasStereo()) {
    // Asked before the lock is taken, or audio would wait for the user. The answer applies to
    // every stereo sample in the list, as SplitAllStereo goes through them all.
    bool zones = Ui().ConfirmYesNo("Create new right channel instrument zones for edited stereo sample?");
    TAudioLockGuard lock;
    if (context.Engine) context.Engine->StopVoices();
    samples.SplitAllStereo(zones);
  }
  if (samples.Bank) samples.Bank->Modified = true;
  Notify(samples.Bank, context);
  return true;
}

bool ExportSampleById(TSBSamples& samples, int32_t sampleId, bool showDialog, const std::string& fileName) {
  TSBSample* s = samples.FindById(sampleId);
  return s && ExportSampleToWave(*s, showDialog, fileName);
}
