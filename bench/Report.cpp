// The examiner's engine over a folder of record files: read, score and write
// the three CSV exports, beside reading the same bytes and nothing else.
#include "survey/Clock.h"
#include "survey/FormatSettings.h"
#include "profile/Group.h"
#include "profile/Profile.h"
#include "records/RecordReader.h"
#include "records/RecordText.h"
#include "profile/ReportExports.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int MaxFiles = 10000;

class TSteppingClock : public TClock
{
public:
    TDate CurrentDate() override { return {2026, 12, 22}; }
    double CurrentTime() override { return m_time += 400.0 / 86400.0; }

private:
    double m_time = 9.0 / 24.0;
};

// One examination's record as the questionnaire writes it, with answers from
// a small generator; every tenth stops after part 1.
std::string MakeRecord(int index)
{
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(index + 1);
    const auto score = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint8_t>((state >> 33) % 9 + 1);
    };
    const TFormatSettings settings;
    TSteppingClock clock;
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

// A folder of MaxFiles record files, made once for the whole run.
class TFolder
{
public:
    TFolder()
    {
        std::string root = (fs::temp_directory_path() / "torvel-report-bench.XXXXXX").string();
        if (::mkdtemp(root.data()) == nullptr)
            return;
        m_root = root;
        fs::create_directories(m_root / "out");
        for (int i = 0; i < MaxFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2026-12-22_%02d%02d%02d_K-%d.txt", i / 3600 % 24, i / 60 % 60, i % 60, i);
            const fs::path path = m_root / name;
            const std::string text = MakeRecord(i);
            std::FILE *file = std::fopen(path.c_str(), "wb");
            if (file != nullptr) {
                std::fwrite(text.data(), 1, text.size(), file);
                std::fclose(file);
            }
            m_files.push_back(path);
        }
    }
    ~TFolder()
    {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    TFolder(const TFolder &) = delete;
    TFolder &operator=(const TFolder &) = delete;

    const std::vector<fs::path> &Files() const { return m_files; }
    fs::path Out(const char *name) const { return m_root / "out" / name; }

private:
    fs::path m_root;
    std::vector<fs::path> m_files;
};

const TFolder &Folder()
{
    static const TFolder folder;
    return folder;
}

// Up to RecordSizeLimit + 1 bytes of a file, as a reader of the folder takes
// them, into a buffer that is made once.
class TReadBuffer
{
public:
    bool Read(const fs::path &path)
    {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return false;
        m_size = std::fread(m_bytes.data(), 1, m_bytes.size(), file);
        std::fclose(file);
        return true;
    }
    std::string_view Bytes() const { return {m_bytes.data(), m_size}; }

private:
    std::vector<char> m_bytes = std::vector<char>(RecordSizeLimit + 1);
    std::size_t m_size = 0;
};

bool WriteFile(const fs::path &path, const std::string &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The floor: the same files' bytes read, nothing done with them.
void ReadOnly(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<fs::path> &files = Folder().Files();
    TReadBuffer buffer;
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!buffer.Read(files[i])) {
                state.SkipWithError("a record file could not be read");
                return;
            }
            total += buffer.Bytes().size();
        }
        benchmark::DoNotOptimize(total);
    }
}

// Read every file, refuse or take it, then write the three exports.
void ReadScoreExport(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<fs::path> &files = Folder().Files();
    TReadBuffer buffer;
    for (auto _ : state) {
        std::vector<TExamination> exams;
        exams.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!buffer.Read(files[i])) {
                state.SkipWithError("a record file could not be read");
                return;
            }
            TRecordReadResult result = ReadRecord(files[i].filename().string(), buffer.Bytes());
            if (!result.Ok()) {
                state.SkipWithError(result.Refusal.Message().c_str());
                return;
            }
            exams.push_back(std::move(*result.Examination));
        }
        if (!WriteFile(Folder().Out("scores.csv"), ScoresCsv(exams))
            || !WriteFile(Folder().Out("pairs.csv"), PairsCsv(exams))
            || !WriteFile(Folder().Out("summary.csv"), SummaryCsv(exams))) {
            state.SkipWithError("an export could not be written");
            return;
        }
    }
}

// The group's figures of the first N examinations, read once beforehand: the
// shares, AIP and AIJ, Kendall's u and W and the Bradley-Terry fit of both parts.
void GroupFigures(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<fs::path> &files = Folder().Files();
    TReadBuffer buffer;
    std::vector<TExamination> exams;
    for (std::size_t i = 0; i < count; ++i) {
        if (!buffer.Read(files[i])) {
            state.SkipWithError("a record file could not be read");
            return;
        }
        TRecordReadResult result = ReadRecord(files[i].filename().string(), buffer.Bytes());
        if (result.Ok())
            exams.push_back(std::move(*result.Examination));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeGroup(exams));
}

} // namespace

// 1250, 2500, 5000 and 10000 files, to see that the time grows in proportion.
BENCHMARK(ReadOnly)->Arg(MaxFiles / 8)->Arg(MaxFiles / 4)->Arg(MaxFiles / 2)->Arg(MaxFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadScoreExport)
    ->Arg(MaxFiles / 8)
    ->Arg(MaxFiles / 4)
    ->Arg(MaxFiles / 2)
    ->Arg(MaxFiles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GroupFigures)->Arg(MaxFiles / 200)->Arg(MaxFiles / 8)->Arg(MaxFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
