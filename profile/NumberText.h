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

enum TRounding {
    rnHalfEven, // an exact half to the even last digit, as std::to_chars
    rnHalfAway, // an exact half away from zero, as the window and the PDF write
};
// The digits of `magnitude` (>= 0) with `decimals` places and `point` before
// them, rounded from the exact binary value as `rounding` says, written from
// `first` (room for 48 characters); returns their end. Whole integer
// arithmetic, for what the figures are: a magnitude below 2^32 with at most 18
// places whose digits fit in 64 bits. Returns null for any other, which the
// caller writes by std::to_chars (as it writes every number where the
// compiler has no 128-bit integers).
char *QuickFixedDigits(double magnitude, int decimals, TRounding rounding, char point, char *first);
