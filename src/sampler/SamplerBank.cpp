/*
 * Holds a sampler bank in memory: samples, instruments whose zones point to samples, presets whose
 * zones point to instruments, and MIDI banks that map program numbers to presets. The lists own
 * their items; zones, MIDI banks and DrumPresets hold plain pointers into them, so an item must be
 * unlinked before it is deleted. After an edit TSamplerBank::Changed renews the derived state,
 * ending with the MIDI banks and the owner's global list. New zones start from default blocks, and
 * a field table lets code walk a block by name, offset and type. Sample memory can come from an
 * arena while a TSampleArenaScope lives.
 */
#include "sampler/SamplerBank.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"
#include "sampler/BankFileKinds.h"
#include "sampler/SamplerEngine.h"
#include "sampler/ZoneEval.h"
#include "song/xsStreamUtils.h"

namespace {

// The text name is made from the member itself, so the name and the offset in a row cannot drift
// apart.
#define SB_FIELD(name, type) {#name, offsetof(TSBZoneGenerators, name), TSBFieldType::type}
// One row for each generator value. A member without a row is not found by FindGeneratorField, not
// checked by SanitizeGenerators and not given its mark by MakeNotSet. The type must match the
// member's size, as the bytes are copied by it.
constexpr TSBGeneratorField kFields[] = {
    SB_FIELD(Volume, Float32), SB_FIELD(Lfo1ToVolume, Float32), SB_FIELD(Lfo2ToVolume, Float32),
    SB_FIELD(Lfo3ToVolume, Float32), SB_FIELD(Pan, Float32), SB_FIELD(Lfo1ToPan, Float32),
    SB_FIELD(Lfo2ToPan, Float32), SB_FIELD(Lfo3ToPan, Float32), SB_FIELD(Lfo1ToPitch, Float32),
    SB_FIELD(Lfo2ToPitch, Float32), SB_FIELD(Lfo3ToPitch, Float32), SB_FIELD(FineTune, Float32),
    SB_FIELD(Env1Attack, Int32), SB_FIELD(Env1Decay, Int32), SB_FIELD(Env1Hold2, Int32),
    SB_FIELD(Env1Attack2, Int32), SB_FIELD(Env1Decay2, Int32), SB_FIELD(Env1Hold3, Int32),
    SB_FIELD(Env1Sustain, Float32), SB_FIELD(Env1Release, Int32), SB_FIELD(Env2Attack, Int32),
    SB_FIELD(Env2Decay, Int32), SB_FIELD(Env2Hold2, Int32), SB_FIELD(Env2Attack2, Int32),
    SB_FIELD(Env2Decay2, Int32), SB_FIELD(Env2Hold3, Int32), SB_FIELD(Env2Sustain, Float32),
    SB_FIELD(Env2Release, Int32), SB_FIELD(Filter1Cutoff, Float32), SB_FIELD(Filter1Q, Float32),
    SB_FIELD(Filter1Bandwidth, Float32), SB_FIELD(Filter1Lfo1ToCutoff, Float32),
    SB_FIELD(Filter1Lfo2ToCutoff, Float32), SB_FIELD(Filter1Lfo3ToCutoff, Float32),
    SB_FIELD(Filter1Env1ToCutoff, Float32), SB_FIELD(Filter1Env2ToCutoff, Float32),
    SB_FIELD(Filter2Cutoff, Float32), SB_FIELD(Filter2Q, Float32), SB_FIELD(Filter2Bandwidth, Float32),
    SB_FIELD(Filter2Lfo1ToCutoff, Float32), SB_FIELD(Filter2Lfo2ToCutoff, Float32),
    SB_FIELD(Filter2Lfo3ToCutoff, Float32), SB_FIELD(Filter2Env1ToCutoff, Float32),
    SB_FIELD(Filter2Env2ToCutoff, Float32), SB_FIELD(Lfo1Rate, Float32), SB_FIELD(Lfo1Amount, Float32),
    SB_FIELD(Lfo1Delay, Float32), SB_FIELD(Lfo1Env1ToAmount, Float32), SB_FIELD(Lfo1Env2ToAmount, Float32),
    SB_FIELD(Lfo2Rate, Float32), SB_FIELD(Lfo2Amount, Float32), SB_FIELD(Lfo2Delay, Float32),
    SB_FIELD(Lfo2Env1ToAmount, Float32), SB_FIELD(Lfo2Env2ToAmount, Float32), SB_FIELD(Lfo3Rate, Float32),
    SB_FIELD(Lfo3Amount, Float32), SB_FIELD(Lfo3Delay, Float32), SB_FIELD(Lfo3Env1ToAmount, Float32),
    SB_FIELD(Lfo3Env2ToAmount, Float32), SB_FIELD(DistPosClamp, Float32), SB_FIELD(DistNegClamp, Float32),
    SB_FIELD(DistPosThreshold, Float32), SB_FIELD(DistNegThreshold, Float32), SB_FIELD(DistAmount, Float32),
    SB_FIELD(Shape1Amount, Float32), SB_FIELD(Shape2Amount, Float32), SB_FIELD(PitchAttackStart, Float32),
    SB_FIELD(PitchAttackEnd, Float32), SB_FIELD(PitchAttackLength, Float32),
    SB_FIELD(PitchReleaseEnd, Float32), SB_FIELD(PitchReleaseLength, Float32),
    SB_FIELD(GlideLength, Float32), SB_FIELD(Env2ToVolume, Float32), SB_FIELD(Env1Delay, Int32),
    SB_FIELD(Env2Delay, Int32), SB_FIELD(Env1Hold, Int32), SB_FIELD(Env2Hold, Int32),
    SB_FIELD(ZoneLoopStart, Int32), SB_FIELD(ZoneLoopEnd, Int32), SB_FIELD(SampleStartOffset, Int32),
    SB_FIELD(SampleEndOffset, Int32), SB_FIELD(KeyToVolume, Float32), SB_FIELD(KeyToFilter1Cutoff, Float32),
    SB_FIELD(KeyToFilter2Cutoff, Float32), SB_FIELD(KeyToEnv1Hold, Float32), SB_FIELD(KeyToEnv1Decay, Float32),
    SB_FIELD(KeyToEnv2Hold, Float32), SB_FIELD(KeyToEnv2Decay, Float32), SB_FIELD(ZoneSampleScale, Float32),
    SB_FIELD(ChorusSend, Float32), SB_FIELD(ReverbSend, Float32), SB_FIELD(Env1ToPitch, Float32),
    SB_FIELD(Env2ToPitch, Float32), SB_FIELD(ZoneSampleId, Int32), SB_FIELD(Shape1Type, UInt16),
    SB_FIELD(Shape2Type, UInt16), SB_FIELD(ScaleTuning, Int16), SB_FIELD(ExclusiveClass, UInt8),
    SB_FIELD(ForceVelocity, UInt8), SB_FIELD(ForceKey, UInt8), SB_FIELD(Env1LogAmount, UInt8),
    SB_FIELD(Env2LogAmount, UInt8), SB_FIELD(ZoneLoopType, UInt8), SB_FIELD(Env1DbLog, UInt8),
    SB_FIELD(Env2DbLog, UInt8), SB_FIELD(OwnSampleScale, UInt8), SB_FIELD(Filter2On, UInt8),
    SB_FIELD(KeyLow, UInt8), SB_FIELD(KeyHigh, UInt8), SB_FIELD(VelocityLow, UInt8),
    SB_FIELD(VelocityHigh, UInt8), SB_FIELD(CoarseTune, Int8), SB_FIELD(LegacyFlag, UInt8),
    SB_FIELD(Env1SustainOn, UInt8), SB_FIELD(Env2On, UInt8), SB_FIELD(Env2SustainOn, UInt8),
    SB_FIELD(Filter1On, UInt8), SB_FIELD(Filter1Type, UInt8), SB_FIELD(Filter2Type, UInt8),
    SB_FIELD(Lfo1On, UInt8), SB_FIELD(Lfo1Wave, UInt8), SB_FIELD(Lfo1Reset, UInt8), SB_FIELD(Lfo2On, UInt8),
    SB_FIELD(Lfo2Wave, UInt8), SB_FIELD(Lfo2Reset, UInt8), SB_FIELD(Lfo3On, UInt8), SB_FIELD(Lfo3Wave, UInt8),
    SB_FIELD(Lfo3Reset, UInt8), SB_FIELD(DistOn, UInt8), SB_FIELD(Shape1On, UInt8), SB_FIELD(Shape2On, UInt8),
    SB_FIELD(PitchAttackOn, UInt8), SB_FIELD(PitchReleaseOn, UInt8), SB_FIELD(GlideOn, UInt8),
    SB_FIELD(OwnSampleOffsets, UInt8), SB_FIELD(OwnLoopType, UInt8), SB_FIELD(OwnLoopPoints, UInt8),
    SB_FIELD(OwnRootKey, UInt8), SB_FIELD(ZoneRootKey, UInt8), SB_FIELD(Filter1ModMode, UInt8),
    SB_FIELD(Filter2ModMode, UInt8), SB_FIELD(Lfo1PitchMode, UInt8), SB_FIELD(Lfo2PitchMode, UInt8),
    SB_FIELD(Lfo3PitchMode, UInt8),
};
#undef SB_FIELD

// The base for the instrument, SoundFont and DLS defaults, which differ from it only in a few
// switches and LFO waves. Changing a value here changes all three.
TSBZoneGenerators MakeInstrumentDefault() {
  TSBZoneGenerators g;
  // Every member not named below is meant to be 0, so a new one needs a line here only if its
  // default is something else.
  std::memset(&g, 0, sizeof g);
  g.Volume = 1;
  g.Pan = 0.5f;
  g.Env1Attack = g.Env1Decay = 1;
  g.Env1Sustain = 1;
  g.Env1Release = 1;
  g.Env2Attack = g.Env2Decay = 1;
  g.Env2Sustain = 1;
  g.Env2Release = 1;
  g.Filter1Cutoff = g.Filter2Cutoff = 20000;
  g.Filter1Bandwidth = g.Filter2Bandwidth = 0.5f;
  g.Lfo1Amount = g.Lfo2Amount = g.Lfo3Amount = 1;
  g.DistPosClamp = 0.6f;
  g.DistNegClamp = -0.2f;
  g.DistPosThreshold = 1.2f;
  g.DistNegThreshold = -0.4f;
  g.Shape1Amount = g.Shape2Amount = 0.5f;
  g.PitchAttackStart = -12;
  g.PitchAttackLength = 100;
  g.PitchReleaseEnd = -12;
  g.PitchReleaseLength = 100;
  g.GlideLength = 100;
  g.Env1Hold = g.Env2Hold = 1;
  g.ZoneSampleScale = kUnitySampleScale;
  g.ScaleTuning = 100;
  // 128 lies just above the MIDI range of 0 to 127, so it never equals a real velocity or key.
  g.ForceVelocity = 128;
  g.ForceKey = 128;
  g.Env1DbLog = 1;
  g.KeyHigh = 127;
  g.VelocityHigh = 127;
  g.LegacyFlag = 1;
  g.Env1SustainOn = 1;
  g.Env2SustainOn = 1;
  g.Lfo1Wave = g.Lfo2Wave = g.Lfo3Wave = 6;
  g.Lfo1Reset = g.Lfo2Reset = g.Lfo3Reset = 1;
  g.ZoneRootKey = 60;
  return g;
}

// Fills each field with the mark of its type, so that a preset zone can tell a value that was
// never set from a real one. The marks are chosen by type alone; the fields that need another
// start value are corrected after the loop.
TSBZoneGenerators MakeNotSet() {
  TSBZoneGenerators g;
  auto* bytes = reinterpret_cast<uint8_t*>(&g);
  for (const auto& f : kFields) {
    uint8_t* p = bytes + f.Offset;
    switch (f.Type) {
      // Copied as bits, so the exact pattern arrives without any float conversion.
      case TSBFieldType::Float32: std::memcpy(p, &kNotSetFloatBits, 4); break;
      case TSBFieldType::Int32: {
        int32_t v = 2147483647;
        std::memcpy(p, &v, 4);
        break;
      }
      case TSBFieldType::UInt16: {
        // The same 255 as for the byte fields, not the highest 16-bit value.
        uint16_t v = 255;
        std::memcpy(p, &v, 2);
        break;
      }
      case TSBFieldType::Int16: {
        int16_t v = -128;
        std::memcpy(p, &v, 2);
        break;
      }
      case TSBFieldType::UInt8: *p = 255; break;
      case TSBFieldType::Int8: *p = static_cast<uint8_t>(-128); break;
    }
  }
  // These fields depart from the marks of their type: the loop points start at -1, the sample id
  // and the mode fields at 0. The lines must stay behind the loop, which would overwrite them.
  g.ZoneLoopStart = g.ZoneLoopEnd = -1;
  g.ZoneSampleId = 0;
  g.Filter1ModMode = g.Filter2ModMode = g.Lfo1PitchMode = g.Lfo2PitchMode = g.Lfo3PitchMode = 0;
  return g;
}

// Cuts blanks and control characters, codes up to 32, from both ends. The bytes are compared as
// unsigned, as otherwise UTF-8 bytes above 127 could count as negative and be cut. A text of
// blanks alone gives an empty string.
std::string TrimText(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return text.substr(a, b - a);
}

// Month name, day, comma and year in local time. The names come from the table here, so the text
// does not change with the locale.
std::string TodayText() {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_mday) + ", " + std::to_string(tm.tm_year + 1900);
}

constexpr const char* kOwnEngineName = "Varnex Zarvo";

}  // namespace

// ---- generator blocks ------------------------------------------------------------------
std::span<const TSBGeneratorField> GeneratorFields() { return kFields; }

// An exact, case-sensitive search through the table; an unknown name gives nullptr, which the
// caller has to check.
const TSBGeneratorField* FindGeneratorField(std::string_view name) {
  for (const auto& f : kFields)
    if (name == f.Name) return &f;
  return nullptr;
}

// Built on the first call and kept until the program ends, so the reference may be stored. The
// language makes this first call safe from several threads at once.
const TSBZoneGenerators& InstrumentDefaultGenerators() {
  static const TSBZoneGenerators block = MakeInstrumentDefault();
  return block;
}

const TSBZoneGenerators& SoundFontDefaultGenerators() {
  static const TSBZoneGenerators block = [] {
    TSBZoneGenerators g = MakeInstrumentDefault();
    g.Env2On = 1;
    g.Filter1On = 1;
    g.Lfo1On = 1;
    g.Lfo1Wave = 3;
    g.Lfo2On = 1;
    g.Lfo2Wave = 3;
    return g;
  }();
  return block;
}

const TSBZoneGenerators& NotSetGenerators() {
  static const TSBZoneGenerators block = MakeNotSet();
  return block;
}

const TSBZoneGenerators& DlsDefaultGenerators() {
  static const TSBZoneGenerators block = [] {
    TSBZoneGenerators g = MakeInstrumentDefault();
    g.Env2On = 1;
    g.Lfo1On = 1;
    g.Lfo1Wave = 3;
    return g;
  }();
  return block;
}

// Replaces each NaN or infinity in the float fields by the value at the same offset in defaults,
// and answers whether it did so. The values of defaults are not checked themselves, so they must
// be finite. Integer fields are left as they are.
bool SanitizeGenerators(TSBZoneGenerators& block, const TSBZoneGenerators& defaults) {
  bool any = false;
  auto* bytes = reinterpret_cast<uint8_t*>(&block);
  const auto* def = reinterpret_cast<const uint8_t*>(&defaults);
  for (const auto& f : kFields) {
    if (f.Type != TSBFieldType::Float32) continue;
    float v;
    std::memcpy(&v, bytes + f.Offset, 4);
    if (!std::isfinite(v)) {
      std::memcpy(bytes + f.Offset, def + f.Offset, 4);
      any = true;
    }
  }
  return any;
}

// Decides by the extension alone and does not open the file; anything but the two known extensions
// counts as the program's own format.
TSBBankKind BankKindOfFileName(const std::string& fileName) {
  std::string ext = BankFileExtension(fileName);
  if (ext == ".sf2") return TSBBankKind::SoundFont;
  if (ext == ".dls") return TSBBankKind::Dls;
  return TSBBankKind::Own;
}

// ---- samples ---------------------------------------------------------------------------
TSBSample::TSBSample(TSBSamples* owner) : Owner(owner) {
  // Clears the whole header, so that length, name, loop and id start at 0.
  std::memset(&Header, 0, sizeof Header);
  Header.SampleType = 1;
}

TSamplerBank* TSBSample::Bank() const { return Owner ? Owner->Bank : nullptr; }

// Header.Length must be set first. The old data is released before the new is allocated, so both
// are never held together; a plain assign could keep the old, larger capacity.
void TSBSample::AllocateData() {
  TSampleValues().swap(Data);
  Data.assign(static_cast<size_t>(Header.Length) + kSampleGuardValues, 0);
}

// For callers that fill the sample at once: only the guard values behind the end are cleared here,
// and the first Header.Length values are theirs to write.
void TSBSample::AllocateDataUnset() {
  AllocateDataUntouched();
  std::fill(Data.end() - kSampleGuardValues, Data.end(), int16_t{0});
}

void TSBSample::AllocateDataUntouched() {
  TSampleValues().swap(Data);
  Data.resize(static_cast<size_t>(Header.Length) + kSampleGuardValues);
}

// ---- sample memory ---------------------------------------------------------------------
namespace {

// One large mapping from which sample blocks are cut in sequence. A freed block is not used again;
// the mapping goes back as a whole once its scope has ended and Live is 0. After the arena is
// listed, ArenaLock guards its counters and flag.
struct TSampleArena {
  char* Base = nullptr;
  // Used only grows and never passes Size.
  size_t Size = 0, Used = 0;
  size_t Live = 0;  // blocks carved and not yet freed
  bool Open = true;  // its scope still lives
};

// Guards the arena list and the counters in it, because a sample may be freed on another thread
// than the one that loaded it.
std::mutex& ArenaLock() {
  static std::mutex m;
  return m;
}
std::vector<TSampleArena*>& Arenas() {
  static std::vector<TSampleArena*> list;
  return list;
}
// Set per thread, so only the thread that opened the scope allocates from the arena; others keep
// using the heap meanwhile.
thread_local TSampleArena* ActiveArena = nullptr;

// Takes the arena off the list before its memory is unmapped. Otherwise FreeSampleMemory could
// match a later heap block at the same address to an arena that is gone.
void DropArena(TSampleArena* a) {
  // Lock held.
  auto& list = Arenas();
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
  ::munmap(a->Base, a->Size);
  delete a;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_SAMPLE_ARENA 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_SAMPLE_ARENA 0
#endif
#endif
#ifndef ZARVO_SAMPLE_ARENA
// The arena is on unless one of the tests above found AddressSanitizer. They are nested because a
// compiler without __has_feature could not parse the call to it in a single condition.
#define ZARVO_SAMPLE_ARENA 1
#endif

#if ZARVO_SAMPLE_ARENA
namespace {
// The kernel clears each fresh page on the thread that first writes it; for
// a large bank that is most of the load. Writing the arena's pages first from
// several threads spreads the clearing over the cores the render may use. On
// one thread, asking for all pages at once still saves a fault per page while
// the file is read in: on a virtual machine each fault costs as much as the
// page's copy.
void PrefaultArena(char* base, size_t size) {
  // The unit of work is 8 MiB, and there are never more threads than whole pieces: 20 MiB uses at
  // most two threads, however many are allowed.
  constexpr size_t kPiece = size_t{8} << 20;
  const size_t threads = std::min<size_t>(static_cast<size_t>(TWorkerPool::ThreadsFor(OfflineRenderThreads())),
                                          size / kPiece);
  // A single thread makes one call for the whole range. Its result does not matter, as pages not
  // provided now appear on first use.
  if (threads < 2) {
#if defined(MADV_POPULATE_WRITE)
    ::madvise(base, size, MADV_POPULATE_WRITE);
#endif
    return;
  }
  // Start of the next piece to hand out. Relaxed order is enough: fetch_add gives each piece to
  // one thread, and the joins below make the finished work visible to the caller.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t at; (at = next.fetch_add(kPiece, std::memory_order_relaxed)) < size;) {
      // The last piece may be shorter: 20 MiB is split at 0, 8 and 16 MiB, and the third piece has
      // 4 MiB.
      const size_t n = std::min(kPiece, size - at);
#if defined(MADV_POPULATE_WRITE)
      if (::madvise(base + at, n, MADV_POPULATE_WRITE) == 0) continue;
#endif
      // Used where the kernel call is missing or refused. One byte written per 4096 makes each
      // page real. It is harmless only because a new mapping reads as zero and no sample lies in
      // it yet.
      for (size_t page = 0; page < n; page += 4096) base[at + page] = 0;
    }
  };
  std::vector<std::thread> helpers;
  // The exception must not leave this function while helpers run, since destroying a thread that
  // was not joined ends the program.
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the rest of the pages are written below or on first use.
  }
  // The calling thread works too, which is why the loop above starts at 1. With no helper at all
  // it does every piece itself.
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace
#endif

// Cuts a block from this thread's arena if one is open and has room, else takes it from the heap.
// Callers need not know which, as FreeSampleMemory tells the two apart by address.
void* AllocateSampleMemory(size_t bytes) {
  if (TSampleArena* a = ActiveArena) {
    // Rounded up to a multiple of 64, so every block starts on a 64-byte boundary: 100 bytes take
    // 128. Zero bytes take 64, which gives even an empty block an address of its own.
    const size_t need = (std::max<size_t>(bytes, 1) + 63) & ~size_t{63};
    std::lock_guard<std::mutex> lock(ArenaLock());
    // Written as a subtraction because Used + need could overflow for a huge request; Used never
    // exceeds Size, so this cannot. A block that does not fit goes to the heap, and smaller ones
    // may still fit later.
    if (a->Size - a->Used >= need) {
      void* p = a->Base + a->Used;
      a->Used += need;
      ++a->Live;
      return p;
    }
  }
  return ::operator new(bytes);
}

// Works on any thread and also after the scope has ended, because the owner is found by address
// range and not through ActiveArena. Null is ignored.
void FreeSampleMemory(void* p) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> lock(ArenaLock());
    for (TSampleArena* a : Arenas()) {
      if (static_cast<char*>(p) < a->Base || static_cast<char*>(p) >= a->Base + a->Size) continue;
      // An arena whose scope is still open stays even with no live block, as more may be cut from
      // it. DropArena changes the list being walked, so the return must follow at once.
      if (--a->Live == 0 && !a->Open) DropArena(a);
      return;
    }
  }
  ::operator delete(p);
}

TSampleArenaScope::TSampleArenaScope(size_t bytes) {
  // The sanitizer build keeps every sample its own allocation, so that a read
  // past one is caught.
#if ZARVO_SAMPLE_ARENA
  constexpr size_t kStep = size_t{2} << 20;
  // Small banks gain nothing; one scope per thread at a time.
  if (bytes < 4 * kStep || ActiveArena) return;
  // Rounded up to whole steps of 2 MiB: 9 MiB becomes 10 MiB. Requests below 8 MiB have already
  // returned.
  const size_t size = (bytes + kStep - 1) & ~(kStep - 1);
  // Huge pages: a live block reads a few frames of each sounding voice's
  // sample, each on a page of its own, and after other programs have had the
  // core the page walks to them come from memory too. The pages are cleared
  // on the several threads that fault them in.
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Without a mapping the scope does nothing, and samples come from the heap as usual.
  if (base == MAP_FAILED) return;
#if defined(MADV_HUGEPAGE)
  ::madvise(base, size, MADV_HUGEPAGE);
#endif
  // Must run before the arena is made active, since its fallback writes zeros into the pages and
  // would damage samples already there.
  PrefaultArena(static_cast<char*>(base), size);
  auto* a = new TSampleArena;
  a->Base = static_cast<char*>(base);
  a->Size = size;
  {
    std::lock_guard<std::mutex> lock(ArenaLock());
    Arenas().push_back(a);
  }
  // Set last, when the arena is complete and listed; from here on this thread's sample blocks come
  // from it.
  ActiveArena = a;
  Arena_ = a;
#else
  (void)bytes;
#endif
}

// Closes the arena to new blocks but leaves those in use alone; the last FreeSampleMemory then
// drops it. It must run on the thread that opened the scope, because ActiveArena belongs to that
// thread.
TSampleArenaScope::~TSampleArenaScope() {
  auto* a = static_cast<TSampleArena*>(Arena_);
  // A scope without an arena must not touch ActiveArena, which may belong to an outer scope.
  if (!a) return;
  ActiveArena = nullptr;
  std::lock_guard<std::mutex> lock(ArenaLock());
  a->Open = false;
  // No block is left to trigger the drop later, so it happens here.
  if (a->Live == 0) DropArena(a);
}

std::string TSBSample::Name() const {
  // A stored length above the size of the array is cut, so the read stays inside the header.
  size_t n = std::min<size_t>(Header.NameLength, sizeof Header.Name);
  return Cp1252ToUtf8(std::string(Header.Name, n));
}

// Names are kept as CP1252 in a fixed array and cut to its size. As that code uses one byte per
// character, the cut cannot split one. The array is cleared first, so nothing of a longer old name
// stays behind the new one.
void TSBSample::SetName(const std::string& name) {
  std::string bytes = Utf8ToCp1252(name);
  size_t n = std::min(bytes.size(), sizeof Header.Name);
  std::memset(Header.Name, 0, sizeof Header.Name);
  std::memcpy(Header.Name, bytes.data(), n);
  Header.NameLength = static_cast<uint8_t>(n);
}

// Read from the little-endian channel field of the WAVE header at byte 22. Anything but 2 counts
// as mono, so the result can be used as a divisor, as Frames does.
int TSBSample::Channels() const {
  uint16_t ch = static_cast<uint16_t>(WaveHeader[22] | (WaveHeader[23] << 8));
  return ch == 2 ? 2 : 1;
}

uint32_t TSBSample::SampleRate() const {
  // Bytes 24 to 27, lowest first. They are widened before the shift, as a high byte shifted by 24
  // in a signed int could reach the sign bit.
  return static_cast<uint32_t>(WaveHeader[24]) | (static_cast<uint32_t>(WaveHeader[25]) << 8) |
         (static_cast<uint32_t>(WaveHeader[26]) << 16) | (static_cast<uint32_t>(WaveHeader[27]) << 24);
}

// Header.Length counts the 16-bit values of all channels: 2000 values in stereo are 1000 frames.
uint32_t TSBSample::Frames() const { return Header.Length / static_cast<uint32_t>(Channels()); }

// Rebuilds the whole WAVE header for 16-bit PCM. The data size comes from Header.Length, so set
// the length first and call this again whenever it changes.
void TSBSample::SetFormat(int channels, uint32_t sampleRate) {
  TWaveFormatEx format;
  MakePCMWaveFormat(static_cast<uint16_t>(channels), sampleRate, 16, format);
  MakeWaveHeader(format, WaveHeader, Header.Length * 2u);
}

TSBSample* TSBSamples::Add() { return Append(std::make_unique<TSBSample>(this)); }

// Gives the first match if an id occurs twice, and skips empty slots.
TSBSample* TSBSamples::FindById(int32_t sampleId) const {
  for (const auto& s : Items_)
    if (s && s->Header.SampleId == sampleId) return s.get();
  return nullptr;
}

// ---- zones ------------------------------------------------------------------------------
void TSBZone::Assign(const TSBZone& source) {
  // Copies the values, name and modulators but not IsGlobal; code that duplicates a zone has to
  // carry that flag over itself.
  std::memcpy(&Generators, &source.Generators, sizeof Generators);
  Name = source.Name;
  Modulators = source.Modulators;
}

// A zone without an instrument or bank gets the instrument defaults; only one in a SoundFont bank
// starts from the SoundFont block.
TSBInstrumentZone::TSBInstrumentZone(TSBInstrument* instrument) : Instrument(instrument) {
  bool soundFont = instrument && instrument->Bank && instrument->Bank->GetKind() == TSBBankKind::SoundFont;
  Generators = soundFont ? SoundFontDefaultGenerators() : InstrumentDefaultGenerators();
}

// Keeps the pointer and ZoneSampleId in step. Setting the same sample again does nothing, so an id
// changed in the meantime is not picked up; setting null keeps the last id.
void TSBInstrumentZone::SetSample(TSBSample* sample) {
  if (sample == Sample) return;
  Sample = sample;
  if (sample) Generators.ZoneSampleId = sample->Header.SampleId;
}

void TSBInstrumentZone::Assign(const TSBZone& source) {
  TSBZone::Assign(source);
  // The source may be a preset zone, which has no sample; this zone then keeps the one it has.
  if (auto* z = dynamic_cast<const TSBInstrumentZone*>(&source)) Sample = z->Sample;
}

// Starts with every value marked as not set, unlike an instrument zone, which starts from real
// defaults.
TSBPresetZone::TSBPresetZone(TSBPreset* preset) : Preset(preset) { Generators = NotSetGenerators(); }

void TSBPresetZone::Assign(const TSBZone& source) {
  TSBZone::Assign(source);
  if (auto* z = dynamic_cast<const TSBPresetZone*>(&source)) Instrument = z->Instrument;
}

void TSBPresetZone::Changed() { PrepareZoneEvaluation(); }

// ---- zone lists ---------------------------------------------------------------------------
namespace {

// Puts a zone at an index that need not exist yet: with 2 slots and index 5 the list first grows
// to 6, the gap being empty slots. The zone that was there is destroyed only when the function
// returns, after the new one is in place.
template <class List, class Zone>
void PutZone(List& list, int index, std::unique_ptr<Zone> zone) {
  if (index < 0) return;
  while (list.Count() <= index) list.Append(nullptr);
  auto old = list.Extract(index);
  list.Insert(index, std::move(zone));
}

template <class List, class Zone>
void RemoveZoneFrom(List& list, Zone* zone) {
  if (!zone) return;
  int i = list.IndexOf(zone);
  if (i >= 0) list.Delete(i);
}

// Direction 1 swaps with the slot before, any other value with the slot after. A move past either
// end does nothing.
template <class List>
void MoveZoneIn(List& list, int index, int direction) {
  int other = direction == 1 ? index - 1 : index + 1;
  if (index < 0 || index >= list.Count() || other < 0 || other >= list.Count()) return;
  list.Exchange(index, other);
}

// Moves the first global zone found from index 1 on to the front and keeps the order of the rest.
// The zone object itself does not move in memory, so pointers to it stay valid.
template <class List>
void GlobalFirstIn(List& list) {
  for (int i = 1; i < list.Count(); ++i) {
    auto* z = list.Get(i);
    if (z && z->IsGlobal) {
      auto zone = list.Extract(i);
      list.Insert(0, std::move(zone));
      return;
    }
  }
}

template <class List>
bool HasGlobalIn(const List& list) {
  for (const auto& z : list)
    if (z && z->IsGlobal) return true;
  return false;
}

}  // namespace

TSBInstrument::TSBInstrument(TSamplerBank* bank) : Bank(bank) {}

void TSBInstrument::Put(int index, std::unique_ptr<TSBInstrumentZone> zone) { PutZone(*this, index, std::move(zone)); }
void TSBInstrument::RemoveZone(TSBInstrumentZone* zone) { RemoveZoneFrom(*this, zone); }

TSBInstrumentZone* TSBInstrument::AddZone() { return Append(std::make_unique<TSBInstrumentZone>(this)); }

// A null sample is allowed and gives a zone without sample or name.
TSBInstrumentZone* TSBInstrument::AddZoneForSample(TSBSample* sample) {
  auto* z = AddZone();
  z->SetSample(sample);
  if (sample) z->Name = sample->Name();
  return z;
}

void TSBInstrument::DeleteZone(int index) {
  if (index >= 0 && index < Count()) Delete(index);
}

// The copy goes in at index, so it stands before the original, which moves to index + 1.
bool TSBInstrument::DuplicateZone(int index) {
  if (index < 0 || index >= Count() || !Get(index)) return false;
  auto z = std::make_unique<TSBInstrumentZone>(this);
  z->Assign(*Get(index));
  z->IsGlobal = Get(index)->IsGlobal;
  Insert(index, std::move(z));
  return true;
}

// With a global zone at 0, moving zone 1 up swaps the two, and the second step swaps them back:
// nothing gets ahead of the global zone.
void TSBInstrument::MoveZone(int index, int direction) {
  MoveZoneIn(*this, index, direction);
  GlobalZoneFirst();
}

void TSBInstrument::GlobalZoneFirst() { GlobalFirstIn(*this); }
bool TSBInstrument::HasGlobalZone() const { return HasGlobalIn(*this); }

bool TSBInstrument::UsesSample(const TSBSample* sample) const {
  for (const auto& z : Items_)
    if (z && z->Sample == sample) return true;
  return false;
}

// Matching slots are emptied first and packed afterwards, so the loop never walks a list that is
// being shortened. Call it before the sample is deleted, or the zones keep a dangling pointer. A
// null sample would match the zones that have none.
bool TSBInstrument::RemoveSampleZones(const TSBSample* sample) {
  int before = Count();
  for (auto& z : Items_)
    if (z && z->Sample == sample) z.reset();
  Pack();
  return Count() != before;
}

void TSBInstrument::NameZonesFromSamples() {
  for (auto& z : Items_)
    if (z && z->Sample) z->Name = z->Sample->Name();
}

void TSBInstrument::ZonesChanged() {
  for (auto& z : Items_)
    if (z) z->Changed();
}

// Splits stereo pairs: each zone on left gets a twin on right with the same values, placed
// directly after it.
void TSBInstrument::AddRightChannelZones(const TSBSample* left, TSBSample* right) {
  for (int i = 0; i < Count(); ++i) {
    auto* z = Get(i);
    if (!z || z->Sample != left) continue;
    auto r = std::make_unique<TSBInstrumentZone>(this);
    r->Assign(*z);
    // Assign has copied the left sample. Clearing it keeps SetSample from returning early, so the
    // twin also gets the id of the right one.
    r->Sample = nullptr;
    r->SetSample(right);
    // A zone already panned is mirrored, 0.2 giving 0.8; a centred one is spread fully, the left
    // zone to 0 and the right to 1.
    if (z->Generators.Pan != 0.5f) {
      r->Generators.Pan = 1 - z->Generators.Pan;
    } else {
      z->Generators.Pan = 0;
      r->Generators.Pan = 1;
    }
    Insert(i + 1, std::move(r));
    // Steps over the twin just inserted.
    ++i;
  }
}

// Without replace the zones are added to those present, and the name is taken only if this one is
// empty. The source must be another instrument, as it is read after Clear and while this list
// grows.
bool TSBInstrument::CopyFrom(const TSBInstrument* source, bool replace) {
  if (!source) return false;
  if (replace) Clear();
  if (replace || (Name.empty() && !source->Name.empty())) Name = source->Name;
  CopyZonesFrom(*source);
  return true;
}

// Sets the listed switches, modes and modulation amounts to the SoundFont defaults and leaves the
// other values as they are. It covers every zone of the instrument, so after CopyZonesFrom the
// zones that were there before are reset too. Banks of another kind are not touched.
void TSBInstrument::ApplyFormatDefaults() {
  if (!Bank || Bank->GetKind() != TSBBankKind::SoundFont) return;
  const TSBZoneGenerators& d = SoundFontDefaultGenerators();
  for (auto& z : Items_) {
    if (!z) continue;
    TSBZoneGenerators& g = z->Generators;
    g.Filter1On = d.Filter1On;
    g.Lfo3On = d.Lfo3On;
    g.Shape1On = d.Shape1On;
    g.Shape2On = d.Shape2On;
    g.PitchAttackOn = d.PitchAttackOn;
    g.PitchReleaseOn = d.PitchReleaseOn;
    g.GlideOn = d.GlideOn;
    g.DistOn = d.DistOn;
    g.Env2On = d.Env2On;
    g.Env2DbLog = d.Env2DbLog;
    g.Env2LogAmount = d.Env2LogAmount;
    g.Env1LogAmount = d.Env1LogAmount;
    g.Env1DbLog = d.Env1DbLog;
    g.Env1SustainOn = d.Env1SustainOn;
    g.Env2SustainOn = d.Env2SustainOn;
    g.Filter1ModMode = d.Filter1ModMode;
    g.Filter2ModMode = d.Filter2ModMode;
    g.Lfo1PitchMode = d.Lfo1PitchMode;
    g.Lfo2PitchMode = d.Lfo2PitchMode;
    g.Lfo3PitchMode = d.Lfo3PitchMode;
    // The defaults of these amounts, and of the cutoff amounts below, are 0, so the modulation is
    // switched off. The way from LFO 1 and envelope 2 to the cutoffs is not in the list and is
    // kept.
    g.Lfo1Env1ToAmount = d.Lfo1Env1ToAmount;
    g.Lfo1Env2ToAmount = d.Lfo1Env2ToAmount;
    g.Lfo2Env1ToAmount = d.Lfo2Env1ToAmount;
    g.Lfo2Env2ToAmount = d.Lfo2Env2ToAmount;
    g.Lfo3Env1ToAmount = d.Lfo3Env1ToAmount;
    g.Lfo3Env2ToAmount = d.Lfo3Env2ToAmount;
    g.Filter1Lfo2ToCutoff = d.Filter1Lfo2ToCutoff;
    g.Filter1Lfo3ToCutoff = d.Filter1Lfo3ToCutoff;
    g.Filter1Env1ToCutoff = d.Filter1Env1ToCutoff;
    g.Filter2Lfo2ToCutoff = d.Filter2Lfo2ToCutoff;
    g.Filter2Lfo3ToCutoff = d.Filter2Lfo3ToCutoff;
    g.Filter2Env1ToCutoff = d.Filter2Env1ToCutoff;
  }
}

TSBPreset::TSBPreset(TSamplerBank* bank) : Bank(bank) {}

void TSBPreset::Put(int index, std::unique_ptr<TSBPresetZone> zone) { PutZone(*this, index, std::move(zone)); }
void TSBPreset::RemoveZone(TSBPresetZone* zone) { RemoveZoneFrom(*this, zone); }
TSBPresetZone* TSBPreset::AddZone() { return Append(std::make_unique<TSBPresetZone>(this)); }

bool TSBPreset::DuplicateZone(int index) {
  if (index < 0 || index >= Count() || !Get(index)) return false;
  auto z = std::make_unique<TSBPresetZone>(this);
  z->Assign(*Get(index));
  z->IsGlobal = Get(index)->IsGlobal;
  // Changed is called once the copy has its values and instrument.
  Insert(index, std::move(z))->Changed();
  return true;
}

void TSBPreset::MoveZone(int index, int direction) {
  MoveZoneIn(*this, index, direction);
  GlobalZoneFirst();
}

void TSBPreset::GlobalZoneFirst() { GlobalFirstIn(*this); }
bool TSBPreset::HasGlobalZone() const { return HasGlobalIn(*this); }

// Adds to the list without clearing it, so calls for several presets collect into one. An
// instrument used by several zones appears several times, and global zones are passed over.
void TSBPreset::CollectInstruments(std::vector<TSBInstrument*>& list) const {
  for (const auto& z : Items_)
    if (z && !z->IsGlobal && z->Instrument) list.push_back(z->Instrument);
}

bool TSBPreset::RemoveInstrumentZones(const TSBInstrument* instrument) {
  int before = Count();
  for (auto& z : Items_)
    if (z && z->Instrument == instrument) z.reset();
  Pack();
  return Count() != before;
}

// Tells the preset zones that play this instrument, since their prepared evaluation depends on it.
void TSBPreset::InstrumentChanged(const TSBInstrument* instrument) {
  for (auto& z : Items_)
    if (z && z->Instrument == instrument) z->Changed();
}

void TSBPreset::ZonesChanged() {
  for (auto& z : Items_)
    if (z) z->Changed();
}

TSBInstrument* TSBInstruments::Add() { return Append(std::make_unique<TSBInstrument>(Bank)); }
void TSBInstruments::ItemsChanged() {}

TSBPreset* TSBPresets::Add() { return Append(std::make_unique<TSBPreset>(Bank)); }

void TSBPresets::ItemsChanged() {
  for (auto& p : Items_)
    if (p) p->ItemsChanged();
}

void TSBPresets::InstrumentChanged(const TSBInstrument* instrument) {
  for (auto& p : Items_)
    if (p) p->InstrumentChanged(instrument);
}

// ---- MIDI banks ---------------------------------------------------------------------------
std::string TSBMidiBank::GetBankName() const { return Bank ? Bank->DisplayName() : std::string(); }

// Matches the number local to this bank, not GlobalNumber, which also includes the bank's own
// number.
TSBMidiBank* TSBMidiBanks::FindByNumber(int32_t n) const {
  for (const auto& m : Items_)
    if (m && m->LocalNumber == n) return m.get();
  return nullptr;
}

TSBMidiBank* TSBMidiBanks::FindByKey(int32_t n) const {
  for (const auto& m : Items_)
    if (m && m->LocalKey == n) return m.get();
  return nullptr;
}

TSBMidiBank* TSBMidiBanks::AddNew() { return Append(std::make_unique<TSBMidiBank>(Bank)); }

// Builds the tables from program number to preset anew. They hold plain pointers, so this must run
// after presets were added, deleted or given another program or MIDI bank.
void TSBMidiBanks::Rebuild() {
  Clear();
  Bank->DrumPresets.fill(nullptr);
  for (const auto& p : Bank->Presets) {
    // The tables have 128 entries: a preset with a larger program cannot be
    // played and is left out.
    if (!p || p->Program > 127) continue;
    // MIDI banks from 128 up share the one drum table; if two such presets have the same program,
    // the later one stays.
    if (p->MidiBank >= 128) {
      Bank->DrumPresets[p->Program] = p.get();
      continue;
    }
    TSBMidiBank* m = FindByNumber(p->MidiBank);
    if (!m) {
      m = AddNew();
      m->LocalKey = m->LocalNumber = p->MidiBank;
      // MIDI bank 3 of a bank numbered 10 becomes 13, up to the limit kMaxGlobalMidiBank.
      m->GlobalNumber = std::min(p->MidiBank + Bank->BankNumber, kMaxGlobalMidiBank);
    }
    m->Presets[p->Program] = p.get();
  }
  // A bank without presets, or with drum presets alone, still gets one MIDI bank, so the list is
  // never empty after a rebuild.
  if (Empty()) AddNew()->GlobalNumber = std::min(Bank->BankNumber, kMaxGlobalMidiBank);
}

// ---- the bank -------------------------------------------------------------------------------
TSamplerBank::TSamplerBank(TSamplerBanks* owner)
    : Owner(owner), SoundEngine(kOwnEngineName), CreationDate(TodayText()), Editor(kOwnEngineName) {}

TSamplerBank::~TSamplerBank() {
  // The bank owns this descriptor; a negative value means there is none.
  if (DeferredFd >= 0) ::close(DeferredFd);
  Samples.Clear();
  Instruments.Clear();
  Presets.Clear();
  MidiBanks.Clear();
}

// Empties the bank and resets its descriptive texts and version. The file name and bank number
// stay. Changed is not called, so the owner's global list is not renewed here.
void TSamplerBank::SetDefaults() {
  DoubleVolume = false;
  BankName.clear();
  Comments.clear();
  Author.clear();
  Product.clear();
  Copyright.clear();
  Editor = SoundEngine = kOwnEngineName;
  VersionMinor = 11;
  VersionMajor = 2;
  VersionMinor2 = VersionMajor2 = 0;
  CreationDate = TodayText();
  Samples.Clear();
  Instruments.Clear();
  Presets.Clear();
  MidiBanks.Clear();
  // The presets are gone, so the pointers to them have to go as well.
  DrumPresets.fill(nullptr);
}

// To be called after each edit of the lists. The order matters at the end: the local MIDI banks
// are rebuilt before the owner gathers the global list from its banks.
void TSamplerBank::Changed() {
  SoundFontRules = GetKind() == TSBBankKind::SoundFont;
  ReadOnlyFile = false;
  struct stat st {};
  // Only a file that exists can be read-only; a bank not saved yet counts as writable.
  if (!FileName.empty() && ::stat(FileName.c_str(), &st) == 0)
    ReadOnlyFile = ::access(FileName.c_str(), W_OK) != 0;
  Samples.ItemsChanged();
  Instruments.ItemsChanged();
  Presets.ItemsChanged();
  MidiBanks.Rebuild();
  if (Owner) Owner->RebuildGlobalMidiBanks();
}

bool TSamplerBank::IsNewBank() const { return GetKind() == TSBBankKind::Dls ? false : IsNew; }

// DLS banks are never written, and SoundFont banks only while the ALLOWSAVESF2 setting allows it.
// ReadOnlyFile is as old as the last Changed, so a later change of the file's permissions does not
// show here.
bool TSamplerBank::IsReadOnly() const {
  switch (GetKind()) {
    case TSBBankKind::Dls: return true;
    case TSBBankKind::SoundFont:
      if (!ReadGlobalBool("SAMPLER", "ALLOWSAVESF2", true)) return true;
      return ReadOnlyFile;
    case TSBBankKind::Own: break;
  }
  return ReadOnlyFile;
}

// A bank that cannot be saved is reported as unmodified even when it was edited.
bool TSamplerBank::IsModifiedBank() const {
  if (GetKind() == TSBBankKind::Dls) return false;
  return Modified && !IsReadOnly();
}

std::string TSamplerBank::DisplayName() const {
  std::string name = TrimText(BankName);
  return name.empty() ? ExtractFileTitle(FileName) : name;
}

std::string TSamplerBank::VersionText() const {
  // Major comes before minor in both pairs: the values of SetDefaults give "2,11,0,0".
  return std::to_string(VersionMajor) + "," + std::to_string(VersionMinor) + "," + std::to_string(VersionMajor2) +
         "," + std::to_string(VersionMinor2);
}

bool TSamplerBank::PurgeUnusedInstruments() {
  std::vector<TSBInstrument*> used;
  for (const auto& p : Presets)
    if (p) p->CollectInstruments(used);
  // When no preset uses any instrument nothing is purged; otherwise a bank that has instruments
  // but no presets yet would lose them all.
  if (used.empty()) return false;
  bool any = false;
  // Backwards, so a deletion does not shift the slots still to be visited.
  for (int i = Instruments.Count() - 1; i >= 0; --i) {
    TSBInstrument* ins = Instruments.Get(i);
    if (!ins || std::find(used.begin(), used.end(), ins) != used.end()) continue;
    // CollectInstruments passes over global zones, so one of them may still point to this
    // instrument. Such zones are removed before it is deleted.
    for (const auto& p : Presets)
      if (p) p->RemoveInstrumentZones(ins);
    Instruments.Delete(i);
    any = true;
  }
  return any;
}

// Deletes the samples that no instrument zone uses, global zones included in the check. Run it
// after PurgeUnusedInstruments, which can free further samples. A bank without instruments loses
// all its samples here.
bool TSamplerBank::PurgeUnusedSamples() {
  bool any = false;
  for (int i = Samples.Count() - 1; i >= 0; --i) {
    TSBSample* s = Samples.Get(i);
    if (!s) continue;
    bool used = false;
    for (const auto& ins : Instruments)
      if (ins && ins->UsesSample(s)) used = true;
    if (!used) {
      Samples.Delete(i);
      any = true;
    }
  }
  return any;
}

// Moves the gain of each sample into the volumes of its zones, then scales all volumes so that the
// loudest is 1. A second call finds nothing left to do and answers false.
bool TSamplerBank::NormalizeVolumesForSoundFont() {
  bool needed = false;
  for (const auto& ins : Instruments) {
    if (!ins) continue;
    for (const auto& z : *ins)
      if (z && z->Sample && (z->Sample->Header.Scale != kUnitySampleScale || z->Generators.Volume > 1)) needed = true;
  }
  if (!needed) return false;
  // A Scale of 2/32768 with Volume 0.5 gives Volume 1. The scales are reset in a loop of their own
  // below, because several zones can share a sample and each needs the old value.
  for (const auto& ins : Instruments) {
    if (!ins) continue;
    for (const auto& z : *ins)
      if (z && z->Sample && z->Sample->Header.Scale != kUnitySampleScale)
        z->Generators.Volume = z->Sample->Header.Scale * 32768.0f * z->Generators.Volume;
  }
  for (const auto& s : Samples)
    if (s) s->Header.Scale = kUnitySampleScale;
  float m = 0;
  for (const auto& ins : Instruments) {
    if (!ins) continue;
    for (const auto& z : *ins)
      if (z) m = std::max(m, std::fabs(z->Generators.Volume));
  }
  // Volumes 2 and 0.5 become 1 and 0.25, so their ratio is kept; a bank whose highest volume is
  // below 1 gets louder. If all are 0 the division is left out.
  if (m > 0) {
    for (const auto& ins : Instruments) {
      if (!ins) continue;
      for (const auto& z : *ins)
        if (z) z->Generators.Volume /= m;
    }
  }
  Presets.ItemsChanged();
  return true;
}

// ---- copying between banks ------------------------------------------------------------------
void TSBInstrument::CopyZonesFrom(const TSBInstrument& source) {
  // Asked once before the loop: a global zone already here is kept and those of the source are
  // left out.
  bool skipGlobal = HasGlobalZone();
  for (const auto& z : source) {
    if (!z || (z->IsGlobal && skipGlobal)) continue;
    TSBSample* sample = z->Sample;
    if (sample && Bank && sample->Bank() != Bank) {
      TSBSample* imported = Bank->Samples.ImportSample(sample);
      sample = imported ? imported : sample;
    }
    auto* n = AddZone();
    n->Generators = z->Generators;
    n->IsGlobal = z->IsGlobal;
    n->Sample = sample;
    n->Name = z->Name;
  }
  ApplyFormatDefaults();
}

bool TSBPreset::CopyFrom(const TSBPreset* source, bool replace) {
  if (!source) return false;
  if (replace) {
    Clear();
    Name = source->Name;
  }
  bool skipGlobal = HasGlobalZone();
  // Remembers what each foreign instrument became, so one used by several zones is imported only
  // once.
  std::map<const TSBInstrument*, TSBInstrument*> imported;
  for (const auto& z : *source) {
    if (!z || !z->Instrument || (z->IsGlobal && skipGlobal)) continue;
    TSBInstrument* ins = z->Instrument;
    if (Bank && ins->Bank != Bank) {
      auto it = imported.find(ins);
      if (it == imported.end()) it = imported.emplace(ins, Bank->Instruments.ImportInstrument(ins)).first;
      ins = it->second;
    }
    if (!ins) continue;
    auto* n = AddZone();
    n->Generators = z->Generators;
    n->IsGlobal = z->IsGlobal;
    n->Name = z->Name;
    n->Instrument = ins;
    // Last, when the zone has both its values and its instrument.
    n->Changed();
  }
  return true;
}

// Adds a single zone that plays the whole instrument. One from another bank is first imported into
// this one, as a zone should point only into its own bank.
bool TSBPreset::CopyFrom(const TSBInstrument* source, bool replace) {
  if (!source) return false;
  if (replace) {
    Clear();
    Name = source->Name;
  }
  const TSBInstrument* ins = source;
  if (Bank && source->Bank != Bank) {
    ins = Bank->Instruments.ImportInstrument(source);
    if (!ins) return true;
  }
  auto* z = AddZone();
  z->Instrument = const_cast<TSBInstrument*>(ins);
  z->Name = ins->Name;
  z->Changed();
  return true;
}

// Takes over the texts, version and lists of a bank loaded aside. The file name and number of this
// bank stay. The MIDI banks are left empty, so Changed must follow before programs can be looked
// up.
void TSamplerBank::TakeContents(TSamplerBank& other) {
  VersionMinor = other.VersionMinor;
  VersionMajor = other.VersionMajor;
  VersionMinor2 = other.VersionMinor2;
  VersionMajor2 = other.VersionMajor2;
  SoundEngine = std::move(other.SoundEngine);
  CreationDate = std::move(other.CreationDate);
  Comments = std::move(other.Comments);
  Author = std::move(other.Author);
  Copyright = std::move(other.Copyright);
  BankName = std::move(other.BankName);
  Editor = std::move(other.Editor);
  Product = std::move(other.Product);
  DoubleVolume = other.DoubleVolume;
  // These tables point to presets that are about to change banks, so both sides are cleared before
  // the swap.
  MidiBanks.Clear();
  other.MidiBanks.Clear();
  DrumPresets.fill(nullptr);
  other.DrumPresets.fill(nullptr);
  // Swapping moves the lists but not the objects, so the pointers from zones to samples and
  // instruments stay valid. Only the links back to the owner are wrong afterwards and are set
  // below.
  Samples.SwapItems(other.Samples);
  Instruments.SwapItems(other.Instruments);
  Presets.SwapItems(other.Presets);
  for (const auto& s : Samples)
    if (s) s->Owner = &Samples;
  for (const auto& i : Instruments)
    if (i) i->Bank = this;
  for (const auto& p : Presets)
    if (p) p->Bank = this;
  // What this bank held before goes with the scratch bank.
  other.Samples.Clear();
  other.Instruments.Clear();
  other.Presets.Clear();
}
