#pragma once

#include "profile/Group.h"
#include "profile/Norms.h"
#include "profile/ProfileText.h"

#include <string>
#include <vector>

// The group's figures and a subject against norms as the text model of
// ProfileText.h: tables, labelled rows and lines with every figure kept as a
// number, so that the window, the PDF and the command line's text render the
// same words. Undefined figures are said in words, never shown as a number.

// One part's lines of the group's agreement and aggregates.
struct TGroupPartText
{
    std::string Part;           // "Часть 1"
    std::vector<TPhrase> Lines; // n; u and its test; W and its test; AIJ's CR; Bradley-Terry
};

struct TGroupText
{
    std::string Title;                 // "Группа" or the name given
    std::vector<TLabelledText> Header; // members, n per part, copies counted once, members without figures
    std::vector<TPhrase> Warnings;     // shared codes, a part with one subject
    // Per part that has members: №, mean share %, SD, 95 % interval, rank,
    // AIP %, AIJ %, Bradley-Terry worth %, then the factor's text; "-" or
    // words where a figure is undefined.
    std::vector<TProfileTable> Shares;
    std::vector<TGroupPartText> Parts;
    std::vector<TPhrase> Notes;        // what each figure is and how ties are read
    // The members by code: code, date, parts counted, record file (no file
    // column when no member has a file name: an anonymised group).
    TProfileTable Members;
};

TGroupText BuildGroupText(const TGroupFigures &group, const std::string &title = "Группа");

// Two groups side by side, per part: №, n and mean share ± SD of each, the
// difference of the means (second minus first), then the factor's text.
struct TGroupComparisonText
{
    std::string Title;
    std::vector<TProfileTable> Tables; // per part either group has
    std::vector<TPhrase> Notes;
};

TGroupComparisonText BuildGroupComparisonText(const TGroupFigures &first, const std::string &firstTitle,
                                              const TGroupFigures &second, const std::string &secondTitle);

// A subject against norms: per part the share, z, sten and percentile rank
// of each factor, and the norms' date and N.
struct TNormScoresText
{
    std::string Title;                 // "Сравнение с нормами"
    std::vector<TLabelledText> Header; // date of the norms, N per part
    std::vector<TProfileTable> Tables; // per part scored: №, share %, z, sten, percentile rank, factor
    std::vector<TPhrase> Notes;        // the formulas, and a part without norms or with few subjects
};

TNormScoresText BuildNormScoresText(const TNormScores &scores, const TNorms &norms);

// The models as plain text (UTF-8, LF line ends), laid out as TextSummary lays out a profile.
std::string GroupTextSummary(const TGroupText &text);
std::string GroupComparisonSummary(const TGroupComparisonText &text);
std::string NormScoresSummary(const TNormScoresText &text);
