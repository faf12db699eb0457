#pragma once

#include "profile/Profile.h"
#include "survey/RecordReader.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The texts that the window and the PDF report both show of one
// examination's profile, so that the two always say the same.

QString FactorText(int factor); // the factor's full text
QString Decimal(double value, int decimals); // with a decimal comma
QString RankText(double rank);               // "3" or "2,5"
QString StoredText(const std::string &text); // a stored text with control characters shown escaped

// Label and value: date, code, name, start, durations, end, completeness.
std::vector<std::pair<QString, QString>> HeaderFields(const TExamination &examination);

// The scores table: № then, per part, R, share, rank and weight, then the
// differences of share and rank. Part 2's cells are "-" when it is missing.
QStringList ScoreColumns();
std::vector<QStringList> ScoreRows(const TProfile &profile);
QString ScoreNote(); // one line on what the columns mean

// Consistency and comparison figures: label, part 1, part 2.
std::vector<QStringList> ConsistencyRows(const TProfile &profile);
// Answer patterns and answer times of one part, one line each.
QStringList PatternTexts(const TPartProfile &part);
// The two parts together, one line each; empty without part 2.
QStringList ComparisonTexts(const TProfile &profile);
// The matrix with row and column numbers: 13 rows of 13 cells.
std::vector<QStringList> MatrixRows(const TAnswerMatrix &matrix);
