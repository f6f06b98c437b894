/*
 * Asks the questions around a wave recording and carries the answers between the stored settings,
 * the dialog fields, the playback state and the object's recorder. Before a take, the source rows
 * are rebuilt, the remembered choices are checked against them, and after OK the answers are saved
 * and then applied. After a take, the normalise answer goes to the global settings and the record
 * mode to the wave editor options. A source choice is a row number, so it has meaning only beside
 * the names and ids filled by the same WaveRecordSources call.
 */
#include "audio/WaveRecordDialogs.h"

#include <cstdlib>
#include <memory>

#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "audio/WaveFilesManager.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"

const std::vector<std::string> kWaveRecordChannelNames = {"Same As Input Source", "Mono", "Stereo"};
const std::vector<std::string> kWaveRecordBitsNames = {"Same As Input Source", "8", "16", "32 Bit Integer",
                                                     "32 Bit Floating Point"};

namespace {

constexpr const char* kSection = "WaveRecording";
constexpr const char* kDoneSection = "DONERECORD";

// With a count of 5, index 4 stays 4 while 5 and -1 become 0. A count of 0 also gives 0, so
// callers must check for an empty list before indexing with the result.
int32_t InRange(int32_t value, size_t count) { return value < 0 || value >= static_cast<int32_t>(count) ? 0 : value; }

}  // namespace

TWaveRecordHooks& WaveRecordHooks() {
  static TWaveRecordHooks hooks;
  return hooks;
}

void WaveRecordSources(std::vector<std::string>& names, std::vector<int32_t>& ids) {
  names.clear();
  ids.clear();
  RebuildRecordSources();
  const TXRecordSources& all = RecordSources();
  // The ids keep positions in the full source list, not row numbers: if only entries 1 and 3
  // qualify, row 1 carries id 3.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].Kind == kRecordSourceAudioIn || all[i].Kind == kRecordSourceSynthOut) {
      names.push_back(all[i].Name);
      ids.push_back(static_cast<int32_t>(i));
    }
}

TWaveRecordChoices LoadRecordingSettings(const std::vector<std::string>& names, const std::vector<int32_t>& ids) {
  TWaveRecordChoices c;
  c.Sources = names;
  c.SourceIds = ids;
  c.Source = InRange(ReadGlobalInt(kSection, "Source", 0), names.size());
  if (names.empty()) {
    WriteGlobalInt(kSection, "Source", 0);
    c.Sources = {kNoRecordSourcesEntry};
    c.SourcesEnabled = false;
  }
  // The record command indexes its format lists with these.
  c.Channels = InRange(ReadGlobalInt(kSection, "Channels", 0), kWaveRecordChannelNames.size());
  c.Bits = InRange(ReadGlobalInt(kSection, "Bits", 0), kWaveRecordBitsNames.size());
  c.Normalize = ReadGlobalBool(kSection, "Normalize", true);
  return c;
}

void SaveRecordingSettings(const TWaveRecordChoices& c) {
  WriteGlobalInt(kSection, "Source", c.Source);
  WriteGlobalInt(kSection, "Channels", c.Channels);
  WriteGlobalInt(kSection, "Bits", c.Bits);
  WriteGlobalBool(kSection, "Normalize", c.Normalize);
}

bool AskWaveRecordOptions(TWavePlaybackState& state, TWaveFileObject& wave) {
  std::vector<std::string> names;
  std::vector<int32_t> ids;
  WaveRecordSources(names, ids);
  TWaveRecordChoices c = LoadRecordingSettings(names, ids);
  TWaveRecordingFields f{c.Sources, c.SourcesEnabled, c.Source, c.Channels, c.Bits, c.Normalize};
  // Cancelling leaves the state and the recorder untouched, and the answers are not saved.
  if (!Ui().Ask(f)) return false;
  c.Source = names.empty() ? 0 : InRange(f.Source, names.size());
  c.Channels = InRange(f.Channels, kWaveRecordChannelNames.size());
  c.Bits = InRange(f.Bits, kWaveRecordBitsNames.size());
  c.Normalize = f.Normalize;
  SaveRecordingSettings(c);

  state.ChannelsOption = static_cast<int16_t>(c.Channels);
  state.SampleTypeOption = static_cast<int16_t>(c.Bits);
  if (!wave.Recorder)
    wave.Recorder =
        std::make_unique<TDSEAudioRecorder>(WaveFilesManager ? WaveFilesManager->Player().Client : nullptr);
  if (wave.Recorder->SourceId == kDefaultRecordSource && !ids.empty())
    wave.Recorder->SetSourceId(ids[static_cast<size_t>(c.Source)]);
  // A left or right source records one channel of the stereo input.
  const TXRecordSources& all = RecordSources();
  const int32_t id = wave.Recorder->SourceId;
  // The side comes from the source the recorder really holds. An id outside the rebuilt list gives
  // 0, which TakeFormatFromOptions treats as no side picked.
  state.MonoSource = id >= 0 && id < static_cast<int32_t>(all.size()) ? all[static_cast<size_t>(id)].Channel : 0;
  return true;
}

bool AskWaveStopRecord(bool& normalise) {
  if (!WaveEditorOptions()) CreateWaveEditorOptions();
  TWaveStopRecordFields f{ReadGlobalBool(kDoneSection, "NORMALIZE", true),
                          InRange(WaveEditorOptions()->Values().RecordMode, 3)};
  if (!Ui().Ask(f)) return false;
  normalise = f.Normalize;
  WriteGlobalBool(kDoneSection, "NORMALIZE", normalise);
  // The values are copied whole and one field is changed, so the editor's other options survive
  // SetValues.
  TWaveEditorValues v = WaveEditorOptions()->Values();
  v.RecordMode = InRange(f.Mode, 3);
  WaveEditorOptions()->SetValues(v);
  return true;
}

void InstallWaveRecordDialogs() {
  WaveRecordHooks().AskRecordOptions = &AskWaveRecordOptions;
  WaveRecordHooks().AskStopRecord = &AskWaveStopRecord;
}
