/*
 * Runs sample data through TACMConvertor in both directions and checks its activation rules, error
 * texts and stored format records. A convertor is used in a fixed order: set both format areas,
 * size the input buffer, activate, fill the buffer, then convert. The round trip chains two of
 * them, the encoder's output bytes becoming the decoder's input. The codec library switch is
 * shared by the whole process, so a test that turns it off has to turn it on again.
 */
#include "audio/ACMConvertor.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/CodecLibraries.h"

using namespace audiotest;

// A 1 kHz sine through each codec and back keeps its level.
TEST(ACMConvertor, RoundTripThroughEachCodecKeepsTheLevel) {
  InitCodecLibraries();
  ASSERT_TRUE(ACMAvailable());
  const struct {
    uint16_t Tag;
    uint32_t Rate;
    uint16_t Channels;
  } cases[] = {{kWaveFormatImaAdpcm, 44100, 2}, {kWaveFormatAdpcm, 22050, 1}, {kWaveFormatGsm610, 8000, 1},
               {kWaveFormatALaw, 8000, 1},      {kWaveFormatMuLaw, 8000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ACMFormatTagName(c.Tag));
    const auto codec = MakeCodecFormat(c.Tag, c.Channels, c.Rate);
    TWaveFormatEx pcm;
    MakePCMWaveFormat(c.Channels, c.Rate, 16, pcm);
    std::array<uint8_t, kFormatAreaSize> pcmArea{};
    std::memcpy(pcmArea.data(), &pcm, sizeof pcm);
    // Half a second of sound: for the stereo 44100 Hz case 22050 frames, 44100 samples and 88200
    // bytes, hence the factor 2 in the byte counts below.
    auto sine = Sine16(static_cast<int>(c.Rate / 2), c.Channels, 1000, c.Rate);
    TACMConvertor enc;
    enc.ACMFormatIn = pcmArea;
    enc.ACMFormatOut = codec;
    enc.SetInputBufferSize(static_cast<uint32_t>(sine.size() * 2));
    enc.SetActive(true);
    std::memcpy(enc.InputBuffer.data(), sine.data(), sine.size() * 2);
    const uint32_t coded = enc.Convert();
    ASSERT_GT(coded, 0u);
    TACMConvertor dec;
    dec.ACMFormatIn = codec;
    dec.ACMFormatOut = pcmArea;
    dec.SetInputBufferSize(coded);
    dec.SetActive(true);
    std::memcpy(dec.InputBuffer.data(), enc.OutputBuffer.data(), coded);
    const uint32_t back = dec.Convert();
    // A tenth may be missing, since block codecs need not return the exact length. For GSM, 8000
    // bytes go in and at least 7200 must come back.
    ASSERT_GE(back, sine.size() * 2 * 9 / 10);
    std::vector<float> out(back / 2), in(sine.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = reinterpret_cast<const int16_t*>(dec.OutputBuffer.data())[i] / 32768.0f;
    for (size_t i = 0; i < in.size(); ++i) in[i] = sine[i] / 32768.0f;
    EXPECT_NEAR(RmsDb(out), RmsDb(in), 1.0);
  }
}

TEST(ACMConvertor, StateAndErrors) {
  InitCodecLibraries();
  TACMConvertor c;
  EXPECT_EQ(ACMFormatTagName(0x11), "IMA ADPCM");
  EXPECT_EQ(ACMFormatTagName(0x55), "Unknown");
  // PCM to PCM is no codec conversion.
  EXPECT_THROW(c.SetActive(true), EACMConvertor);
  EXPECT_FALSE(c.Active());
  c.ACMFormatOut = MakeCodecFormat(kWaveFormatMuLaw, 1, 22050);
  TWaveFormatEx in;
  MakePCMWaveFormat(1, 22050, 16, in);
  std::memcpy(c.ACMFormatIn.data(), &in, sizeof in);
  c.SetActive(true);
  // Activating an active convertor again is allowed and changes nothing.
  c.SetActive(true);
  EXPECT_TRUE(c.Active());
  try {
    c.SetInputBufferSize(10);
    FAIL();
  } catch (const EACMConvertor& e) {
    EXPECT_STREQ(e.what(), "You cannot change the buffer size while active.");
  }
  c.SetActive(false);
  c.SetInputBufferSize(10);
  EXPECT_EQ(ACMErrorText("acmStreamConvert:", 512), "acmStreamConvert: The requested operation cannot be performed.");
  EXPECT_EQ(ACMErrorText("acmStreamOpen:", 99), "acmStreamOpen: raised an unknown error (code #99)");
  SetCodecLibraryEnabled(TCodecLibrary::SndFile, false);
  EXPECT_FALSE(ACMAvailable());
  // The same pair of formats was activated above, so only the missing library can make this throw.
  EXPECT_THROW(c.SetActive(true), EACMConvertor);
  SetCodecLibraryEnabled(TCodecLibrary::SndFile, true);
}

TEST(ACMConvertor, StoredFormatLongerThanTheAreaIsCut) {
  TMemoryStream s;
  const uint32_t n = 200;
  s.WriteBuffer(&n, 4);
  std::vector<uint8_t> body(200, 0xAB);
  TWaveFormatEx f;
  MakePCMWaveFormat(2, 44100, 16, f);
  // 18 bytes of fixed format fields plus 182 extra bytes fill the 200-byte body, more than the
  // area can hold.
  f.ExtraSize = 182;
  std::memcpy(body.data(), &f, sizeof f);
  s.WriteBuffer(body.data(), body.size());
  s.WriteBuffer("next", 4);
  s.SetPosition(0);
  std::array<uint8_t, kFormatAreaSize> area{};
  TACMConvertor::ReadFormatProperty(s, area);
  TWaveFormatEx got;
  std::memcpy(&got, area.data(), sizeof got);
  EXPECT_EQ(got.ExtraSize, kMaxFormatExtraSize);
  EXPECT_EQ(s.GetPosition(), 204);  // the rest skipped
  TMemoryStream w;
  TACMConvertor::WriteFormatProperty(w, area);
  // Writing gives the 4-byte length and the shortened record of 129 bytes, not the 200 that were
  // read.
  EXPECT_EQ(w.GetSize(), 4 + 129);
}
