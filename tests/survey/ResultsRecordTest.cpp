/*
 * Checks the text record built from a two-part examination, entry by entry. A scripted clock
 * supplies the times, so every duration is known beforehand, and its log shows the order in which
 * the code reads date and time. TExamination runs the whole course in its constructor: header,
 * part 1, its block, part 2, its block; the tests then look at what is left in the record and the
 * survey. The order matters, because the block of part 1 also sets the start time of part 2.
 */
#include "survey/ResultsRecord.h"

#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "survey/SurveyState.h"
#include "tests/support/TimeOfDay.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A clock that hands out scripted readings and logs which kind was read, in order.
class TScriptedClock : public TClock
{
public:
    TDate Date{2024, 3, 5};
    // Consumed from the front, one value per time reading; date readings take nothing from it.
    std::deque<double> Times;
    std::vector<std::string> Readings;

    TDate CurrentDate() override
    {
        Readings.push_back("date");
        return Date;
    }
    double CurrentTime() override
    {
        Readings.push_back("time");
        // front() on an empty deque is undefined, so a reading too many is reported as a test
        // failure and answered with midnight.
        if (Times.empty()) {
            ADD_FAILURE() << "more time readings than scripted";
            return 0.0;
        }
        const double time = Times.front();
        Times.pop_front();
        return time;
    }
};

TFormatSettings Russian()
{
    // HourLeadingZero keeps its default here; the expected 9:15:00 holds only while that default
    // is off.
    TFormatSettings s;
    s.ShortDateFormat = "dd.MM.yyyy";
    s.DateSeparator = ".";
    s.TimeSeparator = ":";
    return s;
}

TFormatSettings UnitedStates()
{
    // The time separator keeps its default, which the expected 9:15:00 AM needs to be a colon.
    TFormatSettings s;
    s.ShortDateFormat = "M/d/yyyy";
    s.DateSeparator = "/";
    s.TwelveHourClock = true;
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    return s;
}

void AnswerWholePart(TSurveyState &survey, std::uint8_t score, TAdvanceResult expectedEnd)
{
    // Twelve factors give 12 * 11 / 2 = 66 pairs. The first 65 advances lead to a next pair and
    // the 66th ends the part. ASSERT_EQ needs a void function and leaves only this helper, so the
    // caller carries on after a failure.
    for (int i = 1; i <= 66; ++i) {
        survey.RecordAnswer(score);
        ASSERT_EQ(survey.Advance(), i < 66 ? arNextPair : expectedEnd);
    }
}

// Row i of a matrix in which every pair was answered with the same score: the
// score right of the diagonal, its complement left of it.
std::string UniformRow(int row, int score)
{
    std::string text;
    for (int column = 1; column <= 12; ++column) {
        // Row 3 with score 9 gives 1 and 1 left of the diagonal, 0 on it, and nine times 9 to the
        // right.
        const int value = column == row ? 0 : column > row ? score : 10 - score;
        text += "  " + std::to_string(value);
    }
    return text;
}

// A whole examination: registration, part 1 answered with 9, part 2 with 5.
struct TExamination
{
    TScriptedClock Clock;
    TFormatSettings Settings;
    TSurveyState Survey;
    TResultsRecord Record;
    std::string Header;
    // A copy of the entries before part 2 adds its own, so both stages can be compared later.
    std::vector<std::string> AfterPartOne;
    std::vector<std::string> ReadingsAfterHeader;
    double PartTwoStart = 0.0;

    explicit TExamination(TFormatSettings settings, std::string code = "K-17", std::string name = "Иванов И.И.")
        : Settings(std::move(settings))
    {
        // The readings must stand in exactly the order the calls below ask for them. Part 1 lasts
        // from 9:15:02 to 9:40:30.4, which is 25 min 28.4 s and shows as 0:25:28; part 2 lasts
        // from 9:40:31 to 10:02:59.6, which is 22 min 28.6 s and shows as 0:22:28.
        Clock.Times = {At(9, 15, 0),      // header
                       At(9, 15, 2),      // registration's start of part 1
                       At(9, 40, 30, 400), // end of part 1
                       At(9, 40, 31),     // start of part 2
                       At(10, 2, 59, 600), // end of part 2
                       At(10, 3, 0)};     // end time
        Header = BuildRecordHeader(code, name, Clock, Settings);
        // Copied before anything else reads the clock, so it holds the header's readings alone.
        ReadingsAfterHeader = Clock.Readings;
        Survey.StartPartOne(Clock.CurrentTime());
        AnswerWholePart(Survey, 9, arPartOneFinished);
        // Must come before StartPartTwo, which clears the answers this block writes out. The block
        // takes two readings: the end of part 1, and the start of part 2, which it stores in
        // Survey.PartStartTime.
        AddPartOneBlock(Record, Header, Survey, Clock, Settings);
        AfterPartOne = Record.Entries();
        PartTwoStart = Survey.PartStartTime;
        Survey.StartPartTwo();
        AnswerWholePart(Survey, 5, arSurveyFinished);
        AddPartTwoBlock(Record, Survey, Clock, Settings);
    }
};

} // namespace

TEST(ResultsRecord, MatrixRowText)
{
    TAnswerMatrix matrix;
    EXPECT_EQ(MatrixRowText(matrix, 1), "  0  0  0  0  0  0  0  0  0  0  0  0");

    TSurveyState survey;
    survey.StartPartOne(0.0);
    survey.RecordAnswer(9); // leftmost button on pair (1, 2)
    EXPECT_EQ(MatrixRowText(survey.Answers, 1), "  0  9  0  0  0  0  0  0  0  0  0  0");
    EXPECT_EQ(MatrixRowText(survey.Answers, 2), "  1  0  0  0  0  0  0  0  0  0  0  0");

    matrix(7, 1) = 3;
    matrix(7, 12) = 8;
    EXPECT_EQ(MatrixRowText(matrix, 7), "  3  0  0  0  0  0  0  0  0  0  0  8");
    // Twelve cells of three characters each: two blanks and a digit.
    EXPECT_EQ(MatrixRowText(matrix, 7).size(), 36u);
}

TEST(ResultsRecord, HeaderReadsDateThenTimeAndKeepsTextsAsTyped)
{
    struct Row { std::string code; std::string name; std::string expected; };
    const Row rows[] = {
        {"K-17", "Иванов И.И.", "05.03.2024\r\nK-17\r\nИванов И.И.\r\nВремя начала теста\r\n9:15:00"},
        {"  7 ", " Петров П.П.  ", "05.03.2024\r\n  7 \r\n Петров П.П.  \r\nВремя начала теста\r\n9:15:00"},
        {" ", "   ", "05.03.2024\r\n \r\n   \r\nВремя начала теста\r\n9:15:00"},
    };
    // Each row gets its own clock; with a shared one the log of readings would grow from row to
    // row.
    for (const Row &row : rows) {
        TScriptedClock clock;
        // The 400 ms must not show in the header's 9:15:00.
        clock.Times = {At(9, 15, 0, 400)};
        const std::string header = BuildRecordHeader(row.code, row.name, clock, Russian());
        EXPECT_EQ(header, row.expected);
        EXPECT_EQ(clock.Readings, (std::vector<std::string>{"date", "time"}));

        int crlf = 0;
        // Steps over both characters of each break found. Five lines need four breaks, so the
        // header must not end in one.
        for (std::size_t pos = 0; (pos = header.find("\r\n", pos)) != std::string::npos; pos += 2)
            ++crlf;
        EXPECT_EQ(crlf, 4);
    }
}

TEST(ResultsRecord, TwoPartExaminationEntryByEntry)
{
    TExamination exam(Russian());

    // Header: date and time; then part 1 is started from the caller's own
    // reading; each part's block reads the time twice.
    EXPECT_EQ(exam.ReadingsAfterHeader, (std::vector<std::string>{"date", "time"}));
    // One date and six times: one time for the header, one for the start of part 1, and two for
    // each block.
    EXPECT_EQ(exam.Clock.Readings,
              (std::vector<std::string>{"date", "time", "time", "time", "time", "time", "time"}));
    EXPECT_TRUE(exam.Clock.Times.empty());

    std::vector<std::string> expected = {
        "05.03.2024\r\nK-17\r\nИванов И.И.\r\nВремя начала теста\r\n9:15:00",
        "Время выполнения парных сравнений. Часть 1.",
        "0:25:28",
        "12",
        "66",
        "Часть1. Важность факторов для выбора новой работы",
    };
    for (int row = 1; row <= 12; ++row)
        expected.push_back(UniformRow(row, 9));
    // Asserted rather than expected, because the lines below index up to 17. Six entries come
    // before the twelve matrix rows.
    ASSERT_EQ(exam.AfterPartOne.size(), 18u);
    EXPECT_EQ(exam.AfterPartOne, expected);
    EXPECT_EQ(exam.AfterPartOne[0], exam.Header);
    // The vector counts from 0 while Record.Entry counts from 1, so index 6 here is entry 7, the
    // first matrix row.
    EXPECT_EQ(exam.AfterPartOne[6], "  0  9  9  9  9  9  9  9  9  9  9  9");
    EXPECT_EQ(exam.AfterPartOne[17], "  1  1  1  1  1  1  1  1  1  1  1  0");
    EXPECT_EQ(exam.PartTwoStart, At(9, 40, 31));

    expected.push_back("Время выполнения парных сравнений. Часть 2.");
    expected.push_back("0:22:28");
    expected.push_back("Часть 2. Выраженность факторов на текущей работе");
    for (int row = 1; row <= 12; ++row)
        expected.push_back(UniformRow(row, 5));
    expected.push_back("Время окончания парных сравнений");
    expected.push_back("10:03:00");
    // 18 entries from part 1, then three lines, twelve rows and two closing lines from part 2: 18
    // + 17 = 35.
    ASSERT_EQ(exam.Record.Count(), 35);
    EXPECT_EQ(exam.Record.Entries(), expected);
    // The rows of part 2 follow 18 + 3 entries, so they are entries 22 to 33.
    EXPECT_EQ(exam.Record.Entry(22), "  0  5  5  5  5  5  5  5  5  5  5  5");
    EXPECT_EQ(exam.Record.Entry(33), "  5  5  5  5  5  5  5  5  5  5  5  0");
    EXPECT_EQ(exam.Survey.PartStartTime, At(9, 40, 31)); // part 2's block leaves it
}

TEST(ResultsRecord, TwelveHourSettingsShowClockTimesWithDesignatorAndDurationsWithout)
{
    TExamination exam(UnitedStates());
    EXPECT_EQ(exam.Record.Entry(1), "3/5/2024\r\nK-17\r\nИванов И.И.\r\nВремя начала теста\r\n9:15:00 AM");
    EXPECT_EQ(exam.Record.Entry(3), "0:25:28");
    EXPECT_EQ(exam.Record.Entry(20), "0:22:28");
    EXPECT_EQ(exam.Record.Entry(35), "10:03:00 AM");
}

TEST(ResultsRecord, PartOneBlockReplacesAnEarlierExamination)
{
    TExamination earlier(Russian());
    ASSERT_EQ(earlier.Record.Count(), 35);

    // A new registration and a new part 1 in which no pair got an answer.
    TScriptedClock clock;
    // In order: start of part 1, its end two minutes later on the next day, and the start of part
    // 2.
    clock.Times = {At(23, 59, 0), At(0, 1, 0), At(0, 1, 1)};
    TSurveyState survey;
    survey.StartPartOne(clock.CurrentTime());
    // Advancing without recording leaves every cell at zero while still reaching the end of the
    // part.
    for (int i = 1; i <= 66; ++i)
        survey.Advance();
    // Goes into the record that already holds 35 entries; the count of 18 below shows that the old
    // ones are dropped, not added to.
    AddPartOneBlock(earlier.Record, "new header", survey, clock, Russian());

    ASSERT_EQ(earlier.Record.Count(), 18);
    EXPECT_EQ(earlier.Record.Entry(1), "new header");
    EXPECT_EQ(earlier.Record.Entry(3), "0:02:00"); // across midnight
    EXPECT_EQ(survey.PartStartTime, At(0, 1, 1));
    // Twelve equal rows, every one appended.
    for (int entry = 7; entry <= 18; ++entry)
        EXPECT_EQ(earlier.Record.Entry(entry), "  0  0  0  0  0  0  0  0  0  0  0  0") << "entry " << entry;
}

TEST(ResultsRecord, ShortPartsShowWholeSecondsOnly)
{
    struct Row { double from; double to; std::string expected; };
    const Row rows[] = {
        {At(9, 0, 0), At(9, 0, 0, 900), "0:00:00"},
        {At(9, 0, 0), At(9, 0, 59, 600), "0:00:59"},
    };
    for (const Row &row : rows) {
        TScriptedClock clock;
        // The block reads the time twice, as end of this part and start of the next; only the
        // first counts for the duration checked here.
        clock.Times = {row.to, row.to};
        TSurveyState survey;
        survey.StartPartOne(row.from);
        TResultsRecord record;
        AddPartOneBlock(record, "h", survey, clock, Russian());
        EXPECT_EQ(record.Entry(3), row.expected);
    }
}
