#include "profile/NumberText.h"

#include "records/TextScan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

constexpr std::uint64_t PowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};
constexpr int MaxQuickDecimals = 18;

} // namespace

#if defined(__SIZEOF_INT128__)
char *QuickFixedDigits(double magnitude, int decimals, TRounding rounding, char point, char *first)
{
    if (decimals < 0 || decimals > MaxQuickDecimals || !(magnitude >= 0) || !(magnitude < 0x1p32))
        return nullptr;
    // magnitude = mantissa * 2^-shift exactly, the mantissa below 2^53.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0)
        mantissa |= std::uint64_t{1} << 52;
    // Below 2^32 the exponent is negative: the scaled value mantissa * 10^d
    // (below 2^113) shifted right, the bits shifted out deciding the rounding.
    const int shift = 1075 - (biased == 0 ? 1 : biased);
    __extension__ typedef unsigned __int128 TWide; // g++ and clang, MinGW's too
    const TWide scaled = static_cast<TWide>(mantissa) * PowersOfTen[decimals];
    TWide rounded = 0;
    if (shift < 128) {
        rounded = scaled >> shift;
        const TWide rest = scaled & ((TWide{1} << shift) - 1);
        const TWide half = TWide{1} << (shift - 1);
        if (rest > half || (rest == half && (rounding == rnHalfAway || (rounded & 1) != 0)))
            ++rounded;
    } // else below half of the last place: 0
    if (rounded >> 64 != 0)
        return nullptr;
    // The units are the magnitude's own, or one more when the rounding
    // carried into it (9.996 to 10.00): no division by the power of ten.
    const std::uint64_t power = PowersOfTen[decimals];
    auto units = static_cast<std::uint64_t>(magnitude);
    std::uint64_t fraction = static_cast<std::uint64_t>(rounded) - units * power;
    if (fraction >= power) {
        ++units;
        fraction -= power;
    }
    char *at = std::to_chars(first, first + 24, units).ptr;
    if (decimals > 0) {
        *at++ = point;
        for (int i = decimals - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        at += decimals;
    }
    return at;
}
#else
// A compiler without 128-bit integers writes every number by std::to_chars.
char *QuickFixedDigits(double, int, TRounding, char, char *)
{
    return nullptr;
}
#endif

void AppendFixedText(std::string &out, double value, int decimals, char mark)
{
    if (!std::isfinite(value))
        return;
    char digits[48];
    if (const char *end = QuickFixedDigits(std::fabs(value), decimals, rnHalfEven, mark, digits)) {
        // No sign on a value that shows as zero.
        const char zero[] = {'0', mark};
        if (value < 0
            && std::string_view(digits, static_cast<std::size_t>(end - digits)).find_first_not_of(std::string_view(zero, 2))
                   != std::string_view::npos)
            out += '-';
        out.append(digits, static_cast<std::size_t>(end - digits));
        return;
    }
    // Room for every figure the exports write; a longer text (a huge value or
    // many places) takes FixedText's own buffer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        const std::size_t start = out.size();
        out += FixedText(value, decimals);
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = out[i] == '.' ? mark : out[i];
        return;
    }
    const char *first = buffer;
    if (*first == '-' && std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)).find_first_not_of("-0.")
                             == std::string_view::npos)
        ++first; // -0.00: the sign of a value that shows as zero is dropped
    const std::size_t start = out.size();
    out.append(first, static_cast<std::size_t>(result.ptr - first));
    if (mark != '.') {
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = out[i] == '.' ? mark : out[i];
    }
}

void AppendInteger(std::string &out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}
