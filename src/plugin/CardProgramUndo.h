#pragma once
// A card's program as bytes for the song's history, and the link through
// which a card's own program commands (the random patch) record a change.
// GUI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDSPBasePlugin;
class TDSPPLuginX;

// One program as bytes (its chunk and extra data); empty for a program out of range.
std::vector<uint8_t> CardProgramImage(TDSPBasePlugin& card, int32_t program);
// The bytes back into the program: false, and nothing changed, for a program
// out of range or bytes that are no program.
bool RestoreCardProgramImage(TDSPBasePlugin& card, int32_t program, const std::vector<uint8_t>& image);

// The card's number among all cards made in this process (from 1; 0 for a
// card already gone): tells a card from a later one made at the same address.
int64_t CardSerial(const TDSPPLuginX& card);

// Records a change of one of a card's programs (CardProgramImage before and
// after) in the history of the song whose rack holds the card; the
// application installs it.
struct TCardProgramUndoLink {
  std::function<void(TDSPBasePlugin& card, const std::string& caption, int32_t program, std::vector<uint8_t> before,
                     std::vector<uint8_t> after)>
      Record;
};
TCardProgramUndoLink& CardProgramUndoLink();
