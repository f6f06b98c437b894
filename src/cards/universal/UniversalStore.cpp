// The universal card's drawn objects: per program and oscillator 23 envelope
// and wave slots and four value maps, bound to every voice's oscillator.
//
// The voices read these objects on the audio thread, so an object never goes
// away while a voice can reach it: the voices' references (and any player
// still pointing at it) are cleared under the card lock, and the object is
// freed after the lock is left.
#include <algorithm>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "dsp/SignalTables.h"
#include "dsp/envelopes/ValueMap.h"
#include "base/PictureFontBlocks.h"

using namespace universal;

namespace {

constexpr char kOscTag[] = "osCd";
// Written after the tag. ReadOscObjects reads the number and drops it without comparing, so
// raising it alone does not change how a record is read.
constexpr uint16_t kOscRecordVersion = 1;

// Refuses negative values as well, which matters because callers cast to size_t right after and a
// negative index would become a huge one.
bool InRange(int32_t v, int32_t count) { return v >= 0 && v < count; }

// Basic wave k over 256 points; 5 reads the shared noise table.
void FillWave(int32_t kind, double* table) {
  // Noise is copied from the shared table rather than computed. Without that table the wave is all
  // zeros.
  if (kind == 5) {
    for (int32_t i = 0; i < 256; ++i) table[i] = NoiseTable ? NoiseTable[i] : 0.0;
    return;
  }
  TDSPPAMOsc::FillBasicWave(kind, 256, table);
}

}  // namespace

// The slot number alone decides the class, so saving and loading need no type field: the reader
// makes the same kind of object from the stored slot.
std::unique_ptr<TMultiPointEnvelopeData> TPAMSynth2::MakeOscSlotObject(int32_t slot) {
  if (slot >= kFirstWaveSlot) return std::make_unique<TMPOscWaveData>();
  return std::make_unique<TMultiPointEnvelopeData>();
}

// Slots 0 and 3 have their own classes. All other numbers, even those outside the slots, give a
// signed map, which the record reader uses for entries it drops.
std::unique_ptr<TValueMap> TPAMSynth2::MakeOscMapObject(int32_t slot) {
  if (slot == 0) return std::make_unique<THarmonicsValueMap>();
  if (slot == 3) return std::make_unique<TUnsignedValueMap>();
  return std::make_unique<TSignedValueMap>();
}

// The clamp keeps the result usable as an array index: -1 becomes 0, and a number past the end
// becomes the last program.
int32_t TPAMSynth2::CurrentProgramIndex() const { return std::clamp<int32_t>(GetCurrentProgram(), 0, kPrograms - 1); }

// ---- envelopes ---------------------------------------------------------------------------------

TMultiPointEnvelopeData* TPAMSynth2::OscEnvelope(int32_t program, int32_t osc, bool create, int32_t slot) {
  // With create set this is more than a lookup: the slot is bound again and its editor refreshed,
  // even if the object already exists.
  if (create) return GetOrCreateOscEnvelope(program, osc, slot);
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || !InRange(slot, kEnvSlots)) return nullptr;
  return Envelopes_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)].get();
}

TMultiPointEnvelopeData* TPAMSynth2::CurrentOscEnvelope(int32_t osc, int32_t slot) const {
  if (!InRange(osc, kOscCount) || !InRange(slot, kEnvSlots)) return nullptr;
  return Envelopes_[static_cast<size_t>(CurrentProgramIndex())][static_cast<size_t>(osc)][static_cast<size_t>(slot)]
      .get();
}

// Returns the slot's object, making it on first use. The store keeps ownership, so the pointer is
// valid only until the object is freed or replaced.
TMultiPointEnvelopeData* TPAMSynth2::GetOrCreateOscEnvelope(int32_t program, int32_t osc, int32_t slot) {
  if (slot >= kEnvSlots) {
    // Nothing is written outside the slots: the request stops here.
    ShowInfoMessage("Err: Env index to high");
    return nullptr;
  }
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || slot < 0) return nullptr;
  auto& place = Envelopes_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)];
  if (!place) {
    // Allocated before the lock is taken, so the lock covers just the move of a pointer.
    std::unique_ptr<TMultiPointEnvelopeData> made = MakeOscSlotObject(slot);
    TLockScope lock(*this);
    place = std::move(made);
  }
  // Binding goes by the current program, not the one passed in. Creating an object for another
  // program leaves the voices on the current program's object.
  BindOscEnvelope(osc, slot);
  RefreshEnvelopeEditor(osc, slot);
  return place.get();
}

void TPAMSynth2::FreeOscEnvelope(int32_t program, int32_t osc, int32_t slot) {
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || !InRange(slot, kEnvSlots)) return;
  // Declared outside the inner block so that the object is destroyed after the lock has been
  // released.
  std::unique_ptr<TMultiPointEnvelopeData> gone;
  {
    TLockScope lock(*this);
    gone = std::move(Envelopes_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)]);
    // Unbinding also clears players that still point at the object, which the bind below does not
    // do. That bind then finds the slot empty and, for a wave slot, renders the fallback table.
    if (gone) UnbindObjects({gone.get()});
    BindOscEnvelope(osc, slot);
  }
}

// Brings voices and tables in line with the current program's object for one slot. An empty slot
// sets the voices' pointers to null. Callers may already hold the card lock, so it has to allow
// being taken again by the same thread.
void TPAMSynth2::BindOscEnvelope(int32_t osc, int32_t slot) {
  if (!InRange(osc, kOscCount) || !InRange(slot, kEnvSlots)) return;
  TLockScope lock(*this);
  TMultiPointEnvelopeData* e = CurrentOscEnvelope(osc, slot);
  // The record belongs to the oscillator and slot, so the envelopes of different programs receive
  // the same one when they are bound.
  if (e) e->SetSettings(&OscEnv[static_cast<size_t>(osc)][static_cast<size_t>(slot)].Settings);
  for (auto& v : Voices)
    if (auto* pv = static_cast<TDSPPAMVoice3*>(v.get())) pv->Osc[static_cast<size_t>(osc)]->Envelopes[static_cast<size_t>(slot)] = e;
  if (slot >= kFirstWaveSlot) RenderWaveSlot(osc, slot, e);
}

// Picks the source of a wave slot's table in a fixed order: a formant's selector, then the drawn
// wave, then a fallback. The selector is 0 for the two slots that have none.
void TPAMSynth2::RenderWaveSlot(int32_t osc, int32_t slot, const TMultiPointEnvelopeData* drawn) {
  double table[256];
  const int32_t formant = slot == kFormant1WaveSlot   ? osc::kFormant1Wave
                          : slot == kFormant2WaveSlot ? osc::kFormant2Wave
                                                      : -1;
  const int32_t selector = formant >= 0 ? GetParamInt(OscBlockBase(osc + 1) + formant) : 0;
  // The test uses the whole value but the wave only the low byte: 261 gives wave 5, the noise, and
  // 256 gives wave 0 rather than the drawn wave.
  if (selector != 0) {
    // Only the low byte names a wave; 6 and above give the sine.
    FillWave(selector & 0xFF, table);
  } else if (drawn) {
    drawn->RenderToArray(256, table);
  } else if (slot == 19) {
    // An undrawn slot 19 becomes a constant 1. The other wave slots fall back to basic wave 1.
    std::fill_n(table, 256, 1.0);
  } else {
    FillWave(1, table);
  }
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(osc)];
  std::array<double, 256>& target = slot == 19   ? s.PositionTable
                                    : slot == 20 ? s.ShapeTable
                                    : slot == 21 ? s.Formant1Table
                                                 : s.Formant2Table;
  std::copy_n(table, 256, target.begin());
  // Slots 19 and 20 feed the oscillator's own wave, which must be made again. The formant tables
  // are simply replaced.
  if (slot <= 20) {
    MarkOscWaveOutdated(osc);
    MarkOscWaveRebuild(osc);
  }
}

// The callback is optional and is skipped on the real-time thread, so a bind made there does not
// reach the editor this way.
void TPAMSynth2::RefreshEnvelopeEditor(int32_t osc, int32_t slot) {
  if (OnEnvelopeEditorRefresh && !IsRealTimeThread()) OnEnvelopeEditorRefresh(osc, slot);
}

// ---- maps -------------------------------------------------------------------------------------------

TValueMap* TPAMSynth2::OscMap(int32_t program, int32_t osc, bool create, int32_t slot) {
  if (create) return GetOrCreateOscMap(program, osc, slot);
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || !InRange(slot, kMapSlots)) return nullptr;
  return Maps_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)].get();
}

const TValueMap* TPAMSynth2::CurrentOscMap(int32_t osc, int32_t slot) const {
  if (!InRange(osc, kOscCount) || !InRange(slot, kMapSlots)) return nullptr;
  return Maps_[static_cast<size_t>(CurrentProgramIndex())][static_cast<size_t>(osc)][static_cast<size_t>(slot)].get();
}

// Follows the envelope version, except that a slot past the end gives null without a message.
TValueMap* TPAMSynth2::GetOrCreateOscMap(int32_t program, int32_t osc, int32_t slot) {
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || !InRange(slot, kMapSlots)) return nullptr;
  auto& place = Maps_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)];
  if (!place) {
    std::unique_ptr<TValueMap> made = MakeOscMapObject(slot);
    TLockScope lock(*this);
    place = std::move(made);
  }
  BindOscMap(osc, slot);
  RedrawMapEditor(osc, slot);
  return place.get();
}

void TPAMSynth2::FreeOscMap(int32_t program, int32_t osc, int32_t slot) {
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount) || !InRange(slot, kMapSlots)) return;
  // Outlives the lock scope, so the map is destroyed only after the lock is released.
  std::unique_ptr<TValueMap> gone;
  {
    TLockScope lock(*this);
    gone = std::move(Maps_[static_cast<size_t>(program)][static_cast<size_t>(osc)][static_cast<size_t>(slot)]);
    if (gone) UnbindObjects({gone.get()});
    BindOscMap(osc, slot);
  }
}

// Points every voice at the current program's map, or at null if the slot is empty. The wave is
// marked outdated in both cases, since losing a map changes it as much as gaining one.
void TPAMSynth2::BindOscMap(int32_t osc, int32_t slot) {
  if (!InRange(osc, kOscCount) || !InRange(slot, kMapSlots)) return;
  TLockScope lock(*this);
  const TValueMap* m = CurrentOscMap(osc, slot);
  for (auto& v : Voices)
    if (auto* pv = static_cast<TDSPPAMVoice3*>(v.get())) pv->Osc[static_cast<size_t>(osc)]->ValueMaps[static_cast<size_t>(slot)] = m;
  MarkOscWaveOutdated(osc);
}

void TPAMSynth2::RedrawMapEditor(int32_t osc, int32_t slot) {
  if (OnMapEditorRedraw && !IsRealTimeThread()) OnMapEditorRedraw(osc, slot);
}

// ---- voices -----------------------------------------------------------------------------------------

void TPAMSynth2::UnbindObjects(const std::vector<const void*>& gone) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  // Null never counts as gone, so empty slots are left alone.
  const auto isGone = [&](const void* p) { return p && std::find(gone.begin(), gone.end(), p) != gone.end(); };
  for (auto& v : Voices) {
    auto* pv = static_cast<TDSPPAMVoice3*>(v.get());
    if (!pv) continue;
    for (auto& osc : pv->Osc) {
      for (size_t s = 0; s < osc->Envelopes.size(); ++s) {
        if (isGone(osc->Envelopes[s])) osc->Envelopes[s] = nullptr;
        // A player holds its own pointer to the envelope it runs, so clearing the slot alone would
        // leave that one behind.
        if (isGone(osc->Players[s].Envelope)) osc->Players[s].Envelope = nullptr;
      }
      for (auto& m : osc->ValueMaps)
        if (isGone(m)) m = nullptr;
    }
  }
}

void TPAMSynth2::ParamsApplied() {
  TSynthCardXSPSynth::ParamsApplied();
  // Held over the whole sweep so that the slots change over together. Each bind takes the lock
  // again inside it.
  TLockScope lock(*this);
  for (int32_t o = 0; o < kOscCount; ++o) {
    for (int32_t s = 0; s < kEnvSlots; ++s) {
      BindOscEnvelope(o, s);
      RefreshEnvelopeEditor(o, s);
    }
    for (int32_t s = 0; s < kMapSlots; ++s) {
      BindOscMap(o, s);
      RedrawMapEditor(o, s);
    }
  }
  // The program note's field; posting never allocates, so any thread may.
  if (EditorView) PostEditorRefresh();
}

void TPAMSynth2::ClearProgramData(int32_t program) {
  TSynthCardXSPSynth::ClearProgramData(program);
  if (!InRange(program, kPrograms)) return;
  auto& envelopes = Envelopes_[static_cast<size_t>(program)];
  auto& maps = Maps_[static_cast<size_t>(program)];
  // These lists take over ownership and are declared before the lock scope, so the objects are
  // destroyed after it ends.
  std::vector<std::unique_ptr<TMultiPointEnvelopeData>> goneEnvelopes;
  std::vector<std::unique_ptr<TValueMap>> goneMaps;
  std::vector<const void*> gone;
  // Room for every slot is reserved up front, so that filling the lists under the lock does not
  // allocate. With 23 envelope and 4 map slots, each oscillator needs at most 27 addresses.
  goneEnvelopes.reserve(kOscCount * kEnvSlots);
  goneMaps.reserve(kOscCount * kMapSlots);
  gone.reserve(kOscCount * (kEnvSlots + kMapSlots));
  {
    TLockScope lock(*this);
    for (auto& osc : envelopes)
      for (auto& e : osc)
        if (e) {
          // The address has to be noted before the move, which leaves the slot null.
          gone.push_back(e.get());
          goneEnvelopes.push_back(std::move(e));
        }
    for (auto& osc : maps)
      for (auto& m : osc)
        if (m) {
          gone.push_back(m.get());
          goneMaps.push_back(std::move(m));
        }
    if (!gone.empty()) UnbindObjects(gone);
    // The slots are now empty, so binding them again renders the fallback tables in place of the
    // cleared drawn waves. Another program's objects do not feed these tables.
    if (program == CurrentProgramIndex())
      for (int32_t o = 0; o < kOscCount; ++o)
        for (int32_t s = 0; s < kEnvSlots; ++s) BindOscEnvelope(o, s);
  }
  ProgramNotes[static_cast<size_t>(program)].clear();
}

// ---- editor callbacks ---------------------------------------------------------------------------------

TMultiPointEnvelopeData* TPAMSynth2::EnvelopeEditorGet(int32_t osc, int32_t slot, bool create) {
  return OscEnvelope(CurrentProgramIndex(), osc, create, slot);
}

// The object is the same after an edit, but binding it again renders a wave slot's table from the
// changed points.
void TPAMSynth2::EnvelopeEditorChanged(int32_t osc, int32_t slot) {
  BindOscEnvelope(osc, slot);
  PostEditorRefresh();
}

TValueMap* TPAMSynth2::MapEditorGet(int32_t osc, int32_t slot, bool create) {
  return OscMap(CurrentProgramIndex(), osc, create, slot);
}

// Binding again is what marks the wave outdated, so that the edited map takes effect.
void TPAMSynth2::MapEditorChanged(int32_t osc, int32_t slot) {
  BindOscMap(osc, slot);
  PostEditorRefresh();
}

// ---- "osCd" records -----------------------------------------------------------------------------------

int64_t TPAMSynth2::SaveOscRecord(int32_t program, int32_t osc, TStream& s) const {
  const int64_t start = s.GetPosition();
  WriteTag(s, kOscTag);
  WriteInt16(s, static_cast<int16_t>(kOscRecordVersion));
  // An invalid program or oscillator still gives a complete record with two zero counts, which the
  // reader accepts as empty.
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount)) {
    WriteInt32(s, 0);
    WriteInt32(s, 0);
    return s.GetPosition() - start;
  }
  const auto& envelopes = Envelopes_[static_cast<size_t>(program)][static_cast<size_t>(osc)];
  const auto& maps = Maps_[static_cast<size_t>(program)][static_cast<size_t>(osc)];
  // A count placeholder, patched once the entries are written; objects in
  // their default state count as absent.
  const auto writeCounted = [&](auto& list) {
    const int64_t countAt = s.GetPosition();
    WriteInt32(s, 0);
    int32_t count = 0;
    for (size_t slot = 0; slot < list.size(); ++slot) {
      const auto& object = list[slot];
      if (!object || object->IsDefault()) continue;
      WriteInt32(s, static_cast<int32_t>(slot));
      object->SaveToStream(s);
      ++count;
    }
    const int64_t end = s.GetPosition();
    s.SetPosition(countAt);
    WriteInt32(s, count);
    // Back to the end, or the next list would overwrite the entries just written.
    s.SetPosition(end);
  };
  writeCounted(envelopes);
  writeCounted(maps);
  return s.GetPosition() - start;
}

// Reads a record without touching the card's slots. False means the tag did not match, and a
// broken record throws. The result is handed over only after the last entry, so out is unchanged
// in both cases.
bool TPAMSynth2::ReadOscObjects(TStream& s, TOscObjects& out) {
  if (!ReadTag(s, kOscTag)) return false;
  TOscObjects read;
  (void)ReadInt16(s);
  // Each entry is at least its slot and a record's tag: a count the bytes
  // left cannot hold is refused before any loop.
  constexpr int64_t kEntryBytes = 8;
  const int32_t envelopeCount = ReadInt32(s);
  CheckCount(s, envelopeCount, kEntryBytes, "oscillator record's envelope count");
  bool logged = false;
  for (int32_t i = 0; i < envelopeCount; ++i) {
    const int32_t slot = ReadInt32(s);
    // An entry outside the slots is read into a scratch object and dropped;
    // a bank may hold many, so it is logged once per record, never shown.
    if (!InRange(slot, kEnvSlots) && !logged) {
      logged = true;
      TraceLog("Err: Env index to high (" + std::to_string(slot) + "): universal card oscillator record entry skipped");
    }
    // A dropped entry still has to be read to reach the next one. Slot 0 stands in for the bad
    // number, so the scratch object is a plain envelope.
    std::unique_ptr<TMultiPointEnvelopeData> e = MakeOscSlotObject(InRange(slot, kEnvSlots) ? slot : 0);
    if (e->LoadFromStream(s) == 0) throw EStreamError("An oscillator record holds no envelope where one belongs");
    // If a record names a slot twice, the later entry replaces the earlier one.
    if (InRange(slot, kEnvSlots)) read.Envelopes[static_cast<size_t>(slot)] = std::move(e);
  }
  const int32_t mapCount = ReadInt32(s);
  CheckCount(s, mapCount, kEntryBytes, "oscillator record's map count");
  logged = false;
  for (int32_t i = 0; i < mapCount; ++i) {
    const int32_t slot = ReadInt32(s);
    if (!InRange(slot, kMapSlots) && !logged) {
      logged = true;
      TraceLog("Universal: an oscillator record names map slot " + std::to_string(slot) + "; skipped");
    }
    std::unique_ptr<TValueMap> m = MakeOscMapObject(slot);
    if (m->LoadFromStream(s) == 0) throw EStreamError("An oscillator record holds no map where one belongs");
    if (InRange(slot, kMapSlots)) read.Maps[static_cast<size_t>(slot)] = std::move(m);
  }
  out = std::move(read);
  return true;
}

// Exchanges the stored objects with the given ones. On return the caller's structure holds the old
// objects, and it must be destroyed without the lock held.
void TPAMSynth2::InstallOscObjects(int32_t program, int32_t osc, TOscObjects& objects) {
  if (!InRange(program, kPrograms) || !InRange(osc, kOscCount)) return;
  auto& envelopeSlots = Envelopes_[static_cast<size_t>(program)][static_cast<size_t>(osc)];
  auto& mapSlots = Maps_[static_cast<size_t>(program)][static_cast<size_t>(osc)];
  std::vector<const void*> gone;
  for (auto& e : envelopeSlots)
    if (e) gone.push_back(e.get());
  for (auto& m : mapSlots)
    if (m) gone.push_back(m.get());
  TLockScope lock(*this);
  envelopeSlots.swap(objects.Envelopes);
  mapSlots.swap(objects.Maps);
  // The old objects are still alive here, inside the caller's structure. References to them are
  // cleared for any program, even one that is not current.
  if (!gone.empty()) UnbindObjects(gone);
  // Only the current program's objects are in the voices.
  if (program != CurrentProgramIndex()) return;
  for (int32_t slot = 0; slot < kEnvSlots; ++slot) BindOscEnvelope(osc, slot);
  for (int32_t slot = 0; slot < kMapSlots; ++slot) BindOscMap(osc, slot);
}

// Returns the number of bytes read, or 0 if no record starts here.
int64_t TPAMSynth2::LoadOscRecord(int32_t program, int32_t osc, TStream& s) {
  const int64_t start = s.GetPosition();
  // The whole record is read aside first: a cut one changes nothing.
  TOscObjects objects;
  try {
    if (!ReadOscObjects(s, objects)) return 0;
  } catch (...) {
    // A failed read puts the stream back at the record's start before passing the exception on, so
    // the caller can skip it or try something else.
    s.SetPosition(start);
    throw;
  }
  // The old objects come back here and are freed after the lock.
  InstallOscObjects(program, osc, objects);
  return s.GetPosition() - start;
}
