#pragma once
// Keeps the active window across a long operation: the outermost bracket
// remembers the window in front and gives the focus back at its end.

// starting: open a bracket (the outermost one remembers the active window).
// Otherwise close one; when the outermost closes and restore is set, the
// remembered window (if it still exists) becomes active again.
void KeepActiveWindow(bool starting, bool restore);
// Open brackets (for tests).
int KeepActiveWindowDepth();
