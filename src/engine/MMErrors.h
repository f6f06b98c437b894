#pragma once
// Texts and boxes for the multimedia and DirectSound-style error codes that the
// drivers report. Safe on any thread: off the GUI thread the box is posted.

#include <cstdint>
#include <string>

std::string MMErrorText(int32_t code);
std::string DirectSoundErrorText(uint32_t code);

void ReportDirectSoundError(const std::string& caption, uint32_t code);
void ReportMMError(const std::string& caption, int32_t code);
void HandleMMError(int32_t code);
