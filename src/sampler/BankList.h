#pragma once
// Editing operations of a bank's sample list that go through files, dialogs
// and the wave editor. The element operations of the lists themselves are
// members (SamplerBank.h); their bodies live in BankList.cpp as well.
//
// Sample data the audio thread may be reading is never changed in place: a
// new sample is read into a scratch sample first, then, under the audio lock,
// the voices stop and the data is exchanged; the old buffer is freed after.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sampler/SamplerBank.h"

class TSamplerEngine;

// What the two wave-editor commands need of a wave file object.
class TSampleWaveEditor {
 public:
  virtual ~TSampleWaveEditor() = default;
  // A new untitled PCM file; false when it cannot be made.
  virtual bool NewFile(int channels, uint32_t sampleRate, int bits) = 0;
  virtual bool OpenFile(const std::string& fileName) = 0;
  // Shows the editor modally; true when it closed with OK.
  virtual bool EditModal() = 0;
  // The file the editor ends with (the user may have saved under another name).
  virtual std::string FileName() const = 0;
};

// The surroundings of the commands: the engine to tell (and whose voices stop),
// the transport check, the wave editor and its temporary folder.
struct TBankEditContext {
  TSamplerEngine* Engine = nullptr;
  std::function<bool()> CheckStopped;  // null: always stopped
  std::function<std::unique_ptr<TSampleWaveEditor>()> NewWaveEditor;
  std::string TempFolder;  // ends with "/"
};

// Imports files as new samples (asking for them when files is empty); true when one was imported.
bool ImportSampleFiles(TSBSamples& samples, const TBankEditContext& context, std::vector<std::string> files = {},
                       bool normalize = true);
// Reloads the sample from a file (asked for when empty), keeping its number.
bool ReplaceSampleFromFile(TSBSamples& samples, TSBSample* sample, const TBankEditContext& context,
                           std::string fileName = {}, bool normalize = false);
bool NewSampleFromWaveEditor(TSBSamples& samples, const TBankEditContext& context);
bool EditSampleInWaveEditor(TSBSamples& samples, int index, const TBankEditContext& context);
bool ExportSampleById(TSBSamples& samples, int32_t sampleId, bool showDialog, const std::string& fileName);
// Exchanges a sample's audio for a scratch sample's under the audio lock with
// the voices stopped; the scratch sample ends with the old audio.
void SwapSampleAudio(TSBSample& sample, TSBSample& scratch, TSamplerEngine* engine);
