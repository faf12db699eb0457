// The survey engine alone: a whole two-part survey with both record blocks.
#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"
#include "survey/SurveyTexts.h"

#include <benchmark/benchmark.h>

namespace {

// Each reading three seconds after the one before.
class TSteppingClock : public TClock
{
public:
    TDate CurrentDate() override { return {2026, 12, 22}; }
    // The time is a fraction of a day and is stepped before it is returned: from 10:00:00 the
    // first reading gives 10:00:03, the second 10:00:06.
    double CurrentTime() override { return m_time += 3.0 / 86400.0; }

private:
    double m_time = 10.0 / 24.0;
};

// Answers every pair of the part on screen, walking the scale.
bool AnswerPart(TSurveyState &survey, int &k, TAdvanceResult last)
{
    // k belongs to the caller and runs on across the parts: part one takes 1 to 66, part two
    // starts at 67, where (67 - 1) % 9 + 1 gives scale step 4.
    for (int pair = 1; pair <= 66; ++pair, ++k) {
        survey.RecordAnswer(static_cast<std::uint8_t>(ScaleScore((k - 1) % 9 + 1)));
        const TAdvanceResult result = survey.Advance();
        // Only the 66th answer may return last; a part that ends early or late fails here.
        if (result != (pair == 66 ? last : arNextPair))
            return false;
    }
    return true;
}

void WholeSurvey(benchmark::State &state)
{
    const TFormatSettings settings;
    for (auto _ : state) {
        // Made anew in each iteration, so every survey starts at the same time with an empty
        // record; making them is timed too.
        TSteppingClock clock;
        TSurveyState survey;
        TResultsRecord record;
        const std::string header = BuildRecordHeader("K-17", "Иванова А.Б.", clock, settings);
        int k = 1;
        survey.StartPartOne(clock.CurrentTime());
        bool ok = AnswerPart(survey, k, arPartOneFinished);
        AddPartOneBlock(record, header, survey, clock, settings);
        survey.StartPartTwo();
        // After a failed part one the answers of part two are skipped, and the check below reports
        // the failure.
        ok = ok && AnswerPart(survey, k, arSurveyFinished);
        AddPartTwoBlock(record, survey, clock, settings);
        if (!ok || record.Count() != 35) {
            state.SkipWithError("the survey did not run its course");
            break;
        }
        // Keeps the optimizer from dropping a record that nothing reads.
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(WholeSurvey);
BENCHMARK_MAIN();
