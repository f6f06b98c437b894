#pragma once
// Texts and boxes for the multimedia and DirectSound-style error codes that the
// drivers report. Safe on any thread: off the GUI thread the box is posted.

#include <cstdint>
#include <string>

// Multimedia result codes the MIDI drivers answer.
constexpr int32_t kMMNoError = 0;
constexpr int32_t kMMNoDriver = 6;       // no open port behind the handle
constexpr int32_t kMMInvalidParam = 11;  // not a message the port can send
constexpr int32_t kMMNotReady = 67;      // the port's queue is full

std::string MMErrorText(int32_t code);
std::string DirectSoundErrorText(uint32_t code);

void ReportDirectSoundError(const std::string& caption, uint32_t code);
void ReportMMError(const std::string& caption, int32_t code);
void HandleMMError(int32_t code);
