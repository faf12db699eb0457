#include "profile/GroupText.h"

TGroupText BuildGroupText(const TGroupFigures &, const std::string &title)
{
    TGroupText text;
    text.Title = title;
    return text;
}

TGroupComparisonText BuildGroupComparisonText(const TGroupFigures &, const std::string &, const TGroupFigures &,
                                              const std::string &)
{
    return {};
}

TNormScoresText BuildNormScoresText(const TNormScores &, const TNorms &)
{
    return {};
}

std::string GroupTextSummary(const TGroupText &text)
{
    return text.Title + "\n";
}

std::string GroupComparisonSummary(const TGroupComparisonText &text)
{
    return text.Title + "\n";
}

std::string NormScoresSummary(const TNormScoresText &text)
{
    return text.Title + "\n";
}
