// The sampler's side of an export's sample mode: each rendered key's file
// becomes a sample of a bank and a zone of the instrument "ExportInstr".

#include <memory>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SampleImport.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"

namespace {
constexpr const char* kExportInstrument = "ExportInstr";
}  // namespace

// Decodes into a scratch sample before the audio lock is taken, so the slow file work is not done
// under it. With first set a new instrument is started; later calls add their zones to that one.
bool TSamplerEngine::AddExportedSample(int32_t bankNumber, const std::string& file, int32_t low, int32_t high,
                                       bool first) {
  if (bankNumber < 0 || low < 0 || high > 127 || low > high) {
    ShowErrorMessage("Cannot add the exported sample \"" + file + "\": no such bank or key range");
    return false;
  }
  TSamplerBank* bank = Banks.FindById(bankNumber);
  if (!bank) bank = Banks.NewBank(bankNumber, 0);
  if (!bank) return false;
  // Read whole before the bank changes: a refused file adds nothing.
  TSBSample scratch(&bank->Samples);
  if (ImportSampleFile(scratch, file, true, false, 0) < 0) return false;

  TAudioLockGuard lock;
  TSBInstrument* instrument = nullptr;
  // Searched from the end, so the newest instrument wins when earlier exports left others of the
  // same name.
  if (!first)
    for (int i = bank->Instruments.Count() - 1; i >= 0 && !instrument; --i)
      if (TSBInstrument* in = bank->Instruments.Get(i); in && in->Name == kExportInstrument) instrument = in;
  if (!instrument) {
    instrument = bank->Instruments.Add();
    instrument->SetName(kExportInstrument);
  }
  auto sample = std::make_unique<TSBSample>(&bank->Samples);
  sample->Header = scratch.Header;
  sample->WaveHeader = scratch.WaveHeader;
  // Swapped rather than copied, as scratch is not needed again. Its header already carries the new
  // id from this bank's list.
  sample->Data.swap(scratch.Data);
  const size_t slash = file.find_last_of('/');
  std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
  // "take.1.wav" becomes "take.1"; a name whose only dot comes first, such as ".wav", is kept
  // whole instead of becoming empty.
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  sample->SetName(name);
  // The sample has its name and id by now, because AddZoneForSample copies both to the zone.
  TSBSample* added = bank->Samples.Append(std::move(sample));
  TSBInstrumentZone* zone = instrument->AddZoneForSample(added);
  zone->Generators.KeyLow = static_cast<uint8_t>(low);
  zone->Generators.KeyHigh = static_cast<uint8_t>(high);
  instrument->ZonesChanged();
  bank->Changed();
  bank->SetModified(true);
  return true;
}
