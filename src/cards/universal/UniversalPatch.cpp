// The universal card's patch data in programs and banks: each program's note
// text and drawn objects ("PamX" with eight "osCd" records) after the layer's
// data, the card's images and sampler-bank name ("xcHk") after the whole
// program list, program copies, and the upgrade of older programs.
//
// Readers read everything aside and throw EStreamError on a cut or damaged
// chunk (the framework's loader refuses the whole input and changes nothing);
// what they read is swapped in under the lock once every program is read.
#include <algorithm>

#include "base/Cp1252.h"
#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "base/TraceLog.h"
#include "cards/universal/UniversalSynth.h"
#include "plugin/PluginImage.h"

using namespace universal;

namespace {

constexpr char kPatchTag[] = "PamX";
constexpr char kCardTag[] = "xcHk";
constexpr int16_t kChunkVersion = 1;
constexpr int32_t kImages = 6;

struct TPatchExtra : TProgramExtra {
  std::unique_ptr<TProgramExtra> Parent;
  bool HasChunk = false;
  std::string Note;
  std::array<bool, TPAMSynth2::kOscCount> HasRecord{};
  std::array<TPAMSynth2::TOscObjects, TPAMSynth2::kOscCount> Osc;
};

struct TCardExtra : TProgramExtra {
  std::unique_ptr<TProgramExtra> Parent;
  bool HasChunk = false;
  std::vector<std::unique_ptr<TOscillatorImage>> Images;
  std::string BankFileName;
};

// A copy through the object's own record, so every field it stores comes along.
template <class T>
void CopyByRecord(const T& from, T& to) {
  TMemoryStream s;
  from.SaveToStream(s);
  s.SetPosition(0);
  to.LoadFromStream(s);
}

}  // namespace

bool TPAMSynth2::ProgramHoldsData(int32_t program) const {
  if (program < 0 || program >= kPrograms) return false;
  if (!ProgramNotes[static_cast<size_t>(program)].empty()) return true;
  for (const auto& osc : Envelopes_[static_cast<size_t>(program)])
    for (const auto& e : osc)
      if (e && !e->IsDefault()) return true;
  for (const auto& osc : Maps_[static_cast<size_t>(program)])
    for (const auto& m : osc)
      if (m && !m->IsDefault()) return true;
  return false;
}

// ---- "PamX" ------------------------------------------------------------------------------------

int64_t TPAMSynth2::WriteProgramExtra(int32_t program, TStream& s, bool programOnly) {
  const int64_t n = TSynthCardXSPSynth::WriteProgramExtra(program, s, programOnly);
  // Only program 0 is ever named by the card, so a program with data writes
  // it whatever its name; a blank one without data ends before this chunk.
  if (TrimControl(GetProgramName(program)).empty() && !ProgramHoldsData(program)) return n;
  const int64_t start = s.GetPosition();
  WriteTag(s, kPatchTag);
  WriteInt16(s, kChunkVersion);
  WriteAnsiStrToStream(s, program >= 0 && program < kPrograms ? ProgramNotes[static_cast<size_t>(program)] : "");
  WriteInt16(s, static_cast<int16_t>(kOscCount));
  for (int32_t o = 0; o < kOscCount; ++o) SaveOscRecord(program, o, s);
  return n + s.GetPosition() - start;
}

std::unique_ptr<TProgramExtra> TPAMSynth2::ReadProgramExtra(TStream& s, bool programOnly) {
  auto extra = std::make_unique<TPatchExtra>();
  extra->Parent = TSynthCardXSPSynth::ReadProgramExtra(s, programOnly);
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, kPatchTag)) return extra;
  try {
    (void)ReadInt16(s);
    const int32_t length = ReadInt32(s);
    if (length > 0) {
      CheckCount(s, length, 1, "program note length");
      std::string bytes(static_cast<size_t>(length), '\0');
      s.ReadBuffer(bytes.data(), bytes.size());
      extra->Note = Cp1252ToUtf8(bytes);
    }
    const auto records = static_cast<uint16_t>(ReadInt16(s));
    for (int32_t o = 0; o < records; ++o) {
      // Records past the eighth are read aside and dropped.
      TOscObjects surplus;
      TOscObjects& into = o < kOscCount ? extra->Osc[static_cast<size_t>(o)] : surplus;
      // The stream ending where a record belongs is a cut chunk; a foreign
      // tag reads nothing, and so would every record after it.
      if (s.Remaining() < 4) throw EStreamError("the program's oscillator records are cut short");
      if (!ReadOscObjects(s, into)) break;
      if (o < kOscCount) extra->HasRecord[static_cast<size_t>(o)] = true;
      else if (o == kOscCount) TraceLog("Universal: a program holds more than eight oscillator records; the rest skipped");
    }
  } catch (...) {
    s.SetPosition(start);
    throw;
  }
  extra->HasChunk = true;
  return extra;
}

void TPAMSynth2::ApplyProgramExtra(int32_t program, TProgramExtra& extra) {
  auto* e = dynamic_cast<TPatchExtra*>(&extra);
  if (!e) {
    TSynthCardXSPSynth::ApplyProgramExtra(program, extra);
    return;
  }
  if (e->Parent) TSynthCardXSPSynth::ApplyProgramExtra(program, *e->Parent);
  if (!e->HasChunk || program < 0 || program >= kPrograms) return;
  ProgramNotes[static_cast<size_t>(program)] = std::move(e->Note);
  // The old objects go back into the extra and are freed with it.
  for (int32_t o = 0; o < kOscCount; ++o)
    if (e->HasRecord[static_cast<size_t>(o)]) InstallOscObjects(program, o, e->Osc[static_cast<size_t>(o)]);
}

// ---- "xcHk" ------------------------------------------------------------------------------------

int64_t TPAMSynth2::WriteBankExtra(TStream& s) {
  const int64_t n = TSynthCardXSPSynth::WriteBankExtra(s);
  const int64_t start = s.GetPosition();
  WriteTag(s, kCardTag);
  WriteInt16(s, kChunkVersion);
  const int32_t count = std::max<int32_t>(ImageCount, 0);
  WriteInt32(s, count);
  for (int32_t i = 0; i < count; ++i) {
    if (TOscillatorImage* image = Image(i)) {
      image->WriteChunk(s);
    } else {
      TOscillatorImage none;
      none.WriteChunk(s);
    }
  }
  WriteAnsiStrToStream(s, TrimControl(BankFileName));
  return n + s.GetPosition() - start;
}

std::unique_ptr<TProgramExtra> TPAMSynth2::ReadBankExtra(TStream& s) {
  auto extra = std::make_unique<TCardExtra>();
  extra->Parent = TSynthCardXSPSynth::ReadBankExtra(s);
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, kCardTag)) return extra;
  // The image records' own guards let a failure pass up to the load.
  TChunkReadScope scope;
  try {
    (void)ReadInt16(s);
    const int32_t count = ReadInt32(s);
    // Tag, version and the two flags at least.
    CheckCount(s, count, 8, "image count");
    for (int32_t i = 0; i < count; ++i) {
      // Every record is read, so the bank name after them is found; those
      // past the card's images go into a scratch image and are dropped.
      auto image = std::make_unique<TOscillatorImage>();
      if (image->ReadChunk(s) == 0) throw EStreamError("an image record of the card's data is missing");
      if (i < kImages) extra->Images.push_back(std::move(image));
    }
    std::string name;
    ReadAnsiStrFromStream(s, name);
    extra->BankFileName = TrimControl(name);
  } catch (...) {
    s.SetPosition(start);
    throw;
  }
  extra->HasChunk = true;
  return extra;
}

void TPAMSynth2::ApplyBankExtra(TProgramExtra& extra) {
  auto* e = dynamic_cast<TCardExtra*>(&extra);
  if (!e) {
    TSynthCardXSPSynth::ApplyBankExtra(extra);
    return;
  }
  if (e->Parent) TSynthCardXSPSynth::ApplyBankExtra(*e->Parent);
  if (!e->HasChunk) return;
  for (size_t i = 0; i < e->Images.size(); ++i)
    if (TOscillatorImage* image = Image(static_cast<int32_t>(i))) image->SwapState(*e->Images[i]);
  BankFileName = e->BankFileName;
  // The bank file is opened later, on the GUI thread, never by a reader.
  PostBankLoad();
}

// ---- program copies, resets and upgrades -----------------------------------------------------------

bool TPAMSynth2::CopyProgramTo(int32_t target) {
  const int32_t source = CurrentProgramIndex();
  if (target < 0 || target >= kPrograms || target >= static_cast<int32_t>(Programs.size())) return false;
  // The copies are made aside; the target's old objects are freed after the lock.
  std::array<TOscObjects, kOscCount> copies;
  if (target != source)
    for (int32_t o = 0; o < kOscCount; ++o) {
      auto& from = Envelopes_[static_cast<size_t>(source)][static_cast<size_t>(o)];
      auto& fromMaps = Maps_[static_cast<size_t>(source)][static_cast<size_t>(o)];
      for (int32_t slot = 0; slot < kEnvSlots; ++slot)
        if (const TMultiPointEnvelopeData* e = from[static_cast<size_t>(slot)].get()) {
          auto copy = MakeOscSlotObject(slot);
          CopyByRecord(*e, *copy);
          copies[static_cast<size_t>(o)].Envelopes[static_cast<size_t>(slot)] = std::move(copy);
        }
      for (int32_t slot = 0; slot < kMapSlots; ++slot)
        if (const TValueMap* m = fromMaps[static_cast<size_t>(slot)].get()) {
          auto copy = MakeOscMapObject(slot);
          CopyByRecord(*m, *copy);
          copies[static_cast<size_t>(o)].Maps[static_cast<size_t>(slot)] = std::move(copy);
        }
    }
  if (!TSynthCardXSPSynth::CopyProgramTo(target)) return false;
  if (target == source) return true;
  ProgramNotes[static_cast<size_t>(target)] = ProgramNotes[static_cast<size_t>(source)];
  for (int32_t o = 0; o < kOscCount; ++o) InstallOscObjects(target, o, copies[static_cast<size_t>(o)]);
  return true;
}

void TPAMSynth2::ResetAllParams() {
  for (int32_t i = 0; i < ImageCount; ++i)
    if (TOscillatorImage* image = Image(i)) image->Clear();
  TSynthCardXSPSynth::ResetAllParams();
}

void TPAMSynth2::UpdateDependentParams(int32_t program, int32_t version) {
  // Before version 19 the arpeggiator and the 64-step sequencers sat 40 places lower.
  constexpr int32_t kShiftFrom = 8047, kShiftTo = 8087;
  if (version < 19) ShiftParamValues(program, kShiftFrom, kShiftTo, ParamCount() - kShiftTo);
  TSynthCardXSPSynth::UpdateDependentParams(program, version);
  const auto reset = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParamToDefault(program, i);
  };
  const auto perOsc = [](int32_t index, int32_t o) { return index + kOscBlockSize * o; };
  if (version < 7)
    for (int32_t o = 0; o < kOscCount; ++o) SetProgramParamValue(program, perOsc(368, o), 0);
  if (version < 12) {
    reset(8046, 8046);
    reset(8044, 8045);
  }
  if (version < 19) {
    for (int32_t i : {8051, 8050, 8047, 8048, 8049, 8052, 8053}) reset(i, i);
    reset(kGapFirst, kGapLast);
    reset(9681, 10049);
  }
  if (version < 21) reset(8054, 8058);
  if (version < 22)
    for (int32_t o = 0; o < kOscCount; ++o) reset(perOsc(498, o), perOsc(498, o));
  if (version < 26)
    for (int32_t o = 0; o < kOscCount; ++o) reset(perOsc(499, o), perOsc(499, o));
  if (version < 27) reset(8051, 8051);
}
