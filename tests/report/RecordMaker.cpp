/*
 * Plays an examination through the survey state on a clock that moves a fixed step per answer, and
 * saves the growing record through one store: after part 1 and, for a complete examination, again
 * after part 2. The scores come from the caller's function. Apart from that run stand a repeatable
 * formula for scores and a conversion of text to Windows-1251 bytes.
 */
#include "tests/report/RecordMaker.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <QStringEncoder>
#endif

#include "platform/RecordStore.h"
#include "survey/Clock.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <algorithm>
#include <stdexcept>

namespace {

class TStepClock : public TClock
{
public:
    TDate Date;
    // A fraction of a day, so 10.0 / 24 is 10:00; passing 1 would not move Date.
    double Time = 0;
    TDate CurrentDate() override { return Date; }
    double CurrentTime() override { return Time; }
};

void AnswerPart(TSurveyState &survey, TStepClock &clock, int seconds, const TRecordMaker::TAnswers &answers)
{
    for (;;) {
        survey.RecordAnswer(static_cast<std::uint8_t>(answers(survey.Part, survey.RowFactor, survey.ColumnFactor)));
        clock.Time += seconds / 86400.0;
        if (survey.Advance() != arNextPair)
            return;
    }
}

} // namespace

QString TRecordMaker::Write(const QString &code, const QString &name, const TAnswers &answers, bool complete) const
{
    TStepClock clock;
    clock.Date = TDate{2026, 12, Day};
    clock.Time = StartTime;
    const TFormatSettings settings;
    TRecordStore store(Folder);
    store.BeginExamination(clock.Date, clock.Time, code);

    TResultsRecord record;
    TSurveyState survey;
    const std::string header = BuildRecordHeader(code.toStdString(), name.toStdString(), clock, settings);
    survey.StartPartOne(clock.CurrentTime());
    AnswerPart(survey, clock, SecondsPerAnswer, answers);
    AddPartOneBlock(record, header, survey, clock, settings);
    // Part 1 is saved before part 2 starts; the later save hands the same record, by then with
    // both blocks, to the same store.
    if (!store.Save(record))
        throw std::runtime_error(store.LastError().toStdString());
    if (complete) {
        survey.StartPartTwo();
        AnswerPart(survey, clock, SecondsPerAnswer, answers);
        AddPartTwoBlock(record, survey, clock, settings);
        if (!store.Save(record))
            throw std::runtime_error(store.LastError().toStdString());
    }
    return store.CurrentFile();
}

int GradedAnswer(int seed, int part, int row, int column)
{
    const int gap = column - row; // 1..11, row < column
    const int lean = (gap + seed + part) % 5; // 0..4
    // With a seed of 0 or more, part 1 gives 5..9 and part 2 gives 1..6. Seed 0 and the pair (1,
    // 3) have a gap of 2: in part 1 lean is 3 and the score 8, in part 2 lean is 4 and the score
    // 1.
    return std::clamp(part == 1 ? 5 + lean : 5 - lean + (seed % 2), 1, 9);
}

QByteArray ToWindows1251(const QString &text)
{
#if defined(_WIN32)
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    BOOL missing = FALSE;
    // This call only measures. WC_NO_BEST_FIT_CHARS keeps a lookalike from replacing a character
    // unnoticed, so `missing` is set instead.
    const int size = ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, &missing);
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          &missing);
    return missing ? QByteArray() : bytes;
#else
    QStringEncoder toWindows1251("windows-1251");
    if (!toWindows1251.isValid())
        return {};
    const QByteArray bytes = toWindows1251.encode(text);
    return toWindows1251.hasError() ? QByteArray() : bytes;
#endif
}
