#pragma once
// Own windows show a short identifying prefix (their number) before the caption.
#include <string>

// prefix + two blanks + text; unitName is accepted and not used.
std::string MakeWindowCaption(const std::string& prefix, const std::string& text, const std::string& unitName = "");
std::string MakeCaption(const std::string& prefix, const std::string& text);
