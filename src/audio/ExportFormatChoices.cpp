/*
 * Translates between what the format dialogs show, as list positions and names, and what a format
 * record or style key holds. Opening a dialog turns a TWaveFormatEx into item indexes, and
 * accepting it turns the indexes back into a record through MakeWaveFormat. Both directions index
 * the same rate list, so its order is part of the contract between them. No state is kept besides
 * constant tables.
 */
#include "audio/ExportFormatChoices.h"

#include <algorithm>

std::vector<std::string> CommonExportFormatNames() {
  return {"Wav 16 Bit 44100hz ( Compact Disc Format )",
          "Wav 16 Bit 44100hz Mono",
          "Wav 16 Bit 22050hz ( FM Radio Quality )",
          "Wav 16 Bit 22050hz Mono",
          "Wav 16 Bit 11025hz ( Cassette Tape Quality )",
          "Wav 16 Bit 11025hz Mono",
          "Wav 24 Bit 44100hz",
          "Wav 24 Bit 192000hz",
          "Wav 32 Bit 44100hz",
          "Wav 32 Bit 44100hz float",
          "Wav 32 Bit 44100hz Mono float",
          "Wav 32 Bit 192000hz float",
          "Wav 32 Bit 192000hz Mono float",
          "MP3 High Quality",
          "MP3 High Quality Mono",
          "MP3 Normal Quality",
          "MP3 Normal Quality Mono",
          "MP3 Low Quality",
          "MP3 Low Quality Mono",
          "Ogg Vorbis High Quality",
          "Ogg Vorbis High Quality Mono",
          "Ogg Vorbis Normal Quality",
          "Ogg Vorbis Normal Quality Mono",
          "Ogg Vorbis Low Quality",
          "Ogg Vorbis Low Quality Mono",
          "AIFF 16 Bit Stereo 44100Hz",
          "AIFF 32 Bit Float Stereo 44100Hz",
          "AU 16 Bit Stereo 44100Hz",
          "AU 32 Bit Float Stereo 44100Hz",
          "Voc 16 Bit Stereo 44100Hz"};
}

int32_t StyleFromKey(const std::string& key) {
  // The position in this table is the returned kind, so the order must follow TAudioFormatKind:
  // "LAME MP3" gives 3, akLame. The comparison is exact, including case.
  static const char* const kKeys[] = {"PCM", "ACM WAV", "BLADE MP3", "LAME MP3", "OGG VORBIS", "OTHER"};
  for (int32_t i = 0; i < 6; ++i)
    if (key == kKeys[i]) return i;
  return 0;
}

std::string ExportKindDisplayName(int32_t kind) {
  static const char* const kNames[] = {"PCM", "ACM", "MP3 using BladeEnc", "MP3 using L.A.M.E.", "Ogg Vorbis",
                                       "Other ( libSndFile )"};
  return kind >= 0 && kind < 6 ? kNames[kind] : "Unknown";
}

const std::vector<int32_t>& StandardSampleRates() {
  static const std::vector<int32_t> rates = {11025, 16000, 22050, 32000, 32075, 34000,  38000,  44000, 44100,
                                             48000, 66150, 64000, 88200, 96000, 132300, 176400, 192000};
  return rates;
}

TSampleFormatChoice SampleFormatChoiceOf(const TWaveFormatEx& f, int32_t bitsItem) {
  TSampleFormatChoice c;
  const auto& rates = StandardSampleRates();
  auto it = std::find(rates.begin(), rates.end(), static_cast<int32_t>(f.SamplesPerSec));
  // 44100 stands at index 8 of the list, so this second search finds it and RateItem is a valid
  // item. Without that entry the subtraction would give an index past the end.
  if (it == rates.end()) it = std::find(rates.begin(), rates.end(), 44100);
  c.RateItem = static_cast<int32_t>(it - rates.begin());
  // A record of no channels or of more than two still shows a choice.
  c.ChannelItem = f.Channels <= 1 ? 0 : 1;
  switch (f.BitsPerSample) {
    case 8: c.BitsItem = 0; break;
    case 16: c.BitsItem = 1; break;
    case 24: c.BitsItem = 2; break;
    case 32: c.BitsItem = 3; break;
    default: c.BitsItem = bitsItem; break;
  }
  c.Float = f.FormatTag == kWaveFormatFloat;
  return c;
}

void StoreSampleFormatChoice(const TSampleFormatChoice& c, TWaveFormatEx& f) {
  static const uint16_t kBits[] = {8, 16, 24, 32};
  const auto& rates = StandardSampleRates();
  // A Float mark left over from a 32-bit choice is ignored for smaller sizes: BitsItem 1 with
  // Float set stores 16-bit PCM.
  const uint16_t tag = FloatChoiceEnabled(c.BitsItem) && c.Float ? kWaveFormatFloat : kWaveFormatPcm;
  const uint16_t channels = static_cast<uint16_t>(std::clamp(c.ChannelItem, 0, 1) + 1);
  const uint16_t bits = kBits[std::clamp(c.BitsItem, 0, 3)];
  // Items outside the list, such as the -1 of an empty selection, are clamped to the first or last
  // rate before indexing.
  const uint32_t rate = static_cast<uint32_t>(rates[static_cast<size_t>(std::clamp<int32_t>(c.RateItem, 0, int32_t(rates.size()) - 1))]);
  MakeWaveFormat(tag, channels, rate, bits, f);
}
