#include "profile/NumberText.h"

#include "records/TextScan.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

void AppendFixedText(std::string &out, double value, int decimals, char mark)
{
    if (!std::isfinite(value))
        return;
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
