/*
 * Writes a two-part survey into a record of text entries. The header is built separately and
 * handed to AddPartOneBlock, which starts the record afresh; AddPartTwoBlock then appends to it.
 * The two blocks are tied by survey.PartStartTime, which the first resets and the second measures
 * from, so their order matters. Each must run while its own part's answers are still in the
 * matrix.
 */
#include "survey/ResultsRecord.h"

#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "survey/SurveyState.h"
#include "survey/SurveyTexts.h"

std::string BuildRecordHeader(const std::string &subjectCode, const std::string &subjectName, TClock &clock,
                              const TFormatSettings &settings)
{
    // Two separate readings, the date first.
    const TDate today = clock.CurrentDate();
    const double now = clock.CurrentTime();

    std::string header = DateToStr(today, settings);
    header += SurveyText::HeaderLineBreak;
    header += subjectCode;
    header += SurveyText::HeaderLineBreak;
    header += subjectName;
    // This title has a line break on both sides, so the header is a single entry of five lines.
    header += SurveyText::HeaderStartTimeTitle;
    header += TimeToStr(now, settings);
    return header;
}

void AddPartOneBlock(TResultsRecord &record, const std::string &recordHeader, TSurveyState &survey, TClock &clock,
                     const TFormatSettings &settings)
{
    record.Clear();
    record.Add(recordHeader);
    record.Add(std::string(SurveyText::PartOneDurationTitle));
    const double partOneEnd = clock.CurrentTime();
    // Needs part 1's start time, so it must come before the assignment below.
    record.Add(DurationToStr(survey.PartStartTime, partOneEnd, settings));
    // Part 2 starts now, with a reading of its own.
    survey.PartStartTime = clock.CurrentTime();
    record.Add(std::string(SurveyText::FactorCount));
    record.Add(std::to_string(survey.PairTotal));
    record.Add(std::string(SurveyText::PartOneMatrixTitle));
    // Six entries precede the matrix, so its rows are entries 7 to 18.
    for (int row = 1; row <= TAnswerMatrix::Size; ++row)
        record.Add(MatrixRowText(survey.Answers, row));
}

void AddPartTwoBlock(TResultsRecord &record, const TSurveyState &survey, TClock &clock,
                     const TFormatSettings &settings)
{
    record.Add(std::string(SurveyText::PartTwoDurationTitle));
    const double partTwoEnd = clock.CurrentTime();
    record.Add(DurationToStr(survey.PartStartTime, partTwoEnd, settings));
    record.Add(std::string(SurveyText::PartTwoMatrixTitle));
    for (int row = 1; row <= TAnswerMatrix::Size; ++row)
        record.Add(MatrixRowText(survey.Answers, row));
    record.Add(std::string(SurveyText::EndTimeTitle));
    // A fresh reading, which may be later than the one that closed the duration.
    record.Add(TimeToStr(clock.CurrentTime(), settings));
}

std::string MatrixRowText(const TAnswerMatrix &matrix, int row)
{
    std::string text;
    for (int column = 1; column <= TAnswerMatrix::Size; ++column) {
        // The survey never scores a factor against itself, so the diagonal prints 0: row 1 begins
        // "  0  7" after a first answer of 7.
        text += SurveyText::MatrixCellLead;
        text += std::to_string(static_cast<unsigned>(matrix(row, column)));
    }
    return text;
}
