/*
 * Turns the edit's text into an even 64-bit rate and back. The button functions each parse the
 * text through SamplerateOfText, calculate and return new text, so no state is kept between
 * presses. The parser does not enforce the limits; SamplerateLimitMessage reports them.
 */
#include "dialogs/CustomSamplerateModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

int64_t ParseWhole(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  // std::from_chars accepts a minus sign but no plus.
  if (*first == '+') ++first;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  // The number must fill the whole text: "44100 Hz" gives 0, as does a number beyond 64 bits.
  return ec == std::errc() && end == last ? v : 0;
}

}  // namespace

int64_t SamplerateOfText(const std::string& text) {
  const int64_t v = ParseWhole(text);
  // The largest 64-bit value is odd, and raising it would overflow. For negatives the remainder is
  // -1, so -3 becomes -2.
  if (v % 2 == 0 || v == std::numeric_limits<int64_t>::max()) return v;
  return v + 1;
}

std::string SamplerateTimes2(const std::string& text) {
  const int64_t r = SamplerateOfText(text);
  // Beyond any accepted rate already: held where doubling cannot overflow.
  constexpr int64_t kCap = std::numeric_limits<int64_t>::max() / 2;
  return std::to_string(r > kCap ? kCap * 2 : r < -kCap ? -kCap * 2 : r * 2);
}

std::string SamplerateHalf(const std::string& text) { return std::to_string(SamplerateOfText(text) / 2); }

std::string SamplerateTimes1_5(const std::string& text) {
  constexpr int64_t kCap = std::numeric_limits<int64_t>::max() / 2;
  const int64_t r = std::clamp(SamplerateOfText(text), -kCap, kCap);
  // The result may be odd: 11250 gives 16875, which reads back as 16876. The cap above keeps the
  // product within 64 bits.
  return std::to_string(static_cast<int64_t>(std::llround(static_cast<long double>(r) * 1.5L)));
}

std::string SamplerateLimitMessage(int64_t rate) {
  if (rate > kMaxCustomSamplerate) return "The maximum rate is 10000000 (10 MGhz).";
  if (rate < kMinCustomSamplerate) return "The minimum rate is 4000 Hz";
  return {};
}

const std::vector<std::string>& SamplerateListItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> l;
    for (int r : {4000,  8000,  11250, 12000, 16000, 20000, 22500, 24000, 28000, 32000,
                  32075, 36000, 40000, 44000, 44100, 48000, 52000, 56000, 60000, 64000})
      l.push_back(std::to_string(r));
    // Multiples of 44100 from 88200 to 1102500.
    for (int k = 2; k <= 25; ++k) l.push_back(std::to_string(44100 * k));
    return l;
  }();
  return items;
}
