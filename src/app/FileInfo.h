#pragma once
// `zarvo-batch info FILE` for the files only windows read otherwise: skins,
// universal-card oscillator presets, clip-composer parts and grooves, step
// composer presets, sequencer themes, peak files, PC key maps, language files,
// instrument definitions and the MIDI port map. Each is read by its own reader.

#include <string>

// True with a short summary in out when the file's name (or, for ".ccm", its
// clip-composer tag) is one of these kinds; false for any other file. Throws
// std::runtime_error naming the file once, with the reason, when it does not read.
bool DescribeOtherFile(const std::string& fileName, std::string& out);
