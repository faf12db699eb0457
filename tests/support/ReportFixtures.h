#pragma once

#include "records/RecordText.h"
#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Answer matrices and record files for the examiner's engine tests.
namespace ReportFixtures {

// The score given to the pair (i, j), i < j, as the subject saw it: i left.
using TScoreOf = std::function<int(int i, int j)>;

inline TAnswerMatrix Matrix(const TScoreOf &score)
{
    TAnswerMatrix m;
    for (int i = 1; i <= TAnswerMatrix::Size; ++i) {
        for (int j = i + 1; j <= TAnswerMatrix::Size; ++j) {
            const int s = score(i, j);
            m(i, j) = static_cast<std::uint8_t>(s);
            m(j, i) = static_cast<std::uint8_t>(10 - s);
        }
    }
    return m;
}

inline TAnswerMatrix Uniform(int score)
{
    return Matrix([score](int, int) { return score; });
}

// A clock that moves on by a fixed step at every time reading.
class TSteppingClock : public TClock
{
public:
    TSteppingClock(double start, double stepSeconds)
        : m_now(start), m_step(stepSeconds / 86400.0)
    {
    }
    TDate CurrentDate() override { return {2026, 12, 22}; }
    double CurrentTime() override
    {
        const double now = m_now;
        m_now += m_step;
        return now;
    }

private:
    double m_now;
    double m_step;
};

// A whole examination driven through the survey state and the results
// record, as the window drives them; part two left out when empty.
inline TResultsRecord DrivenResults(const std::string &code, const std::string &name, const TScoreOf &partOne,
                                    const std::optional<TScoreOf> &partTwo, double stepSeconds = 300)
{
    const TFormatSettings settings; // dd.MM.yyyy, H:mm:ss
    TSteppingClock clock(0.4, stepSeconds);
    TSurveyState survey;
    TResultsRecord record;
    const std::string header = BuildRecordHeader(code, name, clock, settings);
    survey.StartPartOne(clock.CurrentTime());
    const auto answerAll = [&](const TScoreOf &score) {
        TAdvanceResult result = arNextPair;
        while (result == arNextPair) {
            survey.RecordAnswer(static_cast<std::uint8_t>(score(survey.RowFactor, survey.ColumnFactor)));
            result = survey.Advance();
        }
    };
    answerAll(partOne);
    AddPartOneBlock(record, header, survey, clock, settings);
    if (partTwo) {
        survey.StartPartTwo();
        answerAll(*partTwo);
        AddPartTwoBlock(record, survey, clock, settings);
    }
    return record;
}

// The bytes the store writes for that examination.
inline std::string DrivenRecord(const std::string &code, const std::string &name, const TScoreOf &partOne,
                                const std::optional<TScoreOf> &partTwo, double stepSeconds = 300)
{
    return RecordText(DrivenResults(code, name, partOne, partTwo, stepSeconds));
}

// Answer sets of every kind the consistency figures must describe truly.
struct TAnswerKind
{
    std::string Name;
    TScoreOf PartOne;
    std::optional<TScoreOf> PartTwo;
};

// A careful subject: three groups of four factors, equal within a group
// (5), the better group 3 times as important (6), the best 9 times the
// worst (9). Transitive and consistent in the ratio reading: d = 0, CI = 0.
inline int CarefulScore(int i, int j)
{
    const int gap = (j - 1) / 4 - (i - 1) / 4;
    return gap == 0 ? 5 : gap == 1 ? 6 : 9;
}

// Presses of the nine buttons at random, the same for a seed; `ties` false
// leaves out the middle button.
inline TScoreOf RandomPresses(unsigned seed, bool ties = true)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> button(1, ties ? 9 : 8);
    const TAnswerMatrix m = Matrix([&](int, int) {
        const int b = button(random);
        return ties || b < 5 ? b : b + 1;
    });
    return [m](int i, int j) { return m(i, j); };
}

inline std::vector<TAnswerKind> AnswerKinds()
{
    const TScoreOf five = [](int, int) { return 5; };
    // Strict pairs among factors 1..5 only, in mixed directions: 10 triples, few enough to count every orientation.
    const TScoreOf fewStrict = [](int i, int j) { return j > 5 ? 5 : (i + j) % 2 == 0 ? 7 : 3; };
    return {
        {"все ответы 5", five, five},
        {"внимательный", CarefulScore, TScoreOf(CarefulScore)},
        {"случайные нажатия", RandomPresses(11), RandomPresses(12)},
        {"только часть 1", RandomPresses(13), std::nullopt},
        {"без равенств", [](int, int) { return 6; }, RandomPresses(14, false)},
        {"почти всё 5", fewStrict, five},
    };
}

} // namespace ReportFixtures
