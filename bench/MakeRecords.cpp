// Writes a folder of record files for the window's benchmark, as the
// questionnaire writes them (through the survey engine and the results
// record), with answers from a small generator; every tenth stops after part 1.
//
//   bench_make_records FOLDER COUNT
#include "records/RecordText.h"
#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Time moves only when it is read: every CurrentTime call adds 400 seconds to a day fraction that
// starts at 09:00, so the first reading is 09:06:40. An added or dropped call shifts all later
// readings.
class TSteppingClock : public TClock
{
public:
    TDate CurrentDate() override { return {2026, 12, 22}; }
    double CurrentTime() override { return m_time += 400.0 / 86400.0; }

private:
    double m_time = 9.0 / 24.0;
};

std::string MakeRecord(int index)
{
    // Seeding from the index alone makes a record's answers repeatable; the unsigned product wraps
    // without harm.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(index + 1);
    const auto score = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat in short cycles, so the upper 31 are taken; the
        // remainder plus 1 gives 1 to 9.
        return static_cast<std::uint8_t>((state >> 33) % 9 + 1);
    };
    const TFormatSettings settings;
    TSteppingClock clock;
    TSurveyState survey;
    TResultsRecord record;
    const std::string header =
        BuildRecordHeader("K-" + std::to_string(index), "Испытуемый " + std::to_string(index), clock, settings);
    survey.StartPartOne(clock.CurrentTime());
    // Both parts draw from the same running state, so part 2 continues part 1's sequence.
    const auto answerAll = [&]() {
        do
            survey.RecordAnswer(score());
        while (survey.Advance() == arNextPair);
    };
    answerAll();
    AddPartOneBlock(record, header, survey, clock, settings);
    // Indexes 9, 19, 29 and so on get no part 2 block.
    if (index % 10 != 9) {
        survey.StartPartTwo();
        answerAll();
        AddPartTwoBlock(record, survey, clock, settings);
    }
    return RecordText(record);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_make_records FOLDER COUNT\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[64];
        // Index 3725 gives 010205 and K-3725; the time wraps after 86400 files, but the K number
        // keeps names distinct.
        std::snprintf(name, sizeof name, "2026-12-22_%02d%02d%02d_K-%d.txt", i / 3600 % 24, i / 60 % 60, i % 60, i);
        const std::string text = MakeRecord(i);
        std::FILE *file = std::fopen((folder / name).c_str(), "wb");
        // fclose is checked too, since buffered bytes may fail to reach the disk only then.
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
            std::perror(name);
            return 1;
        }
    }
    return 0;
}
