/*
 * Locale-independent text helpers that share no state: two look at the end of a string, one parses
 * a number, and two build text for output.
 */
#include "survey/TextScan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    // A path ending in a separator gives an empty name; the view still points into the caller's
    // text.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Without this, the start iterator below would fall before the text.
    if (text.size() < suffix.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

bool ParseInt(std::string_view text, int &value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stores 12 yet returns false, so use value only on true.
    return error == std::errc() && end == text.data() + text.size();
}

std::string PrintableText(std::string_view text)
{
    static constexpr std::string_view Hex = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up don't turn negative and get escaped as controls.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::string();
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    // -0.001 at two decimals prints "-0.00" and loses its sign; "-0.01" keeps it.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}
