#include "song/SysXBanks.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "base/UiServices.h"
#include "base/UndoManager.h"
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

void TSysXBanks::Clear() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  bool any = Count() > 0;
  for (void* p : Raw()) delete static_cast<TSysXBank*>(p);
  Raw().clear();
  if (any) Changed();
}

void TSysXBanks::AssignBanks(const TSysXBanks& source) {
  if (&source == this) return;
  TUpdateBracket<TCustomSequencerList> b(*this);
  Clear();
  for (void* p : source.Raw())
    if (p) Add(CopySysXBank(static_cast<TSysXBank*>(p)));
}

TSysXBank* TSysXBanks::GetBankData(int number) const {
  for (void* p : Raw()) {
    auto* b = static_cast<TSysXBank*>(p);
    if (b && b->BankNumber == number) return b;
  }
  return nullptr;
}

void TSysXBanks::DeleteBank(int number) {
  TSysXBank* b = GetBankData(number);
  if (!b) return;
  Remove(b);
  delete b;
}

void TSysXBanks::SortByNumber() {
  std::stable_sort(Raw().begin(), Raw().end(), [](void* a, void* b) {
    if (!a || !b) return a && !b;
    return static_cast<TSysXBank*>(a)->BankNumber < static_cast<TSysXBank*>(b)->BankNumber;
  });
  Changed();
}

void TSysXBanks::SendBank(int number) {
  TSysXBank* bank = GetBankData(number);
  TMidiLongMessageOut* out = g_midiOut;
  if (!bank || !out) return;
  int count = out->DeviceCount();
  if (count <= 0) return;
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
  std::vector<int> numbers;
  for (void* p : Raw())
    if (p) numbers.push_back(static_cast<TSysXBank*>(p)->BankNumber);
  for (int n : numbers) SendBank(n);
}

int TSysXBanks::SelectBank() {
  TSongContext* ctx = CurrentSongContext();
  if (!ctx || !ctx->Dialogs()) return -1;
  int selected = -1;
  if (!ctx->Dialogs()->ExecSysXDialog(selected)) return -1;
  ctx->SetModified();
  return selected;
}

bool TSysXBanks::EditWithUndo() {
  TSongContext* ctx = CurrentSongContext();
  if (!ctx || !ctx->Dialogs()) return false;
  ctx->BeginUndo("Edit SysX Banks", ukSysXBanks);
  int selected = -1;
  if (ctx->Dialogs()->ExecSysXDialog(selected)) {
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
  for (void* p : Raw()) n += p ? 1 : 0;
  WriteInt32(s, n);
  for (void* p : Raw()) {
    auto* b = static_cast<TSysXBank*>(p);
    if (!b) continue;
    WriteAnsiStrToStream(s, CutTo8BitLength(b->Name, 255));
    WriteInt16(s, b->BankNumber);
    WriteByte(s, b->Auto);
    WriteByte(s, static_cast<uint8_t>(b->Port));
    WriteAudioStrToStream(s, b->Data);
  }
  return s.GetPosition() - start;
}

int64_t TSysXBanks::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TSysXBanks.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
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
    TUpdateBracket<TCustomSequencerList> br(*this);
    Clear();
    for (auto& b : items) Add(b.release());
    return s.GetPosition() - start;
  });
}
