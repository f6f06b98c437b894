#pragma once
// The custom sample rate dialog without widgets: the rate read from the
// edit's text (always even), the multiply buttons, the limits OK checks and
// the list of offered rates. All in 64 bits, so the largest texts cannot wrap.

#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t kMinCustomSamplerate = 4000;
constexpr int64_t kMaxCustomSamplerate = 10000000;

// The edit's text as a rate: 0 for an empty or bad text, odd values raised by one.
int64_t SamplerateOfText(const std::string& text);
// "X 2", "X 0.5" (integer division) and "X 1.5" (rounded): the edit's new text.
std::string SamplerateTimes2(const std::string& text);
std::string SamplerateHalf(const std::string& text);
std::string SamplerateTimes1_5(const std::string& text);
// Empty when OK may close with the rate, else the message to show.
std::string SamplerateLimitMessage(int64_t rate);
// The 44 rates of the list, as text.
const std::vector<std::string>& SamplerateListItems();
