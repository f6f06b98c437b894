#pragma once
// The bytes of one SysEx message as the byte editor shows and reads them: two
// upper-case hex digits a byte, one blank between bytes ("F0 43 10 F7").

#include <cstdint>
#include <string>
#include <vector>

std::string SysXBytesToText(const std::vector<uint8_t>& bytes);

// The text without blanks and control characters at both ends.
std::string TrimSysXText(const std::string& text);

// Reads a trimmed text: a blank ends a pending digit group, two digits make a
// byte, a lone digit left at the end is dropped. No checks.
std::vector<uint8_t> ParseSysXText(const std::string& trimmed);

enum class TSysXTextFault { None, NoStart, NoEnd, BadCharacter, StatusInside };

// The checks of the text and then of its bytes: the text starts with "F0", ends
// with "F7" and holds only hex digits and blanks; the bytes read from it start
// with F0, end with F7 and hold no byte of 80 or above between. On None, bytes
// gets them.
TSysXTextFault ReadSysXText(const std::string& text, std::vector<uint8_t>& bytes);
// The message shown for a fault; empty for None.
std::string SysXTextFaultMessage(TSysXTextFault fault);
