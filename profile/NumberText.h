#pragma once

#include <string>

// Numbers appended to a text being built, without a string of their own:
// the exports write hundreds of them a row.

// FixedText(value, decimals) (records/TextScan.h) appended, with `mark` in
// place of the point: the same digits and the same rounding (the exact
// binary value rounded correctly, an exact half to even), no sign on a value
// that shows as zero, nothing for infinities and NaN.
void AppendFixedText(std::string &out, double value, int decimals, char mark = '.');
// std::to_string(value) appended.
void AppendInteger(std::string &out, long long value);
