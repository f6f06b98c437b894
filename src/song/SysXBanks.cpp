/*
 * Keeps the song's SysEx banks as owned raw pointers in the base list, changes them under the
 * audio lock, and sends, edits and stores them. New content is built before the lock is taken and
 * old content is freed after it is let go, so the clock's thread is held up for little more than
 * pointer moves. Changed follows once the lock is free. Undo restores and file loads both come in
 * through LoadFromStream, which replaces the whole list in one exchange.
 */
#include "song/SysXBanks.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"

namespace {
TMidiLongMessageOut* g_midiOut = nullptr;
}

void SetMidiLongMessageOut(TMidiLongMessageOut* out) { g_midiOut = out; }
TMidiLongMessageOut* MidiLongMessageOut() { return g_midiOut; }

TSysXBanks::~TSysXBanks() {
  Destroying = true;
  Clear();
}

// Ownership passes both ways here: unique pointers are released into the raw list, and the old raw
// pointers are wrapped for the caller. Room for the old banks is reserved before the lock, so
// collecting them does not allocate under it. Null slots are dropped on the way out.
std::vector<std::unique_ptr<TSysXBank>> TSysXBanks::Exchange(std::vector<std::unique_ptr<TSysXBank>> items) {
  std::vector<std::unique_ptr<TSysXBank>> old;
  old.reserve(static_cast<size_t>(Count()));
  {
    TAudioLockGuard lock;
    for (void* p : Raw())
      if (p) old.emplace_back(static_cast<TSysXBank*>(p));
    Raw().clear();
    Raw().reserve(items.size());
    for (auto& b : items) Raw().push_back(b.release());
  }
  return old;
}

void TSysXBanks::Clear() {
  if (Count() == 0) return;
  // The returned vector is a temporary, so the old banks are freed at the end of this statement,
  // before Changed runs.
  Exchange({});
  Changed();
}

void TSysXBanks::AssignBanks(const TSysXBanks& source) {
  if (&source == this) return;
  std::vector<std::unique_ptr<TSysXBank>> copies;
  // Copies are complete before Exchange takes the lock; null slots of the source are not carried
  // over.
  for (void* p : source.Raw())
    if (p) copies.emplace_back(CopySysXBank(static_cast<TSysXBank*>(p)));
  Exchange(std::move(copies));
  Changed();
}

// Answers the first bank with that number, or null. The pointer stays owned by the list and ends
// with the bank.
TSysXBank* TSysXBanks::GetBankData(int number) const {
  for (void* p : Raw()) {
    auto* b = static_cast<TSysXBank*>(p);
    if (b && b->BankNumber == number) return b;
  }
  return nullptr;
}

void TSysXBanks::DeleteBank(int number) {
  std::unique_ptr<TSysXBank> gone;
  for (void** it = Raw().begin(); it != Raw().end(); ++it)
    if (*it && static_cast<TSysXBank*>(*it)->BankNumber == number) {
      // The bank is held by a pointer declared outside the loop, so it is freed after the lock
      // ends. The erase makes the iterator stale, hence the break.
      gone.reset(static_cast<TSysXBank*>(*it));
      TAudioLockGuard lock;
      Raw().erase(it);
      break;
    }
  if (gone) Changed();
}

void TSysXBanks::SortByNumber() {
  // Sorting works on a copy of the pointers; under the lock the result is just written back slot
  // by slot.
  std::vector<void*> sorted = Raw();
  std::stable_sort(sorted.begin(), sorted.end(), [](void* a, void* b) {
    // Null slots go last, and two nulls compare as equal, which keeps the ordering consistent for
    // the sort.
    if (!a || !b) return a && !b;
    return static_cast<TSysXBank*>(a)->BankNumber < static_cast<TSysXBank*>(b)->BankNumber;
  });
  {
    TAudioLockGuard lock;
    for (size_t i = 0; i < sorted.size(); ++i) Raw()[i] = sorted[i];
  }
  Changed();
}

void TSysXBanks::InsertBank(std::unique_ptr<TSysXBank> bank) {
  if (!bank) return;
  // Relies on the list being in number order. The walk stops at the first higher number or null
  // slot: with banks 1, 3 and 5, a new bank 4 goes in at index 2.
  void** at = Raw().begin();
  while (at != Raw().end() && *at && static_cast<TSysXBank*>(*at)->BankNumber <= bank->BankNumber) ++at;
  const size_t index = static_cast<size_t>(at - Raw().begin());
  {
    TAudioLockGuard lock;
    Raw().insert(Raw().begin() + index, bank.release());
  }
  Changed();
}

void TSysXBanks::SetBankData(int number, std::vector<uint8_t> data) {
  TSysXBank* b = GetBankData(number);
  if (!b) return;
  {
    TAudioLockGuard lock;
    // Trading the buffers leaves the old bytes in the parameter, which outlives the lock guard.
    b->Data.swap(data);
  }
  Changed();
}

void TSysXBanks::SetBankPort(int number, int8_t port) {
  TSysXBank* b = GetBankData(number);
  if (!b || b->Port == port) return;
  {
    TAudioLockGuard lock;
    b->Port = port;
  }
  Changed();
}

std::vector<uint8_t> TSysXBanks::SavedBytes() {
  TMemoryStream m;
  SaveToStream(m);
  return m.Bytes();
}

// Sends one bank and blocks the calling thread until the device gives the buffer back, or for at
// most 10000 tries with 1 ms sleeps between. The header points straight into the bank's bytes,
// without a copy, so those bytes must not be replaced during the wait. An unknown number, no
// installed output or no device means nothing is sent.
void TSysXBanks::SendBank(int number) {
  TSysXBank* bank = GetBankData(number);
  TMidiLongMessageOut* out = g_midiOut;
  if (!bank || !out) return;
  int count = out->DeviceCount();
  if (count <= 0) return;
  // With 3 devices, port 5 goes to device 2 and port -1 stays -1.
  int device = bank->Port % count;  // the remainder keeps the sign of Port, as the device layer expects
  TMidiLongHeader h;
  h.Buffer = bank->Data.data();
  h.Length = static_cast<uint32_t>(bank->Data.size());
  int r = out->PrepareHeader(device, h);
  if (r != 0) {
    ShowErrorMessage("MidiOutPrepareHeader error " + std::to_string(r));
    return;
  }
  r = out->LongMsg(device, h);
  if (r != 0) {
    ShowErrorMessage("MidiOutLongMsg error " + std::to_string(r));
    return;
  }
  // Returns once the device has taken the whole buffer; a gone device stops the wait.
  for (int tries = 0; tries < 10000; ++tries) {
    r = out->UnprepareHeader(device, h);
    if (r != TMidiLongMessageOut::kStillPlaying) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TSysXBanks::SendAll() {
  // Numbers are gathered first, so the sending loop holds no list iterator during the long waits,
  // and a bank removed meanwhile is skipped by the lookup.
  std::vector<int> numbers;
  for (void* p : Raw())
    if (p) numbers.push_back(static_cast<TSysXBank*>(p)->BankNumber);
  for (int n : numbers) SendBank(n);
}

int TSysXBanks::SelectBank(TSongContext* context, bool* confirmed) {
  if (confirmed) *confirmed = false;
  TSongContext* ctx = context ? context : CurrentSongContext();
  if (!ctx) return -1;
  // The dialog edits the banks in full: the step makes those edits undoable on
  // their own, apart from the event the choice is for.
  const std::vector<uint8_t> before = SavedBytes();
  ctx->BeginUndo("Edit SysX Banks", ukSysXBanks);
  TSysXBanksFields fields;
  const bool ok = Ui().Ask(fields);
  // The saved bytes decide, not the button: edits made in the dialog and then left with Cancel
  // still become an undo step, while OK without edits leaves none.
  if (SavedBytes() != before) {
    ctx->EndUndo();
    ctx->SetModified();
  } else {
    ctx->CancelUndo();
  }
  if (confirmed) *confirmed = ok;
  return ok ? fields.SelectedBank : -1;
}

// Here the dialog's answer alone decides: OK keeps the undo step and marks the song modified
// without comparing the banks.
bool TSysXBanks::EditWithUndo(TSongContext* context) {
  TSongContext* ctx = context ? context : CurrentSongContext();
  if (!ctx) return false;
  ctx->BeginUndo("Edit SysX Banks", ukSysXBanks);
  TSysXBanksFields fields;
  if (Ui().Ask(fields)) {
    ctx->EndUndo();
    ctx->SetModified();
    return true;
  }
  ctx->CancelUndo();
  return false;
}

int64_t TSysXBanks::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "SYSx");
  WriteInt16(s, 1);
  int32_t n = 0;
  // Null slots are left out of the count because the loop below writes no record for them; the
  // reader trusts this number.
  for (void* p : Raw()) n += p ? 1 : 0;
  WriteInt32(s, n);
  for (void* p : Raw()) {
    auto* b = static_cast<TSysXBank*>(p);
    if (!b) continue;
    WriteAnsiStrToStream(s, CutTo8BitLength(b->Name, 255));
    WriteInt16(s, b->BankNumber);
    WriteByte(s, b->Auto);
    // The signed port travels as one unsigned byte and is cast back on load, so -1 is stored as
    // 255 and read as -1.
    WriteByte(s, static_cast<uint8_t>(b->Port));
    WriteAudioStrToStream(s, b->Data);
  }
  return s.GetPosition() - start;
}

int64_t TSysXBanks::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TSysXBanks.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    // If the tag is missing this stays empty and the exchange below empties the list. If a read
    // throws, the exchange is not reached and the current banks stay.
    std::vector<std::unique_ptr<TSysXBank>> items;
    if (ReadTag(s, "SYSx")) {
      ReadInt16(s);
      int32_t n = ReadInt32(s);
      CheckCount(s, n, 12, "bank count");
      for (int32_t i = 0; i < n; ++i) {
        auto b = std::make_unique<TSysXBank>();
        ReadAnsiStrFromStream(s, b->Name);
        // Trimmed again after the cut, which may leave blanks at the end (gone on the next load).
        b->Name = TrimControl(CutTo8BitLength(TrimControl(b->Name), 255));
        b->BankNumber = ReadInt16(s);
        b->Auto = ReadByte(s);
        b->Port = static_cast<int8_t>(ReadByte(s));
        ReadByteArray(s, b->Data);
        items.push_back(std::move(b));
      }
    }
    // Built aside; an undo may restore the banks while the song plays.
    Exchange(std::move(items));
    Changed();
    return s.GetPosition() - start;
  });
}
