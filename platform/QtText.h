#pragma once

#include <QString>

#include <string_view>

// An engine text (UTF-8) as Qt keeps it: the one conversion the windows and
// the examiner's tool use.
inline QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
