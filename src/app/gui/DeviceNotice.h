#pragma once
// Notices about the system's devices (no MIDI output, an audio device that did
// not open) gather into one window that does not block, shown once no modal
// window is up. A notice the last start met too is not shown again.

#include <string>

class QWidget;

// GUI thread. The window appears once the event loop runs.
void ShowDeviceNotice(const std::string& text);
// The notice window while it is open, else null.
QWidget* DeviceNoticeWindow();
// Shows what has gathered now, without waiting for the event loop (unless a
// modal window is up).
void FlushDeviceNotices();
// Forgets the notices of this run (tests: the next ones are a new start's).
void ResetDeviceNotices();
