#pragma once

#include "profile/Profile.h"
#include "profile/Verdict.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TExamination;
struct TJournalFile;

// The one text model of an examination's profile: what the examiner reads of
// it, in labelled rows, tables and lines, with every figure kept as a number
// (its value, its places, its unit). The window, the PDF report and the
// command line's text all render this model, so they say the same in the
// same words; only the layout is theirs.

// How numbers are written: the decimal mark and what parts the thousands.
struct TNumberFormat
{
    std::string_view DecimalMark;
    std::string_view GroupSeparator;
};
// A decimal comma and a no-break space between thousands, as Russian is written.
inline constexpr TNumberFormat RussianNumbers{",", "\u00A0"};

enum TFigureStyle {
    fsPlain,  // the number as it is
    fsSigned, // a '+' before a positive number that does not show as zero
    fsRank,   // a whole rank without decimals ("3"), a shared one with them ("2,5")
};

// One figure. Rounded to Decimals places half away from zero; "-" when there
// is no value (part 2 not taken) or it is not finite.
struct TFigure
{
    std::optional<double> Value;
    int Decimals = 0;
    TFigureStyle Style = fsPlain;
    std::string Unit; // written after the number: " с", " п.п."
};

// A text with figures in it: %1, %2, ... in Pattern stand for Figures[0],
// Figures[1], ... A phrase without figures is its pattern as it is.
struct TPhrase
{
    std::string Pattern;
    std::vector<TFigure> Figures;
};

// A table: column heads (none: no head row) and rows of cells.
struct TProfileTable
{
    std::string Title;
    std::vector<std::string> Columns;
    std::vector<std::vector<TPhrase>> Rows;
};

struct TLabelledText
{
    std::string Label;
    std::string Value;
};

// One part's lines under the part's name.
struct TPartLines
{
    std::string Part; // "Часть 1"
    std::vector<TPhrase> Lines;
};

// One part's verdict: its level in words and its reasons.
struct TPartVerdictText
{
    std::string Part; // "Часть 1"
    TVerdictLevel Level = vlInterpret;
    std::string Verdict; // «можно интерпретировать», «с осторожностью», «не интерпретировать»
    std::vector<TPhrase> Reasons;
    std::vector<TPhrase> Brief; // the reasons in a few words each, for one line of a window
};

struct TProfileText
{
    std::string Title;
    TLabelledText File;                // the record file, as the reader was given it
    std::vector<TLabelledText> Header; // date, code, name, start, durations, end, completeness
    // Whether each part taken can be interpreted, first of all that is said;
    // empty with NoFigures.
    std::string VerdictTitle;
    std::vector<TPartVerdictText> Verdicts;
    TPhrase VerdictThresholds;         // the lines the verdicts were drawn by
    // Per factor: №, then per part R, share, rank and weight, then the
    // differences of share and rank, and last the factor's text. Part 2's
    // cells are "-" when it was not taken.
    TProfileTable Scores;
    TPhrase ScoreNote;                 // what the score columns mean
    std::string PatternsTitle;
    std::vector<TPartLines> Patterns;  // answer patterns and answer times, per part
    std::string ComparisonTitle;
    std::vector<TPhrase> Comparison;   // the two parts together; empty without part 2
    TProfileTable Consistency;         // label, part 1, part 2
    std::vector<TPhrase> ConsistencyNotes; // what each of its figures means and which way is good
    std::vector<TProfileTable> Matrices; // per part taken: a head of column numbers, rows led by their number
    // Set when part 1 lacks some answers (an examination rebuilt from its
    // journal): why there are no figures. The scores, patterns, comparison
    // and consistency are then empty, and part 1's matrix holds the answers
    // given, "-" for a pair without one.
    std::optional<TPhrase> NoFigures;
};

// What stands where part 2's matrix or chart would be, when it was not taken.
inline constexpr std::string_view PartTwoNotTakenText = "Часть 2 не пройдена";

TProfileText BuildProfileText(const TExamination &examination, const TProfile &profile,
                              const TVerdictThresholds &thresholds = {});
// The model of an examination whose part 1 lacks some answers, which has no
// profile: its header, NoFigures and its answers. BuildProfileText gives the
// same for such an examination.
TProfileText BuildAnswersText(const TExamination &examination);
// What the score columns mean: the same for every profile.
TPhrase ScoreNote();
// Why an examination whose part 1 lacks some answers has no figures, and
// where its answers are.
TPhrase NoFiguresNote(const TExamination &examination);

// How p of the chance test is written. Below PValueFloor it is "< 0,0001",
// and only when its 99 % upper bound is below it. Otherwise an exact p has 4
// places; a simulated one is written down to the first digit of its standard
// error (1..6 places), so that no digit it shows is noise.
inline constexpr double PValueFloor = 0.0001;
bool PValueBelowFloor(const TCycleChance &chance);
int PValueDecimals(const TCycleChance &chance);
// In the scores CSV: an exact p with six significant digits (at least six
// places), a simulated one as in the text, at every size.
int PValueCsvDecimals(const TCycleChance &chance);

std::string FigureText(const TFigure &figure, const TNumberFormat &format = RussianNumbers);
std::string PhraseText(const TPhrase &phrase, const TNumberFormat &format = RussianNumbers);
// The same appended to `out`.
void AppendFigureText(std::string &out, const TFigure &figure, const TNumberFormat &format = RussianNumbers);
void AppendPhraseText(std::string &out, const TPhrase &phrase, const TNumberFormat &format = RussianNumbers);

// A stored text (valid UTF-8) with its control characters (C0, DEL, C1)
// written as \xNN, so that it stays on one line and sends nothing to a terminal.
std::string StoredText(std::string_view text);

// The model as plain text (UTF-8, LF line ends), for a terminal or a file.
std::string TextSummary(const TProfileText &text);
// One table of it as that text lays it out: its first `columns` columns, each
// line led by two spaces, without the title.
std::string TableText(const TProfileTable &table, std::size_t columns);
std::string TextSummary(const TExamination &examination, const TJournalFile *journal = nullptr,
                        const TVerdictThresholds &thresholds = {});

// The verdict in words (VerdictText.cpp).
std::string_view VerdictLevelText(TVerdictLevel level);
// Each reason of `verdict` (JudgePart of `part`) as a phrase with its figures and its threshold.
std::vector<TPhrase> VerdictPhrases(const TPartProfile &part, const TVerdict &verdict);
// The same reasons in a few words each, their figures and lines kept.
std::vector<TPhrase> VerdictBriefPhrases(const TPartProfile &part, const TVerdict &verdict);
// The reasons in one line, "; " between them.
std::string VerdictReasonsText(const TPartProfile &part, const TVerdict &verdict,
                               const TNumberFormat &format = RussianNumbers);
// The same appended to `out`.
void AppendVerdictReasons(std::string &out, const TPartProfile &part, const TVerdict &verdict,
                          const TNumberFormat &format = RussianNumbers);
// The thresholds as the examiner reads them.
TPhrase ThresholdsPhrase(const TVerdictThresholds &thresholds);
// The parts' verdicts as the text model holds them.
std::vector<TPartVerdictText> PartVerdicts(const TProfile &profile, const TVerdictThresholds &thresholds);
