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
// the C locale; never "-0.00"; empty for infinities and NaN.
std::string FixedText(double value, int decimals);

// The text with C0 control characters and DEL written as \xNN, so that it
// stays on one line and sends nothing to a terminal.
std::string PrintableText(std::string_view text);
