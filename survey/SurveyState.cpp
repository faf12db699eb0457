#include "survey/SurveyState.h"

#include "survey/SurveyTexts.h"

namespace {
constexpr std::int32_t PairsPerPart = 66;
constexpr std::int32_t LastFactor = TAnswerMatrix::Size;
} // namespace

void TSurveyState::StartPartOne(double startTime)
{
    PairTotal = PairsPerPart;
    Part = 1;
    RowFactor = 1;
    ColumnFactor = 2;
    PairsAnswered = 0;
    Answers.Clear();
    PartStartTime = startTime;
}

void TSurveyState::RecordAnswer(std::uint8_t score)
{
    Answers(RowFactor, ColumnFactor) = score;
    Answers(ColumnFactor, RowFactor) = static_cast<std::uint8_t>(10 - score);
}

TAdvanceResult TSurveyState::Advance()
{
    ++PairsAnswered;
    if (PairsAnswered < PairTotal) {
        // Next pair in lexicographic order, the smaller factor always on the left.
        ++ColumnFactor;
        if (ColumnFactor > LastFactor) {
            ++RowFactor;
            ColumnFactor = RowFactor + 1;
        }
        return arNextPair;
    }
    // The part is over: the cursor stays on the last pair and the answers stay for the record.
    return Part == 1 ? arPartOneFinished : arSurveyFinished;
}

void TSurveyState::StartPartTwo()
{
    // PairTotal stays, and PartStartTime was already set when part 1 was recorded.
    Answers.Clear();
    Part = 2;
    RowFactor = 1;
    ColumnFactor = 2;
    PairsAnswered = 0;
}

std::string TSurveyState::PairStatusText() const
{
    return ::PairStatusText(Part, PairOrdinal(), PairTotal);
}
