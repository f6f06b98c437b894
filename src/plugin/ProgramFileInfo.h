#pragma once
// Header summaries of program and preset files for tools: .fxp, .fxb, .pch,
// .spi and .spf, chosen by the extension. Stable text, one field a line.

#include <string>

// Throws std::runtime_error naming the file and the fault on a malformed or unknown file.
std::string DescribeProgramFile(const std::string& path);
