#pragma once

#include <string>
#include <string_view>

// Small text helpers shared by the readers and the exports.

// The part of a path after its last '/' or '\'.
std::string_view BaseName(std::string_view path);

// Whether text ends with suffix, ASCII letters compared without case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// A whole text as a decimal int (an optional '-', digits); false otherwise.
bool ParseInt(std::string_view text, int &value);

// Fixed-point text of a number with `decimals` places and a point, whatever
// the C locale, every digit of any finite double; never "-0.00"; empty for
// infinities and NaN (and for a text std::to_chars could not write).
std::string FixedText(double value, int decimals);

// The text with every byte of a control character written as \xNN, so that it
// stays on one line, reads in its own order and sends nothing to a terminal:
// C0 and DEL, the C1 controls U+0080..U+009F, U+2028 and U+2029, the
// bidirectional marks and controls (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069), and any byte that is no part of well-formed UTF-8.
std::string PrintableText(std::string_view text);
