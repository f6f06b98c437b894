/*
 * Holds the one set of record settings and moves it between memory, the global settings and the
 * record dialog. Loading uses the values in memory as defaults and then checks what it read. The
 * dialog helpers work on a settings object and source list passed in. Source index n stands for
 * sources[n - 1], as item 0 has no source.
 */
#include "song/RecordSettings.h"

#include "base/GlobalSettings.h"
#include "base/TextTrim.h"

namespace {

constexpr const char* kSection = "SEQRECORD";

// The range test runs on the int, before the narrowing cast: with five choices a stored 4 is kept
// and 7 gives 0, while 260 cast first would wrap to 4 and pass.
uint8_t ListIndex(const char* key, uint8_t current, uint8_t count) {
  const int v = ReadGlobalInt(kSection, key, current);
  return v >= 0 && v < count ? static_cast<uint8_t>(v) : 0;
}

}  // namespace

TRecordSettings& RecordSettings() {
  static TRecordSettings settings;
  return settings;
}

void LoadRecordSettings() {
  TRecordSettings& s = RecordSettings();
  s.FilePrefix = TrimText(ReadGlobalString(kSection, "FILENAMEPREFIX", s.FilePrefix));
  if (s.FilePrefix.empty()) s.FilePrefix = "Take";
  s.PrefixOption = ListIndex("PREFIXOPTION", s.PrefixOption, kRecordPrefixOptions);
  s.Channels = ListIndex("CHANNELS", s.Channels, kRecordChannelChoices);
  s.Bits = ListIndex("BITS", s.Bits, kRecordBitChoices);
  s.Normalize = ReadGlobalBool(kSection, "NORMALIZE", s.Normalize);
  s.ResetSource = ReadGlobalBool(kSection, "RESETRECORDSOURCE", s.ResetSource);
  s.AdjustLatency = ReadGlobalBool(kSection, "ADJUSTPLUGINLATENCY", s.AdjustLatency);
}

void SaveRecordSettings() {
  const TRecordSettings& s = RecordSettings();
  WriteGlobalInt(kSection, "PREFIXOPTION", s.PrefixOption);
  WriteGlobalString(kSection, "FILENAMEPREFIX", s.FilePrefix);
  WriteGlobalInt(kSection, "CHANNELS", s.Channels);
  WriteGlobalInt(kSection, "BITS", s.Bits);
  WriteGlobalBool(kSection, "NORMALIZE", s.Normalize);
  WriteGlobalBool(kSection, "ADJUSTPLUGINLATENCY", s.AdjustLatency);
  WriteGlobalBool(kSection, "RESETRECORDSOURCE", s.ResetSource);
}

void ClampRecordSource(TRecordSettings& s, size_t sourceCount) {
  // Equality is allowed because item 0 comes before the sources: with 3 sources, 3 is the last
  // valid index and 4 becomes 0.
  if (s.SourceIndex < 0 || static_cast<size_t>(s.SourceIndex) > sourceCount) s.SourceIndex = 0;
}

bool RecordLatencyOptionShown(bool soundInPresent, int32_t index, const TXRecordSources& sources) {
  return soundInPresent && index >= 1 && static_cast<size_t>(index - 1) < sources.size() &&
         sources[static_cast<size_t>(index - 1)].Kind == kRecordSourceSynthOut;
}

void StoreRecordChoice(TRecordSettings& s, int32_t index, const TXRecordSources& sources, bool latencyShown) {
  s.SourceIndex = index >= 0 && static_cast<size_t>(index) <= sources.size() ? index : 0;
  // Relies on the index just checked; for 0 an empty source is stored, since there is no entry to
  // copy.
  s.Source = s.SourceIndex >= 1 ? sources[static_cast<size_t>(s.SourceIndex - 1)] : TXRecordSource{};
  if (!latencyShown) s.AdjustLatency = false;
  s.FilePrefix = TrimText(s.FilePrefix);
  if (s.FilePrefix.empty()) s.FilePrefix = "Take";
  if (s.PrefixOption >= kRecordPrefixOptions) s.PrefixOption = 0;
  if (s.Channels >= kRecordChannelChoices) s.Channels = 0;
  if (s.Bits >= kRecordBitChoices) s.Bits = 0;
}
