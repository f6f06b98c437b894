#pragma once
// Message boxes from any thread. The timer, driver and MIDI-input threads must
// never show a box: their texts go into a fixed pool of slots and are shown on
// the GUI thread through the GUI hand-off. On the GUI thread the box shows at once.

#include <string>

// The unit start-up marks the calling thread as the GUI thread.
void MarkGuiThread();
// True on the marked GUI thread, and on any thread while none is marked.
bool IsGuiThread();

// Error box; posted to the GUI thread when called from another thread.
// Never allocates off the GUI thread; a text that finds no free slot is dropped.
void ShowErrorFromAnyThread(const std::string& text);
void ShowErrorFromAnyThread(const char* text);
