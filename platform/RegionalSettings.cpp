/*
 * Fills a TFormatSettings with the user's date and time conventions; the platform decides which of
 * two ReadRegionalSettings is built. On Windows it reads the locale item by item and takes the
 * clock details from the time picture. On POSIX it gets strftime formats from the C library,
 * ParseFormat splits them into pieces, and ApplyDateFormat and ApplyTimeFormat turn the pieces
 * into a date picture, separators and clock flags. In both, a separator that cannot be found
 * leaves the default of TFormatSettings in place.
 */
#include "platform/RegionalSettings.h"

#include <cstddef>
#include <string>
#include <string_view>

#if defined(_WIN32)

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // GetLocaleInfoEx needs Vista or later
#endif
#include <iterator>
#include <windows.h>

namespace {

std::string ToUtf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length of -1 makes the size count the terminating NUL: "AM" gives 3. So 1 means an empty
    // text and 0 a failed conversion, and both end as an empty string.
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1)); // without the terminating NUL
    return result;
}

// One item of the user's locale, as UTF-8; empty when the item cannot be read.
std::string LocaleText(LCTYPE item)
{
    // An item that does not fit in the 128 units makes the call fail, and so reads as empty.
    wchar_t buffer[128] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, static_cast<int>(std::size(buffer))) == 0)
        return {};
    return ToUtf8(buffer);
}

// Reads the hour, separator and designator settings from a time picture such as
// "H:mm:ss", "hh:mm:ss tt" or "tt h:mm:ss" (text in single quotes is literal).
void ApplyTimePicture(const std::string &picture, TFormatSettings &settings)
{
    // The separator is whatever stands between the first hour field and the next minute or second
    // field. "H:mm:ss" gives ":", and "H'h'mm" gives "h", because quoted text counts as well.
    bool hourSeen = false;
    bool separatorDone = false;
    bool designatorSeen = false;
    std::string separator;
    std::size_t pos = 0;
    while (pos < picture.size()) {
        const char c = picture[pos];
        if (c == '\'') {
            const std::size_t end = picture.find('\'', pos + 1);
            // A quote that is never closed takes the rest of the picture as literal text.
            const std::size_t stop = end == std::string::npos ? picture.size() : end;
            if (hourSeen && !separatorDone)
                separator += picture.substr(pos + 1, stop - pos - 1);
            pos = stop == picture.size() ? stop : stop + 1;
            continue;
        }
        // Equal characters are taken as one field, so "hh" is a single run of 2 and means a
        // leading zero.
        std::size_t run = 1;
        while (pos + run < picture.size() && picture[pos + run] == c)
            ++run;
        if ((c == 'h' || c == 'H') && !hourSeen) {
            hourSeen = true;
            settings.TwelveHourClock = c == 'h';
            settings.HourLeadingZero = run >= 2;
            // Decided at the moment the hour is met: in "tt h:mm:ss" the designator has been seen
            // by then, in "h:mm:ss tt" it has not.
            settings.DesignatorBeforeTime = designatorSeen;
        } else if (c == 't') {
            designatorSeen = true;
        } else if (c == 'm' || c == 's') {
            // Minutes or seconds that come before the hour do not end the separator, which has not
            // begun yet.
            if (hourSeen)
                separatorDone = true;
        } else if (hourSeen && !separatorDone) {
            separator += picture.substr(pos, run);
        }
        pos += run;
    }
    if (!separator.empty())
        settings.TimeSeparator = separator;
}

} // namespace

TFormatSettings ReadRegionalSettings()
{
    TFormatSettings settings;
    const std::string shortDate = LocaleText(LOCALE_SSHORTDATE);
    // An item that cannot be read must not wipe out the default.
    if (!shortDate.empty())
        settings.ShortDateFormat = shortDate;
    const std::string dateSeparator = LocaleText(LOCALE_SDATE);
    if (!dateSeparator.empty())
        settings.DateSeparator = dateSeparator;
    ApplyTimePicture(LocaleText(LOCALE_STIMEFORMAT), settings);
    // Taken even when empty, since a locale may have no designators.
    settings.TimeAMString = LocaleText(LOCALE_S1159);
    settings.TimePMString = LocaleText(LOCALE_S2359);

    static constexpr LCTYPE shortMonths[12] = {
        LOCALE_SABBREVMONTHNAME1, LOCALE_SABBREVMONTHNAME2, LOCALE_SABBREVMONTHNAME3,  LOCALE_SABBREVMONTHNAME4,
        LOCALE_SABBREVMONTHNAME5, LOCALE_SABBREVMONTHNAME6, LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,
        LOCALE_SABBREVMONTHNAME9, LOCALE_SABBREVMONTHNAME10, LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
    static constexpr LCTYPE longMonths[12] = {
        LOCALE_SMONTHNAME1, LOCALE_SMONTHNAME2, LOCALE_SMONTHNAME3,  LOCALE_SMONTHNAME4,
        LOCALE_SMONTHNAME5, LOCALE_SMONTHNAME6, LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,
        LOCALE_SMONTHNAME9, LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12};
    // The locale numbers the days from Monday; the settings start on Sunday.
    static constexpr LCTYPE shortDays[7] = {LOCALE_SABBREVDAYNAME7, LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME2,
                                            LOCALE_SABBREVDAYNAME3, LOCALE_SABBREVDAYNAME4, LOCALE_SABBREVDAYNAME5,
                                            LOCALE_SABBREVDAYNAME6};
    static constexpr LCTYPE longDays[7] = {LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2, LOCALE_SDAYNAME3,
                                           LOCALE_SDAYNAME4, LOCALE_SDAYNAME5, LOCALE_SDAYNAME6};
    for (std::size_t i = 0; i < 12; ++i) {
        settings.ShortMonthNames[i] = LocaleText(shortMonths[i]);
        settings.LongMonthNames[i] = LocaleText(longMonths[i]);
    }
    for (std::size_t i = 0; i < 7; ++i) {
        settings.ShortDayNames[i] = LocaleText(shortDays[i]);
        settings.LongDayNames[i] = LocaleText(longDays[i]);
    }
    return settings;
}

#else // POSIX: the process's time locale through glibc's langinfo items

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace {

// One piece of a strftime format: a directive or a run of literal text.
struct TFormatPiece
{
    // Tells which fields count: Flag and Conversion when true, Literal alone when false.
    bool Directive = false;
    char Flag = 0;       // '-', '_', '0', '^', '#' or 0
    char Conversion = 0; // 'd', 'm', 'H', ...
    std::string Literal;
};

// Splits a strftime format; %T, %R, %r, %D and %F are expanded in place.
void ParseFormat(std::string_view format, std::string_view twelveHourFormat, std::vector<TFormatPiece> &pieces,
                 int depth = 0)
{
    // Pieces are appended, so an expansion lands where its directive stood: "%T" becomes H, ":",
    // M, ":", S.
    std::size_t pos = 0;
    while (pos < format.size()) {
        if (format[pos] != '%' || pos + 1 >= format.size()) {
            // Neighbouring literal characters share one piece. The callers rely on this when they
            // look at just the single piece next to a field. A lone '%' at the end of the format
            // also counts as literal.
            if (pieces.empty() || pieces.back().Directive)
                pieces.emplace_back();
            pieces.back().Literal += format[pos++];
            continue;
        }
        ++pos;
        char flag = 0;
        if (std::string_view("-_0^#").find(format[pos]) != std::string_view::npos)
            flag = format[pos++];
        while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9')
            ++pos; // field width: not used
        if (pos < format.size() && (format[pos] == 'E' || format[pos] == 'O'))
            ++pos; // alternative representations read as the plain ones
        // A directive cut off by the end of the format, such as "%-", is dropped.
        if (pos >= format.size())
            break;
        const char conversion = format[pos++];
        std::string_view expansion;
        switch (conversion) {
        case 'T': expansion = "%H:%M:%S"; break;
        case 'R': expansion = "%H:%M"; break;
        case 'r': expansion = twelveHourFormat.empty() ? "%I:%M:%S %p" : twelveHourFormat; break;
        case 'D': expansion = "%m/%d/%y"; break;
        case 'F': expansion = "%Y-%m-%d"; break;
        default: break;
        }
        if (!expansion.empty() && depth < 2) {
            // Inside an expansion %r means the plain "%I:%M:%S %p", so a locale whose twelve-hour
            // format names %r itself cannot recurse without end; the depth limit bounds it as
            // well.
            ParseFormat(expansion, "%I:%M:%S %p", pieces, depth + 1);
            continue;
        }
        if (conversion == '%' || conversion == 'n' || conversion == 't') {
            // These stand for plain characters, so they join the literal before them instead of
            // splitting it.
            if (pieces.empty() || pieces.back().Directive)
                pieces.emplace_back();
            pieces.back().Literal += conversion == '%' ? '%' : conversion == 'n' ? '\n' : '\t';
            continue;
        }
        TFormatPiece piece;
        piece.Directive = true;
        piece.Flag = flag;
        piece.Conversion = conversion;
        pieces.push_back(piece);
    }
}

// A literal of the date picture: quoted when it holds characters that the
// picture would otherwise read as fields, quotes or the date separator.
std::string PictureLiteral(const std::string &text, const std::string &dateSeparator)
{
    // Quotes open and close where the kind of character changes: " de " becomes " 'de' " with the
    // blanks left outside. An apostrophe is quoted and also doubled, so a lone one becomes four.
    std::string result;
    bool quoted = false;
    for (const char c : text) {
        const bool special = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\''
            || (c == '/' && dateSeparator != "/");
        if (special != quoted) {
            result += '\'';
            quoted = special;
        }
        result += c;
        if (c == '\'')
            result += '\'';
    }
    // Without the closing quote the next field of the picture would be read as literal text.
    if (quoted)
        result += '\'';
    return result;
}

// The list matches the conversions that the switch in ApplyDateFormat can translate; a field added
// to one belongs in the other too.
bool IsDateField(char conversion)
{
    return std::string_view("demYybhBaA").find(conversion) != std::string_view::npos;
}

void ApplyDateFormat(std::string_view dateFormat, TFormatSettings &settings)
{
    std::vector<TFormatPiece> pieces;
    ParseFormat(dateFormat, {}, pieces);

    // The separator is the text between the first two fields; a '/' anywhere wins.
    std::string separator;
    // In "%d.%m.%Y" the pieces are d, ".", m, ".", Y, so the search stops at the first "." and the
    // picture below becomes "dd.MM.yyyy". Fewer than three pieces give no separator here.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!pieces[i].Directive && pieces[i - 1].Directive && IsDateField(pieces[i - 1].Conversion)
            && pieces[i + 1].Directive && IsDateField(pieces[i + 1].Conversion)) {
            separator = pieces[i].Literal;
            break;
        }
    }
    if (dateFormat.find('/') != std::string_view::npos)
        separator.assign(1, '/'); // assigning the literal trips a false -Wrestrict of GCC 12 at -O3
    // Must be settled before the picture is built, because PictureLiteral decides by it whether a
    // '/' needs quotes.
    if (!separator.empty())
        settings.DateSeparator = separator;

    std::string picture;
    for (const TFormatPiece &piece : pieces) {
        if (!piece.Directive) {
            picture += PictureLiteral(piece.Literal, settings.DateSeparator);
            continue;
        }
        // '_' asks for padding with blanks, which the picture cannot express, so it counts as no
        // padding.
        const bool noPadding = piece.Flag == '-' || piece.Flag == '_';
        switch (piece.Conversion) {
        case 'd': picture += noPadding ? "d" : "dd"; break;
        // %e has no leading zero by itself; only the '0' flag asks for one.
        case 'e': picture += piece.Flag == '0' ? "dd" : "d"; break;
        case 'm': picture += noPadding ? "M" : "MM"; break;
        case 'Y': picture += "yyyy"; break;
        case 'y': picture += "yy"; break;
        case 'b':
        case 'h': picture += "MMM"; break;
        case 'B': picture += "MMMM"; break;
        case 'a': picture += "ddd"; break;
        case 'A': picture += "dddd"; break;
        default: break; // no counterpart in the date picture
        }
    }
    settings.ShortDateFormat = picture;
}

void ApplyTimeFormat(std::string_view timeFormat, std::string_view twelveHourFormat, TFormatSettings &settings)
{
    std::vector<TFormatPiece> pieces;
    // An empty time format is read as the 24-hour "%H:%M:%S".
    ParseFormat(timeFormat.empty() ? std::string_view("%H:%M:%S") : timeFormat, twelveHourFormat, pieces);

    bool designatorSeen = false;
    bool lowerCaseDesignator = false;
    bool hourFound = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TFormatPiece &piece = pieces[i];
        if (!piece.Directive)
            continue;
        const char c = piece.Conversion;
        if (c == 'p' || c == 'P') {
            // The first designator decides the case; later ones do not change it.
            if (!designatorSeen)
                lowerCaseDesignator = c == 'P';
            designatorSeen = true;
        } else if (!hourFound && (c == 'H' || c == 'I' || c == 'k' || c == 'l')) {
            hourFound = true;
            settings.TwelveHourClock = c == 'I' || c == 'l';
            settings.HourLeadingZero = (c == 'H' || c == 'I') ? piece.Flag != '-' && piece.Flag != '_'
                                                              : piece.Flag == '0';
            settings.DesignatorBeforeTime = designatorSeen;
            // Only text directly after the hour is the separator; when a directive follows at
            // once, the default stays.
            if (i + 1 < pieces.size() && !pieces[i + 1].Directive)
                settings.TimeSeparator = pieces[i + 1].Literal;
        }
    }
    // With no hour field to judge by, a 24-hour clock with a leading zero is assumed.
    if (!hourFound) {
        settings.TwelveHourClock = false;
        settings.HourLeadingZero = true;
    }
    if (lowerCaseDesignator) {
        // %P asks for lower case, so "AM" becomes "am". Only ASCII letters are changed, which
        // leaves the bytes of multibyte UTF-8 characters whole.
        for (std::string *text : {&settings.TimeAMString, &settings.TimePMString}) {
            for (char &ch : *text) {
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            }
        }
    }
}

} // namespace

// Reads a named locale without switching the process to it. Returns false, with settings
// untouched, when the system has no such locale.
bool ReadLocaleSettings(const char *localeName, TFormatSettings &settings)
{
    const locale_t locale = newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;

    // Built apart from the caller's settings, so that nothing they held before carries over.
    TFormatSettings result;
    // The designators must be in place before ApplyTimeFormat, which may turn them to lower case.
    result.TimeAMString = nl_langinfo_l(AM_STR, locale);
    result.TimePMString = nl_langinfo_l(PM_STR, locale);
    ApplyDateFormat(nl_langinfo_l(D_FMT, locale), result);
    ApplyTimeFormat(nl_langinfo_l(T_FMT, locale), nl_langinfo_l(T_FMT_AMPM, locale), result);

    static constexpr nl_item shortMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static constexpr nl_item longMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                               MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static constexpr nl_item shortDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    static constexpr nl_item longDays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    for (std::size_t i = 0; i < 12; ++i) {
        result.ShortMonthNames[i] = nl_langinfo_l(shortMonths[i], locale);
        result.LongMonthNames[i] = nl_langinfo_l(longMonths[i], locale);
    }
    for (std::size_t i = 0; i < 7; ++i) { // DAY_1 is Sunday
        result.ShortDayNames[i] = nl_langinfo_l(shortDays[i], locale);
        result.LongDayNames[i] = nl_langinfo_l(longDays[i], locale);
    }
    // Freed only after the last text is copied, because the pointers from nl_langinfo_l may not
    // outlive the locale.
    freelocale(locale);
    settings = result;
    return true;
}

TFormatSettings ReadRegionalSettings()
{
    // The time locale the program took from its environment with setlocale(LC_ALL, "").
    const char *current = std::setlocale(LC_TIME, nullptr);
    // Copied because a later setlocale call may overwrite the text it returned. Until the program
    // sets a locale, the name is "C".
    const std::string name = current != nullptr ? current : "C";
    TFormatSettings settings;
    // The "C" locale is the fallback for a name that cannot be opened; its "%m/%d/%y" gives the
    // picture "MM/dd/yy" and the separator "/".
    if (!ReadLocaleSettings(name.c_str(), settings))
        ReadLocaleSettings("C", settings);
    return settings;
}

#endif
