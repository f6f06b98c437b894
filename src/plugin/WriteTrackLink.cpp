/*
 * Holds the one shared link pointer and snapshots a card's parameter values.
 */
#include "plugin/WriteTrackLink.h"

#include "plugin/DSPPluginX.h"

// Assigning to the returned reference installs or clears the link.
TWriteTrackLink*& WriteTrackLink() {
  static TWriteTrackLink* link = nullptr;
  return link;
}

std::vector<std::pair<int32_t, float>> CardParamValues(TDSPPLuginX& card) {
  std::vector<std::pair<int32_t, float>> values;
  // A count of zero gives an empty list.
  const int32_t count = card.ParamCount();
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values.emplace_back(i, card.GetParamNormalized(i));
  return values;
}
