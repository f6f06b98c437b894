#pragma once
// Notices about the system's devices (no MIDI output, an audio device that did
// not open) gather into one window that does not block. The same situation
// is shown once: a start that meets the notices of the last one shows none.

#include <string>

class QWidget;

// GUI thread. The window appears once the event loop runs.
void ShowDeviceNotice(const std::string& text);
// The notice window while it is open, else null.
QWidget* DeviceNoticeWindow();
// Shows what has gathered now, without waiting for the event loop.
void FlushDeviceNotices();
// Forgets the notices of this run (tests).
void ResetDeviceNotices();
