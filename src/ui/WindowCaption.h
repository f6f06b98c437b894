#pragma once
// Captions of the program's own windows. Callers pass the form's number and
// unit name; neither is shown.
#include <string>

// The text alone; prefix and unitName are accepted and not used.
std::string MakeWindowCaption(const std::string& prefix, const std::string& text, const std::string& unitName = "");
std::string MakeCaption(const std::string& prefix, const std::string& text);
