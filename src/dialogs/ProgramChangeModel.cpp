/*
 * Reduces a bank or patch box's text to a number within 0..max, so that picked items and typed
 * numbers share one path.
 */
#include "dialogs/ProgramChangeModel.h"

#include <algorithm>

#include "ui/TextFormatting.h"

int32_t ProgramChangeNumber(const std::string& text, int32_t max) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const std::string t = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (t == "---") return 0;
  return std::clamp(LeadingIntOfText(t, '='), 0, max);
}
