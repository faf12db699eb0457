// Record files in the Windows Cyrillic code page, as older Windows programs
// wrote them: the reader's table against the system's own converter, records
// the store wrote turned into that code page by the system's converter, and
// the files that must still be refused.
#include "records/RecordReader.h"
#include "records/Windows1251.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

#include <optional>
#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

// The system's converters, which share nothing with the reader's table:
// iconv on Linux, the code page calls on Windows.
enum TCodePage {
    cpWindows1251,
    cpKoi8R,
};

#if defined(_WIN32)
// Windows knows KOI8-R by the identifier 20866.
UINT CodePageId(TCodePage page)
{
    return page == cpWindows1251 ? 1251 : 20866;
}

// Decodes to UTF-16 in two calls: the first, given no buffer, returns the length, and the second
// fills a string of that length. With MB_ERR_INVALID_CHARS a malformed sequence makes the first
// call return 0, which becomes nullopt.
std::optional<std::wstring> Wide(UINT codePage, DWORD flags, const std::string &bytes)
{
    // The call treats a size of 0 as an error, so an empty text is answered here and stays
    // distinct from a failure.
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), length);
    return wide;
}

// Encodes UTF-16 by the same measure-then-fill steps, and gives nullopt when a character has no
// place in the code page.
std::optional<std::string> Narrow(UINT codePage, const std::wstring &wide)
{
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // For CP_UTF8 the call fails unless this pointer is null; for the other code pages it reports
    // that a character was replaced by the default one. WC_NO_BEST_FIT_CHARS keeps a lookalike
    // from being put in silently.
    BOOL *lossy = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossy);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr, lossy);
    return usedDefault ? std::nullopt : std::optional<std::string>(bytes);
}

// Goes through UTF-16; a failure in either half gives nullopt.
std::optional<std::string> SystemToCodePage(TCodePage page, const std::string &utf8)
{
    const std::optional<std::wstring> wide = Wide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    return wide ? Narrow(CodePageId(page), *wide) : std::nullopt;
}

std::optional<std::string> SystemFromWindows1251(const std::string &bytes)
{
    const std::optional<std::wstring> wide = Wide(1251, MB_ERR_INVALID_CHARS, bytes);
    return wide ? Narrow(CP_UTF8, *wide) : std::nullopt;
}
#else
// Converts in one call and accepts the result only if the whole input was consumed: an unknown
// encoding name, a bad byte or an unfinished sequence gives nullopt.
std::optional<std::string> Iconv(const char *to, const char *from, const std::string &bytes)
{
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv wants a non-const input pointer, which it moves along, hence the copy.
    std::string in = bytes;
    // Four output bytes for each input byte are enough here, as a Windows-1251 character takes at
    // most three bytes in UTF-8; the extra 4 keep the buffer non-empty for an empty input.
    std::string out(bytes.size() * 4 + 4, '\0');
    char *inAt = in.data();
    char *outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // outLeft is the unused tail: the byte 0xA8 (Ё) gets a buffer of 8, fills 2 and leaves 6, so
    // the text is cut to 2.
    out.resize(out.size() - outLeft);
    return out;
}

std::optional<std::string> SystemToCodePage(TCodePage page, const std::string &utf8)
{
    return Iconv(page == cpWindows1251 ? "CP1251" : "KOI8-R", "UTF-8", utf8);
}

std::optional<std::string> SystemFromWindows1251(const std::string &bytes)
{
    return Iconv("UTF-8", "CP1251", bytes);
}
#endif

// A failed conversion is recorded against the test, which then goes on with an empty string.
std::string InWindows1251(const std::string &utf8)
{
    const std::optional<std::string> bytes = SystemToCodePage(cpWindows1251, utf8);
    EXPECT_TRUE(bytes.has_value()) << "the system has no Windows-1251 for " << utf8;
    return bytes.value_or(std::string());
}

// Scores from 1 to 9 that change with the pair, so that misplaced cells can show in a comparison:
// (1, 2) gives 9 % 9 + 1 = 1, (1, 3) gives 11 % 9 + 1 = 3.
int Varied(int i, int j)
{
    return (i * 5 + j * 2) % 9 + 1;
}

// One score for any pair; given as the scores of part 2, it makes a record complete.
int Left(int, int)
{
    return 8;
}

// Splits a text whose last line also ends in CR LF, a precondition of the loop. Lines come back
// without their ending, and Joined puts it back.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// Replaces one line, counted from 1 as refusals count them; at() throws if the text has no such
// line. The number of lines stays the same, so the places of the others do not move.
std::string WithLine(const std::string &text, int number, const std::string &line)
{
    std::vector<std::string> lines = Lines(text);
    lines.at(static_cast<std::size_t>(number - 1)) = line;
    return Joined(lines);
}

void ExpectSamePart(const TRecordedPart &read, const TRecordedPart &expected)
{
    EXPECT_EQ(read.DurationText, expected.DurationText);
    EXPECT_EQ(read.DurationSeconds, expected.DurationSeconds);
    EXPECT_EQ(read.Matrix.Cells, expected.Matrix.Cells);
}

// Compares field by field but leaves out Encoding, which has to differ between the two files.
void ExpectSameExamination(const TExamination &read, const TExamination &expected)
{
    EXPECT_EQ(read.FileName, expected.FileName);
    EXPECT_EQ(read.DateText, expected.DateText);
    EXPECT_EQ(read.SubjectCode, expected.SubjectCode);
    EXPECT_EQ(read.SubjectName, expected.SubjectName);
    EXPECT_EQ(read.StartTimeText, expected.StartTimeText);
    ExpectSamePart(read.PartOne, expected.PartOne);
    // Both optionals must agree before either is dereferenced. A failed ASSERT returns from this
    // helper alone, and the calling test goes on.
    ASSERT_EQ(read.PartTwo.has_value(), expected.PartTwo.has_value());
    if (read.PartTwo) {
        ExpectSamePart(*read.PartTwo, *expected.PartTwo);
    }
    EXPECT_EQ(read.EndTimeText, expected.EndTimeText);
    ASSERT_EQ(read.Stamp.has_value(), expected.Stamp.has_value());
    if (read.Stamp) {
        EXPECT_EQ(read.Stamp->SortableText(), expected.Stamp->SortableText());
    }
}

const std::string FileName = "2026-12-22_093015_K-17.txt";

} // namespace

// Assumes the system's converter follows the code page's published table.
TEST(Windows1251, TableAgreesWithTheSystemsConverterByteForByte)
{
    int defined = 0;
    // The counter is an int because an unsigned char could not pass 0xFF to end the loop.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        const std::optional<std::string> ours = Windows1251ToUtf8(one);
        if (byte == 0x98) {
            // 0 marks a byte without a character, and one such byte makes the conversion of the
            // whole text give nothing.
            EXPECT_EQ(Windows1251Character(0x98), 0u);
            EXPECT_FALSE(ours.has_value());
#if !defined(_WIN32)
            // iconv keeps the code page's gap; what Windows makes of the byte is its own affair.
            EXPECT_FALSE(SystemFromWindows1251(one).has_value());
#endif
            continue;
        }
        ++defined;
        const std::optional<std::string> system = SystemFromWindows1251(one);
        ASSERT_TRUE(system.has_value());
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, *system);
    }
    // 0x80 to 0xFF is 128 bytes, less the one gap.
    EXPECT_EQ(defined, 127);

    // The lower half must pass through unchanged, the zero byte included; appending one character
    // at a time keeps it in the string.
    std::string ascii;
    for (int byte = 0; byte < 0x80; ++byte)
        ascii += static_cast<char>(byte);
    EXPECT_EQ(Windows1251ToUtf8(ascii), ascii);
}

// A record the store wrote, turned into Windows-1251 by the system's converter,
// reads to the very examination the UTF-8 file reads to, marked as such; the
// UTF-8 file itself is never marked.
TEST(Windows1251, RecordOfAnOlderProgramReadsAsTheSameExamination)
{
    struct TCase
    {
        const char *What;
        std::string Code;
        std::string Name;
        bool Complete;
    };
    // In the last case the code and name are plain ASCII, which leaves the record's fixed texts as
    // the sole sign of the encoding.
    const std::vector<TCase> cases{
        {"complete", "K-17", "Иванов И.И.", true},
        {"interrupted after part 1", "K-17", "Петрова А.Б.", false},
        {"every letter of the alphabet, Ё and ё", "ЖЭЮЯ-ё", "Съешь же ещё этих мягких французских булок, Ёж", true},
        {"punctuation of the upper half", "№ 5 «Б»", "Сёмин — «старший» …", true},
        {"code and name of blanks", "  K 17 ", "   ", true},
        {"ASCII only but the fixed texts", "A-1", "Ivanov I.I.", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const std::string utf8 = DrivenRecord(c.Code, c.Name, Varied, c.Complete ? std::optional<TScoreOf>(Left)
                                                                                  : std::nullopt);
        const TRecordReadResult original = ReadRecord(FileName, utf8);
        ASSERT_TRUE(original.Ok()) << original.Refusal.Message();
        EXPECT_EQ(original.Examination->Encoding, reUtf8);

        const std::string bytes = InWindows1251(utf8);
        // Were the bytes equal, the second read would be of UTF-8 again and prove nothing.
        ASSERT_NE(bytes, utf8);
        const TRecordReadResult read = ReadRecord(FileName, bytes);
        ASSERT_TRUE(read.Ok()) << read.Refusal.Message();
        EXPECT_EQ(read.Examination->Encoding, reWindows1251);
        // Checked against the input itself, so blanks trimmed alike in both reads would still be
        // noticed.
        EXPECT_EQ(read.Examination->SubjectName, c.Name);
        ExpectSameExamination(*read.Examination, *original.Examination);
    }
}

// A file to refuse, the line the refusal must name, and fragments that must each occur in its
// reason.
struct TRefused
{
    const char *What;
    std::string Bytes;
    int Line;
    std::vector<const char *> ReasonParts;
};

TEST(Windows1251, RefusesWhatIsNotARecordInThatCodePage)
{
    const std::string utf8 = DrivenRecord("K-17", "Иванов И.И.", Varied, TScoreOf(Left));
    const std::string asciiName = DrivenRecord("K-17", "Ivanov", Varied, TScoreOf(Left));
    const std::string cp = InWindows1251(utf8);
    const std::vector<std::string> lines = Lines(cp);
    const auto firstLines = [&](std::size_t count) {
        return Joined(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)));
    };
    const std::vector<const char *> notUtf8{"не в кодировке UTF-8"};
    const std::vector<TRefused> cases{
        {"the byte 0x98, undefined in the code page", WithLine(cp, 3, "\x98" + InWindows1251("Иванов")), 3, notUtf8},
        {"a fixed text that differs", WithLine(cp, 4, InWindows1251("Время начала")), 3, notUtf8},
        {"the end title that differs", WithLine(cp, 38, InWindows1251("Время окончания")), 3, notUtf8},
        {"a UTF-8 record with its name in Windows-1251", WithLine(utf8, 3, InWindows1251("Иванов")), 3, notUtf8},
        // Petrov: no 0x98 among its UTF-8 bytes, which would refuse it anyway.
        {"a Windows-1251 record with its name in UTF-8", WithLine(cp, 3, "Петров"), 4, notUtf8},
        {"a UTF-8 byte order mark before Windows-1251", "\xEF\xBB\xBF" + cp, 3, notUtf8},
        {"another Cyrillic code page (KOI8-R)", SystemToCodePage(cpKoi8R, asciiName).value_or(""), 4, notUtf8},
        {"a text of another kind", InWindows1251("Список покупок\r\nхлеб\r\nмолоко\r\nсыр\r\n"), 1, notUtf8},
        {"a short text of another kind", InWindows1251("хлеб\r\nмолоко\r\n"), 1, notUtf8},
        {"cut in the middle of a line", cp.substr(0, cp.size() - 4), 3, notUtf8},
        // Part 1's fixed texts held: the file is that code page's, and its own fault is told.
        {"mirror cells", WithLine(cp, 13, "  1  1  0" + lines[12].substr(9)), 13, {"не 10", "Windows-1251"}},
        {"truncated inside part 2", firstLines(30), 31, {"обрывается", "Windows-1251"}},
    };
    for (const TRefused &bad : cases) {
        SCOPED_TRACE(bad.What);
        // Catches a failed conversion to KOI8-R, which would otherwise be refused merely for being
        // empty.
        ASSERT_FALSE(bad.Bytes.empty());
        const TRecordReadResult result = ReadRecord(FileName, bad.Bytes);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Refusal.Line, bad.Line) << result.Refusal.Message();
        for (const char *part : bad.ReasonParts)
            EXPECT_NE(result.Refusal.Reason.find(part), std::string::npos) << result.Refusal.Message();
    }
    // The byte beside it, ™, is a character: the same name with it is read.
    EXPECT_TRUE(ReadRecord(FileName, WithLine(cp, 3, "\x99" + InWindows1251("Иванов"))).Ok());
}
