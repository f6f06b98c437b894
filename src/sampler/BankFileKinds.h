#pragma once
// Bank file kinds: TSamplerBank::LoadFromStream recognises a bank by its
// first four bytes ("RIFF" with ".sf2" or ".dls", "MF2X", "KVRM") and
// SaveToStream picks the writer by the extension (".sf2"; ".mf2", ".wbf").
// Also the reader of the legacy own bank file ("KVRMSBNK" 1.00 to 1.75),
// which is read and never written. Loader thread or GUI thread, on a bank
// nobody plays from yet.

#include <cstdint>
#include <string>

#include "base/Streams.h"

class TSamplerBank;

// Reads a legacy bank from "KVRMSBNK". False, with bank.LastError and one
// message, for a wrong signature or header, a failed inflate (the partial
// body is never parsed) or counts and lengths the body cannot hold.
bool ReadLegacyBank(TSamplerBank& bank, TStream& stream);

// One preset per instrument: bank 0, programs 0, 1, 2 ... in list order.
void CreatePresetsFromInstruments(TSamplerBank& bank);

// The file name's extension with its dot, in lower case; empty when the last
// path part has none. Spaces and control characters around the name are cut.
std::string BankFileExtension(const std::string& fileName);
// True for the extensions of bank files (".sf2", ".dls", ".mf2", ".wbf").
bool IsBankFileName(const std::string& fileName);
// The batch summary of a loaded bank: sample, instrument and preset counts,
// then "bank:program name" per preset with its zones' key ranges.
std::string DescribeBank(const TSamplerBank& bank);
