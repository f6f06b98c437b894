// The universal card's sampler bank: one bank file made the card's own in the
// program-wide engine, shared with other cards that open the same file.
//
// The file is read with the card lock free; under the lock the card only
// takes the new bank number, points its oscillators at it and lets the old
// bank go, and what the user is told comes after the lock is left.
#include <sys/stat.h>

#include "base/DataFolderTree.h"
#include "base/FileUtils.h"
#include "base/StoredPaths.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "engine/AudioLock.h"
#include "sampler/BankSearch.h"
#include "sampler/SamplerEngine.h"

namespace {

bool FileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string TPAMSynth2::FindSamplerBank(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  const std::string bare = BankFileNamePart(fileName);
  for (const std::string& folder : SamplerSearchPaths()) {
    const std::string candidate = JoinBankPath(folder, bare);
    if (FileExists(candidate)) return candidate;
  }
  const std::string inProgram = DataFolders().ProgramFolder + bare;
  if (FileExists(inProgram)) return inProgram;
  if (!Ui().ConfirmYesNo("Samplerbank \"" + bare + "\" cannot be found . " +
                         "Either you do not have it on your disk , or it is not " +
                         "in a path specified in your paths setup . Would you like to try to find it yourself ?"))
    return {};
  std::string chosen;
  return BrowseBankFile(chosen) && FileExists(chosen) ? chosen : std::string();
}

void TPAMSynth2::PointOscillatorsAtBank() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  SetAllOscBankSources();
  // No sampler keeps a pointer into a bank that may go: each picks its
  // program again at its next block.
  for (auto& v : Voices)
    if (auto* pv = static_cast<TDSPPAMVoice3*>(v.get()))
      for (auto& osc : pv->Osc)
        if (auto* sampler = dynamic_cast<TPAMSamplerInstr*>(osc->Sampler.get())) sampler->Player.PrepareForBanks();
}

bool TPAMSynth2::LoadSamplerBank(const std::string& given) {
  std::string name = TrimText(given);
  if (name.empty() || !Engine) return false;
  name = StoredPathToLocal(name);
  if (!FileExists(name)) {
    std::string found = LocateFile(name, SamplerBanksFolder());
    if (!FileExists(found)) found = FindSamplerBank(name);
    if (found.empty() || !FileExists(found)) return false;
    name = found;
  }
  TSamplerBanks& banks = Engine->Banks;
  int32_t old = LoadedBank;
  // The card's own file again, held by no other card: let it go first, so
  // that the engine reads the file anew.
  if (const TSamplerBank* held = old > 0 ? banks.FindById(old) : nullptr;
      held && held->UseCount <= 1 && SameBankFile(held->FileName, name)) {
    TLockScope lock(*this);
    LoadedBank = 0;
    BankFileName.clear();
    PointOscillatorsAtBank();
    banks.ReleaseBank(old);
    old = 0;
  }
  // Parsed with the lock free: the rack plays on meanwhile.
  int32_t id = -1;
  try {
    id = banks.AcquireBank(name);
  } catch (...) {
    id = -1;
  }
  {
    TLockScope lock(*this);
    LoadedBank = id > 0 ? id : 0;
    if (id > 0) BankFileName = name;
    else BankFileName.clear();
    PointOscillatorsAtBank();
    if (old > 0) banks.ReleaseBank(old);
  }
  // Told after the lock is left: the audio never waits for a click.
  if (id > 0) return true;
  ShowInfoMessage("There was some problem opening the sampler bank: " + name);
  return false;
}

void TPAMSynth2::ClearLoadedBank() {
  if (LoadedBank <= 0) {
    ShowInfoMessage("Cannot clear default bank.");
    return;
  }
  if (!ConfirmYesNo("Clear loaded bank?")) return;
  // One hold: the oscillators leave the bank before the engine may free it.
  TLockScope lock(*this);
  const int32_t old = LoadedBank;
  LoadedBank = 0;
  BankFileName.clear();
  PointOscillatorsAtBank();
  if (Engine) Engine->Banks.ReleaseBank(old);
}

void TPAMSynth2::PostBankLoad() {
  PostToGui(MakePostHandler<TPAMSynth2, &TPAMSynth2::OnBankPost>(this), kBankMessage, nullptr, 0.0f, 0.0f);
}

void TPAMSynth2::OnBankPost(const TPostBackRecord* record) {
  if (!record || record->MessageId != kBankMessage) return;
  const std::string name = TrimText(BankFileName);
  if (!name.empty()) LoadSamplerBank(name);
  // Linked pictures the card's data named but nobody found: asked about
  // here, after the whole load and outside the lock.
  for (int32_t i = 0; i < ImageCount; ++i)
    if (TOscillatorImage* image = Image(i)) image->AskForMissingFile();
}
