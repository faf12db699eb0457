#include "profile/Norms.h"

#include "records/RecordReader.h"

TNorms BuildNorms(const std::vector<TExamination> &, std::string date)
{
    TNorms norms;
    norms.Date = std::move(date);
    return norms;
}

double SamplePercentile(std::vector<double>, double)
{
    return 0;
}

std::string NormFileText(const TNorms &)
{
    return {};
}

TNormsReadResult ReadNormFile(std::string_view)
{
    return {std::nullopt, "не прочитано"};
}

TNormScore ScoreAgainst(double share, const TFactorNorm &)
{
    TNormScore score;
    score.Share = share;
    return score;
}

TNormScores ScoreAgainstNorms(const TExamination &, const TNorms &)
{
    return {};
}

double PercentileRankOf(double, const std::array<double, NormPercentiles> &)
{
    return 0;
}
