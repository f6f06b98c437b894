#pragma once
// Asking the safe write ahead of time: for a writer whose data takes long to
// make (a recording) or that writes a file in place, which must be a file the
// safe write would take.

#include <string>

// Throws as WriteFileSafely would when the target or its folder refuses a
// write (EFileWriteProtected for permission bits, EStreamError otherwise).
void CheckFileWritable(const std::string& fileName);
