#pragma once
// What the audio format dialogs offer and how their choices land in a
// format: the common export formats, the export kinds' style keys and
// display names, the standard sample rates and the sample-format choice.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"

// The names of the common export formats, preset n of TAudioFormat::ApplyPreset at index n.
std::vector<std::string> CommonExportFormatNames();
// The kind whose style key (TAudioFormat::KindNames) is key; 0 (PCM) for any other text.
int32_t StyleFromKey(const std::string& key);
// "PCM", "ACM", "MP3 using BladeEnc", ... ; "Unknown" for any other number.
std::string ExportKindDisplayName(int32_t kind);
// The sample rates the format dialogs list, in their order.
const std::vector<int32_t>& StandardSampleRates();

// A sample format as the format dialog's lists show it: item indexes of the
// rate, bits ("8", "16", "24", "32") and channels ("Mono", "Stereo") lists.
struct TSampleFormatChoice {
  int32_t RateItem = 0;
  int32_t BitsItem = 1;
  int32_t ChannelItem = 1;
  bool Float = false;
};
// The choice a format opens with: its rate, else 44100; Mono for one channel
// or fewer, Stereo for two or more; bits other than 8/16/24/32 keep bitsItem.
TSampleFormatChoice SampleFormatChoiceOf(const TWaveFormatEx& format, int32_t bitsItem = 1);
// The float box counts only for 32 bits.
inline bool FloatChoiceEnabled(int32_t bitsItem) { return bitsItem > 2; }
// Tag, channels (1 or 2, never 0), bits and rate from the choice; block
// alignment and bytes per second follow them.
void StoreSampleFormatChoice(const TSampleFormatChoice& choice, TWaveFormatEx& format);
