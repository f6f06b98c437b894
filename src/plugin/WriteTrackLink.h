#pragma once
// "Write To Track": what the card windows ask of the song, which lives in a
// layer below the cards' windows. The application installs the link once the
// song can write parameter values into a track; until then the command says so.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TDSPPLuginX;

class TWriteTrackLink {
 public:
  virtual ~TWriteTrackLink() = default;
  // The tracks that play this card, as the dialog lists them.
  virtual std::vector<std::string> TracksPlaying(const TDSPPLuginX& card) = 0;
  // Writes (parameter, normalised value) pairs into the track at that list position.
  virtual bool WriteParams(const TDSPPLuginX& card, int track,
                           const std::vector<std::pair<int32_t, float>>& values) = 0;
};

// The installed link (not owned), null until there is one.
TWriteTrackLink*& WriteTrackLink();

// Every parameter of the card with its normalised value, in index order.
std::vector<std::pair<int32_t, float>> CardParamValues(TDSPPLuginX& card);
