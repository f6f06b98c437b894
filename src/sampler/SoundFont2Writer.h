#pragma once
// SoundFont 2 writer. The chunk layer writes INFO texts, 16-bit sample data
// and hydra record arrays as a RIFF "sfbk" file; the bank writer builds those
// arrays from a sampler bank (generators only where a zone differs from its
// default block, converted to SoundFont units, amounts saturated to 16 bits).
// Neither holds the audio lock; callers pass a bank nobody edits meanwhile.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "sampler/SoundFont2.h"

// Refused because the bank does not fit the format (16-bit indexes).
class ESoundFontWrite : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Writes a whole "sfbk" file from the stream's position: INFO (ifil, isng,
// INAM, [irom, iver when set], ICRD, IENG, IPRD, ICOP, ICMT, ISFT; texts up to
// their first zero, trimmed), "sdta" with "smpl" holding the given words, and
// "pdta" with the nine arrays as they are (terminal records included).
// Throws ESoundFontWrite when a chunk would pass 4 GB.
void WriteSoundFontChunks(TStream& s, const TSoundFontFile& hydra, const std::vector<int16_t>& sampleWords);

// The 16-bit words of a parsed file's "smpl" chunk (what the stream holds).
std::vector<int16_t> ReadAllSampleWords(const TSoundFontFile& file, TStream& stream);

// Saturating conversions of generator amounts.
int16_t SaturateAmount(double value);

class TSamplerBank;
// Writes the whole bank as a SoundFont 2 file from the stream's position.
// Zones write generators only where their block differs from the default
// block of their kind; converted amounts saturate at the 16-bit limits.
// Throws ESoundFontWrite (nothing meaningful written) when an index does not
// fit 16 bits: more than 65,535 bags or generators on a side, or a sample,
// instrument or loop offset beyond what the generators can say. An empty
// BankName becomes the file title of FileName, in the file and in the bank.
bool WriteSF2(TSamplerBank& bank, TStream& stream);
