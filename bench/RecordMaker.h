#pragma once

// One examination's record as the questionnaire writes it (driven through the
// survey engine and the results record), with answers from a small
// generator; every tenth stops after part 1. The same index gives the same
// bytes on every run.
#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "records/RecordText.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <cstdint>
#include <cstdio>
#include <string>

class TBenchSteppingClock : public TClock
{
public:
    TDate CurrentDate() override { return {2026, 12, 22}; }
    double CurrentTime() override { return m_time += 400.0 / 86400.0; }

private:
    double m_time = 9.0 / 24.0;
};

inline std::string MakeBenchRecord(int index)
{
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(index + 1);
    const auto score = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint8_t>((state >> 33) % 9 + 1);
    };
    const TFormatSettings settings;
    TBenchSteppingClock clock;
    TSurveyState survey;
    TResultsRecord record;
    const std::string header =
        BuildRecordHeader("K-" + std::to_string(index), "Испытуемый " + std::to_string(index), clock, settings);
    survey.StartPartOne(clock.CurrentTime());
    const auto answerAll = [&]() {
        do
            survey.RecordAnswer(score());
        while (survey.Advance() == arNextPair);
    };
    answerAll();
    AddPartOneBlock(record, header, survey, clock, settings);
    if (index % 10 != 9) {
        survey.StartPartTwo();
        answerAll();
        AddPartTwoBlock(record, survey, clock, settings);
    }
    return RecordText(record);
}

// The record's file name, as the questionnaire names it: unique for every index.
inline std::string BenchRecordName(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "2026-12-22_%02d%02d%02d_K-%d.txt", index / 3600 % 24, index / 60 % 60,
                  index % 60, index);
    return name;
}
