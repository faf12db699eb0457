#pragma once

#include <array>
#include <cstdint>
#include <string>

// 12 x 12 scores, row after row; rows and columns are factor numbers 1..12.
// Row = the factor shown on the left. 0 = no answer; mirror cells add up to 10.
struct TAnswerMatrix
{
    static constexpr int Size = 12;
    std::array<std::uint8_t, Size * Size> Cells{};

    std::uint8_t &operator()(int row, int column) { return Cells.at(Index(row, column)); }
    std::uint8_t operator()(int row, int column) const { return Cells.at(Index(row, column)); }
    void Clear() { Cells.fill(0); }

private:
    static std::size_t Index(int row, int column)
    {
        return static_cast<std::size_t>(row - 1) * Size + static_cast<std::size_t>(column - 1);
    }
};

enum TAdvanceResult { arNextPair, arPartOneFinished, arSurveyFinished };

// The one survey a run administers: the part, the pair cursor and the answers.
struct TSurveyState
{
    TAnswerMatrix Answers;
    std::int32_t PairsAnswered = 0;
    std::int32_t PairTotal = 0;
    std::int32_t RowFactor = 0;
    std::int32_t ColumnFactor = 0;
    double PartStartTime = 0.0; // time of day, fraction of a day
    std::uint8_t Part = 0;

    void StartPartOne(double startTime);
    void RecordAnswer(std::uint8_t score);
    TAdvanceResult Advance();
    void StartPartTwo();

    std::int32_t PairOrdinal() const { return PairsAnswered + 1; }
    std::string PairStatusText() const;
};

// Ordinal (1..66) of the pair (row, column), row < column.
constexpr int PairOrdinalOf(int row, int column) { return (row - 1) * (24 - row) / 2 + (column - row); }
