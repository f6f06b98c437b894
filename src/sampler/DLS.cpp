/*
 * Loading runs in two passes over one seekable stream. TDLSFile first walks the nested chunks into
 * plain records, noting for wave data only where it lies; ReadDLS then checks the wave formats,
 * fills the bank and goes back to the stream for the audio. The chunk readers share one loop:
 * NextChunk reads a header, a handler takes what it knows, and Leave sets the position for the
 * next header however much the handler consumed. A count that does not fit its chunk is thrown as
 * an exception, which LoadFromStream turns into its error text.
 */
#include "sampler/DLS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/SampleConvert.h"
#include "audio/WaveFormat.h"
#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"
#include "song/xsStreamUtils.h"

// Loops and connections are read straight into their vectors in steps of 16 and 12 bytes, so a
// changed or padded field would shift every following record.
static_assert(sizeof(TCONNECTION) == 12 && sizeof(Trloop) == 16, "records are read in file layout");

namespace {

// Being an EStreamError, it reaches the catch in LoadFromStream, which drops the half-read
// collection and keeps this text.
class EDLSError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

const char* const kInfoIds[TDLSInfo::kCount] = {"IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD", "IENG", "IGNR", "IKEY",
                                                "IMED", "INAM", "IPRD", "ISBJ", "ISFT", "ISRC", "ISRF", "ITCH"};

// Compares exactly four bytes, so an id straight from the file needs no terminating zero; -1 means
// the id is not in the table.
int InfoIndex(const char* id) {
  for (int i = 0; i < TDLSInfo::kCount; ++i)
    if (std::memcmp(id, kInfoIds[i], 4) == 0) return i;
  return -1;
}

bool Is(const char* id, const char* tag) { return std::memcmp(id, tag, 4) == 0; }

// One chunk inside a parent: its id, where its data starts and ends (kept
// inside the parent: a truncated file ends its chunks early).
struct TChunk {
  char Id[4];
  uint32_t Size;
  int64_t Start;
  int64_t End;
  int64_t Bytes() const { return End - Start; }
};

bool NextChunk(TStream& s, int64_t parentEnd, TChunk& c) {
  // Fewer than 8 bytes cannot hold an id and a size, so such a remainder ends the walk without an
  // error.
  if (parentEnd - s.GetPosition() < 8) return false;
  s.ReadBuffer(c.Id, 4);
  s.ReadBuffer(&c.Size, 4);
  c.Start = s.GetPosition();
  // Size stays as declared while End is cut: data starting at 100 with size 50 in a parent ending
  // at 120 gets End 120 and Bytes() 20.
  c.End = std::min<int64_t>(c.Start + c.Size, parentEnd);
  return true;
}

// After a chunk: its data and its pad byte, never past the parent.
void Leave(TStream& s, const TChunk& c, int64_t parentEnd) {
  // Chunks start on even distances, so an odd size has one filler byte after it: start 100 and
  // size 5 lead to 106. The declared size is used here, hence the limit below.
  int64_t next = c.Start + c.Size + (c.Size & 1);
  s.SetPosition(std::min(next, parentEnd));
}

// On success the list type has been consumed and the stream stands at the first child, where the
// nested readers begin. For a chunk that is no list nothing is read, so the test can end an if
// chain.
bool ListType(TStream& s, const TChunk& c, char type[4]) {
  if (!Is(c.Id, "LIST") || c.Bytes() < 4) return false;
  s.ReadBuffer(type, 4);
  return true;
}

// Reads a fixed record from the chunk's start; a short chunk leaves the rest zero.
void ReadFixed(TStream& s, const TChunk& c, void* out, size_t size) {
  std::memset(out, 0, size);
  size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), c.Bytes()));
  // Seeking first makes the result independent of what was read from the chunk before.
  s.SetPosition(c.Start);
  if (n) s.ReadBuffer(out, n);
}

// Called before the vectors are resized, so a damaged count cannot ask for a huge allocation. The
// product is formed in 64 bits and cannot wrap; a negative rest counts as zero. Three records of
// 12 bytes need 36, so 30 remaining bytes throw.
void CheckCount(uint64_t count, uint64_t each, int64_t have, const char* what) {
  if (count * each > static_cast<uint64_t>(std::max<int64_t>(have, 0)))
    throw EDLSError(std::string("the ") + what + " count " + std::to_string(count) + " exceeds its chunk");
}

// "wsmp": the level 1 record (20 bytes), then its loops.
void ReadWsmp(TStream& s, const TChunk& c, TDLSWsmp& w, std::vector<Trloop>& loops) {
  uint8_t r[20];
  ReadFixed(s, c, r, 20);
  std::memcpy(&w.Size, r, 4);
  std::memcpy(&w.UnityNote, r + 4, 2);
  std::memcpy(&w.FineTune, r + 6, 2);
  std::memcpy(&w.Attenuation, r + 8, 4);
  std::memcpy(&w.Options, r + 12, 4);
  std::memcpy(&w.LoopCount, r + 16, 4);
  // The loops follow the record's declared size (20 at level 1).
  int64_t at = c.Start + std::max<uint32_t>(w.Size, 20);
  // A declared size beyond the chunk makes the rest negative; that passes only with a loop count
  // of zero.
  CheckCount(w.LoopCount, 16, c.End - at, "wave sample loop");
  loops.resize(w.LoopCount);
  if (w.LoopCount) {
    s.SetPosition(at);
    s.ReadBuffer(loops.data(), loops.size() * 16);
  }
}

// Expects the stream just behind the list type. If the list holds several "art1" chunks, the last
// one replaces the connections of those before it.
void ReadArt(TStream& s, const TChunk& list, uint32_t& size, uint32_t& count, std::vector<TCONNECTION>& conns) {
  TChunk c;
  while (NextChunk(s, list.End, c)) {
    if (Is(c.Id, "art1")) {
      uint32_t h[2];
      ReadFixed(s, c, h, 8);
      size = h[0];
      count = h[1];
      int64_t at = c.Start + std::max<uint32_t>(size, 8);
      CheckCount(count, 12, c.End - at, "articulation connection");
      conns.resize(count);
      if (count) {
        s.SetPosition(at);
        s.ReadBuffer(conns.data(), conns.size() * 12);
      }
    }
    Leave(s, c, list.End);
  }
}

void ReadInfo(TStream& s, const TChunk& list, TDLSInfo& info) {
  TChunk c;
  while (NextChunk(s, list.End, c)) {
    int k = InfoIndex(c.Id);
    if (k >= 0) {
      // The length is the clipped one, so the text never reaches beyond its list. It is cut at the
      // first zero byte before the conversion to UTF-8.
      std::string t(static_cast<size_t>(c.Bytes()), '\0');
      if (!t.empty()) s.ReadBuffer(t.data(), t.size());
      info.Texts[static_cast<size_t>(k)] = TrimControl(Cp1252ToUtf8(TrimAtNul(t)));
    }
    Leave(s, c, list.End);
  }
}

void ReadRegion(TStream& s, const TChunk& list, TDLSRegion& r) {
  TChunk c;
  while (NextChunk(s, list.End, c)) {
    char type[4];
    if (Is(c.Id, "rgnh")) {
      uint16_t h[6];
      ReadFixed(s, c, h, 12);
      r.KeyLow = h[0], r.KeyHigh = h[1], r.VelocityLow = h[2], r.VelocityHigh = h[3], r.Options = h[4],
      r.KeyGroup = h[5];
    } else if (Is(c.Id, "wsmp")) {
      ReadWsmp(s, c, r.Wsmp, r.Loops);
    } else if (Is(c.Id, "wlnk")) {
      uint8_t w[12];
      ReadFixed(s, c, w, 12);
      std::memcpy(&r.WlnkOptions, w, 2);
      std::memcpy(&r.PhaseGroup, w + 2, 2);
      std::memcpy(&r.Channel, w + 4, 4);
      std::memcpy(&r.TableIndex, w + 8, 4);
    } else if (ListType(s, c, type) && Is(type, "lart")) {
      // ListType has already moved past the type, so ReadArt begins at the list's first child.
      ReadArt(s, c, r.ArtSize, r.ArtCount, r.Connections);
    }
    Leave(s, c, list.End);
  }
}

void ReadInstrument(TStream& s, const TChunk& list, TDLSInstrument& ins) {
  TChunk c;
  while (NextChunk(s, list.End, c)) {
    char type[4];
    if (Is(c.Id, "insh")) {
      uint32_t h[3];
      ReadFixed(s, c, h, 12);
      // The region count is only stored; how many regions the instrument gets depends on the "rgn
      // " lists found below.
      ins.RegionCount = h[0], ins.Bank = h[1], ins.Program = h[2];
    } else if (Is(c.Id, "dlid")) {
      ReadFixed(s, c, ins.Dlid.data(), 16);
    } else if (ListType(s, c, type)) {
      if (Is(type, "lrgn")) {
        TChunk r;
        while (NextChunk(s, c.End, r)) {
          char rt[4];
          if (!Is(r.Id, "LIST")) break;  // the first entry that is no list ends the regions
          if (ListType(s, r, rt) && Is(rt, "rgn ")) {
            ins.Regions.emplace_back();
            // The region is filled in place. The reference holds because ReadRegion does not add
            // to this vector.
            ReadRegion(s, r, ins.Regions.back());
          }
          Leave(s, r, c.End);
        }
      } else if (Is(type, "lart")) {
        ReadArt(s, c, ins.ArtSize, ins.ArtCount, ins.Connections);
      } else if (Is(type, "INFO")) {
        ReadInfo(s, c, ins.Info);
      }
    }
    // Also brings the stream to the right place after the region loop stopped early.
    Leave(s, c, list.End);
  }
}

void ReadWave(TStream& s, const TChunk& list, TDLSWave& w) {
  TChunk c;
  while (NextChunk(s, list.End, c)) {
    char type[4];
    if (Is(c.Id, "fmt ")) {
      // Only the format area's 129 bytes are kept, however long the chunk.
      w.FormatArea.fill(0);
      // ReadFixed clears only the size it is given, here possibly less than the area, which is why
      // the whole area is zeroed first.
      ReadFixed(s, c, w.FormatArea.data(), std::min<size_t>(w.FormatArea.size(), static_cast<size_t>(c.Bytes())));
      const uint8_t* a = w.FormatArea.data();
      std::memcpy(&w.Format.FormatTag, a, 2);
      std::memcpy(&w.Format.Channels, a + 2, 2);
      std::memcpy(&w.Format.SamplesPerSec, a + 4, 4);
      std::memcpy(&w.Format.AvgBytesPerSec, a + 8, 4);
      std::memcpy(&w.Format.BlockAlign, a + 12, 2);
      std::memcpy(&w.Format.BitsPerSample, a + 14, 2);
    } else if (Is(c.Id, "dlid")) {
      ReadFixed(s, c, w.Dlid.data(), 16);
    } else if (Is(c.Id, "data")) {
      // Only the range is noted; ReadDLS fetches the audio once all formats have been accepted.
      w.DataStart = c.Start;
      w.DataEnd = c.End;
    } else if (Is(c.Id, "wsmp")) {
      ReadWsmp(s, c, w.Wsmp, w.Loops);
    } else if (ListType(s, c, type) && Is(type, "INFO")) {
      ReadInfo(s, c, w.Info);
    }
    Leave(s, c, list.End);
  }
}

}  // namespace

std::string& TDLSInfo::Get(const char* id) {
  int k = InfoIndex(id);
  return Texts.at(static_cast<size_t>(k < 0 ? 0 : k));
}

// The other overload only looks up the entry and changes nothing, so one lookup can serve both.
const std::string& TDLSInfo::Get(const char* id) const { return const_cast<TDLSInfo*>(this)->Get(id); }

void TDLSFile::Clear() {
  Waves.clear();
  Instruments.clear();
  InstrumentCount = 0;
  VersionMS = VersionLS = 0;
  Info.Clear();
  Error_.clear();
}

bool TDLSFile::LoadFromStream(TStream& s) {
  Clear();
  int64_t begin = s.GetPosition();
  char head[12];
  // Here the position is put back and the error text stays empty; by that ReadDLS tells a foreign
  // file from a damaged one.
  if (s.Read(head, 12) != 12 || !Is(head, "RIFF") || !Is(head + 8, "DLS ")) {
    s.SetPosition(begin);
    return false;
  }
  uint32_t riffSize;
  std::memcpy(&riffSize, head + 4, 4);
  // The form's own end: a bundle's following files are not ours.
  const int64_t end = std::min<int64_t>(begin + 8 + riffSize, s.GetSize());
  try {
    TChunk c;
    while (NextChunk(s, end, c)) {
      char type[4];
      if (Is(c.Id, "colh")) {
        ReadFixed(s, c, &InstrumentCount, 4);
      } else if (Is(c.Id, "vers")) {
        uint32_t v[2];
        ReadFixed(s, c, v, 8);
        VersionMS = v[0];
        VersionLS = v[1];
      } else if (ListType(s, c, type)) {
        if (Is(type, "lins")) {
          TChunk i;
          while (NextChunk(s, c.End, i)) {
            char it[4];
            if (ListType(s, i, it) && Is(it, "ins ")) {
              Instruments.emplace_back();
              ReadInstrument(s, i, Instruments.back());
            }
            Leave(s, i, c.End);
          }
        } else if (Is(type, "wvpl")) {
          TChunk w;
          while (NextChunk(s, c.End, w)) {
            char wt[4];
            if (ListType(s, w, wt) && Is(wt, "wave")) {
              // The order matters: ReadDLS uses a region's TableIndex as the position in this
              // list.
              Waves.emplace_back();
              ReadWave(s, w, Waves.back());
            }
            Leave(s, w, c.End);
          }
        } else if (Is(type, "INFO")) {
          ReadInfo(s, c, Info);
        }
      }
      Leave(s, c, end);
    }
    // Unknown or cut chunks at the tail do not matter: the caller finds the stream behind the
    // form.
    s.SetPosition(end);
  } catch (const EStreamError& e) {
    // Clear also empties Error_, so the text has to be stored after it.
    Clear();
    Error_ = e.what();
    return false;
  }
  return true;
}

// ---- import -------------------------------------------------------------------
namespace {

constexpr double kMaxEnvelopeMs = 1024000.0;

// Pitch-like scales (1/65536 cent) limited to the range a 16-bit amount covers.
double Cents(int32_t scale) { return std::clamp(scale / 65536.0, -32768.0, 32767.0); }

// The scale is an absolute pitch in cents, with 6900 standing for 440 Hz: 6900 * 65536 gives
// exponent 0 and so 440 Hz, and 1200 cents more give 880 Hz.
float DlsFrequencyNote(int32_t scale) {
  return FreqToNoteSingle(static_cast<float>(440.0 * std::pow(2.0, (Cents(scale) - 6900.0) / 1200.0)));
}

// Only source, destination and scale decide; control and transform are not consulted. A pair
// without a branch leaves the generator at its default, and a later connection to the same target
// overwrites an earlier one.
void ApplyConnection(TSBZoneGenerators& g, const TCONNECTION& c) {
  const double s = c.Scale;
  if (c.Source == 0) {
    switch (c.Destination) {
      // Tenths of a percent around the middle: a scale of 250 * 65536 gives 0.5 + 0.25 = 0.75.
      case 4: g.Pan = static_cast<float>(std::clamp(0.5 + s / 65536.0 / 1000.0, 0.0, 1.0)); break;
      case 260: g.Lfo1Rate = DlsFrequencyNote(c.Scale); break;
      case 261: g.Lfo1Delay = static_cast<float>(DlsTimeToMs(c.Scale)); break;
      case 518: g.Env1Attack = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 519: g.Env1Decay = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 521: g.Env1Release = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 522: g.Env1Sustain = static_cast<float>(std::clamp(s / 65536.0 / 1000.0, 0.0, 1.0)); break;
      case 778: g.Env2Attack = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 779: g.Env2Decay = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 781: g.Env2Release = RoundToInt(DlsTimeToMs(c.Scale)); break;
      case 782: g.Env2Sustain = static_cast<float>(std::clamp(s / 65536.0 / 1000.0, 0.0, 1.0)); break;
      default: break;
    }
  } else if (c.Source == 1 && c.Destination == 1) {
    // Centibels as the SoundFont import stores modLfoToVolume: cB / 120.
    g.Lfo1ToVolume = static_cast<float>(std::clamp(s / 65536.0 / 120.0, -1.0, 1.0));
  } else if (c.Source == 1 && c.Destination == 3) {
    // Cents become semitones: 100 * 65536 gives 1.0.
    g.Lfo1ToPitch = static_cast<float>(Cents(c.Scale) / 100.0);
  } else if (c.Source == 5 && c.Destination == 3) {
    g.Env2ToPitch = static_cast<float>(Cents(c.Scale) / 100.0);
  }
}

// For 0x00020001 the high half is 2 and the low half 1.
uint16_t Half(uint32_t v, bool high) { return static_cast<uint16_t>(high ? v >> 16 : v & 0xFFFF); }

}  // namespace

double DlsTimeToMs(int32_t scale) {
  // The divisor is 1200 * 65536, one octave of time cents: scale 0 is 1000 ms, 78643200 is 2000 ms
  // and -78643200 is 500 ms. The lowest possible scale gives far less than a microsecond, which
  // the envelope fields round to 0.
  double ms = std::pow(2.0, scale / 78643200.0) * 1000.0;
  return std::clamp(ms, 0.0, kMaxEnvelopeMs);
}

bool ReadDLS(TSamplerBank& bank, TStream& stream) {
  const std::string name = stream.Name().empty() ? bank.FileName : stream.Name();
  auto fail = [&](const std::string& why) {
    bank.LastError = name.empty() ? why : "\"" + name + "\": " + why;
    ShowErrorMessage(bank.LastError);
    return false;
  };
  TDLSFile f;
  if (!f.LoadFromStream(stream))
    return fail(f.LastError().empty() ? "the file is no DLS collection" : "damaged DLS collection: " + f.LastError());
  // All waves are checked before the first sample is added, so a refused format leaves nothing in
  // the bank but LastError.
  for (size_t i = 0; i < f.Waves.size(); ++i) {
    const TDLSWaveFormat& w = f.Waves[i].Format;
    const uint16_t bits = w.BitsPerSample;
    if (w.FormatTag != 1 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || w.Channels < 1 ||
        w.Channels > 2 || w.SamplesPerSec == 0)
      return fail("wave " + std::to_string(i) + " has a format that cannot be read (tag " +
                  std::to_string(w.FormatTag) + ", " + std::to_string(w.Channels) + " channels, " +
                  std::to_string(bits) + " bits)");
  }
  // This is the end of the form. The audio reads below jump back into the wave pool, and the
  // position is restored after them.
  const int64_t saved = stream.GetPosition();
  bank.BankName = f.Info.Get("INAM");
  bank.Product = f.Info.Get("IPRD");
  bank.Editor = f.Info.Get("ISFT");
  bank.Copyright = f.Info.Get("ICOP");
  bank.Author = f.Info.Get("IENG");
  bank.Comments = f.Info.Get("ICMT");
  bank.CreationDate = f.Info.Get("ICRD");
  bank.VersionMinor = Half(f.VersionMS, false);
  bank.VersionMajor = Half(f.VersionMS, true);
  bank.VersionMinor2 = Half(f.VersionLS, false);
  bank.VersionMajor2 = Half(f.VersionLS, true);

  for (size_t i = 0; i < f.Waves.size(); ++i) {
    const TDLSWave& w = f.Waves[i];
    TSBSample* s = bank.Samples.Add();
    const uint16_t bytesPer = w.Format.BitsPerSample / 8;
    // Drops an incomplete last value: 100 bytes of 24-bit data become 99, a Length of 33. Length
    // counts single values over all channels, so 400 bytes of 16-bit stereo give 200.
    const int64_t dataBytes = (w.DataEnd - w.DataStart) / bytesPer * bytesPer;
    s->Header.Length = static_cast<uint32_t>(dataBytes / bytesPer);
    s->SetFormat(w.Format.Channels, w.Format.SamplesPerSec);
    s->Header.SampleId = static_cast<int32_t>(i);
    s->Header.RootKey = static_cast<uint8_t>(w.Wsmp.UnityNote & 0xFF);
    // The low byte keeps the sign of small values: -5 is 0xFFFB, its low byte 0xFB, again -5 as
    // int8_t.
    s->Header.PitchCorrection = static_cast<int8_t>(w.Wsmp.FineTune & 0xFF);
    if (!w.Loops.empty()) {
      // Only the first loop is taken over. Start plus length is added in 64 bits so it cannot
      // wrap, then limited to the sample: with 1000 frames, start 900 and length 200 end at 1000.
      const Trloop& l = w.Loops[0];
      const uint64_t frames = s->Frames();
      s->Header.LoopType = l.LoopType == 0 ? 1 : 0;
      s->Header.LoopStart = static_cast<uint32_t>(std::min<uint64_t>(l.LoopStart, frames));
      s->Header.LoopEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{l.LoopStart} + l.LoopLength, frames));
    }
    s->SetName(CutTo8BitLength(TrimControl(ExtractFileTitle(w.Info.Get("INAM"))), 32));
    s->Header.Scale = kUnitySampleScale;
    // AllocateData takes no size, so length and format have to be in the header by now.
    s->AllocateData();
    if (dataBytes > 0) {
      stream.SetPosition(w.DataStart);
      // 16-bit data goes straight into the sample; other widths pass through a buffer and are
      // converted to 16 bits, one value for one value.
      if (bytesPer == 2) {
        stream.ReadBuffer(s->Values(), static_cast<size_t>(dataBytes));
      } else {
        std::vector<uint8_t> raw(static_cast<size_t>(dataBytes));
        stream.ReadBuffer(raw.data(), raw.size());
        TWaveFormatEx from, to;
        MakePCMWaveFormat(w.Format.Channels, w.Format.SamplesPerSec, w.Format.BitsPerSample, from);
        MakePCMWaveFormat(w.Format.Channels, w.Format.SamplesPerSec, 16, to);
        ConvertSampleBits(raw.data(), s->Values(), from, raw.size(), to);
      }
    }
  }
  stream.SetPosition(saved);

  for (const TDLSInstrument& di : f.Instruments) {
    TSBInstrument* ins = bank.Instruments.Add();
    ins->SetName(TrimAtNul(di.Info.Get("INAM")));
    for (const TDLSRegion& r : di.Regions) {
      TSBInstrumentZone* z = ins->AddZone();
      // The defaults come first so that the ranges and connections below override them.
      z->Generators = DlsDefaultGenerators();
      // Wave number and sample index agree here because samples were added in wave order and are
      // not sorted yet. An index beyond the pool leaves the zone without a sample.
      if (r.TableIndex < static_cast<uint32_t>(bank.Samples.Count())) {
        TSBSample* s = bank.Samples.Get(static_cast<int>(r.TableIndex));
        z->SetSample(s);
        z->SetName(s->Name());
      }
      TSBZoneGenerators& g = z->Generators;
      g.KeyLow = static_cast<uint8_t>(r.KeyLow);
      g.KeyHigh = static_cast<uint8_t>(r.KeyHigh);
      g.VelocityLow = static_cast<uint8_t>(r.VelocityLow);
      g.VelocityHigh = static_cast<uint8_t>(r.VelocityHigh);
      g.ExclusiveClass = static_cast<uint8_t>(r.KeyGroup);
      for (const TCONNECTION& c : r.Connections) ApplyConnection(g, c);
    }
    TSBPreset* p = bank.Presets.Add();
    const uint32_t b = di.Bank;
    // A set top bit marks a drum instrument, which goes to bank 128 whatever the lower bits hold.
    p->SetMidiBank(static_cast<int16_t>((b & 0x80000000u) ? 128 : (b & 0x7F) * 128 + ((b >> 8) & 0x7F)));
    p->SetProgram(static_cast<uint16_t>(std::min<uint32_t>(di.Program, 0xFFFF)));
    p->SetName(ins->Name);
    TSBPresetZone* z = p->AddZone();
    z->SetInstrument(ins);
    z->SetName(ins->Name);
  }
  // Sorting has to wait until the zones are linked, since TableIndex refers to the order of the
  // wave pool.
  bank.Samples.SortByName();
  bank.Presets.SortByBankAndProgram();
  return true;
}
