#include "ui/WindowCaption.h"

// Form numbers and unit names are internal: users see only the text.
std::string MakeWindowCaption(const std::string&, const std::string& text, const std::string&) { return text; }

std::string MakeCaption(const std::string&, const std::string& text) { return text; }
