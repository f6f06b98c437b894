#include "ui/WindowCaption.h"

std::string MakeWindowCaption(const std::string& prefix, const std::string& text, const std::string&) {
  return prefix + "  " + text;
}

std::string MakeCaption(const std::string& prefix, const std::string& text) { return prefix + "  " + text; }
