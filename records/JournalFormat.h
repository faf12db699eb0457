#pragma once

#include <string>

// One confirmed answer as the journal keeps it.
struct TJournalAnswer
{
    int Part = 1;               // 1 or 2
    int Pair = 1;               // ordinal of the pair within its part, 1..66
    int LeftFactor = 1;         // the factor shown on the left (the matrix row)
    int RightFactor = 2;        // the factor shown on the right (the matrix column)
    int Score = 0;              // what the row's cell got, 1..9
    long long Milliseconds = 0; // from the pair being shown to its confirmation
};

// The answer journal's lines as they are written: UTF-8, each ending in CR LF,
// the columns separated by one tab. The header line names the columns.
std::string JournalHeaderLine();
// Part, pair, left factor, right factor, score, milliseconds (a negative time
// is written as 0).
std::string JournalLine(const TJournalAnswer &answer);
