#pragma once
// A universal card filled with patch data of every kind: drawn envelopes, a
// drawn wave, maps, note texts and the layer's shapes in programs 0, 5 and
// 127 (5 and 127 without names), six pictures and a sampler bank.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Streams.h"
#include "cards/universal/UniversalSynth.h"
#include "sampler/SamplerBank.h"
#include "ui/PictureDecoder.h"

namespace universalpatch {

constexpr int32_t kFilledPrograms[] = {0, 5, 127};

inline void DrawCurve(TMultiPointEnvelopeData& e, float level) {
  e.Clear();
  e.AddPoint(0, 0.1f);
  e.AddPoint(90, level);
  e.AddPoint(256, 0.3f);
}

// The bytes an envelope or a map writes (empty for none).
template <class T>
std::vector<uint8_t> RecordOf(const T* object) {
  TMemoryStream s;
  if (object) object->SaveToStream(s);
  return s.Bytes();
}

// Programs 0, 5 and 127 (oscillator p % 8): an amplitude and a pitch
// envelope, a drawn wave, two maps, a note text and one layer shape.
inline void FillPrograms(TPAMSynth2& card) {
  const int32_t current = card.GetCurrentProgram();
  for (int32_t p : kFilledPrograms) {
    const int32_t o = p % 8;
    card.ProgramNoteText(p) = "note of program " + std::to_string(p);
    DrawCurve(*card.OscEnvelope(p, o, true, 0), 0.9f);
    DrawCurve(*card.OscEnvelope(p, o, true, 1), 0.5f + 0.001f * static_cast<float>(p));
    DrawCurve(*card.OscEnvelope(p, (o + 1) % 8, true, 20), 0.7f);
    card.OscMap(p, o, true, 0)->Values[2] = 0.25f;
    card.OscMap(p, o, true, 3)->Values[5] = 0.5f;
    card.SetProgram(p);
    DrawCurve(*card.XspEnvelope(3, true), 0.6f);
    card.XspMap(2, true)->Values[4] = 0.75f;
  }
  card.SetProgram(current);
}

// Six small BMP pictures in folder, loaded into the card's images.
inline void FillImages(TPAMSynth2& card, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (int32_t i = 0; i < 6; ++i) {
    TPicture p;
    p.Width = 2 + i;
    p.Height = 2;
    for (int k = 0; k < p.Width * p.Height; ++k) p.Pixels.push_back(0xFF000000u | static_cast<uint32_t>(1000 * i + 7 * k));
    const std::filesystem::path file = folder / ("picture" + std::to_string(i) + ".bmp");
    std::ofstream(file, std::ios::binary) << EncodeBmp24(p);
    ASSERT_NE(card.Image(i), nullptr);
    ASSERT_TRUE(card.Image(i)->LoadFromFile(file.string()));
  }
}

}  // namespace universalpatch
