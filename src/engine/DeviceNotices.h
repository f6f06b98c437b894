#pragma once
// Notices about the system's devices: no MIDI output, an audio device that did
// not open. By default each is an error message; the windowed program gathers
// them into one notice that does not block.

#include <functional>
#include <string>

void ReportDeviceNotice(const std::string& text);
// null restores the error message. Install before the devices are opened.
void SetDeviceNoticeHandler(std::function<void(const std::string&)> handler);
