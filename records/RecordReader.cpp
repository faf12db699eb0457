/*
 * Turns the bytes of one record file into a TExamination, or into a refusal with a line number and
 * a reason. ReadRecord checks the size, settles the encoding and hands UTF-8 text to ReadText,
 * which splits it into lines and runs a TRecordParser over them. The parser walks a fixed line
 * layout from the top and stops at the first fault; a record may end after part 1 or run through
 * to the end time. The identity functions hash an examination's fields, and IsEarlierState
 * compares such hashes to recognise the state saved after part 1 of an examination finished later.
 */
#include "records/RecordReader.h"

#include "records/Windows1251.h"
#include "survey/RussianPlural.h"
#include "survey/SurveyTexts.h"
#include "records/TextScan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int MatrixSize = TAnswerMatrix::Size;
constexpr std::size_t RowLength = 36; // "  d" twelve times

// Lines of a record file, 1-based. The header entry spans lines 1 to 5.
enum TRecordLine {
    rlDate = 1,
    rlCode,
    rlName,
    rlStartTitle,
    rlStartTime,
    rlPartOneDurationTitle,
    rlPartOneDuration,
    rlFactorCount,
    rlPairCount,
    rlPartOneTitle,
    rlPartOneRows,                                   // 11..22
    rlPartTwoDurationTitle = rlPartOneRows + MatrixSize, // 23
    rlPartTwoDuration,
    rlPartTwoTitle,
    rlPartTwoRows,                                   // 26..37
    rlEndTitle = rlPartTwoRows + MatrixSize,         // 38
    rlEndTime,                                       // 39
};
constexpr int PartOneLines = rlPartOneRows + MatrixSize - 1; // 22
constexpr int CompleteLines = rlEndTime;                     // 39

constexpr std::string_view StartTitle = "Время начала теста";
// Compared as text with the whole line. Twelve factors make 12 * 11 / 2 = 66 pairs.
constexpr std::string_view PairCount = "66";
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Length of the valid UTF-8 sequence at `at`, or 0. Rejects overlong forms,
// surrogates and values above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Bounds for the second byte only; later bytes take the full 0x80 to 0xBF. The narrowed cases
    // below are what shuts out overlong forms, surrogates and values past the end: E0 80 80 fails
    // because after E0 the second byte must be at least A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // A continuation byte on its own, C0 and C1 (which could only start overlong forms), and
        // F5 and above start no sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // inside the text.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max)
            return 0;
    }
    return length;
}

// Offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t FirstInvalidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // Eight bytes of ASCII at a time: most of a record is digits and spaces.
        std::uint64_t word = 0;
        // A set top bit in any of the eight bytes stops the run, and the code below then takes one
        // sequence at a time until the outer loop comes back here. The copy through memcpy allows
        // `at` to be unaligned.
        while (at + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + at, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            at += sizeof word;
        }
        // The word loop may stop exactly at the end, where Utf8SequenceLength would read a byte
        // past the text.
        if (at == text.size())
            break;
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return at;
        at += length;
    }
    return std::string_view::npos;
}

int LineOfOffset(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Splits at LF; a CR right before the LF belongs to the line break. `ended`
// tells whether the last line had its line break.
std::vector<std::string_view> SplitLines(std::string_view text, bool &ended)
{
    // The lines are views into `text` and are valid only as long as its bytes are. A text that
    // ends in LF yields no extra empty line after it.
    std::vector<std::string_view> lines;
    ended = text.empty() || text.back() == '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a CR followed by LF is dropped; an unfinished last line keeps its CR.
        if (!last && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // After an unfinished last line this is one past the size, which ends the loop.
        start = end + 1;
    }
    return lines;
}

std::string Quoted(std::string_view text)
{
    return "«" + std::string(text) + "»";
}

// Reads the lines of one record in order; the first fault found is kept.
class TRecordParser
{
public:
    TRecordParser(std::string_view fileName, const std::vector<std::string_view> &lines)
        : m_fileName(fileName), m_lines(lines)
    {
    }

    // True once part 1's fixed texts have matched and none has failed: what
    // tells a record in another code page from any other text.
    bool FixedTextsMatched() const { return !m_fixedTextFault && m_lastFixedLine >= rlPartOneTitle; }

    // Each step returns false right after it has recorded its fault, and the || chains stop there,
    // so the refusal names the topmost faulty line. The subject's code and name are read with Line
    // and may be empty; the date and the times may not. A file name without a valid stamp only
    // leaves Stamp empty.
    TRecordReadResult Run()
    {
        TExamination exam;
        exam.FileName = std::string(m_fileName);
        exam.Stamp = StampFromFileName(m_fileName);
        if (!Text(rlDate, exam.DateText, "нет даты обследования") || !Line(rlCode, exam.SubjectCode)
            || !Line(rlName, exam.SubjectName) || !Fixed(rlStartTitle, StartTitle)
            || !Text(rlStartTime, exam.StartTimeText, "нет времени начала")
            || !Part(rlPartOneDurationTitle, SurveyText::PartOneDurationTitle, rlPartOneTitle,
                     SurveyText::PartOneMatrixTitle, exam.PartOne, true))
            return Refused();
        if (static_cast<int>(m_lines.size()) == PartOneLines)
            return Read(std::move(exam));

        TRecordedPart partTwo;
        if (!Part(rlPartTwoDurationTitle, SurveyText::PartTwoDurationTitle, rlPartTwoTitle,
                  SurveyText::PartTwoMatrixTitle, partTwo, false)
            || !Fixed(rlEndTitle, SurveyText::EndTimeTitle)
            || !Text(rlEndTime, exam.EndTimeText, "нет времени окончания"))
            return Refused();
        exam.PartTwo = std::move(partTwo);
        return Read(std::move(exam));
    }

private:
    // `number` is 1-based, as in TRecordLine. A missing line is a fault in its own right, told
    // apart from an empty one.
    bool Line(int number, std::string &text)
    {
        if (number > static_cast<int>(m_lines.size())) {
            Fail(number, "файл обрывается: строки " + std::to_string(number) + " нет (в записи обследования их "
                             + std::to_string(PartOneLines) + " или " + std::to_string(CompleteLines) + ")");
            return false;
        }
        text = std::string(m_lines[static_cast<std::size_t>(number - 1)]);
        return true;
    }

    bool Text(int number, std::string &text, const std::string &whenEmpty)
    {
        if (!Line(number, text))
            return false;
        if (text.empty()) {
            Fail(number, whenEmpty);
            return false;
        }
        return true;
    }

    // Only a differing text sets m_fixedTextFault; a missing line does not. So a file cut off
    // after part 1's matrix title still passes FixedTextsMatched, and ReadRecord can report the
    // real fault.
    bool Fixed(int number, std::string_view expected)
    {
        std::string text;
        if (!Line(number, text))
            return false;
        if (text != expected) {
            Fail(number, "ожидалось " + Quoted(expected) + ", а записано " + Quoted(PrintableText(text)));
            m_fixedTextFault = true;
            return false;
        }
        m_lastFixedLine = number;
        return true;
    }

    // Reads one part from its duration title to its last matrix row. Part 1 has the factor and
    // pair counts between the duration and the matrix title, part 2 has not, hence `withCounts`
    // and the separate line numbers for the two titles.
    bool Part(int durationTitleLine, std::string_view durationTitle, int matrixTitleLine,
              std::string_view matrixTitle, TRecordedPart &part, bool withCounts)
    {
        if (!Fixed(durationTitleLine, durationTitle)
            || !Text(durationTitleLine + 1, part.DurationText, "нет времени выполнения части"))
            return false;
        // A duration that cannot be worked out is no fault: the text is kept and the seconds stay
        // empty.
        part.DurationSeconds = DurationSecondsOf(part.DurationText);
        if (withCounts && (!Fixed(rlFactorCount, SurveyText::FactorCount) || !Fixed(rlPairCount, PairCount)))
            return false;
        if (!Fixed(matrixTitleLine, matrixTitle))
            return false;
        const int firstRow = matrixTitleLine + 1;
        for (int row = 1; row <= MatrixSize; ++row) {
            if (!Row(firstRow + row - 1, row, part.Matrix))
                return false;
        }
        // Needs the whole matrix, since each cell is compared with one in another row.
        return Mirrors(firstRow, part.Matrix);
    }

    bool Row(int number, int row, TAnswerMatrix &matrix)
    {
        std::string text;
        if (!Line(number, text))
            return false;
        // The length is checked first, so the loop never indexes past a short line; it stops at
        // the first bad group of three.
        bool wellFormed = text.size() == RowLength;
        for (std::size_t at = 0; wellFormed && at < RowLength; at += 3)
            wellFormed = text[at] == ' ' && text[at + 1] == ' ' && text[at + 2] >= '0' && text[at + 2] <= '9';
        if (!wellFormed) {
            Fail(number, "строка матрицы должна содержать двенадцать чисел от 0 до 9, каждое после двух пробелов, "
                         "а записано "
                             + Quoted(PrintableText(text)));
            return false;
        }
        // Column 1 is the character at index 2, column 12 the one at index 35.
        for (int column = 1; column <= MatrixSize; ++column)
            matrix(row, column) = static_cast<std::uint8_t>(text[static_cast<std::size_t>(column - 1) * 3 + 2] - '0');
        if (matrix(row, row) != 0) {
            Fail(number, "на диагонали матрицы (строка " + std::to_string(row) + ", столбец " + std::to_string(row)
                             + ") должен стоять 0, а стоит " + std::to_string(matrix(row, row)));
            return false;
        }
        return true;
    }

    // Checked after all twelve rows are in; the fault is put on the lower row.
    bool Mirrors(int firstRow, const TAnswerMatrix &matrix)
    {
        for (int row = 2; row <= MatrixSize; ++row) {
            for (int column = 1; column < row; ++column) {
                const int sum = matrix(row, column) + matrix(column, row);
                if (sum != 10) {
                    Fail(firstRow + row - 1, "ячейки (" + std::to_string(column) + ", " + std::to_string(row)
                                                 + ") и (" + std::to_string(row) + ", " + std::to_string(column)
                                                 + ") дают в сумме " + std::to_string(sum) + ", а не 10");
                    return false;
                }
            }
        }
        return true;
    }

    // Three numbers, hours, minutes and seconds, with any separators. A
    // 12-hour dial shows an hour of 12 for a part under one hour.
    static std::optional<int> DurationSecondsOf(std::string_view text)
    {
        // Runs of digits become numbers and everything else separates them: "00:12:34" gives 0, 12
        // and 34, which is 754 seconds. Any other count of numbers, or minutes or seconds above
        // 59, gives no duration.
        std::vector<int> numbers;
        bool letters = false;
        std::size_t at = 0;
        while (at < text.size()) {
            if (text[at] >= '0' && text[at] <= '9') {
                const std::size_t start = at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                    ++at;
                int value = 0;
                if (at - start > 6 || !ParseInt(text.substr(start, at - start), value))
                    return std::nullopt;
                numbers.push_back(value);
            } else {
                // Bytes from 0x80 up count as letters, so a mark in Cyrillic is noticed as well as
                // "AM".
                letters = letters || (static_cast<unsigned char>(text[at]) >= 0x80)
                          || (text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z');
                ++at;
            }
        }
        if (numbers.size() != 3 || numbers[1] > 59 || numbers[2] > 59)
            return std::nullopt;
        // Letters are taken as the sign of a 12-hour dial: "12:05:30 AM" is 330 seconds, while
        // "12:05:30" without letters keeps its twelve hours and is 43,530.
        const int hours = letters && numbers[0] == 12 ? 0 : numbers[0];
        return (hours * 60 + numbers[1]) * 60 + numbers[2];
    }

    // Overwrites what was there, so a caller must return false at once for the first fault to be
    // the one reported.
    void Fail(int line, std::string reason)
    {
        m_line = line;
        m_reason = std::move(reason);
    }

    TRecordReadResult Refused() const
    {
        TRecordReadResult result;
        result.Refusal = {std::string(m_fileName), m_line, m_reason};
        return result;
    }

    static TRecordReadResult Read(TExamination exam)
    {
        TRecordReadResult result;
        result.Examination = std::move(exam);
        return result;
    }

    std::string_view m_fileName;
    // A reference, not a copy: the vector, and the text its views point into, must outlive the
    // parser.
    const std::vector<std::string_view> &m_lines;
    int m_line = 0;
    std::string m_reason;
    // The highest line whose fixed text matched; 0 until the first match. Lines are read from top
    // to bottom, so reaching rlPartOneTitle means all fixed texts before it matched too.
    int m_lastFixedLine = 0;
    bool m_fixedTextFault = false;
};

TRecordReadResult RefuseFile(std::string_view fileName, int line, std::string reason)
{
    TRecordReadResult result;
    result.Refusal = {std::string(fileName), line, std::move(reason)};
    return result;
}

// Whether a line of the file is UTF-8 by itself and goes beyond ASCII: a line
// in UTF-8 in a file that is not, which is read in no code page.
bool HasUtf8Line(std::string_view bytes)
{
    bool ended = false;
    // Splitting at LF cannot cut a character in two, because UTF-8 uses bytes below 0x80 only for
    // ASCII.
    for (const std::string_view line : SplitLines(bytes, ended)) {
        const bool beyondAscii
            = std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (beyondAscii && FirstInvalidUtf8(line) == std::string_view::npos)
            return true;
    }
    return false;
}

// Reads the record's text, UTF-8 by now, into its lines and parses them.
// `fixedTextsMatched`, when given, tells whether part 1's fixed texts matched
// and none failed.
TRecordReadResult ReadText(std::string_view fileName, std::string_view text, TRecordEncoding encoding,
                           bool *fixedTextsMatched = nullptr)
{
    bool ended = false;
    std::vector<std::string_view> lines = SplitLines(text, ended);
    // Tested before the empty lines are dropped: a missing last line break is the sign of a write
    // that stopped midway, even if all the lines before it read well.
    if (!ended)
        return RefuseFile(fileName, static_cast<int>(lines.size()),
                          "последняя строка не завершена: файл записан не до конца");
    // Empty lines at the end (an editor's) are no part of the record.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty())
        return RefuseFile(fileName, 1, "в файле нет ничего, кроме пустых строк");
    // Comes after the trimming, so empty lines at the end do not count here.
    if (static_cast<int>(lines.size()) > CompleteLines)
        return RefuseFile(fileName, CompleteLines + 1, "лишняя строка после времени окончания");
    TRecordParser parser(fileName, lines);
    TRecordReadResult result = parser.Run();
    // The refusals above leave the flag as the caller set it, so ReadRecord must start it at
    // false.
    if (fixedTextsMatched)
        *fixedTextsMatched = parser.FixedTextsMatched();
    if (result.Ok())
        result.Examination->Encoding = encoding;
    return result;
}

} // namespace

std::string TReadRefusal::Message() const
{
    std::string message = PrintableText(FileName) + ": ";
    if (Line > 0)
        message += "строка " + std::to_string(Line) + ": ";
    return message + Reason;
}

TRecordReadResult ReadRecord(std::string_view fileName, std::string_view bytes, std::size_t fileSize)
{
    // The larger of the two, so a `fileSize` of 0 falls back to the length of `bytes`, and a file
    // over the limit is refused by its full size even when `bytes` holds only its beginning.
    const std::size_t size = std::max(fileSize, bytes.size());
    if (size == 0)
        return RefuseFile(fileName, 0, "файл пуст");
    if (size > RecordSizeLimit)
        return RefuseFile(fileName, 0,
                          "файл слишком велик для записи обследования ("
                              + CountedNoun(static_cast<long long>(size), {"байт", "байта", "байт"}) + ")");
    const bool marked = bytes.substr(0, Bom.size()) == Bom;
    if (marked)
        bytes.remove_prefix(Bom.size());
    const std::size_t invalid = FirstInvalidUtf8(bytes);
    if (invalid == std::string_view::npos)
        return ReadText(fileName, bytes, reUtf8);

    // Not UTF-8: a record of an older Windows program, if its fixed texts say
    // so once it is read in that program's code page; nothing else.
    TRecordReadResult notUtf8 = RefuseFile(fileName, LineOfOffset(bytes, invalid), "текст не в кодировке UTF-8");
    // A byte order mark declares UTF-8, and a line that is valid UTF-8 beyond ASCII shows the
    // same, so a bad byte there is damage and not another code page.
    if (marked || HasUtf8Line(bytes))
        return notUtf8;
    const std::optional<std::string> converted = Windows1251ToUtf8(bytes);
    if (!converted)
        return notUtf8;
    bool fixedTextsMatched = false;
    TRecordReadResult result = ReadText(fileName, *converted, reWindows1251, &fixedTextsMatched);
    // Without the match there is no ground to believe the code page, and the parser's fault would
    // mislead; the refusal names the first byte that is not UTF-8 instead.
    if (!fixedTextsMatched)
        return notUtf8;
    if (!result.Ok())
        result.Refusal.Reason += " (файл в кодировке Windows-1251)";
    return result;
}

namespace {

// The identity of the examination, or of its state saved after part 1 (no
// part 2, no end time): the same text as of a copy so cut down.
std::string IdentityOf(const TExamination &examination, bool partOneOnly)
{
    // FNV-1a over the fields, each ended by a byte no text of a record holds.
    std::uint64_t hash = 14695981039346656037ULL;
    // The end byte keeps neighbouring fields apart: without it code "AB" with name "C" would hash
    // like code "A" with name "BC". The cast matters where char is signed, as a negative value
    // would flip the upper bits of the hash too.
    const auto add = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
        hash ^= 0x1F;
        hash *= 1099511628211ULL;
    };
    // Takes the duration as written, not the seconds, and the 144 cells as digits row by row.
    const auto addPart = [&add](const TRecordedPart &part) {
        add(part.DurationText);
        std::array<char, TAnswerMatrix::Size * TAnswerMatrix::Size> cells{};
        std::size_t at = 0;
        for (int i = 1; i <= TAnswerMatrix::Size; ++i) {
            for (int j = 1; j <= TAnswerMatrix::Size; ++j)
                cells[at++] = static_cast<char>('0' + part.Matrix(i, j));
        }
        add(std::string_view(cells.data(), cells.size()));
    };
    const bool partTwo = examination.PartTwo && !partOneOnly;
    // The file name, the stamp and the encoding are left out, so a renamed copy, or one in the
    // other encoding with the same texts, has the same identity. The order of the fields is part
    // of the result: changing it changes every identity.
    add(examination.DateText);
    add(examination.SubjectCode);
    add(examination.SubjectName);
    add(examination.StartTimeText);
    addPart(examination.PartOne);
    add(partTwo ? "2" : "1");
    if (partTwo)
        addPart(*examination.PartTwo);
    // The end time is added even when empty, so that a record saved after part 1 and the finished
    // one cut down to part 1 feed the same bytes.
    add(partOneOnly ? std::string_view() : std::string_view(examination.EndTimeText));
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the right, four bits a digit, and keeps leading zeros: a hash of 0x1F gives
    // fourteen zeros and "1f".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t>(i)] = Digits[hash & 0xF];
    return text;
}

} // namespace

std::string ExaminationIdentity(const TExamination &examination)
{
    return IdentityOf(examination, false);
}

std::string PartOneIdentity(const TExamination &examination)
{
    return IdentityOf(examination, true);
}

// Two examinations in the same state are never earlier and later to each other. Any difference in
// the date, code, name, start time or part 1 makes them different examinations.
bool IsEarlierState(const TExamination &earlier, const TExamination &later)
{
    // A part 1 rebuilt from a journal that lacks answers is no saved state.
    return !earlier.Complete() && later.Complete() && earlier.PartOneWhole()
           && PartOneIdentity(earlier) == PartOneIdentity(later);
}
