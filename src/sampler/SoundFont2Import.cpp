#include "sampler/SoundFont2Import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/SampleConvert.h"
#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "dsp/DSPCurves.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2.h"
#include "song/xsStreamUtils.h"

namespace {

// Sample lengths may sum to a little more than the data itself.
constexpr uint64_t kMaxExtraSampleWords = uint64_t{1} << 20;
// Far above any General MIDI bank (FluidR3 needs a few thousand).
constexpr uint64_t kMaxZoneCombinations = 500000;

float Limit(double v, double lo, double hi) { return static_cast<float>(std::clamp(v, lo, hi)); }

int32_t Ms(int16_t tc) { return RoundToInt(TimecentsToMs(tc)); }

float LfoRate(int16_t cents) { return FreqToNoteSingle(AbsCentsToHz(cents)); }

std::string Text(const std::string& raw) { return TrimControl(Cp1252ToUtf8(raw)); }

// The four address offsets of an instrument zone, each with its "given" mark.
struct TOffsets {
  int64_t Value[4] = {0, 0, 0, 0};  // start, end, start-loop, end-loop
  bool Given[4] = {false, false, false, false};
  void Add(int which, int64_t v) {
    Value[which] += v;
    Given[which] = true;
  }
};

bool ApplyOffset(TOffsets& o, const TsfGenList& gen) {
  int16_t a = gen.Signed();
  using enum TSfGen;
  switch (gen.Gen()) {
    case StartOffset: o.Add(0, a); return true;
    case StartCoarseOffset: o.Add(0, int64_t{a} * 32768); return true;
    case EndOffset: o.Add(1, a); return true;
    case EndCoarseOffset: o.Add(1, int64_t{a} * 32768); return true;
    case StartLoopOffset: o.Add(2, a); return true;
    case StartLoopCoarseOffset: o.Add(2, int64_t{a} * 32768); return true;
    case EndLoopOffset: o.Add(3, a); return true;
    case EndLoopCoarseOffset: o.Add(3, int64_t{a} * 32768); return true;
    default: return false;
  }
}

int32_t ClampTo(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, hi)); }

// The 15 values after the end lead from the sample into silence.
void SmoothTail(int16_t* d, int64_t n) {
  if (n <= 1) return;
  for (int k = 1; k <= 8; ++k) d[n + k - 1] = static_cast<int16_t>(RoundToInt((1 - k * 0.125) * d[n - 1]));
  double y2 = d[n - 2], y1 = d[n - 1];
  for (int64_t j = n; j <= n + 14; ++j) {
    double v = Interpolate6(0.5, y2, y1, d[j], d[j + 1], d[j + 2], d[j + 3]);
    v = std::clamp(v, -32768.0, 32767.0);
    y2 = y1;
    y1 = v;
    d[j] = static_cast<int16_t>(RoundToInt(v));
  }
}

// One sample's values: where they start in the stream and how many the file holds.
struct TSampleSource {
  int16_t* Values;  // Length + guard values
  int64_t Pos;
  uint32_t Length;
};

// Zeroes what the file did not hold and the guard values, then leads the end
// into silence. Touches the values only, never the sample's header.
void FinishSample(const TSampleSource& src, size_t got) {
  int16_t* d = src.Values;
  std::fill(d + got, d + src.Length + kSampleGuardValues, int16_t{0});
  SmoothTail(d, src.Length);
}

// The file a stream reads, opened once more for reads at any position (each
// reader thread its own place in it); -1 when the stream is no file or the file
// under its name is no longer the one it reads.
int OpenForPositionedReads(TStream& stream) {
  if (!dynamic_cast<TFileStream*>(&stream) || stream.Name().empty()) return -1;
  const int fd = ::open(stream.Name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != stream.GetSize()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

size_t ReadAt(int fd, void* buffer, size_t bytes, int64_t pos) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, bytes - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::atomic<bool> gDeferredSampleLoading{false};

// Large banks are read by a few threads at once: most of a load is the kernel
// handing out fresh pages, which scales with the threads that touch them.
constexpr uint64_t kBytesPerReader = uint64_t{24} << 20;
constexpr unsigned kMaxReaders = 4;

// Fills every sample's values and guards. From a file, other threads read
// most of them while the caller goes on with the rest of the bank, touching
// no sample's values; Finish (or the end of the object) reads the caller's
// share and waits for the others. Each value is written by exactly one thread.
class TSampleValueReader {
 public:
  TSampleValueReader(TStream& stream, std::vector<TSampleSource> sources) : Sources_(std::move(sources)) {
    if (Sources_.empty()) return;  // every sample waits in the file
    Fd_ = OpenForPositionedReads(stream);
    if (Fd_ < 0) {
      ReadThroughStream(stream);
      return;
    }
    uint64_t total = 0;
    for (const TSampleSource& src : Sources_) total += 2 * uint64_t{src.Length};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto readers =
        static_cast<unsigned>(std::clamp<uint64_t>(total / kBytesPerReader, 1, std::min(kMaxReaders, cores)));
    // Runs of samples of about equal bytes; the last run is the caller's.
    std::vector<size_t> cuts{0};
    uint64_t sum = 0;
    for (size_t k = 0; k < Sources_.size() && cuts.size() < readers; ++k) {
      sum += 2 * uint64_t{Sources_[k].Length};
      if (sum * readers >= total * cuts.size()) cuts.push_back(k + 1);
    }
    for (size_t r = 0; r + 1 < cuts.size(); ++r) {
      try {
        Threads_.emplace_back([this, from = cuts[r], to = cuts[r + 1]] { ReadRange(from, to); });
      } catch (const std::system_error&) {
        break;  // no more threads: the caller reads the rest
      }
      Own_ = cuts[r + 1];
    }
  }
  ~TSampleValueReader() { Finish(); }
  TSampleValueReader(const TSampleValueReader&) = delete;
  TSampleValueReader& operator=(const TSampleValueReader&) = delete;

  void Finish() {
    if (Fd_ < 0) return;
    ReadRange(Own_, Sources_.size());
    for (std::thread& t : Threads_) t.join();
    Threads_.clear();
    ::close(Fd_);
    Fd_ = -1;
  }

 private:
  void ReadThroughStream(TStream& stream) {
    const int64_t resume = stream.GetPosition();
    for (const TSampleSource& src : Sources_) {
      size_t got = 0;
      if (src.Length) {
        stream.SetPosition(src.Pos);
        got = stream.Read(src.Values, size_t{src.Length} * 2) / 2;
      }
      FinishSample(src, got);
    }
    stream.SetPosition(resume);
  }
  void ReadRange(size_t from, size_t to) const {
    for (size_t k = from; k < to; ++k) {
      const TSampleSource& src = Sources_[k];
      const size_t got = src.Length ? ReadAt(Fd_, src.Values, size_t{src.Length} * 2, src.Pos) / 2 : 0;
      FinishSample(src, got);
    }
  }

  std::vector<TSampleSource> Sources_;
  std::vector<std::thread> Threads_;
  size_t Own_ = 0;  // the caller's run starts here
  int Fd_ = -1;
};

bool SameModulator(const TSBModulator& a, const TSBModulator& b) {
  return a.Source == b.Source && a.Destination == b.Destination && a.AmountSource == b.AmountSource;
}

// The modulators of bag b: the global zone's, each replaced by the same
// modulator of the zone itself. Within one zone the first of two same ones
// counts. A bag whose range is reversed or leaves the records (a malformed
// list) adds none of its own; the terminal record is never a modulator.
std::vector<TSBModulator> BagModulators(const std::vector<TsfBag>& bags, const std::vector<TsfModList>& mods,
                                        uint32_t b, const std::vector<TSBModulator>* global) {
  std::vector<TSBModulator> own;
  const size_t usable = mods.empty() ? 0 : mods.size() - 1;
  const size_t lo = bags[b].ModIndex, hi = std::min<size_t>(bags[b + 1].ModIndex, usable);
  for (size_t k = lo; k < hi; ++k) {
    const TsfModList& r = mods[k];
    const TSBModulator m{r.SrcOper, r.DestOper, r.Amount, r.AmtSrcOper, r.TransOper};
    if (std::none_of(own.begin(), own.end(), [&](const TSBModulator& o) { return SameModulator(o, m); }))
      own.push_back(m);
  }
  if (!global) return own;
  std::vector<TSBModulator> all;
  for (const TSBModulator& g : *global)
    if (std::none_of(own.begin(), own.end(), [&](const TSBModulator& o) { return SameModulator(o, g); }))
      all.push_back(g);
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

bool Refuse(TSamplerBank& bank, TStream& stream, const std::string& why) {
  std::string name = stream.Name().empty() ? bank.FileName : stream.Name();
  bank.LastError = name.empty() ? why : "\"" + name + "\": " + why;
  ShowErrorMessage(bank.LastError);
  return false;
}

// What a generator means alike in an instrument zone and a preset zone.
void ApplySharedGenerator(TSBZoneGenerators& g, const TsfGenList& gen) {
  const int16_t a = gen.Signed();
  using enum TSfGen;
  switch (gen.Gen()) {
    case ModLfoToPitch: g.Lfo1ToPitch = a / 100.0f; break;
    case VibLfoToPitch: g.Lfo2ToPitch = a / 100.0f; break;
    case ModEnvToPitch: g.Env2ToPitch = a / 100.0f; break;
    case FilterQ: g.Filter1Q = Limit(a / 960.0, 0, 0.999); break;
    case ModLfoToFilterCutoff: g.Filter1Lfo1ToCutoff = a / 100.0f; break;
    case ModEnvToFilterCutoff: g.Filter1Env2ToCutoff = a / 100.0f; break;
    case ModLfoToVolume: g.Lfo1ToVolume = a / 120.0f; break;
    case ChorusSend: g.ChorusSend = a / 1000.0f; break;
    case ReverbSend: g.ReverbSend = a / 1000.0f; break;
    case ModLfoDelay: g.Lfo1Delay = static_cast<float>(Ms(a)); break;
    case ModLfoFreq: g.Lfo1Rate = LfoRate(a); break;
    case VibLfoDelay: g.Lfo2Delay = static_cast<float>(Ms(a)); break;
    case VibLfoFreq: g.Lfo2Rate = LfoRate(a); break;
    case ModEnvDelay: g.Env2Delay = Ms(a); break;
    case ModEnvAttack: g.Env2Attack = Ms(a); break;
    case ModEnvHold: g.Env2Hold = Ms(a); break;
    case ModEnvDecay: g.Env2Decay = Ms(a); break;
    case ModEnvRelease: g.Env2Release = Ms(a); break;
    case KeyToModEnvHold: g.KeyToEnv2Hold = a / 100.0f; break;
    case KeyToModEnvDecay: g.KeyToEnv2Decay = a / 100.0f; break;
    case VolEnvDelay: g.Env1Delay = Ms(a); break;
    case VolEnvAttack: g.Env1Attack = Ms(a); break;
    case VolEnvHold: g.Env1Hold = Ms(a); break;
    case VolEnvDecay: g.Env1Decay = Ms(a); break;
    case VolEnvRelease: g.Env1Release = Ms(a); break;
    case KeyToVolEnvHold: g.KeyToEnv1Hold = a / 100.0f; break;
    case KeyToVolEnvDecay: g.KeyToEnv1Decay = a / 100.0f; break;
    case KeyRange: g.KeyLow = gen.Lo(), g.KeyHigh = gen.Hi(); break;
    case VelocityRange: g.VelocityLow = gen.Lo(), g.VelocityHigh = gen.Hi(); break;
    case CoarseTune: g.CoarseTune = static_cast<int8_t>(gen.Lo()); break;
    case FineTune: g.FineTune = a * 0.01f; break;
    default: break;
  }
}

}  // namespace

void ApplyInstrumentGenerator(TSBZoneGenerators& g, const TsfGenList& gen) {
  const int16_t a = gen.Signed();
  using enum TSfGen;
  switch (gen.Gen()) {
    case FilterCutoff: g.Filter1Cutoff = Limit(AbsCentsToHz(a), 20, 20000); break;
    case Pan: g.Pan = (a + 500) / 1000.0f; break;
    case ModEnvSustain: g.Env2Sustain = 1 - a / 1000.0f; break;
    case VolEnvSustain: g.Env1Sustain = Limit(1 - a / 1000.0, 0, 1); break;
    case Key: g.ForceKey = gen.Lo(); break;
    case Velocity: g.ForceVelocity = gen.Lo(); break;
    // The curve's table ends at 0 and 1: attenuations outside 0..1440 cB are limited first.
    case Attenuation: g.Volume = Limit(ApplyCurve1(std::clamp(1 - a / 1440.0, 0.0, 1.0)), 0, 1); break;
    case SampleModes:
      g.OwnLoopType = 1;
      g.ZoneLoopType = (gen.Lo() == 1 || gen.Lo() == 3) ? 1 : 0;
      break;
    case ScaleTuning: g.ScaleTuning = a; break;
    case ExclusiveClass: g.ExclusiveClass = gen.Lo(); break;
    case RootKey:
      g.OwnRootKey = 1;
      g.ZoneRootKey = gen.Lo();
      break;
    default: ApplySharedGenerator(g, gen); break;
  }
}

void ApplyPresetGenerator(TSBZoneGenerators& g, const TsfGenList& gen) {
  const int16_t a = gen.Signed();
  using enum TSfGen;
  switch (gen.Gen()) {
    case FilterCutoff: g.Filter1Cutoff = Limit(a, -7973, 7973); break;
    case Pan: g.Pan = a / 1000.0f; break;
    case ModEnvSustain: g.Env2Sustain = Limit(-a / 1000.0, -1, 1); break;
    case VolEnvSustain: g.Env1Sustain = Limit(-a / 1000.0, -1, 1); break;
    case Attenuation: g.Volume = Limit(-a / 1440.0, -1, 1); break;
    default: ApplySharedGenerator(g, gen); break;
  }
}

TDeferredSampleLoading::TDeferredSampleLoading(bool on) { gDeferredSampleLoading.store(on, std::memory_order_relaxed); }
TDeferredSampleLoading::~TDeferredSampleLoading() { gDeferredSampleLoading.store(false, std::memory_order_relaxed); }

bool SampleDeferred(const TSBSample& sample) {
  return std::atomic_ref<const int64_t>(sample.DeferredPos).load(std::memory_order_acquire) >= 0;
}

bool LoadDeferredSample(TSBSample& sample) {
  if (!SampleDeferred(sample)) return true;
  // Notes starting side by side may read samples at once, one of them twice:
  // a lock per sample (a few shared among all) lets one read it while the
  // others wait, and reads of other samples go on.
  static std::array<std::mutex, 64> locks;
  std::lock_guard hold(locks[(reinterpret_cast<uintptr_t>(&sample) / alignof(TSBSample)) % locks.size()]);
  std::atomic_ref<int64_t> pos(sample.DeferredPos);
  if (pos.load(std::memory_order_relaxed) < 0) return true;
  const TSamplerBank* bank = sample.Bank();
  sample.AllocateDataUntouched();
  const TSampleSource src{sample.Values(), pos.load(std::memory_order_relaxed), sample.Header.Length};
  const size_t want = size_t{src.Length} * 2;
  const size_t got = bank && bank->DeferredFd >= 0 && src.Length ? ReadAt(bank->DeferredFd, src.Values, want, src.Pos) : 0;
  FinishSample(src, got / 2);
  pos.store(-1, std::memory_order_release);
  return got == want;
}

namespace {

bool HasCompressedSamples(const TSoundFontFile& sf) {
  bool compressed = sf.Info.IfilMajor >= 3;
  for (size_t i = 0; i + 1 < sf.shdr.size() && !compressed; ++i)
    compressed = (sf.shdr[i].SampleType & kSfSampleCompressed) != 0;
  return compressed;
}

void TakeBankInfo(TSamplerBank& bank, const TSoundFontFile& sf) {
  bank.SoundEngine = Text(sf.Info.isng);
  bank.CreationDate = Text(sf.Info.ICRD);
  bank.Comments = Text(sf.Info.ICMT);
  bank.Author = Text(sf.Info.IENG);
  bank.Copyright = Text(sf.Info.ICOP);
  bank.BankName = Text(sf.Info.INAM);
  bank.Product = Text(sf.Info.IPRD);
}

// Sample record i's header: type, link, the length the data holds and the loop kept inside it.
void TakeSampleHeader(TSBSample& s, const TSoundFontFile& sf, int32_t i) {
  const TsfSample& h = sf.shdr[static_cast<size_t>(i)];
  std::string name = TrimControl(TSoundFontFile::WaveFileName(TSoundFontFile::RecordName(h.Name)));
  uint16_t t = h.SampleType;
  s.Header.SampleType = (t == 2 || t == 32770) ? 2 : (t == 4 || t == 32772) ? 4 : 1;
  s.Header.SampleLink = static_cast<int16_t>(h.SampleLink);
  s.Header.SampleId = i;
  s.Header.LoopType = 0;
  // A range outside the data loads empty or cut to the data; loops stay inside.
  const uint32_t length = sf.SampleWordsAvailable(i);
  s.Header.Length = length;
  int64_t ls = int64_t{h.LoopStart} - h.Start, le = int64_t{h.LoopEnd} - h.Start;
  ls = std::clamp<int64_t>(ls, 0, length);
  le = std::clamp<int64_t>(le, ls, length);
  s.Header.LoopStart = static_cast<uint32_t>(ls);
  s.Header.LoopEnd = static_cast<uint32_t>(le);
  s.Header.RootKey = h.OriginalPitch;
  s.Header.PitchCorrection = h.PitchCorrection;
  s.SetName(CutTo8BitLength(TrimControl(ExtractFileTitle(name)), 32));
  s.Header.Scale = kUnitySampleScale;
  s.SetFormat(1, h.SampleRate);
}

// A sample per record but the terminal one, by record index; each one's data
// is left for a later read (deferred) or allocated here and listed in sources.
std::vector<TSBSample*> AddSamples(TSamplerBank& bank, const TSoundFontFile& sf, int32_t sampleCount, bool deferred,
                                   std::vector<TSampleSource>& sources) {
  std::vector<TSBSample*> byIndex(static_cast<size_t>(sampleCount), nullptr);
  sources.reserve(static_cast<size_t>(sampleCount));
  for (int32_t i = 0; i < sampleCount; ++i) {
    TSBSample* s = bank.Samples.Add();
    byIndex[static_cast<size_t>(i)] = s;
    TakeSampleHeader(*s, sf, i);
    const int64_t pos = sf.SampleDataPos + 2 * static_cast<int64_t>(sf.shdr[static_cast<size_t>(i)].Start);
    if (deferred) {
      s->DeferredPos = pos;
      continue;
    }
    // Allocated here, on the thread whose arena it is; written by the readers below.
    s->AllocateDataUntouched();
    sources.push_back({s->Values(), pos, s->Header.Length});
  }
  return byIndex;
}

// Stereo pairs: each names its partner by record index; a link to nothing is ignored.
void LinkStereoPairs(const std::vector<TSBSample*>& byIndex) {
  for (TSBSample* s : byIndex) {
    if (s->Header.SampleType != 2 && s->Header.SampleType != 4) continue;
    uint16_t link = static_cast<uint16_t>(s->Header.SampleLink);
    if (link >= byIndex.size() || byIndex[link] == s) {
      s->Header.SampleType = 1;
      s->Header.SampleLink = 0;
      continue;
    }
    TSBSample* p = byIndex[link];
    s->Header.SampleLink = static_cast<int16_t>(p->Header.SampleId);
    p->Header.SampleLink = static_cast<int16_t>(s->Header.SampleId);
  }
}

// A zone's loop kind, loop points and sample offsets against its sample.
void FitZoneToSample(TSBZoneGenerators& g, TSBSample& s, const TOffsets& off) {
  const int64_t length = s.Header.Length;
  if (g.OwnLoopType)
    s.Header.LoopType = 1;
  else {
    g.OwnLoopType = 1;
    g.ZoneLoopType = 0;
  }
  if (off.Given[2] || off.Given[3]) {
    g.OwnLoopPoints = 1;
    int64_t zs = s.Header.LoopStart + off.Value[2], ze = s.Header.LoopEnd + off.Value[3];
    if (ze <= zs || ze == 0 || zs < 0 || ze > length) {
      zs = s.Header.LoopStart;
      ze = s.Header.LoopEnd;
    }
    g.ZoneLoopStart = static_cast<int32_t>(zs);
    g.ZoneLoopEnd = static_cast<int32_t>(ze);
  }
  if (off.Given[0] || off.Given[1]) {
    // The voice never leaves the sample's own data.
    g.OwnSampleOffsets = 1;
    g.SampleStartOffset = ClampTo(off.Value[0], 0, length);
    g.SampleEndOffset = ClampTo(off.Value[1], -length, 0);
  }
}

// Instrument record i and its zones; the first zone without a sample is the global one.
void AddInstrument(TSamplerBank& bank, const TSoundFontFile& sf, size_t i, const std::vector<TSBSample*>& byIndex) {
  TSBInstrument* ins = bank.Instruments.Add();
  ins->SetName(TSoundFontFile::RecordName(sf.inst[i].Name));
  std::optional<TSBZoneGenerators> global;
  std::vector<TSBModulator> globalMods;
  bool sampleSeen = false;
  for (uint32_t b = sf.inst[i].BagIndex; b < sf.inst[i + 1].BagIndex; ++b) {
    TSBInstrumentZone* z = ins->AddZone();
    z->Generators = global ? *global : SoundFontDefaultGenerators();
    z->Modulators = BagModulators(sf.ibag, sf.imod, b, global ? &globalMods : nullptr);
    TOffsets off;
    for (uint32_t k = sf.ibag[b].GenIndex; k < sf.ibag[b + 1].GenIndex && k < sf.igen.size(); ++k) {
      const TsfGenList& gen = sf.igen[k];
      if (ApplyOffset(off, gen)) continue;
      if (gen.Gen() == TSfGen::SampleId) {
        TSBSample* s = gen.Amount < byIndex.size() ? byIndex[gen.Amount] : nullptr;
        if (s) {
          z->SetName(s->Name());
          z->SetSample(s);
          sampleSeen = true;
        } else {
          z->SetName("GlobalZone");
        }
        continue;
      }
      ApplyInstrumentGenerator(z->Generators, gen);
    }
    if (sampleSeen && z->Sample) {
      FitZoneToSample(z->Generators, *z->Sample, off);
    } else if (sampleSeen) {
      ins->RemoveZone(z);
    } else if (b == sf.inst[i].BagIndex && !global) {
      z->SetIsGlobal(true);
      z->SetName("Global");
      global = z->Generators;
      globalMods = z->Modulators;
    }
  }
}

// Preset record i and its zones; the first zone without an instrument is the global one.
void AddPreset(TSamplerBank& bank, const TSoundFontFile& sf, size_t i) {
  TSBPreset* p = bank.Presets.Add();
  p->SetMidiBank(static_cast<int16_t>(sf.phdr[i].Bank));
  p->SetProgram(sf.phdr[i].Preset);
  p->SetName(TSoundFontFile::RecordName(sf.phdr[i].Name));
  std::optional<TSBZoneGenerators> global;
  std::vector<TSBModulator> globalMods;
  bool instrumentSeen = false;
  for (uint32_t b = sf.phdr[i].BagIndex; b < sf.phdr[i + 1].BagIndex; ++b) {
    TSBPresetZone* z = p->AddZone();
    z->Generators = global ? *global : NotSetGenerators();
    z->Modulators = BagModulators(sf.pbag, sf.pmod, b, global ? &globalMods : nullptr);
    for (uint32_t k = sf.pbag[b].GenIndex; k < sf.pbag[b + 1].GenIndex && k < sf.pgen.size(); ++k) {
      const TsfGenList& gen = sf.pgen[k];
      if (gen.Gen() == TSfGen::Instrument) {
        TSBInstrument* ins = bank.Instruments.Get(gen.Amount);
        if (ins) {
          z->SetName(ins->Name);
          z->SetInstrument(ins);
          instrumentSeen = true;
        } else {
          z->SetName("Global");
        }
        continue;
      }
      ApplyPresetGenerator(z->Generators, gen);
    }
    if (instrumentSeen && !z->Instrument) {
      p->RemoveZone(z);
    } else if (!instrumentSeen && b == sf.phdr[i].BagIndex && !global) {
      z->SetIsGlobal(true);
      z->SetName("Global");
      global = z->Generators;
      globalMods = z->Modulators;
    }
  }
}

// Each preset zone keeps one combined block per zone of its instrument.
uint64_t CombinedZones(const TSamplerBank& bank) {
  uint64_t combined = 0;
  for (const auto& p : bank.Presets)
    for (const auto& z : *p)
      if (z && z->Instrument) combined += static_cast<uint64_t>(z->Instrument->Count());
  return combined;
}

}  // namespace

bool ReadSF2(TSamplerBank& bank, TStream& stream) {
  TSoundFontFile sf;
  sf.SourceName = bank.FileName;
  if (!sf.LoadFromStream(stream)) {
    bank.LastError = sf.LastError();
    return false;
  }
  if (!sf.IsSoundFont()) return Refuse(bank, stream, "the file is no SoundFont 2 file (no \"sfbk\" form)");
  if (!sf.HasHydra()) return Refuse(bank, stream, "the SoundFont has no preset data (\"pdta\")");
  if (HasCompressedSamples(sf)) return Refuse(bank, stream, "SoundFont 3 files with compressed samples cannot be read");
  TakeBankInfo(bank, sf);

  // Samples: one per shdr record but the terminal one; the id is the record index.
  const int32_t sampleCount = std::max(0, sf.SampleCount() - 1);
  // Valid files never let samples overlap much: ranges that reuse the same data
  // many times over would make a small file a huge allocation.
  uint64_t totalWords = 0;
  for (int32_t i = 0; i < sampleCount; ++i) totalWords += sf.SampleWordsAvailable(i);
  const uint64_t dataWords = static_cast<uint64_t>(std::max<int64_t>(0, sf.SampleDataEnd - sf.SampleDataPos)) / 2;
  if (totalWords > 2 * dataWords + kMaxExtraSampleWords)
    return Refuse(bank, stream, "the sample headers use the sample data many times over");
  const int deferredFd = gDeferredSampleLoading.load(std::memory_order_relaxed) ? OpenForPositionedReads(stream) : -1;
  if (deferredFd >= 0) {
    if (bank.DeferredFd >= 0) ::close(bank.DeferredFd);
    bank.DeferredFd = deferredFd;
  }
  // All the sample data in one block, each value written once, read straight
  // from the file.
  TSampleArenaScope arena(deferredFd >= 0 ? 0
                                          : 2 * totalWords + (2 * kSampleGuardValues + 64) * static_cast<uint64_t>(sampleCount));
  std::vector<TSampleSource> sources;
  const std::vector<TSBSample*> byIndex = AddSamples(bank, sf, sampleCount, deferredFd >= 0, sources);
  TSampleValueReader values(stream, std::move(sources));
  LinkStereoPairs(byIndex);
  bank.Samples.SortByName();

  // The reader has checked every bag and generator index.
  const size_t instCount = sf.inst.size() - 1;
  for (size_t i = 0; i < instCount; ++i) AddInstrument(bank, sf, i, byIndex);
  const size_t presetCount = sf.phdr.size() - 1;
  for (size_t i = 0; i < presetCount; ++i) AddPreset(bank, sf, i);
  values.Finish();
  const uint64_t combined = CombinedZones(bank);
  if (combined > kMaxZoneCombinations)
    return Refuse(bank, stream, "the presets combine with " + std::to_string(combined) + " instrument zones, too many to play");
  bank.Presets.SortByBankAndProgram();
  return true;
}
